#pragma once

// The captioned scheme objects: TCapPolyPixObject (consumers, sources, valves, treatment
// facilities, cadastral plots) and TCapFixedObject (chambers, nodes, regulators, washers,
// jumpers, water wells, meters, drop wells, geodetic marks). A caption is a text at an
// offset from the origin, optionally rotated, in the label font of the object's type; it
// shrinks with the zoom down to a threshold, is capped at the font's largest height on the
// screen (not in print) and is moved with the right mouse button. Both classes offer it to
// the rest of the client through ICapObject.
//
// The caption behaves the same over either geometry, so it is written once, as TCaptioned
// over the geometry class; the two named classes are its only instances.

#include "scheme/objects/FixedObject.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemAppearance.h"

#include <QString>

template <class TBase> class TCaptioned : public TBase, public ICapObject
{
public:
    TCaptioned();

    // -- virtual operations added by the captioned classes --------------------------------
    // The caption's screen rectangle in a window, with a 5-pixel margin on every side.
    virtual void GetCapScreenRect(int HorzPos, int VertPos, TIntRect& R, float Scale);
    // Stores the text (erasing and repainting only while an object is edited) and measures it.
    void SetCaption(const QString& Value) override;

    // -- ICapObject ----------------------------------------------------------------------
    void SetxCap(double Value) override;
    void SetyCap(double Value) override;
    void SetCapAngle(qint16 Value) override;
    QString GetCaption() const override { return fCap; }
    double GetxCap() const override { return fXcap; }
    double GetyCap() const override { return fYcap; }
    qint16 GetCapAngle() const override { return fCapAngle; }

    bool CapVis() const { return fCapVis; }
    void SetCapVis(bool v) { fCapVis = v; }
    const TRealRect& CapRect() const
    {
        MeasureIfStale();
        return fCapRect;
    }
    const TRealRect& CapMaxRect() const
    {
        MeasureIfStale();
        return fCapMaxRect;
    }

    // -- overrides -----------------------------------------------------------------------
    // The object, or above zoom 0.6 its caption, meets the clip rectangle.
    bool IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale) override;
    // The object's area and the caption's.
    void InvalidateOnForm(ISchemWindow* Form) override;
    // A right-button drag in the move mode moves the caption; other moves go to the geometry
    // class (a line object first clears its caption on a left-button drag).
    void DoMouseMove(ISchemWindow* Sender, TObjMessage Message) override;

    // -- caption operations ----------------------------------------------------------------
    // Draws the caption; leaves call it from Paint with MinScale 0.6.
    void PaintCaption(QPainter& Cnv, int HorzPos, double MinScale, TObjPaintMode ObjPaintMode, const TIntRect& ClipR,
        int VertPos, float Scale);
    // PaintCaption at once in every scheme window but Sender (screen mode, MinScale 0.6).
    void PaintCaptionAllWindows(ISchemWindow* Sender);
    // InvalidateCaption in Sender, or with nullptr in every scheme window.
    void ClearCaption(ISchemWindow* Sender);
    void InvalidateCaption(ISchemWindow* Form);
    // The caption's text or angle changed: fCapRect (normal height) and fCapMaxRect (largest
    // height) are measured again when next asked for. Measuring takes fonts, and a loaded
    // scheme has far more captions than are ever shown or tested.
    void MeasureCaption() { fCapStale = true; }
    // Draws the text at (X, Y) with the painter's font and pen, rotated by Angle degrees
    // counter-clockwise about that point, so that the rotated text lies in the box that
    // MeasureCaption gives.
    static void DrawCapText(QPainter& Cnv, int X, int Angle, int Y, const QString& text);

protected:
    ~TCaptioned() override;

private:
    void MeasureIfStale() const;

    // The fields stand largest first, the small ones packed together at the end: a town holds
    // hundreds of thousands of captioned objects, and padding between them would cost each a
    // block size of its pool.
protected:
    QString fCap;
    double fXcap = -10;
    double fYcap = -10;

private:
    mutable TRealRect fCapRect;
    mutable TRealRect fCapMaxRect;

protected:
    qint16 fCapAngle = 0;
    bool fCapVis = true;

private:
    mutable bool fCapStale = true;
};

extern template class TCaptioned<TPolyPixObject>;
extern template class TCaptioned<TFixedObject>;

class TCapPolyPixObject : public TCaptioned<TPolyPixObject>
{
public:
    TCapPolyPixObject();

protected:
    ~TCapPolyPixObject() override;
};

class TCapFixedObject : public TCaptioned<TFixedObject>
{
public:
    TCapFixedObject();

protected:
    ~TCapFixedObject() override;
};
