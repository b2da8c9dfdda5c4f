#include "wave/ToneProfiles.h"

#include "ToolsErr.h"
#include "wave/CWindowFunc.h"

#include <algorithm>

void smoothToneProfile(std::vector<double> &profile, int size, int windowKind, double param)
{
    if (size < 0)
        ERR("smoothToneProfile - Invalid smooth size");
    const int n = int(profile.size());
    if (n == 0)
        return;
    CWindowFunc win(2 * size + 1, windowKind, param);
    win.normalizeMax();
    const std::vector<double> in = profile;
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(-size, -i);
        const int hi = std::min(size, n - 1 - i);
        double s = 0.0;
        for (int d = lo; d <= hi; ++d)
            s += win.value(d + size) * in[i + d];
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

void filterOnsetToneProfile(const std::vector<const std::vector<double> *> &winds,
                            std::vector<double> &profile, int radius)
{
    for (const std::vector<double> *w : winds) {
        if (w->size() != profile.size())
            ERR("filterOnsetToneProfile - Invalid wind profile size");
    }
    const int n = int(profile.size());
    if (winds.empty() || n == 0)
        return;
    radius = std::max(0, radius);
    const double count = double(winds.size());
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(0, k - radius);
        const int hi = std::min(k + radius, n - 1);
        double acc = 0.0;
        for (const std::vector<double> *w : winds) {
            double m = (*w)[lo];
            for (int j = lo + 1; j <= hi; ++j)
                m = std::max(m, (*w)[j]);
            acc += std::max(0.0, m);
        }
        profile[k] = std::max(0.0, profile[k] - acc / count);
    }
}
