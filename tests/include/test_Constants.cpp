// The program-wide constants: palette, style-sheet variables, identity strings,
// settings names and the painting constants.
#include "ConstGui.h"
#include "ConstIdentity.h"
#include "ConstKernel.h"
#include "ConstNum.h"
#include "ConstPaint.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(ConstPalette, AlphaIsKeptAndCopiesEqualTheirSource)
{
    // HexArgb puts the alpha first: #ff004d33 is opaque, and c8 in #c8004d33 means an alpha of
    // 200.
    EXPECT_EQ(COL_PRG.name(QColor::HexArgb), "#ff004d33");
    EXPECT_EQ(COL_PRG_TR1.alpha(), 128);
    // rgb leaves out the real alpha and reports the colour as opaque, so this compares only red,
    // green and blue. The alpha has its own check.
    EXPECT_EQ(COL_PRG_TR1.rgb(), COL_PRG.rgb());
    EXPECT_EQ(COL_PRG_TR2.name(QColor::HexArgb), "#c8004d33");
    EXPECT_EQ(COL_WHITE_TR1.alpha(), 100);
    EXPECT_EQ(COL_WHITE_TR1.rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(COL_SELECTION.name(QColor::HexArgb), "#f0ffc600");
    EXPECT_EQ(COL_OBJTONES_FILL.name(QColor::HexArgb), "#ffffffff");
    // Only validity is checked here; the exact value is fixed in the list of style-sheet variables
    // below.
    EXPECT_TRUE(COL_WARNING_TEXT.isValid());

    // Whole colours are compared, alpha included, so COL_TONESCALE_MARK must also keep the alpha
    // of 128 from its source.
    EXPECT_EQ(COL_TONEW_CARPET, COL_PRG_L2);
    EXPECT_EQ(COL_TONESCALE_MARK, COL_PRG_TR1);
    EXPECT_EQ(COL_RTSCALE_TEXT, COL_BLACK);
    EXPECT_EQ(COL_UNDERZOOM_BACKR, COL_GRAY2);
    EXPECT_EQ(COL_OBJBEAT_FILL, COL_BLUE);
    EXPECT_EQ(COL_RECBEATS_BEAT, COL_PRG);
}

TEST(ConstPalette, TheStyleSheetVariablesInTheirOrder)
{
    const auto vars = styleSheetColorVariables();
    QStringList names, values;
    // Names and colours go into separate lists, so a failure shows whether a name or a value has
    // changed.
    for (const auto &v : vars) {
        names << v.first;
        values << v.second.name(QColor::HexArgb);
    }
    // The two expected lists match by position: the 16th name, COL_GRAY2_TR, belongs to the 16th
    // value, #80c0c0c0. A new variable needs an entry at the same place in both.
    EXPECT_EQ(names, QString("COL_PRG COL_PRG_TR1 COL_PRG_TR2 COL_PRG_L1 COL_PRG_L2 COL_PRG_L3 COL_PRG_L4 "
                             "COL_PRG_D1 COL_GRAY0 COL_GRAY1 COL_GRAY2 COL_GRAY3 COL_GRAY4 COL_GRAY5 COL_GRAY6 "
                             "COL_GRAY2_TR COL_WHITE_TR1 COL_BLACK COL_UNDERZOOM_BACKR COL_UNDERZOOM_BORDER "
                             "COL_HELP_FIEDLS COL_WARNING_BACKGR COL_WARNING_TEXT")
                         .split(' '));
    EXPECT_EQ(values, QString("#ff004d33 #80004d33 #c8004d33 #ff008757 #ff00ad6d #ff9fd2c0 #ffd5ebe4 "
                              "#ff002616 #ff666666 #ff909090 #ffc0c0c0 #ffd8d8d8 #ffe8e8e8 #ffeaeaea #fff7f7f7 "
                              "#80c0c0c0 #64ffffff #ff222524 #ffc0c0c0 #ff666666 "
                              "#ffeff7ff #fffffa66 #ffeb4655")
                          .split(' '));
}

TEST(ConstIdentity, NamesAndSettingsKeysExactly)
{
    EXPECT_EQ(APP_NAME, "Veltrano Marisco");
    EXPECT_EQ(APP_SHORT_NAME, "Marisco");
    EXPECT_EQ(APP_INTERNAL_NAME, "vltMarisco");
    EXPECT_EQ(APP_NAME_VERSION, "Veltrano Marisco 1");
    EXPECT_EQ(ORG_NAME, "veltrano-software");
    // The doubled backslash in the literal is a single character in the string.
    EXPECT_EQ(APP_SETTINGS_NAME, "Veltrano Marisco\\1");
    EXPECT_EQ(SETTINGS_GRP_APP, "app");
    // QSettings reads the slash as a group separator, so this key lies in the group app. Values
    // saved under a key are no longer found once its text changes, which is why each text is
    // spelled out in full.
    EXPECT_EQ(SETTINGS_KEY_LAST_DOC_DIR, "app/lastFileDlgDocDir");
    EXPECT_EQ(SETTINGS_KEY_LAST_EXPORT_DIR, "app/lastFileDlgExportDir");
    EXPECT_EQ(SETTINGS_KEY_LAST_TEMPLATE_DIR, "app/lastFileDlgTemplateDir");
    EXPECT_EQ(SETTINGS_GRP_GUI, "gui");
    EXPECT_EQ(SETTINGS_GRP_GUIDOCMANAGER, "gui/guiDocManager");
    EXPECT_EQ(SETTINGS_GRP_MAINWINDOW, "gui/mainWindow");
    EXPECT_EQ(SETTINGS_GRP_VOICEWIDGET, "gui/voiceWidget");
    EXPECT_EQ(SETTINGS_GRP_MAINWIDGETLIGHT, "gui/mainWidgetLight");
    EXPECT_EQ(SETTINGS_GRP_DIALOGS, "gui/dialogs");
    EXPECT_EQ(SETTINGS_GRP_KERNEL, "kernel");
    EXPECT_EQ(SETTINGS_GRP_SOUNDMANAGER, "kernel/soundManager");
    // Built from the other constants, so a change of the organisation name or of the name with
    // version also moves this directory.
    EXPECT_EQ(HELP_COLLECTION_DIR, ORG_NAME + "/" + APP_NAME_VERSION + "/doc");
}

TEST(ConstIdentity, WebTemplatesTakeTheLanguageCode)
{
    // The paths pair with the addresses by index, so both lists need the same order and length.
    const QStringList paths{"/home_de.cfm", "/my_veltrano_de.cfm", "/newsletter_de.cfm",
                            "/veltrano_marisco_de.cfm", "/veltrano_marisco_videos_de.cfm", "/feed-marisco-de"};
    const QStringList urls{URL_HOME, URL_MY_ACCOUNT, URL_NEWSLETTER, URL_PRODUCT, URL_VIDEOS, URL_NEWS_FEED};
    // arg puts the language code in place of the marker. Only the end of each address is compared,
    // which leaves the host open.
    for (int i = 0; i < urls.size(); ++i)
        EXPECT_TRUE(urls[i].arg("de").endsWith(paths[i])) << urls[i].toStdString();
    // The call with two arguments fills both markers in one pass, and arg replaces every
    // occurrence of a marker: the two codes appear before /doc/ and again in the file name.
    const QString start = HELP_START_URL.arg("pro", "de");
    EXPECT_TRUE(start.startsWith("qthelp://")) << start.toStdString();
    EXPECT_TRUE(start.endsWith(".vltTrellune-pro-de/doc/vltTrellune-pro-de.html")) << start.toStdString();
}

TEST(ConstPaint, NoPenAndNoBrushDrawNothing)
{
    // Qt::NoPen alone already draws nothing. The other properties are fixed too, because two pens
    // are equal only if width, cap, join and brush agree as well.
    EXPECT_EQ(NO_PEN.style(), Qt::NoPen);
    EXPECT_EQ(NO_PEN.widthF(), 1.0);
    EXPECT_EQ(NO_PEN.capStyle(), Qt::SquareCap);
    EXPECT_EQ(NO_PEN.joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(NO_PEN.brush().style(), Qt::SolidPattern);
    // With an alpha of 0, a copy of this pen that is given another style still paints nothing
    // visible.
    EXPECT_EQ(NO_PEN.color().alpha(), 0);
    EXPECT_EQ(NO_BRUSH.style(), Qt::NoBrush);
    // The same holds for the brush: a copy set to a solid pattern stays transparent.
    EXPECT_EQ(NO_BRUSH.color().alpha(), 0);
}

} // namespace
