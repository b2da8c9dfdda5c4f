#pragma once
// Opens the program's help: the contents and the keyword index of the help
// viewer, the PDF manual, and the help page of a target. Every help button,
// every "help:" link (through the desktop's URL handler and the GUI's help
// requests) and the sound module's help requests end here. The viewer is Qt
// Assistant, started once and reused (VltHelper::QtAssistant).
//
// GUI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>

class QAction;

namespace VltHelper {
class QtAssistant;
}

class HelpManager : public QObject
{
    Q_OBJECT
public:
    enum ActionIndex
    {
        ACT_CONTENTS = 0,
        ACT_INDEX = 1,
        ACT_PDF = 2,
    };
    // The special targets.
    static inline const QString TARGET_CONTENTS = QStringLiteral("_help_contents_");
    static inline const QString TARGET_PDF = QStringLiteral("_help_pdf_");

    // Enters itself into the owner's guarded pointer, becomes the handler of
    // the scheme "help" and of the GUI's help requests.
    explicit HelpManager(QPointer<HelpManager> *guardedPtr);
    ~HelpManager() override;
    HelpManager(const HelpManager &) = delete;
    HelpManager &operator=(const HelpManager &) = delete;

    // 0 contents, 1 keyword search, 2 PDF manual; null for other indexes.
    QAction *action(int index) const;
    // The viewer's launcher, configured as the program needs it.
    VltHelper::QtAssistant *assistant() const { return m_launcher.get(); }

    // The file name of the viewer program in Qt's binaries folder.
    static QString viewerProgramName();
    // The configured help language's collection and PDF manual.
    static QString collectionFile();
    static QString pdfFile();
    // The viewer's address of a target's section in the help page.
    static QString helpAddress(const QString &target);
    // False for a target holding a line break, a NUL or ";": the viewer would
    // read the rest as further commands.
    static bool isSendableTarget(const QString &target);

public slots:
    void openTarget(QString sTarget);
    // A "help:" link: its path's file name, fully decoded, is the target,
    // opened from the event loop right after this call.
    void on_helpUrl(QUrl url);
    void on_helpContents();
    void on_helpIndex();
    void on_helpPdf();
    // The sound module's request; its own target is not used, the playback
    // settings' page opens.
    void on_soundHelp(QString sTarget);

private:
    void createActions();

    QVector<QAction *> m_actions;
    std::unique_ptr<VltHelper::QtAssistant> m_launcher;
};
