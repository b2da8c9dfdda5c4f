#pragma once
// A table of window weights (rectangle, Gaussian, triangle, exponential),
// normalised to a mean weight of 1. Built once, then only read (also by several
// threads at once).
#include <vector>

class CWindowFunc
{
public:
    enum Kind { Rectangle = 0, Gaussian = 1, Triangle = 2, Exponential = 3 };

    CWindowFunc() = default;
    CWindowFunc(int n, int kind, double param) { init(n, kind, param); }

    // Gaussian: x runs from -param to +param over the window. Triangle: param is
    // the half width in samples. Exponential: weight param^(-|d|) at distance d
    // from the centre. An unknown kind gives an empty window.
    void init(int n, int kind, double param);

    int length() const { return m_length; }
    // Weight i, or 0.0 outside the window.
    double value(int i) const { return (i < 0 || i >= m_length) ? 0.0 : m_weights[i]; }
    double operator[](int i) const { return value(i); }
    double mean() const;
    void normalizeSum();
    void normalizeMax();

    const std::vector<double> &weights() const { return m_weights; }

private:
    int m_length = 0;
    std::vector<double> m_weights;
};
