/*
 * Renders button faces into cached 32-bit images and puts them on a canvas. The setters edit one
 * packed header, which serves both as drawing instructions and as cache key. Draw looks that
 * header up; on a miss it adds an entry and DrawAll composes background, border, glyph and caption
 * into its bitmap, with CalcLayout placing the last two. While shapes are painted, fuchsia stands
 * for "nothing here"; before buffers are blended it is turned into zero alpha. The work bitmaps
 * are shared between steps, so the content of one must be used up before the next step reuses it.
 */
#include "platform/ui/ButtonFace.h"

#include "platform/ui/ImageList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QTextLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// ---- Module state ----------------------------------------------------------------------------
// Shared by every painter until the program ends.

struct TCacheEntry
{
    THasButtonBitmapHeader Header {};
    // Held by pointer so that the image keeps its address while the vector grows or its entries
    // move; painters keep that address in Buf.Bit. It goes stale once the entry is dropped, which
    // is why Draw repeats the lookup each time.
    std::unique_ptr<QImage> Bit;
};

struct TModuleState
{
    std::vector<TCacheEntry> GlyphCache; // oldest first; owns the bitmaps
    QImage GlyphWork; // the glyph of a face; the caption-and-border layer of single and flat faces
    QImage BackdropWork; // the canvas pixels under a face drawn with opacity
    QImage CaptionWork; // text drawn over a transparent key; only grows
};

TModuleState& Module()
{
    static TModuleState state;
    return state;
}

constexpr QRgb FuchsiaPixel = 0xFFFF00FF;

// Rectangles here follow the left, top, right, bottom convention, right and bottom exclusive.
QRect WinRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
// QRect::right() and bottom() give the last pixel inside the rectangle, one less than the
// exclusive edge used here: for x 10 and width 5, right() is 14 and this gives 15.
int RightOf(const QRect& r)
{
    return r.x() + r.width();
}
int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

QColor ToQColor(TColor c)
{
    return ColorToQColor(ColorToRGB(c));
}

// A colour value in the byte order of a pixel: 0x00RRGGBB.
std::uint32_t PixelOrder(TColor c)
{
    // The two layouts differ in the order of red and blue: the colour 0x00112233 has red 0x33 and
    // blue 0x11, so it becomes 0x00332211. Comparing a TColor directly with pixels would match for
    // colours whose red and blue are equal, such as fuchsia, and fail for others.
    const TColor rgb = ColorToRGB(c);
    return (std::uint32_t(GetRValue(rgb)) << 16) | (std::uint32_t(GetGValue(rgb)) << 8) | GetBValue(rgb);
}

void SetPixelClipped(QImage& image, int x, int y, QRgb value)
{
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixel(x, y, value);
}

void FillRectPixels(QImage& image, const QRect& r, QRgb value)
{
    // Clipping first keeps the raw writes below inside the scan lines. A rectangle wholly outside
    // gives an empty intersection and the loop does not run. The cast to QRgb requires an image of
    // 32 bits per pixel.
    const QRect clipped = r.intersected(image.rect());
    for (int y = clipped.top(); y < BottomOf(clipped); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + clipped.left(), line + RightOf(clipped), value);
    }
}

QRgb OpaquePixel(TColor c)
{
    return ToQColor(c).rgb();
}

// Frames are drawn with the frame helpers of the styles, which leave out or overdraw a frame one
// pixel thin; such a frame is a line of one colour, filled here instead.
bool IsThin(const QRect& r)
{
    return r.width() < 2 || r.height() < 2;
}

// ---- Drawn signs -----------------------------------------------------------------------------

enum class TDir { Left, Right, Up, Down };

// A filled triangle with its corner at Location: pointing down or up it is 2 x Size + 1 wide and
// Size + 1 high; pointing left or right, Size + 1 wide and 2 x Size + 1 high.
void DrawArrow(QPainter& p, TDir dir, QPoint at, int size)
{
    // A size below 1 is raised to 1 so that the three corners never fall on one point.
    const int x = at.x(), y = at.y(), s = std::max(size, 1);
    QPolygon poly;
    switch (dir) {
    case TDir::Down:
        poly << QPoint(x, y) << QPoint(x + 2 * s, y) << QPoint(x + s, y + s);
        break;
    case TDir::Up:
        poly << QPoint(x + s, y) << QPoint(x + 2 * s, y + s) << QPoint(x, y + s);
        break;
    case TDir::Right:
        poly << QPoint(x, y) << QPoint(x + s, y + s) << QPoint(x, y + 2 * s);
        break;
    case TDir::Left:
        poly << QPoint(x + s, y) << QPoint(x + s, y + 2 * s) << QPoint(x, y + s);
        break;
    }
    // Outline and interior take the same colour, so the caller chooses the colour of the sign
    // through the pen alone.
    p.setBrush(p.pen().color());
    p.drawPolygon(poly);
}

// A double chevron of arm length Size. Up and down chevrons start at Location, their left end,
// centred on its row; left and right chevrons start at Location, their top end, centred on its
// column.
void DrawChevron(QPainter& p, TDir dir, QPoint at, int size)
{
    const int s = std::max(size / 2, 1);
    for (int k = 0; k < 2; ++k) {
        // The second chevron lies s + 1 pixels further in the pointing direction. With size 7, s
        // is 3 and the step 4: a down chevron at row 10 runs from row 7 to 10, the second from 11
        // to 14.
        const int d = k * (s + 1);
        QPolygon line;
        switch (dir) {
        case TDir::Down: {
            const int y = at.y() - s + d;
            line << QPoint(at.x(), y) << QPoint(at.x() + s, y + s) << QPoint(at.x() + 2 * s, y);
            break;
        }
        case TDir::Up: {
            const int y = at.y() + s - d;
            line << QPoint(at.x(), y) << QPoint(at.x() + s, y - s) << QPoint(at.x() + 2 * s, y);
            break;
        }
        case TDir::Right: {
            const int x = at.x() - s + d;
            line << QPoint(x, at.y()) << QPoint(x + s, at.y() + s) << QPoint(x, at.y() + 2 * s);
            break;
        }
        case TDir::Left: {
            const int x = at.x() + s - d;
            line << QPoint(x, at.y()) << QPoint(x - s, at.y() + s) << QPoint(x, at.y() + 2 * s);
            break;
        }
        }
        p.drawPolyline(line);
        // Drawn again one pixel along the pointing axis, which makes the one-pixel line two pixels
        // thick.
        p.drawPolyline(line.translated(dir == TDir::Up || dir == TDir::Down ? QPoint(0, 1) : QPoint(1, 0)));
    }
}

