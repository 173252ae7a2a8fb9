/*
 * Copies QImage pixels into bottom-up buffers and back, recolours them in place, and blends one
 * buffer onto another, optionally over a blurred shadow. The image-level blends check both
 * headers, clear the key colour in a private copy, and hand the result to the rectangle blend,
 * which clips it and passes row pairs to the row blend. That one splits the pixels into byte
 * planes, does its arithmetic there and merges the planes back. The work buffers live in one
 * shared state, so a pointer into one of them holds only until that buffer is grown or refilled.
 */
#include "platform/core/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Work buffers shared by every caller until the program ends. They only grow, so that repeated
// blends, blurs and shadows allocate nothing.
struct TModuleState
{
    std::vector<std::uint8_t> BlendSrc, BlendDst; // planar buffers of the row blend (4 x row length)
    std::vector<std::uint8_t> Blur1, Blur2; // alpha planes of the blur (width x height)
    TPixelBuffer KeyCopy; // a source whose key colour is cleared
    TPixelBuffer ShadowCopy; // the copy that becomes a shadow mask
};

// Created at the first call and kept until the program ends.
TModuleState& Module()
{
    static TModuleState state;
    return state;
}

// A buffer may be longer than asked for and hold bytes of an earlier call, so callers fill the
// part they use before reading it. Resizing can move the data: take data() after the last Grow of
// that buffer.
template <typename V> void Grow(V& buffer, std::size_t size)
{
    if (buffer.size() < size)
        buffer.resize(size);
}

bool KeyMatches(std::uint32_t pixel, TColor key)
{
    // The pixel's alpha is ignored, but the key is compared whole: a key with a bit set above the
    // low 24 matches no pixel.
    return (pixel & 0x00FFFFFFu) == static_cast<std::uint32_t>(key);
}

// Channels count from the low byte: 0 blue, 1 green, 2 red, 3 alpha. The plane order in the blend
// buffers is the same.
int Channel(std::uint32_t pixel, int channel)
{
    return int((pixel >> (8 * channel)) & 0xFF);
}

std::uint32_t Pixel(int b, int g, int r, int a)
{
    return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16) | (std::uint32_t(a) << 24);
}

// ---- Steps of the row blend ------------------------------------------------------------------

void SplitChannel(const std::uint32_t* pixels, std::uint8_t* plane, int count, int channel)
{
    if (!pixels || !plane || count < 1 || channel < 0 || channel > 3)
        return;
    for (int i = 0; i < count; ++i)
        plane[i] = std::uint8_t(Channel(pixels[i], channel));
}

void MergeChannel(std::uint32_t* pixels, const std::uint8_t* plane, int count, int channel)
{
    if (!pixels || !plane || count < 1 || channel < 0 || channel > 3)
        return;
    const int shift = 8 * channel;
    // Clears only this channel's byte, so the other three survive the merge.
    const std::uint32_t mask = ~(0xFFu << shift);
    for (int i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & mask) | (std::uint32_t(plane[i]) << shift);
}

// Source alpha a' = alpha x opacity, rounded; the destination's alpha plane takes 255 - a'.
void ScaleAlpha(std::uint8_t* src, std::uint8_t* dst, int n, int opacity)
{
    // Plane c starts at c * n, so alpha is the fourth plane. The layout depends on the n of the
    // current call, not on the buffer's size.
    std::uint8_t* sa = src + 3 * n;
    std::uint8_t* da = dst + 3 * n;
    for (int i = 0; i < n; ++i) {
        // Alpha 255 at opacity 128 gives (32640 + 254) / 256 = 128, and the destination's weight
        // becomes 127. At opacity 255 the same alpha gives 254.
        sa[i] = std::uint8_t((sa[i] * opacity + 254) / 256);
        da[i] = std::uint8_t(255 - sa[i]);
    }
}

// Each colour plane scaled by the buffer's own alpha plane.
void Premultiply(std::uint8_t* planes, int n)
{
    const std::uint8_t* alpha = planes + 3 * n;
    for (int c = 0; c < 3; ++c) {
        std::uint8_t* plane = planes + c * n;
        for (int i = 0; i < n; ++i)
            plane[i] = std::uint8_t((plane[i] * alpha[i] + 254) / 256);
    }
}

