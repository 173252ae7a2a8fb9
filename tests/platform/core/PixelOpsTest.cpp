// The pixel operations on 32-bit buffers, byte for byte.

#include "platform/core/PixelOps.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

// Packs the channels with blue in the lowest byte and alpha in the highest, the layout of a QImage
// ARGB32 pixel. The arguments go in the order b, g, r, a: Px(10, 20, 40, 77) is 0x4D28140A, so
// pure red is Px(0, 0, 255, a).
std::uint32_t Px(int b, int g, int r, int a)
{
    return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16) | (std::uint32_t(a) << 24);
}

// A bottom-up buffer made from rows given top row first, as the image shows them.
struct TBuffer
{
    TBitmapInfo Info;
    TPixelBuffer Pixels;

    // Appends the rows from last to first, so the bottom image row lands at index 0. Each row must
    // hold exactly w pixels; a shorter or longer one would shift the rows above it against the
    // header.
    TBuffer(int w, const std::vector<std::vector<std::uint32_t>>& topDown)
        : Info(MakeBitmapInfo(w, int(topDown.size())))
    {
        for (auto row = topDown.rbegin(); row != topDown.rend(); ++row)
            Pixels.insert(Pixels.end(), row->begin(), row->end());
    }
    TBuffer(int w, int h, std::uint32_t fill) : Info(MakeBitmapInfo(w, h)), Pixels(std::size_t(w * h), fill) {}

    // The pixel at column x of image row y (0 the top row).
    std::uint32_t At(int x, int y) const
    {
        // Turns the image row into a buffer row: with height 2, y = 0 reads buffer row 1 and y = 1
        // reads row 0. Neither coordinate is checked against the size.
        return Pixels[std::size_t(Info.bmiHeader.biHeight - 1 - y) * std::size_t(Info.bmiHeader.biWidth) + x];
    }
};

// Gives the text of the exception f raises, or an empty string when it raises none. The callers
// compare whole texts, so rewording a message in the pixel code fails these tests. Something
// thrown that is not a std::exception passes through.
std::string Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

// Runs each header through both ways of calling: with false the check only answers, with true it
// may raise instead. A size above 40 is accepted, as 124 shows, while 39 is refused.
TEST(PixelOps, CheckBitmapHeaderAcceptsOnlyPlain32BitBottomUpHeaders)
{
    const std::string badHeader = "Заголовочная информация имеет неверный формат";
    const std::string not32 = "Изображение должно иметь 32-битный формат";
    struct TCase
    {
        std::uint32_t size;
        std::uint16_t planes, bits;
        int w, h;
        bool expected;
        std::string raised;
    } cases[] = {
        {40, 1, 32, 3, 2, true, ""},
        {124, 1, 32, 3, 2, true, ""},
        {39, 1, 32, 3, 2, false, badHeader},
        {40, 2, 32, 3, 2, false, badHeader},
        {40, 1, 24, 3, 2, false, not32},
        {40, 1, 32, 3, -2, false, ""}, // top-down: unusable, never an error
        {40, 1, 32, 0, 2, false, ""},
        {40, 1, 32, 3, 0, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " " << c.planes << " " << c.bits << " " << c.w << "x" << c.h);
        // Starts from a well-formed header and overwrites three fields, so a case differs from a
        // good header only in what it names.
        TBitmapInfo info = MakeBitmapInfo(c.w, c.h);
        info.bmiHeader.biSize = c.size;
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biBitCount = c.bits;
        EXPECT_EQ(CheckBitmapHeader(info, false), c.expected);
        bool result = false;
        // When the call raises, the assignment inside never happens and result keeps its false.
        // That is why it is compared only where no message is expected.
        EXPECT_EQ(Message([&] { result = CheckBitmapHeader(info, true); }), c.raised);
        if (c.raised.empty())
            EXPECT_EQ(result, c.expected);
    }
}

