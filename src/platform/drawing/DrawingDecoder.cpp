/*
 * Turns stored bytes into something that can be painted, or refuses them with a message for the
 * user. Decode maps the extension's position to a kind, limits the input size and then takes one
 * of two paths: BMP and JPEG become pixels held in a QImage, while DXF, HPGL and SVG become a
 * TCadDrawing that paints itself on each Draw. A picture's header is checked before its pixels are
 * decoded, and a drawing gets its budget before its reader runs. Painted and FitRect serve both
 * paths through the virtual Size and Draw.
 */
#include "platform/drawing/DrawingDecoder.h"

#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/cad/HpglReader.h"
#include "platform/raster/ImageHeaders.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The most bytes of one stored picture or drawing that are decoded.
constexpr qsizetype kMaxInputBytes = 64ll << 20;

// The error pointer is optional: when it is null the reason is dropped and the caller still
// returns its own empty result.
bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The sides are tested first, so the product stays small enough for qint64. Both limits matter:
// 16384 x 4096 at 4 bytes a pixel is exactly 256 MB and passes, while 16384 x 16384 has allowed
// sides but would need 1 GB.
bool SizeAccepted(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height * 4 <= kMaxPictureBytes;
}

// Holds pixels that are already decoded, so Draw only scales them. White goes under the image
// first so that transparent pixels show white, and the painter's state is restored because the
// smoothing hint is changed.
class TRasterPicture : public TDecodedPicture
{
public:
    TRasterPicture(TDrawingKind kind, QImage image) : fKind(kind), fImage(std::move(image)) {}
    TDrawingKind Kind() const override { return fKind; }
    QSize Size() const override { return fImage.size(); }
    void Draw(QPainter& p, const QRectF& target) const override
    {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.fillRect(target, Qt::white);
        p.drawImage(target, fImage);
        p.restore();
    }

private:
    TDrawingKind fKind;
    QImage fImage;
};

// Owns the parsed drawing and maps fSource, its extents with any margin added, onto the target at
// each Draw. Decode passes in only drawings whose extents are finite and not empty.
class TVectorPicture : public TDecodedPicture
{
public:
    TVectorPicture(TDrawingKind kind, std::unique_ptr<TCadDrawing> drawing) : fKind(kind), fDrawing(std::move(drawing))
    {
        // A drawing of one straight line has no width or no height: a margin makes it one.
        TCadExtents e = fDrawing->Extents();
        const double pad = std::max({e.Width(), e.Height(), 1.0}) / 50;
        if (e.Width() <= 0) {
            e.Left -= pad;
            e.Right += pad;
        }
        if (e.Height() <= 0) {
            e.Bottom -= pad;
            e.Top += pad;
        }
        fSource = e;
        const double longer = std::max(e.Width(), e.Height());
        // The margins above keep the longer side above zero, so the division is defined. A side of
        // 100 gives k = 2.56 and 256 pixels, 1000 stays as it is, and 10000 gives k = 0.4096 and
        // 4096 pixels.
        const double k = std::clamp(longer, 256.0, 4096.0) / longer;
        // A 10000 x 1 drawing would round to a height of 0 pixels, which FitRect takes for an
        // empty picture, so each side is at least 1.
        fSize = QSize(std::max(1, int(std::lround(e.Width() * k))), std::max(1, int(std::lround(e.Height() * k))));
    }
    TDrawingKind Kind() const override { return fKind; }
    QSize Size() const override { return fSize; }
    void Draw(QPainter& p, const QRectF& target) const override
    {
        p.fillRect(target, Qt::white);
        fDrawing->Draw(p, fSource, target, Qt::white);
    }

private:
    TDrawingKind fKind;
    std::unique_ptr<TCadDrawing> fDrawing;
    TCadExtents fSource;
    QSize fSize;
};

// A null image means failure, here as in DecodeJpeg, and Decode tests for just that. The header is
// parsed first so that an oversized picture is refused before Qt allocates its pixels.
QImage DecodeBmp(const QByteArray& bytes, QString* error)
{
    TBmpInfo info;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (ParseBmp(data, bytes.size(), info) != TBmpCheck::Ok) {
        Fail(error, QStringLiteral("файл не является точечным рисунком BMP"));
        return {};
    }
    if (!SizeAccepted(info.Width, info.Rows())) {
        Fail(error, QStringLiteral("рисунок слишком велик"));
        return {};
    }
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        Fail(error, QStringLiteral("ошибка в рисунке BMP"));
    return image;
}

