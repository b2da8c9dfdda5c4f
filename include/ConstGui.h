/*
 * Defines the GUI's colours, help viewer texts and settings group names as inline constants, so
 * all files that include them share one object of each. The colours are built from text at
 * start-up, the base palette first and then the widget colours, many of which copy a base colour.
 * A copy takes its value once, during initialisation, so its source has to stand above it.
 * styleSheetColorVariables() hands a subset on under text names.
 */
#pragma once
// The GUI constants: the palette (#rrggbb, or #aarrggbb with the alpha first), the
// help viewer and the GUI settings groups. A colour defined as a copy takes the
// value of an earlier one.
#include <QColor>
#include <QPair>
#include <QString>
#include <QVector>

inline const QColor COL_PRG{QStringLiteral("#004d33")};
// Alpha 80 hex is 128 of 255, about half opaque. The other digits repeat COL_PRG by hand, so a new
// COL_PRG has to be entered here and in COL_PRG_TR2 as well.
inline const QColor COL_PRG_TR1{QStringLiteral("#80004d33")};
// Alpha c8 is 200 of 255, about 78 percent.
inline const QColor COL_PRG_TR2{QStringLiteral("#c8004d33")};
inline const QColor COL_PRG_L1{QStringLiteral("#008757")};
inline const QColor COL_PRG_L2{QStringLiteral("#00ad6d")};
inline const QColor COL_PRG_L3{QStringLiteral("#9fd2c0")};
inline const QColor COL_PRG_L4{QStringLiteral("#d5ebe4")};
inline const QColor COL_PRG_D1{QStringLiteral("#002616")};
inline const QColor COL_BLUE{QStringLiteral("#0058b0")};
// The greys run from dark to light: 66 hex is 102 here, f7 in COL_GRAY6 is 247.
inline const QColor COL_GRAY0{QStringLiteral("#666666")};
inline const QColor COL_GRAY1{QStringLiteral("#909090")};
inline const QColor COL_GRAY2{QStringLiteral("#c0c0c0")};
inline const QColor COL_GRAY3{QStringLiteral("#d8d8d8")};
inline const QColor COL_GRAY4{QStringLiteral("#e8e8e8")};
// Only 2 of 255 lighter than COL_GRAY4 (234 against 232); several scale backgrounds copy this one.
inline const QColor COL_GRAY5{QStringLiteral("#eaeaea")};
inline const QColor COL_GRAY6{QStringLiteral("#f7f7f7")};
// COL_GRAY2 at half opacity, again written out and not derived.
inline const QColor COL_GRAY2_TR{QStringLiteral("#80c0c0c0")};
inline const QColor COL_WHITE_TR1{QStringLiteral("#64ffffff")};
// Not pure black: the channels are 34, 37 and 36.
inline const QColor COL_BLACK{QStringLiteral("#222524")};
inline const QColor COL_TONEW_ROW_BACKR{QStringLiteral("#e6e6e6")};
// A copy: changing COL_PRG_L2 recolours this too.
inline const QColor COL_TONEW_CARPET = COL_PRG_L2;
inline const QColor COL_TONEW_RED_TR{QStringLiteral("#a0ff0000")};
inline const QColor COL_TONEW_ROW_LINE = COL_PRG;
inline const QColor COL_TONESCALE_BACKR_TR{QStringLiteral("#90ffffff")};
inline const QColor COL_TONESCALE_MARK = COL_PRG_TR1;
inline const QColor COL_TONESCALE_TEXT{QStringLiteral("#000000")};
inline const QColor COL_TONEPITCH_BACKR_TR{QStringLiteral("#80d0d0d0")};
inline const QColor COL_OBJTONES_BORDER{QStringLiteral("#c0000000")};
// Alpha ff is fully opaque, so this equals plain #ffffff.
inline const QColor COL_OBJTONES_FILL{QStringLiteral("#ffffffff")};
inline const QColor COL_TONESCALE_LINE = COL_GRAY0;
inline const QColor COL_SPECSCALE_BACKR = COL_GRAY5;
inline const QColor COL_SPECSCALE_LINE = COL_GRAY0;
inline const QColor COL_CURSOR = COL_PRG_L1;
inline const QColor COL_CURSOR_PEN = COL_PRG_L1;
inline const QColor COL_OBJBEAT_LABEL_BACKR = COL_BLUE;
inline const QColor COL_OBJBEAT_LABEL_TEXT{QStringLiteral("#ffffff")};
inline const QColor COL_OBJBEAT_MARK = COL_BLUE;
inline const QColor COL_OBJBEAT_SHADE{QStringLiteral("#a0000000")};
inline const QColor COL_OBJTIME_DARK{QStringLiteral("#a0000000")};
// Alpha 20 is 32 of 255, which darkens by about 13 percent; a0 in COL_OBJTIME_DARK gives about 63.
inline const QColor COL_OBJTIME_LIGHT{QStringLiteral("#20000000")};
inline const QColor COL_SCOREW_PAPER{QStringLiteral("#ffffff")};
inline const QColor COL_SCORESIG_BACKR = COL_GRAY5;
inline const QColor COL_SCORESIG_LINE = COL_GRAY0;
inline const QColor COL_SCOREW_SEL_ADJUST{QStringLiteral("#24000000")};
inline const QColor COL_BEATW_BACKR{QStringLiteral("#ffffff")};
inline const QColor COL_OBJBEAT_PEN = COL_GRAY0;
inline const QColor COL_OBJBEAT_BRUSH = COL_BLUE;
inline const QColor COL_OBJBEAT_BRUSH2 = COL_GRAY5;
inline const QColor COL_OBJBEAT_DARK{QStringLiteral("#a0000000")};
// The green of COL_PRG_L2 with alpha b0 (176 of 255); written out, so it does not follow that
// constant.
inline const QColor COL_OBJBEAT_GREEN_TR{QStringLiteral("#b000ad6d")};
inline const QColor COL_TEMPOSCALE_BACKR = COL_GRAY5;
inline const QColor COL_TEMPOSCALE_LINE = COL_GRAY0;
inline const QColor COL_OBJBEAT_PATH = COL_BLUE;
inline const QColor COL_OBJBEAT_FILL = COL_BLUE;
inline const QColor COL_RTSCALE_BACKR{QStringLiteral("#e0ffffff")};
inline const QColor COL_RTSCALE_LINE = COL_GRAY0;
inline const QColor COL_RTSCALE_DARK{QStringLiteral("#a0000000")};
inline const QColor COL_RTSCALE_TEXT = COL_BLACK;
inline const QColor COL_RTSCALE_SHADE{QStringLiteral("#20000000")};
inline const QColor COL_RECBEATS_LINE = COL_GRAY0;
inline const QColor COL_RECBEATS_BACKR{QStringLiteral("#ffffff")};
inline const QColor COL_RECBEATS_BEAT = COL_PRG;
inline const QColor COL_RECBEATS_PEN = COL_GRAY0;
inline const QColor COL_RECBEATS_TEXT{QStringLiteral("#ffffff")};
inline const QColor COL_UNDERZOOM_BACKR = COL_GRAY2;
inline const QColor COL_UNDERZOOM_BORDER = COL_GRAY0;
inline const QColor COL_HOVER_SHADE{QStringLiteral("#20000000")};
// The leading f0 is the alpha, 240 of 255: nearly opaque.
inline const QColor COL_SELECTION{QStringLiteral("#f0ffc600")};
inline const QColor COL_HELP_FIEDLS{QStringLiteral("#eff7ff")};
inline const QColor COL_VALID_BACKR{QStringLiteral("#c8ffc8")};
inline const QColor COL_INVALID_BACKR{QStringLiteral("#ffc8c8")};
inline const QColor COL_HINTDIFF_HOVER{QStringLiteral("#38ff0000")};
inline const QColor COL_WARNING_BACKGR{QStringLiteral("#fffa66")};
inline const QColor COL_WARNING_TEXT{QStringLiteral("#eb4655")};

