/*
 * Writes a score document as XML and builds a new document from such XML. The Writer walks the
 * document once and sends its output through a stream writer, with the layout and plain object
 * texts put on the same device as raw bytes. The Reader pulls through the text once: the template
 * parameters are collected first, the layout element then creates the document, and the score and
 * the drawing objects fill it. That order is binding, because each step checks its input against
 * what the earlier ones built. A bad value is raised as an error of the stream reader, which ends
 * the loops, and the half-built document is dropped.
 */
#include "StaviraScoreXml.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraXmlText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>
#include <QSet>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Looks the text up in the "Stavira" context at run time; without a matching translation Qt
// returns the source text itself.
QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Values are joined by single blanks. An empty list gives an empty text, which readIntList turns
// back into an empty list.
QString intList(const QVector<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

QString meterText(const Meter &m)
{
    return QStringLiteral("%1/%2").arg(m.numerator()).arg(m.denominator());
}

// An opaque colour is written as #rrggbb, any other with its alpha in front, such as #80ff0000 for
// a half-transparent red. QColor parses both forms, which readColor relies on.
QString colorText(const QColor &c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// XML 1.0 carries neither most control characters nor a lone carriage return
// (the reader turns it into a line feed); such texts are written as Base64.
bool xmlSafeText(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        // Tab and line feed are the only characters below 0x20 let through; a carriage return
        // (0x0d) is caught here too.
        if (u < 0x20 && u != '\t' && u != '\n')
            return false;
        if (u == 0xfffe || u == 0xffff)
            return false;
        if (c.isHighSurrogate()) {
            // A surrogate is valid only as a high half followed by a low half. The index then
            // steps over the low half, which the next round would otherwise take for a lone one.
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Low byte first on any host, so 'A' becomes 41 00. Working on single UTF-16 units keeps control
// characters and lone surrogates intact, which a conversion to UTF-8 would not do for the latter.
QByteArray utf16Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The reverse of utf16Bytes; an odd last byte is ignored. The casts to uchar matter where char is
// signed: E4 00 must give 0x00E4, while a sign-extended E4 would set the high byte as well.
QString fromUtf16Bytes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
    return text;
}

// The fields of a position, written only where they are not 0 (system always).
void writePos(QXmlStreamWriter &w, const TPos &p)
{
    w.writeAttribute(QStringLiteral("system"), QString::number(p.system()));
    const struct
    {
        const char *name;
        int value;
    } fields[] = {{"staff", p.staff()},     {"voice", p.voice()}, {"noteObj", p.noteObj()},
                  {"sysTime", p.sysTime()}, {"item", p.item()},   {"context", p.context()}};
    // readPos starts these fields at 0, so one that is left out here reads back unchanged.
    for (const auto &f : fields)
        if (f.value != 0)
            w.writeAttribute(QLatin1String(f.name), QString::number(f.value));
}

} // namespace

// Serves one write: the stream writer and the raw writes share one device, so the order of the
// calls is the order in the file. Document and device are borrowed and must outlive the object.
class StaviraScoreXml::Writer
{
public:
    Writer(const StaviraDoc &doc, QIODevice *device) : m_doc(doc), m_device(device), w(device)
    {
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
    }

    // Writes the parts in the order the Reader demands: template, layout, score, drawing objects.
    // Moving a part makes readDocument refuse the file.
    bool run(const QString &software, bool withDate)
    {
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("vltx"));
        w.writeAttribute(QStringLiteral("version"), QString::number(StaviraScoreXml::FORMAT_VERSION));
        w.writeAttribute(QStringLiteral("name"), StaviraXmlText::withoutForbidden(m_doc.name()));
        // The Reader has no branch for this element and skips it, so it is information only. The
        // date is the one value here that comes from the clock; callers that need repeatable
        // output can leave it out.
        if (!software.isEmpty() || withDate) {
            w.writeEmptyElement(QStringLiteral("encoding"));
            if (!software.isEmpty())
                w.writeAttribute(QStringLiteral("software"), StaviraXmlText::withoutForbidden(software));
            if (withDate)
                w.writeAttribute(QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        }
        writeTemplate();
        writeLayout();
        writeScore();
        for (int i = 0; i < m_doc.numDrawObjs(); ++i)
            writeDrawObj(*m_doc.drawObj(i));
        w.writeEndElement();
        w.writeEndDocument();
        return !w.hasError();
    }

private:
    void writeTemplate()
    {
        const ScoreLayoutTemplateParams &p = m_doc.layout()->templateParams();
        w.writeEmptyElement(QStringLiteral("template"));
        w.writeAttribute(QStringLiteral("systems"), QString::number(p.systemCount));
        w.writeAttribute(QStringLiteral("signs"), boolText(p.firstSystemSigns));
        w.writeAttribute(QStringLiteral("meter"), meterText(p.meter));
        w.writeAttribute(QStringLiteral("keys"), intList(p.staffKeys));
        w.writeAttribute(QStringLiteral("voices"), intList(p.voicesPerStaff));
        w.writeAttribute(QStringLiteral("pageWidth"), QString::number(p.pageSize.width()));
        w.writeAttribute(QStringLiteral("pageHeight"), QString::number(p.pageSize.height()));
        w.writeAttribute(QStringLiteral("landscape"), boolText(p.landscape));
        // The order left, top, right, bottom is part of the format: readTemplate assigns the four
        // numbers by position.
        w.writeAttribute(QStringLiteral("margins"), intList({p.margins.left(), p.margins.top(), p.margins.right(),
                                                             p.margins.bottom()}));
        w.writeAttribute(QStringLiteral("justifyLastSystem"), boolText(p.justifyLastSystem));
        w.writeAttribute(QStringLiteral("firstPageNumber"), QString::number(p.firstPageNumber));
        w.writeAttribute(QStringLiteral("systemDistTop"), QString::number(p.systemDistTop));
        w.writeAttribute(QStringLiteral("systemDistBetween"), QString::number(p.systemDistBetween));
        w.writeAttribute(QStringLiteral("firstSystemIndent"), QString::number(p.firstSystemIndent));
        w.writeAttribute(QStringLiteral("hideStaffNames"), boolText(p.hideStaffNames));
        w.writeAttribute(QStringLiteral("hideStaffAbbrevs"), boolText(p.hideStaffAbbrevs));
        w.writeAttribute(QStringLiteral("barNumberOffset"), QString::number(p.barNumberOffset));
    }

    // The layout's root element goes into the file as it stands; what surrounds
    // it in the caller's text (blanks, declaration, comments) is kept in two
    // attributes, so the layout reads back character for character.
    void writeLayout()
    {
        const StaviraLayout &l = *m_doc.layout();
        const QString text = l.contentText();
        w.writeStartElement(QStringLiteral("layoutText"));
        // rootBegin and rootEnd bound the root element as a half-open range. For "<!-- a
        // --><layout/>" plus a line feed they are 10 and 19, so the prolog is the comment and the
        // epilog the line feed. The stream writer puts line breaks in attributes as character
        // references; written raw, they would be read back as blanks.
        w.writeAttribute(QStringLiteral("prolog"), text.left(l.rootBegin()));
        w.writeAttribute(QStringLiteral("epilog"), text.mid(l.rootEnd()));
        // Closes the start tag, so that the raw text lands in the element.
        w.writeCharacters(QString());
        // This line feed lies outside the layout's root element. readLayout cuts its text out from
        // the '<' on, so the line feed does not become part of the layout.
        m_device->write("\n");
        // UTF-8 matches both the stream writer's default encoding and the decoding in read.
        m_device->write(text.mid(l.rootBegin(), l.rootEnd() - l.rootBegin()).toUtf8());
        w.writeEndElement();
    }

    void writeScore()
    {
        w.writeStartElement(QStringLiteral("score"));
        w.writeAttribute(QStringLiteral("pickup"), QString::number(m_doc.pickupTicks()));
        w.writeAttribute(QStringLiteral("beamByMeter"), boolText(m_doc.chordsMeta().beamByMeter));
        w.writeAttribute(QStringLiteral("tupletBrackets"), boolText(m_doc.chordsMeta().tupletBrackets));
        ScorePropsScore sp;
        m_doc.getScoreProps(sp);
        w.writeEmptyElement(QStringLiteral("scoreProps"));
        w.writeAttribute(QStringLiteral("barNumberMode"), QString::number(sp.barNumberMode));
        w.writeAttribute(QStringLiteral("barNumberInterval"), QString::number(sp.barNumberInterval));
        w.writeAttribute(QStringLiteral("barNumberFont"), StaviraXmlText::withoutForbidden(sp.barNumberFontFamily));
        w.writeAttribute(QStringLiteral("barNumberFontSize"), QString::number(sp.barNumberFontSize));
        const ScoreDivisionParams &d = m_doc.divisionParams();
        w.writeEmptyElement(QStringLiteral("division"));
        w.writeAttribute(QStringLiteral("uniformFill"), QString::number(d.uniformFill));
        w.writeAttribute(QStringLiteral("barsPerSystem"), QString::number(d.barsPerSystem));
        w.writeAttribute(QStringLiteral("justifyLastSystem"), QString::number(d.justifyLastSystem));
        w.writeAttribute(QStringLiteral("breakAtFixedBarlines"), QString::number(d.breakAtFixedBarlines));
        w.writeAttribute(QStringLiteral("pickupApart"), QString::number(d.pickupApart));
        // One element per system, even if it has nothing special to say, since the Reader gets the
        // number of systems by counting them.
        for (int s = 0; s < m_doc.numSystems(); ++s) {
            w.writeEmptyElement(QStringLiteral("system"));
            if (m_doc.explSystemDuration(s) > 0)
                w.writeAttribute(QStringLiteral("duration"), QString::number(m_doc.explSystemDuration(s)));
            w.writeAttribute(QStringLiteral("tempo"), QString::number(m_doc.m_systems[size_t(s)].props.tempo));
        }
        // Staves and voices are taken from the layout, because the Reader accepts a voice only if
        // the layout read before it has a place for it.
        for (int staff = 0; staff < m_doc.layout()->numStaves(); ++staff)
            for (int v = 0; v < m_doc.layout()->staffNumVoices(staff); ++v)
                writeVoice(staff, v);
        for (const StaviraDoc::FixedBarline &b : m_doc.fixedBarlines()) {
            w.writeEmptyElement(QStringLiteral("barline"));
            w.writeAttribute(QStringLiteral("at"), QString::number(b.time));
            w.writeAttribute(QStringLiteral("kind"), QString::number(b.props.kind));
            w.writeAttribute(QStringLiteral("value"), QString::number(b.props.value));
        }
        for (const ScoreTempoRecord &r : m_doc.tempoRecords()) {
            w.writeEmptyElement(QStringLiteral("tempo"));
            w.writeAttribute(QStringLiteral("at"), QString::number(r.sysTime));
            w.writeAttribute(QStringLiteral("flags"), QString::number(r.flags));
            // 17 significant digits are enough to get the identical double back; fewer could
            // change the tempo slightly with each save and load.
            w.writeAttribute(QStringLiteral("bpm"), QString::number(r.tempo, 'g', 17));
        }
        w.writeEndElement();
    }

    // Writes one voice as a chain in which every object is taken to start where the one before it
    // ends. An empty voice writes nothing; readScore clears all voices first, so it comes back
    // empty.
    void writeVoice(int staff, int voice)
    {
        const std::vector<StaviraNoteObj> &objs = m_doc.voiceObjs(staff, voice);
        if (objs.empty())
            return;
        w.writeStartElement(QStringLiteral("voice"));
        w.writeAttribute(QStringLiteral("staff"), QString::number(staff));
        w.writeAttribute(QStringLiteral("voice"), QString::number(voice));
        int expected = 0;
        for (const StaviraNoteObj &o : objs) {
            const bool hasNotes = o.kind == StaviraNoteObj::CHORD && !o.chord.notes.empty();
            // Indexed by the object's kind, so the order of the names must follow the values of
            // the kind constants.
            static const char *const names[] = {"chord", "clef", "key", "time"};
            // A chord without notes is a rest in the file; readNotes refuses a <chord> that has
            // none.
            const QString name = o.kind == StaviraNoteObj::CHORD && !hasNotes ? QStringLiteral("rest")
                                                                               : QLatin1String(names[o.kind]);
            if (hasNotes)
                w.writeStartElement(name);
            else
                w.writeEmptyElement(name);
            // The start is written only where it departs from the chain. If the last object ended
            // at 96, one starting at 96 gets no attribute and one starting at 120 gets at="120".
            // readVoice fills in the same expected value.
            if (o.start != expected)
                w.writeAttribute(QStringLiteral("at"), QString::number(o.start));
            switch (o.kind) {
            case StaviraNoteObj::CLEF:
                w.writeAttribute(QStringLiteral("code"), QString::number(o.value));
                break;
            case StaviraNoteObj::KEY:
                w.writeAttribute(QStringLiteral("fifths"), QString::number(o.value));
                break;
            case StaviraNoteObj::TIME:
                w.writeAttribute(QStringLiteral("meter"), meterText(o.meter));
                break;
            case StaviraNoteObj::CHORD:
                // Written even when it is 0, because readVoice requires the attribute; flags and
                // colour may be missing.
                w.writeAttribute(QStringLiteral("dur"), QString::number(o.chord.durationStep));
                if (o.chord.flags)
                    w.writeAttribute(QStringLiteral("flags"), QString::number(o.chord.flags));
                if (o.color.isValid())
                    w.writeAttribute(QStringLiteral("color"), colorText(o.color));
                for (const ScoreNote &n : o.chord.notes) {
                    w.writeEmptyElement(QStringLiteral("note"));
                    w.writeAttribute(QStringLiteral("step"), QString::number(n.step));
                    if (n.alteration)
                        w.writeAttribute(QStringLiteral("alter"), QString::number(n.alteration));
                }
                break;
            }
            if (hasNotes)
                w.writeEndElement();
            expected = o.end();
        }
        w.writeEndElement();
    }

    // The text is the element's content, so every attribute has to be out before the first
    // character of it. The choice between plain text and Base64 therefore comes last.
    void writeDrawObj(const StaviraDrawObj &o)
    {
        const DrawObjProps &p = o.props();
        w.writeStartElement(QStringLiteral("drawObject"));
        w.writeAttribute(QStringLiteral("type"), QString::number(o.type()));
        writePos(w, o.anchor());
        w.writeAttribute(QStringLiteral("font"), StaviraXmlText::withoutForbidden(p.fontFamily));
        w.writeAttribute(QStringLiteral("size"), QString::number(p.fontSize));
        w.writeAttribute(QStringLiteral("weight"), QString::number(p.fontWeight));
        w.writeAttribute(QStringLiteral("align"), QString::number(p.alignment));
        w.writeAttribute(QStringLiteral("relToPrintArea"), QString::number(p.relToPrintArea));
        w.writeAttribute(QStringLiteral("everyPage"), QString::number(p.everyPage));
        w.writeAttribute(QStringLiteral("pageNumber"), QString::number(p.pageNumber));
        w.writeAttribute(QStringLiteral("x"), QString::number(p.x));
        w.writeAttribute(QStringLiteral("y"), QString::number(p.y));
        if (!o.data().isEmpty())
            w.writeAttribute(QStringLiteral("data"), QString::fromLatin1(o.data().toBase64()));
        if (xmlSafeText(p.text)) {
            // Only what XML needs escaped, so that texts such as the kit
            // templates' JSON stay readable in the file.
            QString escaped = p.text;
            // The ampersand has to be replaced first: "a<b" becomes "a&lt;b", and a later pass
            // over the ampersands would turn that into "a&amp;lt;b". The '>' is covered because
            // "]]>" may not stand in XML text.
            escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
                .replace(QLatin1Char('<'), QLatin1String("&lt;"))
                .replace(QLatin1Char('>'), QLatin1String("&gt;"));
            // Writing an empty text makes the stream writer finish the start tag; without it the
            // raw bytes would land inside the tag.
            w.writeCharacters(QString());
            m_device->write(escaped.toUtf8());
        } else {
            // Still allowed here, since nothing has closed the start tag yet. readDrawObj decodes
            // the content by this mark alone.
            w.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
            w.writeCharacters(QString::fromLatin1(utf16Bytes(p.text).toBase64()));
        }
        w.writeEndElement();
    }

    const StaviraDoc &m_doc;
    QIODevice *m_device;
    QXmlStreamWriter w;
};

// The device is neither opened nor closed here; the caller hands it over ready for writing.
bool StaviraScoreXml::write(const StaviraDoc &doc, QIODevice *device, const QString &software, bool withDate)
{
    return Writer(doc, device).run(software, withDate);
}

// Serves one read. m_doc doubles as the progress mark: it stays null until the layout has been
// accepted, and the score and drawing objects are refused before that.
class StaviraScoreXml::Reader
{
public:
    // The stream reader runs over the same string that m_text refers to, so its character offsets
    // can be used as indexes into m_text. The string must outlive the Reader.
    Reader(const QString &text, Stavira *library, const QString &fallbackName)
        : m_text(text), r(text), m_library(library), m_name(fallbackName)
    {
    }

    // An error anywhere gives null, even if a document had already been started. A reason set by
    // fail comes before the parser's own message, which is reported with line and column. The
    // document is moved out, so this works once.
    std::unique_ptr<StaviraDoc> run(QString &reason)
    {
        readDocument();
        if (r.hasError()) {
            reason = !m_reason.isEmpty() ? m_reason
                                         : tr("kein gültiges XML (Zeile %1, Spalte %2: %3)")
                                               .arg(r.lineNumber())
                                               .arg(r.columnNumber())
                                               .arg(r.errorString());
            return nullptr;
        }
        return std::move(m_doc);
    }

private:
    // Keeps the first reason, as later ones are mostly consequences of it. Raising the error on
    // the stream reader is what stops everything: nextStart then returns false and ok() turns
    // false in every loop.
    void fail(const QString &text)
    {
        if (m_reason.isEmpty())
            m_reason = text;
        r.raiseError(text);
    }

    bool ok() const { return !r.hasError(); }

    QString elem() const { return r.name().toString(); }

    void badValue(const QString &attr, const QString &value)
    {
        fail(tr("ungültiger Wert '%1' für %2 in <%3>").arg(value, attr, elem()));
    }

    // The reader hands out its attributes by value: they are taken once per element.
    bool nextStart()
    {
        // Returns false at the end tag of the surrounding element as well as on an error, so
        // callers tell the two apart with ok(). Each element must be read to its end tag before
        // the next call, or its children would be taken for its siblings.
        if (!r.readNextStartElement())
            return false;
        m_attrs = r.attributes();
        return true;
    }
    bool has(const char *attr) const { return m_attrs.hasAttribute(QLatin1String(attr)); }
    QStringRef ref(const char *attr) const { return m_attrs.value(QLatin1String(attr)); }
    QString text(const char *attr) const { return ref(attr).toString(); }

    // An integer attribute within [lo, hi]; a missing one keeps out unless required.
    bool readInt(const char *attr, int &out, int lo, int hi, bool required = false)
    {
        if (!has(attr)) {
            if (required)
                fail(tr("das Attribut %1 fehlt in <%2>").arg(QLatin1String(attr), elem()));
            return ok();
        }
        bool okNum = false;
        const QStringRef value = ref(attr);
        // The range is tested on the 64-bit value before it is narrowed, so 3000000000 is refused
        // instead of wrapping into a negative int. On a missing or bad attribute out keeps its
        // value, which is how callers supply defaults.
        const qlonglong v = value.toLongLong(&okNum);
        if (!okNum || v < lo || v > hi)
            badValue(QLatin1String(attr), value.toString());
        else
            out = int(v);
        return ok();
    }

    // Accepts exactly true, 1, false and 0, in lower case; a missing attribute leaves out as it
    // was.
    bool readBool(const char *attr, bool &out)
    {
        if (!has(attr))
            return ok();
        const QString value = text(attr);
        if (value == QLatin1String("true") || value == QLatin1String("1"))
            out = true;
        else if (value == QLatin1String("false") || value == QLatin1String("0"))
            out = false;
        else
            badValue(QLatin1String(attr), value);
        return ok();
    }

    // Unlike readInt, a missing attribute does not keep the old value: the list is cleared first
    // and stays empty. Repeated blanks are skipped, and one bad number fails the whole list.
    bool readIntList(const char *attr, QVector<int> &out, int lo, int hi, int maxCount)
    {
        out.clear();
        const QString value = text(attr);
        const QVector<QStringRef> parts = value.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() > maxCount) {
            fail(tr("zu viele Werte für %1 in <%2>").arg(QLatin1String(attr), elem()));
            return false;
        }
        for (const QStringRef &part : parts) {
            bool okNum = false;
            const qlonglong v = part.toLongLong(&okNum);
            if (!okNum || v < lo || v > hi) {
                badValue(QLatin1String(attr), value);
                return false;
            }
            out.append(int(v));
        }
        return true;
    }

    bool readMeter(const char *attr, Meter &out)
    {
        if (!has(attr))
            return ok();
        const QString value = text(attr);
        const QStringList parts = value.split(QLatin1Char('/'));
        bool okN = false, okD = false;
        const int n = parts.size() == 2 ? parts[0].toInt(&okN) : 0;
        const int d = parts.size() == 2 ? parts[1].toInt(&okD) : 0;
        int exp = 0;
        // Finds the smallest power of two that is not below the denominator. "6/8" stops at
        // exponent 3 and gives Meter(6, 3); "6/7" also stops at 3, but 8 is not 7, so it is
        // refused. A denominator of 0 or less stops at exponent 0 and fails the same way.
        while (exp <= Meter::MAX_DENOMINATOR_EXP && (1 << exp) < d)
            ++exp;
        if (!okN || !okD || n < 1 || n > 255 || exp > Meter::MAX_DENOMINATOR_EXP || (1 << exp) != d)
            badValue(QLatin1String(attr), value);
        else
            out = Meter(quint8(n), quint8(exp));
        return ok();
    }

    // Position fields of an anchor; a page position is system -1.
    bool readPos(TPos &p)
    {
        // These zeros stand for the fields writePos leaves out; only the system has to be present.
        int system = 0, staff = 0, voice = 0, noteObj = 0, sysTime = 0, item = 0, context = 0;
        if (!readInt("system", system, -1, StaviraLayout::MAX_SYSTEMS, true) || !readInt("staff", staff, -1, INT_MAX)
            || !readInt("voice", voice, -1, INT_MAX) || !readInt("noteObj", noteObj, 0, INT_MAX)
            || !readInt("sysTime", sysTime, 0, StaviraDoc::MAX_TIME) || !readInt("item", item, INT_MIN, INT_MAX)
            || !readInt("context", context, INT_MIN, INT_MAX))
            return false;
        p = TPos(system, staff, voice, noteObj, sysTime, item, context);
        // The system has to exist at this moment, so anchors can be read only after the score has
        // set the final systems. Staff -1 together with voice -1 is accepted on a system without a
        // lookup; any other pair there must be a voice of the layout.
        if (system >= m_doc->numSystems()
            || (system >= 0 && !(staff == -1 && voice == -1) && m_doc->flatVoice(staff, voice) < 0)) {
            fail(tr("die Position (System %1, Notenzeile %2, Stimme %3) liegt außerhalb der Partitur")
                     .arg(system)
                     .arg(staff)
                     .arg(voice));
            return false;
        }
        return true;
    }

    void readDocument()
    {
        // Up to the root element: refuse a DTD before it could declare entities.
        while (!r.atEnd()) {
            r.readNext();
            if (r.tokenType() == QXmlStreamReader::DTD) {
                fail(tr("eine DTD ist nicht erlaubt"));
                return;
            }
            if (r.isStartElement())
                break;
        }
        // With a parser error pending, its message and position are kept; the text below is for
        // input that ended without one.
        if (!r.isStartElement()) {
            if (ok())
                fail(tr("die Datei enthält kein XML-Element"));
            return;
        }
        // The root was reached with readNext, not nextStart, so its attributes have to be fetched
        // by hand.
        m_attrs = r.attributes();
        if (r.name() != QLatin1String("vltx")) {
            fail(tr("keine Partiturdatei (Wurzelelement <%1>)").arg(elem()));
            return;
        }
        int version = 0;
        if (!readInt("version", version, 0, INT_MAX, true))
            return;
        // Lower version numbers are read like the current one; only a higher one is refused.
        if (version > StaviraScoreXml::FORMAT_VERSION) {
            fail(tr("die Datei stammt aus einer neueren Programmversion (Format %1)").arg(version));
            return;
        }
        if (has("name"))
            m_name = text("name");

        // Filled by <template> and used up by <layoutText>, which is why the template has to come
        // first and only once.
        ScoreLayoutTemplateParams params;
        bool sawTemplate = false;
        while (ok() && nextStart()) {
            const QStringRef name = r.name();
            if (name == QLatin1String("template")) {
                if (sawTemplate || m_doc) {
                    fail(tr("<template> steht doppelt oder hinter dem Layout"));
                    return;
                }
                sawTemplate = true;
                readTemplate(params);
                // Moves on to the end tag, so that nextStart finds the next sibling.
                r.skipCurrentElement();
            } else if (name == QLatin1String("layoutText")) {
                if (!sawTemplate || m_doc) {
                    fail(tr("<layoutText> steht doppelt oder vor <template>"));
                    return;
                }
                readLayout(params);
            } else if (name == QLatin1String("score") || name == QLatin1String("drawObject")) {
                if (!m_doc) {
                    fail(tr("<%1> steht vor dem Layout").arg(elem()));
                    return;
                }
                if (name == QLatin1String("drawObject")) {
                    // Set so that a <score> behind an object is refused: it would replace the
                    // systems that the object's anchor was checked against.
                    m_sawDrawObj = true;
                    readDrawObj();
                } else if (m_sawScore || m_sawDrawObj) {
                    fail(tr("<score> steht doppelt oder hinter einem Zeichenobjekt"));
                    return;
                } else {
                    m_sawScore = true;
                    readScore();
                }
            } else {
                // Unknown elements at this level are passed over with all their content,
                // <encoding> among them.
                r.skipCurrentElement();
            }
        }
        if (ok() && !m_doc)
            fail(tr("kein Element <layout>"));
        // Anything behind the root element must still be well-formed.
        while (ok() && !r.atEnd())
            r.readNext();
    }

    void readTemplate(ScoreLayoutTemplateParams &p)
    {
        // Width and height start from the template's defaults, so a missing attribute keeps its
        // half of the page size.
        int left = 0, top = 0, right = 0, bottom = 0, width = p.pageSize.width(), height = p.pageSize.height();
        QVector<int> margins;
        if (!readSystemCount(p.systemCount) || !readBool("signs", p.firstSystemSigns)
            || !readMeter("meter", p.meter)
            || !readIntList("keys", p.staffKeys, -7, 7, StaviraLayout::MAX_STAVES)
            || !readIntList("voices", p.voicesPerStaff, 0, StaviraLayout::MAX_VOICES_PER_STAFF,
                            StaviraLayout::MAX_STAVES)
            || !readInt("pageWidth", width, 0, INT_MAX) || !readInt("pageHeight", height, 0, INT_MAX)
            || !readBool("landscape", p.landscape))
            return;
        if (has("margins")) {
            if (!readIntList("margins", margins, INT_MIN, INT_MAX, 4))
                return;
            // readIntList only limits the count from above; three margins would pass it, and the
            // fourth access below would run past the end.
            if (margins.size() != 4) {
                badValue(QStringLiteral("margins"), text("margins"));
                return;
            }
            left = margins[0], top = margins[1], right = margins[2], bottom = margins[3];
            p.margins = QMargins(left, top, right, bottom);
        }
        p.pageSize = QSize(width, height);
        (void)(readBool("justifyLastSystem", p.justifyLastSystem) && readInt("firstPageNumber", p.firstPageNumber, INT_MIN, INT_MAX)
            && readInt("systemDistTop", p.systemDistTop, INT_MIN, INT_MAX)
            && readInt("systemDistBetween", p.systemDistBetween, INT_MIN, INT_MAX)
            && readInt("firstSystemIndent", p.firstSystemIndent, INT_MIN, INT_MAX)
            && readBool("hideStaffNames", p.hideStaffNames) && readBool("hideStaffAbbrevs", p.hideStaffAbbrevs)
            && readInt("barNumberOffset", p.barNumberOffset, INT_MIN, INT_MAX));
    }

    // The template's systems are made before the score's own <system>s replace
    // them, so their count must fit the file: every system a file holds takes at
    // least the bytes of "<system/>".
    bool readSystemCount(int &count)
    {
        if (!readInt("systems", count, 0, StaviraLayout::MAX_SYSTEMS))
            return false;
        // The sizeof of the literal counts its closing null character, hence the -1 and 9
        // characters per system: 1000 systems need a text of at least 9000.
        if (qint64(count) * qint64(sizeof("<system/>") - 1) > m_text.size())
            fail(tr("die Datei ist zu kurz für %1 Systeme").arg(count));
        return ok();
    }

    // The layout's root element is taken from the text as it stands (the reader
    // reports where its tags end); the document is made from it and the
    // template, as createEmptyTemplate would.
    void readLayout(const ScoreLayoutTemplateParams &params)
    {
        const QString prolog = text("prolog"), epilog = text("epilog");
        int begin = -1, end = -1;
        while (ok() && !r.atEnd()) {
            r.readNext();
            // This can only be the end of <layoutText>, because skipCurrentElement below already
            // consumes the end tag of <layout>.
            if (r.isEndElement())
                break;
            if (!r.isStartElement())
                continue;
            // begin stays -1 until the layout element is found, so a second element is refused
            // even if its name is right.
            if (r.name() != QLatin1String("layout") || begin >= 0) {
                fail(tr("<layoutText> darf nur ein Element <layout> enthalten"));
                return;
            }
            // After a start tag the offset stands just behind its '>'. XML forbids a bare '<'
            // inside a tag, so the nearest one before that opens it: for a tag of 14 characters at
            // 200 the offset is 214, and the search from 213 back finds 200.
            begin = int(m_text.lastIndexOf(QLatin1Char('<'), int(r.characterOffset()) - 1));
            r.skipCurrentElement();
            // Now the offset is just behind the end tag, so begin and end enclose the whole
            // element.
            end = int(r.characterOffset());
        }
        if (!ok())
            return;
        if (begin < 0) {
            fail(tr("kein Element <layout>"));
            return;
        }
        auto doc = std::make_unique<StaviraDoc>(m_name, m_library);
        QString reason;
        // Prolog, element and epilog put together again give the text that writeLayout took apart.
        if (!doc->m_layout->take(params, prolog + m_text.mid(begin, end - begin) + epilog, reason)) {
            fail(reason);
            return;
        }
        // m_doc is set only after the layout was taken and the document reset, so a non-null m_doc
        // means one that is ready to be filled.
        doc->resetToTemplate();
        m_doc = std::move(doc);
    }

    // Fills the document's members directly, replacing what the template set up. An early return
    // can leave it half filled, but the error raised before it makes run discard the document.
    void readScore()
    {
        StaviraDoc &d = *m_doc;
        for (std::vector<StaviraNoteObj> &objs : d.m_voices)
            objs.clear();
        if (!readInt("pickup", d.m_pickupTicks, 0, StaviraDoc::MAX_TIME)
            || !readBool("beamByMeter", d.m_chordsMeta.beamByMeter)
            || !readBool("tupletBrackets", d.m_chordsMeta.tupletBrackets))
            return;
        bool sawSystem = false;
        // Holds the flat voice indexes met so far; a second <voice> for the same index would
        // append its objects behind those of the first.
        QSet<int> voicesSeen;
        while (ok() && nextStart()) {
            const QStringRef name = r.name();
            if (name == QLatin1String("scoreProps")) {
                ScorePropsScore &p = d.m_scoreProps;
                if (readInt("barNumberMode", p.barNumberMode, INT_MIN, INT_MAX)
                    && readInt("barNumberInterval", p.barNumberInterval, INT_MIN, INT_MAX)
                    && readInt("barNumberFontSize", p.barNumberFontSize, INT_MIN, INT_MAX) && has("barNumberFont"))
                    p.barNumberFontFamily = text("barNumberFont");
                r.skipCurrentElement();
            } else if (name == QLatin1String("division")) {
                readDivision(d.m_division);
                r.skipCurrentElement();
            } else if (name == QLatin1String("system")) {
                // The template's systems are dropped only when the first <system> arrives; a score
                // without any keeps them.
                if (!sawSystem)
                    d.m_systems.clear();
                sawSystem = true;
                // Tested before the new system is added, so the list cannot grow past the limit.
                if (int(d.m_systems.size()) >= StaviraLayout::MAX_SYSTEMS) {
                    fail(tr("mehr als %1 Systeme").arg(StaviraLayout::MAX_SYSTEMS));
                    return;
                }
                StaviraDoc::System s;
                if (readInt("duration", s.explicitDuration, 0, StaviraDoc::MAX_TIME)
                    && readInt("tempo", s.props.tempo, INT_MIN, INT_MAX))
                    d.m_systems.push_back(s);
                r.skipCurrentElement();
            } else if (name == QLatin1String("voice")) {
                int staff = 0, voice = 0;
                if (!readInt("staff", staff, 0, INT_MAX, true) || !readInt("voice", voice, 0, INT_MAX, true))
                    return;
                const int v = d.flatVoice(staff, voice);
                if (v < 0) {
                    fail(tr("die Stimme %1 der Notenzeile %2 gibt es im Layout nicht").arg(voice).arg(staff));
                    return;
                }
                if (voicesSeen.contains(v)) {
                    fail(tr("die Stimme %1 der Notenzeile %2 steht doppelt").arg(voice).arg(staff));
                    return;
                }
                voicesSeen.insert(v);
                readVoice(d.m_voices[size_t(v)]);
            } else if (name == QLatin1String("barline")) {
                StaviraDoc::FixedBarline b;
                if (readInt("at", b.time, 0, StaviraDoc::MAX_TIME, true)
                    && readInt("kind", b.props.kind, INT_MIN, INT_MAX)
                    && readInt("value", b.props.value, INT_MIN, INT_MAX)) {
                    // Times must rise strictly: a barline at 96 after another at 96 is refused.
                    // Tempo records, by contrast, may share a time.
                    if (!d.m_barlines.empty() && d.m_barlines.back().time >= b.time)
                        fail(tr("die Taktstriche stehen nicht in zeitlicher Folge"));
                    else
                        d.m_barlines.push_back(b);
                }
                r.skipCurrentElement();
            } else if (name == QLatin1String("tempo")) {
                ScoreTempoRecord t;
                // The file holds only the time of a tempo record, so the system is set to 0 for
                // all of them.
                t.system = 0;
                if (readInt("at", t.sysTime, 0, StaviraDoc::MAX_TIME, true)
                    && readInt("flags", t.flags, INT_MIN, INT_MAX))
                    readTempo(t);
                r.skipCurrentElement();
            } else {
                r.skipCurrentElement();
            }
        }
        // The template may ask for 0 systems and the score may list none; the document still gets
        // one.
        if (d.m_systems.empty())
            d.m_systems.resize(1);
        // Comes after the loop because systems and voices were changed behind the document's back,
        // without its own editing methods.
        d.invalidateTimes();
    }

    void readDivision(ScoreDivisionParams &p)
    {
        // The three fields are single bytes and readInt needs an int, so they take a detour. The
        // range 0 to 255 makes the casts back lossless, and nothing is stored unless all values
        // were valid.
        int justify = p.justifyLastSystem, atBarlines = p.breakAtFixedBarlines, pickupApart = p.pickupApart;
        if (readInt("uniformFill", p.uniformFill, INT_MIN, INT_MAX)
            && readInt("barsPerSystem", p.barsPerSystem, INT_MIN, INT_MAX)
            && readInt("justifyLastSystem", justify, 0, 255) && readInt("breakAtFixedBarlines", atBarlines, 0, 255)
            && readInt("pickupApart", pickupApart, 0, 255)) {
            p.justifyLastSystem = quint8(justify);
            p.breakAtFixedBarlines = quint8(atBarlines);
            p.pickupApart = quint8(pickupApart);
        }
    }

    void readTempo(ScoreTempoRecord &t)
    {
        const QString value = text("bpm");
        bool okNum = false;
        t.tempo = value.toDouble(&okNum);
        // Qt also parses "inf" and "nan" as numbers, hence the separate test. A missing bpm gives
        // an empty text, which does not parse, so the attribute is in effect required.
        if (!okNum || !std::isfinite(t.tempo) || !(t.tempo > 0.0))
            badValue(QStringLiteral("bpm"), value);
        else if (!m_doc->m_tempo.isEmpty() && m_doc->m_tempo.last().sysTime > t.sysTime)
            fail(tr("die Tempoangaben stehen nicht in zeitlicher Folge"));
        else
            m_doc->m_tempo.append(t);
    }

    // Rebuilds the chain of writeVoice: without an "at" an object starts where the previous one
    // ended.
    void readVoice(std::vector<StaviraNoteObj> &objs)
    {
        int expected = 0;
        while (ok() && nextStart()) {
            const QStringRef name = r.name();
            StaviraNoteObj o;
            o.start = expected;
            // The lower bound is the start of the previous object, not its end. After an object
            // from 96 to 192 a start of 96 or 120 is accepted and 90 is refused, so starts never
            // run backwards.
            if (!readInt("at", o.start, objs.empty() ? 0 : objs.back().start, StaviraDoc::MAX_TIME))
                return;
            if (name == QLatin1String("chord") || name == QLatin1String("rest")) {
                if (!readInt("dur", o.chord.durationStep, 0, Stavira::MAX_DURATION_STEP, true)
                    || !readInt("flags", o.chord.flags, 0, 0x3f) || !readColor(o.color))
                    return;
                if (name == QLatin1String("chord") && !readNotes(o.chord))
                    return;
                // readNotes has already read a chord up to its end tag. Skipping there as well
                // would consume the rest of the voice, while a rest still stands on its start tag.
                if (name == QLatin1String("rest"))
                    r.skipCurrentElement();
            } else {
                if (name == QLatin1String("clef")) {
                    o.kind = StaviraNoteObj::CLEF;
                    readInt("code", o.value, 0, 255, true);
                } else if (name == QLatin1String("key")) {
                    o.kind = StaviraNoteObj::KEY;
                    readInt("fifths", o.value, -7, 7, true);
                } else if (name == QLatin1String("time")) {
                    o.kind = StaviraNoteObj::TIME;
                    readMeter("meter", o.meter);
                } else {
                    // An error here, not a skip as in the outer levels: dropping an object would
                    // let the following ones without "at" start too early.
                    fail(tr("unbekanntes Notenobjekt <%1>").arg(elem()));
                }
                r.skipCurrentElement();
                if (!ok())
                    return;
            }
            // readInt limits the start alone; a late start plus a long duration can still pass the
            // end, so the sum is checked for each object.
            if (o.end() > StaviraDoc::MAX_TIME) {
                fail(tr("die Stimme reicht über die längste mögliche Partitur hinaus"));
                return;
            }
            expected = o.end();
            objs.push_back(std::move(o));
        }
    }

    // Without the attribute the colour stays as it was, which for a new object means none of its
    // own.
    bool readColor(QColor &color)
    {
        if (!has("color"))
            return ok();
        const QString value = text("color");
        color = QColor(value);
        if (!color.isValid())
            badValue(QStringLiteral("color"), value);
        return ok();
    }

    // Reads the children of a chord up to its end tag, so the caller must not skip the element
    // afterwards. A missing alter keeps the note's default.
    bool readNotes(ScoreChord &chord)
    {
        while (ok() && nextStart()) {
            if (r.name() != QLatin1String("note")) {
                fail(tr("<chord> enthält <%1> statt <note>").arg(elem()));
                return false;
            }
            if (int(chord.notes.size()) >= StaviraDoc::MAX_NOTES_PER_CHORD) {
                fail(tr("ein Akkord hat mehr als %1 Noten").arg(StaviraDoc::MAX_NOTES_PER_CHORD));
                return false;
            }
            ScoreNote n;
            if (!readInt("step", n.step, ScoreNote::LOWEST_STEP, ScoreNote::HIGHEST_STEP, true)
                || !readInt("alter", n.alteration, -2, 2))
                return false;
            chord.notes.push_back(n);
            r.skipCurrentElement();
        }
        if (ok() && chord.notes.empty())
            fail(tr("ein Akkord ohne Noten (Pausen heißen <rest>)"));
        return ok();
    }

    // Text objects are the only type accepted. The anchor is checked against the systems and
    // voices present by now, and the objects keep the order of the file.
    void readDrawObj()
    {
        int type = 0;
        TPos anchor;
        if (!readInt("type", type, INT_MIN, INT_MAX, true) || !readPos(anchor))
            return;
        if (type != StaviraDrawObj::TYPE_TEXT) {
            fail(tr("unbekannter Objekttyp %1").arg(type));
            return;
        }
        DrawObjProps p;
        if (has("font"))
            p.fontFamily = text("font");
        if (!readInt("size", p.fontSize, INT_MIN, INT_MAX) || !readInt("weight", p.fontWeight, INT_MIN, INT_MAX)
            || !readInt("align", p.alignment, INT_MIN, INT_MAX)
            || !readInt("relToPrintArea", p.relToPrintArea, INT_MIN, INT_MAX)
            || !readInt("everyPage", p.everyPage, INT_MIN, INT_MAX)
            || !readInt("pageNumber", p.pageNumber, INT_MIN, INT_MAX) || !readInt("x", p.x, INT_MIN, INT_MAX)
            || !readInt("y", p.y, INT_MIN, INT_MAX))
            return;
        const QByteArray data = QByteArray::fromBase64(text("data").toLatin1());
        const bool base64 = text("encoding") == QLatin1String("base64");
        // Leaves the reader on the end tag, so no skip is needed. A child element inside the text
        // is an error.
        const QString content = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (!ok())
            return;
        // Base64 content holds UTF-16 units as utf16Bytes wrote them; other content is already the
        // finished text, with the escapes resolved by the reader.
        p.text = base64 ? fromUtf16Bytes(QByteArray::fromBase64(content.toLatin1())) : content;
        auto obj = std::make_unique<StaviraDrawObj>(type, anchor, data);
        obj->setProps(p);
        m_doc->m_drawObjs.push_back(std::move(obj));
    }

    // Borrowed from read, whose local string lives until run has returned.
    const QString &m_text;
    QXmlStreamReader r;
    Stavira *m_library;
    QString m_name;
    QString m_reason;
    // Attributes of the element last entered through nextStart, or of the root. has, ref and text
    // look here, so they must be asked before a nested nextStart replaces them.
    QXmlStreamAttributes m_attrs;
    std::unique_ptr<StaviraDoc> m_doc;
    bool m_sawScore = false;
    bool m_sawDrawObj = false;
};

// Checks the bytes before any XML is parsed: not empty, not above the size limit, and valid UTF-8
// throughout. On failure the result is null and reason says why.
std::unique_ptr<StaviraDoc> StaviraScoreXml::read(const QByteArray &bytes, Stavira *library,
                                                  const QString &fallbackName, QString &reason)
{
    if (bytes.isEmpty()) {
        reason = tr("die Datei ist leer");
        return nullptr;
    }
    if (bytes.size() > MAX_FILE_BYTES) {
        reason = tr("die Datei ist zu groß");
        return nullptr;
    }
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // The converter replaces bad bytes rather than stopping, so its counters have to be checked.
    // remainingChars catches a text cut off inside a character, such as one ending in a lone C3.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        reason = tr("die Datei ist kein gültiger UTF-8-Text");
        return nullptr;
    }
    return Reader(text, library, fallbackName).run(reason);
}
