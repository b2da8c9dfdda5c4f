/*
 * Builds each box in msgBoxHelper, which blocks in exec until the user answers. The four named
 * variants pass their arguments on unchanged and differ only in the icon, so a change to layout,
 * button texts or check box handling belongs in the helper.
 */
#include "ToolsMsgBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>

int msgBoxHelper(QWidget *parent, QMessageBox::Icon icon, const QString &text1, const QString &text2,
                 const QString &text3, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton, QCheckBox *checkBox)
{
    QMessageBox box(parent);
    box.setIcon(icon);
    // ("", "Export", "Done") gives the title "Export" and the text "Done", with no informative
    // text.
    if (text1.isEmpty()) {
        box.setWindowTitle(text2);
        box.setText(text3);
    } else {
        box.setWindowTitle(text1);
        box.setText(text2);
        if (!text3.isEmpty())
            box.setInformativeText(text3);
    }
    box.setStandardButtons(buttons);
    // The default button must already be in the box, so this follows setStandardButtons. NoButton
    // leaves the choice to Qt.
    box.setDefaultButton(defaultButton);
    if (checkBox)
        box.setCheckBox(checkBox);
    // button() returns null for a button the box lacks, hence the flag test. Only the label
    // changes; the result is still Save.
    if (buttons.testFlag(QMessageBox::Save))
        box.button(QMessageBox::Save)->setText(QCoreApplication::translate("Tools_msgBoxHelper", "&Speichern"));
    if (buttons.testFlag(QMessageBox::Discard))
        box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("Tools_msgBoxHelper", "&Verwerfen"));
    // Esc or closing the window counts as the escape button: with Ok and Cancel the result is
    // Cancel.
    const int result = box.exec();
    // The caller keeps its check box: take it out before the box is destroyed.
    if (checkBox)
        box.setCheckBox(nullptr);
    return result;
}

int msgBoxCritical(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                   QCheckBox *checkBox)
{
    return msgBoxHelper(parent, QMessageBox::Critical, text1, text2, text3, buttons, defaultButton, checkBox);
}

int msgBoxInformation(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                      QCheckBox *checkBox)
{
    return msgBoxHelper(parent, QMessageBox::Information, text1, text2, text3, buttons, defaultButton, checkBox);
}

int msgBoxQuestion(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                   QCheckBox *checkBox)
{
    // Compare the result with a button value, not as a bool: Cancel is nonzero too.
    return msgBoxHelper(parent, QMessageBox::Question, text1, text2, text3, buttons, defaultButton, checkBox);
}

int msgBoxWarning(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                  QCheckBox *checkBox)
{
    return msgBoxHelper(parent, QMessageBox::Warning, text1, text2, text3, buttons, defaultButton, checkBox);
}
