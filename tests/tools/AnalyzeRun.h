#pragma once
// Runs build/bin/marisco-analyze (beside the test binary) and collects its exit
// code and output; code -1 when it did not finish in time.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "TestSupport.h"

using testing::marisco::ToolRun;

inline ToolRun analyze(const QStringList &args, int timeoutMs = 60000)
{
    return testing::marisco::runBuiltTool("marisco-analyze", args, timeoutMs);
}

// The one JSON object a run printed on stdout (--json); empty when there is none.
inline QJsonObject jsonOut(const ToolRun &r)
{
    return QJsonDocument::fromJson(r.out).object();
}
