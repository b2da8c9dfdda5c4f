#pragma once
// What the export dialog and page preview tests share: one kernel (the score
// library the export builds with) and one recognition document made from a
// plucked melody, both made once per test binary, and a helper that answers
// the next modal box or dialog from a timer.
#include "DocTestSupport.h"
#include "NewProject.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing::marisco {

class ExportDlgWorld
{
public:
    // The shared document; null (with the reason in error()) when it could
    // not be made.
    static RecogDoc *doc();
    static QString error();

    ExportDlgWorld();
    ~ExportDlgWorld();

private:
    static ExportDlgWorld &get();
    std::unique_ptr<TestKernel> m_kernel;
    std::unique_ptr<RecogDoc> m_doc;
    QString m_error;
};

// While it lives, answers the first modal widget of type W that shows up
// (found from a timer while the caller runs a modal loop) with answer, which
// must close it. Leaving the scope ends the watch, so a box that never comes
// is not answered in a later test.
class ModalAnswerer
{
public:
    template <typename W>
    static std::unique_ptr<ModalAnswerer> next(std::function<void(W *)> answer)
    {
        auto a = std::unique_ptr<ModalAnswerer>(new ModalAnswerer);
        ModalAnswerer *self = a.get();
        QObject::connect(&self->m_timer, &QTimer::timeout, [self, answer] {
            if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
                self->m_timer.stop();
                self->m_answered = true;
                answer(w);
            }
        });
        self->m_timer.start(10);
        return a;
    }
    bool answered() const { return m_answered; }

private:
    ModalAnswerer() = default;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace testing::marisco