// The colours that the style sheet reads as variables, under these names and in
// this order.
inline QVector<QPair<QString, QColor>> styleSheetColorVariables()
{
    // Each name is separate text, so renaming a constant does not rename its variable, and a new
    // constant reaches the style sheet only when it is added here. COL_BLUE, for example, is not
    // in the list. Some names begin with another one, as COL_PRG_L1 does with COL_PRG, so a lookup
    // has to compare whole names.
    return {
        {QStringLiteral("COL_PRG"), COL_PRG},
        {QStringLiteral("COL_PRG_TR1"), COL_PRG_TR1},
        {QStringLiteral("COL_PRG_TR2"), COL_PRG_TR2},
        {QStringLiteral("COL_PRG_L1"), COL_PRG_L1},
        {QStringLiteral("COL_PRG_L2"), COL_PRG_L2},
        {QStringLiteral("COL_PRG_L3"), COL_PRG_L3},
        {QStringLiteral("COL_PRG_L4"), COL_PRG_L4},
        {QStringLiteral("COL_PRG_D1"), COL_PRG_D1},
        {QStringLiteral("COL_GRAY0"), COL_GRAY0},
        {QStringLiteral("COL_GRAY1"), COL_GRAY1},
        {QStringLiteral("COL_GRAY2"), COL_GRAY2},
        {QStringLiteral("COL_GRAY3"), COL_GRAY3},
        {QStringLiteral("COL_GRAY4"), COL_GRAY4},
        {QStringLiteral("COL_GRAY5"), COL_GRAY5},
        {QStringLiteral("COL_GRAY6"), COL_GRAY6},
        {QStringLiteral("COL_GRAY2_TR"), COL_GRAY2_TR},
        {QStringLiteral("COL_WHITE_TR1"), COL_WHITE_TR1},
        {QStringLiteral("COL_BLACK"), COL_BLACK},
        {QStringLiteral("COL_UNDERZOOM_BACKR"), COL_UNDERZOOM_BACKR},
        {QStringLiteral("COL_UNDERZOOM_BORDER"), COL_UNDERZOOM_BORDER},
        {QStringLiteral("COL_HELP_FIEDLS"), COL_HELP_FIEDLS},
        {QStringLiteral("COL_WARNING_BACKGR"), COL_WARNING_BACKGR},
        {QStringLiteral("COL_WARNING_TEXT"), COL_WARNING_TEXT},
    };
}

