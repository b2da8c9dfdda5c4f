// marisco-probe style: the program's icon sizes, style-sheet macros, expanded style
// sheet and icons, from the real icon and style managers. The device pixel ratio is
// the application's (QT_SCALE_FACTOR sets it offscreen).
//   style --sizes
//   style --expand [--source FILE] [--font-pt P]
//   style --list-icons
//   style --icon NAME --size WxH --out FILE.png [--disabled]
#include "ProbeCommand.h"

#include "IconManager.h"
#include "StyleManager.h"
#include "vltHelper/IconProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Filled in by parseOptions. The defaults double as "not given" marks: fontPt 0, an invalid QSize
// and an empty out. hasSource is kept apart from source so that the mere presence of --source can
// be tested.
struct StyleOptions
{
    QString mode;
    QString source;
    bool hasSource = false;
    double fontPt = 0;
    QString iconName;
    QSize size;
    QString out;
    bool disabled = false;
};

// At most five digits per side keep toInt from overflowing; the range check then narrows the
// result. "640x480" gives QSize(640, 480), while "0x16" and "5000x16" match the pattern but are
// refused below. In that case *size has already been written, so it counts only when the result is
// true.
bool parseSize(const QString &text, QSize *size)
{
    const QRegularExpressionMatch m = QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(text);
    if (!m.hasMatch())
        return false;
    *size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size->width() > 0 && size->height() > 0 && size->width() <= 4096 && size->height() <= 4096;
}

// Returns an empty text when the arguments are good, else the problem.
QString parseOptions(const QStringList &args, StyleOptions *o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the argument after the current one and moves i onto it, so the loop does not read
        // it again as an option. At the end of the list it returns false and leaves the target
        // alone. A value that starts with "--" is taken like any other.
        auto value = [&](QString *target) {
            if (i + 1 >= args.size())
                return false;
            *target = args.at(++i);
            return true;
        };
        QString v;
        if (a == "--sizes" || a == "--expand" || a == "--list-icons") {
            // The mode may be set once; even the same mode given twice is refused.
            if (!o->mode.isEmpty())
                return "style: give one of --sizes, --expand, --list-icons, --icon";
            o->mode = a;
        } else if (a == "--icon") {
            if (!o->mode.isEmpty())
                return "style: give one of --sizes, --expand, --list-icons, --icon";
            o->mode = a;
            if (!value(&o->iconName))
                return "style: --icon needs a name";
        } else if (a == "--source") {
            if (!value(&o->source))
                return "style: --source needs a file";
            o->hasSource = true;
        } else if (a == "--font-pt") {
            // ok stays false when the value is missing, so a missing value and a text that is not
            // a number end in the same message.
            bool ok = false;
            if (value(&v))
                o->fontPt = v.toDouble(&ok);
            // The range test is written as a negation so that NaN, for which both comparisons are
            // false, is refused too.
            if (!ok || !(o->fontPt >= 1 && o->fontPt <= 200))
                return "style: --font-pt needs a point size from 1 to 200";
        } else if (a == "--size") {
            if (!value(&v) || !parseSize(v, &o->size))
                return "style: --size needs WxH (1 to 4096 pixels each)";
        } else if (a == "--out") {
            if (!value(&o->out))
                return "style: --out needs a file";
        } else if (a == "--disabled") {
            o->disabled = true;
        } else {
            return "style: unknown option " + a;
        }
    }
    if (o->mode.isEmpty())
        return "style: give one of --sizes, --expand, --list-icons, --icon";
    // These checks wait until all arguments are read, so options may stand before or after their
    // mode. fontPt > 0 is enough to tell that it was given, because accepted sizes start at 1.
    if ((o->hasSource || o->fontPt > 0) && o->mode != "--expand")
        return "style: --source and --font-pt go with --expand";
    if ((o->size.isValid() || !o->out.isEmpty() || o->disabled) && o->mode != "--icon")
        return "style: --size, --out and --disabled go with --icon";
    if (o->mode == "--icon" && (!o->size.isValid() || o->out.isEmpty()))
        return "style: --icon needs --size WxH and --out FILE.png";
    return QString();
}

