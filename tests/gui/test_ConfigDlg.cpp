// The program's settings: the action and its dialog on the running program
// (application object, kernel with the recording test module as the sound
// module, GUI with the help manager and a fake help viewer), the dialog's
// page list and remembered page, the expert page's restart hint, the playback
// page's device list on a PulseAudio null sink, and what OK and Cancel leave
// in the records and in the settings file.
#include "gui/ConfigDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "FakeHelpViewer.h"
#include "GuiFixture.h"
#include "PulseNullSink.h"
#include "VltTuneSupport.h"
#include "gui/ConfigExpertPage.h"
#include "gui/ConfigPlaybackPage.h"
#include "gui/HelpRequests.h"
#include "gui/MainWindow.h"
#include "gui/app/AppConfig.h"
#include "ToolsGui.h"
#include "gui/panels/HelpField.h"
#include "kernel/sound/CSoundOutput.h"
#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundManager.h"
#include "gui/managers/ConfigManager.h"
#include "gui/managers/HelpManager.h"
#include "vltHelper/QtAssistant.h"
#include "vltHelper/GuiDataSync.h"

using namespace testing::marisco;

namespace {

// Drives the settings dialog at three levels: through ConfigManager on the running program, as a
// bare ConfigDlg on local records, and as single pages with their own GuiDataSync. Widgets are
// found by object name and operated from code, and the outcome is read from the records, the
// signals and the settings file. The manager and dialog fixtures check the shared null sink and
// clear the dialog's stored groups before they build a dialog, so one test's settings do not reach
// the next.
const QString EXPERT = QStringLiteral("ConfigExpertPage");
const QString PLAYBACK = QStringLiteral("ConfigPlaybackPage");

// One private sound server for the whole process, started when a test first
// needs the device list: Qt's audio back end meets the first server it sees
// and keeps it, and no test may reach a server of the user. It stops while the
// application object still exists.
class NullSinkEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this after the last test, still inside RUN_ALL_TESTS. The reset does
    // nothing if no test has asked for the sink.
    void TearDown() override { sink.reset(); }
    std::unique_ptr<PulseNullSink> sink;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so this pointer must not be deleted here.
NullSinkEnvironment *const nullSinkEnvironment =
    static_cast<NullSinkEnvironment *>(::testing::AddGlobalTestEnvironment(new NullSinkEnvironment));

// Creates the sink on the first call and hands out the same one afterwards. A sink that failed to
// start is kept too and not tried again, so callers check ok() before they rely on the device
// list.
PulseNullSink &nullSink()
{
    if (!nullSinkEnvironment->sink)
        nullSinkEnvironment->sink = std::make_unique<PulseNullSink>();
    return *nullSinkEnvironment->sink;
}

// Searches the whole tree below parent, not just direct children. A name without a match is
// recorded with ADD_FAILURE, because the fatal ASSERT macros cannot be used in a function that
// returns a value; the caller then gets nullptr.
template <typename W>
W *child(QObject *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    if (!w)
        ADD_FAILURE() << "no child " << name;
    return w;
}

// The page's object name is also the value kept under currentTab in the store, so results can be
// compared with both. A stack without a current widget gives an empty string.
QString currentPage(QDialog *dlg)
{
    QWidget *page = child<QStackedWidget>(dlg, "wiBase")->currentWidget();
    return page ? page->objectName() : QString();
}

QString currentEntry(QDialog *dlg)
{
    QListWidgetItem *item = child<QListWidget>(dlg, "liPages")->currentItem();
    return item ? item->text() : QString();
}

// The match is exact, including the three leading blanks of the page entries: "Sound" finds the
// header, "   Vorspiel" the entry below a header. Without a match the result is nullptr.
QListWidgetItem *entry(QDialog *dlg, const QString &text)
{
    const QList<QListWidgetItem *> found = child<QListWidget>(dlg, "liPages")->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// click() runs the connected slots before it returns, so the effect of the button can be checked
// right after this call. The button must be one the box contains, as button() gives nullptr for
// others.
void press(QDialog *dlg, QDialogButtonBox::StandardButton button)
{
    child<QDialogButtonBox>(dlg, "buBox")->button(button)->click();
}

QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The settings file as the store wrote it.
QString storeFile()
{
    QSettings store;
    // Brings pending changes into the file first, because the callers read the file by its name.
    store.sync();
    return store.fileName();
}

QByteArray storeBytes()
{
    QFile f(storeFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant storedValue(const QString &key)
{
    // A key that is not in the file gives an invalid QVariant, whose toString() is empty;
    // comparing with "false" therefore also proves that the key was written.
    return QSettings(storeFile(), QSettings::IniFormat).value(key);
}

// Every key of a group in the settings file, with its value.
QMap<QString, QString> storedGroup(const QString &group)
{
    QSettings file(storeFile(), QSettings::IniFormat);
    // Inside the group allKeys() gives names relative to it, so callers look for "proxyAtStart"
    // and not for the full path.
    file.beginGroup(group);
    QMap<QString, QString> out;
    for (const QString &key : file.allKeys())
        out[key] = file.value(key).toString();
    return out;
}

void forgetDialogSettings()
{
    QSettings store;
    // Removing a group name takes the keys below it as well, such as currentTab here, so the next
    // reading finds the defaults.
    store.remove("gui/dialogs/ConfigDlg");
    store.remove("app/config");
    store.remove("kernel/soundManager");
}

// ---------------------------------------------------------------- the running program

// The program as it runs, with the recording test module as the sound module
// (its dialogs return at once and log how they were called) and a fresh store.
class ConfigManagerTest : public guiTest::GuiFixture
{
protected:
    // The function-local static loads the recorder library on first use and keeps it for the rest
    // of the process. The control member calls this while the fixture is being constructed, so it
    // has to work without any set-up.
    static VltTuneLibrary &recorderLibrary()
    {
        static VltTuneLibrary lib(vltTuneFakeDir());
        return lib;
    }
    // The order counts: the module folder is set and the store cleared before readMySettings, so
    // the application's record takes the defaults and not values left by an earlier test.
    void beforeGui() override
    {
        ASSERT_TRUE(nullSink().ok()) << nullSink().error().toStdString();
        ASSERT_TRUE(control.ok()) << recorderLibrary().errorString().toStdString();
        control.reset();
        SoundManager::setModuleFolders({vltTuneFakeDir()});
        forgetDialogSettings();
        theApp->readMySettings();
    }
    void TearDown() override
    {
        // The base fixture is taken down first, while the folder list still names the test module.
        // Emptying the list afterwards keeps it from reaching later tests.
        GuiFixture::TearDown();
        SoundManager::setModuleFolders({});
    }
    ConfigManager *manager() { return gui->configManager(); }
    SoundManager *sound() { return kernel->soundManager(); }

    // The answer works on the settings dialog and ends it.
    void answerWith(std::function<void(ConfigDlg *)> answer)
    {
        // The answer is captured by value because it runs later, when the parameter is gone. Test
        // locals that an answer itself holds by reference must live until the dialog has ended.
        // The ASSERT leaves only this lambda, not the test.
        answers.answer([answer](QWidget *w) {
            auto *dlg = qobject_cast<ConfigDlg *>(w);
            ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
            answer(dlg);
        });
    }
    // Opens the dialog through the manager with the answer.
    bool runDialog(const QString &page, std::function<void(ConfigDlg *)> answer)
    {
        // The answer is queued before openConfig, which returns the dialog's outcome and so comes
        // back only once the dialog has ended: true for OK, false for Cancel. The count of shown
        // dialogs must grow by exactly one.
        answerWith(std::move(answer));
        const int shownBefore = answers.shown().size();
        const bool accepted = manager()->openConfig(page);
        EXPECT_TRUE(answers.allAnswered());
        EXPECT_EQ(answers.shown().size(), shownBefore + 1);
        return accepted;
    }

    VltTuneRecorderControl control{recorderLibrary()};
};

TEST_F(ConfigManagerTest, TheActionOpensTheDialogFromTheExtrasMenu)
{
    ASSERT_NE(manager(), nullptr);
    // The indices just outside the valid range, -1 and NUM_ACTIONS, must give nullptr.
    EXPECT_EQ(manager()->action(-1), nullptr);
    EXPECT_EQ(manager()->action(ConfigManager::NUM_ACTIONS), nullptr);
    QAction *act = manager()->action(ConfigManager::ACT_CONFIG);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->text(), "&Einstellungen...");
    EXPECT_FALSE(act->icon().isNull());
    // Qt treats Return and the keypad's Enter as different keys, so each combination is listed
    // twice. The order is compared too, and the first sequence is the action's primary shortcut.
    const QList<QKeySequence> keys{QKeySequence("Alt+Return", QKeySequence::PortableText),
                                   QKeySequence("Alt+Enter", QKeySequence::PortableText),
                                   QKeySequence("Ctrl+Alt+Return", QKeySequence::PortableText),
                                   QKeySequence("Ctrl+Alt+Enter", QKeySequence::PortableText)};
    EXPECT_EQ(act->shortcuts(), keys);
    EXPECT_EQ(act->statusTip(), "Globale Vorgaben ändern");
    // The tool tip shows the shortcuts in the platform's native spelling, so the portable form
    // used above cannot be searched for.
    for (const QKeySequence &k : keys)
        EXPECT_TRUE(act->toolTip().contains(k.toString(QKeySequence::NativeText))) << act->toolTip().toStdString();
    EXPECT_EQ(act->menuRole(), QAction::PreferencesRole);

    // The main window's "Extras" menu carries it, and triggering it opens the dialog.
    QMenu *extras = nullptr;
    for (QAction *m : gui->mainWindow()->menuBar()->actions())
        if (m->text() == "E&xtras")
            extras = m->menu();
    ASSERT_NE(extras, nullptr);
    EXPECT_TRUE(extras->actions().contains(act));
    EXPECT_TRUE(extras->menuAction()->isVisible());

    QWidget *parent = nullptr;
    answerWith([&](ConfigDlg *dlg) {
        // Read inside the answer, while the dialog exists, and compared after trigger() has
        // returned.
        parent = dlg->parentWidget();
        press(dlg, QDialogButtonBox::Cancel);
    });
    act->trigger();
    EXPECT_TRUE(answers.allAnswered());
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown().first().title, "Einstellungen");
    EXPECT_EQ(parent, gui->mainWindow());
}

TEST_F(ConfigManagerTest, OkHandsBothRecordsBackAndTheStoreGainsOnlyChangedKeys)
{
    // Fresh store, every value at its default: no key is written.
    EXPECT_TRUE(runDialog("", [](ConfigDlg *dlg) { press(dlg, QDialogButtonBox::Ok); }));
    // The records reach the settings file through writeSettings, so it is called before each look
    // at the file.
    theApp->writeSettings();
    EXPECT_TRUE(storedGroup("app/config").isEmpty()) << storeBytes().toStdString();
    EXPECT_TRUE(storedGroup("kernel/soundManager/config").isEmpty()) << storeBytes().toStdString();
    EXPECT_EQ(theApp->config(), AppConfig());
    EXPECT_EQ(sound()->config(), SoundManagConfig());

    // A configured device the machine does not offer, with other fields off
    // their defaults: the page changes only the device.
    SoundManagConfig before;
    before.waveOutDev = "Vanished Device";
    before.waveOutBufLatMs = 321;
    before.midiOutLatMs = 77;
    sound()->setConfig(before);
    // The spies are created after setConfig, so the signal of that call is not counted.
    QSignalSpy appChanged(theApp, &App::si_configChanged);
    QSignalSpy soundChanged(sound(), &SoundManager::si_configChanged);
    EXPECT_TRUE(runDialog("", [](ConfigDlg *dlg) {
        // Each click turns a box over from its default: several instances goes from true to false,
        // the proxy from false to true. Entry 0 of the combo box carries an empty device name, so
        // waveOutDev ends up empty. click() also works on the page that is not in front.
        child<QCheckBox>(dlg, "chkSeveralInst")->click();
        child<QCheckBox>(dlg, "chkProxy")->click();
        child<QComboBox>(dlg, "cbWaveDev")->setCurrentIndex(0);
        press(dlg, QDialogButtonBox::Ok);
    }));
    // Three widgets were changed, yet each record may be announced only once.
    ASSERT_EQ(appChanged.count(), 1);
    ASSERT_EQ(soundChanged.count(), 1);
    EXPECT_FALSE(theApp->config().allowSeveralInstances);
    EXPECT_TRUE(theApp->config().useSystemProxy);
    // The proxy choice of this run stays until the next start.
    EXPECT_FALSE(theApp->config().proxyAtStart);
    SoundManagConfig expected = before;
    // Only the device differs from the record set before; both latencies must come back as 321 and
    // 77.
    expected.waveOutDev.clear();
    EXPECT_EQ(sound()->config(), expected);
    theApp->writeSettings();
    EXPECT_EQ(storedValue("app/config/allowSeveralInstances").toString(), "false");
    EXPECT_EQ(storedValue("app/config/useSystemProxy").toString(), "true");
    EXPECT_FALSE(storedGroup("app/config").contains("proxyAtStart"));

    // Back to the defaults: the keys exist now and follow every save.
    EXPECT_TRUE(runDialog("", [](ConfigDlg *dlg) {
        child<QCheckBox>(dlg, "chkSeveralInst")->click();
        child<QCheckBox>(dlg, "chkProxy")->click();
        press(dlg, QDialogButtonBox::Ok);
    }));
    theApp->writeSettings();
    // The value equals the default again but is now written as "true", whereas the first OK of
    // this test, with defaults throughout, left no key.
    EXPECT_EQ(storedValue("app/config/allowSeveralInstances").toString(), "true");
    EXPECT_EQ(storedValue("app/config/useSystemProxy").toString(), "false");
    EXPECT_EQ(theApp->config(), AppConfig());
}

TEST_F(ConfigManagerTest, CancelAfterChangesOnBothPagesChangesNothing)
{
    // The start-up chain registers the command server ("ExePath") in this very
    // store half a second after the GUI: let it do so before the bytes are taken.
    QTRY_VERIFY_WITH_TIMEOUT(gui->remoteManager() != nullptr, 10000);
    SoundManagConfig soundBefore;
    soundBefore.waveOutDev = "Vanished Device";
    soundBefore.waveOutLatMs = 150;
    sound()->setConfig(soundBefore);
    AppConfig appBefore;
    appBefore.allowSeveralInstances = false;
    theApp->setConfig(appBefore);
    // Written before the bytes are taken, so that the file already holds these records and a later
    // difference can only come from the dialog's run.
    theApp->writeSettings();
    // The page is stored on Cancel as well: start on the page the dialog ends on.
    QSettings().setValue("gui/dialogs/ConfigDlg/currentTab", PLAYBACK);
    const QByteArray bytesBefore = storeBytes();
    // storeBytes gives an empty array when the file cannot be opened, and two failed readings
    // would compare equal at the end.
    ASSERT_FALSE(bytesBefore.isEmpty());

    QSignalSpy appChanged(theApp, &App::si_configChanged);
    QSignalSpy soundChanged(sound(), &SoundManager::si_configChanged);
    EXPECT_FALSE(runDialog("", [](ConfigDlg *dlg) {
        // The dialog has to start on the stored page; otherwise storing the page on Cancel would
        // change the bytes.
        EXPECT_EQ(currentPage(dlg), PLAYBACK);
        child<QCheckBox>(dlg, "chkSeveralInst")->click();
        child<QCheckBox>(dlg, "chkProxy")->click();
        child<QComboBox>(dlg, "cbWaveDev")->setCurrentIndex(0);
        press(dlg, QDialogButtonBox::Cancel);
    }));
    EXPECT_EQ(appChanged.count(), 0);
    EXPECT_EQ(soundChanged.count(), 0);
    EXPECT_FALSE(theApp->config().allowSeveralInstances);
    EXPECT_FALSE(theApp->config().useSystemProxy);
    EXPECT_EQ(sound()->config(), soundBefore);
    EXPECT_EQ(storeBytes(), bytesBefore);
}

TEST_F(ConfigManagerTest, HelpOpensTheCurrentEntrysTargetInTheViewer)
{
    HelpManager *help = gui->helpManager();
    ASSERT_NE(help, nullptr);
    FakeHelpViewer viewer(dir);
    // The assistant is pointed at the fake viewer before the dialog opens, since Help is pressed
    // while the dialog is still running.
    help->assistant()->setDir(FakeHelpViewer::dir());
    help->assistant()->setProgramName(FakeHelpViewer::programName());
    EXPECT_FALSE(runDialog(PLAYBACK, [](ConfigDlg *dlg) {
        press(dlg, QDialogButtonBox::Help);
        auto *list = child<QListWidget>(dlg, "liPages");
        // With its signals blocked the list does not report the lost current entry, so the dialog
        // cannot react by choosing another one. The second Help press then finds no entry and
        // falls back to "config".
        const bool wasBlocked = list->blockSignals(true);
        list->setCurrentItem(nullptr);
        list->blockSignals(wasBlocked);
        press(dlg, QDialogButtonBox::Help);
        press(dlg, QDialogButtonBox::Cancel);
    }));
    // Waits for the second of the two commands. Once it has arrived the first one is there as
    // well, and the whole list can be compared in order.
    ASSERT_TRUE(viewer.waitForCommand("setSource " + HelpManager::helpAddress("config")));
    EXPECT_EQ(viewer.commands(), (QStringList{"setSource " + HelpManager::helpAddress("configPlayback"),
                                              "setSource " + HelpManager::helpAddress("config")}));
}

// Values of the wrong kind in the store: the flags read as the store's bool
// reading gives them (plainly no bool: the default), the device as text, the
// page falls back to the first; the dialog works and OK stores sound values.
class ConfigManagerDamagedStore : public ConfigManagerTest
{
protected:
    void beforeGui() override
    {
        // The base version runs first because it clears the store and would remove the damaged
        // values. It has also read the settings already, so they are read again below.
        ConfigManagerTest::beforeGui();
        QSettings store;
        store.setValue("app/config/allowSeveralInstances", "banana");
        store.setValue("app/config/useSystemProxy", QStringList{"1", "2"});
        store.setValue("kernel/soundManager/config/waveOutDev", QStringList{"Left", "Right"});
        // The first element is a real page name, yet a list is no valid page value: the dialog
        // must open on the expert page.
        store.setValue("gui/dialogs/ConfigDlg/currentTab", QStringList{"ConfigPlaybackPage", "x"});
        store.sync();
        theApp->readMySettings();
    }
};

TEST_F(ConfigManagerDamagedStore, TheDialogOpensOnTheFirstPageAndStillWorks)
{
    // Both damaged flags must come out at their defaults, several instances allowed and the system
    // proxy off, so the record equals a fresh AppConfig.
    EXPECT_EQ(theApp->config(), AppConfig());
    const QString device = sound()->config().waveOutDev;
    QString page, selected;
    QStringList devices;
    // The answer only collects the texts; they are checked after the dialog has ended, together
    // with the device read from the record.
    EXPECT_TRUE(runDialog("", [&](ConfigDlg *dlg) {
        page = currentPage(dlg);
        auto *box = child<QComboBox>(dlg, "cbWaveDev");
        devices = comboTexts(box);
        selected = box->currentText();
        child<QCheckBox>(dlg, "chkProxy")->click();
        press(dlg, QDialogButtonBox::Ok);
    }));
    EXPECT_EQ(page, EXPERT);
    // Whatever the device reads as, exactly one entry shows it.
    if (device.isEmpty())
        EXPECT_EQ(selected, "[Standardgerät]");
    else
        EXPECT_EQ(selected, device);
    EXPECT_EQ(devices.count(selected), 1);
    EXPECT_TRUE(theApp->config().useSystemProxy);
    theApp->writeSettings();
    EXPECT_EQ(storedValue("app/config/useSystemProxy").toString(), "true");
    // Closing the dialog has replaced the damaged list with the name of the page that was shown.
    EXPECT_EQ(storedValue("gui/dialogs/ConfigDlg/currentTab").toString(), EXPERT);
}

TEST_F(ConfigManagerTest, ModuleButtonsCallTheModuleWithThePageAndLeaveTheRecord)
{
    SoundManagConfig before;
    before.waveOutDev = "Vanished Device";
    sound()->setConfig(before);
    // Clears the recorder's log, so the calls counted below come from the two buttons alone.
    control.reset();
    EXPECT_TRUE(runDialog(PLAYBACK, [](ConfigDlg *dlg) {
        child<QPushButton>(dlg, "buMidi")->click();
        child<QPushButton>(dlg, "buSoundFont")->click();
        press(dlg, QDialogButtonBox::Ok);
    }));
    // The set-up dialog with a parent; the sound-font dialog on the page,
    // flag set, no title and no text.
    const QStringList setup = control.calls(85);
    ASSERT_EQ(setup.size(), 1) << control.log().join("\n").toStdString();
    EXPECT_TRUE(setup.first().contains("wid=set")) << setup.first().toStdString();
    const QStringList font = control.calls(67);
    ASSERT_EQ(font.size(), 1) << control.log().join("\n").toStdString();
    // The whole log line is compared, so a different parent, mode, text or title fails the test.
    // The parent appears under the page's object name.
    EXPECT_EQ(font.first(), "67 parent=ConfigPlaybackPage mode=131 text=null title=null");
    EXPECT_EQ(sound()->config(), before);
}

// ---------------------------------------------------------------- the dialog

class ConfigDlgTest : public ::testing::Test
{
protected:
    // The help handler writes the requested targets into this fixture's list instead of opening a
    // viewer. It captures this, so TearDown has to remove it before the fixture is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(nullSink().ok()) << nullSink().error().toStdString();
        forgetDialogSettings();
        setHelpTargetHandler([this](const QString &target) { targets << target; });
    }
    void TearDown() override { setHelpTargetHandler({}); }

    std::unique_ptr<ConfigDlg> makeDialog()
    {
        // The dialog receives pointers to the fixture's records, which outlive it because the
        // tests hold the dialog in a local variable.
        return std::make_unique<ConfigDlg>(&appConfig, &soundConfig);
    }

    AppConfig appConfig;
    SoundManagConfig soundConfig;
    QStringList targets;
};

TEST_F(ConfigDlgTest, FormEntriesAndButtons)
{
    auto dlg = makeDialog();
    EXPECT_EQ(dlg->objectName(), "ConfigDlg");
    EXPECT_EQ(dlg->windowTitle(), "Einstellungen");

    struct Entry
    {
        QString text;
        bool header;
        QString page;
        QVariant help;
    };
    // A header carries the name of the page it leads to but no help target, so its expected help
    // value is an invalid QVariant. Page entries are indented by three blanks that belong to the
    // text.
    const Entry expected[] = {{"Allgemein", true, EXPERT, QVariant()},
                              {"   Experte", false, EXPERT, "configExpert"},
                              {"Sound", true, PLAYBACK, QVariant()},
                              {"   Vorspiel", false, PLAYBACK, "configPlayback"}};
    auto *list = child<QListWidget>(dlg.get(), "liPages");
    ASSERT_EQ(list->count(), int(std::size(expected)));
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(i);
        QListWidgetItem *item = list->item(i);
        EXPECT_EQ(item->text(), expected[i].text);
        EXPECT_EQ(item->data(ConfigDlg::ROLE_HEADER).toBool(), expected[i].header);
        EXPECT_EQ(item->data(ConfigDlg::ROLE_PAGE).toString(), expected[i].page);
        EXPECT_EQ(item->data(ConfigDlg::ROLE_HELP), expected[i].help);
        // Headers are told apart by weight 75, which is bold on QFont's scale up to 99; the other
        // entries keep the default weight.
        EXPECT_EQ(item->font().weight(), expected[i].header ? 75 : QFont().weight());
    }
    EXPECT_EQ(list->minimumWidth(), list->maximumWidth());
    // The fixed width leaves room for the vertical scroll bar beside the column and for the frame
    // on both sides, so a scroll bar would not cover the texts.
    EXPECT_EQ(list->minimumWidth(),
              list->verticalScrollBar()->sizeHint().width() + list->sizeHintForColumn(0) + 2 * list->frameWidth());