void AddSaturated(const std::uint8_t* src, std::uint8_t* dst, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        dst[i] = std::uint8_t(std::min(255, src[i] + dst[i]));
}

// The pixels that take the source unblended: mode 0 where the source has alpha, mode 1 where
// the destination has none. They get the source's colour and the scaled alpha a'.
void TakeSrcPixels(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* scaledAlpha, int n, int mode)
{
    for (int i = 0; i < n; ++i) {
        // Mode 1 reads the destination's alpha from the pixel itself, so that byte must not be
        // overwritten before this runs.
        const bool take = mode == 0 ? Channel(src[i], 3) != 0 : Channel(dst[i], 3) == 0;
        if (take)
            dst[i] = (src[i] & 0x00FFFFFFu) | (std::uint32_t(scaledAlpha[i]) << 24);
    }
}

} // namespace

bool IsDeviceBitmap(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
}

TBitmapInfo MakeBitmapInfo(int Width, int Height)
{
    TBitmapInfo info;
    info.bmiHeader.biSize = sizeof(TBitmapInfoHeader);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

bool CheckBitmapHeader(const TBitmapInfo& info, bool Raise)
{
    const TBitmapInfoHeader& h = info.bmiHeader;
    if (h.biSize < 40 || h.biPlanes != 1) {
        if (Raise)
            throw EKruBitError("Заголовочная информация имеет неверный формат");
        return false;
    }
    if (h.biBitCount != 32) {
        if (Raise)
            throw EKruBitError("Изображение должно иметь 32-битный формат");
        return false;
    }
    return h.biWidth > 0 && h.biHeight > 0;
}

void GetBitmapBits(const QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info)
{
    // Swapping with an empty vector gives the old memory back, and it comes before the format
    // check, so the caller's buffer is empty when the error is raised.
    TPixelBuffer().swap(buffer);
    if (!IsDeviceBitmap(bitmap))
        throw EKruBitError("Изображение должно иметь 32-битный формат");
    const int w = bitmap.width(), h = bitmap.height();
    buffer.assign(std::size_t(w) * std::size_t(h), 0u);
    info = MakeBitmapInfo(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(bitmap.constScanLine(y));
        // Image rows run top-down and buffer rows bottom-up: with h = 3, image row 0 goes to
        // buffer row 2.
        std::copy(line, line + w, buffer.data() + std::size_t(h - 1 - y) * std::size_t(w));
    }
}

void SetBitmapBits(QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info)
{
    // The destructor does the cleanup on each way out, the early returns and the exception
    // included. It holds references, so the buffer and header stay valid until the function is
    // left.
    struct TRelease
    {
        TPixelBuffer& b;
        TBitmapInfo& i;
        ~TRelease()
        {
            TPixelBuffer().swap(b);
            i = TBitmapInfo();
        }
    } release {buffer, info};

    if (buffer.empty())
        return;
    if (!IsDeviceBitmap(bitmap))
        throw EKruBitError("Изображение должно иметь 32-битный формат");
    const int w = std::max(info.bmiHeader.biWidth, 0);
    // A negative height is accepted here and means rows stored top-down, unlike in
    // CheckBitmapHeader, which takes only positive heights.
    const int h = std::abs(info.bmiHeader.biHeight);
    if (bitmap.width() != w || bitmap.height() != h)
        bitmap = QImage(w, h, bitmap.format());
    if (std::size_t(w) * std::size_t(h) > buffer.size())
        return;
    const bool bottomUp = info.bmiHeader.biHeight > 0;
    // An RGB32 image keeps its alpha byte at 0xFF whatever the buffer holds.
    const std::uint32_t force = bitmap.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(bitmap.scanLine(y));
        const std::uint32_t* src = buffer.data() + std::size_t(bottomUp ? h - 1 - y : y) * std::size_t(w);
        for (int x = 0; x < w; ++x)
            line[x] = src[x] | force;
    }
}

