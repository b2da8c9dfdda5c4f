/*
 * Sets the application's font, palette and style, then turns a style sheet template into the sheet
 * Qt receives. Expansion first replaces macros throughout the text, then goes line by line,
 * dropping blocks whose IF condition is false and evaluating EVAL( and INT( as script. The
 * unexpanded source is kept, so the edit dialog can show it beside the result and send a changed
 * version through the same path. The font must be set before the first expansion, because macros
 * are derived from it.
 */
#include "StyleManager.h"

#include "ConstGui.h"
#include "EditStyleDlg.h"
#include "IconManager.h"
#include "ToolsGui.h"
#include "VltStyle.h"
#include "gui/app/App.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QScriptEngine>
#include <QScriptValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

// Called from the constructor and from builtInStyleSheetSource, which is static and can therefore
// run before any manager exists.
static void registerStyleSheetResource()
{
    Q_INIT_RESOURCE(styleManager);
}

namespace {

const QString STYLE_SHEET_RESOURCE = QStringLiteral(":/gui/managers/styleManager/style.css");

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1px %2px").arg(size.width()).arg(size.height());
}

// Writes a decimal point whatever the locale, as scripts and style sheets need it: 1.25 becomes
// "1.250".
QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The text an inline function puts in place of its call. A failing script gives
// its error's text, so the editor shows the fault; so does INT( of something that
// is not a finite number in the int range.
QString evaluateInline(QScriptEngine &engine, const QString &code, bool integer)
{
    const QScriptValue value = engine.evaluate(code, QString(), 1);
    if (engine.hasUncaughtException()) {
        engine.clearExceptions();
        return value.toString();
    }
    if (!integer)
        return value.toString();
    // The range is tested before rounding because converting a double outside the int range is
    // undefined. INT(7.6) gives "8", while EVAL(7.6) keeps "7.6".
    const double number = value.toNumber();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<int>::max() - 1)
        return value.toString();
    return QString::number(qRound(number));
}

// Expands every call of the function in the line. The search goes on after the
// text put in, so a result that spells the function's name again cannot loop.
void expandInline(QScriptEngine &engine, QString &line, const QString &function, bool integer)
{
    int from = 0;
    for (;;) {
        const int start = line.indexOf(function, from);
        if (start < 0)
            return;
        // The function text includes its opening bracket, so this is the first character of the
        // argument. A call that is not closed on the same line ends the search and stays as
        // written.
        const int open = start + function.size();
        const int close = StyleManager::findClosingBracket(line, open);
        if (close < 0)
            return;
        const QString result = evaluateInline(engine, line.mid(open, close - open), integer);
        line.replace(start, close + 1 - start, result);
        from = start + result.size();
    }
}

} // namespace

StyleManager::StyleManager(QPointer<StyleManager> *guardedPtr, IconManager *iconManager)
    : m_iconManager(iconManager)
{
    if (guardedPtr)
        *guardedPtr = this;
    registerStyleSheetResource();
    createActions();
    // Must come before applyStyleSheet, whose font macros read the application font.
    fixQtBug22572();

    // Only the active and inactive groups are changed; disabled widgets keep their highlight
    // colours.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, COL_PRG_L3);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, COL_GRAY3);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);

    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new VltStyle(iconManager));
    applyStyleSheet(builtInStyleSheetSource());
}

StyleManager::~StyleManager()
{
    // The dialog is created without a parent, so no other widget deletes it.
    delete m_editDlg;
}

void StyleManager::createActions()
{
    auto *edit = new QAction(tr("StyleSheet bearbeiten..."), this);
    edit->setShortcut(QKeySequence(tr("Ctrl+Alt+Shift+Y")));
    appendShortcutsToToolTip(edit);
    connect(edit, &QAction::triggered, this, &StyleManager::on_editStyle);
    m_actions = {edit};
}

QAction *StyleManager::action(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : nullptr;
}

void StyleManager::fixQtBug22572()
{
    // The message font of the desktop: this platform's general font.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Only family and point size are taken over, not weight or slant. A font defined in pixels
    // reports a negative point size, and then the default size of the new font stays.
    QFont font(system.family());
    if (system.pointSizeF() > 0)
        font.setPointSizeF(system.pointSizeF());
    QApplication::setFont(font);
}

