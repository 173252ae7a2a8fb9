#pragma once

// Copy and paste of scheme elements. The copy only records which selected elements to copy
// (the copy buffers of the object arrays) and the smallest origin among them; the paste asks
// the server for a copy of each element into the active network and contour, loads every
// copy into its array, selects it, and points the end nodes of the pasted pipes and channels
// at the copies of their nodes.
//
// User-interface thread only; every server call is synchronous.

#include "schemdefs/SchemObjTypes.h"

#include <QString>

#include <vector>

// The id of a copied element and the id of its copy (0 until a paste sets it).
struct TIdArr
{
    int Old = 0;
    int New = 0;
};

struct TCopyState
{
    std::vector<TIdArr> CopyIdMap;
    TRealPoint CopyOrigin;
    int CopyNetworkId = 0;
};

// The state of the last copy; it stays until the next copy.
TCopyState& CopyState();

// Lowers the origin to (X, Y), coordinate by coordinate; an unordered comparison (NaN)
// replaces it too.
void UpdateCopyOrigin(TRealPoint& origin, float X, float Y);
// The first entry of the old id gets the new id; nothing without one.
void SetNewId(std::vector<TIdArr>& map, int oldId, int newId);
// The new id of an old one; a negated old id gives the negated new id. The last matching
// entry wins; an id not in the map gives 0.
int GetNewId(const std::vector<TIdArr>& map, int id);
// The option text of the server's copy: "BaseNew=N, withLabels=1", at the point also
// ", inNewKoord=1, X=dx, Y=dy" (the differences rounded half to even), with the consumers'
// systems ", WithSystems=1".
QString PasteOptionText(int base, bool atPoint, TRealPoint pastePoint, TRealPoint origin, bool withSystems);

// Empties the copy buffers of the arrays that take part in a copy.
void ClearCopyBuffers();
// Copies the selected elements (of the active network, where the kind asks it) and unselects
// everything. The log tells how many were copied.
void CopyElements();
// Pastes the last copy, at PastePoint when atPoint, else at the elements' own coordinates.
// Answers the number of elements pasted; a failed server call ends the paste there and is
// rethrown.
int PasteElements(bool atPoint);
