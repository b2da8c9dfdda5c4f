/*
 * Holds the program's score documents and moves them between memory and files. Created and opened
 * documents both pass through adopt() into m_docs, which owns them until closeDoc() or the end of
 * the library. Opening and saving run through a chain of checks, each of which leaves its text in
 * m_lastError and returns at once, so nothing is adopted and no target file replaced after a
 * failure.
 */
#include "Stavira.h"

#include "StaviraDoc.h"
#include "StaviraMusicXml.h"
#include "StaviraScoreXml.h"
#include "TSelection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

} // namespace

// Takes the largest power of two not above the denominator: 6 passes 2 and 4 but not 8, so it
// gives step 2, a quarter.
int Stavira::intDurToStep(int denominator)
{
    int step = 0;
    while (step < MAX_DURATION_STEP && (1 << (step + 1)) <= denominator)
        ++step;
    return step;
}

int Stavira::stepToIntDur(int step)
{
    // The clamp keeps the shift within 1..512, so callers such as ScoreChord::ticks() can divide
    // by the result.
    return 1 << std::max(0, std::min(step, int(MAX_DURATION_STEP)));
}

Stavira::Stavira(const QString &language, const QString &pluginDir) : m_language(language)
{
    Q_UNUSED(pluginDir);
    registerMetaTypes();
}

// Defined here because destroying m_docs needs the complete document types. m_docs is the last
// member and so is destroyed first, while m_lastError still exists for a document that reports an
// error.
Stavira::~Stavira() = default;

void Stavira::registerMetaTypes()
{
    qRegisterMetaType<TPos>("TPos");
    qRegisterMetaType<TSelection>("TSelection");
}

void Stavira::setSpecialDir(int kind, const QString &dir)
{
    Q_UNUSED(kind);
    Q_UNUSED(dir);
}

QString Stavira::version()
{
    return QStringLiteral("1.0");
}

StaviraDoc *Stavira::adopt(std::unique_ptr<StaviraDoc> doc)
{
    StaviraDoc *p = doc.get();
    m_docs.push_back(std::move(doc));
    return p;
}

StaviraDoc *Stavira::createEmptyDoc(const QString &name)
{
    return adopt(std::make_unique<StaviraDoc>(name, this));
}

StaviraDoc *Stavira::openDoc(const QString &path, const QString &suffix)
{
    const QString fail = tr("Fehler beim Laden der Datei '%1': %2");
    // Accepts the suffix with or without its dot and in any case.
    const QString type = suffix.startsWith(QLatin1Char('.')) ? suffix.mid(1) : suffix;
    if (type.compare(QLatin1String("vltx"), Qt::CaseInsensitive) != 0) {
        m_lastError = fail.arg(path, tr("unbekanntes Dateiformat '%1'").arg(suffix));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = fail.arg(path, file.errorString());
        return nullptr;
    }
    // The size is checked before anything is read, so a huge file costs nothing.
    if (file.size() > StaviraScoreXml::MAX_FILE_BYTES) {
        m_lastError = fail.arg(path, tr("die Datei ist zu groß"));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own; a read error shows only here.
    if (file.error() != QFileDevice::NoError) {
        m_lastError = fail.arg(path, file.errorString());
        return nullptr;
    }
    QString reason;
    std::unique_ptr<StaviraDoc> doc =
        StaviraScoreXml::read(bytes, this, QFileInfo(path).completeBaseName(), reason);
    if (!doc) {
        m_lastError = fail.arg(path, reason);
        return nullptr;
    }
    return adopt(std::move(doc));
}

// Compares addresses only, so a foreign pointer is never dereferenced. The close listeners run
// inside the erase and must not create, open or close documents, which would change m_docs
// meanwhile.
bool Stavira::closeDoc(StaviraAbstractDoc *doc)
{
    auto it = std::find_if(m_docs.begin(), m_docs.end(),
                           [doc](const std::unique_ptr<StaviraAbstractDoc> &d) { return d.get() == doc; });
    if (it == m_docs.end())
        return false;
    m_docs.erase(it);
    return true;
}

bool Stavira::saveDoc(const StaviraAbstractDoc *doc, const QString &path, int fileType, int *bytesWritten,
                      bool withDate, bool overwrite)
{
    const QString fail = tr("Fehler beim Speichern der Datei '%1': %2");
    const auto it = std::find_if(m_docs.begin(), m_docs.end(),
                                 [doc](const std::unique_ptr<StaviraAbstractDoc> &d) { return d.get() == doc; });
    // The cast looks into the object, so it is made only once the pointer is known to be one of
    // ours.
    const StaviraDoc *score = it == m_docs.end() ? nullptr : dynamic_cast<const StaviraDoc *>(doc);
    if (!score) {
        m_lastError = fail.arg(path, tr("das Dokument gehört nicht zu dieser Bibliothek"));
        return false;
    }
    if (fileType != FILE_SCORE_XML && fileType != FILE_MUSICXML) {
        m_lastError = fail.arg(path, tr("unbekannter Dateityp %1").arg(fileType));
        return false;
    }
    QString reason;
    if (fileType == FILE_MUSICXML && !StaviraMusicXml::canWrite(*score, reason)) {
        m_lastError = fail.arg(path, reason);
        return false;
    }
    if (!overwrite && QFileInfo::exists(path)) {
        m_lastError = fail.arg(path, tr("die Datei besteht schon"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = fail.arg(path, file.errorString());
        return false;
    }
    const bool written = fileType == FILE_MUSICXML
                             ? StaviraMusicXml::write(*score, &file, m_encodingSoftware, withDate, reason)
                             : StaviraScoreXml::write(*score, &file, m_encodingSoftware, withDate);
    // QSaveFile::commit() would rename a file whose last buffered bytes could not
    // be written (a full disk) as if all were well: flush them first and look.
    if (!written || !file.flush()) {
        // The reason is empty when the score XML writer or the flush failed; the file's own error
        // then explains it.
        m_lastError = fail.arg(path, reason.isEmpty() ? file.errorString() : reason);
        file.cancelWriting();
        return false;
    }
    // Taken while the file is still open, since commit() closes it.
    const qint64 size = file.size();
    if (!file.commit()) {
        m_lastError = fail.arg(path, file.errorString());
        return false;
    }
    if (bytesWritten)
        *bytesWritten = int(std::min<qint64>(size, INT_MAX));
    return true;
}
