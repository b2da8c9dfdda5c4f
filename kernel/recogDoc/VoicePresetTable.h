#pragma once
// The fourteen built-in instrumentations: per preset its title, the score
// template its staves come from, the voice colours and the recognition values
// of every voice. The voice table builds its presets from this list; the
// analysis tool takes the voices' recognition values from it.
#include "wave/VoiceRecogSettings.h"

#include <QString>
#include <QVector>

constexpr int VOICE_PRESET_COUNT = 14;
// A new project starts with "Klavier (akkordisch, mittel)".
constexpr int VOICE_PRESET_DEFAULT = 3;

struct VoicePresetDef
{
    // Source text of the title, context "VoiceTable".
    const char *title;
    // Score template name: ":/kernel/recogDoc/templates/" + name + "-" + language + ".vltx".
    const char *templateName;
    // Per voice: index into the voice colour table.
    QVector<int> colorIndices;
    // Per voice: the recognition values (every field not set here keeps its default).
    QVector<VoiceRecogSettings> recog;
};

// The preset 0..13; ends the program for any other index.
const VoicePresetDef &voicePresetDef(int index);
// The translated title; the empty text for an index outside 0..13.
QString voicePresetTitle(int index);
// A preset list draws a separator before 5, 8 and 10.
bool isVoicePresetGroupStart(int index);