QImage DecodeJpeg(const QByteArray& bytes, QString* error)
{
    TJpegInfo info;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Files of four colour components are refused with the same message as a damaged header.
    if (!ParseJpegHeader(data, bytes.size(), info) || info.Components == 4) {
        Fail(error, QStringLiteral("файл не является рисунком JPEG"));
        return {};
    }
    if (!SizeAccepted(info.Width, info.Height)) {
        Fail(error, QStringLiteral("рисунок слишком велик"));
        return {};
    }
    // QBuffer needs a pointer to a non-const array. The copy shares its data with bytes, and
    // reading does not detach it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Qt takes this limit in megabytes: 256 << 20 bytes shifted back gives 256.
    reader.setAllocationLimit(int(kMaxPictureBytes >> 20));
    QImage image = reader.read();
    if (image.isNull())
        Fail(error, QStringLiteral("ошибка в рисунке JPEG"));
    return image;
}

} // namespace

TDrawingKind DrawingKindAt(int position)
{
    if (position == 0)
        return TDrawingKind::Dxf;
    if (position == 1)
        return TDrawingKind::Dwg;
    if (position >= 2 && position <= 15)
        return TDrawingKind::Hpgl;
    if (position == 16 || position == 17)
        return TDrawingKind::Svg;
    if (position == 18)
        return TDrawingKind::Cgm;
    if (position == 19 || position == 21)
        return TDrawingKind::Jpeg;
    if (position == 20)
        return TDrawingKind::Bmp;
    return TDrawingKind::None;
}

// Dwg and Cgm count as drawings although Decode refuses them; only None, Jpeg and Bmp give false.
bool IsDrawingKind(TDrawingKind kind)
{
    switch (kind) {
    case TDrawingKind::Dxf:
    case TDrawingKind::Dwg:
    case TDrawingKind::Hpgl:
    case TDrawingKind::Svg:
    case TDrawingKind::Cgm:
        return true;
    default:
        return false;
    }
}

