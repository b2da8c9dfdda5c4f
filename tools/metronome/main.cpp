// marisco-metronome OUTDIR: writes the two metronome clicks as wave pools
// (little-endian int32 rate, int32 count, int16 samples) into OUTDIR:
// metronome1.wpool for the first beat of a bar and metronomeX.wpool for the
// others. Fixed recipe, no randomness, so every build makes the same bytes.
//
// Both clicks start at full strength and decay fast, so a click at 300 beats per
// minute is heard (and found by an onset detector) over the previous one's tail.
// The downbeat is higher, louder and richer than the other beats.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;

struct Partial
{
    double frqHz;
    double weight;
};

// A sum of decaying partials; the first partial's phase is chosen so that the
// first sample has the value firstSample.
std::vector<int16_t> click(int count, double peak, double decaySec, const std::vector<Partial> &partials,
                           int firstSample)
{
    double weights = 0.0;
    for (const Partial &p : partials)
        weights += p.weight;
    const double a0 = peak * partials[0].weight / weights;
    const double phase0 = std::asin(firstSample / a0);
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / RATE;
        double v = 0.0;
        for (size_t i = 0; i < partials.size(); ++i) {
            const double phase = i == 0 ? phase0 : 0.0;
            v += peak * partials[i].weight / weights * std::sin(2.0 * PI * partials[i].frqHz * t + phase);
        }
        v *= std::exp(-t / decaySec);
        out[size_t(n)] = int16_t(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
    }
    return out;
}

void putInt32(std::FILE *f, int32_t v)
{
    const uint32_t u = uint32_t(v);
    const unsigned char b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    std::fwrite(b, 1, 4, f);
}

bool writePool(const std::string &path, const std::vector<int16_t> &samples)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    putInt32(f, RATE);
    putInt32(f, int32_t(samples.size()));
    for (int16_t s : samples) {
        const uint16_t u = uint16_t(s);
        const unsigned char b[2] = {uint8_t(u), uint8_t(u >> 8)};
        std::fwrite(b, 1, 2, f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: marisco-metronome OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto downbeat = click(50325, 30000.0, 0.030, {{2093.0, 1.0}, {3136.0, 0.6}, {4186.0, 0.35}}, 0);
    const auto beat = click(8382, 20000.0, 0.018, {{1568.0, 1.0}, {2637.0, 0.4}}, -98);
    if (!writePool(dir + "/metronome1.wpool", downbeat) || !writePool(dir + "/metronomeX.wpool", beat)) {
        std::fprintf(stderr, "marisco-metronome: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
