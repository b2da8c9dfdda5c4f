/*
 * Answers a kernel's requests without a GUI and makes the plucked recordings for the document
 * tests. The TestKernel constructor connects handlers that write their answers into the signals'
 * reference arguments and keep the records for the test to read later. The recording functions
 * build on pluckedSequence() and hand back a path, or an empty string as soon as one sox call
 * fails, so callers check for that before going on.
 */
#include "DocTestSupport.h"

#include "kernel/recogDoc/RecogDocCom.h"

#include "TestSupport.h"

namespace testing::marisco {

TestKernel::TestKernel(const QString &cancelAt)
{
    QObject::connect(&kernel, &Kernel::si_createBackgrWorkProt, &kernel,
                     [this, cancelAt](const QString &text, CBackgrWorkProt *&prot) {
                         auto *p = new HeadlessWorkProt(QString(), text, cancelAt == "LOAD");
                         load = p->record();
                         // The test's function sees the protocol before the kernel does, so it
                         // misses no report.
                         if (onLoadProt)
                             onLoadProt(p);
                         prot = p;
                     });
    QObject::connect(&kernel, &Kernel::si_createBackgrWorkGroup, &kernel,
                     [this, cancelAt](const QString &text, CBackgrWorkGroup *&g) {
                         auto *p = new HeadlessWorkGroup(text, cancelAt);
                         group = p->record();
                         g = p;
                     });
    QObject::connect(kernel.recogDocCom(), &RecogDocCom::si_createFromAudioFile, &kernel,
                     [this](RecogContentInfo &info) {
                         // Counted even when no answer is set; the info then goes back as it came.
                         ++requests;
                         if (answer)
                             answer(info);
                     });
}

QString pluckedSequence(const QString &dir, const QString &name, const QStringList &notes, double noteSec)
{
    QStringList parts;
    for (int i = 0; i < notes.size(); ++i) {
        // The index in the name keeps a repeated note from overwriting an earlier part.
        parts << dir + QString("/%1-%2.wav").arg(name).arg(i);
        if (!runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", parts.last(), "synth",
                             QString::number(noteSec), "pluck", notes[i]}))
            return QString();
    }
    const QString wav = dir + "/" + name + ".wav";
    return runTool("sox", parts + QStringList{wav}) ? wav : QString();
}

QString melodyRecording(const QString &dir)
{
    return pluckedSequence(dir, "melody", {"C4", "E4", "G4", "C5", "A4", "F4", "D4"}, 0.4);
}

QString twoVoiceRecording(const QString &dir)
{
    const QString upper = pluckedSequence(dir, "upper", {"C4", "E4", "G4", "C5"}, 0.5);
    const QString lower = dir + "/lower.wav", wav = dir + "/twovoices.wav";
    // The lower tone's 2 seconds match the upper voice's four notes of 0.5 s; change both
    // together.
    if (upper.isEmpty()
        || !runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", lower, "synth", "2", "pluck", "C3"})
        || !runTool("sox", {"-m", upper, lower, wav}))
        return QString();
    return wav;
}

} // namespace testing::marisco