// A check mark whose short arm starts at Location; Size is the length of the short arm.
void DrawCheck(QPainter& p, QPoint at, int size, bool shadow)
{
    const int s = std::max(size, 1);
    QPolygon mark;
    // The long arm goes 2 x s across and 2 x s up, twice the short one. With s = 4 the mark starts
    // at (0, 0), turns at (4, 4) and ends at (12, -4), so Location needs s free rows above it.
    mark << at << at + QPoint(s, s) << at + QPoint(3 * s, -s);
    if (shadow) {
        // The shadow goes first so that the mark covers it where they overlap; save and restore
        // give the mark its own pen back.
        p.save();
        p.setPen(ToQColor(clBtnShadow));
        p.drawPolyline(mark.translated(1, 1));
        p.drawPolyline(mark.translated(1, 2));
        p.restore();
    }
    p.drawPolyline(mark);
    p.drawPolyline(mark.translated(0, 1));
}

// ---- Caption text ----------------------------------------------------------------------------

struct TTextLines
{
    QStringList Lines;
    qreal LineHeight = 0;
    qreal Ascent = 0;
    int Width = 0; // of the widest line, at most the given width
    int Height = 0;
};

// The text broken at word boundaries into lines of the given width, as many whole lines as fit
// the given height (at least one); the last line and any line too wide end in an ellipsis.
TTextLines BreakText(const QString& text, const QFont& font, QPaintDevice* device, int width, int height)
{
    TTextLines result;
    QString plain = text;
    // The pair must be replaced before its single characters, or one Windows line end would become
    // two breaks. QTextLayout breaks a line at the Unicode line separator, not at a plain line
    // feed.
    plain.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    plain.replace(QLatin1Char('\r'), QChar::LineSeparator);

    const QFontMetricsF fm(font, device);
    result.LineHeight = fm.height();
    result.Ascent = fm.ascent();

    QTextLayout layout(plain, font, device);
    QTextOption option;
    // Word wrapping does not split a word that is longer than the line; such a line comes out too
    // wide and is shortened with an ellipsis further down.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    struct TSpan
    {
        int start, length;
    };
    std::vector<TSpan> spans;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the span is read, because it decides how much text the line
        // takes and where the next one starts.
        line.setLineWidth(width);
        spans.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    // With a line height of 16 and 40 pixels of height, two lines fit. The inner lower bound
    // avoids a division by zero, the outer one keeps a line even in a rectangle lower than the
    // text.
    const int fit = std::max(1, int(height / std::max<qreal>(result.LineHeight, 1)));
    const bool cut = int(spans.size()) > fit;
    const int count = std::min<int>(int(spans.size()), fit);
    qreal widest = 0;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        // When lines are cut off, the last visible one takes all the remaining text, so that the
        // elision below has an overflow to shorten: with three lines found and two fitting, the
        // second holds the text of lines two and three.
        QString line = (cut && last) ? plain.mid(spans[i].start) : plain.mid(spans[i].start, spans[i].length);
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        // A wrapped line includes the space it was broken at. Left in, that space would widen the
        // measured line and push right-aligned or centred text off its place.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if ((cut && last) || fm.horizontalAdvance(line) > width)
            line = fm.elidedText(line, Qt::ElideRight, width);
        widest = std::max(widest, fm.horizontalAdvance(line));
        result.Lines << line;
    }
    result.Width = std::min(width, int(std::ceil(widest)));
    result.Height = int(std::ceil(count * result.LineHeight));
    return result;
}

} // namespace

// ---- Face cache ------------------------------------------------------------------------------

bool operator==(const THasButtonBitmapHeader& a, const THasButtonBitmapHeader& b)
{
    // A byte comparison works because the struct is packed, so there are no padding bytes with
    // stray values, and because the caption is zeroed beyond its end. The image list counts by
    // address: a list whose pictures changed still gives an equal header.
    return std::memcmp(&a, &b, sizeof(THasButtonBitmapHeader)) == 0;
}

bool CacheFind(THasButtonBitmap& Buf)
{
    // A scan from the oldest entry on. A hit does not move the entry, so eviction goes by the time
    // of insertion and not by the last use.
    for (TCacheEntry& entry : Module().GlyphCache) {
        if (entry.Header == Buf.Header) {
            Buf.Bit = entry.Bit.get();
            return true;
        }
    }
    Buf.Bit = nullptr;
    return false;
}

bool CacheAdd(THasButtonBitmap& Buf)
{
    // There is no test for duplicates: call this after CacheFind has failed. A second entry with
    // the same header would never be found, as the scan stops at the first.
    std::vector<TCacheEntry>& cache = Module().GlyphCache;
    bool grew = true;
    std::unique_ptr<QImage> reuse;
    if (int(cache.size()) < GlyphCacheLimit) {
        cache.emplace_back();
    } else {
        // At the limit the oldest bitmap is taken out, the other entries move one place forward
        // and the emptied last slot receives the new header. The count stays the same and no image
        // has to be allocated when the sizes agree.
        reuse = std::move(cache.front().Bit);
        std::move(cache.begin() + 1, cache.end(), cache.begin());
        grew = false;
    }
    TCacheEntry& entry = cache.back();
    entry.Header = Buf.Header;
    entry.Bit.reset();
    try {
        std::unique_ptr<QImage> bit = reuse ? std::move(reuse) : std::make_unique<QImage>();
        const int w = Buf.Header.Width, h = Buf.Header.Height;
        if (w > 0 && h > 0) {
            // A reused bitmap of the right size keeps the pixels of its former face. Whoever
            // renders into it must fill it first, as DrawAll does.
            if (bit->width() != w || bit->height() != h || bit->format() != QImage::Format_ARGB32) {
                *bit = QImage(w, h, QImage::Format_ARGB32);
                bit->fill(FuchsiaPixel);
            }
        } else {
            *bit = QImage();
        }
        entry.Bit = std::move(bit);
    } catch (...) {
        entry.Bit.reset();
        Buf.Bit = nullptr;
        throw;
    }
    Buf.Bit = entry.Bit.get();
    return grew;
}

