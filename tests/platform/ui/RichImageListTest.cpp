// The face painter: layout, rendering of glyphs by state, the shared cache and drawing with
// opacity.

#include "platform/ui/ButtonFace.h"
#include "platform/ui/ImageList.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

namespace {

// The rendered faces live in one process-wide cache, so a face left by one test would change the
// counts and hits another test expects. Clearing it on both sides lets each test start from an
// empty cache, whatever ran before it.
class RichImageList : public ::testing::Test
{
protected:
    void SetUp() override { CacheClear(); }
    void TearDown() override { CacheClear(); }
};

QImage Solid(int w, int h, QRgb colour)
{
    // A new QImage of a given size has undefined pixels, so the fill has to follow. The colour
    // carries its alpha in the top byte: opaque white is 0xFFFFFFFF, and 0xFFFFFF would be fully
    // transparent.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The bounding box of the pixels that are not fuchsia.
QRect Drawn(const QImage& image)
{
    // Starts as a null rectangle, which a union leaves out, so an image with nothing drawn gives
    // an empty box for the callers to test. The alpha byte is masked off, so fuchsia counts as
    // undrawn whatever its opacity.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFF00FF)
                box |= QRect(x, y, 1, 1);
    return box;
}

void SetSize(TRichImageList& face, int w, int h)
{
    face.SetWidth(w);
    face.SetHeight(h);
}

// The colours of a one-pixel frame: the left and top edges, the right and bottom edges, and the
// top-right and bottom-left corners where the two meet.
struct TFrameColours
{
    QRgb first, second, corner;
};

QRgb PixelOf(TColor c)
{
    // A TColor keeps red in its low byte while QRgb keeps it in the third, so the raw numbers
    // can't be compared: 0xC66931 becomes qRgb(0x31, 0x69, 0xC6). The result is always opaque, as
    // QColor::rgb() sets alpha to 255.
    return ColorToQColor(ColorToRGB(c)).rgb();
}

TFrameColours Shaded(int amount, bool sunken, TColor base)
{
    // The expected colours come from the same helpers the painter's library offers, so the frame
    // tests check which pixel gets which shade. The amounts themselves are pinned down as plain
    // numbers in the Frame3DAmounts test.
    int shadow = 0, highlight = 0;
    TRichImageList::Frame3DAmounts(amount, shadow, highlight);
    const TColor dark = ColorAdjustLuma(base, shadow), light = ColorAdjustLuma(base, highlight);
    // A raised frame is light at the left and top and dark at the right and bottom; a sunken one
    // swaps the two.
    const TColor first = sunken ? dark : light, second = sunken ? light : dark;
    return {PixelOf(first), PixelOf(second), PixelOf(MixColors(first, second))};
}

// Every pixel along the edges of R; a frame one pixel thin is its second colour but for the
// corners. A plain frame mixes all four corners.
void ExpectFrame(const QImage& image, const QRect& R, const TFrameColours& c, bool plain = false)
{
    // QRect's right() and bottom() are the last pixels inside, left + width - 1, hence the
    // inclusive loops below.
    const int l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
    const bool thin = R.width() < 2 || R.height() < 2;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            // Inner pixels are skipped, so a second frame nested inside can be checked by its own
            // call.
            if (x != l && x != r && y != t && y != b)
                continue;
            const bool end = (x == l || x == r) && (y == t || y == b);
            // On a shaded frame only the two corners where light meets dark are mixed. At 1x5 the
            // left and right edges are one column, so its top and bottom pixels both count as
            // corners and the three between take the second colour.
            const bool corner = plain ? end : (x == r && y == t) || (x == l && y == b);
            // The order matters: a corner also lies on an edge, so it has to be ruled out first.
            // At 2x2 this gives the first colour top left, the second bottom right and the mix in
            // the other two.
            const QRgb expected = corner ? c.corner : (!thin && (x == l || y == t)) ? c.first : c.second;
            EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y << std::hex << " got " << image.pixel(x, y);
        }
}

} // namespace

