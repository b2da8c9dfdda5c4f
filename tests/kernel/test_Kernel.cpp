// The kernel: its global pointer, the score library it hands the program's
// texts, and the progress requests, which give null without a receiver and are
// answered synchronously by one.
#include "kernel/Kernel.h"
#include "kernel/HeadlessWorkGroup.h"
#include "kernel/HeadlessWorkProt.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/recogDoc/VoiceTable.h"

#include "Stavira.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Kernel, GlobalPointerLivesWithTheKernel)
{
    ASSERT_EQ(theKernel, nullptr);
    {
        Kernel kernel;
        EXPECT_EQ(theKernel, &kernel);
        ASSERT_NE(kernel.staviraLib(), nullptr);
        ASSERT_NE(kernel.recogDocCom(), nullptr);
        EXPECT_EQ(kernel.staviraLib()->encodingSoftware(), "Veltrano Marisco 1.0 - 00");
        // Template files are read and written by the kernel's library while it exists.
        EXPECT_EQ(VoiceTable::scoreLibrary(), kernel.staviraLib());
    }
    EXPECT_EQ(theKernel, nullptr);
    EXPECT_NE(VoiceTable::scoreLibrary(), nullptr);
}

TEST(Kernel, RequestsGiveNullWithoutReceiver)
{
    Kernel kernel;
    EXPECT_EQ(kernel.createBackgrWorkProt("Lade Audio-Datei..."), nullptr);
    EXPECT_EQ(kernel.createBackgrWorkGroup(QString()), nullptr);
}

TEST(Kernel, RequestsAreAnsweredBeforeTheyReturn)
{
    Kernel kernel;
    QString protText, groupText;
    QObject::connect(&kernel, &Kernel::si_createBackgrWorkProt, &kernel,
                     [&](const QString &text, CBackgrWorkProt *&prot) {
                         protText = text;
                         prot = new HeadlessWorkProt(QString(), text);
                     });
    QObject::connect(&kernel, &Kernel::si_createBackgrWorkGroup, &kernel,
                     [&](const QString &text, CBackgrWorkGroup *&group) {
                         groupText = text;
                         group = new HeadlessWorkGroup(text);
                     });
    const std::unique_ptr<CBackgrWorkProt> prot(kernel.createBackgrWorkProt("Lade Audio-Datei..."));
    ASSERT_TRUE(prot);
    EXPECT_EQ(protText, "Lade Audio-Datei...");
    const std::unique_ptr<CBackgrWorkGroup> group(kernel.createBackgrWorkGroup("Gruppe"));
    ASSERT_TRUE(group);
    EXPECT_EQ(groupText, "Gruppe");
}

} // namespace