bool CacheDelete(int Index)
{
    std::vector<TCacheEntry>& cache = Module().GlyphCache;
    if (Index < 0 || Index >= int(cache.size()))
        return false;
    // Frees the image, so a Buf.Bit that came from this entry must not be used afterwards without
    // a new lookup.
    cache.erase(cache.begin() + Index);
    return true;
}

void CacheClear()
{
    std::vector<TCacheEntry>& cache = Module().GlyphCache;
    // Removing from the back means that no remaining entry has to be moved.
    while (!cache.empty())
        CacheDelete(int(cache.size()) - 1);
}

int CacheCount()
{
    return int(Module().GlyphCache.size());
}

// ---- TRichImageList --------------------------------------------------------------------------

TRichImageList::TRichImageList(QObject* parent) : QObject(parent), fBuf(std::make_unique<THasButtonBitmap>())
{
    // The other fields start at zero, and zero has a meaning: disabled, image index 0,
    // KruSingleBorder, blGlyphLeft and black for the three colours. Callers have to set whatever
    // should differ, Enabled above all.
    fBuf->Header.Spacing = 2;
}

TRichImageList::~TRichImageList() = default;

void TRichImageList::Changed()
{
    emit OnChange();
}

QString TRichImageList::Caption() const
{
    // The caption sits unaligned in the packed header: it is copied out before it is read.
    char16_t text[256];
    std::memcpy(text, fBuf->Header.Caption, sizeof(text));
    int length = 0;
    // The bound stops the scan at the end of the array should a header have no terminator.
    while (length < 256 && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, length);
}

