#pragma once

// A small raster toolkit on 32-bit pixel buffers.
//
// Pixel buffers hold width x height 32-bit pixels, rows stored bottom-up (the first row in
// memory is the bottom row of the image). A pixel read as a 32-bit value is 0xAARRGGBB, the
// layout of QImage::Format_ARGB32. A buffer travels with a bitmap-info header (the 40-byte
// header and one colour entry) of which size, width, height, planes (1) and bits per pixel (32)
// are used. Coordinates given to the operations count from the top-left corner of the image.
//
// A key colour given to a pixel operation is compared with the low 24 bits of each pixel as they
// stand (0xRRGGBB); fuchsia, which reads the same either way, is the usual transparent key.
//
// All blend arithmetic is on bytes with one rounding: multiply, add 254, divide by 256. The row
// blend works on channel planes in buffers that only grow, so repeated blends allocate nothing.
// Those buffers are shared without locks: everything here runs on the user-interface thread.

#include "platform/core/ColorMath.h"

#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A header or an image the operations cannot work on.
class EKruBitError : public std::runtime_error
{
public:
    explicit EKruBitError(const std::string& message) : std::runtime_error(message) {}
};

#pragma pack(push, 1)
struct TBitmapInfoHeader
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct TBitmapInfo
{
    TBitmapInfoHeader bmiHeader;
    std::uint32_t bmiColors[1] = {0};
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(sizeof(TBitmapInfo) == 44);

using TPixelBuffer = std::vector<std::uint32_t>;

// A header filled for a bottom-up 32-bit buffer of Width x Height pixels.
TBitmapInfo MakeBitmapInfo(int Width, int Height);

// True when the header is usable: size at least 40, planes 1, 32 bits per pixel, width and
// height above 0. With Raise set a wrong size or planes, or other than 32 bits, raise
// EKruBitError; a width or height of 0 or less only gives false.
bool CheckBitmapHeader(const TBitmapInfo& info, bool Raise);

// True for the two 32-bit formats the buffers are read from and written to (Format_ARGB32 and
// Format_RGB32).
bool IsDeviceBitmap(const QImage& image);

// The pixels of a 32-bit image (Format_ARGB32 or Format_RGB32) into a new buffer, bottom-up,
// with a filled header. Any other format raises EKruBitError.
void GetBitmapBits(const QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info);
// Writes the buffer back into the image, which takes the header's size; with no pixels nothing
// is written. The buffer is always freed and the header zeroed, also when an error is raised.
void SetBitmapBits(QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info);

// Per-pixel operations over Count pixels; nothing for a missing buffer or a count below 1.
void ClearColor(std::uint32_t* pixels, TColor key, int Count); // key pixels become 0
void Grayscale(std::uint32_t* pixels, TColor key, int Count); // others grey, alpha kept
void FillAlpha(std::uint32_t* pixels, std::uint8_t alpha, int Count); // alpha 0 becomes alpha
// Every pixel not of the key colour gets half its saturation; alpha kept.
void Desaturate(std::uint32_t* pixels, const TBitmapInfo& info, TColor key);

// Blends a source row into a destination row of Count pixels in place, with opacity 0..255.
// Mode 0: pixels where the source has alpha take the source as it is (alpha scaled); mode 1:
// pixels where the destination has no alpha take the source as it is; mode 2: the result is
// opaque. Elsewhere the colours are blended and the destination keeps its alpha.
void BlendLine(std::uint32_t* dst, const std::uint32_t* src, std::uint8_t opacity, int mode, int Count);
// The source placed with its top-left corner at (X, Y) of the destination, clipped, and blended
// row by row.
void BlendRect(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst, const TBitmapInfo& dstInfo,
    std::uint8_t opacity, int mode, int X, int Y);
// BlendRect in mode 1, the source's key colour (unless clNone) first cleared in a copy.
void BlendImage(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst, const TBitmapInfo& dstInfo,
    int X, int Y, TColor key, std::uint8_t opacity);

// A 3-tap rounded box blur from Source into a separate Dest of Count bytes; the column variant
// reads and writes every Stride-th byte.
void BlurRow(const std::uint8_t* Source, std::uint8_t* Dest, int Count);
void BlurColumn(const std::uint8_t* Source, std::uint8_t* Dest, int Count, int Stride);

// The pixels replaced by a black image whose alpha is the input's alpha blurred Passes times
// and scaled by Strength.
void MakeShadowMask(
    std::uint32_t* pixels, const TBitmapInfo& info, TColor key, std::uint8_t Strength, std::uint8_t Passes);
// A soft shadow of the source blended at a third of the opacity, then the source on top.
void BlendWithShadow(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst,
    const TBitmapInfo& dstInfo, int X, int Y, TColor key, std::uint8_t opacity, std::uint8_t Passes,
    std::int8_t Offset);
