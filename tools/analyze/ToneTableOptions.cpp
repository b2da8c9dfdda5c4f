/*
 * Reads the tone table options from the command line and answers them from a finished table.
 * parse() checks the ranges and keeps them in the object; later addJson() or printText() puts each
 * kept range to the interval map of each voice and reports the tone indices. The two reports use
 * the same queries and differ in form. Writing the table's archive bytes is independent of the
 * stored ranges.
 */
#include "ToneTableOptions.h"

#include "AnalyzeOutput.h"

#include <QCommandLineParser>
#include <QJsonArray>

namespace {

// "A:B" into its two halves.
bool splitRange(const QString &text, QString &a, QString &b)
{
    // "10:20" gives two parts, "10" gives one and "1:2:3" three, and the last two are refused. A
    // half may be empty, as in "5:"; the number parsing of the callers catches that.
    const QStringList parts = text.split(':');
    if (parts.size() != 2)
        return false;
    a = parts[0];
    b = parts[1];
    return true;
}

// "n/d" with d > 0, or a whole number.
bool parseFraction(const QString &text, CFraction &f)
{
    // Splitting yields at least one part even for empty text, so parts[0] exists, and an empty one
    // fails in toInt(). "3/4" gives 3 over 4, "2" gives 2 over 1, and "1/0" is refused because d
    // must be positive.
    const QStringList parts = text.split('/');
    bool okN = false;
    bool okD = true;
    const int n = parts[0].toInt(&okN);
    const int d = parts.size() == 2 ? parts[1].toInt(&okD) : 1;
    if (parts.size() > 2 || !okN || !okD || d <= 0)
        return false;
    f = CFraction(n, d);
    return true;
}

template <typename Query> QJsonArray voiceLists(int voiceCount, Query query)
{
    // A voice with no hits still adds its empty list, so the position in the outer array is the
    // voice number.
    QJsonArray voices;
    for (int v = 0; v < voiceCount; ++v) {
        QJsonArray list;
        for (int t : query(v))
            list.append(t);
        voices.append(list);
    }
    return voices;
}

template <typename Query> void printVoiceLists(QTextStream &out, int voiceCount, Query query)
{
    // Continues the heading the caller has written and ends its line. Tones 3 and 5 in voice 0 and
    // none in voice 1 give " voice 0: 3 5; voice 1:".
    for (int v = 0; v < voiceCount; ++v) {
        out << (v ? "; " : " ") << "voice " << v << ":";
        for (int t : query(v))
            out << " " << t;
    }
    out << "\n";
}

} // namespace

ToneTableOptions::ToneTableOptions()
    : m_fileOpt("tonetable", "Write the tone table's archive bytes, as a project stores them.", "FILE"),
      m_framesOpt("sounding", "Tones sounding in frames A..B (repeatable).", "A:B"),
      m_timesOpt("sounding-time", "Tones sounding in rhythm times P..Q, each n/d whole notes (repeatable).", "P:Q")
{
}

void ToneTableOptions::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {m_fileOpt, m_framesOpt, m_timesOpt})
        parser.addOption(o);
}

bool ToneTableOptions::parse(const QCommandLineParser &parser, QString *error)
{
    // Ranges are appended in command-line order and not cleared first, so parse() is meant to run
    // once per object. Frames are read before times, which decides the message shown when both are
    // malformed.
    for (const QString &text : parser.values(m_framesOpt)) {
        QString a, b;
        bool okA = false, okB = false;
        FrameRange r{0, 0};
        // If the split fails, okA and okB keep their false, so a wrong number of parts and a bad
        // number end in the same message.
        if (splitRange(text, a, b)) {
            r.from = a.toInt(&okA);
            r.to = b.toInt(&okB);
        }
        if (!okA || !okB) {
            *error = "marisco-analyze: --sounding needs A:B in frames, not " + text;
            return false;
        }
        m_frames.append(r);
    }
    for (const QString &text : parser.values(m_timesOpt)) {
        QString a, b;
        TimeRange r;
        if (!splitRange(text, a, b) || !parseFraction(a, r.from) || !parseFraction(b, r.to)) {
            *error = "marisco-analyze: --sounding-time needs P:Q, each n/d with d > 0, not " + text;
            return false;
        }
        m_times.append(r);
    }
    return true;
}

bool ToneTableOptions::writeFile(const RecogToneTable &table, const QString &fileName, QString *error)
{
    // The archive routine serves both directions and so takes the table as
    // changeable; storing leaves it as it is.
    RecogToneTable copy = table;
    return writeArchiveFile(fileName, [&](SerArchive &ar) { copy.serialize(ar); }, error);
}

void ToneTableOptions::addJson(const RecogToneTable &table, QJsonObject &o) const
{
    QJsonObject tt;
    QJsonArray flags;
    // One flag per voice, in voice order.
    for (bool b : table.offRaster())
        flags.append(b);
    tt["offRaster"] = flags;
    tt["tonesOffQuant"] = table.tonesOffQuant().size();
    o["toneTable"] = tt;

    // Without any --sounding option this stays an empty array, but the key is still written; the
    // same holds for the times below.
    QJsonArray frames;
    for (const FrameRange &r : m_frames) {
        QJsonObject q;
        q["from"] = r.from;
        q["to"] = r.to;
        q["voices"] = voiceLists(table.voiceCount(), [&](int v) { return table.frameMap(v).query(r.from, r.to); });
        frames.append(q);
    }
    o["soundingFrames"] = frames;
    QJsonArray times;
    for (const TimeRange &r : m_times) {
        QJsonObject q;
        q["from"] = fractionText(r.from);
        q["to"] = fractionText(r.to);
        q["voices"] = voiceLists(table.voiceCount(), [&](int v) {
            // The time map is asked with doubles, while "from" and "to" above are written from the
            // exact fractions, so 1/3 is not reported as a rounded decimal.
            return table.timeMap(v).query(r.from.toDouble(), r.to.toDouble());
        });
        times.append(q);
    }
    o["soundingTime"] = times;
}

void ToneTableOptions::printText(const RecogToneTable &table, QTextStream &out) const
{
    out << "tone table:  off the raster:";
    for (int v = 0; v < table.voiceCount(); ++v)
        out << (v ? "," : "") << " " << (table.isOffRaster(v) ? "yes" : "no");
    out << "; " << table.tonesOffQuant().size() << " tones off the raster\n";
    // The heading has no line end, because printVoiceLists() finishes the line.
    for (const FrameRange &r : m_frames) {
        out << "sounding frames " << r.from << ".." << r.to << ":";
        printVoiceLists(out, table.voiceCount(), [&](int v) { return table.frameMap(v).query(r.from, r.to); });
    }
    for (const TimeRange &r : m_times) {
        out << "sounding time " << fractionText(r.from) << ".." << fractionText(r.to) << ":";
        printVoiceLists(out, table.voiceCount(),
                        [&](int v) { return table.timeMap(v).query(r.from.toDouble(), r.to.toDouble()); });
    }
}
