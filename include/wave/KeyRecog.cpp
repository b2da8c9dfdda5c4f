/*
 * Scores keys by adding up the amplitudes of their scale notes, each times its weight. init must
 * run first: it turns the scales into lists per pitch class, so that analyzeKey only walks the 12
 * amplitudes and then picks the best scores one by one.
 */
#include "wave/KeyRecog.h"

#include "ToolsErr.h"
#include "vltHelper/VltIntHelpers.h"

namespace {

// Semitones above the tonic; offsets and weights belong together by position.
const int MAJOR_OFFSETS[] = {0, 2, 4, 5, 7, 9, 11};
const double MAJOR_WEIGHTS[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
// Both sevenths of minor count, but less than the other degrees.
const int MINOR_OFFSETS[] = {0, 2, 3, 5, 7, 8, 10, 11};
const double MINOR_WEIGHTS[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.75, 0.75};

} // namespace

int KeyRecogKey::tonic() const
{
    // A fifth is 7 semitones, and the minor tonic lies 3 below that of its relative major. Adding
    // 60, a multiple of 12, leaves the pitch class alone: A minor has 0 fifths, so 57 gives 9.
    return VltHelper::modPositive(7 * fifths + 60 - (mode == MINOR ? 3 : 0), 12);
}

void KeyRecogKey::scaleDegrees(std::vector<int> &pitchClassesOut, std::vector<double> *weightsOut) const
{
    pitchClassesOut.clear();
    if (weightsOut)
        weightsOut->clear();
    const int *offsets = nullptr;
    const double *weights = nullptr;
    int count = 0;
    if (mode == MAJOR) {
        offsets = MAJOR_OFFSETS;
        weights = MAJOR_WEIGHTS;
        count = 7;
    } else if (mode == MINOR) {
        offsets = MINOR_OFFSETS;
        weights = MINOR_WEIGHTS;
        count = 8;
    }
    const int t = count > 0 ? tonic() : 0;
    for (int i = 0; i < count; ++i) {
        pitchClassesOut.push_back(VltHelper::modPositive(t + offsets[i], 12));
        if (weightsOut)
            weightsOut->push_back(weights[i]);
    }
}

void KeyRecog::init()
{
    if (m_initialised)
        return;
    m_keys.clear();
    for (int mode : {KeyRecogKey::MAJOR, KeyRecogKey::MINOR})
        for (int fifths = -6; fifths <= 6; ++fifths)
            m_keys.emplace_back(mode, fifths);
    for (int p = 0; p < 12; ++p) {
        m_keyIndex[p].clear();
        m_weight[p].clear();
    }
    std::vector<int> degrees;
    std::vector<double> weights;
    for (int k = 0; k < int(m_keys.size()); ++k) {
        m_keys[k].scaleDegrees(degrees, &weights);
        for (size_t i = 0; i < degrees.size(); ++i) {
            // The two lists of a pitch class grow in step, so entry j of both means the same key.
            m_keyIndex[degrees[i]].push_back(k);
            m_weight[degrees[i]].push_back(weights[i]);
        }
    }
    m_scores.assign(m_keys.size(), 0.0);
    m_initialised = true;
}

bool KeyRecog::analyzeKey(const std::vector<double> &ampl, int n, std::vector<KeyRecogKey> &keysOut,
                          std::vector<double> &scoresOut)
{
    if (!m_initialised)
        ERR("KeyRecog::analyzeKey - Not init");
    if (ampl.size() != 12)
        ERR("KeyRecog::analyzeKey - Invalid tone-ampl vector size");
    if (n < 1)
        ERR("KeyRecog::analyzeKey - Invalid suggestion count");

    // The selection below zeroes the scores it takes, so they are rebuilt on each call.
    m_scores.assign(m_keys.size(), 0.0);
    for (int p = 0; p < 12; ++p)
        for (size_t j = 0; j < m_keyIndex[p].size(); ++j)
            m_scores[m_keyIndex[p][j]] += ampl[p] * m_weight[p][j];

    keysOut.clear();
    scoresOut.clear();
    double best = 0.0;
    for (int round = 0; round < n; ++round) {
        int found = -1;
        double foundScore = 0.0;
        for (int k = 0; k < int(m_scores.size()); ++k) {
            // The strict comparison gives ties to the lower index and keeps keys without a
            // positive score from being chosen.
            if (m_scores[k] > foundScore) {
                found = k;
                foundScore = m_scores[k];
            }
        }
        if (round == 0)
            best = foundScore;
        if (found < 0)
            break;
        keysOut.push_back(m_keys[found]);
        // The seven notes of C major at amplitude 1 score 7 for C major and 6.75 for A minor,
        // which comes second with about 0.96. No division by 0 can occur, as a first round without
        // a find has already left the loop.
        scoresOut.push_back(foundScore / best);
        m_scores[found] = 0.0;
    }
    return !keysOut.empty();
}
