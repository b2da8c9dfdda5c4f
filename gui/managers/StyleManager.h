#pragma once
// The program's look: the application font, the highlight colours, the proxy
// style VltStyle and the style sheet, a resource written in a small macro
// language (named values, IF(...)/ENDIF blocks, EVAL(...) and INT(...) computed by
// a script engine). A hidden editor (Ctrl+Alt+Shift+Y) shows the source and the
// expanded sheet and applies an edited source at run time. GUI thread only.
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

class EditStyleDlg;
class IconManager;
class QAction;

class StyleManager : public QObject
{
    Q_OBJECT
public:
    // Enters itself into the owner's guarded pointer first. The icon manager must
    // exist already: the style and the sheet's sizes come from it.
    StyleManager(QPointer<StyleManager> *guardedPtr, IconManager *iconManager);
    ~StyleManager() override;

    // 0: the editor action; nullptr for other indexes.
    QAction *action(int index) const;
    QString styleSheetSource() const { return m_styleSheetSource; }
    // Closes the editor when it is open.
    void closeEditDlg();
    EditStyleDlg *editDlg() const { return m_editDlg; }

    // What the macros are computed from; a later apply sees changed values.
    struct MacroInput
    {
        QSize normalIconSize, toolBarIconSize, largeToolBarIconSize, largeIconSize;
        double scaleFactor = 1.0;
        QFont font;
        qreal devicePixelRatio = 1.0;
        bool bigSur = false;
    };
    using MacroTable = QVector<QPair<QString, QString>>;
    // The macro table, longest names first, names of equal length in ascending order.
    static MacroTable macroTable(const MacroInput &input);
    // The macro language expanded into a Qt style sheet.
    static QString expandStyleSheet(const QString &source, const MacroTable &macros);
    // The position of the ")" that closes a bracket opened just before start; -1
    // when there is none.
    static int findClosingBracket(QString s, int nStartPos);
    // The built-in sheet (":/gui/managers/styleManager/style.css", UTF-8).
    static QString builtInStyleSheetSource();

    MacroInput currentMacroInput() const;

public slots:
    void on_editStyle();
    void on_editDlgApply();
    void createActions();
    // Stores the source, expands it with the macros of now and makes the result the
    // application's style sheet.
    void applyStyleSheet(QString sStyle0);
    // The application font from the system's general font.
    void fixQtBug22572();

private:
    QVector<QAction *> m_actions;
    QString m_styleSheetSource;
    EditStyleDlg *m_editDlg = nullptr;
    QPointer<IconManager> m_iconManager;
    QRect m_editDlgGeometry;
};
