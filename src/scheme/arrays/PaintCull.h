#pragma once

// Which objects a repaint has to visit. An object paints nothing unless it is in view (its
// IsInView, which its Paint asks first): its rectangle, or above the caption zoom its
// caption, meets the window's clip rectangle. The spatial index gives the objects whose
// rectangle meets the clip rectangle widened by how far the kind's captions can lie from
// their objects' rectangles, so that the repaint visits those in array order and paints the
// same picture as a walk over the whole array.
//
// How far captions reach is kept per kind: measured over the whole array once, then grown by
// the objects noted as changed (moved, caption moved or turned); rebuilt when the array was
// reordered or reloaded.
//
// User-interface thread only (BuildPaintIndexes hands work to threads of its own and waits for
// them).

#include "platform/core/Rounding.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/SchemObjTypes.h"
#include "schemdefs/SchemServices.h"

#include <vector>

struct TSchemArrayAccess;

// A paint that is no scheme window (a preview, a bench) as the questions below take a window:
// its zoom factor, scroll positions and clip rectangle; the rest of a window does nothing.
class TPaintView : public ISchemWindow
{
public:
    TPaintView(double scale, int horzPos, int vertPos, const TIntRect& clip)
        : fScale(scale), fHorzPos(horzPos), fVertPos(vertPos), fClip(clip)
    {}
    QObject* WindowObject() override { return nullptr; }
    int Scale() const override { return RoundHalfEven(fScale * 100); }
    float dScale() const override { return float(fScale); }
    int HorzPos() const override { return fHorzPos; }
    int VertPos() const override { return fVertPos; }
    TIntRect ClipR() const override { return fClip; }
    void Invalidate(const TIntRect&, bool) override {}
    void UpdateNow() override {}
    QImage* BackBuffer() override { return nullptr; }
    void ShowArea(const TIntRect&) override {}
    int FontDpi() const override { return 96; }
    void SetCursor(Qt::CursorShape) override {}
    TDevideLine& DevideLine() override { return fDevideLine; }
    void DrawDevideLine(int, int, int, int) override {}
    void PopupZBufMenu(int, TObjType) override {}

private:
    TDevideLine fDevideLine;
    double fScale;
    int fHorzPos;
    int fVertPos;
    TIntRect fClip;
};

// Array positions, ascending, of the objects of kind that can paint inside the window's clip
// rectangle; false when kind is not indexed or most of the array can be in view (the caller
// paints every object then).
bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out);
// The same, listing every candidate however many, and for each (inView[k] for out[k]) whether
// its rectangle is known to be in view, so that its own view test need not work it out
// (TPaintRun::SetKnownInView); inView is empty where nothing is known. With rows given, where
// the rectangles known to be in view lie up and down (rows[k] for out[k], empty with inView).
bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out,
    std::vector<char>& inView, std::vector<TFiledRows>* rows = nullptr);

// Array positions, ascending, of the objects of kind (hit on their captions only) whose caption
// can hold the point (px, py) of the scheme drawn at zoom factor s, in window pixels plus the
// scroll; false when kind is not indexed so (the caller asks every object then).
bool CaptionHitCandidates(
    TObjType kind, const TSchemArrayAccess& arr, double px, double py, double s, std::vector<int>& out);

// The spatial index over the complete arrays (BuildSpatialIndexes) and how far the captions of
// every kind but the labels reach, the long kinds measured on threads of their own meanwhile, so
// that the first paint that shows captions need not measure a whole loaded scheme. Both only
// read the arrays; every thread is done before this returns.
void BuildPaintIndexes();

// Whether the rectangle of every object of kind lies inside the window's clip rectangle at its
// place and zoom, so that every object's view test passes (kinds indexed by rectangle only).
bool WholeKindInView(TObjType kind, ISchemWindow& window);