TEST_F(RichImageList, PlainFaceReservesTheGlyphPlaceAndDrawsSignsInIt)
{
    TRichImageList face;
    SetSize(face, 28, 28);
    face.SetEnabled(true);
    // A negative index picks a built-in sign, the negated kind, and needs no image list; an index
    // from 0 up picks a picture from the list, as the glyph tests below do.
    face.SetIndex(-int(KruBKBulets));
    QImage scratch = Solid(28, 28, 0xFFFFFFFF);
    QRect glyph, caption;
    {
        QPainter p(&scratch);
        face.CalcLayout(p, glyph, caption);
    }
    // The glyph takes 4/5 of the smaller side, 28 * 4 / 5 = 22 in whole pixels, and is centred:
    // (28 - 22) / 2 = 3.
    EXPECT_EQ(glyph, QRect(3, 3, 22, 22));
    EXPECT_EQ(caption, QRect(0, 0, 0, 0));

    QImage sign;
    QRect r = glyph;
    // The rectangle is passed by reference and comes back one pixel larger on every side, and the
    // bitmap gets that larger size: 22 + 2 = 24.
    face.DrawImage(sign, r);
    EXPECT_EQ(r, QRect(2, 2, 24, 24));
    EXPECT_EQ(sign.size(), QSize(24, 24));
    // Size 8 gives bullets of 7 pixels: three dots of 4 along the bottom, 7 apart.
    EXPECT_TRUE(QRect(1, 16, 18, 4).contains(Drawn(sign))) << Drawn(sign).top();
    // The dots start at 1, 8 and 15, and the last one ends at 18, which makes the width 18.
    EXPECT_EQ(Drawn(sign).left(), 1);
    EXPECT_EQ(Drawn(sign).width(), 18);

    // Every other sign stays inside its bitmap and draws something.
    for (int kind = KruBKLeftChevron; kind <= KruBKBulets; ++kind) {
        face.SetIndex(-kind);
        QImage bitmap;
        // A fresh copy for each sign, because DrawImage enlarges the rectangle it is given and the
        // growth would add up over the loop.
        QRect place = glyph;
        face.DrawImage(bitmap, place);
        EXPECT_FALSE(Drawn(bitmap).isEmpty()) << "kind " << kind;
    }
    // No glyph at all: the bitmap stays fuchsia.
    face.SetIndex(-1);
    QImage empty;
    QRect place = glyph;
    face.DrawImage(empty, place);
    EXPECT_TRUE(Drawn(empty).isEmpty());
}

TEST_F(RichImageList, CaptionFollowsTheGlyphAndMovesWhenTheFaceIsDown)
{
    TRichImageList face;
    SetSize(face, 90, 40);
    face.SetCaption(QStringLiteral("Узел"));
    QImage scratch = Solid(90, 40, 0xFFFFFFFF);
    QPainter p(&scratch);
    QRect g, c;

    face.CalcLayout(p, g, c);
    // The caption's width depends on the font of the machine, so the positions below are worked
    // out from the measured width, which must not be zero for them to mean anything.
    ASSERT_GT(c.width(), 0);
    const int gw = 32; // 4/5 of the smaller side
    EXPECT_EQ(g.size(), QSize(gw, gw));
    // Glyph and caption are centred as one block. For a caption 26 wide the glyph starts at (90 -
    // 32 - 26 + 1) / 2 = 16 and the caption at 16 + 32 + 2 = 50, the 2 being the default spacing.
    EXPECT_EQ(g.left(), (90 - gw - c.width() + 1) / 2);
    EXPECT_EQ(c.left(), g.left() + gw + 2);

    // Above the caption; a tall face leaves it room.
    face.SetLayout(blGlyphTop);
    face.SetHeight(90);
    face.CalcLayout(p, g, c);
    ASSERT_GT(c.height(), 0);
    EXPECT_EQ(c.top(), g.top() + g.height() + 2);
    // A caption with less than 4 pixels of height left has no room at all.
    face.SetHeight(40);
    face.CalcLayout(p, g, c);
    EXPECT_EQ(c, QRect(0, 0, 0, 0));

    face.SetLayout(blGlyphLeft);
    face.CalcLayout(p, g, c);
    // Kept as the place of the caption on a raised face, since the next CalcLayout overwrites c.
    const QRect up = c;
    face.SetChecked(true);
    face.CalcLayout(p, g, c);
    EXPECT_EQ(c, up.translated(1, 1));
    face.SetBorder(KruXPBorder);
    face.CalcLayout(p, g, c);
    // With the XP border the face is still checked, yet the caption is back at its raised height,
    // and the glyph moves to the left edge instead of being centred with the caption.
    EXPECT_EQ(c.topLeft(), QPoint(g.left() + gw + 2, up.top()));
    EXPECT_LE(g.left(), 4);
}

