#pragma once
// Text that goes into the library's XML files as it stands: XML 1.0 cannot carry
// most control characters, U+FFFE, U+FFFF or a lone surrogate, not even as a
// character reference, so a file holding one would not read back.
#include <QString>

namespace StaviraXmlText {

// The text without those characters (tab, line feed and carriage return stay);
// everything else is kept.
inline QString withoutForbidden(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out.append(c).append(text[i + 1]);
                ++i;
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out.append(c);
    }
    return out;
}

} // namespace StaviraXmlText
