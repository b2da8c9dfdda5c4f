/*
 * Fills a weight table from a shape formula and then divides it by its own mean. The two normalize
 * methods rescale the finished table in place, to a sum or a maximum of 1, so the last call
 * decides the scale. An empty or all-zero table is left unscaled.
 */
#include "wave/CWindowFunc.h"

#include <algorithm>
#include <cmath>

void CWindowFunc::init(int n, int kind, double param)
{
    m_length = n;
    if (n <= 0) {
        m_length = 0;
        return;
    }
    m_weights.resize(n);
    const double centre = (n - 1) / 2.0;
    switch (kind) {
    case Rectangle:
        for (int i = 0; i < n; ++i)
            m_weights[i] = 1.0;
        break;
    case Gaussian:
        for (int i = 0; i < n; ++i) {
            // A single-point window has no span to divide by and takes the centre value.
            const double x = n == 1 ? 0.0 : (2.0 * i / (n - 1) - 1.0) * param;
            m_weights[i] = std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI);
        }
        break;
    case Triangle:
        for (int i = 0; i < n; ++i)
            m_weights[i] = std::max(0.0, 1.0 - std::fabs(i - centre) / param);
        break;
    case Exponential:
        for (int i = 0; i < n; ++i)
            m_weights[i] = std::pow(param, -std::fabs(i - centre));
        break;
    default:
        m_length = 0;
        return;
    }
    // mean() reads m_length, which is why that is set before the weights are filled.
    const double m = mean();
    if (m != 0.0) {
        for (int i = 0; i < n; ++i)
            m_weights[i] /= m;
    }
}

double CWindowFunc::mean() const
{
    if (m_length == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < m_length; ++i)
        sum += m_weights[i];
    return sum / m_length;
}

void CWindowFunc::normalizeSum()
{
    double sum = 0.0;
    for (int i = 0; i < m_length; ++i)
        sum += m_weights[i];
    if (sum == 0.0)
        return;
    for (int i = 0; i < m_length; ++i)
        m_weights[i] /= sum;
}

void CWindowFunc::normalizeMax()
{
    double top = 0.0;
    for (int i = 0; i < m_length; ++i)
        top = std::max(top, m_weights[i]);
    if (top == 0.0)
        return;
    for (int i = 0; i < m_length; ++i)
        m_weights[i] /= top;
}
