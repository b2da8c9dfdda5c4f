/*
 * Stores, transposes and names a key by its position on the circle of fifths. Transposing is
 * arithmetic modulo 12 on that position, and the name tables are indexed by it with an offset of
 * 6. The mode only selects names: neither the signature nor transposing depends on it.
 */
#include "wave/CMusicKey.h"

#include "IncludeIcon.h"
#include "SerArchive.h"
#include "ToolsErr.h"

#include <QCoreApplication>

void CMusicKey::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serInt32(ar, version);
    // The archive works on a qint32 variable, and copying it back lets the same code serve loading
    // and saving.
    qint32 f = fifths;
    serInt32(ar, f);
    fifths = f;
    serBool(ar, minor);
}

void CMusicKey::transpose(int semitones, int hint)
{
    // A semitone up is seven fifths up, which is five fifths down modulo 12. The
    // 64-bit product keeps any int argument from overflowing.
    const qint64 raw = (qint64(fifths) - 5 * qint64(semitones) + 6) % 12;
    // % keeps the sign of the dividend, so negative results are lifted into 0..11. Example: C (0)
    // up 2 semitones gives (0 - 10 + 6) % 12 = -4, d = 8 and e = 2, which is D.
    const int d = int(raw < 0 ? raw + 12 : raw);
    int e = d - 6;
    // d = 0 is the key with six accidentals, which has two spellings. C counts as a sharp key
    // here: 0 up 6 semitones becomes 6.
    if (d == 0 && fifths >= 0)
        e = 6;
    // The hints touch only this pair; any other result has one spelling within -6..6.
    if (hint < 0 && e == 6)
        e = -6;
    if (hint > 0 && e == -6)
        e = 6;
    fifths = e;
}

void CMusicKey::signatureAlterations(std::vector<int> &out) const
{
    // Indices of the step classes C=0 ... B=6.
    static const int SHARP_ORDER[7] = {3, 0, 4, 1, 5, 2, 6};
    static const int FLAT_ORDER[7] = {6, 2, 5, 1, 4, 0, 3};
    out.assign(7, 0);
    // At most one of the two loops does anything. Example: 2 fifths raise indices 3 and 0, F and
    // C.
    for (int k = 0; k < 7 && k < fifths; ++k)
        out[size_t(SHARP_ORDER[k])] = 1;
    // Widened before negating, because the smallest int has no positive counterpart.
    for (int k = 0; k < 7 && k < -qint64(fifths); ++k)
        out[size_t(FLAT_ORDER[k])] = -1;
}

namespace {

// Ordered from six flats to six sharps, so C stands at index 6. In German, B is B flat and H is B
// natural.
const char *const MAJOR_NAMES[13] = {
    QT_TRANSLATE_NOOP("CMusicKey", "Ges"), QT_TRANSLATE_NOOP("CMusicKey", "Des"),
    QT_TRANSLATE_NOOP("CMusicKey", "As"),  QT_TRANSLATE_NOOP("CMusicKey", "Es"),
    QT_TRANSLATE_NOOP("CMusicKey", "B"),   QT_TRANSLATE_NOOP("CMusicKey", "F"),
    QT_TRANSLATE_NOOP("CMusicKey", "C"),   QT_TRANSLATE_NOOP("CMusicKey", "G"),
    QT_TRANSLATE_NOOP("CMusicKey", "D"),   QT_TRANSLATE_NOOP("CMusicKey", "A"),
    QT_TRANSLATE_NOOP("CMusicKey", "E"),   QT_TRANSLATE_NOOP("CMusicKey", "H"),
    QT_TRANSLATE_NOOP("CMusicKey", "Fis")};

const char *const MINOR_NAMES[13] = {
    QT_TRANSLATE_NOOP("CMusicKey", "es"),  QT_TRANSLATE_NOOP("CMusicKey", "b"),
    QT_TRANSLATE_NOOP("CMusicKey", "f"),   QT_TRANSLATE_NOOP("CMusicKey", "c"),
    QT_TRANSLATE_NOOP("CMusicKey", "g"),   QT_TRANSLATE_NOOP("CMusicKey", "d"),
    QT_TRANSLATE_NOOP("CMusicKey", "a"),   QT_TRANSLATE_NOOP("CMusicKey", "e"),
    QT_TRANSLATE_NOOP("CMusicKey", "h"),   QT_TRANSLATE_NOOP("CMusicKey", "fis"),
    QT_TRANSLATE_NOOP("CMusicKey", "cis"), QT_TRANSLATE_NOOP("CMusicKey", "gis"),
    QT_TRANSLATE_NOOP("CMusicKey", "dis")};

} // namespace

QString CMusicKey::getKeyToneName(int fifths, bool minor)
{
    if (!isValidFifths(fifths))
        ERR("CMusicKey::getKeyToneName : Invalid key");
    // The valid range -6..6 maps to indices 0..12. Example: 3 fifths in minor is index 9, "fis".
    const char *name = minor ? MINOR_NAMES[fifths + 6] : MAJOR_NAMES[fifths + 6];
    return QCoreApplication::translate("CMusicKey", name);
}

QString CMusicKey::getKeyModeName(bool minor)
{
    return minor ? QCoreApplication::translate("CMusicKey", "Moll") : QCoreApplication::translate("CMusicKey", "Dur");
}

QIcon CMusicKey::getKeyIcon(int fifths)
{
    if (fifths == 0)
        return includeIcon(QStringLiteral("musicKey0"));
    if (fifths > 0)
        return includeIcon(QStringLiteral("musicKeySh%1").arg(fifths));
    // The sign moves into the name: -3 asks for musicKeyFl3.
    return includeIcon(QStringLiteral("musicKeyFl%1").arg(-fifths));
}