TEST_F(RichImageList, Frame3DAmounts)
{
    struct TCase
    {
        // The signs show which way the edges go: -1 darkens the shadow and lightens the highlight
        // as the positive amounts do, while 0 and -100 turn both round.
        int amount, shadow, highlight;
    } cases[] = {{190, -102, 53}, {120, -46, 21}, {-1, -50, 19}, {0, 50, -35}, {-100, 80, -46}};
    for (const TCase& c : cases) {
        int shadow = 0, highlight = 0;
        TRichImageList::Frame3DAmounts(c.amount, shadow, highlight);
        EXPECT_EQ(shadow, c.shadow) << c.amount;
        EXPECT_EQ(highlight, c.highlight) << c.amount;
    }
}

TEST_F(RichImageList, FramesAreShadedEdgesWithMixedCorners)
{
    const TColor base = 0x4080C0;
    const TColor frame = 0xC66931;
    struct TCase
    {
        // The sizes cover the edge cases of a frame: one pixel wide, one high, a single pixel, and
        // 2x2, which is all corners. For the single border, 12x10 has room for a second frame
        // while 6x5 and 9x1 have not.
        TKruButtonBorder border;
        bool hot, pushed, checked;
        int w, h;
    } cases[] = {
        {KruFlatBorder, true, false, false, 6, 5},
        {KruFlatBorder, false, false, true, 6, 5},
        {KruFlatBorder, true, false, false, 2, 2},
        {KruFlatBorder, true, false, false, 1, 5},
        {KruFlatBorder, true, false, false, 5, 1},
        {KruFlatBorder, true, false, false, 1, 1},
        {KruSingleBorder, false, false, false, 12, 10},
        {KruSingleBorder, false, true, false, 12, 10},
        {KruSingleBorder, false, false, false, 6, 5},
        {KruSingleBorder, false, false, false, 9, 1},
        {KruXPBorder, true, false, false, 6, 5},
        {KruXPBorder, false, false, true, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "border " << int(c.border) << " hot " << c.hot << " pushed " << c.pushed
                                          << " checked " << c.checked << " " << c.w << "x" << c.h);
        TRichImageList face;
        SetSize(face, c.w, c.h);
        face.SetEnabled(true);
        face.SetBorder(c.border);
        face.SetBkColor(base);
        face.SetBorderColor(frame);
        face.SetHot(c.hot);
        face.SetPushed(c.pushed);
        face.SetChecked(c.checked);
        QImage out;
        const QRect R(0, 0, c.w, c.h);
        face.DrawBorder(out, R);
        ASSERT_EQ(out.size(), R.size());
        const bool sunken = c.pushed || c.checked;
        switch (c.border) {
        case KruFlatBorder:
            ExpectFrame(out, R, Shaded(-1, sunken, base));
            break;
        case KruSingleBorder:
            ExpectFrame(out, R, Shaded(190, sunken, base));
            // Both sides must exceed 8 pixels for the inner frame, which lies one pixel further in
            // and has a weaker shade, 120 against 190.
            if (c.w > 8 && c.h > 8)
                ExpectFrame(out, R.adjusted(1, 1, -1, -1), Shaded(120, sunken, base));
            break;
        default:
            // One colour all round, every corner mixed with the background.
            ExpectFrame(out, R, {PixelOf(frame), PixelOf(frame), PixelOf(MixColors(frame, base))}, true);
            break;
        }
    }
}

