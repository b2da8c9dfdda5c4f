/*
 * Answers questions about music symbols from two embedded resources, the font file and its JSON
 * metadata. A symbol's enum value is the index into the name table and into the arrays built from
 * it, so one bounds-checked conversion serves the per-symbol look-ups. Metadata is parsed once
 * into staff-space metrics, without touching the font. On the drawing side, the font bytes are
 * registered with the application once, and font() and through it rawFont() build on the resulting
 * family name. Results are kept in function statics that are filled on first use.
 */
#include "MusicFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <vector>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// does not work inside a namespace.
static void initMusicFontResource()
{
    Q_INIT_RESOURCE(musicfont);
}

namespace {

struct Entry
{
    const char *name;
    char32_t code;
};

// SMuFL names and code points, in the order of SmuflGlyph.
const std::array<Entry, size_t(SmuflGlyph::Count)> &table()
{
    // Position alone links a row to its symbol: AccidentalDoubleFlat comes before AccidentalFlat
    // here although its code point is higher. A row too many does not compile, but a missing one
    // shifts its successors and leaves a null name at the end, so change the enum and this list
    // together.
    static const std::array<Entry, size_t(SmuflGlyph::Count)> entries = {{
        {"gClef", 0xE050},
        {"gClef8vb", 0xE052},
        {"gClef8va", 0xE053},
        {"cClef", 0xE05C},
        {"fClef", 0xE062},
        {"fClef8vb", 0xE064},
        {"fClef8va", 0xE065},
        {"unpitchedPercussionClef1", 0xE069},
        {"clef8", 0xE07D},
        {"timeSig0", 0xE080},
        {"timeSig1", 0xE081},
        {"timeSig2", 0xE082},
        {"timeSig3", 0xE083},
        {"timeSig4", 0xE084},
        {"timeSig5", 0xE085},
        {"timeSig6", 0xE086},
        {"timeSig7", 0xE087},
        {"timeSig8", 0xE088},
        {"timeSig9", 0xE089},
        {"noteheadWhole", 0xE0A2},
        {"noteheadHalf", 0xE0A3},
        {"noteheadBlack", 0xE0A4},
        {"augmentationDot", 0xE1E7},
        {"flag8thUp", 0xE240},
        {"flag8thDown", 0xE241},
        {"flag16thUp", 0xE242},
        {"flag16thDown", 0xE243},
        {"flag32ndUp", 0xE244},
        {"flag32ndDown", 0xE245},
        {"flag64thUp", 0xE246},
        {"flag64thDown", 0xE247},
        {"flag128thUp", 0xE248},
        {"flag128thDown", 0xE249},
        {"flag256thUp", 0xE24A},
        {"flag256thDown", 0xE24B},
        {"flag512thUp", 0xE24C},
        {"flag512thDown", 0xE24D},
        {"accidentalDoubleFlat", 0xE264},
        {"accidentalFlat", 0xE260},
        {"accidentalNatural", 0xE261},
        {"accidentalSharp", 0xE262},
        {"accidentalDoubleSharp", 0xE263},
        {"restWhole", 0xE4E3},
        {"restHalf", 0xE4E4},
        {"restQuarter", 0xE4E5},
        {"rest8th", 0xE4E6},
        {"rest16th", 0xE4E7},
        {"rest32nd", 0xE4E8},
        {"rest64th", 0xE4E9},
        {"rest128th", 0xE4EA},
        {"rest256th", 0xE4EB},
        {"rest512th", 0xE4EC},
        {"tuplet0", 0xE880},
        {"tuplet1", 0xE881},
        {"tuplet2", 0xE882},
        {"tuplet3", 0xE883},
        {"tuplet4", 0xE884},
        {"tuplet5", 0xE885},
        {"tuplet6", 0xE886},
        {"tuplet7", 0xE887},
        {"tuplet8", 0xE888},
        {"tuplet9", 0xE889},
        {"metNoteQuarterUp", 0xECA5},
        {"repeatDot", 0xE044},
        {"brace", 0xE000},
    }};
    return entries;
}

QPointF smuflPoint(const QJsonValue &v)
{
    // A missing or malformed value becomes an empty array and so the point (0, 0).
    const QJsonArray a = v.toArray();
    // SMuFL counts y upwards; the layouts count downwards.
    return a.size() == 2 ? QPointF(a[0].toDouble(), -a[1].toDouble()) : QPointF();
}

// The parsed metadata, indexed like table(). Symbols the metadata lacks keep an empty box, advance
// 0 and no anchors.
struct Metrics
{
    std::array<QRectF, size_t(SmuflGlyph::Count)> boxes;
    std::array<qreal, size_t(SmuflGlyph::Count)> advances{};
    std::array<QHash<QString, QPointF>, size_t(SmuflGlyph::Count)> anchors;
    QHash<QString, qreal> defaults;

