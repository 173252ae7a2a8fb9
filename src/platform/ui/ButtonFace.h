#pragma once

// The painter of flat button faces, built on the pixel buffers of platform/core: it renders a
// whole face (background, border, caption and glyph) into a 32-bit work bitmap and keeps the
// renderings in a cache shared by every painter. Everything here runs on the user-interface
// thread: the face cache and the work bitmaps are shared without locks, and one face is
// rendered at a time.

#include "platform/core/ColorMath.h"
#include "platform/core/PixelOps.h"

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

class QPainter;
class TCustomImageList;

// The platform's conversion error ("Cannot assign a %s to a %s" and the like).
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// ---- Button faces ----------------------------------------------------------------------------

enum TKruButtonBorder : std::uint8_t {
    KruSingleBorder, // double 3-D frame
    KruFlatBorder, // 3-D frame only while hot, pushed or checked
    KruNoBorder, // no frame
    KruXPBorder, // one-pixel frame with rounded corners and coloured fill while hot or checked
};

enum TKruButtonKind : std::uint8_t {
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

enum TButtonLayout : std::uint8_t {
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
    std::int32_t Index; // >= 0 image; -1 no glyph; -2 .. -12 a drawn sign (minus its TKruButtonKind)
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
    char16_t Caption[256]; // zero-terminated, zero-filled to the end
};
#pragma pack(pop)

bool operator==(const THasButtonBitmapHeader& a, const THasButtonBitmapHeader& b);

struct THasButtonBitmap
{
    THasButtonBitmapHeader Header {};
    QImage* Bit = nullptr; // the cached rendering for Header; never owned here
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
    enum : unsigned {
        dtCenter = 0x1,
        dtRight = 0x2,
        dtWordBreak = 0x10,
        dtCalcRect = 0x400, // measure only: the rectangle receives the text's size
        dtEndEllipsis = 0x8000,
    };

    explicit TRichImageList(QObject* parent = nullptr);
    ~TRichImageList() override;

    QString Caption() const;
    void SetCaption(const QString& value); // at most 255 UTF-16 units are kept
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
    void SetWidth(int value); // the low 16 bits are kept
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