TEST_F(RichImageList, PropertiesAnnounceRealChangesOnly)
{
    TRichImageList face;
    EXPECT_EQ(face.Spacing(), 2);
    EXPECT_EQ(face.Blend(), 255);
    EXPECT_EQ(face.Border(), KruSingleBorder);
    // The spy counts from here on, so the setters below are the only source of the changes it
    // sees.
    QSignalSpy changes(&face, &TRichImageList::OnChange);

    face.SetHot(true);
    face.SetHot(true);
    // Only the low 16 bits of the width are kept: 0x10000 + 28 is stored as 28.
    face.SetWidth(0x10000 + 28);
    face.SetCaption(QStringLiteral("Новый Узел"));
    face.SetCaption(QStringLiteral("Новый Узел"));
    // One signal each for the first SetHot, the SetWidth and the first SetCaption; setting the
    // same value again is silent.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(face.Width(), 28);

    face.SetCaption(QString(300, QLatin1Char('x')));
    // A caption is cut to its first 255 characters.
    EXPECT_EQ(face.Caption(), QString(255, QLatin1Char('x')));

    TRichImageList other;
    other.Assign(&face);
    EXPECT_TRUE(other.Equals(&face));
    other.SetBlend(10);
    EXPECT_TRUE(other.Equals(&face)); // the opacity is no part of the face

    QSignalSpy reset(&other, &TRichImageList::OnChange);
    other.Assign(nullptr);
    // Assigning null clears the whole face but announces it once, and a second time finds nothing
    // to change. The spacing becomes 0, not the 2 of a newly made face.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(other.Spacing(), 0);
    EXPECT_EQ(other.Blend(), 255);
    EXPECT_TRUE(other.Caption().isEmpty());
    other.Assign(nullptr);
    EXPECT_EQ(reset.count(), 1);

    QObject stranger;
    try {
        other.Assign(&stranger);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a QObject to a TRichImageList");
    }
}

TEST_F(RichImageList, GlyphTreatmentByBorderAndState)
{
    TCustomImageList list(4, 4);
    list.Add(Solid(4, 4, qRgb(200, 20, 10)));
    struct TCase
    {
        const char* name;
        TKruButtonBorder border;
        bool enabled, hot, adjusted;
        // The unadjusted glyph is not quite the source (200, 20, 10): it is laid over white with
        // opacity 254, so green is 20 * 254 / 255 + 1, about 20.9, stored as 21, and 10 becomes 11
        // likewise.
        QRgb glyph; // the glyph's top-left pixel
    } cases[] = {
        {"image as it is", KruNoBorder, true, false, false, qRgb(200, 21, 11)},
        {"single, adjusted: grey", KruSingleBorder, true, false, true, qRgb(77, 77, 77)},
        {"single, adjusted, hot: the image", KruSingleBorder, true, true, true, qRgb(200, 21, 11)},
        {"single, disabled: grey and faded", KruSingleBorder, false, false, true, qRgb(185, 185, 185)},
    };
    for (const TCase& c : cases) {
        TRichImageList face;
        SetSize(face, 10, 10);
        face.SetImageList(&list);
        face.SetIndex(0);
        face.SetBkColor(clWhite);
        face.SetBorder(c.border);
        face.SetEnabled(c.enabled);
        face.SetHot(c.hot);
        face.SetAdjusted(c.adjusted);
        QImage out;
        face.DrawAll(out, QFont(), Qt::black, QRect(0, 0, 10, 10));
        ASSERT_EQ(out.size(), QSize(10, 10)) << c.name;
        // A 4x4 picture centred in a 10x10 face covers 3 to 6 both ways, so (3, 3) and (6, 6) are
        // its opposite corners and (2, 2) lies just outside.
        EXPECT_EQ(out.pixel(3, 3), c.glyph) << c.name << std::hex << " got " << out.pixel(3, 3);
        EXPECT_EQ(out.pixel(6, 6), c.glyph) << c.name;
        EXPECT_EQ(qRed(out.pixel(2, 2)), 254) << c.name; // the glyph's margin, blended with nothing
    }
}

