#pragma once
// Key estimation from a profile of 12 pitch-class amplitudes: every key of six
// flats up to six sharps, major and minor, is scored by the weights of its scale.
// A KeyRecog is used by one thread at a time.
#include "wave/CMusicKey.h"

#include <vector>

class KeyRecogKey
{
public:
    KeyRecogKey() = default;
    KeyRecogKey(int mode, int fifths) : mode(mode), fifths(fifths) {}

    bool operator==(const KeyRecogKey &o) const { return mode == o.mode && fifths == o.fifths; }
    bool operator!=(const KeyRecogKey &o) const { return !(*this == o); }

    // Pitch class of the tonic, 0 = C .. 11 = B.
    int tonic() const;
    // The pitch classes of the key's scale in template order and, when asked for,
    // their weights; both empty for a mode other than major or minor.
    void scaleDegrees(std::vector<int> &pitchClassesOut, std::vector<double> *weightsOut = nullptr) const;
    CMusicKey toMusicKey() const { return CMusicKey(fifths, mode == MINOR); }

    static constexpr int MAJOR = 0;
    static constexpr int MINOR = 1;

    int mode = MAJOR;
    // Sharps (positive) or flats (negative) of the signature; a minor key has the
    // signature of its relative major.
    int fifths = 0;
};

class KeyRecog
{
public:
    KeyRecog() = default;

    // Builds the 26 keys (major -6..6, then minor -6..6) and the lists of keys per
    // pitch class; a second call does nothing.
    void init();
    bool isInit() const { return m_initialised; }

    const std::vector<KeyRecogKey> &keys() const { return m_keys; }

    // Up to n keys with a positive score, best first (ties to the lower index), and
    // their scores divided by the best. False when no key scores above 0.
    bool analyzeKey(const std::vector<double> &ampl, int n, std::vector<KeyRecogKey> &keysOut,
                    std::vector<double> &scoresOut);

    static constexpr int KEY_COUNT = 26;

private:
    bool m_initialised = false;
    std::vector<KeyRecogKey> m_keys;
    // Per pitch class: the keys whose scale holds it, and its weight in each.
    std::vector<int> m_keyIndex[12];
    std::vector<double> m_weight[12];
    std::vector<double> m_scores;
};