// Sizes are reported by their width alone. The macros become one JSON object, so a name that
// occurs twice in the table would keep its last value.
QJsonObject sizesJson(const IconManager &icons, const StyleManager &style)
{
    QJsonObject result;
    result["devicePixelRatio"] = qApp->devicePixelRatio();
    result["normal"] = icons.normalIconSize().width();
    result["toolBar"] = icons.toolBarIconSize().width();
    result["largeToolBar"] = icons.largeToolBarIconSize().width();
    result["large"] = icons.largeIconSize().width();
    result["scaleFactor"] = icons.scaleFactor();
    QJsonObject macros;
    for (const auto &macro : StyleManager::macroTable(style.currentMacroInput()))
        macros[macro.first] = macro.second;
    result["macros"] = macros;
    return result;
}

// A few widgets of the kinds the sheet styles, polished so that Qt parses the sheet
// and reports its problems.
void polishSample()
{
    // The window is never shown, and showing is what normally polishes widgets, so polishing is
    // requested by hand below. The other widgets become children of the window and go with it at
    // the end of the function.
    QMainWindow window;
    auto *bar = window.addToolBar("bar");
    auto *button = new QToolButton;
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCheckable(true);
    bar->addWidget(button);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QGroupBox("group"));
    layout->addWidget(new QLabel("label"));
    layout->addWidget(new QPushButton("button"));
    layout->addWidget(new QCheckBox("check"));
    window.setCentralWidget(central);
    window.ensurePolished();
    for (QWidget *w : window.findChildren<QWidget *>())
        w->ensurePolished();
}

// Arguments and the source file are dealt with before the managers exist, so these early returns
// have nothing to tear down. After that, errors only set code and control runs on to the deletes
// at the end.
int runStyle(const QStringList &args)
{
    StyleOptions o;
    const QString problem = parseOptions(args, &o);
    if (!problem.isEmpty())
        return probeFail(problem);
    QString source;
    if (o.hasSource) {
        QFile file(o.source);
        if (!file.open(QIODevice::ReadOnly))
            return probeFail("style: cannot read " + o.source);
        source = QString::fromUtf8(file.readAll());
    }

    // Each constructor gets the address of a guarded pointer, and everything below reaches the
    // managers through these pointers, not through the results of new. The style manager is handed
    // the icon manager, so the icon manager must be made first.
    QPointer<IconManager> iconManager;
    new IconManager(&iconManager);
    QPointer<StyleManager> styleManager;
    new StyleManager(&styleManager, iconManager);

    int code = 0;
    if (o.mode == "--sizes") {
        probePrintJson(sizesJson(*iconManager, *styleManager));
    } else if (o.mode == "--expand") {
        // The font is changed before the sheet is applied, so that the expansion runs with the
        // requested size in effect.
        if (o.fontPt > 0) {
            QFont font = QApplication::font();
            font.setPointSizeF(o.fontPt);
            QApplication::setFont(font);
        }
        // hasSource decides, not the text: an empty source file is applied as an empty sheet
        // instead of falling back to the built-in one.
        styleManager->applyStyleSheet(o.hasSource ? source : StyleManager::builtInStyleSheetSource());
        polishSample();
        // Prints the sheet that the application holds after applying, not the source that went in.
        fputs(qApp->styleSheet().toUtf8().constData(), stdout);
    } else if (o.mode == "--list-icons") {
        for (const QString &file : iconManager->iconProvider()->files())
            printf("%s\n", file.toUtf8().constData());
    } else {
        const QIcon icon = iconManager->icon(o.iconName);
        if (icon.isNull()) {
            code = probeFail("style: no icon named " + o.iconName);
        } else {
            // QIcon may return a pixmap of another size than the one requested, so the JSON below
            // reports the size of the pixmap itself instead of o.size.
            const QPixmap pixmap = icon.pixmap(o.size, o.disabled ? QIcon::Disabled : QIcon::Normal);
            if (!pixmap.save(o.out, "PNG"))
                code = probeFail("style: cannot write " + o.out);
            else
                probePrintJson(probeSizeEntry(pixmap.size()));
        }
    }
    // Reverse order of creation, since the style manager was given the icon manager.
    delete styleManager;
    delete iconManager;
    return code;
}

} // namespace

MARISCO_PROBE_COMMAND("style", "--sizes | --expand [--source FILE] [--font-pt P] | --list-icons | "
                               "--icon NAME --size WxH --out FILE.png [--disabled]",
                      "icon sizes and style-sheet macros (JSON), the expanded style sheet, the icon files, "
                      "one icon rendered",
                      runStyle);
