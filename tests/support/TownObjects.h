#pragma once
// Placing objects of a made-up town straight into the real object arrays, for tests and
// benches that need many objects without a server: the object appended with its id, origin and
// network, on the current contour and the base layer; the caption fonts of a few kinds set to
// one readable face. Header only.

#include "scheme/arrays/SchemObjectsArr.h"
#include "scheme/objects/ObjFonts.h"
#include "shell/ClientDataModul.h"

template <class T> T* PlaceTownObject(TSchemObjectsArr<T>* arr, int id, float x, float y, int network)
{
    T* o = arr->Add(-1);
    o->SetId(id);
    o->SetXo(x);
    o->SetYo(y);
    o->SetIdNetwork(network);
    o->SetIdKontur(ActiveKontur.Id);
    o->SetIdLayer(0);
    return o;
}

inline void UseTownCaptionFonts(std::initializer_list<TObjType> kinds)
{
    for (TObjType kind : kinds) {
        ObjFonts[kind].fSize = 13;
        ObjFonts[kind].fMaxSize = 16;
        ObjFonts[kind].fName = QStringLiteral("DejaVu Sans");
        ObjFonts[kind].isUsed = true;
    }
}
