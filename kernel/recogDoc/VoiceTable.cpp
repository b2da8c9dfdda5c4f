/*
 * Keeps the staves and voices of a score as layout XML and derives names, distances, colours and
 * sounds from it. The XML is the master: readXml() rebuilds the derived fields whenever the text
 * is replaced, while a change to a single sound updates both sides directly. The recognition and
 * quantisation values live beside the XML, one entry per voice, and have to be set after it,
 * because the XML determines the number of voices. Templates are trimmed before they become the
 * XML, and the presets combine such templates with the values of the preset table.
 */
#include "kernel/recogDoc/VoiceTable.h"

#include "AppStatics.h"
#include "SerArchive.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "ToolsErr.h"
#include "ToolsText.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTemplates.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <vector>

// Outside any namespace, as Q_INIT_RESOURCE requires; the resource sits in the
// static kernel library, whose registration the linker would otherwise drop.
static void initTemplateResources()
{
    Q_INIT_RESOURCE(voiceTemplates);
}

// Marks the text object of a template score that carries the voice data. Saving and loading share
// it; with another value, templates saved before would load without their voice data.
const QString VoiceTable::templateTextPrefix = QStringLiteral("VELTRANO_TRELLUNE_VOICES:");

namespace {

const char *const SOUND = "sound";

// The <sound> elements that are direct children of every staff layout, staff by staff.
QVector<QDomElement> voiceSoundElements(const QDomDocument &dom)
{
    // The order has to match the one in readXml(), since a voice number is used as an index into
    // both. The elements are handles into the document, so a change to one changes the document.
    QVector<QDomElement> sounds;
    const QDomElement staves = dom.documentElement().firstChildElement(QStringLiteral("staves"));
    for (QDomElement staff = staves.firstChildElement(QStringLiteral("staffLayout")); !staff.isNull();
         staff = staff.nextSiblingElement(QStringLiteral("staffLayout")))
        for (QDomElement s = staff.firstChildElement(QLatin1String(SOUND)); !s.isNull();
             s = s.nextSiblingElement(QLatin1String(SOUND)))
            sounds.append(s);
    return sounds;
}

// A missing attribute gives the default named here, for example volume 80; a number that does not
// parse gives 0.
ScoreSoundSound readSound(const QDomElement &e)
{
    ScoreSoundSound s;
    s.instr = e.attribute(QStringLiteral("instr"), QStringLiteral("0")).toInt();
    s.percussion = e.attribute(QStringLiteral("percussion"), QStringLiteral("false")).toLower() == "true";
    s.volume = e.attribute(QStringLiteral("volume"), QStringLiteral("80")).toInt();
    s.panorama = e.attribute(QStringLiteral("panorama"), QStringLiteral("0")).toInt();
    s.device = e.attribute(QStringLiteral("device"));
    s.sample = e.attribute(QStringLiteral("sample"));
    s.genericSound = e.attribute(QStringLiteral("genericSound"));
    s.preferredChannel = e.attribute(QStringLiteral("preferredChannel"), QStringLiteral("0")).toInt();
    return s;
}

// Leaves out attributes that hold their default. This loses nothing, as readSound() returns the
// same default for a missing attribute.
void setOrRemove(QDomElement &e, const QString &name, const QString &value, bool keep)
{
    if (keep)
        e.setAttribute(name, value);
    else
        e.removeAttribute(name);
}

void writeSound(QDomElement &e, const ScoreSoundSound &s)
{
    // An instrument outside 0..127 is written as 0: both -1 and 128 become 0.
    e.setAttribute(QStringLiteral("instr"), s.instr >= 0 && s.instr <= 127 ? s.instr : 0);
    setOrRemove(e, QStringLiteral("percussion"), QStringLiteral("true"), s.percussion);
    e.setAttribute(QStringLiteral("volume"), s.volume);
    setOrRemove(e, QStringLiteral("panorama"), QString::number(s.panorama), s.panorama != 0);
    setOrRemove(e, QStringLiteral("preferredChannel"), QString::number(s.preferredChannel), s.preferredChannel != 0);
    setOrRemove(e, QStringLiteral("device"), s.device, !s.device.isEmpty());
    setOrRemove(e, QStringLiteral("sample"), s.sample, !s.sample.isEmpty());
    setOrRemove(e, QStringLiteral("genericSound"), s.genericSound, !s.genericSound.isEmpty());
}

// What a template brings into a voice table: at most two sounds per staff, as
// many as the score has voices there, and nothing of the score library's own
// that the voice set-up does not edit.
void adjustTemplateLayout(QDomDocument &dom, const StaviraLayout &layout)
{
    QDomElement root = dom.documentElement();
    const QDomElement staves = root.firstChildElement(QStringLiteral("staves"));
    int k = 0;
    for (QDomElement staff = staves.firstChildElement(QStringLiteral("staffLayout")); !staff.isNull();
         staff = staff.nextSiblingElement(QStringLiteral("staffLayout")), ++k) {
        // k counts along with the staffLayout elements, so the layout and the XML must list the
        // staves in the same order. A staff with three voices gets two sounds.
        const int n = qMin(layout.staffNumVoices(k), 2);
        // The node list is live and follows changes to the document, so its elements are copied
        // before sounds are inserted or removed.
        const QDomNodeList list = staff.elementsByTagName(QLatin1String(SOUND));
        std::vector<QDomElement> sounds;
        for (int i = 0; i < list.size(); ++i)
            sounds.push_back(list.at(i).toElement());
        // Repeats the last sound, with its children, directly behind itself: one sound and two
        // voices give two equal sounds. A staff without a sound stays without one, as there is
        // nothing to copy.
        while (!sounds.empty() && int(sounds.size()) < n) {
            QDomElement copy = sounds.back().cloneNode(true).toElement();
            sounds.back().parentNode().insertAfter(copy, sounds.back());
            sounds.push_back(copy);
        }
        // Removes from the end, so that the first sound, which gives the staff its transposition,
        // survives as long as n is at least 1.
        while (int(sounds.size()) > n) {
            sounds.back().parentNode().removeChild(sounds.back());
            sounds.pop_back();
        }
        // A staff without a notation element gives a null element, on which the removals do
        // nothing.
        QDomElement notation = staff.firstChildElement(QStringLiteral("notation"));
        notation.removeAttribute(QStringLiteral("suppressSingle"));
        notation.removeAttribute(QStringLiteral("suppressSingleVoices"));
    }
    root.removeAttribute(QStringLiteral("singlePart"));
    const QDomNodeList all = dom.elementsByTagName(QLatin1String(SOUND));
    for (int i = 0; i < all.size(); ++i) {
        QDomElement s = all.at(i).toElement();
        s.removeAttribute(QStringLiteral("percussion"));
        // Asks for the first child again after each removal, because a removed element no longer
        // leads to its siblings.
        for (const char *child : {"entryAssignment", "outputAssignment"})
            for (QDomElement c = s.firstChildElement(QLatin1String(child)); !c.isNull();
                 c = s.firstChildElement(QLatin1String(child)))
                s.removeChild(c);
    }
}

} // namespace

