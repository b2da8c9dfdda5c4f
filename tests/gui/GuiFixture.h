#pragma once
// A running program inside the test: the kernel and the GUI built as the
// program builds them (on the application object of the test main), a short
// recording made with sox, and the dialogs answered from a timer. Each test
// runs in a process of its own, with its own settings store.
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

#include "GuiDocManager.h"
#include "ModalAnswers.h"
#include "TestSupport.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"

namespace guiTest {

// A plucked note (1.2 s, mono) under the name, in the folder.
inline QString makeRecording(const QString &dir, const QString &name)
{
    const QString path = dir + "/" + name;
    return testing::marisco::runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", path, "synth", "1.2",
                                             "pluck", "E3"})
               ? path
               : QString();
}

class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testing::marisco::makeTempDir("guidocs");
        recording = makeRecording(dir, "REC.wav");
        ASSERT_FALSE(recording.isEmpty());
        beforeGui();
        if (!keepStartFile()) {
            // The test main's start file is a stub: take it back, so that the
            // start-up chain opens nothing.
            QFileOpenEvent none{QString()};
            QCoreApplication::sendEvent(theApp, &none);
        }
        kernel = std::make_unique<Kernel>();
        gui = std::make_unique<Gui>();
        docs = gui->guiDocManager();
        dm = kernel->docManager();
        ASSERT_TRUE(docs && dm);
    }
    void TearDown() override
    {
        gui.reset();
        kernel.reset();
    }
    virtual bool keepStartFile() const { return false; }
    // Runs before the kernel and the GUI are built (to fill the settings store).
    virtual void beforeGui() {}

    static void storeRecentFiles(const QStringList &files)
    {
        QSettings settings;
        settings.setValue("gui/guiDocManager/recentFiles", files);
    }
    static QStringList examplePaths()
    {
        QStringList out;
        for (const DocManager::ExampleFile &e : DocManager().exampleFiles())
            out << e.path;
        return out;
    }

    QString dir, recording;
    ModalAnswers answers;
    std::unique_ptr<Kernel> kernel;
    std::unique_ptr<Gui> gui;
    GuiDocManager *docs = nullptr;
    DocManager *dm = nullptr;
};

} // namespace guiTest
