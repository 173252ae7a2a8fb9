#pragma once
// Pictures and drawings stored as bytes (images attached to passports, drawings kept by the
// server): the bytes and their file type in, a picture to paint out.
//
// The type is the position of the file's extension in the shared list of 22 drawing and image
// extensions, looked up exactly in lower case:
//   0 ".dxf"            DXF drawing (platform/cad)
//   1 ".dwg"            DWG drawing: no reader here, stored and listed only
//   2..15 ".plt" ... ".spl"  HPGL plot (platform/cad)
//   16 ".svg", 17 ".svgz"   SVG document (QSvgRenderer; compressed documents too)
//   18 ".cgm"           CGM drawing: no reader here, stored and listed only
//   19 ".jpg", 21 ".jpeg"   JPEG picture
//   20 ".bmp"           Windows bitmap
// Any other position (-1 for an extension that is not listed) has no reader.
//
// The bytes come from outside: every header, size and count is checked against the bytes
// given, and bytes that do not decode give no picture (never a crash). User-interface thread
// only (the drawings paint through QPainter).

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <memory>

class QPainter;

enum class TDrawingKind { None, Dxf, Dwg, Hpgl, Svg, Cgm, Jpeg, Bmp };

// The kind of the extension at `position` of the shared list; None outside it.
TDrawingKind DrawingKindAt(int position);
// Drawing files (DXF, DWG, HPGL, SVG, CGM): their previews in lists are the drawing picture.
bool IsDrawingKind(TDrawingKind kind);

// The fixed picture that stands for any drawing file in lists of previews, `size` pixels.
QImage DrawingPlaceholder(QSize size);

class TDecodedPicture
{
public:
    virtual ~TDecodedPicture() = default;

    // The picture of `bytes` of the type at `position`; nullptr when the type has no reader here
    // (DWG, CGM, unlisted) or the bytes do not decode, with the reason in error.
    static std::unique_ptr<TDecodedPicture> Decode(const QByteArray& bytes, int position, QString* error = nullptr);

    virtual TDrawingKind Kind() const = 0;
    // The picture's own size in pixels: a picture's pixels; a drawing's extents at one pixel to
    // the drawing unit, scaled so that its longer side lies between 256 and 4096 pixels.
    virtual QSize Size() const = 0;
    // Draws the whole picture stretched into `target` (painter coordinates), on white.
    virtual void Draw(QPainter& p, const QRectF& target) const = 0;

    // The picture stretched over the whole of `size` (the previews of pictures in lists).
    QImage Stretched(QSize size) const { return Painted(size, false); }
    // The picture at its proportions, centred in `size`, on white.
    QImage Fitted(QSize size) const { return Painted(size, true); }
    // The rectangle of Size()'s proportions centred in `area`, as large as fits.
    QRectF FitRect(const QRectF& area) const;

private:
    QImage Painted(QSize size, bool fit) const;
};

// The longest side of a picture that is decoded (pixels); a larger one is refused.
constexpr int kMaxPictureSide = 16384;
// The most bytes a picture's decoded pixels may take.
constexpr qint64 kMaxPictureBytes = 256ll << 20;
// The budget of a stored drawing (DXF, HPGL): a passport decodes it as it opens, so it is read
// within a small part of a second or refused, whatever a few bytes of the file expand to.
constexpr std::size_t kMaxPictureDrawingBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxPictureDrawingSteps = 1'000'000;
