#pragma once
// Sine oscillator by the two-term recurrence y[n] = 2cos(w) y[n-1] - y[n-2]:
// one multiplication and one subtraction per sample, no trigonometry after set-up.
// One thread at a time; next() allocates nothing (audio thread safe).

class CSineGen
{
public:
    CSineGen() = default;

    // Sets up A*sin(n*w - phase), w = 2*pi*frqHz*sampleTimeSec. False (and not set
    // up) when the sample time is not positive or the frequency lies outside
    // 0.05 % .. 49.95 % of the sample rate.
    bool init(double frqHz, double ampl, double phase, double sampleTimeSec);

    double next();

    bool isSetUp() const { return m_pos >= 0; }

private:
    int m_pos = -1;
    double m_coeff = 0.0;
    double m_y0 = 0.0;
    double m_y1 = 0.0;
};
