/*
 * Turns a list of notes into audio and measures how well a list of detected notes agrees with it.
 * The notes become a one-track MIDI file, which fluidsynth plays into a WAVE file. For the
 * comparison they are reduced to onset and frequency, then paired with the detected ones. Failures
 * come back as false or empty bytes, with a text in *error if the caller gave one.
 */
#include "RenderSupport.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace testing {
namespace marisco {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Highest byte first, as MIDI files require: 500000 in three bytes gives 07 A1 20.
void putBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// MIDI's variable-length quantity: seven bits per byte, high bit set on all but the last.
void putVarLen(QByteArray &out, quint32 value)
{
    // Five groups of seven bits are enough for 32 bits. The groups are found lowest first and
    // written in reverse: 200 gives 48 and then 81, and goes out as 81 48.
    char bytes[5];
    int n = 0;
    bytes[n++] = char(value & 0x7f);
    while ((value >>= 7) != 0)
        bytes[n++] = char(0x80 | (value & 0x7f));
    while (n > 0)
        out.append(bytes[--n]);
}

struct MidiEvent
{
    // Absolute time from the start; it becomes a distance to the previous event only when the
    // track is written.
    quint32 tick;
    // Note ends sort before note starts at the same tick.
    int order;
    // Status, key, velocity.
    char bytes[3];
};

// Each time is rounded from the start of the piece, so rounding errors do not add up from note to
// note.
quint32 secToTick(double sec)
{
    return quint32(std::llround(sec * SMF_TICKS_PER_QUARTER * SMF_QUARTERS_PER_MIN / 60.0));
}

} // namespace

QByteArray makeMidiFile(const QVector<RenderNote> &notes, QString *error)
{
    // -1 marks a channel without notes, which gets no program change.
    int programOf[16];
    std::fill(std::begin(programOf), std::end(programOf), -1);
    std::vector<MidiEvent> events;
    for (int i = 0; i < notes.size(); ++i) {
        const RenderNote &n = notes[i];
        // The negated comparisons also turn away NaN, which a plain "less than" would let through.
        // One bad note rejects the whole list.
        if (n.pitch < 0 || n.pitch > 127 || n.velocity < 1 || n.velocity > 127 || n.program < 0 || n.program > 127
            || n.channel < 0 || n.channel > 15 || !(n.onsetSec >= 0.0) || !(n.durSec > 0.0)
            || n.onsetSec + n.durSec > 3600.0) {
            setError(error, QString("note %1: value out of range").arg(i));
            return {};
        }
        const quint32 on = secToTick(n.onsetSec);
        const quint32 off = secToTick(n.onsetSec + n.durSec);
        // Both ends can round to the same tick. The end would then sort before its own start and
        // the note would never be released.
        if (off <= on) {
            setError(error, QString("note %1: duration below one tick").arg(i));
            return {};
        }
        // The first note on a channel decides its program, which is sent once, at tick 0.
        if (programOf[n.channel] < 0)
            programOf[n.channel] = n.program;
        const char status = char(n.channel);
        events.push_back({on, 1, {char(0x90 | status), char(n.pitch), char(n.velocity)}});
        events.push_back({off, 0, {char(0x80 | status), char(n.pitch), char(0x40)}});
    }
    // When a key is struck again at the very tick its last note ends, the end must come first or
    // it would cut off the new note. The stable sort keeps notes of a chord in the order of the
    // list.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent &a, const MidiEvent &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    QByteArray track;
    putVarLen(track, 0);
    track.append("\xff\x51\x03", 3);
    // The tempo event holds microseconds per quarter note: 120 quarters per minute would give
    // 500000.
    putBigEndian(track, quint32(std::lround(60e6 / SMF_QUARTERS_PER_MIN)), 3);
    for (int ch = 0; ch < 16; ++ch) {
        if (programOf[ch] < 0)
            continue;
        putVarLen(track, 0);
        track.append(char(0xc0 | ch));
        track.append(char(programOf[ch]));
    }
    quint32 tick = 0;
    for (const MidiEvent &e : events) {
        // The events are sorted, so this unsigned difference cannot wrap below zero.
        putVarLen(track, e.tick - tick);
        tick = e.tick;
        track.append(e.bytes, 3);
    }
    putVarLen(track, 0);
    // The length is given because the end-of-track event contains a zero byte, at which a C string
    // would stop.
    track.append("\xff\x2f\x00", 3);

    QByteArray file("MThd");
    // The header has 6 bytes of data: format 0, one track, and the ticks per quarter.
    putBigEndian(file, 6, 4);
    putBigEndian(file, 0, 2);
    putBigEndian(file, 1, 2);
    putBigEndian(file, SMF_TICKS_PER_QUARTER, 2);
    file.append("MTrk");
    // The length stands before the track's data, which is why the track is built separately first.
    putBigEndian(file, quint32(track.size()), 4);
    file.append(track);
    return file;
}

bool writeMidiFile(const QString &path, const QVector<RenderNote> &notes, QString *error)
{
    const QByteArray bytes = makeMidiFile(notes, error);
    // Even an empty list of notes gives a file with tempo and end marker, so empty bytes mean that
    // a note was rejected.
    if (bytes.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        setError(error, path + ": " + f.errorString());
        return false;
    }
    return true;
}

QString generalMidiSoundFont()
{
    return QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");
}

