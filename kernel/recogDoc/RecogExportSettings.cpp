/*
 * Holds the rules of the export settings: which of them shape the score, how file name and format
 * combine, which margins fit the page, and how they are stored. RecogExport decides through
 * layoutEquals whether a built score can be reused, and takes its margins from clampedMargins
 * rather than the raw field. fileName is kept without a suffix; splitSuffix moves a typed one into
 * format and fileNameWithSuffix puts it back.
 */
#include "kernel/recogDoc/RecogExportSettings.h"

#include "AppStatics.h"
#include "Rounding.h"
#include "SerArchive.h"

#include <algorithm>

namespace {

// A margin pair that reaches the page's size: half of it less 1 mm each, or 0
// on a page less than 2 mm across.
void fitPair(int &a, int &b, double pageSize)
{
    // The sum is formed in 64 bits so that large margins cannot overflow. On a page of 2000,
    // margins of 1500 and 600 reach the size and become 900 each.
    const int size = roundHalfAwaySat(pageSize);
    if (qint64(a) + qint64(b) < qint64(size))
        return;
    a = b = size / 2 < 100 ? 0 : size / 2 - 100;
}

} // namespace

RecogExportSettings::RecogExportSettings()
    : fileName(AppStatics::stdDocDir() + QLatin1String("/XXX")), title(tr("Titel"))
{
}

bool layoutEquals(const RecogExportSettings &a, const RecogExportSettings &b)
{
    // Leaves out fileName and format, which do not touch the score. A new setting that shapes the
    // score has to be compared here, or a build made with its old value is reused.
    return a.title == b.title && a.pageWidth == b.pageWidth && a.pageHeight == b.pageHeight &&
           a.margins == b.margins && a.landscape == b.landscape && a.pageNumbers == b.pageNumbers &&
           a.barNumbers == b.barNumbers && a.uniformFill == b.uniformFill && a.barsPerSystem == b.barsPerSystem &&
           a.sysDistTop == b.sysDistTop && a.sysDistBetween == b.sysDistBetween && a.dynamicTempo == b.dynamicTempo;
}

bool RecogExportSettings::operator!=(const RecogExportSettings &o) const
{
    return fileName != o.fileName || format != o.format || !layoutEquals(*this, o);
}

QString RecogExportSettings::fileNameWithSuffix() const
{
    return fileName.isEmpty() ? QString() : fileName + suffix(format);
}

void RecogExportSettings::splitSuffix()
{
    // "Song.PDF" becomes "Song" with the PDF format. A name with none of the known suffixes keeps
    // its ending and the format stays as it was.
    for (int f = FORMAT_VLTX; f <= FORMAT_PDF; ++f) {
        const QString s = suffix(f);
        if (fileName.endsWith(s, Qt::CaseInsensitive)) {
            fileName.chop(s.size());
            format = f;
            return;
        }
    }
}

QString RecogExportSettings::suffix(int format)
{
    switch (format) {
    case FORMAT_VLTX:
        return QStringLiteral(".vltx");
    case FORMAT_MUSICXML:
        return QStringLiteral(".musicxml");
    case FORMAT_PDF:
        return QStringLiteral(".pdf");
    default:
        return QString();
    }
}

QString RecogExportSettings::fileFilter(int format)
{
    switch (format) {
    case FORMAT_VLTX:
        return QStringLiteral("Veltrano-Dateien (*.vltx)");
    case FORMAT_MUSICXML:
        return QStringLiteral("MusicXML-Dateien (*.musicxml)");
    case FORMAT_PDF:
        return QStringLiteral("PDF-Dateien (*.pdf)");
    default:
        return QString();
    }
}

QMargins RecogExportSettings::clampedMargins() const
{
    int left = margins.left();
    int top = margins.top();
    int right = margins.right();
    int bottom = margins.bottom();
    // Each pair is fitted on its own, so margins too wide for the page leave top and bottom alone.
    fitPair(left, right, effectivePageWidth());
    fitPair(top, bottom, effectivePageHeight());
    return QMargins(left, top, right, bottom);
}

void RecogExportSettings::serialize(SerArchive &ar)
{
    // Reading goes into a copy that is taken over only when the archive is still ok at the end, so
    // a broken archive leaves these settings unchanged.
    RecogExportSettings loaded(*this);
    RecogExportSettings &s = ar.isStoring() ? *this : loaded;
    qint32 version = 1;
    serVersion32(ar, version);
    // The order of these calls is the stored layout; moving one would make existing data read into
    // the wrong fields.
    serString(ar, s.fileName);
    serInt32(ar, s.format);
    serString(ar, s.title);
    serDouble(ar, s.pageWidth);
    serDouble(ar, s.pageHeight);
    serMargins(ar, s.margins);
    serBool(ar, s.landscape);
    serBool(ar, s.pageNumbers);
    serBool(ar, s.barNumbers);
    serBool(ar, s.uniformFill);
    serInt32(ar, s.barsPerSystem);
    serInt32(ar, s.sysDistTop);
    serInt32(ar, s.sysDistBetween);
    serBool(ar, s.dynamicTempo);
    if (!ar.isStoring() && ar.ok())
        *this = loaded;
}
