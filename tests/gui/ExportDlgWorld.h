#pragma once
// What the export dialog and page preview tests share: one kernel (the score
// library the export builds with) and one recognition document made from a
// plucked melody, both made once per test binary, and a helper that answers
// the next modal box or dialog from a timer.
#include "DocTestSupport.h"
#include "ModalAnswer.h"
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

} // namespace testing::marisco
