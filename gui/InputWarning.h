#pragma once
// The GUI's marker of a bad entry in a form: a light red background and the
// reason as tool tip, both gone again once the entry is fine. GUI thread only.
#include <QString>

class QWidget;

// The text becomes the widget's tool tip; a non-empty text marks the widget,
// an empty one clears the mark.
void setInputWarning(QWidget *widget, const QString &text);
// true: background "#ffc8c8"; false: the widget's style sheet is cleared.
void markInputWarning(QWidget *widget, bool marked);