VoiceTable::VoiceTable()
{
    setDefault(1);
}

// The derived fields are rebuilt from the copied XML; the voice values are not part of the XML and
// are copied separately.
void VoiceTable::assign(const VoiceTable &other)
{
    m_xml = other.m_xml;
    readXml();
    m_voiceValues = other.m_voiceValues;
}

// Leaves m_voiceValues as they are. A caller that may change the number of voices sets them
// afterwards, as setDefault() and setPreset() do.
void VoiceTable::setXml(const QString &text)
{
    m_xml = text;
    readXml();
}

// Voices are numbered through all staves in document order, one per sound element: staves with 1
// and 2 sounds hold voice 0 and voices 1 and 2.
void VoiceTable::readXml()
{
    // Cleared before parsing, so that text that does not parse leaves a table without staves and
    // voices instead of a mixture of old and new.
    m_numStaves = 0;
    m_numVoices = 0;
    m_voicesPerStaff.clear();
    m_staffNames.clear();
    m_staffTranspositions.clear();
    m_voiceColors.clear();
    m_voiceSounds.clear();
    m_staffLineDist = 0.0;
    m_systemsTop = 0;
    m_systemsBetween = 0;
    m_staffDistTop.clear();
    m_staffDistBottom.clear();
    m_staffDistGroup.clear();

    QDomDocument doc;
    if (doc.setContent(m_xml)) {
        const QDomElement root = doc.documentElement();
        const QDomElement distances = root.firstChildElement(QStringLiteral("distances"));
        m_staffLineDist = distances.firstChildElement(QStringLiteral("staffLines"))
                              .attribute(QStringLiteral("normal"), QStringLiteral("0.0"))
                              .toDouble();
        const QDomElement systems = distances.firstChildElement(QStringLiteral("systems"));
        m_systemsTop = systems.attribute(QStringLiteral("top"), QStringLiteral("0")).toInt();
        m_systemsBetween = systems.attribute(QStringLiteral("between"), QStringLiteral("0")).toInt();

        const QDomElement staves = root.firstChildElement(QStringLiteral("staves"));
        for (QDomElement staff = staves.firstChildElement(QStringLiteral("staffLayout")); !staff.isNull();
             staff = staff.nextSiblingElement(QStringLiteral("staffLayout"))) {
            ++m_numStaves;
            m_staffNames.append(staff.attribute(QStringLiteral("description")));
            const QDomElement d = staff.firstChildElement(QStringLiteral("distances"));
            m_staffDistTop.append(d.attribute(QStringLiteral("top"), QStringLiteral("0")).toInt());
            m_staffDistBottom.append(d.attribute(QStringLiteral("bottom"), QStringLiteral("0")).toInt());
            m_staffDistGroup.append(d.attribute(QStringLiteral("group"), QStringLiteral("0")).toInt());
            qint32 voices = 0;
            qint32 transposition = 0;
            for (QDomElement sound = staff.firstChildElement(QLatin1String(SOUND)); !sound.isNull();
                 sound = sound.nextSiblingElement(QLatin1String(SOUND))) {
                // The staff's instrument is the first sound's.
                if (voices == 0)
                    transposition = sound.attribute(QStringLiteral("transpose"), QStringLiteral("0")).toInt();
                ++voices;
                m_voiceSounds.append(readSound(sound));
            }
            m_voicesPerStaff.append(voices);
            m_staffTranspositions.append(transposition);
            m_numVoices += voices;
        }
        // The group distance lies between a staff and the next, so the last staff has none: 3 and
        // 2 become 3 and 0. Otherwise systemHeight() would count a gap below the last staff.
        if (m_numStaves > 0)
            m_staffDistGroup.last() = 0;
    }
    m_voiceColors = defaultColors(m_numVoices);
}

