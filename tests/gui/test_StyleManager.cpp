// The style manager: macros, the expansion of the style-sheet language, what the
// manager sets up, the built-in sheet on real widgets, and the sheet editor.
#include "EditStyleDlg.h"
#include "IconManager.h"
#include "StyleManager.h"
#include "vltHelper/VolumeSlider.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "MessageCatcher.h"

using testing::marisco::MessageCatcher;

namespace {

// Builds the macro inputs by hand, so the expansion can be tested without managers, screen or
// system font. Icon size, pixel ratio and font size vary; the other sizes are fixed and differ
// from each other, so a mix-up would show.
StyleManager::MacroInput input(int normalIcon = 16, qreal ratio = 1.0, qreal fontPt = 9.0)
{
    StyleManager::MacroInput in;
    in.normalIconSize = QSize(normalIcon, normalIcon);
    in.toolBarIconSize = QSize(20, 20);
    in.largeToolBarIconSize = QSize(24, 24);
    in.largeIconSize = QSize(32, 32);
    // A normal icon of 16 pixels stands for scale 1, so 24 gives 1.5 and INT(SCF*4) then yields 6
    // instead of 4.
    in.scaleFactor = normalIcon / 16.0;
    in.font = QFont("DejaVu Sans");
    in.font.setPointSizeF(fontPt);
    in.devicePixelRatio = ratio;
    return in;
}

// The table is an ordered list of pairs, so this walks it. A missing macro gives a visible marker,
// which cannot be mistaken for a macro with an empty value.
QString value(const StyleManager::MacroTable &table, const QString &name)
{
    for (const auto &m : table)
        if (m.first == name)
            return m.second;
    return "<missing>";
}

TEST(StyleManager, MacroTable)
{
    const StyleManager::MacroTable t = StyleManager::macroTable(input(24, 1.5, 9));
    EXPECT_EQ(value(t, "COL_PRG"), "#ff004d33");
    // Same colour as COL_PRG with alpha 80 instead of ff; the alpha comes first in these values.
    EXPECT_EQ(value(t, "COL_PRG_TR1"), "#80004d33");
    EXPECT_EQ(value(t, "COL_UNDERZOOM_BACKR"), value(t, "COL_GRAY2"));
    EXPECT_EQ(value(t, "COL_HELP_FIEDLS"), "#ffeff7ff");
    EXPECT_EQ(value(t, "NORMAL_ICON_SIZE"), "24px 24px");
    EXPECT_EQ(value(t, "TOOLBAR_ICON_SIZE"), "20px 20px");
    // 24 / 16 = 1.5, written with three decimals.
    EXPECT_EQ(value(t, "SCF"), "1.500");
    EXPECT_EQ(value(t, "DEF_FONT_PT_SIZE"), "9.000");
    // The pixel height depends on the installed font, so it is measured here instead of written
    // down. input() without arguments has the same family and the same 9 points as the table.
    EXPECT_EQ(value(t, "DEF_FONT_PX_SIZE"), QString::number(QFontMetrics(input().font).height()) + ".000");
    // The ratio of 1.5 arrives as the whole number 2, so a condition like DPR >= 2 holds for it.
    EXPECT_EQ(value(t, "DPR"), "2");
    EXPECT_EQ(value(t, "IS_WIN"), "true");
    EXPECT_EQ(value(t, "IS_MAC"), "false");
    EXPECT_EQ(value(t, "IS_BIGSUR"), "false");
    EXPECT_EQ(value(t, "IS_VARIANT_FULL"), "false");
    EXPECT_EQ(value(t, "IS_VARIANT_LIGHT"), "true");
    // Fixes the total at 36: a macro added or removed has to be entered here.
    EXPECT_EQ(t.size(), 23 + 13);
    // Longest names first, equal lengths in ascending order.
    for (int i = 1; i < t.size(); ++i) {
        // The order matters because names are replaced without regard to word boundaries. With
        // COL_PRG first, COL_PRG_TR1 would turn into "#ff004d33_TR1". The strict comparison also
        // rules out duplicate names.
        const QString &a = t[i - 1].first, &b = t[i].first;
        EXPECT_TRUE(a.size() > b.size() || (a.size() == b.size() && a < b)) << a.toStdString() << " " << b.toStdString();
    }
}

// One source text with the two inputs that vary between the cases; the font stays at the 9 points
// that input() sets.
struct ExpandCase
{
    const char *name;
    const char *source;
    int normalIcon;
    qreal ratio;
    const char *expected;
};

class StyleManagerExpand : public ::testing::TestWithParam<ExpandCase>
{
};

TEST_P(StyleManagerExpand, Expands)
{
    const ExpandCase c = GetParam();
    const QString out = StyleManager::expandStyleSheet(c.source, StyleManager::macroTable(input(c.normalIcon, c.ratio)));
    EXPECT_EQ(out.toStdString(), std::string(c.expected));
}

// Macros are replaced before blocks and functions are looked at, which is why an IF without its
// bracket stays in the text as "IF(true". Each line kept ends with a newline, the last one
// included. In TrueInsideFalse the first ENDIF closes the inner block, so z is dropped too. In
// IntNegative, -(7 + 0.4) = -7.4 becomes -7, not -8. In Eval, 1.8 * 9.000 = 16.2. A false block
// with no ENDIF swallows the rest, which leaves an empty result.
INSTANTIATE_TEST_SUITE_P(
    StyleManager, StyleManagerExpand,
    ::testing::Values(
        ExpandCase{"HiDpiKept", "a\nIF(IS_WIN && DPR >= 2)\nb\nENDIF\nc", 16, 2.0, "a\nb\nc\n"},
        ExpandCase{"HiDpiDropped", "a\nIF(IS_WIN && DPR >= 2)\nb\nENDIF\nc", 16, 1.0, "a\nc\n"},
        ExpandCase{"TrueInsideFalse", "IF(IS_MAC)\nx\nIF(IS_WIN)\ny\nENDIF\nz\nENDIF\nw", 16, 1.0, "w\n"},
        ExpandCase{"Nested", "IF(IS_WIN)\nx\nIF(IS_MAC)\ny\nENDIF\nz\nENDIF", 16, 1.0, "x\nz\n"},
        ExpandCase{"Int16", "m: INT(SCF*4)px;", 16, 1.0, "m: 4px;\n"},
        ExpandCase{"Int24", "m: INT(SCF*4)px;", 24, 1.0, "m: 6px;\n"},
        ExpandCase{"IntNegative", "m: INT(-(SCF*7+0.4))px;", 16, 1.0, "m: -7px;\n"},
        ExpandCase{"IntTwice", "p: INT(SCF*2)px INT(SCF*3)px;", 16, 1.0, "p: 2px 3px;\n"},
        ExpandCase{"Eval", "f: EVAL(1.8*DEF_FONT_PT_SIZE)pt;", 16, 1.0, "f: 16.2pt;\n"},
        ExpandCase{"IndentedBlock", "Q {\n  IF(IS_WIN)\n    a: 1;\n  ENDIF\n  IF(IS_MAC)\n    b: 2;\n  ENDIF\n}", 16,
                   1.0, "Q {\n    a: 1;\n}\n"},
        ExpandCase{"StrayEndif", "a\nENDIF\nb", 16, 1.0, "a\nENDIF\nb\n"},
        ExpandCase{"IfWithoutBracket", "IF(IS_WIN\nb", 16, 1.0, "IF(true\nb\n"},
        ExpandCase{"TextAfterCondition", "IF(IS_MAC) ignored\nb\nENDIF\nc", 16, 1.0, "c\n"},
        ExpandCase{"LongerNameFirst", "COL_PRG_TR1 COL_PRG COL_PRG_L3", 16, 1.0, "#80004d33 #ff004d33 #ff9fd2c0\n"},
        ExpandCase{"NoWordBoundaries", "DEF_FONT_PT_SIZEpt", 16, 1.0, "9.000pt\n"},
        ExpandCase{"EmptyLinesKept", "a\n\nb", 16, 1.0, "a\n\nb\n"},
        ExpandCase{"FailingConditionKeepsBlock", "IF(nosuchname)\nkept\nENDIF", 16, 1.0, "kept\n"},
        ExpandCase{"MissingEndif", "IF(IS_MAC)\nx", 16, 1.0, ""},
        ExpandCase{"UnbalancedInt", "w: INT(SCF*4px;", 16, 1.0, "w: INT(1.000*4px;\n"}),
    [](const ::testing::TestParamInfo<ExpandCase> &info) { return std::string(info.param.name); });

TEST(StyleManager, FailingFunctionsInsertTheirFault)
{
    const auto macros = StyleManager::macroTable(input());
    const QString eval = StyleManager::expandStyleSheet("x: EVAL(nosuchname)", macros);
    // A fault ends up as text where the call stood and the expansion goes on. Just its beginning
    // is compared, as the rest of the wording belongs to the script engine.
    EXPECT_TRUE(eval.startsWith("x: ReferenceError")) << eval.toStdString();
    const QString integer = StyleManager::expandStyleSheet("x: INT(nosuchname)px", macros);
    EXPECT_TRUE(integer.startsWith("x: ReferenceError")) << integer.toStdString();
    // What follows the call in the line survives the fault.
    EXPECT_TRUE(integer.endsWith("px\n"));
    // Not a number, or beyond int: the script's own text, never a converted NaN.
    EXPECT_EQ(StyleManager::expandStyleSheet("x: INT(0/0)px", macros), "x: NaNpx\n");
    // Dividing by zero is no error for the script, so this arrives as a number and not as a fault.
    // 1e300 is finite but far beyond int.
    EXPECT_EQ(StyleManager::expandStyleSheet("x: INT(1/0)px", macros), "x: Infinitypx\n");
    EXPECT_EQ(StyleManager::expandStyleSheet("x: INT(1e300)px", macros), "x: 1e+300px\n");
    const QString syntax = StyleManager::expandStyleSheet("x: EVAL(1+)", macros);
    EXPECT_TRUE(syntax.startsWith("x: SyntaxError")) << syntax.toStdString();
}

TEST(StyleManager, HostileSourcesEnd)
{
    const auto macros = StyleManager::macroTable(input());
    // A result that spells the call again is not expanded again.
    EXPECT_EQ(StyleManager::expandStyleSheet("EVAL('EVAL(1)')", macros), "EVAL(1)\n");
    // 2000 blocks are opened and 3000 closed. The first 2000 ENDIF lines pair off, the other 1000
    // stay in the text like the one in StrayEndif, so x is followed by an ENDIF line. The depth
    // would also strain an expansion that calls itself once per level.
    QString deep;
    for (int i = 0; i < 2000; ++i)
        deep += "IF(IS_WIN)\n";
    deep += "x\n";
    for (int i = 0; i < 3000; ++i)
        deep += "ENDIF\n";
    const QString out = StyleManager::expandStyleSheet(deep, macros);
    EXPECT_TRUE(out.startsWith("x\nENDIF\n")) << out.left(40).toStdString();
    EXPECT_EQ(StyleManager::expandStyleSheet("))))((((", macros), "))))((((\n");
    // An empty source counts as one empty line, which still gets its newline.
    EXPECT_EQ(StyleManager::expandStyleSheet("", macros), "\n");
}

TEST(StyleManager, FindClosingBracket)
{
    // The start is the position just after the opening bracket, the result the position of the
    // bracket that closes it: "IF(" fills 0 to 2, a is at 3, the closing bracket at 4.
    EXPECT_EQ(StyleManager::findClosingBracket("IF(a)", 3), 4);
    // Brackets opened on the way are counted: those at 3 and 6 close at 5 and 8, so 9 is the
    // partner of the one at 2.
    EXPECT_EQ(StyleManager::findClosingBracket("IF((a)(b))x", 3), 9);
    // The one closing bracket belongs to the inner pair, so the outer has none and the result is
    // -1.
    EXPECT_EQ(StyleManager::findClosingBracket("IF((a)", 3), -1);
    EXPECT_EQ(StyleManager::findClosingBracket("", 0), -1);
    // A start beyond the end of the text is allowed and finds nothing.
    EXPECT_EQ(StyleManager::findClosingBracket("a)", 5), -1);
}

// The managers as the GUI creates them: icons first, then the style.
class StyleManagerApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        new IconManager(&icons);
        // Each manager is given the address of its pointer and reached through it afterwards. The
        // style gets the icon manager, which must therefore exist already.
        new StyleManager(&style, icons);
    }
    // Deleted in the reverse order, as the style was given the icon manager. The sheet belongs to
    // the application and would otherwise colour the widgets of later tests.
    void TearDown() override
    {
        delete style;
        delete icons;
        qApp->setStyleSheet(QString());
    }
    QPointer<IconManager> icons;
    QPointer<StyleManager> style;
};

