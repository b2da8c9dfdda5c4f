#pragma once
// Runs the analysis tool beside the test binary, as a user would, and keeps what
// it printed and its exit code.
#include <QStringList>

#include "TestSupport.h"

using testing::marisco::ToolRun;

inline ToolRun analyze(const QStringList &args)
{
    return testing::marisco::runBuiltTool("marisco-analyze", args);
}
