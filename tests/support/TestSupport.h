#pragma once
// Helpers shared by the tests: scratch folders in the build tree and
// fixtures made at test time with the command-line tools (sox, lame, ffmpeg).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {
namespace marisco {

// Root of the scratch area ($MARISCO_TEST_TMP, or build/testtmp).
QString testTempRoot();

// A fresh, empty folder below the scratch root, unique per call.
QString makeTempDir(const QString &tag);

// Runs a program and waits for it; returns true on exit code 0.
// On failure the program's output lands in *output when given. sox runs in
// repeatable mode (-R), so its noise and plucks are the same on every run.
bool runTool(const QString &program, const QStringList &args, QString *output = nullptr,
             int timeoutMs = 120000);

// What one of the program's own tools (build/bin, beside the test) did.
struct ToolRun
{
    int code = -1; // -1: did not finish in time
    QByteArray out, err;
};
ToolRun runBuiltTool(const QString &tool, const QStringList &args, int timeoutMs = 60000);

// True when the program is on PATH.
bool haveTool(const QString &program);

// Bytes from a list of hex pairs ("01 ff 3a"), for hand-written golden layouts.
QByteArray hexBytes(const char *hex);

// Path of a file below the source tree's tests/data.
QString testDataPath(const QString &name);

// A plucked C4 E4 G4 C5, half a second each, mono, 44.1 kHz, 2 s, as
// dir/tune.wav; empty when sox failed.
QString pluckedTune(const QString &dir);

} // namespace marisco
} // namespace testing
