// The sound output settings in a real settings store (an INI file of the test's
// own): defaults, which keys are written, what a damaged value reads as, and
// the automatic note latency.
#include "TestSupport.h"
#include "kernel/sound/SoundManagConfig.h"

#include <QHash>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Each access opens a settings object of its own on the same file and closes it again, so values
// pass through the stored text rather than through a shared object in memory.
class SoundManagConfigStore : public ::testing::Test
{
protected:
    void SetUp() override { m_path = testing::marisco::makeTempDir("soundconfig") + "/store.ini"; }

    void write(const SoundManagConfig &c)
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.beginGroup("kernel/soundManager");
        // serialize() works in both directions and may change the object it is called on, so the
        // constant argument is copied. The last parameter chooses writing with true and reading
        // with false.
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

    // Read without a group, so the keys come with their full path, as
    // "kernel/soundManager/config/waveOutDev".
    QStringList storedKeys()
    {
        QSettings s(m_path, QSettings::IniFormat);
        return s.allKeys();
    }

    // Goes past serialize() to place texts that it would not write itself. The path must match the
    // group and name used by write() and read().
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
    // Values equal to their default are left out as long as the store has no entry for them.
    write(c);
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(",").toStdString();
}

TEST_F(SoundManagConfigStore, ChangedValuesRoundTripAndOnlyTheyAreWritten)
{
    SoundManagConfig c;
    c.waveOutDev = "Ausgang 2";
    c.waveOutIFFTRate = 100;
    // 0 is a latency in its own right and must survive the round trip apart from the default -1,
    // which means automatic.
    c.midiOutLatMs = 0;
    write(c);
    EXPECT_EQ(read(), c);
    QStringList keys = storedKeys();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // keys.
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
    // Here the value equals the default but the key is already stored. Leaving it out as in a
    // fresh store would keep the old 350 in the file, and the next read would bring it back.
    c.waveOutLatMs = 200;
    c.waveOutDev.clear();
    write(c);
    EXPECT_EQ(read(), SoundManagConfig());
    QSettings s(m_path, QSettings::IniFormat);
    // A missing key would read as 0 here, so 200 shows that the default itself was written.
    EXPECT_EQ(s.value("kernel/soundManager/config/waveOutLatMs").toInt(), 200);
    EXPECT_EQ(s.value("kernel/soundManager/config/waveOutDev").toString(), QString());
}

// A stored text that is not a number keeps the default; the store's own
// conversion would give 0, a zero buffer or synthesis rate.
TEST_F(SoundManagConfigStore, ValueThatIsNotANumberKeepsTheDefault)
{
    putRaw("waveOutIFFTRate", "schnell");
    putRaw("waveOutBufLatMs", "");
    // A number stored as text is still converted, so only texts without a number fall back.
    putRaw("recordBeatsLatMs", "120");
    const SoundManagConfig c = read();
    EXPECT_EQ(c.waveOutIFFTRate, 50);
    EXPECT_EQ(c.waveOutBufLatMs, 200);
    EXPECT_EQ(c.recordBeatsLatMs, 120);
}

// Extreme stored values of every integer key: each reads as a value inside
// the key's range (a buffer of 90,000,000 ms, a synthesis rate of 1,000,000 or
// a smoothing width of 2^30 crashed or silenced the playback).
struct ExtremeCase
{
    // The key is the last part of the store's path and also picks the field to compare; stored is
    // the raw text put in the file.
    const char *key;
    const char *stored;
    int expected;
};

// GoogleTest finds this by the argument's type and prints the case as key=stored in its messages.
void PrintTo(const ExtremeCase &c, std::ostream *os)
{
    *os << c.key << "=" << c.stored;
}

// The base is already a test fixture, so only the parameter interface is added.
class SoundManagConfigExtremes : public SoundManagConfigStore, public ::testing::WithParamInterface<ExtremeCase>
{
};

TEST_P(SoundManagConfigExtremes, ReadIntoTheKeysRange)
{
    putRaw(GetParam().key, QString::fromLatin1(GetParam().stored));
    const SoundManagConfig c = read();
    // Connects the key's name with its field, so that one test body can serve every integer key.
    const QHash<QString, int> fields{{"waveOutBufLatMs", c.waveOutBufLatMs},
                                     {"waveOutIFFTRate", c.waveOutIFFTRate},
                                     {"waveOutPhaseCorrMode", c.waveOutPhaseCorrMode},
                                     {"waveOutPhaseCorrParam", c.waveOutPhaseCorrParam},
                                     {"waveOutLatMs", c.waveOutLatMs},
                                     {"midiOutLatMs", c.midiOutLatMs},
                                     {"recordBeatsLatMs", c.recordBeatsLatMs}};
    // An unknown key would read from the hash as 0, which several rows expect, and would pass
    // unnoticed.
    ASSERT_TRUE(fields.contains(GetParam().key));
    EXPECT_EQ(fields.value(GetParam().key), GetParam().expected);
    // The other keys keep their defaults.
    SoundManagConfig others = c;
    SoundManagConfig def;
    others.waveOutBufLatMs = def.waveOutBufLatMs;
    others.waveOutIFFTRate = def.waveOutIFFTRate;
    others.waveOutPhaseCorrMode = def.waveOutPhaseCorrMode;
    others.waveOutPhaseCorrParam = def.waveOutPhaseCorrParam;
    others.waveOutLatMs = def.waveOutLatMs;
    others.midiOutLatMs = def.midiOutLatMs;
    others.recordBeatsLatMs = def.recordBeatsLatMs;
    EXPECT_EQ(others, def);
    // Reading what was read changes nothing.
    SoundManagConfig again = c;
    // Clamping must be stable: values that came out of a read already lie in range and may not
    // move again.
    again.clampToRanges();
    EXPECT_EQ(again, c);
}

