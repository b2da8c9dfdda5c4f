/*
 * Holds a document's staff layout as its XML text plus the values read from it, and replaces both
 * together or not at all. createEmptyTemplate checks that the bytes are UTF-8 and hands the text
 * to take, which lets parseLayout fill a scratch ParsedLayout, checks the parameters against it
 * and only then overwrites the members. The document is reset after a success and told the reason
 * after a failure. The staff lists run in parallel, one entry per staff from the top, and the
 * getters answer a staff number outside them with a default value.
 */
#include "StaviraLayout.h"

#include "StaviraDoc.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Free functions have no translation context of their own, so every message here is looked up
// under "Stavira".
QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

// Result of one parse, kept apart from the layout so that a failed parse changes nothing there.
// The five lists always have equal length; rootBegin and rootEnd are character offsets into the
// text, from the root's '<' to just behind its end.
struct ParsedLayout
{
    QVector<QString> names;
    QVector<Clef> clefs;
    QVector<StaviraLayout::StaffDistances> distances;
    QVector<StaviraLayout::StaffSound> sounds;
    QVector<QString> instruments;
    // Stays 0 when the layout gives no readable distance; the engraver then uses its own default
    // staff space.
    double staffLineDistMm = 0.0;
    int rootBegin = 0;
    int rootEnd = 0;
};

// Reads what the document needs of a staff layout: the staves under the root's
// first <staves>, each with its description, the defaultClef of its first
// <notation>, its first <distances>, the name of its first <instrument> and its first <sound>, and the normal staff-line distance under the root's first
// <distances>. DTDs are refused, so no entity can blow the text up.
bool parseLayout(const QString &text, ParsedLayout &out, QString &reason)
{
    QXmlStreamReader r(text);
    int depth = 0;
    bool sawRoot = false, sawStaves = false, sawDistances = false, sawLines = false;
    // These four count per staff and are cleared at each staffLayout, whereas the flags above hold
    // for the whole text.
    bool sawNotation = false, sawStaffDistances = false, sawSound = false, sawInstrument = false;
    // Set only by the first <staves> and the first <distances> under the root, so the children of
    // a second one are passed over.
    enum { OTHER, STAVES, DISTANCES } section = OTHER;
    bool inStaff = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.tokenType() == QXmlStreamReader::DTD) {
            reason = tr("eine DTD ist nicht erlaubt");
            return false;
        }
        // Here depth is still that of the element being closed, since it is lowered only
        // afterwards: </staves> arrives with depth 2 and ends the section. An empty element such
        // as <staves/> also yields an end event, which keeps the count balanced.
        if (r.tokenType() == QXmlStreamReader::EndElement) {
            if (depth == 1)
                out.rootEnd = int(r.characterOffset());
            if (depth == 2)
                section = OTHER;
            if (depth == 3)
                inStaff = false;
            --depth;
            continue;
        }
        if (r.tokenType() != QXmlStreamReader::StartElement)
            continue;
        // Counted before the tests below, so the root has depth 1, <staves> 2, staffLayout 3 and a
        // staff's own elements 4.
        ++depth;
        const QStringRef name = r.name();
        if (depth == 1) {
            if (name != QLatin1String("layout")) {
                reason = tr("das Layout hat das Wurzelelement <%1> statt <layout>").arg(name.toString());
                return false;
            }
            sawRoot = true;
            // The reader stands behind the start tag; no '<' can occur inside it.
            out.rootBegin = int(text.lastIndexOf(QLatin1Char('<'), int(r.characterOffset()) - 1));
        } else if (depth == 2 && name == QLatin1String("staves") && !sawStaves) {
            sawStaves = true;
            section = STAVES;
        } else if (depth == 2 && name == QLatin1String("distances") && !sawDistances) {
            sawDistances = true;
            section = DISTANCES;
        } else if (depth == 3 && section == STAVES && name == QLatin1String("staffLayout")) {
            if (out.names.size() >= StaviraLayout::MAX_STAVES) {
                reason = tr("das Layout hat mehr als %1 Notenzeilen").arg(StaviraLayout::MAX_STAVES);
                return false;
            }
            // Every list grows here at once, so last() below means this staff in each of them, and
            // a staff without one of the child elements keeps the default.
            out.names.append(r.attributes().value(QLatin1String("description")).toString());
            out.clefs.append(Clef(Clef::TREBLE));
            out.distances.append(StaviraLayout::StaffDistances());
            out.sounds.append(StaviraLayout::StaffSound());
            out.instruments.append(QString());
            inStaff = true;
            sawNotation = sawStaffDistances = sawSound = sawInstrument = false;
        } else if (depth == 4 && inStaff && name == QLatin1String("notation") && !sawNotation) {
            sawNotation = true;
            out.clefs.last() = Clef::fromLayoutName(r.attributes().value(QLatin1String("defaultClef")).toString());
        } else if (depth == 4 && inStaff && name == QLatin1String("distances") && !sawStaffDistances) {
            sawStaffDistances = true;
            const QXmlStreamAttributes a = r.attributes();
            // A missing or unreadable number counts as 0, and the rest is held to 0 to 1000: "-5"
            // gives 0, "2500" gives 1000.
            auto value = [&a](const char *key) {
                return std::max(0, std::min(a.value(QLatin1String(key)).toInt(), 1000));
            };
            out.distances.last() = StaviraLayout::StaffDistances{value("top"), value("bottom"), value("group")};
        } else if (depth == 4 && inStaff && name == QLatin1String("instrument") && !sawInstrument) {
            sawInstrument = true;
            out.instruments.last() = r.attributes().value(QLatin1String("name")).toString();
        } else if (depth == 4 && inStaff && name == QLatin1String("sound") && !sawSound) {
            sawSound = true;
            const QXmlStreamAttributes a = r.attributes();
            const int instr = a.value(QLatin1String("instr")).toInt();
            StaviraLayout::StaffSound &sound = out.sounds.last();
            // A program number outside 0 to 127 falls back to 0 instead of rejecting the layout.
            sound.instr = instr >= 0 && instr <= 127 ? instr : 0;
            sound.percussion = a.value(QLatin1String("percussion")).toString().toLower() == QLatin1String("true");
            sound.transpose = a.value(QLatin1String("transpose")).toInt();
        } else if (depth == 3 && section == DISTANCES && name == QLatin1String("staffLines") && !sawLines) {
            sawLines = true;
            out.staffLineDistMm = r.attributes().value(QLatin1String("normal")).toDouble();
        }
    }
    // atEnd() is also true after a parse error, so the loop ends quietly and the error must be
    // asked for here.
    if (r.hasError()) {
        reason = tr("das Layout ist kein gültiges XML (Zeile %1, Spalte %2: %3)")
                     .arg(r.lineNumber())
                     .arg(r.columnNumber())
                     .arg(r.errorString());
        return false;
    }
    if (!sawRoot) {
        reason = tr("das Layout enthält kein Element <layout>");
        return false;
    }
    return true;
}

} // namespace