void ClearColor(std::uint32_t* pixels, TColor key, int Count)
{
    if (!pixels || Count < 1)
        return;
    // The whole pixel is zeroed, alpha included, so the blends then see a pixel without alpha.
    for (int i = 0; i < Count; ++i)
        if (KeyMatches(pixels[i], key))
            pixels[i] = 0;
}

void Grayscale(std::uint32_t* pixels, TColor key, int Count)
{
    if (!pixels || Count < 1)
        return;
    for (int i = 0; i < Count; ++i) {
        const std::uint32_t p = pixels[i];
        if (KeyMatches(p, key))
            continue;
        // The plain mean, rounded down: 10, 20 and 31 give 61 / 3 = 20.
        const int m = (Channel(p, 0) + Channel(p, 1) + Channel(p, 2)) / 3;
        pixels[i] = Pixel(m, m, m, Channel(p, 3));
    }
}

void FillAlpha(std::uint32_t* pixels, std::uint8_t alpha, int Count)
{
    if (!pixels || Count < 1)
        return;
    for (int i = 0; i < Count; ++i)
        if ((pixels[i] >> 24) == 0)
            pixels[i] |= std::uint32_t(alpha) << 24;
}

void Desaturate(std::uint32_t* pixels, const TBitmapInfo& info, TColor key)
{
    // A wrong size field, plane count or bit depth raises; a width or height of 0 or less just
    // ends the call.
    if (!pixels || !CheckBitmapHeader(info, true))
        return;
    const int w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            if (KeyMatches(p, key))
                continue;
            // The low 24 bits are converted as they stand and stored back in the same order.
            int hue = 0, lum = 0, sat = 0;
            ColorRGBToHLS(TColor(p & 0x00FFFFFFu), hue, lum, sat);
            const TColor c = ColorHLSToRGB(hue, lum, sat >> 1);
            row[x] = (p & 0xFF000000u) | (std::uint32_t(c) & 0x00FFFFFFu);
        }
    }
}

// Both rows are read into planes before anything is written. The steps depend on their order:
// scaled alpha, then premultiplied colours, then the sum.
void BlendLine(std::uint32_t* dst, const std::uint32_t* src, std::uint8_t opacity, int mode, int Count)
{
    if (!dst || !src || Count < 1)
        return;
    const int n = Count;
    TModuleState& m = Module();
    Grow(m.BlendSrc, std::size_t(4) * std::size_t(n));
    Grow(m.BlendDst, std::size_t(4) * std::size_t(n));
    std::uint8_t* s = m.BlendSrc.data();
    std::uint8_t* d = m.BlendDst.data();
    for (int c = 0; c < 4; ++c) {
        SplitChannel(src, s + c * n, n, c);
        SplitChannel(dst, d + c * n, n, c);
    }
    ScaleAlpha(s, d, n, opacity);
    Premultiply(s, n);
    Premultiply(d, n);
    // The alpha planes are summed too: a' + (255 - a') = 255 for each pixel, which is the opaque
    // alpha that mode 2 merges below.
    AddSaturated(s, d, 4 * n);
    // Only the colours are merged here, so the destination keeps its own alpha, which mode 1 still
    // has to test. A mode other than 0, 1 or 2 ends with this result.
    for (int c = 0; c < 3; ++c)
        MergeChannel(dst, d + c * n, n, c);
    if (mode == 2)
        MergeChannel(dst, d + 3 * n, n, 3);
    else if (mode == 0 || mode == 1)
        TakeSrcPixels(dst, src, s + 3 * n, n, mode);
}

