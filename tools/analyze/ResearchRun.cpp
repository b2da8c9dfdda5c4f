/*
 * Opens a named research data set in place of a recording, runs the usual steps after opening and
 * reports the result as JSON or as text. parse must come before run, since it stores the name and
 * passes on the MusicNet folder that the opening may need. run finds the data folder, opens the
 * document, lets ProjectRun refinish and save it, has the caller's writeFiles write its output,
 * and only then prints. The id and folder found in run are kept in members, from which both forms
 * of the report take them.
 */
#include "ResearchRun.h"

#include "DocumentRun.h"
#include "ProjectRun.h"
#include "kernel/DocManager.h"
#include "kernel/recogDoc/MusicNet.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/NeuroRecog.h"
#include "wave/RecogParams.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

ResearchRun::ResearchRun()
    : m_researchOpt("research", "Open a research data set by name instead of a recording (no FILE).", "NAME"),
      m_rootOpt("musicnet-root", "The MusicNet folder for \"MusicNet_\" names (default: $HOME/" +
                                     QString::fromLatin1(MusicNet::ROOT_BELOW_HOME) + ").",
                "DIR")
{
}

void ResearchRun::addTo(QCommandLineParser &parser) const
{
    parser.addOption(m_researchOpt);
    parser.addOption(m_rootOpt);
}

bool ResearchRun::parse(const QCommandLineParser &parser, QString *error)
{
    m_name = parser.value(m_researchOpt);
    if (parser.isSet(m_researchOpt) && m_name.isEmpty()) {
        *error = "marisco-analyze: --research needs a name";
        return false;
    }
    // The folder goes straight to MusicNet and is not kept in a member. Without the option no call
    // is made, so MusicNet's own setting stands.
    if (parser.isSet(m_rootOpt)) {
        if (parser.value(m_rootOpt).isEmpty()) {
            *error = "marisco-analyze: --musicnet-root needs a folder";
            return false;
        }
        MusicNet::setResearchRoot(parser.value(m_rootOpt));
    }
    if (wanted() && !parser.positionalArguments().isEmpty()) {
        *error = "marisco-analyze: --research takes no recording";
        return false;
    }
    return true;
}

// Returns 0 on success and 2 on failure, with the message on err. The report goes to out only
// after every step has succeeded, so a failed run leaves no partial report there.
int ResearchRun::run(DocManager &manager, ProjectRun &projectRun, const DocumentRun &docRun, bool json,
                     const std::function<bool(RecogDoc &, QString *)> &writeFiles, QTextStream &out,
                     QTextStream &err)
{
    QString error;
    // The folder as the loader finds it, for the report; the loader itself
    // names a missing one.
    RecogDoc::forschungDataDir(m_name, m_id, m_dataDir, error);
    auto *doc = qobject_cast<RecogDoc *>(manager.openResearchDoc(m_name));
    // The cast gives null both for a failed opening and for a document of another kind, so either
    // one ends here.
    if (!doc) {
        err << manager.lastError() << "\n";
        return 2;
    }
    // --save and --refinish act on the current document, as after a recording.
    projectRun.finish(manager);
    // The order matters: writeFiles runs only after save has succeeded, and whichever fails leaves
    // its message in error.
    if (!projectRun.save(manager, &error) || !writeFiles(*doc, &error)) {
        err << error << "\n";
        return 2;
    }
    if (json) {
        QJsonObject o;
        // addDocumentJson adds to an existing "document" object instead of replacing it, so it can
        // follow docRun.addJson without losing keys.
        docRun.addJson(*doc, o);
        projectRun.addDocumentJson(manager, o);
        addJson(*doc, o);
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    const CWaveSpectrum &spectrum = *doc->spectrum(0);
    out << "research:    " << m_id << " in " << m_dataDir << "\n";
    out << "spectrum:    " << spectrum.numSamples() << " samples of " << spectrum.numFrqs() << " bins\n";
    out << "std pitch:   " << QString::number(doc->stdPitchFrq(), 'f', 2) << " Hz\n";
    out << "voices:      " << doc->toneTable().voiceCount() << ":";
    // The comma is put before every voice but the first: two voices with 120 and 80 tones print
    // "2: 120 tones, 80 tones".
    for (int v = 0; v < doc->toneTable().voiceCount(); ++v)
        out << (v ? "," : "") << " " << doc->toneTable().tones(v).size() << " tones";
    out << "\n";
    out << "document:    " << doc->frameCount() << " frames, " << QString::number(doc->duration(), 'f', 3) << " s\n";
    return 0;
}

// Adds its keys to o and leaves the others alone. m_id and m_dataDir are filled by run, so a call
// before that would not report the data set.
void ResearchRun::addJson(const RecogDoc &doc, QJsonObject &o) const
{
    o["research"] = QJsonObject{{"id", m_id}, {"dataDir", m_dataDir}};
    o["stdPitchHz"] = doc.stdPitchFrq();
    const CWaveSpectrum &spectrum = *doc.spectrum(0);
    // binHz is the frequency of bin 1, which equals the bin width when the bins are evenly spaced
    // from 0 Hz.
    o["spectrum"] = QJsonObject{{"samples", spectrum.numSamples()},
                                {"bins", spectrum.numFrqs()},
                                {"binHz", spectrum.frq(1)},
                                {"waveRate", spectrum.waveRate()},
                                {"windowSec", spectrum.windowTime()}};
    // Summed in 64 bits, as the entries of all samples together can be many. The double in the
    // JSON holds whole numbers exactly up to 2^53.
    qint64 carpetEntries = 0;
    for (const CToneCarpetSample &s : doc.toneCarpet().samples())
        carpetEntries += qint64(s.entries.size());
    o["carpet"] = QJsonObject{{"samples", doc.toneCarpet().numSamples()}, {"entries", double(carpetEntries)}};
    QJsonArray levels;
    // The position in the array is the sharpness level. areaStarts below is the count of just one
    // level, the one chosen by the tone table's parameters.
    for (int l = 0; l < RECOG_SHARPNESS_LEVELS; ++l)
        levels.append(doc.toneAreas().areaCount(l));
    o["toneAreas"] = QJsonObject{{"levels", levels},
                                 {"areaStarts", doc.toneAreas().areaCount(neuroRecogLevel(doc.toneTable().params))}};
    QJsonArray voices;
    for (int v = 0; v < doc.toneTable().voiceCount(); ++v) {
        // The tone table decides how many voices are listed. The quantised voices may be fewer:
        // with 3 against 2, the third entry gets 0 elements instead of an access past the end.
        voices.append(QJsonObject{{"tones", int(doc.toneTable().tones(v).size())},
                                  {"elements", v < doc.quantVoices().voiceCount()
                                                   ? int(doc.quantVoices().elements(v).size())
                                                   : 0}});
    }
    o["voices"] = voices;
}
