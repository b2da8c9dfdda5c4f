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

} // namespace testing::marisco