// The last voice takes entry 4, the others go through the table in turn: one voice gets entry 4,
// four voices get 0, 1, 2, 4, and seven get 0, 1, 2, 3, 4, 0, 4.
QVector<QColor> VoiceTable::defaultColors(int n)
{
    static const char *const table[] = {"#c00000", "#00b050", "#7030a0", "#cc6600", "#0070c0"};
    QVector<QColor> colors;
    for (int i = 0; i < n; ++i)
        colors.append(QColor(QLatin1String(table[i + 1 == n ? 4 : i % 5])));
    return colors;
}

// Builds n treble staves with one sound each, so n staves also mean n voices.
void VoiceTable::setDefault(int n)
{
    QString text = QStringLiteral(
        "<layout>    <distances>        <staffLines small='1.2' normal='1.8' pageObj='1.8'/>        <systems "
        "top='8' between='5'/>    </distances>    <instrumentNames>        <font face='Times New Roman' "
        "height='12' charSet='1'/>    </instrumentNames>    <staves>");
    for (int i = 1; i <= n; ++i) {
        const QString name = QCoreApplication::translate("VoiceTable", "Stimme %1").arg(i);
        const QString abbrev = QCoreApplication::translate("VoiceTable", "St. %1").arg(i);
        text += QStringLiteral("        <staffLayout description='") + name +
                QStringLiteral("'>            <notation defaultClef='treble'>                <barlines "
                               "mode='internal' from='3' to='7'/>            </notation>            <distances "
                               "top='4' bottom='4'/>            <instrument name='") +
                name + QStringLiteral("' abbrev='") + abbrev + QStringLiteral("'>                <name>") + name +
                QStringLiteral("</name>                <abbrev>") + abbrev +
                QStringLiteral("</abbrev>            </instrument>            <sound instr='1' volume='80' "
                               "genericSound='hammer.piano.piano' DataID='Piano'/>        </staffLayout>");
    }
    text += QStringLiteral("    </staves></layout>");
    text.replace(QLatin1Char('\''), QLatin1Char('"'));
    setXml(text);
    // Sized after setXml(), which has just counted the voices.
    m_voiceValues = QVector<VoiceValues>(m_numVoices);
}

// An index without an entry gives default values. The lists built from this therefore have
// m_numVoices entries even when fewer values are stored.
VoiceValues VoiceTable::voiceValuesAt(int voice) const
{
    return voice >= 0 && voice < m_voiceValues.size() ? m_voiceValues[voice] : VoiceValues();
}

