/*
 * Folds spectrum bins onto a pitch grid and refines the resulting amplitude rows: smoothing,
 * mixing two channels, and taking away what earlier samples already held. A row starts in
 * getToneProfileFromSpectrum; later steps change it in place or write to a caller's vector. The
 * onset filter has two forms: one spreads the winds itself, the other takes winds already spread
 * by spreadOnsetWind, so a wind that serves several samples is spread once. Given the winds in the
 * same order, both add them up in that order, which keeps the rounding equal. The work buffers are
 * thread_local, so threads do not share them.
 */
#include "wave/ToneProfiles.h"

#include "ToolsErr.h"
#include "ValueCodeTables.h"
#include "wave/COTProfileFormat.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"
#include "wave/ToneRecogCaches.h"

#include <algorithm>
#include <cmath>

void getToneProfileFromSpectrum(const CWaveSpectrum *spectrum, const CSpecSample &sample,
                                const COTProfileFormat &format, CToneProfileCacheSample &out)
{
    if (!spectrum)
        ERR("getToneProfileFromSpectrum - No wave spectrum specified");
    if (sample.numFrqs() != spectrum->numFrqs())
        ERR("getToneProfileFromSpectrum - Invalid sample size");
    std::vector<double> &profile = out.profile;
    profile.assign(size_t(format.numExtSteps), 0.0);
    const int numBins = sample.numFrqs();
    for (int i = 0; i < numBins; ++i) {
        const CSpecBin &bin = sample.bins[size_t(i)];
        const double a = AMPL_CODE_VALUES[bin.ampl];
        if (a == 0.0)
            continue;
        // A bin at frequency 0 has no logarithm and so no place on a pitch scale.
        const double f = spectrum->frq(i);
        if (f == 0.0)
            continue;
        // The deviation can carry a low bin to zero or below; the negated test drops that case and
        // NaN too.
        const double frq = f + DEV_CODE_VALUES[bin.dev];
        if (!(frq > 0.0))
            continue;
        // MIDI scale with 69 at the standard pitch: with 440 Hz, a partial at 880 Hz gives 69 + 12
        // * 1 = 81.
        const double pitch = 69.0 + 12.0 * std::log2(frq / format.stdPitchFrq);
        const int s = format.stepOfPitch(pitch);
        if (s >= 0 && s < format.numExtSteps)
            profile[size_t(s)] += a;
    }
}

void smoothToneProfile(std::vector<double> &profile, int size, int windowKind, double param)
{
    if (size < 0)
        ERR("smoothToneProfile - Invalid smooth size");
    const int n = int(profile.size());
    if (n == 0)
        return;
    // Runs for every carpet sample several times: the window of the last call and
    // the copy of the input are kept per thread, so nothing is allocated.
    struct Scratch
    {
        int size = -1;
        int kind = 0;
        double param = 0.0;
        std::vector<double> weights;
        std::vector<double> in;
    };
    thread_local Scratch sc;
    // The initial size -1 matches no valid call, so a thread's first call builds the window. A NaN
    // parameter equals nothing and rebuilds it each time.
    if (sc.size != size || sc.kind != windowKind || !(sc.param == param)) {
        CWindowFunc win(2 * size + 1, windowKind, param);
        win.normalizeMax();
        sc.weights.resize(size_t(2 * size + 1));
        for (int k = 0; k <= 2 * size; ++k)
            sc.weights[size_t(k)] = win.value(k);
        sc.size = size;
        sc.kind = windowKind;
        sc.param = param;
    }
    // The sum at i needs the old values of its left neighbours, which the loop has by then
    // overwritten in profile.
    sc.in.assign(profile.begin(), profile.end());
    const double *w = sc.weights.data();
    const double *in = sc.in.data();
    for (int i = 0; i < n; ++i) {
        // Offsets are cut at the ends of the row: with size 2 and i = 1, lo is -1 and hi is 2, so
        // weights 1 to 4 are used and the sum lacks one term.
        const int lo = std::max(-size, -i);
        const int hi = std::min(size, n - 1 - i);
        double s = 0.0;
        for (int d = lo; d <= hi; ++d)
            s += w[d + size] * in[i + d];
        profile[i] = s;
    }
}

void getMonoToneProfile(const std::vector<double> &left, const std::vector<double> &right,
                        std::vector<double> &out)
{
    if (left.size() != right.size())
        ERR("getMonoToneProfile - Invalid profile size");
    out.resize(left.size());
    for (size_t i = 0; i < left.size(); ++i)
        out[i] = (left[i] + right[i]) * 0.5;
}

