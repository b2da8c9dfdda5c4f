#pragma once
// Numeric constants shared by the whole program.
#include <cmath>

// The decoded value of amplitude code 128: the smallest positive amplitude the cubic
// 8-bit amplitude code can hold. Computed with the same power function as the code
// table, so that the two agree to the last bit.
inline const double CUBIC_AMPL_MIN_STEP = std::pow(1.0 / 127.0, 3.0);
