// The music font: every symbol of the table is in the embedded Bravura at its
// SMuFL code point, with the metrics of the font's metadata.
#include "MusicFont.h"

#include <QRawFont>
#include <gtest/gtest.h>

namespace {

TEST(MusicFont, EverySymbolIsInTheFontWhereTheMetadataPutsIt)
{
    ASSERT_FALSE(MusicFont::fontData().isEmpty());
    ASSERT_FALSE(MusicFont::family().isEmpty());
    // At 100 pixels one staff space is 25 pixels.
    const QRawFont font = MusicFont::rawFont(100.0);
    for (int i = 0; i < int(SmuflGlyph::Count); ++i) {
        const SmuflGlyph g = SmuflGlyph(i);
        SCOPED_TRACE(MusicFont::name(g));
        const quint32 index = MusicFont::glyphIndex(g);
        ASSERT_NE(index, 0u);
        const QRectF box = MusicFont::bbox(g);
        ASSERT_FALSE(box.isNull());
        EXPECT_GT(MusicFont::advance(g), 0.0);
        // The outline's own bounds agree with the metadata: a wrong code point
        // would draw another symbol of another size.
        const QRectF drawn = font.boundingRect(index);
        // (The font engine's bounds are whole pixels.)
        EXPECT_NEAR(drawn.left(), box.left() * 25, 3.0);
        EXPECT_NEAR(drawn.right(), box.right() * 25, 3.0);
        EXPECT_NEAR(drawn.top(), box.top() * 25, 3.0);
        EXPECT_NEAR(drawn.bottom(), box.bottom() * 25, 3.0);
    }
}

TEST(MusicFont, AnchorsAndDefaultsComeFromTheMetadata)
{
    QPointF stem;
    ASSERT_TRUE(MusicFont::anchor(SmuflGlyph::NoteheadBlack, "stemUpSE", stem));
    EXPECT_NEAR(stem.x(), 1.18, 1e-9);
    EXPECT_NEAR(stem.y(), -0.168, 1e-9);
    EXPECT_FALSE(MusicFont::anchor(SmuflGlyph::NoteheadWhole, "stemUpSE", stem));
    EXPECT_NEAR(MusicFont::engravingDefault("stemThickness", 0.0), 0.12, 1e-9);
    EXPECT_EQ(MusicFont::engravingDefault("noSuchKey", 7.5), 7.5);
    // The fonts's clef sits with its origin on the G line: 4.392 spaces above it.
    EXPECT_NEAR(MusicFont::bbox(SmuflGlyph::GClef).top(), -4.392, 1e-9);
    // A font with merging off: a code point the font lacks draws nothing.
    EXPECT_TRUE(MusicFont::font(40).styleStrategy() & QFont::NoFontMerging);
}

} // namespace