namespace {

// The spread of one wind into out (n values): running maxima over blocks of the
// window's width, forwards (g) and backwards (h): a full window spans at most
// two blocks, so its maximum is max(h[lo], g[hi]) - linear time instead of width
// times that.
void spreadWind(const double *w, int n, int radius, double *g, double *h, double *out)
{
    const int width = 2 * radius + 1;
    const int fullLo = radius;          // first k whose window is not cut by the start
    const int fullHi = n - 1 - radius;  // last k whose window is not cut by the end
    for (int b = 0; b < n; b += width) {
        const int e = std::min(b + width, n);
        g[b] = w[b];
        for (int i = b + 1; i < e; ++i)
            g[i] = std::max(g[i - 1], w[i]);
        h[e - 1] = w[e - 1];
        for (int i = e - 2; i >= b; --i)
            h[i] = std::max(h[i + 1], w[i]);
    }
    for (int k = 0; k < n; ++k) {
        double m;
        // With radius 1 the blocks are 3 wide; for k = 3 the window 2..4 is covered by h[2] (the
        // end of block 0..2) and g[4] (the start of block 3..5). When n is below the width, fullLo
        // exceeds fullHi and each step takes the direct scan instead.
        if (k >= fullLo && k <= fullHi) {
            m = std::max(h[k - radius], g[k + radius]);
        } else {
            const int lo = std::max(0, k - radius);
            const int hi = std::min(k + radius, n - 1);
            m = w[lo];
            for (int j = lo + 1; j <= hi; ++j)
                m = std::max(m, w[j]);
        }
        out[k] = std::max(0.0, m);
    }
}

// profile less the mean of the spread winds, summed nearest first into acc.
void subtractSpreadMean(const double *const *spread, int count, std::vector<double> &acc,
                        std::vector<double> &profile)
{
    const int n = int(profile.size());
    acc.assign(size_t(n), 0.0);
    double *a = acc.data();
    for (int i = 0; i < count; ++i) {
        const double *s = spread[i];
        for (int k = 0; k < n; ++k)
            a[k] += s[k];
    }
    const double c = double(count);
    for (int k = 0; k < n; ++k)
        profile[size_t(k)] = std::max(0.0, profile[size_t(k)] - a[k] / c);
}

} // namespace

void filterOnsetToneProfile(const std::vector<const std::vector<double> *> &winds,
                            std::vector<double> &profile, int radius)
{
    // Sizes are compared before anything is written, so a mismatch is reported with the profile
    // still untouched.
    for (const std::vector<double> *w : winds) {
        if (w->size() != profile.size())
            ERR("filterOnsetToneProfile - Invalid wind profile size");
    }
    const int n = int(profile.size());
    if (winds.empty() || n == 0)
        return;
    radius = std::max(0, radius);

    thread_local std::vector<double> acc;
    thread_local std::vector<double> g;
    thread_local std::vector<double> h;
    thread_local std::vector<double> spread;
    acc.assign(size_t(n), 0.0);
    g.resize(size_t(n));
    h.resize(size_t(n));
    spread.resize(size_t(n));
    for (const std::vector<double> *wp : winds) {
        spreadWind(wp->data(), n, radius, g.data(), h.data(), spread.data());
        for (int k = 0; k < n; ++k)
            acc[size_t(k)] += spread[size_t(k)];
    }
    const double count = double(winds.size());
    for (int k = 0; k < n; ++k)
        profile[size_t(k)] = std::max(0.0, profile[size_t(k)] - acc[size_t(k)] / count);
}

// The wind and out must be different arrays: near the end of the row the direct scan still reads
// wind values at places where out has already been written.
void spreadOnsetWind(const double *wind, int n, int radius, double *out)
{
    if (n <= 0)
        return;
    radius = std::max(0, radius);
    thread_local std::vector<double> g;
    thread_local std::vector<double> h;
    g.resize(size_t(n));
    h.resize(size_t(n));
    spreadWind(wind, n, radius, g.data(), h.data(), out);
}

void filterOnsetToneProfileSpread(const double *const *spreadWinds, int count, std::vector<double> &profile)
{
    // With no winds, as for the first sample of a recording, the profile stays whole: everything
    // in it counts as new.
    if (count <= 0 || profile.empty())
        return;
    thread_local std::vector<double> acc;
    subtractSpreadMean(spreadWinds, count, acc, profile);
}