    Metrics()
    {
        const QJsonObject root = QJsonDocument::fromJson(MusicFont::metadataJson()).object();
        const QJsonObject bb = root.value(QLatin1String("glyphBBoxes")).toObject();
        const QJsonObject adv = root.value(QLatin1String("glyphAdvanceWidths")).toObject();
        const QJsonObject anc = root.value(QLatin1String("glyphsWithAnchors")).toObject();
        for (size_t i = 0; i < table().size(); ++i) {
            const QString n = QLatin1String(table()[i].name);
            const QJsonObject box = bb.value(n).toObject();
            if (!box.isEmpty()) {
                const QPointF ne = smuflPoint(box.value(QLatin1String("bBoxNE")));
                const QPointF sw = smuflPoint(box.value(QLatin1String("bBoxSW")));
                // The flip of y makes the north-east corner the upper edge. NE [2, 3] and SW [0,
                // -1] become (2, -3) and (0, 1), hence a box from (0, -3) to (2, 1), 2 wide and 4
                // high.
                boxes[i] = QRectF(QPointF(sw.x(), ne.y()), QPointF(ne.x(), sw.y()));
            }
            advances[i] = adv.value(n).toDouble();
            const QJsonObject a = anc.value(n).toObject();
            for (auto it = a.begin(); it != a.end(); ++it)
                anchors[i].insert(it.key(), smuflPoint(it.value()));
        }
        const QJsonObject d = root.value(QLatin1String("engravingDefaults")).toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            if (it.value().isDouble())
                defaults.insert(it.key(), it.value().toDouble());
    }
};

const Metrics &metrics()
{
    // Initialisation of a local static is thread-safe, and the object is const afterwards, so
    // readers need no lock.
    static const Metrics m;
    return m;
}

size_t indexOf(SmuflGlyph g)
{
    // Count itself and values beyond it, which smuflOffset can produce, fall back to index 0, the
    // G clef, instead of reading past the arrays.
    const size_t i = size_t(g);
    return i < size_t(SmuflGlyph::Count) ? i : 0;
}

QByteArray resource(const char *path)
{
    // The resource has to be registered before its path can be opened. A file that cannot be
    // opened gives an empty array, which the JSON parser turns into empty metrics.
    initMusicFontResource();
    QFile f{QString::fromLatin1(path)};
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

const char *MusicFont::name(SmuflGlyph g)
{
    return table()[indexOf(g)].name;
}

char32_t MusicFont::codePoint(SmuflGlyph g)
{
    return table()[indexOf(g)].code;
}

QRectF MusicFont::bbox(SmuflGlyph g)
{
    return metrics().boxes[indexOf(g)];
}

qreal MusicFont::advance(SmuflGlyph g)
{
    return metrics().advances[indexOf(g)];
}

bool MusicFont::anchor(SmuflGlyph g, const char *anchorName, QPointF &at)
{
    const QHash<QString, QPointF> &a = metrics().anchors[indexOf(g)];
    const auto it = a.find(QLatin1String(anchorName));
    // On failure the caller's point stays untouched, so it may hold a default beforehand.
    if (it == a.end())
        return false;
    at = *it;
    return true;
}

qreal MusicFont::engravingDefault(const char *key, qreal fallback)
{
    return metrics().defaults.value(QLatin1String(key), fallback);
}

QByteArray MusicFont::fontData()
{
    static const QByteArray data = resource(":/musicfont/bravura.otf");
    return data;
}

QByteArray MusicFont::metadataJson()
{
    // Read anew on each call; metrics() keeps the parsed form instead.
    return resource(":/musicfont/metadata.json");
}

QString MusicFont::family()
{
    // Runs once, so the font is not registered again on later calls. A failure is remembered too:
    // the name then stays empty for the rest of the run.
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFontFromData(fontData());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return name;
}

QFont MusicFont::font(qreal pixelSize)
{
    QFont f(family());
    // QFont takes whole pixels above 0 only: 10.6 becomes 11 and 0.3 becomes 1. rawFont keeps the
    // fraction.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QRawFont MusicFont::rawFont(qreal pixelSize)
{
    // From the registered application font, not from the bytes: its font
    // engine knows where the font came from, so a PDF embeds it instead of
    // drawing every symbol as a path.
    static QRawFont base = [] {
        QRawFont f = QRawFont::fromFont(font(16.0));
        // Fallback when the registered font gives no usable raw font. The 16 pixels are only a
        // starting size, replaced in each copy below.
        return f.isValid() ? f : QRawFont(fontData(), 16.0, QFont::PreferNoHinting);
    }();
    static QHash<qint64, QRawFont> sized;
    // Sizes are told apart in steps of 1/1024 pixel, 20.5 giving the key 20992. Requests that
    // round to the same key share the font made for the first of them.
    const qint64 key = qRound64(pixelSize * 1024.0);
    auto it = sized.find(key);
    if (it == sized.end()) {
        // Bounds the cache when many sizes are requested, as in zooming: with 65 held, the next
        // new size empties it. The old iterator is dead after that, but the insert below replaces
        // it. Callers hold their own copies and are not affected.
        if (sized.size() > 64)
            sized.clear();
        QRawFont f = base;
        f.setPixelSize(pixelSize);
        it = sized.insert(key, f);
    }
    return *it;
}

quint32 MusicFont::glyphIndex(SmuflGlyph g)
{
    static const std::vector<quint32> indexes = [] {
        std::vector<quint32> v(size_t(SmuflGlyph::Count), 0);
        // A glyph index does not depend on the size, so one pass at 16 pixels serves every size.
        // It comes from the same font bytes that family() registers, which is why it fits the
        // fonts of rawFont().
        const QRawFont f(fontData(), 16.0);
        for (size_t i = 0; i < v.size(); ++i) {
            const QVector<quint32> ix = f.glyphIndexesForString(QString::fromUcs4(&table()[i].code, 1));
            v[i] = ix.isEmpty() ? 0 : ix.first();
        }
        return v;
    }();
    return indexes[indexOf(g)];
}