bool haveMidiRenderer()
{
    return haveTool("fluidsynth") && QFileInfo::exists(generalMidiSoundFont());
}

bool renderMidi(const QString &midPath, const QString &wavPath, double gain, QString *error)
{
    QString output;
    // -ni: no shell, no MIDI input; -R 0 -C 0: reverb and chorus off, so notes end
    // where the file ends them.
    const QStringList args{"-ni", "-q", "-R", "0", "-C", "0", "-g", QString::number(gain), "-r", "44100",
                           "-F", wavPath, generalMidiSoundFont(), midPath};
    if (!runTool("fluidsynth", args, &output)) {
        setError(error, "fluidsynth failed: " + output);
        return false;
    }
    // A plain PCM WAVE header takes 44 bytes, so a file no larger than that holds no sound, even
    // though the tool reported success.
    if (!QFileInfo(wavPath).isFile() || QFileInfo(wavPath).size() <= 44) {
        setError(error, "fluidsynth wrote no audio: " + output);
        return false;
    }
    return true;
}

bool renderNotes(const QVector<RenderNote> &notes, const QString &wavPath, double gain, QString *error)
{
    const QFileInfo info(wavPath);
    // The MIDI file stays beside the recording: "out/a.b.wav" gets "out/a.b.mid".
    const QString midPath = info.path() + "/" + info.completeBaseName() + ".mid";
    return writeMidiFile(midPath, notes, error) && renderMidi(midPath, wavPath, gain, error);
}

double midiPitchHz(double pitch, double stdPitchHz)
{
    // Key 69 has the standard pitch and 12 keys double it: at 440 Hz, 81 gives 880 Hz and 60 about
    // 261.6 Hz. Fractions of a key work too.
    return stdPitchHz * std::pow(2.0, (pitch - 69.0) / 12.0);
}

QVector<ScoredNote> scoredNotes(const QVector<RenderNote> &notes)
{
    QVector<ScoredNote> out;
    out.reserve(notes.size());
    for (const RenderNote &n : notes)
        out.append({n.onsetSec, midiPitchHz(n.pitch)});
    return out;
}

std::ostream &operator<<(std::ostream &os, const NoteScore &s)
{
    return os << "P " << s.precision << " R " << s.recall << " F1 " << s.f1 << " (" << s.matched << " of "
              << s.numRef << " played, " << s.numEst << " found)";
}

NoteScore scoreNotes(const QVector<ScoredNote> &ref, const QVector<ScoredNote> &est, double shiftSec,
                     double onsetTolSec, double pitchTolCents)
{
    // Bounds are inclusive; the slack keeps a difference that is exactly the
    // tolerance in decimal from falling out through binary rounding.
    const double onsetSlack = 1e-9, centSlack = 1e-6;
    // For each reference note, the estimates close enough in both onset and pitch; shiftSec is
    // added to the estimated onsets first.
    std::vector<std::vector<int>> candidates(size_t(ref.size()));
    for (int r = 0; r < ref.size(); ++r) {
        for (int e = 0; e < est.size(); ++e) {
            if (std::fabs(est[e].onsetSec + shiftSec - ref[r].onsetSec) > onsetTolSec + onsetSlack)
                continue;
            // The logarithm needs positive frequencies. Such notes match nothing but still count
            // in the totals, so they lower the score.
            if (!(ref[r].freqHz > 0.0) || !(est[e].freqHz > 0.0))
                continue;
            // A semitone is 100 cents, so 466.16 Hz against 440 Hz gives about 100.
            const double cents = 1200.0 * std::log2(est[e].freqHz / ref[r].freqHz);
            if (std::fabs(cents) <= pitchTolCents + centSlack)
                candidates[size_t(r)].push_back(e);
        }
    }

    // Maximum bipartite matching by augmenting paths; the lists are short.
    std::vector<int> refOfEst(size_t(est.size()), -1);
    std::vector<char> seen;
    // Gives reference r a free estimate, or one whose holder can move to another. If note 0 fits
    // estimates 0 and 1 but note 1 fits only 0, note 0 takes 0 first; note 1 then pushes it on to
    // 1 and both match, where simple first-come pairing would find one.
    std::function<bool(int)> augment = [&](int r) {
        for (int e : candidates[size_t(r)]) {
            if (seen[size_t(e)])
                continue;
            // Marked before the recursion, so a search does not come back to the same estimate and
            // run in circles.
            seen[size_t(e)] = 1;
            if (refOfEst[size_t(e)] < 0 || augment(refOfEst[size_t(e)])) {
                refOfEst[size_t(e)] = r;
                return true;
            }
        }
        return false;
    };
    NoteScore s;
    s.numRef = ref.size();
    s.numEst = est.size();
    for (int r = 0; r < ref.size(); ++r) {
        // Each search starts with clean marks, since an estimate that led nowhere before may be
        // reachable now.
        seen.assign(size_t(est.size()), 0);
        if (augment(r))
            ++s.matched;
    }
    // Empty lists give 0 instead of a division by zero. With 3 matches, 4 played and 6 found,
    // precision is 0.5, recall 0.75 and F1 0.6.
    s.precision = s.numEst > 0 ? double(s.matched) / s.numEst : 0.0;
    s.recall = s.numRef > 0 ? double(s.matched) / s.numRef : 0.0;
    s.f1 = s.precision + s.recall > 0.0 ? 2.0 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
    return s;
}

} // namespace marisco
} // namespace testing
