#pragma once
// The non-GUI half of the running program: it owns the score library object
// and the document messenger, and it is the channel through which the
// computing side asks for progress displays without knowing the GUI. One
// kernel exists at a time; everything reaches it through theKernel.
//
// GUI thread only. The progress requests are answered synchronously by a
// receiver connected directly; without one they give null and the work runs
// without a display.
#include "kernel/DocManager.h"
#include "kernel/PluginManager.h"
#include "kernel/sound/SoundManager.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CBackgrWorkGroup;
class CBackgrWorkProt;
class RecogDocCom;
class Stavira;

class Kernel : public QObject
{
    Q_OBJECT
public:
    // Sets theKernel, then builds the score library (with the configured
    // language, the plug-in folder, the encoding software text and the two
    // script folders), the document messenger, the plug-in manager and the
    // document manager, and last the sound manager.
    Kernel();
    // Closes every open document, deletes the managers in the reverse order
    // of their creation, then the messenger and the score library, and clears
    // theKernel.
    ~Kernel() override;
    Kernel(const Kernel &) = delete;
    Kernel &operator=(const Kernel &) = delete;

    Stavira *staviraLib() const { return m_staviraLib; }
    RecogDocCom *recogDocCom() const { return m_recogDocCom; }
    // Null once the manager is gone.
    PluginManager *pluginManager() const { return m_pluginManager; }
    DocManager *docManager() const { return m_docManager; }
    // The playback hub; null once it is gone, so every caller treats a
    // missing sound manager as "nothing is playing".
    SoundManager *soundManager() const { return m_soundManager; }

    // A progress protocol showing the text, or null without a receiver. The
    // caller owns the result and deletes it when its work is done.
    CBackgrWorkProt *createBackgrWorkProt(const QString &text);
    // The same for a group of parallel tasks.
    CBackgrWorkGroup *createBackgrWorkGroup(const QString &text);

signals:
    void si_createBackgrWorkProt(QString sText, CBackgrWorkProt *&pWorkProt);
    void si_createBackgrWorkGroup(QString sText, CBackgrWorkGroup *&pWorkGroup);

private:
    Stavira *m_staviraLib = nullptr;
    QPointer<PluginManager> m_pluginManager;
    QPointer<DocManager> m_docManager;
    QPointer<SoundManager> m_soundManager;
    RecogDocCom *m_recogDocCom = nullptr;
};

// The running kernel, or null.
extern Kernel *theKernel;
