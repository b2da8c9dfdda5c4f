#pragma once
// Message boxes of the program's own windows. GUI thread only.
#include <QMessageBox>
#include <QString>

class QCheckBox;
class QWidget;

// A modal box. With text1 == "" the box takes text2 as its title and text3 as its
// main text (the two-text form); otherwise text1 is the title, text2 the main text
// and text3 the informative text. Save and Discard read "&Speichern" and
// "&Verwerfen". Returns the standard button that closed the box.
int msgBoxHelper(QWidget *parent, QMessageBox::Icon icon, const QString &text1, const QString &text2,
                 const QString &text3, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QCheckBox *checkBox = nullptr);

int msgBoxCritical(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QCheckBox *checkBox = nullptr);
int msgBoxInformation(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                      QCheckBox *checkBox = nullptr);
int msgBoxQuestion(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel,
                   QMessageBox::StandardButton defaultButton = QMessageBox::Cancel, QCheckBox *checkBox = nullptr);
int msgBoxWarning(QWidget *parent, const QString &text1, const QString &text2, const QString &text3,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QCheckBox *checkBox = nullptr);
