#pragma once
// Answers the modal dialogs of the code under test, one after the other, from
// a timer running in their event loops, and records what each showed. A test
// queues one answer per dialog it expects; a dialog beyond the queue is
// recorded and cancelled, so that a missing answer fails the test instead of
// hanging it. The new-project dialog of a recording is accepted as proposed
// (the whole recording) and not recorded, unless a test turns that off.
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <queue>

namespace guiTest {

struct ShownDialog
{
    QString kind; // "box", "file" or "other"
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // File dialogs: the proposed file (absolute) and the filters.
    QString file;
    QStringList filters;
    // The dialog's class (CreateRecogDocDlg, QMessageBox, ...).
    QString className;
};

class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    ModalAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(10);
    }

    // Box answers: press the standard button.
    void pressButton(QMessageBox::StandardButton button)
    {
        m_answers.push([button](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                if (QAbstractButton *b = box->button(button))
                    b->click();
        });
    }
    // File dialog answers: choose the file (its proposal when empty).
    void chooseFile(const QString &file = QString())
    {
        m_answers.push([file](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            if (!dlg)
                return;
            if (!file.isEmpty())
                dlg->selectFile(file);
            QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        });
    }
    // Any other dialog: the answer does what it needs to.
    void answer(const Answer &a) { m_answers.push(a); }
    void cancel()
    {
        m_answers.push([](QWidget *w) {
            if (auto *dlg = qobject_cast<QDialog *>(w))
                dlg->reject();
        });
    }

    // false: the new-project dialog is answered and recorded like any other.
    void setAcceptNewProject(bool accept) { m_acceptNewProject = accept; }

    const QVector<ShownDialog> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    bool allAnswered() const { return m_answers.empty(); }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // Progress dialogs belong to the work that runs; they are not answered.
        if (!w || w == m_current || !w->isVisible() || w->inherits("QProgressDialog") ||
            w->inherits("BackgrWorkGroupDlg"))
            return;
        m_current = w;
        if (m_acceptNewProject && w->inherits("CreateRecogDocDlg")) {
            QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
            return;
        }
        m_shown.append(describe(w));
        if (m_answers.empty()) {
            if (auto *dlg = qobject_cast<QDialog *>(w))
                dlg->reject();
            return;
        }
        Answer answer = m_answers.front();
        m_answers.pop();
        answer(w);
    }

    static ShownDialog describe(QWidget *w)
    {
        ShownDialog d;
        d.title = w->windowTitle();
        d.className = QString::fromLatin1(w->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            d.kind = QStringLiteral("box");
            d.text = box->text();
            d.informativeText = box->informativeText();
            d.icon = box->icon();
            d.buttons = box->standardButtons();
            d.defaultButton = box->standardButton(box->defaultButton());
        } else if (auto *dlg = qobject_cast<QFileDialog *>(w)) {
            d.kind = QStringLiteral("file");
            const QStringList selected = dlg->selectedFiles();
            d.file = selected.isEmpty() ? QString() : selected.first();
            d.filters = dlg->nameFilters();
        } else {
            d.kind = QStringLiteral("other");
        }
        return d;
    }

    QTimer m_timer;
    QPointer<QWidget> m_current;
    std::queue<Answer> m_answers;
    QVector<ShownDialog> m_shown;
    bool m_acceptNewProject = true;
};

} // namespace guiTest