    // The stack: the empty first page, then the two pages as direct children.
    auto *base = child<QStackedWidget>(dlg.get(), "wiBase");
    ASSERT_EQ(base->count(), 3);
    EXPECT_EQ(base->widget(0)->objectName(), "wiBasePage1");
    EXPECT_TRUE(qobject_cast<ConfigExpertPage *>(base->widget(1)));
    EXPECT_TRUE(qobject_cast<ConfigPlaybackPage *>(base->widget(2)));
    for (const QString &name : {EXPERT, PLAYBACK})
        EXPECT_TRUE(base->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly)) << name.toStdString();

    auto *box = child<QDialogButtonBox>(dlg.get(), "buBox");
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    EXPECT_EQ(box->button(QDialogButtonBox::Help)->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // Fixed at its size hint.
    dlg->show();
    // The size is compared only once the window is exposed, when the layout has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_EQ(dlg->size(), dlg->sizeHint());
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
}

struct StoredPageCase
{
    const char *name;
    const char *stored; // nullptr: no key
    QString page;
    QString entry;
};

void PrintTo(const StoredPageCase &c, std::ostream *os) { *os << c.name; }

// The parameter comes in through WithParamInterface because ConfigDlgTest already derives from
// Test; TestWithParam would add a second Test base.
class ConfigDlgOpens : public ConfigDlgTest, public ::testing::WithParamInterface<StoredPageCase>
{
};