TEST_F(StyleManagerApp, SetsUpFontPaletteStyleAndSheet)
{
    ASSERT_TRUE(style);
    QAction *edit = style->action(0);
    ASSERT_NE(edit, nullptr);
    // There is one action; an index past it gives null.
    EXPECT_EQ(style->action(1), nullptr);
    EXPECT_EQ(edit->text(), "StyleSheet bearbeiten...");
    EXPECT_EQ(edit->shortcut(), QKeySequence("Ctrl+Alt+Shift+Y"));
    // The shortcut in the tool tip is compared in its native spelling, which depends on platform
    // and language.
    EXPECT_TRUE(edit->toolTip().contains(QKeySequence("Ctrl+Alt+Shift+Y").toString(QKeySequence::NativeText)))
        << edit->toolTip().toStdString();

    EXPECT_EQ(QApplication::font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), QColor("#9fd2c0"));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), QColor("#d8d8d8"));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::black));
    // The program style answers with the icon manager's sizes.
    EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_ToolBarIconSize), 20);

    EXPECT_EQ(style->styleSheetSource(), StyleManager::builtInStyleSheetSource());
    EXPECT_FALSE(style->styleSheetSource().isEmpty());
    // Expanding the source again with the inputs valid now must give exactly the sheet installed
    // in the application.
    EXPECT_EQ(qApp->styleSheet(),
              StyleManager::expandStyleSheet(style->styleSheetSource(),
                                             StyleManager::macroTable(style->currentMacroInput())));
    // Both sides above come from the same expansion and would agree even on leftovers, so
    // unreplaced macros, calls and block ends are looked for separately.
    EXPECT_FALSE(qApp->styleSheet().contains("COL_"));
    EXPECT_FALSE(qApp->styleSheet().contains("INT("));
    EXPECT_FALSE(qApp->styleSheet().contains("ENDIF"));
}

