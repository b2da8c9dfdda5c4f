/*
 * Conversions between program values and text, covering paths, clock times, JSON members,
 * checksums and XML. The integer JSON readers all pass through roundJsonNumber and then narrow the
 * 64-bit result to their own width. Both time functions go through QTime, which brings its limits
 * of 59 minutes and one day. The plain checksum call delegates to the stoppable one, and
 * domToString hands the root element to the recursive writeDomNode.
 */
#include "ToolsText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTime>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Qt's qRound in 64 bits (halves rounded up), so that the low bits of every
// 32-bit value survive. Numbers no 64-bit integer can hold read as 0 rather
// than overflowing.
qint64 roundJsonNumber(double v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The limit lies just inside 2^63, about 9.22e18.
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    if (v >= 0.0)
        return qint64(v + 0.5);
    // Shifting by a whole number at or below v makes the operand non-negative, so that truncation
    // acts as floor. For -2.5, below is -3, the shifted sum is 1.0, and the result is 1 - 3 = -2.
    const qint64 below = qint64(v - 1.0);
    return qint64(v - double(below) + 0.5) + below;
}

void writeDomNode(QXmlStreamWriter &w, const QDomNode &node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        w.writeStartElement(e.tagName());
        const QDomNamedNodeMap attrs = e.attributes();
        // QMap iterates in key order, which is what sorts the attributes.
        QMap<QString, QString> sorted;
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            sorted.insert(a.name(), a.value());
        }
        for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
            w.writeAttribute(it.key(), it.value());
        // Recurses once per nesting level, and the end tag must wait until all children are
        // written.
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            writeDomNode(w, child);
        w.writeEndElement();
    } else if (node.isComment()) {
        w.writeComment(node.toComment().data());
    } else if (node.isText()) {
        // CDATA sections are text nodes too; they are written as escaped text.
        w.writeCharacters(node.toText().data());
    }
}

} // namespace

QString getModuleDir(bool useCommandLine, bool *found)
{
    static const QString prefix = QStringLiteral("-moduleDir=");
    // Cleared up front, so every way out without a matching argument reports false.
    if (found)
        *found = false;
    if (useCommandLine) {
        const QStringList args = QCoreApplication::arguments();
        for (const QString &arg : args) {
            if (arg.startsWith(prefix, Qt::CaseSensitive)) {
                if (found)
                    *found = true;
                // An argument that is just the prefix gives an empty text with *found true; it
                // does not fall back to the application's directory.
                return arg.mid(prefix.size());
            }
        }
    }
    return QCoreApplication::applicationDirPath();
}

QString pathWithoutSuffix(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path;
    QString copy = path;
    // One character replaces one, so positions in copy and path still correspond and dot can be
    // compared with slash. "dir/c.txt" gives "dir/c", while "a.b/c" stays whole.
    copy.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = copy.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || dot > slash)
        return path.left(dot);
    return path;
}

QString secToTimeText(double seconds, bool zeroTemplate)
{
    // QTime takes int milliseconds and wraps at a day anyway; reducing first
    // keeps long or invalid durations from overflowing the conversion.
    double ms = std::trunc(seconds * 1000.0);
    // 86400000 is a day in milliseconds. 90000 s leaves 3600000 ms and shows "1:00:00". fmod keeps
    // the sign, and addMSecs wraps -1 s to 23:59:59.
    ms = std::isfinite(ms) ? std::fmod(ms, 86400000.0) : 0.0;
    const QTime t = QTime(0, 0).addMSecs(int(ms));
    QString text = t.toString(t.hour() == 0 ? QStringLiteral("m:ss") : QStringLiteral("h:mm:ss"));
    if (zeroTemplate) {
        for (QChar &c : text)
            if (c != QLatin1Char(':'))
                c = QLatin1Char('0');
    }
    return text;
}

int timeTextToSec(const QString &text)
{
    // Minutes above 59 are invalid in either format, so "75:00" yields -1. "1:05" gives 65 and
    // "1:02:05" gives 3725.
    QTime t = QTime::fromString(text, QStringLiteral("m:ss"));
    if (!t.isValid())
        t = QTime::fromString(text, QStringLiteral("h:mm:ss"));
    if (!t.isValid())
        return -1;
    return QTime(0, 0).msecsTo(t) / 1000;
}

QString elideMiddle(const QString &text, int maxLength, const QString &ellipsis)
{
    if (text.size() <= maxLength)
        return text;
    int keep = maxLength - ellipsis.size();
    if (keep < 0)
        keep = 0;
    // An odd character goes to the head: with maxLength 10 and a three-character ellipsis, keep is
    // 7, split into 4 and 3.
    const int left = (keep + 1) / 2;
    const int right = keep - left;
    return text.left(left) + ellipsis + text.right(right);
}

void removeLeadingChars(QString &text, const QString &chars)
{
    int n = 0;
    // Counts first and removes once, so the remaining text is shifted a single time. Empty chars
    // match nothing.
    while (n < text.size() && chars.contains(text.at(n)))
        ++n;
    text.remove(0, n);
}

QString fileMd5Hex(const QString &path)
{
    // Nobody can set this local flag, so the call runs until the file ends or a read fails.
    const std::atomic<bool> never{false};
    return fileMd5Hex(path, never);
}

QString fileMd5Hex(const QString &path, const std::atomic<bool> &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // 64 KiB on the stack, which the calling thread must have to spare; memory use does not grow
    // with the file.
    char buffer[1 << 16];
    for (;;) {
        // Checked before each block, so a stop request waits for at most the read and hash in
        // progress.
        if (stop.load())
            return QString();
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(buffer, int(n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void readJsonByte(const QJsonObject &obj, const QString &key, quint8 &out)
{
    // The narrowing keeps the low 8 bits: 300 is stored as 44 and -1 as 255.
    if (obj.contains(key))
        out = quint8(roundJsonNumber(obj.value(key).toDouble(0)));
}

void readJsonBool(const QJsonObject &obj, const QString &key, bool &out)
{
    // toBool does not convert numbers, so a member holding 1 reads as false.
    if (obj.contains(key))
        out = obj.value(key).toBool(false);
}

void readJsonDouble(const QJsonObject &obj, const QString &key, double &out)
{
    if (obj.contains(key))
        out = obj.value(key).toDouble(0);
}

void readJsonUInt(const QJsonObject &obj, const QString &key, quint32 &out)
{
    // Needs the 64-bit step, since 4294967295 does not fit a signed 32-bit integer. -1 is stored
    // as that same value.
    if (obj.contains(key))
        out = quint32(roundJsonNumber(obj.value(key).toDouble(0)));
}

void readJsonShort(const QJsonObject &obj, const QString &key, qint16 &out)
{
    // Going through quint16 first takes the low 16 bits, which are then read as signed: 40000
    // becomes -25536.
    if (obj.contains(key))
        out = qint16(quint16(roundJsonNumber(obj.value(key).toDouble(0))));
}

void readJsonString(const QJsonObject &obj, const QString &key, QString &out)
{
    if (obj.contains(key))
        out = obj.value(key).toString();
}

QString domToString(const QDomDocument &doc, int indent)
{
    QByteArray bytes;
    // Writing to a byte array produces UTF-8, which the final conversion relies on. No start of
    // document is written, so the text has no XML declaration.
    QXmlStreamWriter w(&bytes);
    if (indent >= 0) {
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(indent);
    }
    // Starting at the root leaves out comments placed before or after it, and a document without a
    // root gives an empty text.
    const QDomElement root = doc.documentElement();
    if (!root.isNull())
        writeDomNode(w, root);
    return QString::fromUtf8(bytes);
}
