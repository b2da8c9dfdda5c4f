#pragma once
// Turns the recognised music of a recognition document into a score document
// of the score library, laid out on pages as the export settings say, and
// saves it as score XML, MusicXML or PDF. The built score is kept and reused
// as long as the settings that shape it stay the same: choosing another file
// or format needs no new build.
//
// Every score document this object creates stays open (a preview may still
// show an older one) until the object goes; the destructor closes them all
// through the library they came from.
//
// GUI thread only. The build reads the document's tables and relies on nothing
// changing them meanwhile.
#include "kernel/recogDoc/RecogExportSettings.h"
#include "wave/CFraction.h"
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CTempoMap.h"

#include <QObject>
#include <QString>

#include <vector>

class QuantVoices;
class RecogDoc;
class Stavira;
class StaviraAbstractDoc;
class StaviraDoc;
class StaviraView;
class VoiceTable;

class RecogExport : public QObject
{
    Q_OBJECT
public:
    // What a build reads of a recognition document.
    struct Source
    {
        const VoiceTable *voiceTable = nullptr;
        CMusicKey key;
        CMusicTime time;
        CFraction upbeat;
        const CTempoMap *tempoMap = nullptr;
        const QuantVoices *quantVoices = nullptr;
    };

    // The documents come from the kernel's score library; lib overrides it.
    explicit RecogExport(QObject *parent = nullptr, Stavira *lib = nullptr);
    ~RecogExport() override;

    const RecogExportSettings &settings() const { return m_settings; }
    void setSettings(const RecogExportSettings &settings) { m_settings = settings; }
    // Forgets the built document, so that the next buildDoc builds anew.
    void setOutdated() { m_exportDoc = nullptr; }
    bool needsRebuild() const;

    // The built score document, building it first when needsRebuild holds.
    // Null without a document, a score library or when the library refuses the
    // layout (its lastError tells why).
    StaviraDoc *buildDoc(RecogDoc *doc);
    StaviraDoc *buildDoc(const Source &src);

    // Saves the built document in the settings' format to fileNameWithSuffix,
    // which must be an absolute path. PDF is rendered through the page view
    // when one is given, else through the library's own page layout. False
    // with a German message; the build and the settings stay as they were.
    bool exportToFile(StaviraView *view, QString &error);

    // Hands the built document to the maker's notation program, which opens
    // it: the registered program is connected (started and waited for up to
    // TRANSFER_CONNECT_SEC when it does not answer), the score goes over as
    // score XML in a temporary file under the settings' title ("Marisco-Import"
    // without one), and on success the program is asked to come to the front.
    // The temporary file lies in a private folder (mode 0700) of the system's
    // temporary folder; file and folder are removed on every path once made.
    // False with a German message.
    bool transferToNotationProgram(QString &error);
    static constexpr double TRANSFER_CONNECT_SEC = 20.0;

    // The last steps of a build, also for scores built elsewhere: the division
    // into systems, the title and page numbers as page texts centred over the
    // print area, and the bar numbers, as the settings ask.
    static void addSystemsAndPageTexts(StaviraDoc &doc, const RecogExportSettings &settings);

    // The pickup p and the content end E of the last build (whole notes).
    CFraction pickup() const { return m_pickup; }
    CFraction contentEnd() const { return m_contentEnd; }
    const std::vector<StaviraAbstractDoc *> &createdDocs() const { return m_createdDocs; }

private:
    Stavira *m_lib = nullptr;
    RecogExportSettings m_settings;
    StaviraDoc *m_exportDoc = nullptr;
    RecogExportSettings m_builtSettings;
    std::vector<StaviraAbstractDoc *> m_createdDocs;
    CFraction m_pickup;
    CFraction m_contentEnd;
};
