#pragma once
// Two-way binding of form controls to the variables of a settings record. Binding
// a control writes its variable into it; every change the user makes is written
// back at once, reported with si_guiChanged(control) and followed by updateGui,
// which rewrites every bound control and ends with si_updateGui(). The owner
// keeps everything that depends on several fields in one slot on si_updateGui.
// The variables belong to the owner and must outlive the binding; a control that
// is deleted first leaves the binding. GUI thread only.
#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTextEdit;

namespace VltHelper {

class ColorButton;
class QDoubleSpinBoxX;
class QSliderX;
class QSpinBoxX;

class GuiDataSync : public QObject
{
    Q_OBJECT
public:
    // Exactly one variable pointer is set.
    struct ButtonGroupBinding
    {
        int *intVar = nullptr;
        bool *boolVar = nullptr;
        int idOffset = 0;
        // The bits of the int this group shows (0: the whole int), so that several
        // groups can share one int.
        int mask = 0;
    };
    struct CheckBoxBinding
    {
        int *intVar = nullptr;
        bool *boolVar = nullptr;
        bool leaveTristate = true;
        bool invert = false;
        int mask = 0;
    };

    explicit GuiDataSync(QObject *parent = nullptr);

    void addSpinBox(QSpinBox *box, int *var);
    void addSpinBoxShort(QSpinBox *box, qint16 *var);
    void addDoubleSpinBox(QDoubleSpinBox *box, double *var);
    void addDoubleSpinBoxX(QDoubleSpinBoxX *box, double *var);
    void addSpinBoxX(QSpinBoxX *box, int *var);
    void addSlider(QSlider *slider, int *var);
    void addSliderX(QSliderX *slider, int *var);
    // The item whose data (Qt::UserRole) equals the int, else the int as index.
    void addComboBox(QComboBox *box, int *var);
    // Index 1 is true, 0 false.
    void addComboBoxBool(QComboBox *box, bool *var);
    void addComboBoxText(QComboBox *box, QString *var);
    void addListBox(QListWidget *list, QString *var);
    // The checked id is idOffset + (value & mask), or idOffset + value for mask 0.
    void addButtonGroup(QButtonGroup *group, int *var, int idOffset = 0, int mask = 0);
    // Id 1 is true, 0 false.
    void addButtonGroupBool(QButtonGroup *group, bool *var);
    void addCheckBox(QCheckBox *box, bool *var, bool invert = false);
    // Mask 0: the int is the tri-state value (-1 partly checked); otherwise the box
    // is checked when any of the mask bits is set.
    void addCheckBoxInt(QCheckBox *box, int *var, int mask = 0, bool invert = false);
    void addColorButton(ColorButton *button, QColor *var);
    // The HTML text.
    void addTextEdit(QTextEdit *edit, QString *var);
    void addPlainTextEdit(QPlainTextEdit *edit, QString *var);
    void addLineEdit(QLineEdit *edit, QString *var);

public slots:
    // Writes every variable into its control (signals blocked), then emits si_updateGui.
    void updateGui();
    // For an owner that changed a bound variable itself; call updateGui after it.
    void emitGuiChanged(QObject *item);

signals:
    void si_guiChanged(QObject *pItem);
    void si_updateGui();

private slots:
    void on_spinBox_valueChanged(int);
    void on_spinBox_valueChanged_short(int);
    void on_doubleSpinBox_valueChanged(double);
    void on_doubleSpinBoxX_value3Changed(double);
    void on_spinBoxX_value3Changed(int);
    void on_slider_valueChanged(int);
    void on_sliderX_value3Changed(int);
    void on_comboBox_currentIndexChanged(int);
    void on_comboBox_currentIndexChanged_bool(int);
    void on_comboBox_currentTextChanged(const QString &);
    void on_listBox_currentTextChanged(const QString &);
    void on_buttonGroup_buttonClicked(int);
    void on_checkBox_stateChanged(int);
    void on_colorButton_colorChanged(QColor);
    void on_textEdit_textChanged();
    void on_plainTextEdit_textChanged();
    void on_lineEdit_textChanged(const QString &);
    void on_controlDestroyed(QObject *control);

private:
    template <typename Binding>
    using Map = QMap<QObject *, Binding>;

    template <typename Control, typename Binding, typename Signal, typename Slot>
    void bind(Map<Binding> &map, Control *control, const Binding &binding, Signal signal, Slot slot);
    template <typename Control, typename Binding>
    void fromControl(Map<Binding> &map);
    template <typename Control, typename Binding>
    static void toControls(const Map<Binding> &map);

    // One map per control kind, in the order updateGui writes them.
    Map<int *> m_spinBoxes;
    Map<qint16 *> m_spinBoxesShort;
    Map<double *> m_doubleSpinBoxes;
    Map<double *> m_doubleSpinBoxesX;
    Map<int *> m_spinBoxesX;
    Map<int *> m_sliders;
    Map<int *> m_slidersX;
    Map<int *> m_comboBoxes;
    Map<bool *> m_comboBoxesBool;
    Map<QString *> m_comboBoxesText;
    Map<QString *> m_listBoxes;
    Map<ButtonGroupBinding> m_buttonGroups;
    Map<CheckBoxBinding> m_checkBoxes;
    Map<QColor *> m_colorButtons;
    Map<QString *> m_textEdits;
    Map<QString *> m_plainTextEdits;
    Map<QString *> m_lineEdits;
};

} // namespace VltHelper