void TRichImageList::SetCaption(const QString& value)
{
    // One unit less than the array holds, which leaves room for the terminating zero.
    QString text = value.left(255);
    // A surrogate pair cut in half would leave a broken last character.
    if (text.size() == 255 && text.back().isHighSurrogate())
        text.chop(1);
    if (text == Caption())
        return;
    // Clearing the whole array supplies the terminator and removes the tail of a longer caption:
    // without it, "Open" written over "Options" would read "Openons". The tail is also part of the
    // cache key, where leftovers would make equal faces differ.
    std::memset(fBuf->Header.Caption, 0, sizeof(fBuf->Header.Caption));
    std::memcpy(fBuf->Header.Caption, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    Changed();
}

void TRichImageList::SetImageList(TCustomImageList* value)
{
    TCustomImageList* current = fBuf->Header.ImageList;
    if (current == value)
        return;
    // The pointer is stored without taking ownership, and it is used again whenever a face is
    // rendered, so the list must outlive its use here.
    fBuf->Header.ImageList = value;
    Changed();
}

// Fields of the packed header are copied out and in: references to them would be unaligned.
#define VD_SET_HEADER(field, type, value)                                                                              \
    do {                                                                                                               \
        type current = fBuf->Header.field;                                                                             \
        const type wanted = (value);                                                                                   \
        if (current == wanted)                                                                                         \
            return;                                                                                                    \
        fBuf->Header.field = wanted;                                                                                   \
        Changed();                                                                                                     \
    } while (false)

void TRichImageList::SetIndex(int value)
{
    VD_SET_HEADER(Index, std::int32_t, value);
}
void TRichImageList::SetChecked(bool value)
{
    VD_SET_HEADER(Checked, bool, value);
}
void TRichImageList::SetHot(bool value)
{
    VD_SET_HEADER(Hot, bool, value);
}
void TRichImageList::SetEnabled(bool value)
{
    VD_SET_HEADER(Enabled, bool, value);
}
void TRichImageList::SetPushed(bool value)
{
    VD_SET_HEADER(Pushed, bool, value);
}
void TRichImageList::SetAdjusted(bool value)
{
    VD_SET_HEADER(Adjusted, bool, value);
}
void TRichImageList::SetTransparent(bool value)
{
    VD_SET_HEADER(Transparent, bool, value);
}
void TRichImageList::SetBorderColor(TColor value)
{
    VD_SET_HEADER(BorderColor, TColor, value);
}
void TRichImageList::SetSelectedColor(TColor value)
{
    VD_SET_HEADER(SelectedColor, TColor, value);
}
void TRichImageList::SetBkColor(TColor value)
{
    VD_SET_HEADER(BkColor, TColor, value);
}
void TRichImageList::SetBorder(TKruButtonBorder value)
{
    VD_SET_HEADER(Border, TKruButtonBorder, value);
}
void TRichImageList::SetLayout(TButtonLayout value)
{
    VD_SET_HEADER(Layout, TButtonLayout, value);
}
void TRichImageList::SetSpacing(int value)
{
    // The value is narrowed to 8 bits before it is compared: 300 is stored as 44, and 258 over a
    // present spacing of 2 counts as no change.
    VD_SET_HEADER(Spacing, std::uint8_t, std::uint8_t(value));
}
void TRichImageList::SetWidth(int value)
{
    // Narrowing wraps and does not clamp: -1 becomes 65535 and 65536 becomes 0, which makes
    // CacheAdd create a null bitmap.
    VD_SET_HEADER(Width, std::uint16_t, std::uint16_t(value));
}
void TRichImageList::SetHeight(int value)
{
    VD_SET_HEADER(Height, std::uint16_t, std::uint16_t(value));
}

#undef VD_SET_HEADER

void TRichImageList::SetBlend(std::uint8_t value)
{
    if (fBlend == value)
        return;
    // The opacity lies outside the header and is applied after the lookup, so a fade reuses one
    // cached face for all its steps.
    fBlend = value;
    Changed();
}

bool TRichImageList::AssignHeader(const THasButtonBitmapHeader* Header)
{
    // Null leads to an all-zero header, in which the spacing is 0 and not the 2 of a new painter.
    // Buf.Bit is left as it was; the next Draw sets it for the new header.
    THasButtonBitmapHeader wanted {};
    if (Header)
        wanted = *Header;
    if (wanted == fBuf->Header)
        return false;
    fBuf->Header = wanted;
    return true;
}

void TRichImageList::Assign(const QObject* Source)
{
    if (!fBuf)
        return;
    if (!Source) {
        bool changed = AssignHeader(nullptr);
        // The old opacity is compared before it is overwritten, and the result joins that of the
        // header, so a change of both sends one notification.
        changed = fBlend != 255 || changed;
        fBlend = 255;
        if (changed)
            Changed();
        return;
    }
    if (const auto* other = qobject_cast<const TRichImageList*>(Source)) {
        bool changed = AssignHeader(other->fBuf ? &other->fBuf->Header : nullptr);
        changed = fBlend != other->fBlend || changed;
        fBlend = other->fBlend;
        if (changed)
            Changed();
        return;
    }
    throw EConvertError(
        QStringLiteral("Cannot assign a %1 to a %2")
            .arg(QString::fromLatin1(Source->metaObject()->className()), QString::fromLatin1(metaObject()->className()))
            .toStdString());
}

void TRichImageList::AssignTo(QObject* Dest) const
{
    if (auto* other = qobject_cast<TRichImageList*>(Dest)) {
        other->Assign(this);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(QString::fromLatin1(metaObject()->className()),
                                Dest ? QString::fromLatin1(Dest->metaObject()->className()) : QStringLiteral("nil"))
                            .toStdString());
}

bool TRichImageList::Equals(const QObject* Graphic) const
{
    // Null and objects of another class both make the cast give null, and the answer is then
    // false.
    const auto* other = qobject_cast<const TRichImageList*>(Graphic);
    return other && fBuf && other->fBuf && fBuf->Header == other->fBuf->Header;
}

void TRichImageList::Frame3DAmounts(int Amount, int& ShadowAmount, int& HighlightAmount)
{
    // Amounts are luminance shifts. The outer frame of a single border uses 190: shadow 50 - 152 =
    // -102, highlight 88 - 35 = 53. Its inner frame uses 120 and gets -46 and 21, so it is
    // fainter. Integer division drops the fractions.
    if (Amount >= 0) {
        ShadowAmount = 50 - (40 * Amount) / 50;
        HighlightAmount = (35 * Amount) / 75 - 35;
    } else if (Amount == -1) {
        // -1 selects fixed amounts, the same as the defaults of GetShadowColor and
        // GetHighLightColor; the flat border uses it.
        ShadowAmount = -50;
        HighlightAmount = 19;
    } else {
        // Below -1 the signs turn round: for -50 the shadow amount is 40, which lightens, and the
        // highlight amount -23, which darkens.
        ShadowAmount = (-40 * Amount) / 50;
        HighlightAmount = (35 * Amount) / 75;
    }
}

void TRichImageList::Frame3D(QImage& canvas, const QRect& R, int Amount, bool Sunken, TColor Base)
{
    // A default colour has no luminance to shift, so callers put a real colour in its place first;
    // DrawBorder uses clBtnFace.
    if (Base == clDefault || R.width() <= 0 || R.height() <= 0)
        return;
    int shadowAmount = 0, highlightAmount = 0;
    Frame3DAmounts(Amount, shadowAmount, highlightAmount);
    const TColor shadow = ColorAdjustLuma(Base, shadowAmount);
    const TColor highlight = ColorAdjustLuma(Base, highlightAmount);
    // A sunken frame is the raised one with its colours exchanged: dark on the left and top, light
    // on the right and bottom.
    const TColor first = Sunken ? shadow : highlight;
    const TColor second = Sunken ? highlight : shadow;
    if (IsThin(R)) {
        FillRectPixels(canvas, R, OpaquePixel(second));
    } else {
        // The styles' shade panel: light colour on the left and top edges, dark on the right and
        // bottom ones.
        QPalette colours;
        colours.setColor(QPalette::Light, ToQColor(first));
        colours.setColor(QPalette::Dark, ToQColor(second));
        // The painter ends with this block, before the corner pixels are written directly into the
        // image.
        QPainter p(&canvas);
        qDrawShadePanel(&p, R, colours, false, 1);
    }
    // Where the two colours meet, their mixture.
    const QRgb corner = OpaquePixel(MixColors(first, second));
    SetPixelClipped(canvas, RightOf(R) - 1, R.top(), corner);
    SetPixelClipped(canvas, R.left(), BottomOf(R) - 1, corner);
}

void TRichImageList::PrepareBitmap(QImage& bitmap, QRect& R)
{
    // The pixels of a bitmap that already fits are left alone. DrawBorder relies on this to draw
    // over a face in progress, while DrawImage and DrawAll have to fill the bitmap themselves. The
    // rectangle comes back with its corner at (0, 0) and a positive size.
    const int w = std::abs(R.width()), h = std::abs(R.height());
    if (w == 0 || h == 0) {
        bitmap = QImage();
    } else if (bitmap.isNull() || bitmap.width() != w || bitmap.height() != h ||
        bitmap.format() != QImage::Format_ARGB32) {
        bitmap = QImage(w, h, QImage::Format_ARGB32);
        bitmap.fill(FuchsiaPixel);
    }
    R = QRect(0, 0, w, h);
}

TColor TRichImageList::DrawBorder(QImage& bitmap, const QRect& R)
{
    // Stays clNone for all borders except KruXPBorder, the one case below that reports a fill
    // colour.
    TColor result = clNone;
    QRect rect = R;
    PrepareBitmap(bitmap, rect);
    if (bitmap.isNull())
        return result;
    const THasButtonBitmapHeader& h = fBuf->Header;
    QRect r2 = rect;
    const TColor base = (h.BkColor == clDefault || h.BkColor == clNone) ? clBtnFace : h.BkColor;
    const bool sunken = h.Pushed || h.Checked;
    switch (h.Border) {
    case KruSingleBorder:
        Frame3D(bitmap, r2, 190, sunken, base);
        // The second frame lies one pixel inside the first. On a face of 8 pixels or less in
        // either direction it is left out, so that some room remains for the content.
        if (h.Width > 8 && h.Height > 8) {
            r2.adjust(1, 1, -1, -1);
            Frame3D(bitmap, r2, 120, sunken, base);
        }
        break;
    case KruFlatBorder:
        if (h.Hot || h.Pushed || h.Checked)
            Frame3D(bitmap, r2, -1, sunken, base);
        break;
    case KruNoBorder:
        if (!h.Transparent)
            FillRectPixels(bitmap, r2, OpaquePixel(base));
        break;
    case KruXPBorder: {
        if (h.Hot || h.Checked) {
            // A default border colour is derived from the selected colour, 30 steps darker. With
            // no selected colour there is no frame either, and the fill below then keeps the full
            // rectangle.
            TColor f = h.BorderColor;
            if (f == clDefault)
                f = h.SelectedColor == clNone ? clNone : GetShadowColor(h.SelectedColor, -30);
            if (f != clNone) {
                if (!h.Enabled && h.BkColor != clNone)
                    f = MixColors(f, h.BkColor);
                if (IsThin(r2)) {
                    FillRectPixels(bitmap, r2, OpaquePixel(f));
                } else {
                    QPainter p(&bitmap);
                    qDrawPlainRect(&p, r2, ToQColor(f));
                }
                if (h.BkColor != clNone) {
                    const int l = r2.left(), t = r2.top(), r = RightOf(r2) - 1, b = BottomOf(r2) - 1;
                    // The rounded look comes from these four pixels alone: half frame and half
                    // background, they soften the square corners. Without a background colour
                    // there is nothing to mix and the corners stay square.
                    const QRgb corner = OpaquePixel(MixColors(f, h.BkColor));
                    SetPixelClipped(bitmap, l, t, corner);
                    SetPixelClipped(bitmap, r, t, corner);
                    SetPixelClipped(bitmap, l, b, corner);
                    SetPixelClipped(bitmap, r, b, corner);
                }
                // Moves the fill inside the frame, which it would otherwise paint over.
                r2.adjust(1, 1, -1, -1);
            }
        }
        if (!h.Transparent || h.Hot || h.Checked) {
            TColor c;
            if (h.Checked || h.Hot) {
                // A hot or checked face takes the selected colour. If that is the default, it
                // takes a lighter variant of the background, or the button highlight when the
                // background is the default too.
                c = h.SelectedColor;
                if (c == clDefault)
                    c = h.BkColor == clDefault ? clBtnHighlight : GetHighLightColor(h.BkColor, 19);
            } else {
                c = h.BkColor == clDefault ? clBtnFace : h.BkColor;
            }
            if (!h.Enabled && h.BkColor != clNone)
                c = MixColors(c, h.BkColor);
            if (c != clNone) {
                const TColor rgb = ColorToRGB(c);
                result = RGBToColor(GetBValue(rgb), GetGValue(rgb), GetRValue(rgb));
                // On a transparent face the interior is set to the key colour, so just the frame
                // remains visible; the returned value still tells which colour the fill would have
                // had.
                FillRectPixels(bitmap, r2, h.Transparent ? FuchsiaPixel : OpaquePixel(c));
            }
        }
        break;
    }
    }
    return result;
}

void TRichImageList::DrawImage(QImage& bitmap, QRect& R)
{
    const THasButtonBitmapHeader& h = fBuf->Header;
    const int margin = h.Border == KruXPBorder ? 2 : 1;
    // R is changed for the caller too, so that blending at its new corner puts the picture where
    // the layout wanted it. A 16 x 16 glyph at (10, 8) with margin 2 becomes 20 x 20 at (8, 6);
    // the image drawn at (2, 2) inside lands on (10, 8) again.
    R.adjust(-margin, -margin, margin, margin);
    QRect rect = R;
    PrepareBitmap(bitmap, rect);
    if (bitmap.isNull())
        return;
    // The work bitmap may still hold an earlier glyph or a caption layer of the same size.
    bitmap.fill(FuchsiaPixel);

    int o = margin;
    // A pressed or checked glyph moves one pixel right and down, within the margin. KruXPBorder
    // never moves it, and KruNoBorder does so for adjusted faces only.
    const bool down = h.Pushed || h.Checked;
    if ((h.Border == KruSingleBorder || h.Border == KruFlatBorder) && down)
        ++o;
    if (h.Border == KruNoBorder && down && h.Adjusted)
        ++o;

    if (h.Index >= 0 && h.ImageList) {
        QPainter p(&bitmap);
        h.ImageList->Draw(p, o, o, h.Index);
        return;
    }
    // An index of -1, one below -12, or an image index without a list leaves the bitmap entirely
    // in the key colour, which later blends as nothing.
    if (h.Index >= -1 || h.Index < -int(KruBKBulets))
        return;

    const auto kind = static_cast<TKruButtonKind>(-h.Index);
    const TColor g = !h.Enabled ? clGrayText : (h.Hot ? clHotLight : clBtnText);
    const int wb = bitmap.width(), hb = bitmap.height();
    // The size of the sign follows the shorter side: a bitmap of 22 x 22 gives (44 - 4) / 5 = 8,
    // and an up or down arrow of that size is 17 pixels wide.
    const int z = (2 * std::min(wb, hb) - 4) / 5;
    QPainter p(&bitmap);
    p.setPen(QPen(ToQColor(g), 1));
    switch (kind) {
    case KruBKLeftChevron:
        DrawChevron(p, TDir::Left, QPoint(o + z, o), z);
        break;
    case KruBKRightChevron:
        DrawChevron(p, TDir::Right, QPoint(o + z, o), z);
        break;
    case KruBKUpChevron:
        DrawChevron(p, TDir::Up, QPoint(o, o + (hb - 2) / 2), z);
        break;
    case KruBKDownChevron:
        DrawChevron(p, TDir::Down, QPoint(o, o + (hb - 2) / 2), z);
        break;
    case KruBKLeftArrow:
        DrawArrow(p, TDir::Left, QPoint(o + 1 + z / 2, o), z);
        break;
    case KruBKRightArrow:
        DrawArrow(p, TDir::Right, QPoint(o + 1 + z / 2, o), z);
        break;
    case KruBKUpArrow:
        DrawArrow(p, TDir::Up, QPoint(o + 1, o + (hb - 2) / 4), z);
        break;
    case KruBKDownArrow:
        DrawArrow(p, TDir::Down, QPoint(o + 1, o + (hb - 2) / 4), z);
        break;
    case KruBkCheck:
        DrawCheck(p, QPoint(o, o + (hb - 2) / 2), z / 2, false);
        break;
    case KruBkCheckShadow:
        DrawCheck(p, QPoint(o, o + (hb - 2) / 2), z / 2, true);
        break;
    case KruBKBulets: {
        // Three dots near the bottom, b pixels apart and d wide. For z = 8, b is 7 and d is 4, so
        // they start at o, o + 7 and o + 14. The clamp keeps the dots visible on small faces and
        // limits their distance on large ones.
        const int b = std::clamp((7 * z) / 8, 3, 7);
        const int t = o + hb - 2 - b;
        const int d = (b + 1) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(g));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRect(o + i * b, t, d, d));
        break;
    }
    default:
        break;
    }
}

