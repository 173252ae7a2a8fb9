#include "scheme/arrays/SchemArrays.h"

#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"

#include <functional>
#include <vector>

namespace {

struct TArrayEntry
{
    TObjType Kind = obNil;
    std::function<void()> Create;
    std::function<void()> Destroy;
    // Hit tests stay inside GetRect and the class keeps the base MessageHandler.
    bool HitsInRect = false;
    // Hit tests stay within the label tables' reach of the origin (TLabObject::TableReach)
    // and the class keeps the base MessageHandler.
    bool HitsBesideOrigin = false;
    // Hit tests stay inside the caption's box, which stands at the caption's anchor (origin
    // plus caption offset), and the class keeps the base MessageHandler.
    bool HitsOnCaption = false;
};

template <class T>
TArrayEntry Entry(TObjType kind, TSchemObjectsArr<T>*& global, bool hitsInRect, bool hitsBesideOrigin = false,
    bool hitsOnCaption = false)
{
    TArrayEntry e;
    e.Kind = kind;
    e.HitsInRect = hitsInRect;
    e.HitsBesideOrigin = hitsBesideOrigin;
    e.HitsOnCaption = hitsOnCaption;
    e.Create = [kind, &global] {
        if (global)
            return;
        global = new TSchemObjectsArr<T>();
        RegisterSchemArray(kind, *global);
    };
    e.Destroy = [kind, &global] {
        if (!global)
            return;
        // Unregistered first: nothing the objects' release triggers reaches a dying array.
        UnregisterSchemArray(kind);
        TSchemObjectsArr<T>* arr = global;
        global = nullptr;
        delete arr;
    };
    return e;
}

const std::vector<TArrayEntry>& Entries()
{
    static const std::vector<TArrayEntry> entries = {
        Entry(obPotr, PotrebArr, true),
        Entry(obKotel, KotelArr, true),
        Entry(obCTP, CTPArr, true),
        Entry(obPNS, PNSArr, true),
        Entry(obReservuar, ReservuarArr, true),
        Entry(obTruba, PipeArr, true),
        Entry(obKanal, KanalArr, true),
        Entry(obTKam, TKamArr, true),
        Entry(obUsel, UselArr, true),
        // Labels are hit on their table, which stands at their origin.
        Entry(obPipeLab, PipeLabArr, false, true),
        Entry(obUchLab, UchLabArr, false, true),
        Entry(obLine, LineArr, true),
        Entry(obTxt, TextObjectArr, true),
        Entry(obZad, ZadvizhkaArr, true),
        Entry(obSchetchik, SchetchikArr, true),
        Entry(obRegul, RegulArr, true),
        Entry(obShaiba, ShaibaArr, true),
        Entry(obPeremuchka, PeremuchkaArr, true),
        Entry(obPozhGidr, PozhGidrArr, true),
        Entry(obGeoLab, GeoLabelArr, true),
        // Cadastral plots are hit on their captions only.
        Entry(obKadastr, KadastrObjArr, false, false, true),
        Entry(obDrKolodec, DrainKolodecArr, true),
        Entry(obDrClear, DrainClearArr, true),
    };
    return entries;
}

const TArrayEntry* EntryOf(TObjType kind)
{
    for (const TArrayEntry& e : Entries()) {
        if (e.Kind == kind)
            return &e;
    }
    return nullptr;
}

} // namespace

void InitSchemArrays()
{
    for (TObjType kind : SchemArraysOrder) {
        if (const TArrayEntry* e = EntryOf(kind))
            e->Create();
    }
    InvalidateSpatialIndex();
}

void DoneSchemArrays()
{
    for (TObjType kind : SchemArraysOrder) {
        if (const TArrayEntry* e = EntryOf(kind))
            e->Destroy();
    }
    InvalidateSpatialIndex();
    PezoWay.clear();
    ObjClipBoard = TObjClipBoard {};
}

bool SchemArrayHitsInRect(TObjType kind)
{
    const TArrayEntry* e = EntryOf(kind);
    return e && e->HitsInRect;
}

bool SchemArrayHitsBesideOrigin(TObjType kind)
{
    const TArrayEntry* e = EntryOf(kind);
    return e && e->HitsBesideOrigin;
}

bool SchemArrayHitsOnCaption(TObjType kind)
{
    const TArrayEntry* e = EntryOf(kind);
    return e && e->HitsOnCaption;
}
