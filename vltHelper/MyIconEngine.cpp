/*
 * Answers icon requests from two inner QIcons, one for scalable files and one for bitmaps. Sizes
 * and pixmaps are both chosen through matchingBitmapSize, so the size announced and the part drawn
 * follow the same rule. Painting converts the target to device pixels and then goes through
 * pixmap, where the grey conversion is applied as the last step. Cloning and streaming carry the
 * grey flag and both inner icons, so a new field has to be added to clone, read and write alike.
 */
#include "MyIconEngine.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>

namespace VltHelper {

namespace {

const QString ENGINE_KEY = QStringLiteral("MyIconEngine");

// The inner icons answer in plain device pixels only while Qt does not scale
// their sizes by the screen's ratio itself.
class HighDpiPixmapsOff
{
public:
    // The attribute is application-wide, so the former value is remembered and put back at the end
    // of the scope.
    HighDpiPixmapsOff() : m_was(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps))
    {
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    }
    ~HighDpiPixmapsOff() { QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, m_was); }
    HighDpiPixmapsOff(const HighDpiPixmapsOff &) = delete;
    HighDpiPixmapsOff &operator=(const HighDpiPixmapsOff &) = delete;

private:
    bool m_was;
};

bool isScalableFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive);
}

} // namespace

MyIconEngine::~MyIconEngine() = default;

// One equal side is enough: with bitmaps of 16 x 16 and 32 x 24, a request for 32 x 32 gives 32 x
// 24. The sizes looked at are those for Normal and Off, whatever mode is requested.
QSize MyIconEngine::matchingBitmapSize(const QSize &size) const
{
    for (const QSize &s : m_bitmaps.availableSizes(QIcon::Normal, QIcon::Off))
        if (s.width() == size.width() || s.height() == size.height())
            return s;
    return QSize();
}

const QIcon &MyIconEngine::partFor(const QSize &size) const
{
    // With a single part there is nothing to choose; with none, the null scalable icon is returned
    // and yields a null pixmap.
    if (m_bitmaps.isNull())
        return m_scalable;
    if (m_scalable.isNull())
        return m_bitmaps;
    return matchingBitmapSize(size).isValid() ? m_bitmaps : m_scalable;
}

QSize MyIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    HighDpiPixmapsOff off;
    if (!m_bitmaps.isNull() && !m_scalable.isNull()) {
        // A matching bitmap answers with its own size, not the one asked for.
        const QSize own = matchingBitmapSize(size);
        return own.isValid() ? own : m_scalable.actualSize(size, mode, state);
    }
    return partFor(size).actualSize(size, mode, state);
}

QPixmap MyIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap result;
    {
        HighDpiPixmapsOff off;
        result = partFor(size).pixmap(size, mode, state);
    }
    if (m_grey && !result.isNull())
        result = QPixmap::fromImage(greyImage(result.toImage()));
    return result;
}

QImage MyIconEngine::greyImage(const QImage &source)
{
    QImage image = source;
    // The loop below reads each pixel as a 32-bit QRgb, so other formats are converted first.
    // Premultiplied images can stay: a weighted mean of channels that are at most alpha is at most
    // alpha too.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // scanLine detaches the shared image data, so the source keeps its colours.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 32 and the shift divides by 32: white stays 255, pure red
            // gives 2805 >> 5 = 87.
            const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return image;
}

void MyIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    QSize size = rect.size();
    // A 16 x 16 rect on a device with ratio 2 asks for 32 x 32 pixels; drawPixmap then fits them
    // into the rect.
    if (QPaintDevice *device = painter->device())
        size = size * device->devicePixelRatioF();
    const QPixmap pm = pixmap(size, mode, state);
    painter->drawPixmap(rect, pm);
}

void MyIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    m_bitmaps.addPixmap(pixmap, mode, state);
}

void MyIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    if (isScalableFile(fileName))
        m_scalable.addFile(fileName, size, mode, state);
    else
        m_bitmaps.addFile(fileName, size, mode, state);
}

QString MyIconEngine::key() const
{
    return ENGINE_KEY;
}

// QIcon calls this when a shared icon is about to be changed; the caller owns the copy.
QIconEngine *MyIconEngine::clone() const
{
    auto *copy = new MyIconEngine;
    copy->m_grey = m_grey;
    copy->m_scalable = m_scalable;
    copy->m_bitmaps = m_bitmaps;
    return copy;
}

bool MyIconEngine::read(QDataStream &in)
{
    in >> m_grey >> m_scalable >> m_bitmaps;
    // A failed read may have filled some of the fields, so all are reset.
    if (in.status() != QDataStream::Ok) {
        m_grey = false;
        m_scalable = QIcon();
        m_bitmaps = QIcon();
        return false;
    }
    return true;
}

bool MyIconEngine::write(QDataStream &out) const
{
    // The order must match the one in read.
    out << m_grey << m_scalable << m_bitmaps;
    return out.status() == QDataStream::Ok;
}

void MyIconEngine::virtual_hook(int id, void *data)
{
    // Other hooks keep the base class behaviour.
    if (id != QIconEngine::AvailableSizesHook) {
        QIconEngine::virtual_hook(id, data);
        return;
    }
    auto &arg = *reinterpret_cast<QIconEngine::AvailableSizesArgument *>(data);
    arg.sizes.clear();
    if (!m_bitmaps.isNull())
        arg.sizes = m_bitmaps.availableSizes(arg.mode, arg.state);
    if (!m_scalable.isNull()) {
        // Bitmap sizes come first; a size that both parts have is listed once.
        for (const QSize &s : m_scalable.availableSizes(arg.mode, arg.state))
            if (!arg.sizes.contains(s))
                arg.sizes << s;
        // A scalable icon may name no sizes of its own. One is then offered: what a request for 32
        // x 32 really yields.
        if (arg.sizes.isEmpty())
            arg.sizes << actualSize(QSize(32, 32), arg.mode, arg.state);
    }
}

} // namespace VltHelper