TEST_F(StyleManagerApp, BuiltInSheetParsesAndStylesTheHelperWidgets)
{
    // Must exist before the first widget is polished: Qt reports a sheet it cannot parse as a
    // warning, not as an error to the caller.
    MessageCatcher catcher;
    VltHelper::VolumeSlider volume;
    // A widget takes its values from the sheet when it is polished. This forces it without showing
    // the slider.
    volume.ensurePolished();
    EXPECT_EQ(volume.numAreas(), 6);
    EXPECT_FALSE(volume.symmetric());
    VltHelper::VolumeSlider mix;
    // Named before polishing, since rules for an object name are matched at that moment. The name
    // is what sets this slider apart from the one above.
    mix.setObjectName("sliderWaveMidi");
    mix.ensurePolished();
    EXPECT_EQ(mix.numAreas(), 4);
    EXPECT_TRUE(mix.symmetric());

    QMainWindow window;
    QToolBar *bar = window.addToolBar("bar");
    auto *button = new QToolButton;
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setProperty("halfChecked", true);
    bar->addWidget(button);
    auto *label = new QLabel("x");
    window.setCentralWidget(label);
    window.show();
    // Lets the shown window be laid out and painted, so that warnings from these steps are caught
    // as well.
    QApplication::processEvents();
    EXPECT_TRUE(catcher.warnings().filter("parse", Qt::CaseInsensitive).isEmpty())
        << catcher.warnings().join("\n").toStdString();
    // Text-only tool buttons in the program colour.
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor("#004d33"));
}

