#pragma once
// The bridge loaded with the recording test module, for the note sequencer's tests:
// what reaches the module is read from the recorder's log.
#include "TestSupport.h"
#include "VltTuneSupport.h"
#include "kernel/sound/CSoundSample.h"
#include "vltHelper/ScoreSound.h"

#include <gtest/gtest.h>

#include <memory>

class RecordedModule : public ::testing::Test
{
protected:
    static testing::marisco::VltTuneLibrary &recorderLibrary()
    {
        static testing::marisco::VltTuneLibrary lib(testing::marisco::vltTuneFakeDir());
        return lib;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_control.ok()) << recorderLibrary().errorString().toStdString();
        m_control.reset();
        m_bridge = std::make_unique<VltHelper::ScoreSound>("de");
        ASSERT_TRUE(m_bridge->init({testing::marisco::vltTuneFakeDir()}, false));
        m_control.reset();
    }

    // The module calls that change notes (23 and 83), in order.
    QStringList noteCalls() const
    {
        QStringList out;
        for (const QString &line : m_control.log())
            if (line.startsWith("23 ") || line.startsWith("83 "))
                out << line;
        return out;
    }

    testing::marisco::VltTuneRecorderControl m_control{recorderLibrary()};
    std::unique_ptr<VltHelper::ScoreSound> m_bridge;
};

// A note of a sound sample.
inline CSoundSampleNote sampleNote(int pitch, int id, int velocity = 80, int tuning = 0, int toneIndex = 0,
                                   double time = 0.0)
{
    CSoundSampleNote n;
    n.pitch = quint8(pitch);
    n.id = id;
    n.velocity = qint8(velocity);
    n.tuning = qint16(tuning);
    n.toneIndex = toneIndex;
    n.time = time;
    return n;
}

inline CSoundSample sample(std::initializer_list<CSoundSampleNote> notes)
{
    CSoundSample s;
    for (const CSoundSampleNote &n : notes)
        s.append(n);
    return s;
}