// The start text is a root without staves; 9 is its length and so the offset just behind the root.
StaviraLayout::StaviraLayout(StaviraDoc *doc) : m_doc(doc), m_text(QStringLiteral("<layout/>")), m_rootEnd(9)
{
    m_params.voicesPerStaff.clear();
}

int StaviraLayout::staffNumVoices(int staff) const
{
    return staff >= 0 && staff < m_params.voicesPerStaff.size() ? m_params.voicesPerStaff[staff] : 0;
}

QString StaviraLayout::staffName(int staff) const
{
    return staff >= 0 && staff < m_staffNames.size() ? m_staffNames[staff] : QString();
}

Clef StaviraLayout::staffClef(int staff) const
{
    return staff >= 0 && staff < m_staffClefs.size() ? m_staffClefs[staff] : Clef(Clef::TREBLE);
}

// take does not compare the number of keys with the number of staves, so a staff beyond the list
// reads as key 0.
int StaviraLayout::staffKey(int staff) const
{
    return staff >= 0 && staff < m_params.staffKeys.size() ? m_params.staffKeys[staff] : 0;
}

StaviraLayout::StaffDistances StaviraLayout::staffDistances(int staff) const
{
    return staff >= 0 && staff < m_staffDistances.size() ? m_staffDistances[staff] : StaffDistances();
}

StaviraLayout::StaffSound StaviraLayout::staffSound(int staff) const
{
    return staff >= 0 && staff < m_staffSounds.size() ? m_staffSounds[staff] : StaffSound();
}

