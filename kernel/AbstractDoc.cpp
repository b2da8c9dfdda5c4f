/*
 * Keeps the state common to open documents and maps a file suffix to a document kind. Each setter
 * stores and signals just when the value differs, so a receiver that sets the same value again
 * starts no loop. kindOfSuffix searches the lists that fileTypes builds, and the kind it finds is
 * what createDoc takes.
 */
#include "kernel/AbstractDoc.h"

#include "kernel/Kernel.h"
#include "kernel/SoundDoc.h"
#include "kernel/recogDoc/RecogDoc.h"

#include <QFileInfo>

AbstractDoc::AbstractDoc() : m_fileName(tr("Unbenannt")) {}

AbstractDoc::~AbstractDoc() = default;

void AbstractDoc::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit si_nameChanged();
}

// Signals a name change because displayName depends on this flag, even while the file name stays
// the same.
void AbstractDoc::setNamed(bool named)
{
    if (named == m_named)
        return;
    m_named = named;
    emit si_nameChanged();
}

void AbstractDoc::setExample(bool example)
{
    if (example == m_example)
        return;
    m_example = example;
    emit si_exampleChanged(example);
}

void AbstractDoc::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit si_modifiedChanged(modified);
}

QString AbstractDoc::displayName() const
{
    return m_named ? fileDisplayName(m_fileName) : m_fileName;
}

QString AbstractDoc::fileDisplayName(const QString &path)
{
    // Without a kernel or document manager, as during start-up and shutdown, the plain file name
    // serves.
    if (theKernel && theKernel->docManager())
        return theKernel->docManager()->docDisplayName(path, true);
    return QFileInfo(path).fileName();
}

AbstractDoc *AbstractDoc::createDoc(int kind)
{
    switch (kind) {
    case 0:
        return new RecogDoc;
    case 1:
        return new SoundDoc;
    default:
        return nullptr;
    }
}

DocFileTypes AbstractDoc::fileTypes(int kind, bool audioOnly)
{
    DocFileTypes t;
    // Kind 1 gets empty lists, so no suffix leads to it.
    if (kind != 0)
        return t;
    const QString projects = tr("Veltrano Marisco-Projekte (*.vltmr)");
    if (!audioOnly) {
        t.openSuffixes << "vltmr";
        t.openFilters << projects;
        t.saveSuffixes << "vltmr";
        t.saveFilters << projects;
    }
    // Recordings can be opened but not saved: "mp3" enters openSuffixes, never saveSuffixes.
    t.openSuffixes << "mp3" << "wav" << "wma";
    t.openFilters << tr("Audio-Dateien (*.mp3 *.wav *.wma)") << tr("MP3-Dateien (*.mp3)") << tr("WAV-Dateien (*.wav)")
                  << tr("Windows Media Audio (*.wma)");
    return t;
}

bool AbstractDoc::kindOfSuffix(const QString &suffix, bool inSaveList, int &kind)
{
    // On a miss, kind keeps the caller's value.
    for (int k = 0; k <= 1; ++k) {
        const DocFileTypes t = fileTypes(k, false);
        if (inSaveList ? t.containsSaveSuffix(suffix) : t.containsOpenSuffix(suffix)) {
            kind = k;
            return true;
        }
    }
    return false;
}
