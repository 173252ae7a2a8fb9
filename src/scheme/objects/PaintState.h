#pragma once

// Painter state for the paint paths that run once per object of a loaded scheme (a town has a
// hundred thousand consumers and pipes). QPainter::save and restore copy the painter's whole
// state (pens, brushes, fonts, transforms, clip) on every call, and a painter that is handed a
// pen or brush other than its own works it up again at the next drawing. So the outline of a
// consumer, the ellipse of a node and the line of a pipe or channel are drawn with a pen and a
// brush kept from one object to the next, and are left on the painter afterwards: such a Paint
// puts back the composition mode it found but leaves the pen and the brush it drew with. The
// next object of the same kind sets its own before drawing; whoever paints a run of objects on
// one painter keeps its state around the run (the arrays' PaintAll does, per kind).
//
// A run is kept per thread: the scheme window may paint bands of its picture on several
// threads at once, each with its own painter (PaintBands.h).

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <optional>

#include "schemdefs/SchemObjTypes.h"

class QPolygon;

// The last pen asked for, made again only when something in it changed. The reference is
// good until the next call.
class TPenCache
{
public:
    const QPen& Pen(const QColor& color, int width, Qt::PenStyle style, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
        qreal miterLimit)
    {
        if (!fValid || color != fColor || width != fWidth || style != fStyle || cap != fCap || join != fJoin ||
            miterLimit != fMiter) {
            fPen = QPen(QBrush(color), width, style, cap, join);
            fPen.setMiterLimit(miterLimit);
            fColor = color;
            fWidth = width;
            fStyle = style;
            fCap = cap;
            fJoin = join;
            fMiter = miterLimit;
            fValid = true;
        }
        return fPen;
    }

    // As QPen(color, width, style) makes it: square caps, bevel joins, miter limit 2.
    const QPen& Pen(const QColor& color, int width, Qt::PenStyle style = Qt::SolidLine)
    {
        return Pen(color, width, style, Qt::SquareCap, Qt::BevelJoin, 2.0);
    }

private:
    QPen fPen;
    QColor fColor;
    int fWidth = 0;
    Qt::PenStyle fStyle = Qt::SolidLine;
    Qt::PenCapStyle fCap = Qt::SquareCap;
    Qt::PenJoinStyle fJoin = Qt::BevelJoin;
    qreal fMiter = 2.0;
    bool fValid = false;
};

// The last solid brush asked for, the same brush as long as its colour stays.
class TBrushCache
{
public:
    const QBrush& Brush(const QColor& color)
    {
        if (!fValid || color != fColor) {
            fBrush = QBrush(color);
            fColor = color;
            fValid = true;
        }
        return fBrush;
    }

private:
    QBrush fBrush;
    QColor fColor;
    bool fValid = false;
};

// Whether objects are drawn in their cheap forms where those give the very same pixels (a
// small outlined rectangle as two fills, written straight into the picture during a run). On
// by default; comparisons of the two forms switch it off.
void SetSmallFormsEnabled(bool on);
bool SmallFormsEnabled();
// How many objects were drawn in a cheap form, since the start; a cheap form drawn elsewhere
// counts itself.
quint64 SmallFormsDrawn();
void CountSmallFormDrawn();

// A run of objects painted onto one painter (the arrays' PaintAll opens one per kind). While
// it lasts, the cheap forms may write the pixels of their fills straight into the painter's
// image, where the painter would write the same: an image of 32-bit pixels, clipped to no more
// than one rectangle. Runs do not nest.
class TPaintRun
{
public:
    explicit TPaintRun(QPainter& p);
    ~TPaintRun();
    TPaintRun(const TPaintRun&) = delete;
    TPaintRun& operator=(const TPaintRun&) = delete;

    // The run open on p; nullptr when none is.
    static TPaintRun* On(const QPainter& p);
    // Whether the run's painter is in the state the run started with (no transform,
    // source-over, opacity 1), in which the run writes into its picture what the painter would.
    bool Plain() const;
    // Fills r with an opaque colour as fillRect does, where Plain said yes and nothing changed
    // the painter since.
    void FillPlain(const QRect& r, QRgb opaque);
    // Draws a polyline as the painter's thin-line drawing does with an opaque solid pen one
    // pixel wide and square caps, in the run's painter state at its start (no pixel for a line
    // whose points all lie on one pixel); false when the points or the painter ask for the
    // painter (an end outside the picture, a closed or a one-point line).
    bool ThinPolyline(const QPolygon& pts, QRgb opaque);

    // The caller found the rectangle of every object of kind inside the clip rectangle at this
    // place and zoom: their view test (TSchemObject::IsInView) answers yes without working
    // out their rectangles, for the rest of the run.
    void SetAllInView(TObjType kind, int horzPos, int vertPos, const TIntRect& clip, float scale);
    // Whether the view test of an object of kind at this place and zoom is known to pass.
    static bool AllInView(TObjType kind, int horzPos, int vertPos, const TIntRect& clip, float scale)
    {
        const TPaintRun* r = CurrentRun();
        return r && r->fAllInView && *r->fAllInView == TView {kind, horzPos, vertPos, clip, scale};
    }

    // The caller found obj's rectangle, as the spatial index filed it, in view at the place
    // and zoom it paints obj at: obj's view test answers yes without working out its
    // rectangle. One object at a time; nullptr forgets it.
    static void SetKnownInView(const void* obj)
    {
        if (gRun)
            gRun->fKnownInView = obj;
    }
    static bool KnownInView(const void* obj) { return gRun && obj && gRun->fKnownInView == obj; }

private:
    static const TPaintRun* CurrentRun();
    // The run under way on this thread (the outermost one); inline, as every object's view
    // test asks it.
    static inline thread_local TPaintRun* gRun = nullptr;
    const void* fKnownInView = nullptr;

    QPainter* fPainter = nullptr;
    uchar* fBits = nullptr;
    qsizetype fStride = 0;
    QRect fImageRect;
    QRect fClip;
    bool fClipped = false;
    // The kind, place and zoom at which every object of the kind is known to be in view.
    struct TView
    {
        TObjType Kind;
        int Horz;
        int Vert;
        TIntRect Clip;
        float Scale;
        bool operator==(const TView&) const = default;
    };
    std::optional<TView> fAllInView;
};

// An outlined and filled polygon that is a rectangle along the axes (its four corners in order)
// drawn with an opaque one-pixel pen and an opaque brush: the outline's pixels and the inside's,
// as drawPolygon sets them, filled without a pen. True when drawn; false when the points form no
// such rectangle or the painter is in a state the fills would not match (the caller draws the
// polygon then).
bool DrawOutlinedRect(QPainter& p, const QPolygon& pts, const QColor& pen, const QColor& brush);

// A polyline of an opaque colour drawn with a solid pen one pixel wide and square caps, as
// drawPolyline draws it with such a pen: the same pixels written straight into the picture
// during a run. True when drawn; false when the caller is to draw it with the painter.
bool DrawThinPolyline(QPainter& p, const QPolygon& pts, const QColor& color);
