#pragma once

// TLine: a drawing object of the scheme ("Линия/Полигон"), an open polyline or a closed,
// filled polygon with a line width, a line style and rounded or square ends. It carries no
// network data. The width is the inherited Tol (scheme units); a polyline is drawn in the
// background colour, a polygon is filled with it and outlined in the border colour.

#include "scheme/objects/PolyPixObject.h"

#include <QPen>

class TLine : public TPolyPixObject
{
public:
    // Line styles as stored in "Vid".
    enum : quint8 { ltSolid = 0, ltDot = 1, ltDash = 2, ltDashDot = 3, ltDashDotDot = 4 };

    TLine();

    quint8 LineType() const { return fLineType; }
    // When changed: erase (when ready), store, repaint (when ready).
    void SetLineType(quint8 Value);
    bool IsRoundEnd() const { return fIsRounded; }
    void SetIsRoundEnd(bool Value);

    void SetInEdit(bool Value) override;
    void InvalidateOnForm(ISchemWindow* Form) override;
    VD_ROW_GATEWAY;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;

    // The pen width in pixels of a line Tol wide at the zoom: never below one pixel.
    static int PenWidth(int Tol, double Scale);
    // The geometric pen of a style, width and colour with rounded or square ends.
    static QPen MakePen(const QColor& color, int width, quint8 lineType, bool rounded);

protected:
    ~TLine() override;

    quint8 fLineType = ltSolid;
    bool fIsRounded = false;
};
