#pragma once
// A recognition document made from a recording as a new project is made
// (no GUI answers, no progress displays), for tests that look at what the
// analysis found.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/VoicePresetTable.h"

#include <QString>
#include <QThreadPool>

#include <memory>

namespace testing::marisco {

// The new project of the recording in the time signature with the voices of
// the preset; null with the message when the creation failed.
std::unique_ptr<RecogDoc> newProject(const QString &recording, QString *error,
                                     const CMusicTime &timeSignature = CMusicTime(4, 4),
                                     int preset = VOICE_PRESET_DEFAULT);

// Sets the size of Qt's global pool and restores it however the test ends.
struct PoolThreads
{
    int saved = QThreadPool::globalInstance()->maxThreadCount();
    explicit PoolThreads(int n) { QThreadPool::globalInstance()->setMaxThreadCount(n); }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
    PoolThreads(const PoolThreads &) = delete;
    PoolThreads &operator=(const PoolThreads &) = delete;
};

} // namespace testing::marisco