TEST_P(ConfigDlgOpens, OnTheStoredPageOrTheFirst)
{
    const StoredPageCase &c = GetParam();
    // The key must be set before the dialog is built: the page is checked right after
    // construction, without showing the dialog or running the event loop.
    if (c.stored)
        QSettings().setValue("gui/dialogs/ConfigDlg/currentTab", c.stored);
    auto dlg = makeDialog();
    EXPECT_EQ(currentPage(dlg.get()), c.page);
    EXPECT_EQ(currentEntry(dlg.get()), c.entry);
}

// The stored name has to match a page that an entry leads to, including its case. "wiBasePage1"
// does exist in the stack, but no entry leads to it, so the dialog opens on the first page as it
// does for an unknown name.
INSTANTIATE_TEST_SUITE_P(
    Stores, ConfigDlgOpens,
    ::testing::Values(StoredPageCase{"Fresh", nullptr, EXPERT, "   Experte"},
                      StoredPageCase{"Playback", "ConfigPlaybackPage", PLAYBACK, "   Vorspiel"},
                      StoredPageCase{"Expert", "ConfigExpertPage", EXPERT, "   Experte"},
                      StoredPageCase{"NoSuchPage", "ConfigSomethingPage", EXPERT, "   Experte"},
                      StoredPageCase{"EmptyStackPage", "wiBasePage1", EXPERT, "   Experte"},
                      StoredPageCase{"OtherCase", "configplaybackpage", EXPERT, "   Experte"},
                      StoredPageCase{"Empty", "", EXPERT, "   Experte"}),
    [](const ::testing::TestParamInfo<StoredPageCase> &i) { return std::string(i.param.name); });

