#pragma once
// One selected tone: a flat voice index and the tone's index in that voice's
// tone list. Ordered by voice, then by index, as selections keep their lists.
#include <QtGlobal>

class RecogSelDoc;
struct RecogTone;

struct RecogSelTone
{
    RecogSelTone() = default;
    RecogSelTone(qint32 voice, qint32 toneIndex) : voice(voice), toneIndex(toneIndex) {}

    bool operator==(const RecogSelTone &o) const { return voice == o.voice && toneIndex == o.toneIndex; }
    bool operator!=(const RecogSelTone &o) const { return !(*this == o); }
    bool operator<(const RecogSelTone &o) const
    {
        return voice != o.voice ? voice < o.voice : toneIndex < o.toneIndex;
    }

    // The pair names an existing voice and a tone in its list.
    bool isValid(const RecogSelDoc &doc) const;
    // The tone record it names; only for valid pairs.
    const RecogTone &tone(const RecogSelDoc &doc) const;

    qint32 voice = -1;
    qint32 toneIndex = -1;
};
