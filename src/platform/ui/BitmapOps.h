#pragma once

// A small raster toolkit on 32-bit pixel buffers, and the painter of flat button faces built
// on it.
//
// Pixel buffers hold width x height 32-bit pixels, rows stored bottom-up (the first row in
// memory is the bottom row of the image). A pixel read as a 32-bit value is 0xAARRGGBB, the
// layout of QImage::Format_ARGB32. A buffer travels with a bitmap-info header (the 40-byte
// header and one colour entry) of which size, width, height, planes (1) and bits per pixel (32)
// are used. Coordinates given to the operations count from the top-left corner of the image.
//
// Colour values are TColor: a system colour (high bit set, resolved from the application
// palette) or 0x00BBGGRR, and the two special values clNone and clDefault. A key colour given
// to a pixel operation is compared with the low 24 bits of each pixel as they stand
// (0xRRGGBB); faces use fuchsia, which reads the same either way, as their transparent key.
//
// All blend arithmetic is on bytes with one rounding: multiply, add 254, divide by 256. The row
// blend works on channel planes in buffers that only grow, so repeated blends allocate nothing.
// Everything here runs on the user-interface thread: the face cache, the work bitmaps and the
// buffers are shared without locks, and one face is rendered at a time.

#include "platform/core/Color.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QPainter;
class TCustomImageList;

// ---- Colours ---------------------------------------------------------------------------------

constexpr TColor clNone = 0x1FFFFFFF;      // no colour
constexpr TColor clDefault = 0x20000000;   // the default colour of whoever draws
constexpr TColor clFuchsia = 0x00FF00FF;   // the transparent key of work bitmaps and faces
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor clHotLight = SystemColor(26);

// A system colour resolved to 0x00BBGGRR from the application palette; any other value as it is.
TColor ColorToRGB(TColor c);

// Hue, luminance and saturation, each on the scale 0..240 (hue 160 for greys).
void ColorRGBToHLS(TColor c, int& hue, int& luminance, int& saturation);
TColor ColorHLSToRGB(int hue, int luminance, int saturation);

// The luminance shift: the colour with its luminance moved by Amount on the 0..240 scale
// (negative darkens, positive lightens), clamped to that scale.
TColor ColorAdjustLuma(TColor c, int Amount);
// The shadow and highlight variants of a colour: its luminance shifted by Amount. clNone and
// clDefault stay as they are.
TColor GetShadowColor(TColor c, int Amount = -50);
TColor GetHighLightColor(TColor c, int Amount = 19);

// The per-channel mean of two colours, rounded up, as 0x00BBGGRR (system colours resolved);
// with the default colour on one side the other colour alone.
TColor MixColors(TColor A, TColor B);

// ---- Pixel buffers ---------------------------------------------------------------------------

class EKruBitError : public std::runtime_error
{
public:
    explicit EKruBitError(const std::string& message) : std::runtime_error(message) {}
};

// The platform's conversion error ("Cannot assign a %s to a %s" and the like).
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

#pragma pack(push, 1)
struct TBitmapInfoHeader
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;   // positive: rows stored bottom-up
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

// The pixels of a 32-bit image (Format_ARGB32 or Format_RGB32) into a new buffer, bottom-up,
// with a filled header. Any other format raises EKruBitError.
void GetBitmapBits(const QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info);
// Writes the buffer back into the image, which takes the header's size; with no pixels nothing
// is written. The buffer is always freed and the header zeroed, also when an error is raised.
void SetBitmapBits(QImage& bitmap, TPixelBuffer& buffer, TBitmapInfo& info);

// Per-pixel operations over Count pixels; nothing for a missing buffer or a count below 1.
void ClearColor(std::uint32_t* pixels, TColor key, int Count);    // key pixels become 0
void Grayscale(std::uint32_t* pixels, TColor key, int Count);     // others grey, alpha kept
void FillAlpha(std::uint32_t* pixels, std::uint8_t alpha, int Count);   // alpha 0 becomes alpha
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
void MakeShadowMask(std::uint32_t* pixels, const TBitmapInfo& info, TColor key, std::uint8_t Strength,
                    std::uint8_t Passes);
