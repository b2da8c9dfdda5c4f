/*
 * Creates a document straight from an audio file: the time signature and voices are set before the
 * creation runs, and a failure drops the half-made document.
 */
#include "NewProject.h"

namespace testing::marisco {

std::unique_ptr<RecogDoc> newProject(const QString &recording, QString *error, const CMusicTime &timeSignature,
                                     int preset)
{
    auto doc = std::make_unique<RecogDoc>();
    VoiceTable voices;
    voices.setPreset(preset);
    doc->setNewProjectSetup(timeSignature, voices);
    QString err;
    if (!doc->createFromAudioFile(recording, err)) {
        if (error)
            *error = err;
        return nullptr;
    }
    return doc;
}

} // namespace testing::marisco
