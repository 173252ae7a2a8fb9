#pragma once

// TPolyPixObject: the base of every scheme object whose shape is a list of vertices (pipes,
// channels, lines and polygons, texts, labels, underlay objects and, through the captioned
// class, consumers, sources, valves, treatment facilities and cadastral plots). The vertices
// are kept relative to the origin, in scheme units, single precision. The class edits them
// with the mouse (add at either end, insert on the nearest edge, delete, drag, freehand
// drawing), rotates and resizes the shape, tests hits against the painted outline and copies
// a shape from one object to another of the same type. Painting is left to the leaves.

#include "scheme/objects/PixList.h"
#include "scheme/objects/SchemObject.h"

#include <QList>

#include <memory>
#include <span>
#include <QPoint>

class QPainter;
class QPainterPath;
class QPolygon;
class QRegion;

class TPolyPixObject : public TSchemObject
{
public:
    // The constraint of an added vertex.
    enum : quint8 { AddFree = 0, AddHorizontal = 1, AddVertical = 2 };

    TPolyPixObject();

    // -- properties ----------------------------------------------------------------------
    bool IsPolygon() const { return fIsPolygon; }
    // When changed: erase (when ready), store, repaint (when ready).
    void SetIsPolygon(bool Value);
    // Line width in scheme units.
    int Tol() const { return fTol; }
    // The largest thickness any line has been given in this process (it never falls back):
    // how far beyond its vertices a line's painting may spread.
    static int LargestTol();
    void SetTol(int Value);
    bool IsVisibleVertex() const { return fIsVisibleVertex; }
    void SetIsVisibleVertex(bool Value) { fIsVisibleVertex = Value; }
    int PixCount() const { return int(fPix.size()); }
    // A negative count gives 0; new vertices are (0, 0).
    void SetPixCount(int Value);
    // The size in percent while the shape is resized; 100 otherwise.
    double HSize() const;
    double VSize() const;
    void SetHSize(double Value);
    void SetVSize(double Value);
    const TPixList& Pix() const { return fPix; }

    // -- virtual operations added by the line classes ------------------------------------
    // Reverses the order of the vertices.
    virtual void ConvertPix();
    // Add a vertex at a press (client pixels X, Y); Tip AddFree, AddHorizontal, AddVertical.
    virtual void AddVertexToEnd(ISchemWindow* Sender, float X, float Y, quint8 Tip);
    virtual void AddVertexToBegin(ISchemWindow* Sender, float X, float Y, quint8 Tip);
    virtual void AddVertexInEdge(ISchemWindow* Sender, float X, float Y, quint8 Tip);
    // Copy the shape into ObjClipBoard; take it from there (same object type only).
    virtual void CopyObject();
    virtual void PastObject();
    // Index of the first vertex whose pick box holds the client point, -1 none.
    int InVertex(ISchemWindow* Sender, int X, int Y) override;

    // -- overrides -----------------------------------------------------------------------
    // Rotates fPix_temp to the absolute angle, keeping the top-left corner of the shape.
    void SetAngle(double Value) override;
    void SetInEdit(bool Value) override;
    void SetObjMode(TObjMode Value) override;
    void DoLButtonDown(ISchemWindow* Sender, TObjMessage Message) override;
    void DoMouseMove(ISchemWindow* Sender, TObjMessage Message) override;
    // By the editor operation: add at the end or the beginning (left alone free, with Shift
    // horizontal, with Ctrl vertical, other keys nothing), or insert on the nearest edge.
    void AddVertex(ISchemWindow* Sender, float X, float Y, quint8 Tip) override;
    // Its row gateway reads the vertices with the geometry; the kinds' own read the rest.
    const TSchemRowGateway& RowGateway() const override;
    void ScaleObjLeftPoint(float sX, float sY, TRealPoint LeftPoint) override;
    void Cancel() override;
    TRealPoint LeftPoint() override;
    TIntRect GetRect() override;
    QRegion GetRegion(double sc) override;
    bool HitTest(int X, int Y, int Scale) override;
    // Where the pixel (X, Y) stands against GetRegion(sc), told by arithmetic alone: a
    // polygon's pixels are always told; a line's pixels within a pixel of its band's edge (whose
    // outline GetRegion rounds to whole pixels) or near a join are Edge.
    enum class TShapeSide : quint8 { Inside, Outside, Edge };
    // True when the client point (X, Y) at scale sc lies surely outside a polyline's band,
    // told from the vertices as stored, without rounding them; false for polygons.
    bool FarFromBand(int X, int Y, double sc) const;
    TShapeSide ShapeSide(int X, int Y, double sc) const;
    bool HasVisibleVertices() const override { return fIsVisibleVertex; }

