#pragma once
// Leaf stand-ins for the line, fixed-size and captioned classes (they only paint), a label
// font and colour service, and a helper that finds what was drawn on a window's image.

#include "SchemTestKit.h"

#include "scheme/objects/CapObject.h"
#include "scheme/objects/SchemAppearance.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>

#include <map>

// Paints the outline in its border colour (XOR while rubber-banding) and the vertex marks when
// they are shown.
template <class TBase> class TShapeT : public TBase
{
public:
    explicit TShapeT(TObjType type = obLine) { this->fObjType = type; }

    bool Paint(QPainter& p, float Scale, int HorzPos, int VertPos, const TIntRect&, TObjPaintMode) override
    {
        ++Paints;
        p.save();
        if (this->fXorPaint)
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(ColorToQColor(this->fColBorder));
        QPolygon poly;
        for (const TRealPoint& v : this->fPix)
            poly << QPoint(
                RoundHalfEven((this->fXo + v.X) * Scale) - HorzPos, RoundHalfEven((this->fYo + v.Y) * Scale) - VertPos);
        if (this->fIsPolygon)
            p.drawPolygon(poly);
        else
            p.drawPolyline(poly);
        p.restore();
        if (this->fIsVisibleVertex)
            this->DrawVertices(p, HorzPos, VertPos, Scale);
        return true;
    }

    using TBase::NormalizeOrigin;
    int Paints = 0;

protected:
    ~TShapeT() override = default;
};

using TShape = TShapeT<TPolyPixObject>;

// A captioned line object that paints only its caption.
class TCapShape : public TCapPolyPixObject
{
public:
    explicit TCapShape(TObjType type = obPotr) { fObjType = type; }
    bool Paint(QPainter& p, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode mode) override
    {
        PaintCaption(p, HorzPos, 0.6, mode, ClipR, VertPos, Scale);
        return true;
    }
    void SetCaption(const QString& v) override
    {
        ++CaptionSets;
        TCapPolyPixObject::SetCaption(v);
    }
    int CaptionSets = 0;

protected:
    ~TCapShape() override = default;
};

// A captioned fixed-size object that paints only its caption.
class TCapBox : public TCapFixedObject
{
public:
    explicit TCapBox(TObjType type = obTKam) { fObjType = type; }
    bool Paint(QPainter& p, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode mode) override
    {
        ++Paints;
        PaintCaption(p, HorzPos, 0.6, mode, ClipR, VertPos, Scale);
        return true;
    }
    int Paints = 0;

protected:
    ~TCapBox() override = default;
};

// Label fonts by type and the colour table, registered for the life of the object.
class TFakeAppearance : public ISchemAppearance
{
public:
    TFakeAppearance() { RegisterService<ISchemAppearance>(this); }
    ~TFakeAppearance() override { RegisterService<ISchemAppearance>(nullptr); }
    TObjFont ObjFont(TObjType type) override { return Fonts[type]; }
    TColor ElementColor(const QString& element, int pos) override
    {
        const auto it = Colors.find({element, pos});
        return it == Colors.end() ? 0 : it->second;
    }
    std::map<TObjType, TObjFont> Fonts;
    std::map<std::pair<QString, int>, TColor> Colors;
};

// The bounding rectangle of the pixels that differ from white; a null rectangle when none.
inline QRect InkRect(const QImage& img)
{
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// The colours of the pixels that differ from white.
inline QList<QRgb> InkColours(const QImage& img)
{
    QList<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (c != qRgb(255, 255, 255) && !out.contains(c))
                out << c;
        }
    return out;
}
