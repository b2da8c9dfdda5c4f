#pragma once
// How the result of one project is exported as a score: the target file and
// its format, the title, the page with its margins, the reading aids, the
// division into systems and the tempo. A plain value that every recognition
// document owns and stores in its project file, so that an export can be
// repeated identically after reopening. Lengths in hundredths of a millimetre.
//
// The record does not limit its values (the dialogs do); margins are fitted
// to the page only where a layout is built (clampedMargins).
#include <QCoreApplication>
#include <QMargins>
#include <QString>

struct SerArchive;

class RecogExportSettings
{
    Q_DECLARE_TR_FUNCTIONS(RecogExportSettings)

public:
    enum Format { FORMAT_VLTX = 0, FORMAT_MUSICXML = 1, FORMAT_PDF = 2 };

    // The defaults: a file "XXX" in the program's folder of documents and
    // exports (created when missing), score XML, the translated title "Titel", upright A4 with
    // 20 mm margins, page and bar numbers, optimal system filling, 4 bars per
    // uniform system, no extra system distances, one uniform tempo.
    RecogExportSettings();

    // True when the file name, the format or anything of layoutEquals differs.
    bool operator!=(const RecogExportSettings &o) const;
    bool operator==(const RecogExportSettings &o) const { return !(*this != o); }

    // Empty when fileName is empty, else fileName with the format's suffix.
    QString fileNameWithSuffix() const;
    // Cuts a known suffix (".vltx", ".musicxml", ".pdf", in this order, any
    // case) off fileName and takes its format; nothing changes otherwise.
    void splitSuffix();

    static QString suffix(int format);
    // The file-dialog filter of a format (not translated); empty for others.
    static QString fileFilter(int format);

    double effectivePageWidth() const { return landscape ? pageHeight : pageWidth; }
    double effectivePageHeight() const { return landscape ? pageWidth : pageHeight; }
    // The margins fitted to the oriented page: a pair that reaches the page's
    // size (rounded, halves away from zero) becomes half of it less 1 mm each,
    // or 0 on a page narrower than 2 mm. Saturates on NaN or huge page sizes.
    QMargins clampedMargins() const;

    // Version 1 and the fifteen fields in their order. Loading takes the record
    // only when it was read whole; a newer version raises WrongVersionException.
    void serialize(SerArchive &ar);

    QString fileName;
    qint32 format = FORMAT_VLTX;
    QString title;
    double pageWidth = 21000.0;
    double pageHeight = 29700.0;
    QMargins margins = QMargins(2000, 2000, 2000, 2000);
    bool landscape = false;
    bool pageNumbers = true;
    bool barNumbers = true;
    bool uniformFill = false;
    qint32 barsPerSystem = 4;
    qint32 sysDistTop = 0;
    qint32 sysDistBetween = 0;
    bool dynamicTempo = false;
};

// Everything that shapes the score's layout (doubles compared exactly); the
// file name and the format are not compared, so a new target needs no new
// score document.
bool layoutEquals(const RecogExportSettings &a, const RecogExportSettings &b);