void TRichImageList::DrawCaptionText(QPainter& canvas, QRect& R, unsigned flags)
{
    // A rectangle of 3 pixels or less in either direction gets no text, and a measuring call
    // leaves it unchanged.
    if (std::abs(R.width()) <= 3 || std::abs(R.height()) <= 3)
        return;
    const QString text = Caption();
    flags |= dtWordBreak | dtEndEllipsis;
    // The caption is aligned towards the glyph: to the right when the glyph is on the right,
    // centred when it is above or below, and to the left otherwise.
    switch (Layout()) {
    case blGlyphRight:
        flags |= dtRight;
        break;
    case blGlyphTop:
    case blGlyphBottom:
        flags |= dtCenter;
        break;
    default:
        break;
    }
    const QRect area = R.normalized();
    // Measuring and drawing share the same line breaking, so a rectangle measured here describes
    // the text as it will be drawn with the same font and width.
    const TTextLines lines = BreakText(text, canvas.font(), canvas.device(), area.width(), area.height());
    if (flags & dtCalcRect) {
        R = QRect(R.topLeft(), QSize(lines.Width, lines.Height));
        return;
    }
    const QFontMetricsF fm(canvas.font(), canvas.device());
    canvas.save();
    canvas.setClipRect(area, Qt::IntersectClip);
    for (int i = 0; i < lines.Lines.size(); ++i) {
        const qreal w = fm.horizontalAdvance(lines.Lines.at(i));
        qreal x = area.left();
        if (flags & dtRight)
            x = RightOf(area) - w;
        else if (flags & dtCenter)
            x = area.left() + (area.width() - w) / 2;
        // drawText expects the baseline, hence the ascent. With a line height of 16, an ascent of
        // 12 and the area starting at row 4, the second line has its baseline at 4 + 16 + 12 = 32.
        canvas.drawText(QPointF(x, area.top() + i * lines.LineHeight + lines.Ascent), lines.Lines.at(i));
    }
    canvas.restore();
}