TEST(PixelOps, BitmapBitsAreBottomUpAndWrittenBackWhole)
{
    // The middle column is never set, so its pixels hold arbitrary values and are not compared.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0x11223344);
    image.setPixel(2, 0, 0x55667788);
    image.setPixel(0, 1, 0x99AABBCC);
    image.setPixel(2, 1, 0x01020304);
    TPixelBuffer buffer;
    TBitmapInfo info;
    GetBitmapBits(image, buffer, info);
    ASSERT_EQ(buffer.size(), 6u);
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // Index 0 is image pixel (0, 1) and index 3, the start of the second buffer row, is (0, 0).
    EXPECT_EQ(buffer[0], 0x99AABBCCu); // the bottom row comes first
    EXPECT_EQ(buffer[3], 0x11223344u);

    buffer[5] = 0xDEADBEEF; // top row, right pixel
    QImage target(1, 1, QImage::Format_ARGB32);
    // The target starts as 1 x 1 and takes its size from the header, so the caller need not size
    // it beforehand.
    SetBitmapBits(target, buffer, info);
    EXPECT_EQ(target.size(), QSize(3, 2));
    EXPECT_EQ(target.pixel(2, 0), 0xDEADBEEFu);
    EXPECT_EQ(target.pixel(0, 1), 0x99AABBCCu);
    // Writing back uses up the pair: the pixels are released and the header is zeroed. Another
    // write needs a fresh GetBitmapBits first, as done below.
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(info.bmiHeader.biSize, 0u);

    // An RGB32 image keeps its pixels opaque.
    GetBitmapBits(image, buffer, info);
    QImage rgb(3, 2, QImage::Format_RGB32);
    SetBitmapBits(rgb, buffer, info);
    // The pixel 0x99AABBCC keeps its colour and loses its alpha 0x99 to 0xFF.
    EXPECT_EQ(rgb.pixel(0, 1), 0xFFAABBCCu);
}

TEST(PixelOps, BitmapBitsRefuseOtherFormatsAndAlwaysReleaseTheBuffer)
{
    const std::string not32 = "Изображение должно иметь 32-битный формат";
    TPixelBuffer buffer;
    TBitmapInfo info;
    EXPECT_EQ(Message([&] { GetBitmapBits(QImage(2, 2, QImage::Format_RGB888), buffer, info); }), not32);

    // Fills buffer and header again, so that there is something to release when the write fails.
    // The pixel values are arbitrary and play no part.
    GetBitmapBits(QImage(2, 2, QImage::Format_ARGB32), buffer, info);
    QImage wrong(2, 2, QImage::Format_Indexed8);
    // The exception leaves the same state as a successful write: an empty buffer and a zeroed
    // header. A caller cannot try again with the same pixels.
    EXPECT_EQ(Message([&] { SetBitmapBits(wrong, buffer, info); }), not32);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(info.bmiHeader.biWidth, 0);
}

TEST(PixelOps, PerPixelOperations)
{
    const std::uint32_t fuchsia = Px(255, 0, 255, 255);
    std::vector<std::uint32_t> px = {Px(10, 20, 40, 77), fuchsia, Px(255, 0, 254, 255), Px(9, 9, 9, 0)};

    // Grey is the plain mean of the three channels, cut down to a whole number: (10 + 20 + 40) / 3
    // = 23 and (255 + 0 + 254) / 3 = 169. The alpha 77 stays. The key must match exactly: one step
    // less in red and the pixel is greyed.
    Grayscale(px.data(), clFuchsia, int(px.size()));
    EXPECT_EQ(px[0], Px(23, 23, 23, 77));
    EXPECT_EQ(px[1], fuchsia);
    EXPECT_EQ(px[2], Px(169, 169, 169, 255));

    px = {fuchsia, Px(255, 0, 255, 0x80), Px(254, 0, 255, 255), Px(1, 2, 3, 0)};
    // A matching pixel becomes zero in all four bytes, not just transparent. One step less in blue
    // is enough to keep the third pixel.
    ClearColor(px.data(), clFuchsia, int(px.size()));
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0u); // alpha plays no part in the key
    EXPECT_EQ(px[2], Px(254, 0, 255, 255));

    // Works on what ClearColor left: the pixels with alpha 0 take 200, including the two just
    // cleared, and the one already at 255 keeps its alpha.
    FillAlpha(px.data(), 200, int(px.size()));
    EXPECT_EQ(px[0], Px(0, 0, 0, 200));
    EXPECT_EQ(px[2], Px(254, 0, 255, 255));
    EXPECT_EQ(px[3], Px(1, 2, 3, 200));

    // A key of no colour matches nothing, and counts below 1 or no buffer do nothing.
    std::vector<std::uint32_t> white = {Px(255, 255, 255, 255)};
    ClearColor(white.data(), clNone, 1);
    Grayscale(white.data(), clFuchsia, 0);
    // A null buffer with a count above zero must return before reading a pixel.
    ClearColor(nullptr, clFuchsia, 5);
    EXPECT_EQ(white[0], Px(255, 255, 255, 255));
}

