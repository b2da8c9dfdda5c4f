// marisco-svgrender: renders SVG icons to PNG files of one pixel size at build time,
// so that the program ships raster fallbacks drawn from the same sources.
//   marisco-svgrender [--name-size] [--prefix TEXT] SIZE OUTDIR FILE.svg...
// writes OUTDIR/NAME.png, with --name-size OUTDIR/NAME_SIZE.png (the size variants
// that the icon provider picks by pixel size); --prefix puts TEXT before NAME.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    bool nameSize = false;
    QString prefix;
    while (args.size() > 1 && args.at(1).startsWith("--")) {
        if (args.at(1) == "--name-size") {
            nameSize = true;
            args.removeAt(1);
        } else if (args.at(1) == "--prefix" && args.size() > 2) {
            prefix = args.at(2);
            args.erase(args.begin() + 1, args.begin() + 3);
        } else {
            err << "marisco-svgrender: unknown option " << args.at(1) << "\n";
            return 2;
        }
    }
    bool sizeOk = false;
    const int size = args.size() > 3 ? args.at(1).toInt(&sizeOk) : 0;
    if (!sizeOk || size < 1 || size > 1024) {
        err << "usage: marisco-svgrender [--name-size] [--prefix TEXT] SIZE OUTDIR FILE.svg...\n";
        return 2;
    }
    const QDir outDir(args.at(2));
    if (!QDir().mkpath(outDir.path())) {
        err << "marisco-svgrender: cannot create " << outDir.path() << "\n";
        return 1;
    }
    for (int i = 3; i < args.size(); ++i) {
        const QString &path = args.at(i);
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) {
            err << "marisco-svgrender: not a valid SVG: " << path << "\n";
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        QString name = prefix + QFileInfo(path).completeBaseName();
        if (nameSize)
            name += "_" + QString::number(size);
        const QString out = outDir.filePath(name + ".png");
        if (!image.save(out, "PNG")) {
            err << "marisco-svgrender: cannot write " << out << "\n";
            return 1;
        }
    }
    return 0;
}
