#pragma once
// Where the ink lies in pictures of clefs and staves: the tests look at rows and
// columns of dark pixels, never at pixels compared with a stored picture.
#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace clefink {

// A pixel that is nearly black and nearly opaque.
inline bool isBlack(QRgb p)
{
    return qAlpha(p) > 200 && qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 80;
}

// Any visible mark: opaque enough and clearly darker than white.
inline bool isInk(QRgb p)
{
    return qAlpha(p) > 100 && qGray(p) < 200;
}

// The bounding box of the pixels inside area that satisfy the test (an empty
// rectangle when none does).
inline QRect inkBox(const QImage &image, const std::function<bool(QRgb)> &test, QRect area = QRect())
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    if (area.isNull())
        area = img.rect();
    area &= img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// How many pixels of the row, between x0 and x1, satisfy the test.
inline int countInRow(const QImage &image, int y, int x0, int x1, const std::function<bool(QRgb)> &test)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int x = qMax(x0, 0); x <= qMin(x1, img.width() - 1); ++x)
        n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace clefink