// Halving the saturation draws the channels halfway towards the middle of the largest and the
// smallest. For pure red that middle is 127.5, so 255 becomes 191 and 0 becomes 64. A grey has no
// saturation to lose, and the key colour is skipped.
TEST(PixelOps, DesaturateHalvesSaturationAndKeepsKeyGreyAndAlpha)
{
    TBuffer buf(2, {{Px(0, 0, 255, 90), Px(255, 0, 255, 255)}, {Px(128, 128, 128, 10), Px(0, 0, 0, 0)}});
    Desaturate(buf.Pixels.data(), buf.Info, clFuchsia);
    EXPECT_EQ(buf.At(0, 0), Px(64, 64, 191, 90)); // pure red at half saturation
    EXPECT_EQ(buf.At(1, 0), Px(255, 0, 255, 255));
    EXPECT_EQ(buf.At(0, 1), Px(128, 128, 128, 10));
    EXPECT_EQ(buf.At(1, 1), Px(0, 0, 0, 0));

    // Changes a copy of the header, since buf.Info still has to describe the buffer.
    TBitmapInfo bad = buf.Info;
    bad.bmiHeader.biBitCount = 8;
    EXPECT_THROW(Desaturate(buf.Pixels.data(), bad, clFuchsia), EKruBitError);
}

// Pins the rounding of each mode to the last unit. In mode 1 a full source at opacity 255 does not
// quite replace an opaque destination: 200 over 0 gives 199, and black over 100 leaves 1. Mode 2
// mixes by the source alpha, so 200 at alpha 128 over black gives 100, and the result has alpha
// 255 even where the destination had 0.
TEST(PixelOps, BlendLineModes)
{
    struct TCase
    {
        const char* name;
        // Each is a single pixel packed by Px, in the order blue, green, red, alpha.
        std::uint32_t src, dst;
        int opacity, mode;
        std::uint32_t expected;
    } cases[] = {
        {"mode 1 over opaque black", Px(200, 100, 50, 255), Px(0, 0, 0, 255), 255, 1, Px(199, 100, 50, 255)},
        {"mode 1, transparent source over white", Px(10, 20, 30, 0), Px(255, 255, 255, 255), 255, 1,
            Px(254, 254, 254, 255)},
        {"mode 1 over a pixel without alpha", Px(10, 20, 30, 255), Px(5, 5, 5, 0), 100, 1, Px(10, 20, 30, 100)},
        {"mode 1 keeps the destination's alpha", Px(0, 0, 0, 255), Px(100, 100, 100, 40), 255, 1, Px(1, 1, 1, 40)},
        {"mode 0 takes a source with alpha outright", Px(10, 20, 30, 255), Px(255, 255, 255, 255), 100, 0,
            Px(10, 20, 30, 100)},
        {"mode 0 blends where the source has none", Px(10, 20, 30, 0), Px(1, 2, 3, 77), 255, 0, Px(1, 2, 3, 77)},
        {"mode 2 is opaque", Px(200, 100, 50, 128), Px(0, 0, 0, 0), 255, 2, Px(100, 50, 25, 255)},
    };
    for (const TCase& c : cases) {
        // BlendLine writes its result over the destination, so each case works on a copy.
        std::uint32_t d = c.dst;
        BlendLine(&d, &c.src, std::uint8_t(c.opacity), c.mode, 1);
        EXPECT_EQ(d, c.expected) << c.name << std::hex << ": got " << d;
    }

    // Pixels of one row are blended each on its own, and a row longer than any before grows
    // the work buffers.
    std::vector<std::uint32_t> src(5000, Px(200, 100, 50, 255)), dst(5000, Px(0, 0, 0, 255));
    // One transparent black pixel among coloured ones: it leaves its black destination as it was,
    // while the neighbour at index 0 still comes to 199.
    src[1] = Px(0, 0, 0, 0);
    BlendLine(dst.data(), src.data(), 255, 1, int(dst.size()));
    EXPECT_EQ(dst[0], Px(199, 100, 50, 255));
    EXPECT_EQ(dst[1], Px(0, 0, 0, 255));
    // The last pixel shows that the blend reaches the end of the long row.
    EXPECT_EQ(dst[4999], Px(199, 100, 50, 255));
}

