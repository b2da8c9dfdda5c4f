/*
 * Applies a script of edits to a recognised document and records its state after each of them.
 * parse() reads the file and checks the form of its lines before the document is touched, so a bad
 * last line stops the first edit too. run() then takes the lines one by one: runLine() does the
 * edit, waitForRun() lets the finishing run end, and state() takes the snapshot. addJson() and
 * printText() both draw on these snapshots, so they have content only after run().
 */
#include "EditRun.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogEdits.h"
#include "kernel/recogDoc/RecogOp.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "wave/CMusicKey.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

bool toInt(const QString &s, int &v)
{
    bool ok = false;
    v = s.toInt(&ok);
    return ok;
}

bool toPositive(const QString &s, double &v)
{
    bool ok = false;
    v = s.toDouble(&ok);
    return ok && std::isfinite(v) && v > 0.0;
}

// Processes events until the run a line started has ended.
void waitForRun(RecogDoc &doc)
{
    while (doc.editor()->isFinishing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Hex MD5 over a voice's tones in list order: pitch, velocity, flag, start
// and end frame, start and end rhythm time (numerator, denominator), each a
// little-endian int32.
QString tonesDigest(const std::vector<RecogTone> &tones)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The byte order is fixed so that digests agree between machines. Field order and width are
    // part of the digest too: a tone adds nine values, 36 bytes, and changing one of them changes
    // the digests of voices with tones. A voice without tones gets the digest of empty input.
    s.setByteOrder(QDataStream::LittleEndian);
    for (const RecogTone &t : tones)
        s << t.pitch << t.velocity << t.flag << t.startFrame << t.endFrame << t.start.numerator()
          << t.start.denominator() << t.end.numerator() << t.end.denominator();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

EditRun::EditRun() : m_opt("edits", "Edit the document, one edit per line (see the README); then the other outputs.", "FILE")
{
}

void EditRun::addTo(QCommandLineParser &parser) const
{
    parser.addOption(m_opt);
}

// Checks form alone, without a document; whether a voice exists is decided in runLine(). That
// method indexes the words and converts them without testing again, so a command added there needs
// its word count and number checks here.
bool EditRun::checkLine(const QStringList &w)
{
    if (w.isEmpty())
        return false;
    const QString &cmd = w[0];
    int i = 0;
    double d = 0.0;
    if (cmd == "voice")
        return w.size() == 3 && toInt(w[1], i) && (w[2] == "on" || w[2] == "off");
    if (cmd == "stdpitch")
        return w.size() == 2 && toPositive(w[1], d);
    if (cmd == "key") {
        int minor = 0;
        return w.size() == 3 && toInt(w[1], i) && CMusicKey::isValidFifths(i) && toInt(w[2], minor) && (minor == 0 || minor == 1);
    }
    // The sharpness is an index from 0 to RECOG_SHARPNESS_LEVELS - 1, and the threshold must be
    // above zero.
    if (cmd == "params") {
        int sharpness = 0;
        return w.size() == 3 && toPositive(w[1], d) && toInt(w[2], sharpness) && sharpness >= 0 &&
               sharpness < RECOG_SHARPNESS_LEVELS;
    }
    if (cmd == "preset")
        return w.size() == 2 && toInt(w[1], i) && i >= 0 && i < VOICE_PRESET_COUNT;
    // A bare "title" is valid too and sets an empty title.
    if (cmd == "title")
        return true;
    if (cmd == "shift") {
        int n = 0;
        return w.size() == 3 && toInt(w[1], i) && i >= -1 && toInt(w[2], n);
    }
    if (cmd == "tap") {
        // At least one time is needed. Negative times pass this check, infinite ones do not.
        if (w.size() < 2)
            return false;
        for (int k = 1; k < w.size(); ++k) {
            bool ok = false;
            const double t = w[k].toDouble(&ok);
            if (!ok || !std::isfinite(t))
                return false;
        }
        return true;
    }
    if (cmd == "goto")
        return w.size() == 2 && toInt(w[1], i);
    return w.size() == 1 && (cmd == "align" || cmd == "undo" || cmd == "redo" || cmd == "saved");
}

bool EditRun::parse(const QCommandLineParser &parser, QString *error)
{
    m_set = parser.isSet(m_opt);
    if (!m_set)
        return true;
    QFile f(parser.value(m_opt));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QString("marisco-analyze: --edits cannot read %1: %2").arg(f.fileName(), f.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines are skipped, but there is no comment syntax: a line starting with "#" is
        // refused as a bad line.
        if (line.isEmpty())
            continue;
        if (!checkLine(line.split(QRegularExpression("\\s+")))) {
            *error = QString("marisco-analyze: --edits: bad line: %1").arg(line);
            return false;
        }
        m_lines.append(line);
    }
    return true;
}

bool EditRun::run(RecogDoc &doc, QString *error)
{
    // A run may still be going from the recognition; waiting first keeps "initial" from showing a
    // half-finished state.
    waitForRun(doc);
    m_initial = state(doc);
    int runs = 0;
    // The local object is the context of the connection, which therefore ends with this method,
    // before the slot could reach the dead counter.
    QObject counter;
    QObject::connect(doc.editor(), &RecogEditor::si_finishingChanged, &counter,
                     [&runs](bool on) { runs += on ? 1 : 0; });
    for (const QString &line : m_lines) {
        runs = 0;
        bool ok = true;
        // The reason comes first and the line after it, as in "no such voice: voice 9 on". Lines
        // done before the failure stay in m_edits.
        if (!runLine(doc, line.split(QRegularExpression("\\s+")), ok, error)) {
            *error = QString("marisco-analyze: --edits: %1: %2").arg(*error, line);
            return false;
        }
        // The wait must precede the snapshot, so that both the tones and the run count include
        // what this edit set off.
        waitForRun(doc);
        QJsonObject o = state(doc);
        o["line"] = line;
        o["ok"] = ok;
        o["runs"] = runs;
        m_edits.append(o);
    }
    return true;
}

bool EditRun::runLine(RecogDoc &doc, const QStringList &w, bool &ok, QString *error)
{
    RecogEditor &editor = *doc.editor();
    RecogEdits &edits = *doc.edits();
    RecogSel sel;
    const QString &cmd = w[0];
    if (cmd == "voice" || cmd == "shift") {
        const int v = w[1].toInt();
        // Only "shift" accepts -1, which stands for all voices; "voice" starts at 0.
        if (v >= doc.numVoices() || v < (cmd == "shift" ? -1 : 0)) {
            *error = "no such voice";
            return false;
        }
        if (cmd == "voice") {
            const bool on = w[2] == "on";
            if (!RecogOpVoiceTabActive::canApply(&doc, sel, v, on))
                waitForRun(doc);
            editor.doOp(new RecogOpVoiceTabActive(&doc, sel, v, on), on ? "Stimme erkennen" : "Stimme bearbeiten",
                        sel);
            return true;
        }
        const int n = w[2].toInt();
        RecogToneLists lists = doc.toneTable().tones();
        for (int voice = 0; voice < int(lists.size()); ++voice)
            if (v < 0 || voice == v)
                for (RecogTone &t : lists[size_t(voice)])
                    t.pitch = std::clamp(t.pitch + n, doc.lowestPitch(), doc.highestPitch());
        // Pitches stop at the document's limits instead of the shift being refused. With a top
        // pitch of 108, a tone at 106 shifted by 5 lands on 108, and shifting back by 5 gives 103,
        // so an opposite shift does not replace an undo.
        auto *op = new RecogOpTonesDrag(&doc, sel);
        editor.doOpChecked(op, "Töne verschieben", op->update(lists), sel);
    } else if (cmd == "stdpitch") {
        editor.doOp(new RecogOpStdPitchFrq(&doc, sel, w[1].toDouble()), "Transponierung", sel);
    } else if (cmd == "key") {
        CMusicKey key;
        key.fifths = w[1].toInt();
        key.minor = w[2] == "1";
        editor.doOp(new RecogOpMusicKey(&doc, sel, key), "Tonart", sel);
    } else if (cmd == "params") {
        auto *op = new RecogOpParamsDrag(&doc, sel);
        // Begin, one update and commit act as a drag with a single move. The parameters start from
        // the document's current ones, so those not named on the line keep their values.
        editor.beginOp(op);
        RecogParams p = doc.toneTable().params;
        p.volThreshF = w[1].toDouble();
        p.sharpness = w[2].toInt();
        editor.updateOp(op->update(p), sel);
        editor.commit("Empfindlichkeit");
    } else if (cmd == "preset") {
        edits.changeVoiceTable(VoiceTable::preset(w[1].toInt()), sel, "Instrumentierung");
    } else if (cmd == "title") {
        RecogExportSettings s = doc.exportSettings();
        // The line was split at white space, so runs of blanks in the title shrink to one.
        s.title = QStringList(w.mid(1)).join(' ');
        editor.doOp(new RecogOpRecogExportSett(&doc, sel, s), "Exporteinstellungen", sel);
    } else if (cmd == "tap") {
        QVector<double> taps;
        for (int k = 1; k < w.size(); ++k)
            taps.append(w[k].toDouble());
        // A false result is recorded as "ok" but does not stop the remaining lines, unlike a
        // missing voice.
        ok = edits.setRecordedBeats(taps, sel);
    } else if (cmd == "align") {
        edits.alignToneBoxes(true, sel);
    } else if (cmd == "undo" || cmd == "redo") {
        // At step 3, undo asks for step 2 and redo for step 4.
        editor.undoRedoTo(editor.currentIndex() + (cmd == "undo" ? -1 : 1), sel);
    } else if (cmd == "goto") {
        editor.undoRedoTo(w[1].toInt(), sel);
    } else if (cmd == "saved") {
        editor.setSaved();
    }
    return true;
}

QJsonObject EditRun::state(const RecogDoc &doc)
{
    const RecogEditor &editor = *doc.editor();
    QJsonObject o;
    o["current"] = editor.currentIndex();
    o["steps"] = editor.stepCount();
    o["modified"] = doc.isModified();
    o["stdPitchHz"] = doc.stdPitchFrq();
    o["key"] = QJsonObject{{"fifths", doc.toneTable().key.fifths}, {"minor", doc.toneTable().key.minor}};
    QJsonArray voices;
    for (int v = 0; v < doc.toneTable().voiceCount(); ++v) {
        const std::vector<RecogTone> &tones = doc.toneTable().tones(v);
        // The digest shows whether the tones of two states differ without listing them in the
        // output.
        voices.append(QJsonObject{{"active", doc.voiceTable().voiceValuesAt(v).recog.active},
                                  {"tones", int(tones.size())},
                                  {"tonesDigest", tonesDigest(tones)}});
    }
    o["voices"] = voices;
    QJsonArray marks;
    for (const BeatTabMark &m : doc.beatTab().marks())
        marks.append(QJsonArray{doc.frameToTime(m.tick), m.kind});
    o["marks"] = marks;
    QString undo, redo;
    editor.undoName(&undo);
    editor.redoName(&redo);
    o["editor"] = QJsonObject{{"names", QJsonArray::fromStringList(editor.stepNames())},
                              {"current", editor.currentIndex()},
                              {"saved", editor.savedIndex()},
                              {"undoName", undo},
                              {"redoName", redo}};
    return o;
}

void EditRun::addJson(QJsonObject &o) const
{
    o["initial"] = m_initial;
    o["edits"] = m_edits;
}

void EditRun::printText(QTextStream &out) const
{
    for (const QJsonValue &v : m_edits) {
        const QJsonObject e = v.toObject();
        // A line may read "undo -> step 2 of 5, modified, 1 runs"; "not met" follows when ok was
        // false.
        out << "edit:        " << e["line"].toString() << " -> step " << e["current"].toInt() << " of "
            << e["steps"].toInt() << (e["modified"].toBool() ? ", modified" : "") << ", " << e["runs"].toInt()
            << " runs" << (e["ok"].toBool() ? "" : ", not met") << "\n";
    }
}
