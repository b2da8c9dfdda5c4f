#pragma once
// Answers a modal dialog that the code under test runs with exec(): a timer
// of the event loop that exec() spins looks for the active modal widget of
// the wanted class and hands it to the answer once.
#include <QApplication>
#include <QTimer>

#include <functional>

template <typename Dialog>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                m_timer.stop();
                ++m_answered;
                m_answer(dialog);
            }
        });
        m_timer.start();
    }
    // How many dialogs it answered (0 or 1).
    int answered() const { return m_answered; }

private:
    std::function<void(Dialog *)> m_answer;
    QTimer m_timer;
    int m_answered = 0;
};