void TRichImageList::DrawCaption(QPainter& canvas, QRect& R, bool transparent, unsigned flags)
{
    const int w = std::abs(R.width()), h = std::abs(R.height());
    // Measuring, opaque faces and tiny rectangles go straight to the text drawing. The rest of the
    // method is needed only to obtain text without a background.
    if (!(transparent && !(flags & dtCalcRect) && w > 3 && h > 3)) {
        DrawCaptionText(canvas, R, flags);
        return;
    }
    QImage& work = Module().CaptionWork;
    if (work.isNull() || work.width() < w || work.height() < h) {
        QImage grown(std::max(w, work.isNull() ? 0 : work.width()), std::max(h, work.isNull() ? 0 : work.height()),
            QImage::Format_ARGB32);
        grown.fill(FuchsiaPixel);
        work = grown;
    }
    // The text is drawn over the face's background colour, which is then left out; a text of
    // that very colour gets a background a shade away so that it stays visible.
    TColor k = ColorToRGB(BkColor()) & 0x00FFFFFF;
    const QColor textColour = canvas.pen().color();
    const TColor t = QColorToColor(textColour);
    if (k == t) {
        // Darker is tried first. Black cannot be darkened and comes back unchanged, in which case
        // a lighter shade is taken.
        TColor shade = GetShadowColor(k, -10);
        if (shade == k)
            shade = GetHighLightColor(k, 10);
        k = shade;
    }
    {
        QPainter p(&work);
        // Wipes at least the part copied below, since the shared bitmap still holds the caption
        // drawn last. Smooth glyph edges mix with this colour, so they suit the face and show no
        // fuchsia fringe.
        p.fillRect(QRect(0, 0, std::max(Width(), w), std::max(Height(), h)), ToQColor(k));
        p.setFont(canvas.font());
        p.setPen(textColour);
        QRect inner(0, 0, w, h);
        DrawCaptionText(p, inner, flags);
    }
    QImage part = work.copy(0, 0, w, h);
    // The key has to be in pixel order for the comparison below, which masks the alpha away
    // because the painted background is opaque.
    const std::uint32_t key = PixelOrder(k);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(part.scanLine(y));
        for (int x = 0; x < w; ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
    }
    canvas.drawImage(R.normalized().topLeft(), part);
}

