/*
 * Fills and empties the shared SelObjects table and looks up its rows by linear search.
 */
#include "scheme/arrays/SelObjectsTable.h"

void InitSelObjects()
{
    SelObjects.clear();
    SelObjects.reserve(SelObjectsCount);
    for (int i = 0; i < SelObjectsCount; ++i) {
        const auto kind = static_cast<TObjType>(i + 1);
        SelObjects.append(TSelObjects {kind, ObjTypeCaption(kind), true});
    }
}

void DoneSelObjects()
{
    SelObjects.clear();
}

TSelObjects* SelObjectsRowOf(TObjType kind)
{
    if (kind == obNil)
        return nullptr;
    for (TSelObjects& row : SelObjects) {
        // The pointer leads into SelObjects itself, so the next InitSelObjects or DoneSelObjects
        // invalidates it.
        if (row.ObjType == kind)
            return &row;
    }
    return nullptr;
}