// A soft shadow of the source blended at a third of the opacity, then the source on top.
void BlendWithShadow(const std::uint32_t* src, const TBitmapInfo& srcInfo, std::uint32_t* dst,
                     const TBitmapInfo& dstInfo, int X, int Y, TColor key, std::uint8_t opacity,
                     std::uint8_t Passes, std::int8_t Offset);

// ---- Button faces ----------------------------------------------------------------------------

enum TKruButtonBorder : std::uint8_t
{
    KruSingleBorder,   // double 3-D frame
    KruFlatBorder,     // 3-D frame only while hot, pushed or checked
    KruNoBorder,       // no frame
    KruXPBorder,       // one-pixel frame with rounded corners and coloured fill while hot or checked
};

enum TKruButtonKind : std::uint8_t
{
    KruBKImage,
    KruBKNone,
    KruBKLeftChevron,
    KruBKRightChevron,
    KruBKUpChevron,
    KruBKDownChevron,
    KruBKLeftArrow,
    KruBKRightArrow,
    KruBKUpArrow,
    KruBKDownArrow,
    KruBkCheck,
    KruBkCheckShadow,
    KruBKBulets,
};

enum TButtonLayout : std::uint8_t
{
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom,
};

// The complete description of one face. It is zero-filled before use and compared byte for
// byte as a whole: that comparison is the cache lookup.
#pragma pack(push, 1)
struct THasButtonBitmapHeader
{
    TCustomImageList* ImageList;
    std::int32_t Index;   // >= 0 image; -1 no glyph; -2 .. -12 a drawn sign (minus its TKruButtonKind)
    std::uint16_t Width;
    std::uint16_t Height;
    bool Checked;
    bool Hot;
    bool Enabled;
    bool Pushed;
    bool Transparent;
    bool Adjusted;
    TColor BorderColor;
    TColor SelectedColor;
    TColor BkColor;
    TKruButtonBorder Border;
    TButtonLayout Layout;
    std::uint8_t Spacing;
    char16_t Caption[256];   // zero-terminated, zero-filled to the end
};
#pragma pack(pop)

bool operator==(const THasButtonBitmapHeader& a, const THasButtonBitmapHeader& b);

struct THasButtonBitmap
{
    THasButtonBitmapHeader Header{};
    QImage* Bit = nullptr;   // the cached rendering for Header; never owned here
};

// The cache of rendered faces shared by every painter: at most GlyphCacheLimit entries, oldest
// first. The key holds neither the font nor the opacity nor the target rectangle, so whoever
// changes a font or an image list empties it.
constexpr int GlyphCacheLimit = 220;
// The first entry whose header equals Buf.Header gives its bitmap to Buf.Bit (true); without a
// match Buf.Bit becomes null.
bool CacheFind(THasButtonBitmap& Buf);
// Adds an entry for Buf.Header with a bitmap of the header's size, which Buf.Bit then points to.
// True when the cache grew; false when the oldest entry was dropped and its bitmap reused.
bool CacheAdd(THasButtonBitmap& Buf);
bool CacheDelete(int Index);
void CacheClear();
int CacheCount();

// The painter of one complete button face: background, border, caption and one image of an
// image list or a drawn sign, for the states checked, hot, enabled and pushed. Adjusted asks
// for a glyph derived from the image (greyed, desaturated, faded or lifted over a shadow).
// Every property writer announces a change through OnChange; an equal value changes nothing.
class TRichImageList : public QObject
{
    Q_OBJECT

public:
    // Text flags of caption drawing.
    enum : unsigned
    {
        dtCenter = 0x1,
        dtRight = 0x2,
        dtWordBreak = 0x10,
        dtCalcRect = 0x400,   // measure only: the rectangle receives the text's size
        dtEndEllipsis = 0x8000,
    };

    explicit TRichImageList(QObject* parent = nullptr);
    ~TRichImageList() override;