QVector<VoiceRecogSettings> VoiceTable::recogValues() const
{
    QVector<VoiceRecogSettings> values;
    for (int v = 0; v < m_numVoices; ++v)
        values.append(voiceValuesAt(v).recog);
    return values;
}

QVector<CQuantSettings> VoiceTable::quantValues() const
{
    QVector<CQuantSettings> values;
    for (int v = 0; v < m_numVoices; ++v)
        values.append(voiceValuesAt(v).quant);
    return values;
}

CQuantSettings VoiceTable::voiceQuantSettings(int voice, const RecogToneTable &table) const
{
    return table.effectiveQuant(voiceValuesAt(voice).quant);
}

void VoiceTable::clampPitchRanges(int lowest, int highest)
{
    for (VoiceValues &v : m_voiceValues) {
        VoiceRecogSettings &r = v.recog;
        r.minPitch = qMax(qMin(r.minPitch, qint32(highest)), qint32(lowest));
        r.maxPitch = qMax(qMin(r.maxPitch, qint32(highest)), qint32(lowest));
    }
}

// Updates the XML and the stored sound side by side. Going through readXml() instead would also
// reset the voice colours to the defaults. An unknown voice or unreadable XML changes nothing.
void VoiceTable::setVoiceSound(int voice, const ScoreSoundSound &sound)
{
    if (voice < 0 || voice >= m_voiceSounds.size())
        return;
    QDomDocument dom;
    if (!dom.setContent(m_xml))
        return;
    QVector<QDomElement> sounds = voiceSoundElements(dom);
    if (voice >= sounds.size())
        return;
    writeSound(sounds[voice], sound);
    m_xml = domToString(dom, 1);
    m_voiceSounds[voice] = sound;
}

QString VoiceTable::voiceName(int voice) const
{
    int staff = 0, voiceInStaff = 0;
    staffOfVoice(voice, staff, voiceInStaff);
    // staffOfVoice() reports a staff past the end for an unknown voice, negative ones included.
    // The check must come before the lists are indexed.
    if (staff >= m_numStaves)
        return QString();
    QString name = m_staffNames[staff];
    // A staff \"Piano\" with two voices gives \"Piano (1)\" and \"Piano (2)\"; a single voice has
    // the bare staff name.
    if (m_voicesPerStaff[staff] >= 2)
        name += QStringLiteral(" (%1)").arg(voiceInStaff + 1);
    return name;
}

// The key is a copy, so the caller's stays unchanged. It moves against the staff's transposition:
// a staff with -2 has its key transposed by 2. The staff must exist.
CMusicKey VoiceTable::staffKey(int staff, CMusicKey key) const
{
    key.transpose(-m_staffTranspositions[staff], 0);
    return key;
}

// Adds up the staves above in units of the line distance and scales at the end. In a default
// table, staff 0 with the system top runs from 8 * 1.8 = 14.4 to (8 + 4 + 4) * 1.8 = 28.8. The
// staff must exist, as its own distances are read without a check.
void VoiceTable::staffYRange(int staff, double &top, double &bottom, bool withSystemTop) const
{
    qint64 s = withSystemTop ? m_systemsTop : 0;
    for (int k = 0; k < staff && k < m_numStaves; ++k)
        s += m_staffDistTop[k] + m_staffDistBottom[k] + m_staffDistGroup[k];
    top = double(s) * m_staffLineDist;
    bottom = double(s + m_staffDistTop[staff] + m_staffDistBottom[staff]) * m_staffLineDist;
}

double VoiceTable::systemHeight(bool withTop, bool withBetween) const
{
    qint64 c = (withTop ? m_systemsTop : 0) + (withBetween ? m_systemsBetween : 0);
    for (int k = 0; k < m_numStaves; ++k)
        c += m_staffDistTop[k] + m_staffDistBottom[k] + m_staffDistGroup[k];
    // A sum of zero or less counts as 1, so an empty table still has a height of one line
    // distance. Two default staves with both margins give 8 + 5 + 16 = 29 units, or 52.2.
    return double(c <= 0 ? 1 : c) * m_staffLineDist;
}

// With 1 and 2 voices on two staves, voice 2 is staff 1, voice 1 within it. For an unknown voice,
// staff ends at m_numStaves and the result is the total number of voices.
int VoiceTable::staffOfVoice(int voice, int &staff, int &voiceInStaff) const
{
    int index = 0;
    voiceInStaff = 0;
    for (staff = 0; staff < m_numStaves; ++staff) {
        for (voiceInStaff = 0; voiceInStaff < m_voicesPerStaff[staff]; ++voiceInStaff) {
            if (index == voice)
                return index;
            ++index;
        }
    }
    // The inner loop leaves the voice count of the last staff here, which must not pass for a
    // position.
    voiceInStaff = 0;
    return index;
}

