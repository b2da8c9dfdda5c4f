#pragma once
// Memory figures of one step inside a running process: the peak resident set
// (VmHWM) is reset before the step, so the peak afterwards minus the resident
// set before is what the step added at its height. Linux only; every figure is
// -1 where /proc does not give it.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchmem {

// One "VmXXX:" line of /proc/self/status in MiB.
inline double statusMiB(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1.0;
    char line[256];
    double kib = -1.0;
    const size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
            kib = std::atof(line + len + 1);
            break;
        }
    }
    std::fclose(f);
    return kib < 0.0 ? -1.0 : kib / 1024.0;
}

inline double rssMiB() { return statusMiB("VmRSS"); }
inline double peakRssMiB() { return statusMiB("VmHWM"); }

// Hands freed heap back to the system (so the step cannot reuse pages already
// counted as resident) and sets the peak to the current resident set. False
// when the kernel refuses the reset; the peak then still holds earlier steps.
inline bool resetPeak()
{
    malloc_trim(0);
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Measures the peak a step adds: construct, run the step, read added().
class StepPeak
{
public:
    StepPeak() : m_valid(resetPeak()), m_before(rssMiB()) {}
    double added() const { return m_valid && m_before >= 0.0 ? peakRssMiB() - m_before : -1.0; }
    double before() const { return m_before; }

private:
    bool m_valid;
    double m_before;
};

} // namespace benchmem