TEST_F(StyleManagerApp, LaterApplySeesTheNewFont)
{
    // The point size is fixed at 9 whatever the system font has, which makes 1.8 * 9 = 16.2
    // predictable.
    QFont font = QApplication::font();
    font.setPointSizeF(9);
    QApplication::setFont(font);
    style->applyStyleSheet("QLabel { font-size: EVAL(1.8*DEF_FONT_PT_SIZE)pt; }");
    EXPECT_EQ(qApp->styleSheet(), "QLabel { font-size: 16.2pt; }\n");
    // The source is kept as it was passed in, with its macros, so it can be edited and expanded
    // again later.
    EXPECT_EQ(style->styleSheetSource(), "QLabel { font-size: EVAL(1.8*DEF_FONT_PT_SIZE)pt; }");
}

// ---- editor

TEST_F(StyleManagerApp, EditorAppliesAndKeepsItsPlace)
{
    // The dialog does not exist until the action is triggered for the first time.
    EXPECT_EQ(style->editDlg(), nullptr);
    style->action(0)->trigger();
    EditStyleDlg *dlg = style->editDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->parent(), nullptr);
    EXPECT_EQ(dlg->windowTitle(), "StyleSheet bearbeiten");
    EXPECT_EQ(dlg->findChild<QLabel *>("label")->text(), "StyleSheet:");
    auto *tabs = dlg->findChild<QTabWidget *>("tabStyle");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Ungefiltert");
    EXPECT_EQ(tabs->tabText(1), "Gefiltert");
    EXPECT_EQ(dlg->findChild<QWidget *>("tab"), nullptr);
    auto *apply = dlg->findChild<QPushButton *>("buApply");
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), "&Anwenden");
    EXPECT_EQ(dlg->size(), QSize(800, 600));
    // The tab pages are the text fields themselves; the cast gives null for any other widget,
    // which the check below catches.
    auto *source = qobject_cast<QTextEdit *>(tabs->widget(0));
    auto *expanded = qobject_cast<QTextEdit *>(tabs->widget(1));
    ASSERT_TRUE(source && expanded);
    for (QTextEdit *e : {source, expanded}) {
        EXPECT_EQ(e->styleSheet(), "font-family: 'Courier New'; font-size: 10pt");
        EXPECT_FALSE(e->acceptRichText());
    }
    EXPECT_FALSE(source->isReadOnly());
    EXPECT_TRUE(expanded->isReadOnly());
    EXPECT_EQ(expanded->textColor(), QColor(128, 128, 128));
    // The first tab holds the source with its macros, the second the sheet now in force.
    EXPECT_EQ(dlg->plainText(0), style->styleSheetSource());
    EXPECT_EQ(dlg->plainText(1), qApp->styleSheet());

    source->setPlainText("QLabel { color: COL_PRG; margin: INT(SCF*4)px; }");
    // The click runs the whole chain: the typed text becomes the source, is expanded and
    // installed, and the result is put into the second tab. With 16-pixel icons the scale is 1, so
    // the margin is 1 * 4 = 4.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: #ff004d33; margin: 4px; }\n");
    EXPECT_EQ(dlg->plainText(1), qApp->styleSheet());
    // Checked again because the text was replaced, which must not cost it the grey.
    EXPECT_EQ(expanded->textColor(), QColor(128, 128, 128));
    QLabel label("x");
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#004d33"));

    dlg->setGeometry(QRect(123, 134, 700, 500));
    // Read back instead of reusing the rectangle above, since the window system may place the
    // window differently.
    const QRect placed = dlg->geometry();
    style->closeEditDlg();
    EXPECT_FALSE(dlg->isVisible());
    style->on_editStyle();
    // Closing merely hides the dialog: the same object comes back, with its place and its text.
    EXPECT_EQ(style->editDlg(), dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->geometry(), placed);
    // Reopened, the editor keeps what was typed.
    EXPECT_EQ(dlg->plainText(0), "QLabel { color: COL_PRG; margin: INT(SCF*4)px; }");
}

TEST_F(StyleManagerApp, BrokenSourceInTheEditorDoesNotCrash)
{
    style->on_editStyle();
    // Broken blocks and calls, an unclosed rule, stray braces, and scripts that do not parse or
    // that throw. What is asked is that each can be applied and used, not what it looks like.
    for (const char *text : {"IF(\nIF(IS_WIN\nENDIF\nENDIF\nINT(\nEVAL(", "QLabel { color: red; ", "}}}} {{{{",
                             "INT(SCF*)px EVAL(throw 1)"}) {
        style->editDlg()->setText(0, text);
        QTest::mouseClick(style->editDlg()->findChild<QPushButton *>("buApply"), Qt::LeftButton);
        // A label created and shown after applying makes Qt work with the broken sheet.
        QLabel label("x");
        label.show();
        QApplication::processEvents();
        // The typed text is kept even when it is faulty, so that it can be corrected in the
        // editor.
        EXPECT_EQ(style->styleSheetSource(), text);
    }
}

} // namespace