// The inverse of staffOfVoice(): with 1 and 2 voices, staff 1 and voice 1 give 1 + 1 = 2.
// voiceInStaff is added without a check against the staff.
int VoiceTable::voiceIndex(int staff, int voiceInStaff) const
{
    int index = 0;
    for (int s = 0; s < staff && s < m_numStaves; ++s)
        index += m_voicesPerStaff[s];
    return index + voiceInStaff;
}

void VoiceTable::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serString(ar, m_xml);
    // The XML has to be evaluated before the values are read, since the stored count is compared
    // with the number of voices it yields.
    if (!ar.isStoring())
        readXml();
    qint32 count = m_voiceValues.size();
    // Smallest stored entry: version, recognition settings (39 bytes), quantisation
    // settings of version 1 (8) and an invalid QVariant (5).
    if (!serCount(ar, count, 4 + 39 + 8 + 5)) {
        m_voiceValues = QVector<VoiceValues>(m_numVoices);
        return;
    }
    if (ar.isStoring()) {
        for (VoiceValues &v : m_voiceValues)
            v.serialize(ar);
        return;
    }
    // Read into a separate list, so that a stream that breaks off halfway leaves default values
    // for all voices instead of a partly loaded set.
    QVector<VoiceValues> values(m_numVoices);
    if (count != m_numVoices) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        m_voiceValues = values;
        return;
    }
    for (int i = 0; i < values.size() && ar.ok(); ++i)
        values[i].serialize(ar);
    m_voiceValues = ar.ok() ? values : QVector<VoiceValues>(m_numVoices);
}

// --- templates

Stavira *VoiceTable::scoreLibrary()
{
    // Prefers the kernel's library. The fallback is created on first need and lives until the
    // program ends; callers own neither of them.
    if (theKernel && theKernel->staviraLib())
        return theKernel->staviraLib();
    static Stavira own;
    return &own;
}

bool VoiceTable::loadTemplateFile(const QString &path, QString &error)
{
    Stavira *lib = scoreLibrary();
    StaviraDoc *doc = lib->openDoc(path, QStringLiteral(".vltx"));
    // The table is still untouched here, so a file that cannot be opened leaves it as it was.
    if (!doc) {
        error = lib->lastError();
        return false;
    }
    QDomDocument dom;
    dom.setContent(doc->layout()->contentText());
    adjustTemplateLayout(dom, *doc->layout());
    // Must precede the voice data: this sets the number of voices and gives them default colours,
    // which the entries below then replace.
    setXml(domToString(dom, 1));

    QString voiceData;
    // Searches for the text object with the voice data; the first one with the prefix wins.
    // Without one, the voices keep default values and colours.
    for (const StaviraDrawObj *obj : doc->drawObjs(TPos::DrawObjs)) {
        DrawObjProps props;
        obj->getProps(props);
        if (obj->type() == StaviraDrawObj::TYPE_TEXT && props.text.startsWith(templateTextPrefix)) {
            voiceData = props.text.mid(templateTextPrefix.size());
            break;
        }
    }
    m_voiceValues = QVector<VoiceValues>(m_numVoices);
    if (!voiceData.isEmpty()) {
        // A voice without an entry, or whose colour does not parse, keeps its
        // default colour, so that it is still drawn.
        const QJsonArray voices = QJsonDocument::fromJson(voiceData.toUtf8()).array();
        // Runs over the voices of the layout, not over the entries: surplus entries are ignored,
        // and a missing one reads as an empty object.
        for (int i = 0; i < m_numVoices; ++i) {
            const QJsonObject entry = voices.at(i).toObject();
            QColor color;
            color.setNamedColor(entry.value(QStringLiteral("color")).toString());
            if (color.isValid())
                m_voiceColors[i] = color;
            m_voiceValues[i].readJson(entry.value(QStringLiteral("voiceValues")));
        }
    }
    // Closed on the way out, after the layout text and the voice data have been taken over.
    lib->closeDoc(doc);
    return true;
}

