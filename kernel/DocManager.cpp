/*
 * Carries documents through opening, saving and closing, and recognises the example recordings by
 * path and checksum. A document enters the list only after its load succeeded; then si_docCreated
 * goes out before the document becomes current. Closing runs the other way: the current document
 * moves on first, then the list entry goes, then the signal, then the object. Opening and saving
 * share m_lastError, which is cleared just before the load or save that may fill it.
 */
#include "kernel/DocManager.h"

#include "AppStatics.h"
#include "ToolsText.h"
#include "kernel/AbstractDoc.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace {

// The example recordings: rendered by tools/examples/make-examples.py and
// shipped in the program's "examples" folder.
struct ExampleEntry
{
    // Starts with a slash, since it is appended directly to the examples folder.
    const char *file;
    // Only marked for translation here; the constructor translates it once, so the stored titles
    // keep the language of that moment.
    const char *title;
    const char *md5;
    bool singing;
};
const ExampleEntry EXAMPLES[] = {
    {"/spring.mp3", QT_TRANSLATE_NOOP("DocManager", "Beispiel 1 - Frühling.mp3"), "ea406540cb431cd632603adfc03d01ad", false},
    {"/entertainer.mp3", QT_TRANSLATE_NOOP("DocManager", "Beispiel 2 - Entertainer.mp3"), "005f07d1b9ad0bd7e15488930bbd5ab7",
     false},
    {"/song.mp3", QT_TRANSLATE_NOOP("DocManager", "Beispiel 3 - Song 'Abendlied am See'.mp3"), "7f98ba89abcd91947d777ea59414d3af",
     true},
};

} // namespace

DocManager::DocManager(QPointer<DocManager> *guard)
{
    // Set before anything else, so the owner's pointer is already valid while the rest of the
    // constructor runs.
    if (guard)
        *guard = this;
    // The signals' argument, for queued receivers and signal spies.
    qRegisterMetaType<AbstractDoc *>("AbstractDoc*");
    const QString dir = AppStatics::examplesDir();
    for (const ExampleEntry &e : EXAMPLES)
        m_examples.append(ExampleFile{dir + QLatin1String(e.file),
                                      QCoreApplication::translate("DocManager", e.title),
                                      QLatin1String(e.md5), e.singing});
}

DocManager::~DocManager()
{
    // Emits no si_docClosed; closeDoc is the way to close with notice.
    qDeleteAll(m_docs);
}

void DocManager::setCurrDoc(AbstractDoc *doc)
{
    if (doc == m_currDoc)
        return;
    m_currDoc = doc;
    emit si_currDocChanged(doc);
}

int DocManager::indexOfExample(const QString &path) const
{
    for (int i = 0; i < m_examples.size(); ++i)
        if (m_examples[i].path == path)
            return i;
    return -1;
}

QString DocManager::docDisplayName(const QString &path, bool allowExample) const
{
    const int example = allowExample ? indexOfExample(path) : -1;
    return example >= 0 ? m_examples[example].title : QFileInfo(path).fileName();
}

AbstractDoc *DocManager::findOpenDoc(const QString &fileName, const AbstractDoc *ignore, bool skipAudioDocs) const
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (AbstractDoc *doc : m_docs) {
        if (doc == ignore)
            continue;
        // Tests the suffix of the requested file, not of the open document. For "a.mp3" a
        // recognition document is skipped even if it holds that very name; for "a.vltmr" the names
        // are compared.
        if (skipAudioDocs && AbstractDoc::fileTypes(doc->kind(), true).containsOpenSuffix(suffix))
            continue;
        if (doc->isNamed() && doc->fileName() == fileName)
            return doc;
    }
    return nullptr;
}

AbstractDoc *DocManager::openDoc(const QString &fileName)
{
    // A project file can be open just once, while a recording passes this check again and again.
    if (findOpenDoc(fileName, nullptr, true)) {
        m_lastError = tr("Fehler: Es ist bereits eine Datei mit dem Dateinamen '%1' geöffnet.").arg(fileName);
        return nullptr;
    }
    const QString suffix = QFileInfo(fileName).suffix();
    int kind = -1;
    if (!AbstractDoc::kindOfSuffix(suffix, false, kind)) {
        m_lastError = tr("Fehler: Unbekannte Dateiendung '%1'.").arg(suffix);
        return nullptr;
    }
    AbstractDoc *doc = AbstractDoc::createDoc(kind);
    m_lastError.clear();
    // Must come before load, so that the preparer's settings are in place when the file is read.
    if (doc && m_prepare)
        m_prepare(doc);
    // Nothing has been registered or signalled yet, so a failed document can simply be deleted and
    // the current one stays.
    if (!doc || !doc->load(fileName, m_lastError)) {
        delete doc;
        return nullptr;
    }
    doc->setFileName(fileName);
    doc->setNamed(true);
    const int example = indexOfExample(fileName);
    // The path alone is not enough: a different file put in an example's place still shows the
    // example's title but is not flagged as an example.
    doc->setExample(example >= 0 && fileMd5Hex(fileName) == m_examples[example].md5);
    m_docs.append(doc);
    emit si_docCreated(doc);
    setCurrDoc(doc);
    return doc;
}

AbstractDoc *DocManager::openResearchDoc(const QString &name)
{
    auto doc = std::make_unique<RecogDoc>();
    m_lastError.clear();
    if (!doc->loadForschungDoc(name, m_lastError))
        return nullptr;
    doc->setFileName(name);
    // Being unnamed, the document is passed over by findOpenDoc, so the same set can be opened
    // twice, and displayName shows the set's name unaltered.
    doc->setNamed(false);
    RecogDoc *added = doc.release();
    m_docs.append(added);
    emit si_docCreated(added);
    setCurrDoc(added);
    return added;
}

bool DocManager::saveDoc(AbstractDoc *doc, const QString &fileName)
{
    // The document itself is ignored, so saving under its present name works. Audio documents are
    // not skipped here, unlike in openDoc.
    if (findOpenDoc(fileName, doc, false)) {
        m_lastError = tr("Fehler: Die Datei kann nicht unter dem gewünschten Namen '%1' gespeichert werden, da "
                         "bereits eine andere Datei mit diesem Dateinamen geöffnet ist.")
                          .arg(fileName);
        return false;
    }
    const QString suffix = QFileInfo(fileName).suffix();
    // A document opened from "a.mp3" must get a name ending in "vltmr" before it can be saved.
    if (!AbstractDoc::fileTypes(doc->kind(), false).containsSaveSuffix(suffix)) {
        m_lastError = tr("Fehler: Speichern der Datei im Format '%1' wird nicht unterstützt.").arg(suffix);
        return false;
    }
    m_lastError.clear();
    // A failed save leaves name and modified state as they were.
    if (!doc->save(fileName, m_lastError))
        return false;
    doc->setFileName(fileName);
    doc->setNamed(true);
    doc->markSaved();
    return true;
}

void DocManager::closeDoc(AbstractDoc *doc)
{
    AbstractDoc *next = nullptr;
    if (m_docs.size() >= 2) {
        const int i = m_docs.indexOf(doc);
        // The last one wraps to the first: of A, B, C, closing A selects B and closing C selects
        // A. A sole document leaves none current.
        next = i < 0 || i + 1 >= m_docs.size() ? m_docs.first() : m_docs[i + 1];
    }
    setCurrDoc(next);
    if (!m_docs.removeOne(doc))
        return;
    // Receivers still meet the document whole; none meets a freed one.
    emit si_docClosed(doc);
    delete doc;
}
