#include "Stavira.h"

namespace Stavira {

int intDurToStep(int denominator)
{
    int step = 0;
    while (step < MAX_DURATION_STEP && (1 << (step + 1)) <= denominator)
        ++step;
    return step;
}

int stepToIntDur(int step)
{
    if (step < 0)
        step = 0;
    if (step > MAX_DURATION_STEP)
        step = MAX_DURATION_STEP;
    return 1 << step;
}

} // namespace Stavira
