#include "kernel/recogDoc/RhythmRaster.h"

#include "SerArchive.h"
#include "wave/CMusicTime.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// Beyond this the step is far below anything the views can show.
constexpr qint64 kMaxStepDenominator = qint64(1) << 20;

} // namespace

CFraction RhythmRaster::calcRhythmGridStep(const CMusicTime &musicTime, bool triplet) const
{
    // Exact in wide integers: the step is num/den, the bar barNum/barDen; the
    // bar holds a whole number of steps when barNum * den is divisible by
    // barDen * num.
    const qint64 num = triplet ? 2 : 1;
    qint64 den = qint64(std::max<qint32>(denominator, 1)) * (triplet ? 3 : 1);
    const CFraction bar = musicTime.barLength();
    const __int128 barNum = bar.numerator();
    const __int128 barDen = bar.denominator();
    while (den < kMaxStepDenominator && barNum * den % (barDen * num) != 0)
        den *= 2;
    const qint64 g = std::gcd(num, den);
    // A stored denominator near the int32 limit with triplets: the finest step
    // a fraction can hold.
    return CFraction(qint32(num / g), qint32(std::min<qint64>(den / g, INT32_MAX)));
}

void RhythmRaster::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    if (ar.isStoring()) {
        serInt32(ar, denominator);
        serBool(ar, triplet);
        return;
    }
    qint32 d = 0;
    bool t = false;
    serInt32(ar, d);
    serBool(ar, t);
    if (!ar.ok())
        return;
    if (d < 1) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    denominator = d;
    triplet = t;
}