TEST_F(ConfigDlgTest, ThePageShownAtCloseIsStoredAndShownNextTime)
{
    // The playback page comes first because the expert page is also the fallback: a dialog that
    // stored nothing would fail in the first round. Leaving the inner block destroys the dialog,
    // and that alone must store the page.
    for (const QString &page : {PLAYBACK, EXPERT}) {
        {
            auto dlg = makeDialog();
            dlg->activatePage(page);
        }
        EXPECT_EQ(storedValue("gui/dialogs/ConfigDlg/currentTab").toString(), page);
        auto again = makeDialog();
        EXPECT_EQ(currentPage(again.get()), page);
    }
}

struct ChoiceCase
{
    const char *name;
    const char *chosen;
    QString page;
    const char *entry;
};

void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.name; }

class ConfigDlgChoice : public ConfigDlgTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

// Choosing an entry takes effect in two steps. setCurrentItem leaves the old page in front, and
// processEvents then delivers the pending switch. After it the current entry is a page entry even
// if a header was chosen: "Sound" ends on "   Vorspiel".
TEST_P(ConfigDlgChoice, ChoosingAnEntryShowsItsPageOnTheNextTurn)
{
    const ChoiceCase &c = GetParam();
    auto dlg = makeDialog();
    // Start from the other page.
    dlg->activatePage(c.page == EXPERT ? PLAYBACK : EXPERT);
    auto *list = child<QListWidget>(dlg.get(), "liPages");
    QListWidgetItem *item = entry(dlg.get(), c.chosen);
    ASSERT_NE(item, nullptr);
    list->setCurrentItem(item);
    EXPECT_NE(currentPage(dlg.get()), c.page);
    QCoreApplication::processEvents();
    EXPECT_EQ(currentPage(dlg.get()), c.page);
    EXPECT_EQ(currentEntry(dlg.get()), c.entry);
}

