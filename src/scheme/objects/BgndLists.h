#pragma once

// The eleven lists of underlay objects (by underlay kind, 0 to 10) and their operation lists.
// The lists hold the objects of the open drawing of the vector underlay: they are emptied
// before every scheme load and at the start-up (ClearUnderlayLists) and filled again from the
// open drawing the next time they are used (EnsureUnderlayLists), and whenever a drawing file
// becomes current. Each list holds a reference to its objects; KillMe gives it back.
//
// User-interface thread only.

#include <QList>
#include <QString>

#include <array>

class ISchemWindow;
class QPainter;
class TBgndObj;
struct TObjMessage;

constexpr int kBgndListCount = 11;
// The lists that the captions search (buildings) and the MUID alignment of pipes use.
constexpr int kBgndBuildings = 5;
constexpr int kBgndSections = 6;

extern std::array<QList<TBgndObj*>, kBgndListCount> BgndObjs;
extern std::array<QList<TBgndObj*>, kBgndListCount> BgndOperObjs;

// Appends a new object to list n, which keeps the reference it was created with, and numbers
// it with its index.
void AddUnderlayObject(int n, TBgndObj* obj);
// Releases every underlay object and empties the lists and the operation lists; the lists
// are filled again from the open drawing when next used.
void ClearUnderlayLists();
// Empties only the operation lists.
void ClearUnderlayOperLists();
// Fills the lists from the open drawing when they were emptied since.
void EnsureUnderlayLists();
// Marks the lists for filling from the open drawing (the drawing or its placement changed).
void InvalidateUnderlayLists();

// Paints every list onto the window's canvas (0 to 10, each from its first object).
void PaintUnderlayObjects(ISchemWindow* Window, QPainter& Cnv);
// Offers a mouse message to the underlay objects, list 0 to 10, each from its last object
// down; stops once the message's Result is non-zero. In the delete mode an object its handler
// left deleted is released and leaves its list; the later ones are numbered again.
void DispatchToUnderlayObjects(ISchemWindow* Window, TObjMessage& Message);

// The kind of underlay object and the list that a drawing layer of that name makes, or
// false for a layer whose entities are no underlay objects.
bool UnderlayKindOfLayer(const QString& layer, int& list, int& tip);
