// The file list: items from paths and names, clicks, unchanged lists that keep
// their items, names that do not fit the files, and the hover cursor.
#include "vltHelper/FileListWidget.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using VltHelper::FileListWidget;

namespace {

// SetUp runs before each test and leaves three empty files in a folder, with files holding their
// full paths in the order the list is expected to show. The tests call setFiles themselves, so the
// list starts without items.
class FileListWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testing::marisco::makeTempDir("filelist");
        for (const char *name : {"erster Take.vltr", "zweiter.vltr", "dritter.wav"}) {
            QFile f(dir + "/" + QString::fromUtf8(name));
            // Opening for writing is enough to create the file. If it fails, gtest leaves SetUp
            // and skips the test body.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            files << dir + "/" + QString::fromUtf8(name);
        }
        list.resize(300, 200);
    }

    // Returns the item pointers themselves, so comparing two results tells kept items from rebuilt
    // ones with equal texts.
    QList<QListWidgetItem *> items() const
    {
        QList<QListWidgetItem *> out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i);
        return out;
    }

    QStringList texts() const
    {
        QStringList out;
        for (QListWidgetItem *i : items())
            out << i->text();
        return out;
    }

    QString dir;
    QStringList files;
    // A child, as in the program: a window keeps a cursor attribute of its own.
    QWidget window;
    // The window owns the list and deletes it in its destructor. window must stay declared above
    // this line, because members are initialised in order of declaration.
    FileListWidget &list = *new FileListWidget(&window);
};

TEST_F(FileListWidgetTest, ItemsWithoutNamesShowTheFileNames)
{
    list.setFiles(files, {}, false);
    EXPECT_EQ(texts(), QStringList({"erster Take.vltr", "zweiter.vltr", "dritter.wav"}));
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(list.item(i)->toolTip(), files[i]);
        // The full path is kept in the item's data as well as in the tooltip, so it stays
        // available when the text shows another name.
        EXPECT_EQ(list.item(i)->data(Qt::UserRole).toString(), files[i]);
        EXPECT_FALSE(list.item(i)->icon().isNull());
    }
    EXPECT_TRUE(list.hasMouseTracking());
}

TEST_F(FileListWidgetTest, ItemsWithNames)
{
    list.setFiles(files, {"Eins", "Zwei", "Drei"}, false);
    EXPECT_EQ(texts(), QStringList({"Eins", "Zwei", "Drei"}));
    EXPECT_EQ(list.item(1)->toolTip(), files[1]);
}

// Names of another length than the files: the file names show, nothing
// indexes past the names.
TEST_F(FileListWidgetTest, NamesThatDoNotFitAreNotUsed)
{
    // One name and four names against three files: a list too short and a list too long.
    for (const QStringList &names : {QStringList{"Eins"}, QStringList{"Eins", "Zwei", "Drei", "Vier"}}) {
        list.setFiles(files, names, false);
        EXPECT_EQ(texts(), QStringList({"erster Take.vltr", "zweiter.vltr", "dritter.wav"}));
        // The names come back as passed, even though no item shows them.
        EXPECT_EQ(list.nameList(), names);
    }
    list.setFiles({}, {"Eins"}, false);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListWidgetTest, UnchangedListsKeepTheItems)
{
    list.setFiles(files, {}, false);
    const QList<QListWidgetItem *> before = items();
    // The third argument changes from false to true here, and that alone must not rebuild the
    // items.
    list.setFiles(files, {}, true);
    EXPECT_EQ(items(), before);

    // New names only: rebuilt.
    list.setFiles(files, {"Eins", "Zwei", "Drei"}, false);
    EXPECT_EQ(texts(), QStringList({"Eins", "Zwei", "Drei"}));
    // A file less: rebuilt.
    list.setFiles(files.mid(1), {}, false);
    EXPECT_EQ(texts(), QStringList({"zweiter.vltr", "dritter.wav"}));
    list.setFiles({}, {}, false);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListWidgetTest, ClickReportsTheFullPath)
{
    list.setFiles(files, {"Eins", "Zwei", "Drei"}, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&list, &FileListWidget::si_fileClicked);
    // visualItemRect answers in viewport coordinates and the viewport receives the mouse events,
    // so the centre needs no conversion.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), files[1]);
    // A click beside the items reports nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
    // The spy is not cleared, so the count of 1 is still the click on the item.
    EXPECT_EQ(spy.count(), 1);
}

// Sends the move straight to the viewport without moving the real pointer. sendEvent returns after
// delivery and takes no ownership, so the event can live on the stack and the callers can check
// the cursor on their next line.
void moveTo(FileListWidget &list, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, list.viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
}

TEST_F(FileListWidgetTest, HoverCursorOverItemsOnly)
{
    list.setFiles(files, {}, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint overItem = list.visualItemRect(list.item(0)).center();
    const QPoint beside(5, list.viewport()->height() - 3);

    // Without a hover cursor the list leaves its cursors alone.
    moveTo(list, overItem);
    // Qt sets WA_SetCursor when a widget gets a cursor of its own and clears it on unsetCursor. It
    // tells an own cursor from one inherited from the parent, which cursor() alone can't.
    EXPECT_FALSE(list.testAttribute(Qt::WA_SetCursor));

    list.setHoverCursor(Qt::PointingHandCursor);
    moveTo(list, overItem);
    EXPECT_TRUE(list.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);
    // The scroll bars are inside the list and would inherit the hand, so they need an arrow of
    // their own.
    EXPECT_EQ(list.verticalScrollBar()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(list.verticalScrollBar()->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(list.horizontalScrollBar()->testAttribute(Qt::WA_SetCursor));

    // If this point hit an item, the checks below would say nothing about leaving the items.
    ASSERT_EQ(list.itemAt(beside), nullptr);
    moveTo(list, beside);
    EXPECT_FALSE(list.testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(list.verticalScrollBar()->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(list.horizontalScrollBar()->testAttribute(Qt::WA_SetCursor));
}

} // namespace