INSTANTIATE_TEST_SUITE_P(Entries, ConfigDlgChoice,
                         ::testing::Values(ChoiceCase{"HeaderSound", "Sound", PLAYBACK, "   Vorspiel"},
                                           ChoiceCase{"HeaderGeneral", "Allgemein", EXPERT, "   Experte"},
                                           ChoiceCase{"Playback", "   Vorspiel", PLAYBACK, "   Vorspiel"},
                                           ChoiceCase{"Expert", "   Experte", EXPERT, "   Experte"}),
                         [](const ::testing::TestParamInfo<ChoiceCase> &i) { return std::string(i.param.name); });

TEST_F(ConfigDlgTest, AChoiceLeftPendingWhenTheDialogGoesDoesNothing)
{
    auto dlg = makeDialog();
    child<QListWidget>(dlg.get(), "liPages")->setCurrentItem(entry(dlg.get(), "Sound"));
    // The dialog goes while the page switch is still waiting. The event turn that follows must not
    // reach the destroyed dialog.
    dlg.reset();
    QCoreApplication::processEvents();
    // The pending page was never shown, so the expert page stays remembered.
    EXPECT_EQ(storedValue("gui/dialogs/ConfigDlg/currentTab").toString(), EXPERT);
}

struct HelpCase
{
    const char *name;
    int row; // -1: no current entry
    const char *target;
};