void TRichImageList::CalcLayout(QPainter& canvas, QRect& Glyph, QRect& CaptionRect)
{
    const THasButtonBitmapHeader& h = fBuf->Header;
    const int W = h.Width, H = h.Height, s = h.Spacing;
    const bool horizontal = h.Layout == blGlyphLeft || h.Layout == blGlyphRight;
    CaptionRect = QRect(0, 0, 0, 0);
    int tw = 0, th = 0;

    int gw = 0, gh = 0;
    // An image has the size of its list. Anything else gets a square of four fifths of the shorter
    // side, at least 3 pixels: a face of 100 x 24 gives 19.
    if (h.ImageList && h.Index >= 0) {
        gw = h.ImageList->Width();
        gh = h.ImageList->Height();
    } else {
        gw = std::min((4 * W) / 5, (4 * H) / 5);
        if (gw < 3)
            gw = 3;
        gh = gw;
    }

    if (!Caption().isEmpty()) {
        tw = W;
        th = H;
        // The text may use what the glyph, the spacing and 2 more pixels leave over. With W = 100,
        // a 16-pixel glyph on the left and a spacing of 2, that is 80 pixels of width and the full
        // height.
        if (horizontal)
            tw -= s + 2 + gw;
        else
            th -= s + 2 + gh;
        if (h.Border == KruSingleBorder) {
            tw -= 2;
            th -= 2;
        }
        if (tw > 0 && th > 0) {
            QRect measured = WinRect(0, 0, tw, th);
            // The measuring flag means nothing is painted; the rectangle shrinks to the size of
            // the broken and shortened text.
            DrawCaption(canvas, measured, h.Transparent, dtCalcRect);
            tw = RightOf(measured);
            th = BottomOf(measured);
            if (tw < 3)
                tw = 0;
            if (th < 3)
                th = 0;
        }
        // The gap is counted as part of the text from here on, so that glyph, gap and caption are
        // centred as one group. A text measured at 40 pixels now counts as 42.
        if (horizontal && tw > 0)
            tw += s;
        if (!horizontal && th > 0)
            th += s;
    }

    int x = 0, y = 0;
    auto leftX = [&] {
        // With W = 100, glyph 16 and text 42 the group starts at 43 / 2 = 21, and never left of
        // the edge. KruXPBorder holds it at 4 or less, so such captions line up at the side and
        // are not centred.
        int v = std::max((W - gw - tw + 1) / 2, 0);
        if (h.Border == KruXPBorder)
            v = std::min(v, 4);
        return v;
    };
    switch (h.Layout) {
    case blGlyphRight:
        // The mirror image of the left layout: in the same example the glyph starts at 100 - 21 -
        // 16 = 63.
        x = W - leftX() - gw;
        y = (H - gh + 1) / 2;
        break;
    case blGlyphTop:
        x = (W - gw + 1) / 2;
        y = std::max((H - gh - th + 1) / 2, 0);
        break;
    case blGlyphBottom:
        x = (W - gw + 1) / 2;
        // Mirrors the top layout: with H = 60, glyph 16 and text 17 including the gap, y is 44 -
        // 14 = 30 and the caption starts at 30 - 2 - 17 = 11.
        y = std::min((H - gh) - ((H - gh - th + 1) / 2), H - gh);
        break;
    case blGlyphLeft:
    default:
        x = leftX();
        y = (H - gh + 1) / 2;
        break;
    }
    Glyph = WinRect(x, y, x + gw, y + gh);

    // Without measured text the caption rectangle stays empty, and DrawCaptionText then draws
    // nothing.
    if (tw > 0 && th > 0) {
        int cx = 0, cy = 0;
        switch (h.Layout) {
        case blGlyphRight:
            cx = x - s - tw;
            cy = std::max((H - th) / 2, 0);
            break;
        case blGlyphTop:
            cx = (W - tw + 1) / 2;
            cy = y + gh + s;
            break;
        case blGlyphBottom:
            cx = (W - tw + 1) / 2;
            cy = y - s - th;
            break;
        case blGlyphLeft:
        default:
            cx = x + gw + s;
            cy = std::max((H - th) / 2, 0);
            break;
        }
        CaptionRect = WinRect(cx, cy, cx + tw, cy + th);
        // The caption follows the pressed look here. The glyph rectangle is not moved, because
        // DrawImage does that inside its own margin; moving it here as well would shift it twice.
        if ((h.Pushed || h.Checked) && h.Border != KruXPBorder)
            CaptionRect.translate(1, 1);
    }
}

void TRichImageList::DrawAll(QImage& bitmap, const QFont& font, const QColor& fontColor, const QRect& R)
{
    QRect rect = R;
    PrepareBitmap(bitmap, rect);
    if (bitmap.isNull())
        return;
    const THasButtonBitmapHeader& h = fBuf->Header;
    const bool singleOrFlat = h.Border == KruSingleBorder || h.Border == KruFlatBorder;
    const QColor textColour = h.Enabled ? fontColor : ToQColor(clGrayText);

    // Background: none (fuchsia) for a transparent face, a checked colour for checked single and
    // flat faces, the face colour otherwise.
    TColor background;
    if (h.Transparent && (!h.Checked || (h.Border == KruNoBorder && !h.Adjusted))) {
        background = clNone;
    } else if (h.Checked && !h.Pushed && singleOrFlat) {
        background = h.SelectedColor;
        if (background == clDefault)
            background = GetHighLightColor(h.BkColor == clDefault ? clBtnFace : h.BkColor, 19);
    } else {
        background = h.BkColor == clDefault ? clBtnFace : h.BkColor;
    }
    // Covers whatever a reused cache bitmap still holds, and gives the border and caption below
    // their ground.
    bitmap.fill(background == clNone ? FuchsiaPixel : OpaquePixel(background));

    QRect glyph, caption;
    {
        // A painter is needed just for its font and device metrics. Its block ends before
        // DrawBorder, which may open another painter on the same image.
        QPainter p(&bitmap);
        p.setFont(font);
        CalcLayout(p, glyph, caption);
    }

    if (h.Border == KruNoBorder || h.Border == KruXPBorder) {
        // The border comes before the caption because these two kinds may also fill the interior,
        // which would wipe the text out. Single and flat faces get both at the end, over the
        // glyph.
        DrawBorder(bitmap, R);
        QPainter p(&bitmap);
        p.setFont(font);
        p.setPen(textColour);
        DrawCaption(p, caption, h.Transparent, 0);
    }

    // The glyph, with the treatment its state asks for, blended into the face.
    const int n = bitmap.width() * bitmap.height();
    TPixelBuffer face;
    TBitmapInfo faceInfo;
    GetBitmapBits(bitmap, face, faceInfo);
    try {
        if (h.Index == -1) {
            // The order matters here and at the other places that prepare a buffer: first pixels
            // without alpha become opaque, then the key pixels become 0. The other way round, the
            // cleared pixels would turn into opaque black.
            FillAlpha(face.data(), 255, n);
            ClearColor(face.data(), clFuchsia, n);
        } else {
            QImage& work = Module().GlyphWork;
            DrawImage(work, glyph);
            if (!work.isNull()) {
                TPixelBuffer g;
                TBitmapInfo gInfo;
                GetBitmapBits(work, g, gInfo);
                const int gn = work.width() * work.height();
                FillAlpha(g.data(), 255, gn);
                ClearColor(g.data(), clFuchsia, gn);
                FillAlpha(face.data(), 255, n);
                ClearColor(face.data(), clFuchsia, n);
                // No key is passed because the glyph buffer has its transparent pixels cleared
                // already. The position may lie partly outside the face; the blend clips it.
                const auto blend = [&](std::uint8_t opacity) {
                    BlendImage(g.data(), gInfo, face.data(), faceInfo, glyph.left(), glyph.top(), clNone, opacity);
                };
                if (!h.Adjusted) {
                    blend(255);
                } else if (!h.Enabled) {
                    // A disabled adjusted glyph loses its colour, entirely on a single border and
                    // by half otherwise, and is then blended at 100 of 255, about 39 percent.
                    if (h.Border == KruSingleBorder)
                        Grayscale(g.data(), clFuchsia, gn);
                    else
                        Desaturate(g.data(), gInfo, clFuchsia);
                    blend(100);
                } else if (h.Hot) {
                    // The lifted look needs a hot, unpressed KruXPBorder face of more than 8
                    // pixels each way. The shadow is offset by 2 pixels, or by 1 when a side is
                    // exactly 9.
                    if (h.Border == KruXPBorder && !h.Pushed && h.Width > 8 && h.Height > 8)
                        BlendWithShadow(g.data(), gInfo, face.data(), faceInfo, glyph.left(), glyph.top(), clNone, 255,
                            1, (h.Width > 9 && h.Height > 9) ? 2 : 1);
                    else
                        blend(255);
                } else {
                    // An adjusted glyph at rest is greyed on a single border and desaturated on
                    // flat and borderless faces. With KruXPBorder it keeps its colours and differs
                    // from the hot state by the missing shadow.
                    if (h.Border == KruSingleBorder)
                        Grayscale(g.data(), clFuchsia, gn);
                    else if (h.Border != KruXPBorder)
                        Desaturate(g.data(), gInfo, clFuchsia);
                    blend(255);
                }
            }
        }
    } catch (...) {
        SetBitmapBits(bitmap, face, faceInfo);
        throw;
    }
    // Also releases the buffer and zeroes its header, so the pixels have to be fetched again
    // before the layer is blended. From here on, transparent pixels of the face are 0 and no
    // longer fuchsia.
    SetBitmapBits(bitmap, face, faceInfo);

    if (!singleOrFlat)
        return;
    // Caption and border on a layer of their own, blended over the face.
    QImage& work = Module().GlyphWork;
    // The glyph has been blended into the face by now, so its work bitmap is free for the layer.
    // Both images take their size from R, which lets the layer be placed at (0, 0).
    QRect layerRect = R;
    PrepareBitmap(work, layerRect);
    if (work.isNull())
        return;
    work.fill(FuchsiaPixel);
    {
        QPainter p(&work);
        p.setFont(font);
        p.setPen(textColour);
        // Transparent drawing is forced even for an opaque face; otherwise the layer could not be
        // told from the background it should leave visible.
        DrawCaption(p, caption, true, 0);
    }
    // Single and flat borders draw frame lines alone, so the caption on the layer survives, and
    // the frame wins where the two meet.
    DrawBorder(work, R);
    TPixelBuffer layer;
    TBitmapInfo layerInfo;
    GetBitmapBits(work, layer, layerInfo);
    const int ln = work.width() * work.height();
    FillAlpha(layer.data(), 255, ln);
    ClearColor(layer.data(), clFuchsia, ln);
    GetBitmapBits(bitmap, face, faceInfo);
    try {
        BlendImage(layer.data(), layerInfo, face.data(), faceInfo, 0, 0, clNone, 255);
    } catch (...) {
        SetBitmapBits(bitmap, face, faceInfo);
        throw;
    }
    SetBitmapBits(bitmap, face, faceInfo);
}