// Last staff, inclusive, of the run of neighbours that share this staff's instrument name and
// sound. It looks only downwards: with the names A, A, B and equal sounds, staff 0 gives 1, and
// staves 1 and 2 give themselves.
int StaviraLayout::grandStaffEnd(int staff) const
{
    if (staff < 0 || staff >= numStaves())
        return staff;
    auto sameSound = [](const StaffSound &a, const StaffSound &b) {
        return a.instr == b.instr && a.percussion == b.percussion && a.transpose == b.transpose;
    };
    int last = staff;
    // A staff without an instrument name never joins another, even if both names are empty.
    while (last + 1 < numStaves() && !m_staffInstruments[staff].isEmpty()
           && m_staffInstruments[last + 1] == m_staffInstruments[staff]
           && sameSound(m_staffSounds[last + 1], m_staffSounds[staff]))
        ++last;
    return last;
}

// Walks from group to group starting at staff 0, because grandStaffEnd cannot look upwards. With
// groups 0-1, 2 and 3-4, staff 4 moves first from 0 to 2 to 3 and returns 3. Each step advances by
// at least one staff, so the loop ends.
int StaviraLayout::grandStaffStart(int staff) const
{
    if (staff < 0 || staff >= numStaves())
        return staff;
    int first = 0;
    while (grandStaffEnd(first) < staff)
        first = grandStaffEnd(first) + 1;
    return first;
}

// Returns false with a reason and leaves the present layout untouched unless text and parameters
// pass every check.
bool StaviraLayout::take(const ScoreLayoutTemplateParams &params, const QString &text, QString &reason)
{
    ParsedLayout parsed;
    if (!parseLayout(text, parsed, reason))
        return false;
    // Voice counts and parsed staves are indexed by the same staff number, so their sizes must
    // agree.
    if (params.voicesPerStaff.size() != parsed.names.size()) {
        reason = tr("die Stimmenzahlen (%1 Notenzeilen) passen nicht zu den %2 Notenzeilen des Layouts")
                     .arg(params.voicesPerStaff.size())
                     .arg(parsed.names.size());
        return false;
    }
    for (int v : params.voicesPerStaff)
        if (v < 0 || v > MAX_VOICES_PER_STAFF) {
            reason = tr("eine Notenzeile hat %1 Stimmen (erlaubt sind 0 bis %2)").arg(v).arg(MAX_VOICES_PER_STAFF);
            return false;
        }
    for (int k : params.staffKeys)
        if (k < -7 || k > 7) {
            reason = tr("eine Tonart hat %1 Vorzeichen (erlaubt sind -7 bis 7)").arg(k);
            return false;
        }
    if (params.systemCount < 0 || params.systemCount > MAX_SYSTEMS) {
        reason = tr("%1 Systeme (erlaubt sind 0 bis %2)").arg(params.systemCount).arg(MAX_SYSTEMS);
        return false;
    }
    if (params.meter.numerator() < 1 || params.meter.denominatorExp() > Meter::MAX_DENOMINATOR_EXP) {
        reason = tr("ungültige Taktart %1/%2").arg(params.meter.numerator()).arg(params.meter.denominator());
        return false;
    }
    // Nothing below can be refused any more, so text, parameters and parsed values change as one
    // set.
    m_text = text;
    m_params = params;
    m_staffNames = parsed.names;
    m_staffClefs = parsed.clefs;
    m_staffDistances = parsed.distances;
    m_staffSounds = parsed.sounds;
    m_staffInstruments = parsed.instruments;
    m_staffLineDistMm = parsed.staffLineDistMm;
    m_rootBegin = parsed.rootBegin;
    m_rootEnd = parsed.rootEnd;
    return true;
}

bool StaviraLayout::createEmptyTemplate(const ScoreLayoutTemplateParams &params, const QByteArray &xml)
{
    // Taken only when it converts back to the same bytes, so content() gives
    // exactly what came in.
    const QString text = QString::fromUtf8(xml);
    QString reason;
    // Decoding replaces invalid bytes by U+FFFD, which encodes differently: a lone byte FF would
    // come back as EF BF BD and fail the comparison.
    if (text.toUtf8() != xml)
        reason = tr("das Layout ist kein gültiger UTF-8-Text");
    else if (take(params, text, reason)) {
        // Comes after take, so the new layout is already in place when the document resets.
        m_doc->resetToTemplate();
        return true;
    }
    // Both kinds of failure end here, with the former layout still in force.
    m_doc->reportLayoutError(reason);
    return false;
}
