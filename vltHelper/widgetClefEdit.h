#pragma once
// The clef editor: a staff preview with the clef and middle C, drop-down buttons
// for the clef's form, line and octave shift, and the clef's name. Codes are clef
// bytes (see Clef); they are taken modulo 256, so 152 and -104 are the same clef,
// and the signals carry them as 0..255. GUI thread only.
#include "Clef.h"

#include <QWidget>

#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QToolButton;

namespace VltHelper {

class ToolBarMenu;
class myToolButton;
class widgetnotelines;

class widgetClefEdit : public QWidget
{
    Q_OBJECT

public:
    enum Part { partForm = 0, partLine = 1, partOctave = 2 };

    // layoutMode: this program uses 2 (preview and details side by side, the name
    // below); every mode builds that layout.
    explicit widgetClefEdit(QWidget *parent = nullptr, int layoutMode = 2);
    ~widgetClefEdit() override;

    // The chosen clef (0 until the first setClef).
    Clef clef() const { return m_currentCode; }
    void setClef(int code, bool temporary = false);

    // The groups of a quick-choice bar built for this editor (createClefToolbar).
    void setButtonGroups(QButtonGroup *quick, QButtonGroup *more);

    widgetnotelines *preview() const { return m_preview; }
    QToolButton *partButton(Part part) const { return m_partButtons[part]; }
    myToolButton *formButton(int form) const;
    myToolButton *lineButton(int line) const;
    myToolButton *octaveButton(int octave) const;
    QLabel *nameLabel() const { return m_nameLabel; }
    QCheckBox *invisibleBox() const { return m_invisibleBox; }

signals:
    void si_clefChanged(int code);
    void si_clefChanged(int code, int invisible);
    void si_clefDoubleClicked();

public slots:
    void setClefFromButton();
    void acceptSelectedClef();
    void setClefFormFromButton();
    void setClefPosFromButton();
    void setClefOctFromButton();
    void chkInvisible_stateChanged(int state);
    void setClefFromAction();
    void setTemporaryClefFromAction();
    void setTemporaryClefFromButton();
    void hideTemporaryClef();

private:
    template<size_t N>
    void buildPart(Part part, std::array<myToolButton *, N> &buttons, const int (&codes)[N], bool withStaff);
    void showPart(Part part, myToolButton *const *buttons, int count, int value);
    void showNoClef(bool several);
    void checkQuickButtons(int code);
    int shownCode() const;
    int senderCode() const;
    void changeBits(int mask, int bits);

    widgetnotelines *m_preview = nullptr;
    std::array<QToolButton *, 3> m_partButtons{};
    std::array<myToolButton *, 5> m_formButtons{};
    std::array<myToolButton *, 5> m_lineButtons{};
    std::array<myToolButton *, 3> m_octaveButtons{};
    std::array<std::unique_ptr<ToolBarMenu>, 3> m_partMenus;
    std::array<QButtonGroup *, 3> m_partGroups{};
    QButtonGroup *m_quickGroup = nullptr;
    QButtonGroup *m_moreGroup = nullptr;
    QLabel *m_nameLabel = nullptr;
    QCheckBox *m_invisibleBox = nullptr;
    Clef m_currentCode{0};
    Clef m_temporaryCode{0};
    bool m_temporaryShown = false;
};

} // namespace VltHelper
