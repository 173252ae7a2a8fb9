#pragma once

// Operations over every object array of the scheme at once: painting in the fixed bottom-to-
// top order, offering a mouse message to the object under the cursor, selection by frame or
// by a server answer, clearing, sorting, moving the operation buffer, and finding the object
// at a point or near a vertex. Each routine visits the arrays by kind (through the array
// registry) in its own fixed order and skips kinds that have no registered array.
//
// The order in which the arrays are visited, and the conditions under which an array takes
// part (the active network kind and id, the editor mode, the layer lock), are what these
// routines are about; the per-array work is TSchemObjectsArr's.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <QString>

#include <vector>

class ISchemWindow;
class QPainter;
class TClientDataSet;
struct TObjMessage;

// Offers a mouse message to the objects, array by array in the dispatch order, each array
// from its last element down; stops once the message's Result is non-zero. In the delete
// mode an object its handler left deleted leaves its array (consumers, boiler houses and
// CTPs never do).
void DispatchToObjects(ISchemWindow* Window, TObjMessage& Message);
// Whether the scheme windows show objects of the kind in the active network (pipe labels
// whatever the user's switch of them says).
bool KindShownNow(TObjType kind);

// Paints every array whose condition holds, in the paint order, onto Cnv with the window's
// zoom, scroll positions and clip rectangle. Of an indexed kind only the objects that can be
// in view are visited (PaintCull.h); the picture is the same.
void PaintAll(ISchemWindow* Window, QPainter& Cnv);

// Selects the objects inside the rectangle (scheme units, corners in any order) of every kind
// whose SelObjects row is selected, then refills the operation buffers.
void SelectInFrame(int X1, int Y1, int X2, int Y2);

// Selects the objects a server answer lists (fields "Tip" and "Id"), then redraws the scheme
// windows, also when reading fails (the error propagates). The data set is left open.
void SelectFromDataset(TClientDataSet& DataSet);

// Unselects everything and empties the operation buffers, then RefreshSchemForms.
void UnSelectAll();

// True as soon as one array has a selected element.
bool IsAnySelected();

// Whether the object of that server type code and id is selected; false for codes without an
// answer.
bool IsObjectSelected(int Id, int Code);

// Per-array Clear, ClearOper, FillOpers, Sort on all arrays. ClearOpersAll also empties the
// underlay operation lists; FillOpersAll runs ClearOpersAll first.
void ClearAll();
void ClearOpersAll();
void FillOpersAll();
void SortAll();

// Moves every array's operation elements by (dX, dY) scheme units.
void OffsetAll(float dX, float dY);

// P := the smallest origin coordinates over all operation elements; a coordinate that no
// element lowered becomes -1.
void GetMinOperPoint(TRealPoint& P);

// Repaints the drawing area of every open scheme window at once.
void RefreshSchemForms();

// The object at scheme point (X, Y) to which a pipe end of network NetworkId can attach.
// IdText := empty and Index := -1 first; on a hit Code := its server type code, IdText := its
// id in decimal, Index := its array index. Code is left unchanged when nothing is found.
void FindUselAt(int X, int Y, int NetworkId, int& Code, QString& IdText, int& Index);

// Snapping of a vertex being placed at (X, Y) for an object of Kind at array index Exclude:
// true with the snapping point in (NX, NY).
bool FindNearObject(TObjType Kind, int Exclude, float X, float Y, float& NX, float& NY);

// Draws Text at (X, Y) turned by Angle degrees (counter-clockwise), on a transparent
// background; with Angle 0 straight.
void TextOutAngle(QPainter& Canvas, int X, int Y, const QString& Text, double Angle);

// -- orders -------------------------------------------------------------------------------
// The kinds that take part in painting and in the dispatch under the active network and the
// settings, in their order (the conditions applied; kinds without an array included).
std::vector<TObjType> PaintKinds();
std::vector<TObjType> DispatchKinds();