TEST_F(RichImageList, HotAdjustedXPGlyphIsLiftedOverItsShadow)
{
    TCustomImageList list(4, 4);
    list.Add(Solid(4, 4, qRgb(200, 20, 10)));
    TRichImageList face;
    SetSize(face, 28, 28);
    face.SetImageList(&list);
    face.SetIndex(0);
    face.SetBorder(KruXPBorder);
    face.SetBkColor(clWhite);
    face.SetSelectedColor(0xEFD3C6);
    face.SetBorderColor(0xC66931);
    face.SetEnabled(true);
    face.SetAdjusted(true);

    // The same face is drawn at rest first and hot second, into separate images, so the two
    // positions of the glyph can be compared.
    QImage still;
    face.DrawAll(still, QFont(), Qt::black, QRect(0, 0, 28, 28));
    face.SetHot(true);
    QImage lifted;
    face.DrawAll(lifted, QFont(), Qt::black, QRect(0, 0, 28, 28));
    // The glyph stands at (4, 12); lifted it is one pixel up and left, unblended.
    EXPECT_EQ(qRgb(qRed(still.pixel(4, 12)), qGreen(still.pixel(4, 12)), qBlue(still.pixel(4, 12))), qRgb(200, 21, 11));
    // Alpha 254 with the source colour unchanged shows that the lifted glyph is copied in; the one
    // at rest has been blended, which turned 20 and 10 into 21 and 11.
    EXPECT_EQ(lifted.pixel(3, 11), qRgba(200, 20, 10, 254));
    EXPECT_EQ(lifted.pixel(0, 5), qRgb(0x31, 0x69, 0xC6)); // the frame in the frame colour
}