void TRichImageList::Draw(QPainter* canvas, const QRect& R)
{
    if (!canvas || !fBuf)
        return;
    // A face without width or height renders and draws nothing.
    if (R.width() <= 0 || R.height() <= 0)
        return;
    // The font and pen of the canvas matter on a miss alone; a later hit shows the face with those
    // of the first drawing.
    if (!CacheFind(*fBuf)) {
        CacheAdd(*fBuf);
        if (fBuf->Bit)
            DrawAll(*fBuf->Bit, canvas->font(), canvas->pen().color(), R);
    }
    const QImage* face = fBuf->Bit;
    if (!face || face->isNull())
        return;
    // An opaque face at full opacity needs nothing from the pixels below and is copied as it
    // stands.
    if (!Transparent() && fBlend == 255) {
        canvas->drawImage(R.topLeft(), *face);
        return;
    }
    if (fBlend == 0)
        return;

    QImage* target = nullptr;
    // The pixels below can be copied as a plain rectangle only while the painter does no more than
    // move. Under scaling or rotation the face goes through the painter's opacity.
    if (canvas->device() && canvas->device()->devType() == QInternal::Image &&
        canvas->deviceTransform().type() <= QTransform::TxTranslate) {
        target = static_cast<QImage*>(canvas->device());
        if (!IsDeviceBitmap(*target))
            target = nullptr;
    }
    if (!target) {
        canvas->save();
        // Multiplied with the opacity the painter already has: 0.5 on the canvas and a blend of
        // 128 give about 0.25.
        canvas->setOpacity(canvas->opacity() * fBlend / 255.0);
        canvas->drawImage(R.topLeft(), *face);
        canvas->restore();
        return;
    }

    // The pixels under the face, blended with the face byte for byte.
    QImage& back = Module().BackdropWork;
    // The copy works in device pixels, so the painter's translation has to be added to R's corner.
    const QPoint at = canvas->deviceTransform().map(R.topLeft());
    // Parts of the rectangle beyond the target's edge come back as zero pixels; they cause no harm
    // because drawing the result is clipped to the target.
    back = target->copy(QRect(at, R.size())).convertToFormat(QImage::Format_ARGB32);
    TPixelBuffer backPx, facePx;
    TBitmapInfo backInfo, faceInfo;
    GetBitmapBits(back, backPx, backInfo);
    try {
        // The blend takes the source as it is wherever the destination has no alpha, so without
        // this step the opacity would have no effect on such pixels.
        FillAlpha(backPx.data(), 255, int(backPx.size()));
        // The face is blended from a copy of its pixels, which leaves the cached bitmap unchanged
        // for the next drawing.
        GetBitmapBits(*face, facePx, faceInfo);
        BlendImage(facePx.data(), faceInfo, backPx.data(), backInfo, 0, 0, clNone, fBlend);
    } catch (...) {
        SetBitmapBits(back, backPx, backInfo);
        throw;
    }
    SetBitmapBits(back, backPx, backInfo);
    // Going back through the painter keeps its clip region and its own opacity in force.
    canvas->drawImage(R.topLeft(), back);
}