void PrintTo(const HelpCase &c, std::ostream *os) { *os << c.name; }

class ConfigDlgHelp : public ConfigDlgTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(ConfigDlgHelp, TheHelpButtonOpensTheCurrentEntrysTarget)
{
    const HelpCase &c = GetParam();
    auto dlg = makeDialog();
    auto *list = child<QListWidget>(dlg.get(), "liPages");
    // Blocking the signals keeps the chosen row current. Without it, choosing a header would lead
    // on to its page entry, and the header and no-entry cases could not be set up reliably.
    const bool wasBlocked = list->blockSignals(true);
    list->setCurrentRow(c.row);
    list->blockSignals(wasBlocked);
    press(dlg.get(), QDialogButtonBox::Help);
    EXPECT_EQ(targets, QStringList{c.target});
    // Help leaves the dialog open.
    EXPECT_EQ(dlg->result(), 0);
}

// The rows count through the list as header, page entry, header, page entry. Row 2 is the header
// "Sound", which has no help target of its own, so "config" is expected, as it is without an
// entry.
INSTANTIATE_TEST_SUITE_P(Entries, ConfigDlgHelp,
                         ::testing::Values(HelpCase{"Playback", 3, "configPlayback"},
                                           HelpCase{"Expert", 1, "configExpert"},
                                           HelpCase{"Header", 2, "config"}, HelpCase{"NoEntry", -1, "config"}),
                         [](const ::testing::TestParamInfo<HelpCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the expert page

struct ExpertCase
{
    const char *name;
    bool proxy;
    bool proxyAtStart;
};

void PrintTo(const ExpertCase &c, std::ostream *os) { *os << c.name; }

class ConfigExpertPageTest : public ::testing::TestWithParam<ExpertCase>
{
};

TEST_P(ConfigExpertPageTest, BoxesFollowTheRecordAndTheHintTheProxyChoice)
{
    const ExpertCase &c = GetParam();
    AppConfig config;
    config.allowSeveralInstances = true;
    config.useSystemProxy = c.proxy;
    config.proxyAtStart = c.proxyAtStart;
    // The sync object and the record are declared before the page, so they are destroyed after it
    // and the pointers it was given stay valid throughout.
    VltHelper::GuiDataSync sync;
    ConfigExpertPage page(&sync, &config);
    auto *several = child<QCheckBox>(&page, "chkSeveralInst");
    auto *proxy = child<QCheckBox>(&page, "chkProxy");
    auto *hint = child<QLabel>(&page, "lbRestart");
    EXPECT_EQ(several->text(), "&Mehrere Instanzen des Programms erlauben");
    EXPECT_EQ(proxy->text(), "&Proxy-Konfiguration des Systems verwenden");
    EXPECT_EQ(hint->text(), "Bitte starten Sie das Programm neu,\ndamit sich die Änderung auswirkt.");
    EXPECT_EQ(child<HelpField>(&page, "hfProxy")->helpText(),
              "<p>Bei Netzwerkzugriffen die Proxy-Konfiguration des Betriebssystems verwenden</p>");
    EXPECT_TRUE(several->isChecked());
    EXPECT_EQ(proxy->isChecked(), c.proxy);
    // The page itself is never shown, so isVisible() would be false for the label in any case;
    // isHidden() tells whether the label was hidden explicitly. With the proxy on now but off at
    // start, the hint has to show.
    EXPECT_EQ(!hint->isHidden(), c.proxy != c.proxyAtStart);

    // The proxy box toggles the hint both ways; the instance box leaves it.
    for (int i = 0; i < 2; ++i) {
        // Two clicks bring the box back to where it began. In the "On" case the first click makes
        // choice and start value differ and shows the hint, and the second hides it. The record
        // has to follow at once, without any OK.
        proxy->click();
        EXPECT_EQ(config.useSystemProxy, proxy->isChecked());
        EXPECT_EQ(!hint->isHidden(), config.useSystemProxy != c.proxyAtStart);
    }
    const bool hintBefore = !hint->isHidden();
    several->click();
    EXPECT_FALSE(config.allowSeveralInstances);
    EXPECT_EQ(!hint->isHidden(), hintBefore);
    // The start value is only compared with the choice; the page must not write it.
    EXPECT_EQ(config.proxyAtStart, c.proxyAtStart);
}

INSTANTIATE_TEST_SUITE_P(Records, ConfigExpertPageTest,
                         ::testing::Values(ExpertCase{"Off", false, false}, ExpertCase{"On", true, true},
                                           ExpertCase{"SwitchedOn", true, false},
                                           ExpertCase{"SwitchedOff", false, true}),
                         [](const ::testing::TestParamInfo<ExpertCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the playback page

class ConfigPlaybackPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(nullSink().ok()) << nullSink().error().toStdString();
        // Taken after the sink is known to run, so the list includes its device.
        devices = CSoundOutput::deviceNames();
    }
    QStringList devices;
};

TEST_F(ConfigPlaybackPageTest, FormTexts)
{
    SoundManagConfig config;
    VltHelper::GuiDataSync sync;
    ConfigPlaybackPage page(&sync, &config);
    EXPECT_EQ(page.objectName(), PLAYBACK);
    auto *label = child<QLabel>(&page, "label");
    EXPECT_EQ(label->text(), "&Gerät:");
    EXPECT_EQ(label->buddy(), child<QComboBox>(&page, "cbWaveDev"));
    EXPECT_EQ(child<QPushButton>(&page, "buMidi")->text(), "&Einrichten...");
    EXPECT_EQ(child<QPushButton>(&page, "buSoundFont")->text(), "&Soundfont herunterladen...");
    EXPECT_TRUE(child<HelpField>(&page, "hfMidi")->helpText().contains("<a href='help:///configPlayback'>Hilfe</a>"));
    QStringList groups;
    // The titles are collected in child order, so the comparison below also fixes the order of the
    // two groups.
    for (auto *g : page.findChildren<QGroupBox *>())
        groups << g->title();
    EXPECT_EQ(groups, (QStringList{"Vorspiel des Originals", "Vorspiel der Erkennung"}));
}

TEST_F(ConfigPlaybackPageTest, TheListHoldsTheDefaultTheSystemsDevicesAndAVanishedOne)
{
    // The "present" case needs the sink in the list, and the "other case" one needs an upper-case
    // name that is no device itself. Checking both here keeps the cases from passing or failing
    // for the wrong reason.
    ASSERT_TRUE(devices.contains(PulseNullSink::sinkName())) << devices.join(", ").toStdString();
    const QString present = PulseNullSink::sinkName();
    const QString otherCase = present.toUpper();
    ASSERT_FALSE(devices.contains(otherCase));
    const struct
    {
        const char *name;
        QString configured;
        QStringList extra; // listed after the system's devices
        QString selected;
    } cases[] = {
        {"default", QString(), {}, "[Standardgerät]"},
        {"present", present, {}, present},
        {"vanished", "Vanished Device", {"Vanished Device"}, "Vanished Device"},
        {"other case", otherCase, {otherCase}, otherCase},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoundManagConfig config;
        config.waveOutDev = c.configured;
        VltHelper::GuiDataSync sync;
        ConfigPlaybackPage page(&sync, &config);
        auto *box = child<QComboBox>(&page, "cbWaveDev");
        // deviceEntries with an empty configured name gives the system's devices alone. The
        // expected list is the default entry, those devices, and the configured name only if the
        // system does not offer it.
        EXPECT_EQ(comboTexts(box),
                  QStringList{"[Standardgerät]"} + ConfigPlaybackPage::deviceEntries(devices, QString()) + c.extra);
        EXPECT_EQ(box->itemData(0).toString(), QString());
        EXPECT_EQ(box->currentText(), c.selected);
        EXPECT_EQ(box->currentData().toString(), c.configured);
        // Building the page must not rewrite the record, even if the configured device is not
        // available.
        EXPECT_EQ(config.waveOutDev, c.configured);
    }
}

TEST_F(ConfigPlaybackPageTest, AChoiceSetsOnlyTheDeviceAndTheListKeepsTheVanishedOne)
{
    SoundManagConfig config;
    config.waveOutDev = "Vanished Device";
    // These fields get values of their own, so a page that wrote back more than the device would
    // show up in the comparison with the copy.
    config.waveOutBufLatMs = 123;
    config.waveOutIFFTRate = 40;
    config.waveOutPhaseCorrMode = 1;
    config.recordBeatsLatMs = 60;
    const SoundManagConfig before = config;
    VltHelper::GuiDataSync sync;
    ConfigPlaybackPage page(&sync, &config);
    QSignalSpy changed(&sync, &VltHelper::GuiDataSync::si_guiChanged);
    QSignalSpy updated(&sync, &VltHelper::GuiDataSync::si_updateGui);
    auto *box = child<QComboBox>(&page, "cbWaveDev");
    const QStringList listed = comboTexts(box);
    ASSERT_EQ(listed.last(), "Vanished Device");

    // The box starts on the last entry, the vanished device. The order 1, 0, last therefore makes
    // each step a real change; setting the index that is already current would emit no signal.
    for (int index : {1, 0, int(listed.size()) - 1}) {
        SCOPED_TRACE(index);
        changed.clear();
        box->setCurrentIndex(index);
        EXPECT_EQ(config.waveOutDev, box->itemData(index).toString());
        ASSERT_EQ(changed.count(), 1);
        // The signal names the page as the source of the change.
        EXPECT_EQ(changed.at(0).at(0).value<QObject *>(), &page);
        // The vanished device stays in the list although the record no longer names it after the
        // first step, so it can be chosen again in the last one.
        EXPECT_EQ(comboTexts(box), listed);
        SoundManagConfig expected = before;
        expected.waveOutDev = config.waveOutDev;
        EXPECT_EQ(config, expected);
    }
    // This spy is not cleared in the loop, so it counts over all three choices.
    EXPECT_GE(updated.count(), 3);

    // A refresh from the record selects its device again.
    config.waveOutDev = QString();
    // The record was changed directly, which the page cannot notice; updateGui makes it read the
    // record again.
    sync.updateGui();
    EXPECT_EQ(box->currentIndex(), 0);
}

struct DeviceListCase
{
    const char *name;
    QStringList system;
    QString configured;
    QStringList entries;
    int selected; // in the combo box, after "[Standardgerät]"
};

void PrintTo(const DeviceListCase &c, std::ostream *os) { *os << c.name; }

class ConfigPlaybackPageDevices : public ::testing::TestWithParam<DeviceListCase>
{
};

// Lists the machine cannot be made to offer: none, a name twice, names that
// differ only in case, an empty name.
TEST_P(ConfigPlaybackPageDevices, EntriesAndTheOneSelected)
{
    const DeviceListCase &c = GetParam();
    // deviceEntries is called without a page, so lists can be tried that do not come from the
    // sound system. A configured name is added at the end only if no entry equals it, case
    // included.
    const QStringList entries = ConfigPlaybackPage::deviceEntries(c.system, c.configured);
    EXPECT_EQ(entries, c.entries);
    QComboBox box;
    box.addItem("[Standardgerät]", QString());
    for (const QString &e : entries)
        box.addItem(e, e);
    // Selection goes by the item's data, and the first match wins: in "Twice" the name stands at 1
    // and 3, and 1 is expected. In "Vanished" the added name comes third, which is index 3 after
    // the default entry.
    setComboCurrentData(&box, c.configured);
    EXPECT_EQ(box.currentIndex(), c.selected);
}

// In "EmptyName" the nameless device is dropped. Its empty data would be the same as that of
// "[Standardgerät]", so the two could not be told apart.
INSTANTIATE_TEST_SUITE_P(
    Lists, ConfigPlaybackPageDevices,
    ::testing::Values(DeviceListCase{"NoneDefault", {}, "", {}, 0},
                      DeviceListCase{"NoneConfigured", {}, "Speakers", {"Speakers"}, 1},
                      DeviceListCase{"Present", {"A", "Speakers"}, "Speakers", {"A", "Speakers"}, 2},
                      DeviceListCase{"Twice", {"Speakers", "B", "Speakers"}, "Speakers", {"Speakers", "B", "Speakers"}, 1},
                      DeviceListCase{"Vanished", {"A", "B"}, "Speakers", {"A", "B", "Speakers"}, 3},
                      DeviceListCase{"OtherCase", {"speakers"}, "Speakers", {"speakers", "Speakers"}, 2},
                      DeviceListCase{"EmptyName", {"A", "", "B"}, "", {"A", "B"}, 0}),
    [](const ::testing::TestParamInfo<DeviceListCase> &i) { return std::string(i.param.name); });

} // namespace