QString StyleManager::builtInStyleSheetSource()
{
    registerStyleSheetResource();
    QFile file(STYLE_SHEET_RESOURCE);
    // An unreadable resource gives an empty source, which leads to an empty style sheet, not to an
    // error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

StyleManager::MacroInput StyleManager::currentMacroInput() const
{
    MacroInput input;
    // Without an icon manager the size fields and the scale factor keep the initial values of
    // MacroInput.
    if (m_iconManager) {
        input.normalIconSize = m_iconManager->normalIconSize();
        input.toolBarIconSize = m_iconManager->toolBarIconSize();
        input.largeToolBarIconSize = m_iconManager->largeToolBarIconSize();
        input.largeIconSize = m_iconManager->largeIconSize();
        input.scaleFactor = m_iconManager->scaleFactor();
    }
    input.font = QApplication::font();
    input.devicePixelRatio = qApp->devicePixelRatio();
    input.bigSur = App::isBigSur();
    return input;
}

StyleManager::MacroTable StyleManager::macroTable(const MacroInput &input)
{
    MacroTable table;
    for (const auto &colour : styleSheetColorVariables())
        table.append({colour.first, colour.second.name(QColor::HexArgb)});
    table.append({QStringLiteral("NORMAL_ICON_SIZE"), sizeText(input.normalIconSize)});
    table.append({QStringLiteral("TOOLBAR_ICON_SIZE"), sizeText(input.toolBarIconSize)});
    table.append({QStringLiteral("LARGE_TOOLBAR_ICON_SIZE"), sizeText(input.largeToolBarIconSize)});
    table.append({QStringLiteral("LARGE_ICON_SIZE"), sizeText(input.largeIconSize)});
    table.append({QStringLiteral("SCF"), fixed3(input.scaleFactor)});
    table.append({QStringLiteral("DEF_FONT_PT_SIZE"), fixed3(input.font.pointSizeF())});
    // This is the line height from the font metrics, ascent plus descent, not the font's nominal
    // pixel size.
    table.append({QStringLiteral("DEF_FONT_PX_SIZE"), fixed3(QFontMetrics(input.font).height())});
    // Rounded to a whole number: a ratio of 1.5 appears as 2 and 1.25 as 1.
    table.append({QStringLiteral("DPR"), QString::number(qRound(input.devicePixelRatio))});
    // The flags are written as script literals, so that an IF( condition can use them directly.
    table.append({QStringLiteral("IS_WIN"), boolText(true)});
    table.append({QStringLiteral("IS_MAC"), boolText(false)});
    table.append({QStringLiteral("IS_BIGSUR"), boolText(input.bigSur)});
    table.append({QStringLiteral("IS_VARIANT_FULL"), boolText(false)});
    table.append({QStringLiteral("IS_VARIANT_LIGHT"), boolText(true)});
    // Longer names come first because replacement is plain text search: TOOLBAR_ICON_SIZE is part
    // of LARGE_TOOLBAR_ICON_SIZE and would otherwise leave "LARGE_" in front of the sizes. Equal
    // lengths are sorted by name for a fixed order.
    std::sort(table.begin(), table.end(), [](const auto &a, const auto &b) {
        if (a.first.size() != b.first.size())
            return a.first.size() > b.first.size();
        return a.first < b.first;
    });
    return table;
}

// The start position lies after the opening bracket, hence the depth of 1. For "INT(2*(3+4))" and
// start 4, the bracket at 10 closes the inner pair and 11 is returned. Brackets within quoted text
// count too; -1 means not closed.
int StyleManager::findClosingBracket(QString s, int nStartPos)
{
    int depth = 1;
    for (int i = qMax(0, nStartPos); i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('(')) {
            ++depth;
        } else if (s.at(i) == QLatin1Char(')')) {
            if (depth == 1)
                return i;
            --depth;
        }
    }
    return -1;
}

QString StyleManager::expandStyleSheet(const QString &source, const MacroTable &macros)
{
    QString text = source;
    for (const auto &macro : macros)
        text.replace(macro.first, macro.second);

    const QString ifStart = QStringLiteral("IF(");
    // One engine serves the whole sheet, so a variable assigned in one expression is still there
    // for later lines.
    QScriptEngine engine;
    // One entry for each open IF, on top of a base entry that is never removed, so last() is valid
    // throughout.
    QVector<bool> stack{true};
    QString result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(ifStart)) {
            const int close = findClosingBracket(trimmed, ifStart.size());
            if (close >= 0) {
                // A failing condition gives an error value, which counts as true.
                const bool value =
                    engine.evaluate(trimmed.mid(ifStart.size(), close - ifStart.size()), QString(), 1).toBool();
                engine.clearExceptions();
                // A block is active only if the one around it is: IF(true) inside IF(false) pushes
                // false, and its ENDIF then removes just that entry.
                stack.append(stack.last() && value);
                continue;
            }
        }
        if (trimmed == QLatin1String("ENDIF") && stack.size() > 1) {
            stack.removeLast();
            continue;
        }
        if (!stack.last())
            continue;
        // EVAL( runs first, so its result can serve as an argument of INT(: "INT(EVAL(3*1.5))"
        // becomes "INT(4.5)" and then "5".
        expandInline(engine, line, QStringLiteral("EVAL("), false);
        expandInline(engine, line, QStringLiteral("INT("), true);
        result += line + QLatin1Char('\n');
    }
    return result;
}

void StyleManager::applyStyleSheet(QString sStyle0)
{
    // The source is stored before expansion; the dialog starts from this text, with its macros and
    // conditions intact.
    m_styleSheetSource = sStyle0;
    qApp->setStyleSheet(expandStyleSheet(sStyle0, macroTable(currentMacroInput())));
}

void StyleManager::on_editStyle()
{
    // The texts and the connection are set only for a new dialog. One that still exists keeps
    // unsaved edits, and on_editDlgApply is not connected twice.
    bool hadDialog = m_editDlg != nullptr;
    if (hadDialog) {
        // Read before show() and set again after it, so that a dialog opened again returns to its
        // former place and size.
        m_editDlgGeometry = m_editDlg->geometry();
    } else {
        m_editDlg = new EditStyleDlg;
        m_editDlg->setText(0, m_styleSheetSource);
        m_editDlg->setText(1, qApp->styleSheet());
        connect(m_editDlg, &EditStyleDlg::si_apply, this, &StyleManager::on_editDlgApply);
    }
    m_editDlg->show();
    if (hadDialog)
        m_editDlg->setGeometry(m_editDlgGeometry);
    m_editDlg->activateWindow();
}

void StyleManager::on_editDlgApply()
{
    if (!m_editDlg)
        return;
    applyStyleSheet(m_editDlg->plainText(0));
    // Only the expanded text is refreshed; the source pane already holds what was just applied.
    m_editDlg->setText(1, qApp->styleSheet());
}

void StyleManager::closeEditDlg()
{
    if (m_editDlg)
        m_editDlg->close();
}
