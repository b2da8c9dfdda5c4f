/*
 * Holds the built-in voice set-ups as one constant list, built on first use and then shared by
 * reference. The position in the list is the preset number, so the order of the entries, the two
 * constants in the header and the separator positions have to change together. The two lookups
 * check the index against VOICE_PRESET_COUNT before they touch the list, and each answers a bad
 * one in its own way.
 */
#include "kernel/recogDoc/VoicePresetTable.h"

#include "ToolsErr.h"

#include <QCoreApplication>

#include <vector>

namespace {

// Chord limits in the order in which buildPresets() fills them by position; reordering the fields
// would silently change the presets.
struct Chords
{
    int maxTones;
    int maxInterval;
    int durMin;
};

// Without chords the chord fields keep the defaults of VoiceRecogSettings; with them the minimum
// duration is switched on together with its value.
VoiceRecogSettings recog(int minPitch, int maxPitch, const Chords *chords = nullptr)
{
    VoiceRecogSettings s;
    s.minPitch = minPitch;
    s.maxPitch = maxPitch;
    if (chords) {
        s.chords = true;
        s.chordsMaxTones = chords->maxTones;
        s.chordsMaxInterval = chords->maxInterval;
        s.chordsOnlyLongDur = true;
        s.chordsOnlyDurMin = chords->durMin;
    }
    return s;
}

std::vector<VoicePresetDef> buildPresets()
{
    const Chords simple{2, 4, 4};
    const Chords medium{3, 9, 8};
    const Chords demanding{4, 12, 8};
    const Chords guitar{2, 12, 8};
    // Colour indices and recognition values run in parallel, one entry per voice: the organ's
    // third voice gets colour 3 and the range 21 to 60 without chord rules.
    return {
        {QT_TRANSLATE_NOOP("VoiceTable", "Klavier (eine Stimme pro Zeile)"), "piano", {0, 4},
         {recog(55, 108), recog(21, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Klavier (zwei Stimmen pro Zeile)"), "pianoFourVoices", {0, 1, 2, 4},
         {recog(55, 108), recog(55, 108), recog(21, 60), recog(21, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Klavier (akkordisch, einfach)"), "piano", {0, 4},
         {recog(55, 108, &simple), recog(21, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Klavier (akkordisch, mittel)"), "piano", {0, 4},
         {recog(55, 108, &medium), recog(21, 60, &medium)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Klavier (akkordisch, anspruchsvoll)"), "piano", {0, 4},
         {recog(55, 108, &demanding), recog(21, 60, &demanding)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Streichtrio"), "stringTrio", {0, 2, 4},
         {recog(55, 107), recog(48, 77), recog(36, 65)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Streichquartett"), "stringQuartet", {0, 1, 2, 4},
         {recog(55, 107), recog(55, 84), recog(48, 77), recog(36, 65)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Streichorchester"), "stringOrchestra", {0, 1, 2, 3, 4},
         {recog(55, 107), recog(55, 84), recog(48, 77), recog(36, 65), recog(24, 48)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Blechbläserquartett"), "brassQuartet", {0, 1, 2, 4},
         {recog(55, 84), recog(55, 84), recog(36, 60), recog(36, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Bläserquintett"), "windQuintet", {0, 1, 2, 3, 4},
         {recog(60, 96), recog(59, 89), recog(50, 82), recog(48, 77), recog(34, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Einstimmig"), "singleVoice", {0}, {recog(21, 108)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Gitarre"), "guitar", {0, 4},
         {recog(40, 83, &guitar), recog(40, 83, &guitar)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Orgel"), "organ", {0, 4, 3},
         {recog(55, 108, &medium), recog(36, 60, &medium), recog(21, 60)}},
        {QT_TRANSLATE_NOOP("VoiceTable", "Chor"), "choir", {0, 1, 2, 4},
         {recog(60, 81), recog(55, 76), recog(48, 69), recog(40, 64)}},
    };
}

const std::vector<VoicePresetDef> &presets()
{
    static const std::vector<VoicePresetDef> list = buildPresets();
    return list;
}

} // namespace

const VoicePresetDef &voicePresetDef(int index)
{
    if (index < 0 || index >= VOICE_PRESET_COUNT)
        ERR("voicePresetDef - Invalid index");
    return presets()[size_t(index)];
}

QString voicePresetTitle(int index)
{
    if (index < 0 || index >= VOICE_PRESET_COUNT)
        return QString();
    // The list holds marked source texts; the lookup happens here on each call, under the context
    // they were marked with.
    return QCoreApplication::translate("VoiceTable", presets()[size_t(index)].title);
}

bool isVoicePresetGroupStart(int index)
{
    // Strings start at 5, brass and wind at 8, the remaining set-ups at 10.
    return index == 5 || index == 8 || index == 10;
}
