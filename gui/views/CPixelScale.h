#pragma once
// A mapping from a range of pixels onto a range of axis values, and the lines
// an axis draws on it: main lines at multiples of 1, 2 or 5 times a power of
// ten, help lines between them, each as far apart as stays readable. The
// scroll-zoom bar maps its strip with it, the frequency and tempo scales draw
// their ticks with it. A plain copyable value; any thread.
#include <vector>

class CPixelScale
{
public:
    // Line kinds of calcScaleLines.
    enum LineKind
    {
        KindMain = 0,
        KindHelp = 1,
        KindFineHelp = 2,
    };

    CPixelScale() = default;

    // Fatal when px0 >= px1 or x0 == x1; x1 < x0 is a descending axis.
    void init(int px0, int px1, double x0, double x1);

    int px0() const { return m_px0; }
    int px1() const { return m_px1; }
    double x0() const { return m_x0; }
    double x1() const { return m_x1; }

    // The exact (unrounded) pixel of a value and the value of a pixel.
    double xToPix(double x) const;
    double pixToX(double pix) const;

    // Main and help lines between px0 and px1. The step search takes the finest
    // step 10^e * m (e from minExp to maxExp, m among the allowed mantissas 1, 2,
    // 5) whose main and help distances in pixels reach the given minimums. Every
    // output is emptied first and stays empty when no step is coarse enough.
    // kinds holds a LineKind per line, values the axis values, decimals the
    // places a label needs, mantissa the chosen m; exactPixels, when given, the
    // unrounded pixels. Fatal when maxExp < minExp or a distance is below 1.
    void calcScaleLines(bool use1, bool use2, bool use5, int minExp, int maxExp, int minHelpPixDist,
                        int minMainPixDist, std::vector<int> &pixels, std::vector<int> &kinds,
                        std::vector<double> &values, int &decimals, int &mantissa,
                        std::vector<double> *exactPixels = nullptr) const;

private:
    int m_px0 = 0;
    int m_px1 = 1;
    double m_x0 = 0.0;
    double m_x1 = 1.0;
};