void BlendRect(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst, const TBitmapInfo& dstInfo,
    std::uint8_t opacity, int mode, int X, int Y)
{
    if (!src || !dst || opacity == 0)
        return;
    const int ws = srcInfo.bmiHeader.biWidth, hs = srcInfo.bmiHeader.biHeight;
    const int wd = dstInfo.bmiHeader.biWidth, hd = dstInfo.bmiHeader.biHeight;
    if (ws <= 0 || hs <= 0 || wd <= 0 || hd <= 0)
        return;
    // A negative X or Y skips that many source columns or rows: X = -3 starts at source column 3
    // and destination column 0.
    const int startCol = X >= 0 ? 0 : -X;
    const int startRow = Y >= 0 ? 0 : -Y;
    // The smaller of the room left in the destination and the source left after the skip. With X =
    // 5, a destination 20 wide and a source 30 wide, 15 columns are blended; a source wholly
    // outside gives 0 or less.
    const int cols = std::min(X >= 0 ? wd - X : wd, ws - startCol);
    const int rows = std::min(Y >= 0 ? hd - Y : hd, hs - startRow);
    if (cols <= 0 || rows <= 0)
        return;
    const int dx = std::max(X, 0), dy = std::max(Y, 0);
    for (int i = 0; i < rows; ++i) {
        // Rows are counted from the top but stored from the bottom: with hs = 10 and startRow = 2,
        // the first row read is memory row 7.
        const std::uint32_t* s = src + std::size_t(hs - 1 - (startRow + i)) * std::size_t(ws) + startCol;
        std::uint32_t* d = dst + std::size_t(hd - 1 - (dy + i)) * std::size_t(wd) + dx;
        BlendLine(d, s, opacity, mode, cols);
    }
}

namespace {
// The source, or a copy of it in the key buffer with its key colour cleared.
const std::uint32_t* WithoutKey(const std::uint32_t* src, const TBitmapInfo& info, TColor key)
{
    if (key == clNone)
        return src;
    const int n = info.bmiHeader.biWidth * info.bmiHeader.biHeight;
    TModuleState& m = Module();
    Grow(m.KeyCopy, std::size_t(n));
    std::copy(src, src + n, m.KeyCopy.data());
    ClearColor(m.KeyCopy.data(), key, n);
    return m.KeyCopy.data();
}
} // namespace

void BlendImage(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst, const TBitmapInfo& dstInfo,
    int X, int Y, TColor key, std::uint8_t opacity)
{
    if (opacity == 0 || !src || !dst)
        return;
    // Both headers are checked before either result is used, so a malformed destination header
    // raises even when the source is merely empty.
    const bool srcUsable = CheckBitmapHeader(srcInfo, true);
    const bool dstUsable = CheckBitmapHeader(dstInfo, true);
    if (!srcUsable || !dstUsable)
        return;
    BlendRect(WithoutKey(src, srcInfo, key), srcInfo, dst, dstInfo, opacity, 1, X, Y);
}

void BlurRow(const std::uint8_t* Source, std::uint8_t* Dest, int Count)
{
    if (!Source || !Dest || Count < 1)
        return;
    BlurColumn(Source, Dest, Count, 1);
}

// Dest must not overlap Source, since each output byte needs neighbours that an in-place pass
// would already have changed. Stride is the distance between samples: the row width when walking
// down a column of a plane.
void BlurColumn(const std::uint8_t* Source, std::uint8_t* Dest, int Count, int Stride)
{
    if (!Source || !Dest || Count < 1 || Stride < 1)
        return;
    const auto at = [Stride](int i) { return std::size_t(i) * std::size_t(Stride); };
    // A single sample has no neighbour, and the end formulas below would read outside the plane.
    if (Count == 1) {
        Dest[0] = Source[0];
        return;
    }
    // The ends average two samples and the inner ones three, so nothing outside the line is read.
    // For 0, 0, 255 the result is 0, 85, 128.
    Dest[0] = std::uint8_t((Source[0] + Source[at(1)] + 1) / 2);
    Dest[at(Count - 1)] = std::uint8_t((Source[at(Count - 2)] + Source[at(Count - 1)] + 1) / 2);
    for (int i = 1; i < Count - 1; ++i)
        Dest[at(i)] = std::uint8_t((Source[at(i - 1)] + Source[at(i)] + Source[at(i + 1)] + 1) / 3);
}