TEST_F(RichImageList, TransparentFaceWithoutGlyphIsClear)
{
    TRichImageList face;
    SetSize(face, 12, 12);
    face.SetBorder(KruNoBorder);
    face.SetTransparent(true);
    face.SetEnabled(true);
    face.SetIndex(-1);
    // Each pixel must be 0 in all four channels, so a transparent face leaves neither its
    // background colour nor fuchsia behind.
    QImage out;
    face.DrawAll(out, QFont(), Qt::black, QRect(0, 0, 12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(out.pixel(x, y), 0u) << x << "," << y;
}

TEST_F(RichImageList, DrawBlendsByteForByteOverAnImage)
{
    TRichImageList face;
    SetSize(face, 6, 4);
    face.SetBorder(KruNoBorder);
    face.SetBkColor(0x0000FF); // red
    face.SetEnabled(true);
    face.SetIndex(-1);

    QImage target = Solid(10, 8, 0xFFFFFFFF);
    {
        // The block ends the painter before the pixels are compared and before another painter
        // begins on the same image, since a paint device takes only one at a time.
        QPainter p(&target);
        face.SetBlend(0);
        face.Draw(&p, QRect(2, 2, 6, 4));
    }
    EXPECT_EQ(target, Solid(10, 8, 0xFFFFFFFF));

    {
        QPainter p(&target);
        face.SetBlend(128);
        face.Draw(&p, QRect(2, 2, 6, 4));
    }
    // Red over white at 128 of 255: red stays 255, while green and blue keep 255 * (255 - 128) /
    // 255 = 127. The points checked are the first and last pixels of the rectangle and a neighbour
    // outside each.
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 127, 127));
    EXPECT_EQ(target.pixel(7, 5), qRgb(255, 127, 127));
    EXPECT_EQ(target.pixel(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(8, 5), 0xFFFFFFFFu);

    QImage opaque = Solid(10, 8, 0xFFFFFFFF);
    {
        QPainter p(&opaque);
        face.SetBlend(255);
        face.Draw(&p, QRect(1, 1, 6, 4));
        face.Draw(&p, QRect(5, 5, 0, 4)); // nothing for an empty rectangle
    }
    EXPECT_EQ(opaque.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(opaque.pixel(6, 4), qRgb(255, 0, 0));
    EXPECT_EQ(opaque.pixel(7, 4), 0xFFFFFFFFu);
    EXPECT_EQ(opaque.pixel(5, 7), 0xFFFFFFFFu);
}

TEST_F(RichImageList, CacheKeepsAtMost220FacesAndReusesTheOldest)
{
    // One face more than the cache holds, each with its own index so that no two count as the same
    // face.
    std::vector<THasButtonBitmap> faces(GlyphCacheLimit + 1);
    for (int i = 0; i < int(faces.size()); ++i) {
        faces[i].Header.Index = i;
        faces[i].Header.Width = 4;
        faces[i].Header.Height = 3;
    }
    for (int i = 0; i < GlyphCacheLimit; ++i)
        ASSERT_TRUE(CacheAdd(faces[i]));
    EXPECT_EQ(CacheCount(), GlyphCacheLimit);
    // CacheAdd points Bit at an image of the header's size held by the cache.
    QImage* oldest = faces[0].Bit;
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->size(), QSize(4, 3));

    // False here means that no entry was added: the new face took over the oldest one's image, the
    // very same object. A face put out this way learns of it only through CacheFind, which fails
    // and sets its Bit to null.
    EXPECT_FALSE(CacheAdd(faces[GlyphCacheLimit]));
    EXPECT_EQ(CacheCount(), GlyphCacheLimit);
    EXPECT_EQ(faces[GlyphCacheLimit].Bit, oldest);
    EXPECT_FALSE(CacheFind(faces[0]));
    EXPECT_EQ(faces[0].Bit, nullptr);
    ASSERT_TRUE(CacheFind(faces[1]));

    // Entries stand in order of age. With face 0 gone, face 1 is at position 0, and having just
    // been found did not move it back.
    EXPECT_TRUE(CacheDelete(0));
    EXPECT_FALSE(CacheFind(faces[1]));
    // Positions run from 0 to the count less one, so this one is past the end and is refused.
    EXPECT_FALSE(CacheDelete(GlyphCacheLimit));
    CacheClear();
    EXPECT_EQ(CacheCount(), 0);
}

TEST_F(RichImageList, DrawingAnEvictedFaceRendersItAnew)
{
    TRichImageList face;
    SetSize(face, 6, 6);
    face.SetBorder(KruNoBorder);
    face.SetBkColor(0x00FF00);
    face.SetEnabled(true);
    face.SetIndex(-1);
    QImage target = Solid(6, 6, 0xFFFFFFFF);
    {
        QPainter p(&target);
        face.Draw(&p, QRect(0, 0, 6, 6));
    }
    EXPECT_EQ(CacheCount(), 1);

    std::vector<THasButtonBitmap> others(GlyphCacheLimit);
    for (int i = 0; i < GlyphCacheLimit; ++i) {
        // Indices from 1000 up can't match the drawn face's -1, so the first 219 fill the cache
        // and the last pushes that face out.
        others[i].Header.Index = 1000 + i;
        CacheAdd(others[i]);
    }
    // The search works on a copy, because a failed CacheFind clears Bit; the face itself has to go
    // into the next Draw without having been told of its eviction.
    THasButtonBitmap probe = face.Buf();
    EXPECT_FALSE(CacheFind(probe));

    // Wiped to white so that the green found at the end can only come from the second Draw.
    target.fill(0xFFFFFFFF);
    {
        QPainter p(&target);
        face.Draw(&p, QRect(0, 0, 6, 6));
    }
    EXPECT_TRUE(CacheFind(probe));
    EXPECT_EQ(target.pixel(3, 3), qRgb(0, 255, 0));
}

TEST_F(RichImageList, EqualFacesShareOneRenderingWhateverTheirFonts)
{
    TRichImageList a, b;
    for (TRichImageList* face : {&a, &b}) {
        SetSize(*face, 80, 28);
        face->SetBorder(KruNoBorder);
        face->SetBkColor(clWhite);
        face->SetEnabled(true);
        face->SetIndex(-1);
        face->SetCaption(QStringLiteral("Шайба"));
    }
    QFont small;
    small.setPixelSize(8);
    QFont large;
    large.setPixelSize(18);
    // The face takes its caption font and pen from the painter, so the font is no property of the
    // face and plays no part when two faces are compared.
    const auto draw = [](TRichImageList& face, const QFont& font) {
        QImage target = Solid(80, 28, 0xFFFFFFFF);
        QPainter p(&target);
        p.setFont(font);
        p.setPen(Qt::black);
        face.Draw(&p, QRect(0, 0, 80, 28));
        return target;
    };
    const QImage first = draw(a, small);
    // Equal though the fonts differ: b finds the picture made for a with the small font. After the
    // cache is cleared b is rendered with its own large font and differs, which proves that the
    // match came from the cache.
    EXPECT_EQ(draw(b, large), first);
    CacheClear();
    EXPECT_NE(draw(b, large), first);
}
