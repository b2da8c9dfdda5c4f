#pragma once
// The key of a piece: the number of sharps (positive) or flats (negative) of its
// signature, and whether it is minor. A minor key has the signature of its
// relative major, so {0, true} is A minor.
#include <QIcon>
#include <QString>

#include <vector>

struct SerArchive;

class CMusicKey
{
public:
    CMusicKey() = default;
    CMusicKey(int fifths, bool minor) : fifths(fifths), minor(minor) {}

    bool operator==(const CMusicKey &o) const { return fifths == o.fifths && minor == o.minor; }
    bool operator!=(const CMusicKey &o) const { return !(*this == o); }

    void serialize(SerArchive &ar);

    // Transposes by semitones, keeping the mode. At the six-flat/six-sharp boundary
    // hint < 0 chooses flats, hint > 0 sharps, and 0 the side of the key before.
    void transpose(int semitones, int hint);

    // The key signature as seven alterations for the steps C D E F G A B: +1 on the
    // first sharps of F C G D A E B, -1 on the first flats of B E A D G C F. A
    // fifths count beyond seven counts as seven.
    void signatureAlterations(std::vector<int> &out) const;

    // The keys the program knows: six flats to six sharps. The names, the
    // alteration votes, the key choice of the views and the project archive
    // all hold this one range.
    static constexpr int MIN_FIFTHS = -6;
    static constexpr int MAX_FIFTHS = 6;
    static bool isValidFifths(int f) { return f >= MIN_FIFTHS && f <= MAX_FIFTHS; }

    // The German name of the key's tonic ("Fis", "es"); fifths must be valid.
    static QString getKeyToneName(int fifths, bool minor);
    // "Moll" or "Dur".
    static QString getKeyModeName(bool minor);
    // The icon of the key signature.
    static QIcon getKeyIcon(int fifths);

    int fifths = 0;
    bool minor = false;
};
