#pragma once
// The phase code of a vector's angle without the library's atan2 in the common
// case: a spectrum encodes the angle of every FFT value, and the code is only
// 8 bits wide.
#include <QtGlobal>

#include <complex>

// Exactly encodePhaseCode(std::atan2(y, x)) for every input (NaN, infinities
// and signed zeros included). A polynomial gives the angle to about 1e-12;
// when that could lie on the other side of a code boundary (or on the wrap at
// +pi), the exact angle decides. Any thread.
quint8 encodePhaseCodeOfVector(double y, double x);

// codes[i] = encodePhaseCodeOfVector(-values[i].real(), -values[i].imag()) for
// count values: the angles of FFT values in the spectrum's phase convention,
// four at a time on the processor's vector unit (AVX) where it has one.
void encodePhaseCodesOfFFTValues(const std::complex<double> *values, int count, quint8 *codes);
