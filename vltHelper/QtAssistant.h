#pragma once
// Starts the help viewer (a program of the Qt Assistant kind) as a child
// process with a help collection and remote control, and sends it commands on
// its standard input, one per line. One process serves every request: it is
// started on the first one, started again when the user has closed it, and
// terminated with the launcher. The viewer's own output is discarded.
//
// GUI thread only (the start and error boxes are modal).
#include <QString>

class QProcess;

namespace VltHelper {

class QtAssistant
{
public:
    QtAssistant();
    ~QtAssistant();
    QtAssistant(const QtAssistant &) = delete;
    QtAssistant &operator=(const QtAssistant &) = delete;

    static constexpr int START_TIMEOUT_MS = 30000;
    static constexpr int TERMINATE_TIMEOUT_MS = 2000;

    // Folder of the viewer program.
    QString dir() const { return m_dir; }
    void setDir(const QString &dir) { m_dir = dir; }
    // File name of the viewer program; "assistant" until changed.
    QString programName() const { return m_programName; }
    void setProgramName(const QString &name) { m_programName = name; }
    // Handed to the viewer as the environment variable LANG; LANG is left as
    // it is when empty.
    QString language() const { return m_language; }
    void setLanguage(const QString &language) { m_language = language; }
    QString collectionFile() const { return m_collectionFile; }
    void setCollectionFile(const QString &file) { m_collectionFile = file; }
    // An extra paragraph of the start error, for developers; none when empty.
    QString startHint() const { return m_startHint; }
    void setStartHint(const QString &hint) { m_startHint = hint; }
    // The viewer's cache folder, relative to the generic data location.
    QString cacheDirName() const { return m_cacheDirName; }
    void setCacheDirName(const QString &name) { m_cacheDirName = name; }
    // The settings key that remembers the viewer folder of the last start.
    QString dirSettingsKey() const { return m_dirSettingsKey; }
    void setDirSettingsKey(const QString &key) { m_dirSettingsKey = key; }

    // The full path of the viewer program.
    QString programPath() const;
    // The running viewer, or null.
    QProcess *process() const { return m_process; }
    bool isRunning() const;

    // True when the viewer runs, starting it when it does not; on failure an
    // error box (no parent) and false. A start may wait up to
    // START_TIMEOUT_MS.
    bool ensureRunning();
    bool showContents();
    bool showIndex();
    bool setSource(const QString &url);
    // Writes the text and one line feed to the running viewer's input (local
    // 8-bit encoding); nothing while it does not run. The viewer ends a command
    // at a line break or NUL, so a text holding one is refused (false and a
    // debug line): it could carry a second command.
    bool sendCommand(const QString &text);

    // The error texts and the boxes' title.
    // True when the viewer would read part of the text as a further command:
    // it ends a command at a line break or NUL and splits a line at ";".
    static bool holdsCommandSeparator(const QString &text);

    static QString boxTitle();
    static QString noDirText();
    static QString noCollectionText();
    static QString startErrorText(const QString &programPath, const QString &startHint);

private:
    void clearStaleCache();
    static void showError(const QString &text);

    QString m_dir;
    QString m_programName = QStringLiteral("assistant");
    QString m_language;
    QString m_collectionFile;
    QString m_startHint;
    QString m_cacheDirName;
    QString m_dirSettingsKey = QStringLiteral("lastQtAssistantDir");
    QProcess *m_process = nullptr;
};

} // namespace VltHelper