QImage DrawingPlaceholder(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A painter cannot be opened on an image without pixels.
    if (size.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = size.width(), h = size.height();
    // A sheet with a folded corner, a title block and a few drawn lines.
    const QRectF sheet(w * 0.14, h * 0.08, w * 0.72, h * 0.84);
    // All measures are shares of the size, so the picture keeps its layout at any scale. At 100 x
    // 100 the sheet runs from (14, 8) to (86, 92) and the fold is 18, which cuts the corner from
    // (68, 8) to (86, 26).
    const double fold = std::min(w, h) * 0.18;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    p.fillPath(outline, QColor(232, 240, 250));
    // Line widths follow the shorter side but never fall below one pixel, so small previews keep
    // their outline.
    p.setPen(QPen(QColor(40, 70, 130), std::max(1.0, std::min(w, h) / 35)));
    p.drawPath(outline);
    p.drawLine(QPointF(sheet.right() - fold, sheet.top()), QPointF(sheet.right() - fold, sheet.top() + fold));
    p.drawLine(QPointF(sheet.right() - fold, sheet.top() + fold), QPointF(sheet.right(), sheet.top() + fold));
    p.setPen(QPen(QColor(200, 40, 40), std::max(1.0, std::min(w, h) / 45)));
    // Both radii come from the sheet's width, which keeps this a circle on a sheet of any
    // proportions.
    p.drawEllipse(QPointF(sheet.left() + sheet.width() * 0.38, sheet.top() + sheet.height() * 0.4), sheet.width() * 0.2,
        sheet.width() * 0.2);
    p.drawLine(QPointF(sheet.left() + sheet.width() * 0.12, sheet.top() + sheet.height() * 0.7),
        QPointF(sheet.right() - sheet.width() * 0.12, sheet.top() + sheet.height() * 0.25));
    p.setPen(QPen(QColor(40, 70, 130), std::max(1.0, std::min(w, h) / 60)));
    p.drawRect(QRectF(sheet.left() + sheet.width() * 0.45, sheet.bottom() - sheet.height() * 0.16, sheet.width() * 0.55,
        sheet.height() * 0.16));
    return image;
}

// The size checks come before the choice by kind, so empty input reports missing data even for a
// format without a reader.
std::unique_ptr<TDecodedPicture> TDecodedPicture::Decode(const QByteArray& bytes, int position, QString* error)
{
    const TDrawingKind kind = DrawingKindAt(position);
    if (bytes.isEmpty()) {
        Fail(error, QStringLiteral("нет данных"));
        return nullptr;
    }
    if (bytes.size() > kMaxInputBytes) {
        Fail(error, QStringLiteral("файл слишком велик"));
        return nullptr;
    }
    switch (kind) {
    case TDrawingKind::Bmp:
    case TDrawingKind::Jpeg: {
        QImage image = kind == TDrawingKind::Bmp ? DecodeBmp(bytes, error) : DecodeJpeg(bytes, error);
        if (image.isNull())
            return nullptr;
        return std::make_unique<TRasterPicture>(kind, std::move(image));
    }
    case TDrawingKind::Dxf:
    case TDrawingKind::Hpgl:
    case TDrawingKind::Svg: {
        auto drawing = std::make_unique<TCadDrawing>();
        // The budget has to be in place before the reader runs, since it limits what the reader
        // may build up.
        drawing->Budget.MaxBytes = kMaxPictureDrawingBytes;
        drawing->Budget.MaxSteps = kMaxPictureDrawingSteps;
        // SVG has no reader function here and counts as read; SetSvg below loads it and reports
        // its own failure.
        const bool read = kind == TDrawingKind::Dxf ? ReadDxf(bytes, *drawing, error)
            : kind == TDrawingKind::Hpgl            ? ReadHpgl(bytes, *drawing, error)
                                                    : true;
        if (!read) {
            // A refused drawing may have taken its whole budget: the memory goes back to the
            // system at once, not only to the allocator.
            drawing.reset();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            return nullptr;
        }
        if (kind == TDrawingKind::Svg && !drawing->SetSvg(bytes)) {
            Fail(error, QStringLiteral("ошибка в файле SVG"));
            return nullptr;
        }
        const TCadExtents& e = drawing->Extents();
        // Width and height are tested as well as the edges, because the difference of two huge
        // finite edges can overflow to infinity. TVectorPicture divides by these sizes and rounds
        // them to int.
        const bool finite = std::isfinite(e.Left) && std::isfinite(e.Right) && std::isfinite(e.Top) &&
            std::isfinite(e.Bottom) && std::isfinite(e.Width()) && std::isfinite(e.Height());
        // An SVG is exempt from the test for primitives and is judged by its extents alone.
        if ((!drawing->IsSvg() && drawing->Prims.empty()) || e.IsEmpty() || !finite) {
            Fail(error, QStringLiteral("в чертеже нечего показать"));
            return nullptr;
        }
        return std::make_unique<TVectorPicture>(kind, std::move(drawing));
    }
    case TDrawingKind::Dwg:
    case TDrawingKind::Cgm:
        Fail(error, QStringLiteral("чертежи этого формата не показываются"));
        return nullptr;
    case TDrawingKind::None:
        break;
    }
    Fail(error, QStringLiteral("формат не поддерживается"));
    return nullptr;
}

// With fit the picture is drawn into the centred rectangle and the rest keeps the white fill;
// without it the picture is stretched over the whole image.
QImage TDecodedPicture::Painted(QSize size, bool fit) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (size.isEmpty())
        return image;
    QPainter p(&image);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    Draw(p, fit ? FitRect(whole) : whole);
    return image;
}

// The smaller of the two ratios is the largest scale at which both sides still fit. A 200 x 100
// picture in a 100 x 100 area gets k = min(0.5, 1) = 0.5 and lands at (0, 25) with size 100 x 50.
// An empty picture or area returns the area unchanged, which also avoids dividing by zero.
QRectF TDecodedPicture::FitRect(const QRectF& area) const
{
    const QSize own = Size();
    if (own.isEmpty() || area.isEmpty())
        return area;
    const double k = std::min(area.width() / own.width(), area.height() / own.height());
    const QSizeF s(own.width() * k, own.height() * k);
    return QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
}
