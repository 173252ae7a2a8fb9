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
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <vector>

class ISchemWindow;
struct TSchemArrayAccess;

// Array positions, ascending, of the objects of kind that can paint inside the window's clip
// rectangle; false when kind is not indexed or most of the array can be in view (the caller
// paints every object then).
bool PaintCandidates(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, std::vector<int>& out);

// Array positions, ascending, of the objects of kind (hit on their captions only) whose caption
// can hold the point (px, py) of the scheme drawn at zoom factor s, in window pixels plus the
// scroll; false when kind is not indexed so (the caller asks every object then).
bool CaptionHitCandidates(
    TObjType kind, const TSchemArrayAccess& arr, double px, double py, double s, std::vector<int>& out);

// Whether the rectangle of every object of kind lies inside the window's clip rectangle at its
// place and zoom, so that every object's view test passes (kinds indexed by rectangle only).
bool WholeKindInView(TObjType kind, ISchemWindow& window);
