/*
 * Runs Qt Assistant as a child process and steers it by command lines written to its standard
 * input. Each request first goes through ensureRunning, which starts a viewer if none is running,
 * and then through sendCommand. The directory and the collection file must be set before that; a
 * missing one, like a failed start, ends in a message box and a false result.
 */
#include "vltHelper/QtAssistant.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

namespace VltHelper {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VltHelper::QtAssistant", text);
}

// The viewer splits its input into commands at line breaks and NUL.
bool holdsCommandEnd(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0));
}

// The cache folder is deleted with everything in it: only a plain relative
// path below the data location qualifies.
bool isSafeRelativeDir(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return false;
    // Native separators are converted first, so a backslash path on Windows is split and checked
    // as well.
    const QStringList parts = QDir::fromNativeSeparators(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        // ".." could lead out of the data location, and "." alone would name the data location
        // itself.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

QtAssistant::QtAssistant() = default;

// Asks the viewer to close and kills it only after the timeout, so destruction can block for up to
// two timeouts.
QtAssistant::~QtAssistant()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(TERMINATE_TIMEOUT_MS)) {
            m_process->kill();
            m_process->waitForFinished(TERMINATE_TIMEOUT_MS);
        }
    }
    delete m_process;
}

QString QtAssistant::programPath() const
{
    return m_dir + QLatin1Char('/') + m_programName;
}

bool QtAssistant::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString QtAssistant::boxTitle() { return tr("Aufruf der Hilfe"); }
QString QtAssistant::noDirText() { return tr("Fehler: Verzeichnis wurde nicht gesetzt."); }
QString QtAssistant::noCollectionText() { return tr("Fehler: Collection-Datei wurde nicht gesetzt."); }

QString QtAssistant::startErrorText(const QString &programPath, const QString &startHint)
{
    QString text = tr("Fehler beim Starten von Qt Assistant ('%1').").arg(programPath);
    if (!startHint.isEmpty())
        text += QLatin1String("\n\n") + startHint;
    return text;
}

// Modal: returns only after the user has closed the box.
void QtAssistant::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, boxTitle(), text, QMessageBox::Ok, nullptr);
    box.exec();
}

// The settings remember the viewer directory of the last start. When it differs from m_dir, the
// cache folder is removed and the new directory stored, so later starts from the same place keep
// their cache. On a first run the stored text is empty and counts as different.
void QtAssistant::clearStaleCache()
{
    if (m_cacheDirName.isEmpty() || m_dirSettingsKey.isEmpty())
        return;
    QSettings settings;
    if (settings.value(m_dirSettingsKey).toString() != m_dir) {
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!dataDir.isEmpty() && isSafeRelativeDir(m_cacheDirName))
            QDir(dataDir + QLatin1Char('/') + m_cacheDirName).removeRecursively();
        else if (!dataDir.isEmpty())
            qDebug() << "QtAssistant: cache folder" << m_cacheDirName << "is no plain folder below the data location; not deleted";
    }
    settings.setValue(m_dirSettingsKey, m_dir);
}

bool QtAssistant::ensureRunning()
{
    // A viewer that ended since the event loop last ran still counts as
    // running until its end is read: read it now, so that the request starts
    // a new viewer instead of writing to a closed pipe.
    if (isRunning())
        m_process->waitForFinished(0);
    if (isRunning())
        return true;
    // The user closed the viewer (or it failed): start a new one.
    delete m_process;
    // Cleared before the early returns below; the destructor would otherwise delete the old
    // process again.
    m_process = nullptr;

    if (m_dir.isEmpty()) {
        showError(noDirText());
        return false;
    }
    if (m_collectionFile.isEmpty()) {
        showError(noCollectionText());
        return false;
    }
    // Done before the start, while this object has no viewer running that could be using the
    // folder.
    clearStaleCache();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_language.isEmpty())
        env.insert(QStringLiteral("LANG"), m_language);

    // Held locally until the start has succeeded, so after a failure m_process stays null and the
    // next request tries again.
    auto *process = new QProcess;
    process->setProcessEnvironment(env);
    // Nothing here reads the viewer's output, and QProcess would otherwise collect it in memory.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(programPath(),
                   {QStringLiteral("-collectionFile"), m_collectionFile, QStringLiteral("-enableRemoteControl")},
                   QIODevice::ReadWrite);
    if (!process->waitForStarted(START_TIMEOUT_MS)) {
        delete process;
        showError(startErrorText(programPath(), m_startHint));
        return false;
    }
    m_process = process;
    return true;
}

bool QtAssistant::showContents()
{
    return ensureRunning() && sendCommand(QStringLiteral("show contents"));
}

bool QtAssistant::showIndex()
{
    return ensureRunning() && sendCommand(QStringLiteral("show index"));
}

// Stricter than the check in sendCommand, which lets a semicolon pass: a help address must remain
// the single argument of setSource, and "a;show index" would be taken as two commands.
bool QtAssistant::holdsCommandSeparator(const QString &text)
{
    return text.contains(QLatin1Char(';')) || holdsCommandEnd(text);
}

bool QtAssistant::setSource(const QString &url)
{
    if (holdsCommandSeparator(url)) {
        qDebug() << "QtAssistant: help address with a command separator not sent:" << url;
        return false;
    }
    return ensureRunning() && sendCommand(QStringLiteral("setSource ") + url);
}

// Does not start a viewer itself, so callers run ensureRunning first. True means that QProcess
// took the whole line for writing, not that the viewer has carried it out.
bool QtAssistant::sendCommand(const QString &text)
{
    if (!isRunning())
        return false;
    if (holdsCommandEnd(text)) {
        qDebug() << "QtAssistant: command with a line break or NUL not sent:" << text;
        return false;
    }
    QByteArray line = text.toLocal8Bit();
    // The line break ends the command for the viewer.
    line += '\n';
    return m_process->write(line) == line.size();
}

} // namespace VltHelper