// Per key: 0, -1, 2^30, 2^31 - 1, -2^31, numbers beyond int (the nearer end)
// and beyond 64 bits, and NaN (a text that is no whole number keeps the
// default).
std::vector<ExtremeCase> extremeCases()
{
    // One row per key; each column is the value expected for one stored text, so the loop below
    // needs no rule of its own.
    struct Key
    {
        const char *key;
        int zero, minusOne, big, intMax, intMin, def;
    };
    // Out-of-range numbers mostly go to the nearer end: a waveOutBufLatMs of 0 gives 50, one of
    // 2^30 gives 2000. waveOutPhaseCorrMode differs, as -1 gives its default 2 and not the lower
    // end 0. For midiOutLatMs -1 is valid and stays.
    const Key keys[] = {
        {"waveOutBufLatMs", 50, 50, 2000, 2000, 50, 200},
        {"waveOutIFFTRate", 10, 10, 1000, 1000, 10, 50},
        {"waveOutPhaseCorrMode", 0, 2, 2, 2, 2, 2},
        {"waveOutPhaseCorrParam", 0, 0, 32, 32, 0, 1},
        {"waveOutLatMs", 0, 0, 5000, 5000, 0, 200},
        {"midiOutLatMs", 0, -1, 5000, 5000, -1, -1},
        {"recordBeatsLatMs", 0, 0, 5000, 5000, 0, 80},
    };
    std::vector<ExtremeCase> out;
    for (const Key &k : keys) {
        out.push_back({k.key, "0", k.zero});
        out.push_back({k.key, "-1", k.minusOne});
        out.push_back({k.key, "1073741824", k.big});
        out.push_back({k.key, "2147483647", k.intMax});
        out.push_back({k.key, "-2147483648", k.intMin});
        // One more than the largest int. Cut to 32 bits it would turn negative and land at the
        // lower end, while the upper end is expected.
        out.push_back({k.key, "2147483648", k.intMax});
        out.push_back({k.key, "-99999999999", k.intMin});
        // Too long even for 64 bits, so it counts as unreadable and gives the default, not the
        // upper end.
        out.push_back({k.key, "99999999999999999999", k.def});
        out.push_back({k.key, "nan", k.def});
    }
    // The values of the reports: a ring of 90,000,000 ms, a buffer of
    // 2,000,000,000 or -5 ms, a rate of 1,000,000 blocks per second.
    out.push_back({"waveOutBufLatMs", "90000000", 2000});
    out.push_back({"waveOutBufLatMs", "2000000000", 2000});
    out.push_back({"waveOutBufLatMs", "-5", 50});
    out.push_back({"waveOutIFFTRate", "1000000", 1000});
    out.push_back({"midiOutLatMs", "-7", -1});
    // The middle mode is valid and must be kept, although a negative one is replaced by 2.
    out.push_back({"waveOutPhaseCorrMode", "1", 1});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Stored, SoundManagConfigExtremes, ::testing::ValuesIn(extremeCases()),
                         [](const ::testing::TestParamInfo<ExtremeCase> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // minus sign becomes an m: "waveOutLatMs_m1". Key and stored text
                             // together keep the names distinct.
                             QString name = QString("%1_%2").arg(info.param.key, info.param.stored);
                             name.replace('-', 'm');
                             return name.toStdString();
                         });

// Asks the range table itself. A default outside its range would be changed by the clamping, and a
// fresh store would no longer equal a default object.
TEST(SoundManagConfigRanges, EveryIntegerKeyHasOneAndTheDefaultsLieInside)
{
    const SoundManagConfig def;
    const std::pair<const char *, int> keys[] = {
        {"waveOutBufLatMs", def.waveOutBufLatMs},       {"waveOutIFFTRate", def.waveOutIFFTRate},
        {"waveOutPhaseCorrMode", def.waveOutPhaseCorrMode}, {"waveOutPhaseCorrParam", def.waveOutPhaseCorrParam},
        {"waveOutLatMs", def.waveOutLatMs},             {"midiOutLatMs", def.midiOutLatMs},
        {"recordBeatsLatMs", def.recordBeatsLatMs}};
    for (const auto &k : keys) {
        SoundManagConfig::Range r{};
        ASSERT_TRUE(SoundManagConfig::range(k.first, r)) << k.first;
        EXPECT_LE(r.min, k.second) << k.first;
        EXPECT_GE(r.max, k.second) << k.first;
    }
    SoundManagConfig::Range r{};
    // The device name is a text and has no range, so it is answered like an unknown key.
    EXPECT_FALSE(SoundManagConfig::range("waveOutDev", r));
    EXPECT_FALSE(SoundManagConfig::range("nonsense", r));
}

struct LatencyCase
{
    // Negative values mean automatic, also ones other than -1; 0 and above are taken as they are.
    int midiOutLatMs;
    const char *device;
    int expectMs;
};

class SoundManagConfigLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// No store is involved: the result follows from the configured value and the device name alone.
TEST_P(SoundManagConfigLatency, MidiLatencyByDevice)
{
    SoundManagConfig c;
    c.midiOutLatMs = GetParam().midiOutLatMs;
    EXPECT_EQ(c.midiLatencyMs(QString::fromUtf8(GetParam().device)), GetParam().expectMs);
}

// In automatic mode two exact device names give 190 ms and the others 50. Different case or a
// trailing space is already another name, and an explicit 0 or 300 wins over the device.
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
