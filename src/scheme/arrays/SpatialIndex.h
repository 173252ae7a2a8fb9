#pragma once

// A grid index over the objects of the scheme's arrays, kept beside them to answer "which
// objects can lie at this point" and "which origins lie near this point" without visiting
// every object. It only narrows the choice: the callers still run the objects' own tests on
// the candidates, in array order, so that they get the same answers as a scan of the whole
// array.
//
// Kinds whose objects are hit inside their rectangle (SchemArrayHitsInRect) are indexed by
// rectangle and by origin; kinds hit within a known reach of their origin
// (SchemArrayHitsBesideOrigin) by origin only; kinds hit on their captions
// (SchemArrayHitsOnCaption) by rectangle, for the repaints, and by their captions' anchors
// (origin plus caption offset). For the others, and for a question the kind is not indexed
// for, the index answers false and the caller scans.
//
// The index of a kind follows the changes at the first question after them: elements taken
// out of the array or appended to it, and the objects noted as changed (SchemGeometryNotesSince:
// moved, reloaded, repainted after a change of look) are refiled one by one; an object whose
// place did not change is left where it is. It is rebuilt whole when that cannot be done: the
// array reordered (TSchemObjectsArr::Reorders), the notes lost, a candidate's slot no longer
// holding the object it held, or InvalidateSpatialIndex called (loads, sorting, clearing).
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

struct TSchemArrayAccess;

// Makes every kind's index out of date.
void InvalidateSpatialIndex();

// Builds the index of every kind indexed by rectangle that is not up to date, the kinds side
// by side on other threads; returns when all are built. A load calls it once its arrays are
// complete, so that the first paint does not build them one after another.
void BuildSpatialIndexes();

// Runs work(kind, arr) for every kind listed, reading the arrays only: the arrays of 8192
// elements or more each on a thread of its own, the others on this thread, after meanwhile()
// has run here; returns when every thread is done (the first failure thrown again then).
void ForKindsOnThreads(const std::vector<std::pair<TObjType, const TSchemArrayAccess*>>& kinds,
    const std::function<void(TObjType, const TSchemArrayAccess&)>& work, const std::function<void()>& meanwhile = {});

// Switches the index on or off (off: every question answers false, the callers scan). On by
// default; comparisons and benchmarks switch it.
void SetSpatialIndexEnabled(bool on);
bool SpatialIndexEnabled();

// How many times an index of a kind was built whole, since the start.
quint64 SpatialIndexBuilds();
// From how many slots a question is answered in pieces on several threads; 0 puts back the
// default.
void SetSpatialPiecesFrom(std::size_t n);

// Array indexes, ascending, of the objects of kind whose rectangle (GetRect, scheme units)
// widened by one unit meets the box [x1, x2] x [y1, y2]. False when kind is not indexed.
bool SpatialRectCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out);
// The same, giving up (over true, out empty) once more than limit objects are found (each
// counted once, however many cells hold it): for callers to whom a scan is cheaper than a long
// list.
bool SpatialRectCandidatesUpTo(
    TObjType kind, double x1, double y1, double x2, double y2, std::size_t limit, std::vector<int>& out, bool& over);

// A window's zoom factor, scroll positions and clip rectangle, as its objects' view test
// (TSchemObject::IsInView) takes them.
struct TScreenView
{
    float Scale = 1;
    int HorzPos = 0;
    int VertPos = 0;
    TIntRect Clip;
};
// The top and bottom (scheme units) of a listed object's rectangle as filed.
struct TFiledRows
{
    int Top;
    int Bottom;
};
// SpatialRectCandidatesUpTo, and with view given, for each object listed (inView[k] for
// out[k]) whether its rectangle passes the view test at view: those need not test themselves;
// with rows given too, where those lie up and down (rows[k], meaningful where inView[k] is).
bool SpatialViewCandidatesUpTo(TObjType kind, double x1, double y1, double x2, double y2, std::size_t limit,
    std::vector<int>& out, bool& over, const TScreenView* view, std::vector<char>* inView,
    std::vector<TFiledRows>* rows = nullptr);

// Array indexes, ascending, of the objects of kind whose origin (Xo, Yo) lies in the box
// [x1, x2] x [y1, y2], edges included. False when kind is not indexed by origin.
bool SpatialOriginCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out);

// Array indexes, ascending, of the objects of kind whose caption anchor (origin plus caption
// offset, kept in single precision) lies in the box [x1, x2] x [y1, y2], edges included. False
// when kind is not indexed by caption anchor.
bool SpatialAnchorCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out);

// A box (scheme units) holding the rectangle of every object of kind: false when kind is not
// indexed by rectangle or an object has none. An empty array gives an inverted box.
bool SpatialRectBounds(TObjType kind, TIntRect& bounds);