void MakeShadowMask(
    std::uint32_t* pixels, const TBitmapInfo& info, TColor key, std::uint8_t Strength, std::uint8_t Passes)
{
    // Strength 0 leaves the pixels as they are; it does not produce an empty mask.
    if (Strength == 0 || !pixels)
        return;
    if (!CheckBitmapHeader(info, true))
        return;
    const int w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
    const int n = w * h;
    TModuleState& m = Module();
    Grow(m.Blur1, std::size_t(n));
    Grow(m.Blur2, std::size_t(n));
    std::uint8_t* b1 = m.Blur1.data();
    std::uint8_t* b2 = m.Blur2.data();
    // Done before the alpha is taken out, so that key-coloured pixels cast no shadow.
    if (key != clNone)
        ClearColor(pixels, key, n);
    SplitChannel(pixels, b1, n, 3);
    // Each pass goes by rows from b1 to b2 and by columns back to b1, so the result is in b1 after
    // any number of passes, none included. The mask keeps the size of the image, so the blur is
    // cut off at its edges.
    for (int pass = 0; pass < Passes; ++pass) {
        for (int y = 0; y < h; ++y)
            BlurRow(b1 + std::size_t(y) * std::size_t(w), b2 + std::size_t(y) * std::size_t(w), w);
        for (int x = 0; x < w; ++x)
            BlurColumn(b2 + x, b1 + x, h, w);
    }
    // Zeroing gives black with no alpha; the blurred alpha is merged in afterwards.
    std::fill(pixels, pixels + n, 0u);
    // Strength 128 turns alpha 200 into 100. 255 skips the scaling, which would otherwise lower
    // 255 to 254.
    if (Strength < 255)
        for (int i = 0; i < n; ++i)
            b1[i] = std::uint8_t(b1[i] * Strength / 256);
    MergeChannel(pixels, b1, n, 3);
}

void BlendWithShadow(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst,
    const TBitmapInfo& dstInfo, int X, int Y, TColor key, std::uint8_t opacity, std::uint8_t Passes, std::int8_t Offset)
{
    if (opacity == 0 || !src || !dst)
        return;
    const bool srcUsable = CheckBitmapHeader(srcInfo, true);
    const bool dstUsable = CheckBitmapHeader(dstInfo, true);
    if (!srcUsable || !dstUsable)
        return;
    // Integer division: opacity 255 gives the shadow 85, and an opacity below 3 gives 0, hence no
    // shadow.
    const int shadowOpacity = opacity / 3;
    const std::uint32_t* source = WithoutKey(src, srcInfo, key);
    const int o = Offset;
    const int ao = std::abs(o);
    // Without blur or offset and at full opacity the shadow would lie exactly under the source,
    // which replaces those pixels anyway, so it is skipped.
    if ((Passes != 0 || o != 0 || opacity != 255) && shadowOpacity > 0) {
        const int n = srcInfo.bmiHeader.biWidth * srcInfo.bmiHeader.biHeight;
        TModuleState& m = Module();
        Grow(m.ShadowCopy, std::size_t(n));
        // The shadow gets its own copy because MakeShadowMask destroys its input, while source is
        // still needed for the last blend. No key is passed, as it is already cleared.
        std::copy(source, source + n, m.ShadowCopy.data());
        MakeShadowMask(m.ShadowCopy.data(), srcInfo, clNone, 255, Passes);
        BlendRect(m.ShadowCopy.data(), srcInfo, dst, dstInfo, std::uint8_t(shadowOpacity), 1, X + o / 2, Y + ao / 2);
    }
    // Offset is split between the two images, the odd pixel going to the source: 5 moves the
    // shadow by +2, +2 and the source by -3, -3, so they lie 5 apart. With -5 the horizontal
    // directions swap, while the shadow still falls below.
    const int lift = (ao + 1) / 2;
    // Comes after the shadow and uses mode 0: source pixels with alpha replace what is there, so
    // the shadow shows only where the source has none.
    BlendRect(source, srcInfo, dst, dstInfo, opacity, 0, o >= 0 ? X - lift : X + lift, Y - lift);
}
