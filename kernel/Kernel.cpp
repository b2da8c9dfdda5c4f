/*
 * Builds the program's long-lived services, takes them down in a safe order for their dependants,
 * and passes progress requests on as signals.
 */
#include "kernel/Kernel.h"

#include "AppStatics.h"
#include "ConstIdentity.h"
#include "Stavira.h"
#include "kernel/AbstractDoc.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/sound/SoundManager.h"

Kernel *theKernel = nullptr;

namespace {

// Special-folder kinds of the score library: the script home and the scripts.
constexpr int SPECIAL_DIR_PYTHON27 = 4;
constexpr int SPECIAL_DIR_PYTHON = 5;

} // namespace

Kernel::Kernel()
{
    // Set first, so the objects built below can already reach the kernel.
    theKernel = this;
    m_staviraLib = new Stavira(AppStatics::language(), AppStatics::pluginsDir());
    m_staviraLib->setEncodingSoftware(APP_NAME + " " + AppStatics::versionText());
    m_staviraLib->setSpecialDir(SPECIAL_DIR_PYTHON27, AppStatics::python27Dir());
    m_staviraLib->setSpecialDir(SPECIAL_DIR_PYTHON, AppStatics::pythonDir());
    m_recogDocCom = new RecogDocCom;
    // The result is not assigned here: each manager enters itself into the guarded pointer, which
    // turns null by itself on deletion.
    new PluginManager(&m_pluginManager);
    new DocManager(&m_docManager);
    new SoundManager(&m_soundManager);
}

Kernel::~Kernel()
{
    // The sound manager goes first: its engines read the documents.
    delete m_soundManager;
    // No manager goes while a document is open.
    if (m_docManager)
        for (AbstractDoc *doc : m_docManager->docs())
            m_docManager->closeDoc(doc);
    delete m_docManager;
    delete m_pluginManager;
    delete m_recogDocCom;
    // A plain pointer, unlike the managers' guarded ones, so it is cleared by hand.
    m_recogDocCom = nullptr;
    delete m_staviraLib;
    m_staviraLib = nullptr;
    theKernel = nullptr;
}

CBackgrWorkProt *Kernel::createBackgrWorkProt(const QString &text)
{
    CBackgrWorkProt *prot = nullptr;
    // The receiver writes its object into prot by reference; with no receiver it stays null.
    emit si_createBackgrWorkProt(text, prot);
    return prot;
}

CBackgrWorkGroup *Kernel::createBackgrWorkGroup(const QString &text)
{
    CBackgrWorkGroup *group = nullptr;
    emit si_createBackgrWorkGroup(text, group);
    return group;
}
