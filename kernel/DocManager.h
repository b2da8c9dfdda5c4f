#pragma once
// The kernel-side owner of the open documents: which one is current, opening
// files into new documents (the kind chosen by the file's suffix), saving them
// under a name, closing them, and the example recordings that ship with the
// program. It opens no dialog: a failure leaves its translated text in
// lastError ("CANCEL" when the user cancelled), for the GUI to show.
//
// GUI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class AbstractDoc;

class DocManager : public QObject
{
    Q_OBJECT
public:
    struct ExampleFile
    {
        // Full path.
        QString path;
        // Translated display title.
        QString title;
        // Lower-case hexadecimal MD5 of the shipped file.
        QString md5;
        // The recording holds singing.
        bool singing = false;
    };

    // Enters itself into the kernel's guarded pointer, then fills the examples
    // (in the module folder's "examples").
    explicit DocManager(QPointer<DocManager> *guard = nullptr);
    // Deletes documents still open (the kernel closes them before).
    ~DocManager() override;
    DocManager(const DocManager &) = delete;
    DocManager &operator=(const DocManager &) = delete;

    AbstractDoc *currDoc() const { return m_currDoc; }
    QVector<AbstractDoc *> docs() const { return m_docs; }
    QVector<ExampleFile> exampleFiles() const { return m_examples; }
    QString lastError() const { return m_lastError; }

    // Emits si_currDocChanged when it differs.
    void setCurrDoc(AbstractDoc *doc);
    // The first example with exactly this path, or -1.
    int indexOfExample(const QString &path) const;
    // The example's title for an example path (when allowed), else the
    // file-name part of the path.
    QString docDisplayName(const QString &path, bool allowExample) const;
    // The first named open document of exactly this file name, skipping
    // ignore and, with skipAudioDocs, documents whose kind opens the suffix as
    // a recording (a recording may be opened again as a new project).
    AbstractDoc *findOpenDoc(const QString &fileName, const AbstractDoc *ignore, bool skipAudioDocs) const;
    // A new document of the file, registered and made current; null with
    // lastError.
    AbstractDoc *openDoc(const QString &fileName);
    // A research data set (research mode) as a new recognition document,
    // unnamed, its file name the set's name, added beside the open documents
    // and made current; null with the loader's message in lastError, and
    // nothing added.
    AbstractDoc *openResearchDoc(const QString &name);
    // Saves the document under the name; false with lastError.
    bool saveDoc(AbstractDoc *doc, const QString &fileName);
    // Makes the next document current, takes the document out of the list,
    // emits si_docClosed while it still exists, then deletes it.
    void closeDoc(AbstractDoc *doc);
    // Called with each new document of openDoc before it loads (null: none):
    // the analysis tool sets up its new projects there.
    void setDocPreparer(std::function<void(AbstractDoc *)> prepare) { m_prepare = std::move(prepare); }

signals:
    void si_docCreated(AbstractDoc *pDoc);
    void si_docClosed(AbstractDoc *pDoc);
    void si_currDocChanged(AbstractDoc *pDoc);

private:
    QVector<ExampleFile> m_examples;
    QVector<AbstractDoc *> m_docs;
    AbstractDoc *m_currDoc = nullptr;
    QString m_lastError;
    std::function<void(AbstractDoc *)> m_prepare;
};
