/*
 * Looks a voice and index pair up in the document's tone lists.
 */
#include "kernel/recogDoc/RecogSelTone.h"

#include "kernel/recogDoc/RecogSelDoc.h"

bool RecogSelTone::isValid(const RecogSelDoc &doc) const
{
    // The voice is tested first because voiceTones needs an existing one.
    return voice >= 0 && voice < doc.numVoices() && toneIndex >= 0 &&
           size_t(toneIndex) < doc.voiceTones(voice).size();
}

const RecogTone &RecogSelTone::tone(const RecogSelDoc &doc) const
{
    return doc.voiceTones(voice)[size_t(toneIndex)];
}
