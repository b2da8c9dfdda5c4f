#pragma once
// The score library: one object serves every document of the program (the
// kernel owns it). It creates, opens, saves and closes score documents and keeps
// the text of the last failure. It also holds the library's units: score time in
// ticks of 1/1536 whole note and note values as duration steps.
//
// GUI thread only: documents are not shared between threads.
#include <QString>

#include <memory>
#include <vector>

class StaviraAbstractDoc;
class StaviraDoc;

class Stavira
{
public:
    // Score time is counted in 1/1536 of a whole note: fine enough for a 1/512 note and
    // for triplets down to the 1/256 triplet.
    static constexpr int TICKS_PER_WHOLE = 1536;
    // Duration steps count halvings of the whole note: 0 whole, 1 half, 2 quarter, ...
    // The longest value is the whole note; MAX_DURATION_STEP is the 1/512 note.
    static constexpr int MAX_DURATION_STEP = 9;

    // File types of saveDoc.
    enum FileType { FILE_SCORE_XML = 9, FILE_MUSICXML = 11 };

    // The duration step of a note value given as the denominator of a whole note
    // (1, 2, 4, 8, ...). A denominator between two powers of two counts as the longer
    // value; one below 1 as the whole note, one beyond 1/512 as the 1/512 note.
    static int intDurToStep(int denominator);
    // The denominator of a duration step (0 gives 1, 2 gives 4); steps are clamped to
    // 0..MAX_DURATION_STEP.
    static int stepToIntDur(int step);

    // The language code chooses nothing yet (the library's texts are German and
    // go through the program's translations); the plug-in folder is unused.
    explicit Stavira(const QString &language = QString(), const QString &pluginDir = QString());
    ~Stavira();
    Stavira(const Stavira &) = delete;
    Stavira &operator=(const Stavira &) = delete;

    // Registers TPos and TSelection as the meta types "TPos" and "TSelection"
    // (the constructor does it too).
    static void registerMetaTypes();

    // Written into every saved score file as the encoding software.
    void setEncodingSoftware(const QString &text) { m_encodingSoftware = text; }
    QString encodingSoftware() const { return m_encodingSoftware; }
    // Folders of the script support, which this library does not have: ignored.
    void setSpecialDir(int kind, const QString &dir);

    // A new empty document (no staves, one system), owned by the library until
    // closeDoc.
    StaviraDoc *createEmptyDoc(const QString &name);
    // Opens a score file; the suffix (".vltx") chooses the format. Null with
    // lastError on failure; a failed open allocates nothing beyond the file's size.
    StaviraDoc *openDoc(const QString &path, const QString &suffix);
    // Deletes a document of this library; false (and nothing done) for any other
    // pointer.
    bool closeDoc(StaviraAbstractDoc *doc);
    // Saves as score XML (FILE_SCORE_XML) or MusicXML 4.0 (FILE_MUSICXML; not for a
    // score without staves). withDate
    // stamps the encoding date into the file (exports; templates leave it out so
    // they stay the same from build to build); without overwrite an existing file
    // fails. *bytesWritten, when given, receives the file's size. The file is
    // replaced only when the whole text was written.
    bool saveDoc(const StaviraAbstractDoc *doc, const QString &path, int fileType, int *bytesWritten, bool withDate,
                 bool overwrite);
    // The German text of the last failure.
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }

    // Version texts for the about information; the three components the original
    // library bundled have no counterpart here and report the empty text.
    static QString version();
    static QString quazipVersion() { return QString(); }
    static QString rtfEmfLibVersion() { return QString(); }
    QString pythonSupportVersion() const { return QString(); }

    // The documents this library holds, in creation order.
    int numDocs() const { return int(m_docs.size()); }

private:
    StaviraDoc *adopt(std::unique_ptr<StaviraDoc> doc);

    QString m_language;
    QString m_encodingSoftware;
    QString m_lastError;
    std::vector<std::unique_ptr<StaviraAbstractDoc>> m_docs;
};
