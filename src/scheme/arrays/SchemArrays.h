#pragma once

// The scheme's global object arrays, one per object class. They exist for the whole run of
// the program: InitSchemArrays creates them empty, before the main window, and
// DoneSchemArrays destroys them, in the same order, after it is gone (releasing every object
// still loaded). Between these points they are only emptied and refilled, never replaced.
// Each array is registered under its kind, so that code that only has a TObjType, and the
// operations over all arrays, reach it through SchemArrayRegistry.h.
//
// Adding the array of a class: include its header, declare the global below, and add one
// line to the creation table in SchemArrays.cpp.
//
// User-interface thread only.

#include "scheme/arrays/SchemObjectsArr.h"
#include "scheme/objects/Drainage.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/TextObject.h"

#include <array>

inline TSchemObjectsArr<TPotreb>* PotrebArr = nullptr;
inline TSchemObjectsArr<TKotel>* KotelArr = nullptr;
inline TSchemObjectsArr<TCTP>* CTPArr = nullptr;
inline TSchemObjectsArr<TPNS>* PNSArr = nullptr;
inline TSchemObjectsArr<TReservuar>* ReservuarArr = nullptr;
inline TSchemObjectsArr<TPipe>* PipeArr = nullptr;
inline TSchemObjectsArr<TKanal>* KanalArr = nullptr;
inline TSchemObjectsArr<TTKam>* TKamArr = nullptr;
inline TSchemObjectsArr<TUsel>* UselArr = nullptr;
inline TSchemObjectsArr<TPipeLab>* PipeLabArr = nullptr;
inline TSchemObjectsArr<TUchLab>* UchLabArr = nullptr;
inline TSchemObjectsArr<TLine>* LineArr = nullptr;
inline TSchemObjectsArr<TTextObject>* TextObjectArr = nullptr;
inline TSchemObjectsArr<TZadvizhka>* ZadvizhkaArr = nullptr;
inline TSchemObjectsArr<TSchetchik>* SchetchikArr = nullptr;
inline TSchemObjectsArr<TRegul>* RegulArr = nullptr;
inline TSchemObjectsArr<TShaiba>* ShaibaArr = nullptr;
inline TSchemObjectsArr<TPeremuchka>* PeremuchkaArr = nullptr;
inline TSchemObjectsArr<TPozhGidr>* PozhGidrArr = nullptr;
inline TSchemObjectsArr<TGeoLabel>* GeoLabelArr = nullptr;
inline TSchemObjectsArr<TKadastrObj>* KadastrObjArr = nullptr;
inline TSchemObjectsArr<TDrainKolodec>* DrainKolodecArr = nullptr;
inline TSchemObjectsArr<TDrainClear>* DrainClearArr = nullptr;

// Calls f with the array of a kind as its own class (a TSchemObjectsArr<T>&), for the
// operations the registry's access does not carry; nothing for a kind without an array or
// before the arrays exist.
template <class F> void WithSchemArray(TObjType kind, F&& f)
{
    const auto with = [&](TObjType k, auto* arr) {
        if (k != kind)
            return false;
        if (arr)
            f(*arr);
        return true;
    };
    (void)(with(obPotr, PotrebArr) || with(obKotel, KotelArr) || with(obCTP, CTPArr) || with(obPNS, PNSArr) ||
        with(obReservuar, ReservuarArr) || with(obTruba, PipeArr) || with(obKanal, KanalArr) || with(obTKam, TKamArr) ||
        with(obUsel, UselArr) || with(obPipeLab, PipeLabArr) || with(obUchLab, UchLabArr) || with(obLine, LineArr) ||
        with(obTxt, TextObjectArr) || with(obZad, ZadvizhkaArr) || with(obSchetchik, SchetchikArr) ||
        with(obRegul, RegulArr) || with(obShaiba, ShaibaArr) || with(obPeremuchka, PeremuchkaArr) ||
        with(obPozhGidr, PozhGidrArr) || with(obGeoLab, GeoLabelArr) || with(obKadastr, KadastrObjArr) ||
        with(obDrKolodec, DrainKolodecArr) || with(obDrClear, DrainClearArr));
}

// The order in which the arrays are created and destroyed.
inline constexpr std::array<TObjType, ObjTypeCount - 1> SchemArraysOrder = {
    obPotr,
    obKotel,
    obCTP,
    obPNS,
    obReservuar,
    obTruba,
    obKanal,
    obTKam,
    obUsel,
    obPipeLab,
    obUchLab,
    obLine,
    obTxt,
    obZad,
    obSchetchik,
    obRegul,
    obShaiba,
    obPeremuchka,
    obPozhGidr,
    obGeoLab,
    obKadastr,
    obDrKolodec,
    obDrClear,
};

// Creates the arrays that exist, empty and registered, in SchemArraysOrder. A second call
// without DoneSchemArrays changes nothing.
void InitSchemArrays();
// Destroys the arrays in SchemArraysOrder, each releasing its objects, and empties the scheme
// module's other global lists (the piezometric route, the copied shape).
void DoneSchemArrays();

// Whether the array of kind answers hit tests inside the objects' rectangles, so that the
// spatial index may stand in for a scan of it (SpatialIndex.h).
bool SchemArrayHitsInRect(TObjType kind);
// Whether the array of kind answers hit tests only within the label tables' reach of the
// objects' origins (the labels), so that the index of origins may stand in for a scan of it.
bool SchemArrayHitsBesideOrigin(TObjType kind);
// Whether the array of kind answers hit tests only on the objects' captions (the cadastral
// plots), so that an index of the captions' anchors may stand in for a scan of it.
bool SchemArrayHitsOnCaption(TObjType kind);
