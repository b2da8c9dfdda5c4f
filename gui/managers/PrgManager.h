#pragma once
// The program's about information, the about-Qt box and the online updater:
// a plug-in ("vltUpdater") loaded through the plug-in manager, attached to the
// main window, asked to check at the end of the start-up chain, and allowed
// to ask the program to quit. No updater exists on this platform: without the
// plug-in the about table shows an empty updater version, the start-up check
// is skipped and the update action says the plug-in is missing.
//
// GUI thread only.
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

class QAction;
class VltUpdaterInterface;

class PrgManager : public QObject
{
    Q_OBJECT
public:
    enum ActionIndex
    {
        ACT_INFO = 0,
        ACT_INFO_QT = 1,
        ACT_UPDATE = 2,
    };
    static constexpr int UPDATE_CHECK_DELAY_MS = 100;
    // The plug-in's name in the plug-in folder.
    static inline const QString UPDATER_PLUGIN = QStringLiteral("vltUpdater");

    // Enters itself into the owner's guarded pointer and looks for the
    // updater: a plug-in that does not load or lacks the interface counts as
    // missing.
    explicit PrgManager(QPointer<PrgManager> *guardedPtr);
    ~PrgManager() override;
    PrgManager(const PrgManager &) = delete;
    PrgManager &operator=(const PrgManager &) = delete;

    // 0 about, 1 about Qt, 2 online update; null for other indexes.
    QAction *action(int index) const;
    // Null when the plug-in is missing.
    VltUpdaterInterface *updater() const { return m_updater; }

    // "Veltrano Marisco 1.0 - 00".
    static QString aboutHeading();
    // The components and their versions, in the about box's order.
    QVector<QPair<QString, QString>> aboutRows() const;
    static QString creditsText();
    static QString acknowledgementsText();
    // The about box's main text: heading, credits and the table (rich text).
    QString aboutText() const;

    // Hands the updater the language, the product name and the main window,
    // and connects its signals (nothing without the plug-in). Called by the
    // GUI once the main window shows.
    void attachUpdater();
    // The updater's check() after UPDATE_CHECK_DELAY_MS (nothing without the
    // plug-in). Called at the end of the start-up chain.
    void scheduleUpdateCheck();

public slots:
    void on_info();
    void on_infoQt();
    void on_update();
    // Closes the main window; bQuitOk tells whether it closed (false when
    // the user kept it open, for example by cancelling a save prompt).
    void on_requestQuit(bool &bQuitOk);

private:
    void createActions();

    QVector<QAction *> m_actions;
    VltUpdaterInterface *m_updater = nullptr;
};
