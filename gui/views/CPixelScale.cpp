/*
 * Converts between pixels and axis values and lays out the lines of an axis. calcScaleLines first
 * searches for the finest step that keeps main and help lines far enough apart, then walks the
 * range in help steps and sorts each line into main, help or fine help. Both parts rely on init
 * having refused empty ranges, which would divide by zero.
 */
#include "CPixelScale.h"

#include "Rounding.h"
#include "ToolsErr.h"

#include <cmath>
#include <cstdint>

void CPixelScale::init(int px0, int px1, double x0, double x1)
{
    if (px0 >= px1)
        ERR(QStringLiteral("CPixelScale::init - Invalid pixel range"));
    if (x0 == x1)
        ERR(QStringLiteral("CPixelScale::init - Invalid scale range"));
    m_px0 = px0;
    m_px1 = px1;
    m_x0 = x0;
    m_x1 = x1;
}

double CPixelScale::xToPix(double x) const
{
    return m_px0 + (double(m_px1) - m_px0) / (m_x1 - m_x0) * (x - m_x0);
}

double CPixelScale::pixToX(double pix) const
{
    return m_x0 + (pix - m_px0) * (m_x1 - m_x0) / (double(m_px1) - m_px0);
}

void CPixelScale::calcScaleLines(bool use1, bool use2, bool use5, int minExp, int maxExp, int minHelpPixDist,
                                 int minMainPixDist, std::vector<int> &pixels, std::vector<int> &kinds,
                                 std::vector<double> &values, int &decimals, int &mantissa,
                                 std::vector<double> *exactPixels) const
{
    if (maxExp < minExp)
        ERR(QStringLiteral("CPixelScale::calcScaleLines - Invalid exp range"));
    if (minHelpPixDist < 1)
        ERR(QStringLiteral("CPixelScale::calcScaleLines - Invalid min help-pixel distance"));
    if (minMainPixDist < 1)
        ERR(QStringLiteral("CPixelScale::calcScaleLines - Invalid min main-pixel distance"));

    pixels.clear();
    kinds.clear();
    values.clear();
    if (exactPixels)
        exactPixels->clear();
    decimals = 0;
    mantissa = 1;
    if (!use1 && !use2 && !use5)
        return;

    // Pixels per axis unit, taken as a magnitude so that the step search also works on a
    // descending axis.
    const double ppu = (double(m_px1) - m_px0) / std::abs(m_x1 - m_x0);

    // Powers of ten beyond these give 0 or infinity in a double; searching
    // further changes nothing and would only cost time for a wide exponent range.
    const int eFrom = std::max(minExp, -330);
    const int eTo = std::min(maxExp, 330);
    const int mantissas[3] = {1, 2, 5};
    const bool allowed[3] = {use1, use2, use5};
    const int subdivisions[3] = {10, 2, 5};

    bool found = false;
    int e = 0;
    int m = 1;
    int s = 10;
    double main = 0.0;
    double help = 0.0;
    for (int ee = eFrom; ee <= eTo && !found; ++ee) {
        for (int j = 0; j < 3 && !found; ++j) {
            if (!allowed[j])
                continue;
            const double mn = std::pow(10.0, ee) * mantissas[j];
            const double hp = mn / subdivisions[j];
            if (!std::isfinite(mn) || !(hp > 0.0))
                continue;
            if (roundHalfAwaySat(mn * ppu) >= minMainPixDist && roundHalfAwaySat(hp * ppu) >= minHelpPixDist) {
                found = true;
                e = ee;
                m = mantissas[j];
                s = subdivisions[j];
                main = mn;
                help = hp;
            }
        }
    }
    if (!found)
        return;

    // A step of 0.05 has e = -2 and needs two decimals; steps from 1 upwards need none.
    decimals = std::max(0, -e);
    mantissa = m;

    const bool ascending = m_x0 < m_x1;
    // The first help multiple inside the range: rounded up on an ascending axis, down on a
    // descending one.
    const double vStart = (ascending ? std::ceil(m_x0 / help) : std::floor(m_x0 / help)) * help;
    // A multiple of the main step, from which the help steps are counted to tell the line kinds.
    const double r = std::ceil(m_x0 / main) * main;
    const double pixPerValue = (double(m_px1) - m_px0) / (m_x1 - m_x0);

    // The help step is at least half a pixel, so the lines cannot outnumber
    // this; the bound also ends the loop where a huge or broken range keeps the
    // pixel from moving.
    const int64_t maxLines = 2 * (int64_t(m_px1) - m_px0) + 1;
    for (int64_t k = 0; k < maxLines; ++k) {
        // Multiplied from the start rather than summed, so rounding errors do not build up along
        // the axis.
        const double v = ascending ? vStart + double(k) * help : vStart - double(k) * help;
        const double offset = pixPerValue * (v - m_x0);
        // Beyond this the pixel is outside any int range px0..px1 anyway.
        if (!(std::abs(offset) < 1.0e10))
            break;
        const int64_t p = int64_t(m_px0) + roundHalfAway64(offset);
        if (p < m_px0 || p > m_px1)
            break;
        // With x0 = 3, main 5 and help 1, r is 5: the value 3 has index -2 and is a help line, 5
        // has index 0 and is a main line.
        const int i = roundHalfAwaySat((v - r) / help);
        int kind = KindHelp;
        if (i % s == 0)
            kind = KindMain;
        else if (m == 1 && i % 5 != 0)
            kind = KindFineHelp;
        pixels.push_back(int(p));
        kinds.push_back(kind);
        values.push_back(v);
        if (exactPixels)
            exactPixels->push_back(m_px0 + offset);
    }
}