// Help viewer: a Qt Assistant build installed beside the program. %1 of the start
// page is the program variant, %2 the help language.
inline const QString HELP_VIEWER_NAME = QStringLiteral("assistant");
// Both places of a marker are filled by one arg() call, as QString::arg replaces every occurrence
// of the lowest number; "light" and "de" give a page name ending in "-light-de.html".
inline const QString HELP_START_URL =
    QStringLiteral("qthelp://com.veltrano.vltTrellune-%1-%2/doc/vltTrellune-%1-%2.html");
// A relative path that ends in a space, the number 1 and "/doc"; its user has to put a base folder
// in front.
inline const QString HELP_COLLECTION_DIR =
    QStringLiteral("veltrano-software/Veltrano Marisco ") + QString::number(1) + QStringLiteral("/doc");

// GUI settings groups.
inline const QString SETTINGS_GRP_GUI = QStringLiteral("gui");
// The slash makes this a subgroup of "gui", so removing "gui" from a QSettings store removes this
// one too.
inline const QString SETTINGS_GRP_GUIDOCMANAGER = QStringLiteral("gui/guiDocManager");
// Full path from the top: opened inside an already open "gui" group it would become
// "gui/gui/mainWindow".
inline const QString SETTINGS_GRP_MAINWINDOW = QStringLiteral("gui/mainWindow");
inline const QString SETTINGS_GRP_VOICEWIDGET = QStringLiteral("gui/voiceWidget");
inline const QString SETTINGS_GRP_MAINWIDGETLIGHT = QStringLiteral("gui/mainWidgetLight");
inline const QString SETTINGS_GRP_DIALOGS = QStringLiteral("gui/dialogs");