    QString Caption() const;
    void SetCaption(const QString& value);   // at most 255 UTF-16 units are kept
    TCustomImageList* ImageList() const { return fBuf->Header.ImageList; }
    void SetImageList(TCustomImageList* value);
    int Index() const { return fBuf->Header.Index; }
    void SetIndex(int value);
    bool Checked() const { return fBuf->Header.Checked; }
    void SetChecked(bool value);
    bool Hot() const { return fBuf->Header.Hot; }
    void SetHot(bool value);
    bool Enabled() const { return fBuf->Header.Enabled; }
    void SetEnabled(bool value);
    bool Pushed() const { return fBuf->Header.Pushed; }
    void SetPushed(bool value);
    bool Adjusted() const { return fBuf->Header.Adjusted; }
    void SetAdjusted(bool value);
    bool Transparent() const { return fBuf->Header.Transparent; }
    void SetTransparent(bool value);
    TColor BorderColor() const { return fBuf->Header.BorderColor; }
    void SetBorderColor(TColor value);
    TColor SelectedColor() const { return fBuf->Header.SelectedColor; }
    void SetSelectedColor(TColor value);
    TColor BkColor() const { return fBuf->Header.BkColor; }
    void SetBkColor(TColor value);
    TKruButtonBorder Border() const { return fBuf->Header.Border; }
    void SetBorder(TKruButtonBorder value);
    TButtonLayout Layout() const { return fBuf->Header.Layout; }
    void SetLayout(TButtonLayout value);
    int Spacing() const { return fBuf->Header.Spacing; }
    void SetSpacing(int value);
    int Width() const { return fBuf->Header.Width; }
    void SetWidth(int value);    // the low 16 bits are kept
    int Height() const { return fBuf->Header.Height; }
    void SetHeight(int value);
    std::uint8_t Blend() const { return fBlend; }
    void SetBlend(std::uint8_t value);

    // The face description and the rendering found at the last lookup.
    const THasButtonBitmap& Buf() const { return *fBuf; }

    // Copies the header and opacity of another painter; null gives an all-zero header and
    // opacity 255. Any other class raises EConvertError "Cannot assign a %s to a %s".
    void Assign(const QObject* Source);
    void AssignTo(QObject* Dest) const;
    // Equal headers, byte for byte (the opacity is not compared).
    bool Equals(const QObject* Graphic) const;
    bool GetEmpty() const { return false; }

    // Draws the face with its top-left corner at R's, looking it up in the cache and rendering
    // it on a miss. On a 32-bit image (Format_ARGB32 or Format_RGB32) a face drawn with an
    // opacity below 255 or transparent is blended byte for byte over the pixels under it; on
    // other devices the pixels cannot be read back and the painter's own opacity blends it.
    void Draw(QPainter* canvas, const QRect& R);

    // Glyph and caption rectangles in the face, measured with the canvas's font.
    virtual void CalcLayout(QPainter& canvas, QRect& Glyph, QRect& CaptionRect);

    // The border of the face on the bitmap (prepared to R's size); the fill colour used, in
    // pixel byte order, or clNone.
    TColor DrawBorder(QImage& bitmap, const QRect& R);
    // The glyph on the bitmap: R grows by the glyph margin and the bitmap takes its size.
    void DrawImage(QImage& bitmap, QRect& R);
    // Renders the whole face into the bitmap at R's size.
    void DrawAll(QImage& bitmap, const QFont& font, const QColor& fontColor, const QRect& R);

    // The shadow and highlight amounts of a 3-D frame of strength Amount.
    static void Frame3DAmounts(int Amount, int& ShadowAmount, int& HighlightAmount);

signals:
    void OnChange();

private:
    void Changed();
    void DrawCaption(QPainter& canvas, QRect& R, bool transparent, unsigned flags);
    void DrawCaptionText(QPainter& canvas, QRect& R, unsigned flags);
    void Frame3D(QImage& canvas, const QRect& R, int Amount, bool Sunken, TColor Base);
    void PrepareBitmap(QImage& bitmap, QRect& R);
    bool AssignHeader(const THasButtonBitmapHeader* Header);

    std::unique_ptr<THasButtonBitmap> fBuf;
    std::uint8_t fBlend = 255;
};