bool VoiceTable::saveTemplateFile(const QString &path, bool withVoiceData, QString &error) const
{
    QString kitText;
    if (withVoiceData) {
        QJsonArray voices;
        for (int i = 0; i < m_numVoices; ++i) {
            QJsonObject entry;
            entry.insert(QStringLiteral("color"), m_voiceColors.value(i).name());
            entry.insert(QStringLiteral("voiceValues"), voiceValuesAt(i).writeJson());
            voices.append(entry);
        }
        // The line break after the prefix does no harm on loading, because JSON allows white space
        // before the array.
        kitText = templateTextPrefix + QLatin1Char('\n') +
                  QString::fromUtf8(QJsonDocument(voices).toJson(QJsonDocument::Indented));
    }
    QVector<int> voicesPerStaff;
    for (qint32 v : m_voicesPerStaff)
        voicesPerStaff << v;
    return saveScoreTemplate(*scoreLibrary(), m_xml, voicesPerStaff, kitText, path, error);
}

// The three codes gb, us and un share the English templates; a language without templates of its
// own gets the German ones.
QString VoiceTable::templateLanguage()
{
    QString language = AppStatics::language();
    if (language == QLatin1String("gb") || language == QLatin1String("us") || language == QLatin1String("un"))
        language = QStringLiteral("en");
    return voiceTemplateLanguages().contains(language) ? language : QStringLiteral("de");
}

void VoiceTable::loadPresetTemplate(const QString &name)
{
    // Registers the resources once, on the first call. This has to happen before the existence
    // check below, which would otherwise not find the built-in files.
    static const bool resources = (initTemplateResources(), true);
    Q_UNUSED(resources);
    const QString base = QStringLiteral(":/kernel/recogDoc/templates/") + name + QLatin1Char('-');
    QString path = base + templateLanguage() + QStringLiteral(".vltx");
    // For \"piano\" in English the file is piano-en.vltx; if it does not exist, piano-de.vltx is
    // taken.
    if (!QFile::exists(path))
        path = base + QStringLiteral("de.vltx");
    QString error;
    if (!loadTemplateFile(path, error))
        ERR(QStringLiteral("LOAD_TEMPL - Error during loading template file '%1'").arg(path));
}

std::vector<VoiceTable> VoiceTable::buildPresets()
{
    std::vector<VoiceTable> list(VOICE_PRESET_COUNT);
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        const VoicePresetDef &def = voicePresetDef(i);
        VoiceTable &t = list[size_t(i)];
        t.loadPresetTemplate(QLatin1String(def.templateName));
        QVector<QColor> colors = defaultColors(t.numVoices());
        // With five colours the last entry is also entry 4, so defaultColors(5) is the plain table
        // that the indices refer to. Voices beyond the preset's list keep their default colour.
        for (int v = 0; v < def.colorIndices.size() && v < colors.size(); ++v)
            colors[v] = defaultColors(5)[def.colorIndices[v]];
        t.setColors(colors);
        // The pitch ranges and chord rules; every other value keeps its default.
        QVector<VoiceValues> values(t.numVoices());
        // Replaces whatever voice values the template file carried; a voice beyond the preset's
        // list gets default settings.
        for (int v = 0; v < values.size(); ++v)
            values[v].recog = def.recog.value(v);
        t.setVoiceValues(values);
    }
    return list;
}

const VoiceTable &VoiceTable::preset(int index)
{
    // The first call loads the templates of all presets, in the language set at that time; a later
    // change of language does not reload them. buildPresets() must not call preset(), since it
    // would re-enter this initialisation.
    static const std::vector<VoiceTable> presets = buildPresets();
    if (index < 0 || index >= VOICE_PRESET_COUNT)
        ERR(QStringLiteral("VoiceTable::preset - Invalid index"));
    return presets[size_t(index)];
}

QString VoiceTable::presetTitle(int index)
{
    return voicePresetTitle(index);
}

bool VoiceTable::isPresetGroupStart(int index)
{
    return isVoicePresetGroupStart(index);
}

// Compares the XML text character by character, together with the voice values. Presets 0, 2, 3
// and 4 share the piano template, so their values tell them apart. Colours do not count, and -1
// means that no preset matches.
int VoiceTable::presetIndex() const
{
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        const VoiceTable &p = preset(i);
        if (p.m_xml == m_xml && p.m_voiceValues == m_voiceValues)
            return i;
    }
    return -1;
}

void VoiceTable::setPreset(int index)
{
    const VoiceTable &p = preset(index);
    // The XML comes first and fixes the number of voices; the preset's values then replace those
    // of the previous set-up.
    setXml(p.m_xml);
    m_voiceValues = p.m_voiceValues;
}
