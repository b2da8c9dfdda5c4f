#pragma once
// An icon engine that keeps the scalable drawing and the bitmaps of an icon apart
// and picks per requested size: a bitmap whose width or height is the one asked
// for, the scalable drawing otherwise, always in device pixels. It can also
// deliver grey pixmaps. GUI thread only.
#include <QIcon>
#include <QIconEngine>

namespace VltHelper {

class MyIconEngine : public QIconEngine
{
public:
    MyIconEngine() = default;
    ~MyIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
    // ".svg" and ".svgz" files (case ignored) go to the scalable part, all others to
    // the bitmaps.
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    // Stream form after the key: one byte grey, the scalable icon, the bitmap icon.
    // A stream that ends early leaves both parts null and reports failure.
    bool read(QDataStream &in) override;
    bool write(QDataStream &out) const override;
    void virtual_hook(int id, void *data) override;

    void setGrey(bool grey) { m_grey = grey; }
    bool grey() const { return m_grey; }
    QIcon scalable() const { return m_scalable; }
    QIcon bitmaps() const { return m_bitmaps; }

    // Every pixel keeps its alpha; red, green and blue become (11 R + 16 G + 5 B) >> 5.
    static QImage greyImage(const QImage &image);

private:
    // The first bitmap size whose width or height is the requested one; invalid
    // when no bitmap matches.
    QSize matchingBitmapSize(const QSize &size) const;
    // The part that answers a request of that size.
    const QIcon &partFor(const QSize &size) const;

    bool m_grey = false;
    QIcon m_scalable;
    QIcon m_bitmaps;
};

} // namespace VltHelper