// Each value becomes the mean of itself and its two neighbours, rounded to nearest: 255 / 3 = 85.
// At an end only the values that exist are counted, so {10, 21} gives 31 / 2 = 15.5, shown as 16,
// and a single value stays as it is. Thus an even row keeps its level up to the edges.
TEST(PixelOps, BlurIsARoundedThreeTapBox)
{
    struct TCase
    {
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        {{0, 0, 255, 0, 0}, {0, 85, 85, 85, 0}},
        {{7}, {7}},
        {{10, 21}, {16, 16}},
        {{255, 255, 255}, {255, 255, 255}},
    };
    for (const TCase& c : cases) {
        // Filled with 99, which no case expects, so an element left unwritten shows up.
        std::vector<std::uint8_t> out(c.in.size(), 99);
        BlurRow(c.in.data(), out.data(), int(c.in.size()));
        EXPECT_EQ(out, c.out);
    }
    // A column reads and writes every stride-th byte only.
    const std::vector<std::uint8_t> column = {0, 9, 255, 9, 0, 9};
    std::vector<std::uint8_t> out(6, 1);
    // Three elements at stride 2 take 0, 255 and 0: the ends give 127.5, rounded to 128, and the
    // middle 85. The nines between must not enter the sums, and the ones in the output must
    // survive.
    BlurColumn(column.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t> {128, 1, 85, 1, 128, 1}));
}