    // -- vertex operations ---------------------------------------------------------------
    // Vertex i relative to the origin, rounded; (0, 0) for an index out of range.
    QPoint GetVertex(int i) const;
    TRealPoint GetRVertex(int i) const;
    void UpdateVertex(int Ind, TRealPoint newP);
    void SetVertexArray(TPixList pts);
    // Read and write "XY" and "XYCount" of the current row. SaveXY re-bases the origin first
    // (never for pipe and section labels, whose first vertex is their anchor); any error
    // answers false.
    void LoadXY(TClientDataSet& ds, bool IsInteger = false);
    bool SaveXY(TClientDataSet& ds);
    // The smallest X and Y of the vertices become 0, the origin moves by the same amounts and
    // a caption is moved back so that it stays in place.
    void NormalizeOrigin();
    // Refuses a list of 2 vertices or fewer; CurVertex := -1 after a deletion.
    void DelVertex(int index);
    // X, Y: client point plus scroll; k: 100 / zoom percentage. A zero coordinate is kept.
    // Snaps to a near object when ParamSet.Privyazka is on.
    void MoveVertexTo(int index, int X, int Y, float k);
    void MoveVertexBy(int index, double dX, double dY);
    // Freehand drawing step at a scheme point.
    void AddPenPoint(float X, float Y);
    // Vertices := fPix_temp scaled by fHSize, fVSize percent about the origin.
    void ApplySize();
    void SavePixTemp();
    // The vertex marks; called by a leaf's Paint when the vertices are shown.
    void DrawVertices(QPainter& Cnv, int HorzPos, int VertPos, float Scale);
    // Direction of a text box (vertices 0, 1, 2) in degrees.
    double GetPixAngle() const;
    // The rectangles of the two objects meet; false on any error.
    bool Intersect(TSchemObject& aObj);
    // A vertex of this object lies in aObj's region (at the current scheme window's zoom).
    bool IntersectPoly(TSchemObject& aObj);

protected:
    VD_ROW_GATEWAY_ACCESS;

    ~TPolyPixObject() override;

    // The scheme point (relative to the origin) of a press at client point (X, Y).
    TRealPoint PressPoint(ISchemWindow* Sender, float X, float Y) const;
    // The press point of a vertex added after the last one: a constrained vertex (Tip
    // AddHorizontal or AddVertical) copies one coordinate of the last vertex; the first vertex
    // has none to copy and is taken where the press was.
    TRealPoint NextVertexPoint(ISchemWindow* Sender, float X, float Y, quint8 Tip) const;
    // After an added vertex: re-base, not ready, repaint.
    void AfterVertexAdded(bool repaint);
    // Erase when ready, repaint when ready (the setters of IsPolygon and Tol).
    void EraseIfReady();
    void RepaintIfReady();
    // A property setter's body: a changed value is stored between the two.
    template <class T> void ChangeShape(T& field, T value)
    {
        if (value == field)
            return;
        EraseIfReady();
        field = value;
        RepaintIfReady();
    }

    // The vertices in pixels at zoom sc (unscrolled), as GetRegion takes them.
    QPolygon RegionPoints(double sc) const;
    // A line's band at zoom sc as GetRegion fills it: polygons filled by the winding rule.
    QList<QPolygonF> BandPolygons(double sc) const;
    // The width of a line's band in pixels at zoom sc: at least 2.
    int BandWidth(double sc) const;
    // The shape saved when rotating or resizing began; nullptr when none was saved.
    TPixList* PixTemp() const;

    // The small fields first: they take the room left at the end of the base.
    bool fIsPolygon : 1 = true;
    bool fIsVisibleVertex : 1 = false;

private:
    // The saved shape and the size of an object being rotated or resized: made only for
    // those and kept beside the objects (fHasReshape), so that a loaded scheme does not carry
    // them per object.
    bool fHasReshape : 1 = false;
    struct TReshape;
    using TReshapeTable = TSideFields<TPolyPixObject, TReshape>;
    TReshape& Reshape();

protected:
    // Every thickness given to a line passes here.
    static void NoteTol(int tol);

    int fTol = 1;
    TPixList fPix; // the vertices, relative to the origin
};

// The vertices on the screen: each one plus the origin (xo, yo), scaled by s, less the scroll
// positions (h, v).
QPolygon PixScreenPoints(std::span<const TRealPoint> pix, double s, double xo, double yo, int h, int v);

// The pixels a painter path covers, for invalidating exactly what an outline painted.
QRegion PathRegion(const QPainterPath& path);
void InvalidateRegionOn(ISchemWindow* Form, const QRegion& r);
