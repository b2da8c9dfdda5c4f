// The sound output settings in a real settings store (an INI file of the test's
// own): defaults, which keys are written, what a damaged value reads as, and
// the automatic note latency.
#include "TestSupport.h"
#include "kernel/sound/SoundManagConfig.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

class SoundManagConfigStore : public ::testing::Test
{
protected:
    void SetUp() override { m_path = testing::marisco::makeTempDir("soundconfig") + "/store.ini"; }

    void write(const SoundManagConfig &c)
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.beginGroup("kernel/soundManager");
        SoundManagConfig copy = c;
        copy.serialize(s, "config", true);
        s.endGroup();
    }

    SoundManagConfig read()
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.beginGroup("kernel/soundManager");
        SoundManagConfig c;
        c.midiOutLatMs = 12345; // reading must start from the defaults
        c.serialize(s, "config", false);
        s.endGroup();
        return c;
    }

    QStringList storedKeys()
    {
        QSettings s(m_path, QSettings::IniFormat);
        return s.allKeys();
    }

    void putRaw(const QString &key, const QVariant &v)
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.setValue("kernel/soundManager/config/" + key, v);
    }

    QString m_path;
};

TEST_F(SoundManagConfigStore, FreshStoreGivesDefaultsAndSavingThemWritesNothing)
{
    const SoundManagConfig c = read();
    EXPECT_EQ(c, SoundManagConfig());
    EXPECT_EQ(c.waveOutDev, QString());
    EXPECT_EQ(c.waveOutBufLatMs, 200);
    EXPECT_EQ(c.waveOutIFFTRate, 50);
    EXPECT_EQ(c.waveOutPhaseCorrMode, 2);
    EXPECT_EQ(c.waveOutPhaseCorrParam, 1);
    EXPECT_EQ(c.waveOutLatMs, 200);
    EXPECT_EQ(c.midiOutLatMs, -1);
    EXPECT_EQ(c.recordBeatsLatMs, 80);
    write(c);
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(",").toStdString();
}

TEST_F(SoundManagConfigStore, ChangedValuesRoundTripAndOnlyTheyAreWritten)
{
    SoundManagConfig c;
    c.waveOutDev = "Ausgang 2";
    c.waveOutIFFTRate = 100;
    c.midiOutLatMs = 0;
    write(c);
    EXPECT_EQ(read(), c);
    QStringList keys = storedKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"kernel/soundManager/config/midiOutLatMs",
                                 "kernel/soundManager/config/waveOutDev",
                                 "kernel/soundManager/config/waveOutIFFTRate"}));
}

TEST_F(SoundManagConfigStore, AKeyOnceWrittenFollowsItsValueBackToTheDefault)
{
    SoundManagConfig c;
    c.waveOutLatMs = 350;
    c.waveOutDev = "X";
    write(c);
    c.waveOutLatMs = 200;
    c.waveOutDev.clear();
    write(c);
    EXPECT_EQ(read(), SoundManagConfig());
    QSettings s(m_path, QSettings::IniFormat);
    EXPECT_EQ(s.value("kernel/soundManager/config/waveOutLatMs").toInt(), 200);
    EXPECT_EQ(s.value("kernel/soundManager/config/waveOutDev").toString(), QString());
}

// A stored text that is not a number keeps the default; the store's own
// conversion would give 0, a zero buffer or synthesis rate.
TEST_F(SoundManagConfigStore, ValueThatIsNotANumberKeepsTheDefault)
{
    putRaw("waveOutIFFTRate", "schnell");
    putRaw("waveOutBufLatMs", "");
    putRaw("recordBeatsLatMs", "120");
    const SoundManagConfig c = read();
    EXPECT_EQ(c.waveOutIFFTRate, 50);
    EXPECT_EQ(c.waveOutBufLatMs, 200);
    EXPECT_EQ(c.recordBeatsLatMs, 120);
}

struct LatencyCase
{
    int midiOutLatMs;
    const char *device;
    int expectMs;
};

class SoundManagConfigLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(SoundManagConfigLatency, MidiLatencyByDevice)
{
    SoundManagConfig c;
    c.midiOutLatMs = GetParam().midiOutLatMs;
    EXPECT_EQ(c.midiLatencyMs(QString::fromUtf8(GetParam().device)), GetParam().expectMs);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SoundManagConfigLatency,
    ::testing::Values(LatencyCase{-1, "MIDI: Microsoft GS Wavetable Synth", 190},
                      LatencyCase{-1, "MIDI: Microsoft MIDI Mapper", 190},
                      LatencyCase{-1, "MIDI: microsoft midi mapper", 50},
                      LatencyCase{-1, "MIDI: Microsoft GS Wavetable Synth ", 50},
                      LatencyCase{-1, "FluidSynth: PulseAudio", 50}, LatencyCase{-1, "", 50},
                      LatencyCase{-7, "MIDI: Microsoft MIDI Mapper", 190},
                      LatencyCase{0, "MIDI: Microsoft GS Wavetable Synth", 0}, LatencyCase{0, "", 0},
                      LatencyCase{300, "FluidSynth: PulseAudio", 300}));

} // namespace