TEST(PixelOps, BlendRectClipsAndPlacesRowsFromTheTop)
{
    const std::uint32_t none = Px(0, 0, 0, 0);
    // Source 5 x 2, each pixel opaque with its column in blue and its row in green; blended
    // over pixels without alpha it arrives as it is, with alpha 255 scaled to 254.
    std::vector<std::vector<std::uint32_t>> rows(2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            rows[y].push_back(Px(10 + x, 20 + y, 0, 255));
    const TBuffer src(5, rows);
    // The pixel expected where source column x, row y lands.
    const auto S = [](int x, int y) { return Px(10 + x, 20 + y, 0, 254); };
    struct TCase
    {
        // Where the top left corner of the source goes in the destination, with y counted
        // downwards from the top although both buffers are stored bottom-up. At x = -3 the columns
        // 3 and 4 land in 0 and 1; at y = -1 only source row 1 is left. The last three cases lie
        // wholly outside and must write nothing.
        int x, y;
        std::vector<std::vector<std::uint32_t>> expected; // destination 4 x 3, top row first
    } cases[] = {
        {-3, 0, {{S(3, 0), S(4, 0), none, none}, {S(3, 1), S(4, 1), none, none}, {none, none, none, none}}},
        {2, 1, {{none, none, none, none}, {none, none, S(0, 0), S(1, 0)}, {none, none, S(0, 1), S(1, 1)}}},
        {0, -1, {{S(0, 1), S(1, 1), S(2, 1), S(3, 1)}, {none, none, none, none}, {none, none, none, none}}},
        {4, 0, {{none, none, none, none}, {none, none, none, none}, {none, none, none, none}}},
        {-5, 0, {{none, none, none, none}, {none, none, none, none}, {none, none, none, none}}},
        {0, 3, {{none, none, none, none}, {none, none, none, none}, {none, none, none, none}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.x << "," << c.y);
        // Made anew for each case, so pixels of an earlier placement cannot hide a missing one.
        TBuffer dst(4, 3, none);
        BlendRect(src.Pixels.data(), src.Info, dst.Pixels.data(), dst.Info, 255, 1, c.x, c.y);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dst.At(x, y), c.expected[y][x]) << x << "," << y;
    }
    TBuffer dst(4, 3, none);
    // At opacity 0 the blend leaves the destination as it was, even where the source is opaque.
    BlendRect(src.Pixels.data(), src.Info, dst.Pixels.data(), dst.Info, 0, 1, 0, 0);
    EXPECT_EQ(dst.At(0, 0), none);
}

TEST(PixelOps, BlendImageClearsTheKeyInACopy)
{
    const std::uint32_t fuchsia = Px(255, 0, 255, 255);
    const TBuffer src(2, {{fuchsia, Px(1, 2, 3, 255)}});
    TBuffer dst(2, 1, Px(0, 0, 0, 0));
    // The key pixel is cleared before the blend and so adds nothing to the empty destination. The
    // other arrives with its colour and alpha 254, the 255 scaled by the opacity.
    BlendImage(src.Pixels.data(), src.Info, dst.Pixels.data(), dst.Info, 0, 0, clFuchsia, 255);
    EXPECT_EQ(dst.At(0, 0), 0u);
    EXPECT_EQ(dst.At(1, 0), Px(1, 2, 3, 254));
    EXPECT_EQ(src.At(0, 0), fuchsia); // the caller's source is untouched

    TBuffer plain(2, 1, Px(0, 0, 0, 0));
    BlendImage(src.Pixels.data(), src.Info, plain.Pixels.data(), plain.Info, 0, 0, clNone, 255);
    // Without a key the fuchsia pixel is blended like any other.
    EXPECT_EQ(plain.At(0, 0), Px(255, 0, 255, 254));

    TBitmapInfo bad = src.Info;
    bad.bmiHeader.biPlanes = 0;
    EXPECT_THROW(BlendImage(src.Pixels.data(), bad, plain.Pixels.data(), plain.Info, 0, 0, clNone, 255), EKruBitError);
}

// The single opaque pixel is blurred along the rows, then along the columns. The middle row
// becomes 128, 85, 128. The columns then give 128 / 2 = 64 in the corners, 43 at the middle of the
// sides and 85 / 3 = 28 in the centre. Strength scales the result, 128 taking 43 to 21. With no
// passes the alpha stays sharp.
TEST(PixelOps, ShadowMaskIsTheBlurredAlphaOnBlack)
{
    struct TCase
    {
        int strength, passes;
        std::vector<std::vector<int>> alpha;
    } cases[] = {
        {255, 1, {{64, 43, 64}, {43, 28, 43}, {64, 43, 64}}},
        {128, 1, {{32, 21, 32}, {21, 14, 21}, {32, 21, 32}}},
        {255, 0, {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strength " << c.strength << " passes " << c.passes);
        // Transparent but coloured, so the test sees that the colour turns black everywhere, not
        // only under the opaque pixel.
        const std::uint32_t clear = Px(50, 60, 70, 0);
        TBuffer buf(3, {{clear, clear, clear}, {clear, Px(200, 100, 50, 255), clear}, {clear, clear, clear}});
        MakeShadowMask(buf.Pixels.data(), buf.Info, clNone, std::uint8_t(c.strength), std::uint8_t(c.passes));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(buf.At(x, y), Px(0, 0, 0, c.alpha[y][x])) << x << "," << y;
    }
    TBuffer untouched(1, 1, Px(1, 2, 3, 4));
    // Strength 0 returns early: even the colour is kept, not blackened.
    MakeShadowMask(untouched.Pixels.data(), untouched.Info, clNone, 0, 1);
    EXPECT_EQ(untouched.At(0, 0), Px(1, 2, 3, 4));
}

// The offset is the distance between image and shadow, shared between the two around the place
// given. An offset of 2 at (1, 1) puts the image at (0, 0) and the shadow at (2, 2); with 1 the
// image still moves and the shadow stays at (1, 1). A full shadow takes a third from white: 255
// becomes 170.
TEST(PixelOps, BlendWithShadowPlacesShadowAndImageByTheOffset)
{
    const std::uint32_t white = Px(255, 255, 255, 255);
    const TBuffer src(1, {{Px(200, 0, 0, 255)}});

    TBuffer dst(4, 4, white);
    BlendWithShadow(src.Pixels.data(), src.Info, dst.Pixels.data(), dst.Info, 1, 1, clNone, 255, 0, 2);
    EXPECT_EQ(dst.At(0, 0), Px(200, 0, 0, 254)); // the image one pixel up and left
    EXPECT_EQ(dst.At(2, 2), Px(170, 170, 170, 255)); // the shadow one pixel down and right
    EXPECT_EQ(dst.At(1, 1), white);

    TBuffer one(4, 4, white);
    BlendWithShadow(src.Pixels.data(), src.Info, one.Pixels.data(), one.Info, 1, 1, clNone, 255, 0, 1);
    EXPECT_EQ(one.At(0, 0), Px(200, 0, 0, 254));
    EXPECT_EQ(one.At(1, 1), Px(170, 170, 170, 255));

    // No shadow without passes, offset and fading, nor below opacity 3.
    struct TNoShadow
    {
        int opacity, passes, offset;
    } none[] = {{255, 0, 0}, {2, 1, 2}};
    for (const TNoShadow& c : none) {
        TBuffer d(4, 4, white);
        BlendWithShadow(src.Pixels.data(), src.Info, d.Pixels.data(), d.Info, 1, 1, clNone, std::uint8_t(c.opacity),
            std::uint8_t(c.passes), std::int8_t(c.offset));
        // Counts the pixels that are no longer white. The source has one pixel, so a count of 1
        // leaves no room for a shadow, wherever the image landed.
        int changed = 0;
        for (std::uint32_t p : d.Pixels)
            changed += p != white;
        EXPECT_EQ(changed, 1) << "opacity " << c.opacity;
    }
}
