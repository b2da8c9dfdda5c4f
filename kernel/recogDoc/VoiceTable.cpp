#include "kernel/recogDoc/VoiceTable.h"

#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTemplates.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>

VoiceTable::VoiceTable()
{
    setDefault(1);
}

void VoiceTable::setXml(const QString &text)
{
    m_xml = text;
    readXml();
}

void VoiceTable::readXml()
{
    m_numStaves = 0;
    m_numVoices = 0;
    m_voicesPerStaff.clear();
    m_staffNames.clear();
    m_staffTranspositions.clear();

    QDomDocument doc;
    if (!doc.setContent(m_xml))
        return;
    const QDomElement staves = doc.documentElement().firstChildElement(QStringLiteral("staves"));
    for (QDomElement staff = staves.firstChildElement(QStringLiteral("staffLayout")); !staff.isNull();
         staff = staff.nextSiblingElement(QStringLiteral("staffLayout"))) {
        ++m_numStaves;
        m_staffNames.append(staff.attribute(QStringLiteral("description")));
        qint32 voices = 0;
        qint32 transposition = 0;
        for (QDomElement sound = staff.firstChildElement(QStringLiteral("sound")); !sound.isNull();
             sound = sound.nextSiblingElement(QStringLiteral("sound"))) {
            // The staff's instrument is the first sound's.
            if (voices == 0)
                transposition = sound.attribute(QStringLiteral("transpose"), QStringLiteral("0")).toInt();
            ++voices;
        }
        m_voicesPerStaff.append(voices);
        m_staffTranspositions.append(transposition);
        m_numVoices += voices;
    }
    m_recog.resize(m_numVoices);
}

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
    m_recog.clear();
    setXml(text);
}

void VoiceTable::setPreset(int index)
{
    const VoicePresetDef &def = voicePresetDef(index);
    setXml(voiceTemplateLayoutXml(QLatin1String(def.templateName)));
    m_recog = def.recog;
    m_recog.resize(m_numVoices);
}

void VoiceTable::clampPitchRanges(int lowest, int highest)
{
    for (VoiceRecogSettings &r : m_recog) {
        r.minPitch = qMax(qMin(r.minPitch, qint32(highest)), qint32(lowest));
        r.maxPitch = qMax(qMin(r.maxPitch, qint32(highest)), qint32(lowest));
    }
}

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
    voiceInStaff = 0;
    return index;
}

int VoiceTable::voiceIndex(int staff, int voiceInStaff) const
{
    int index = 0;
    for (int s = 0; s < staff && s < m_numStaves; ++s)
        index += m_voicesPerStaff[s];
    return index + voiceInStaff;
}
