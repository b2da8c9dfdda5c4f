#pragma once
// A kernel whose progress requests are answered as a GUI would answer them,
// but by protocols that only keep records (the program's headless ones), and
// whose new-project request may be answered by a test's function; plus the
// recordings the document tests share.
#include "kernel/HeadlessWorkGroup.h"
#include "kernel/HeadlessWorkProt.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogContentInfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace testing::marisco {

class TestKernel
{
public:
    // cancelAt: "LOAD" cancels the load's protocol, a step name ("SPEC" ...
    // "ONSETS") that step of the work group, from its first report on.
    explicit TestKernel(const QString &cancelAt = QString());

    Kernel kernel;
    std::shared_ptr<const HeadlessWorkRecord> load;
    std::shared_ptr<const HeadlessWorkGroupRecord> group;
    // Called with the load's protocol when it is made (to watch its reports).
    std::function<void(HeadlessWorkProt *)> onLoadProt;
    // Answers the new-project request when set.
    std::function<void(RecogContentInfo &)> answer;
    int requests = 0;
};

// sox's plucked string, mono 44.1 kHz, one file per note (NAME-i.wav) joined
// end to end into NAME.wav; empty when sox failed. The pluck starts from
// noise: -R seeds it the same in every run.
QString pluckedSequence(const QString &dir, const QString &name, const QStringList &notes, double noteSec);
// A plucked melody, mono, 44.1 kHz (about 2.8 s): C4 E4 G4 C5 A4 F4 D4.
QString melodyRecording(const QString &dir);
// Plucked C3 held under C4 E4 G4 C5 (2 s, mono): both voices of the default
// preset are busy.
QString twoVoiceRecording(const QString &dir);

} // namespace testing::marisco
