#pragma once

// The caption (label) fonts of the scheme objects, one per object kind, and the caption fonts
// of the contour tree, one per nesting level. Both belong to the user and are kept on the
// server: the label fonts in the user's record (the EditUser data set, fields
// "Font_" + prefix + "_Name", "_Size", "_MaxSize", sizes in points), the contour-level fonts
// by KonturViews. In memory the label sizes are pixels of the scheme window's font
// resolution.
//
// Everything here runs on the user-interface thread; every server call is synchronous and
// its failure reaches the caller.

#include "platform/core/Color.h"
#include "scheme/objects/SchemAppearance.h"
#include "schemdefs/SchemObjTypes.h"

#include <QList>
#include <QString>

#include <array>

class TClientDataSet;

// ObjFonts[type]: the label font of each object kind; isUsed tells the kinds that have one.
extern std::array<TObjFont, ObjTypeCount> ObjFonts;

// The kinds that have a label font, with the prefix of their fields in the user's record,
// in loading order. Kinds that share a prefix share the stored values.
struct TObjFontKind
{
    TObjType Type;
    const char* Prefix;
};

inline constexpr std::array<TObjFontKind, 18> ObjFontKinds = {{
    {obPotr, "Potr"},
    {obKotel, "Ist"},
    {obCTP, "Ist"},
    {obPNS, "Ist"},
    {obReservuar, "Ist"},
    {obZad, "Zad"},
    {obRegul, "Reg"},
    {obTKam, "TKUzel"},
    {obUsel, "TKUzel"},
    {obShaiba, "Shaiba"},
    {obPipeLab, "UchLab"},
    {obPeremuchka, "Perem"},
    {obSchetchik, "Schet"},
    {obPozhGidr, "PozhGidr"},
    {obGeoLab, "GeoLab"},
    {obKadastr, "Kadastr"},
    {obDrKolodec, "DrainKolodec"},
    {obDrClear, "DrainClear"},
}};

// The font of one nesting level of the contour tree.
struct TKontView
{
    int KontLevel = 0; // the nesting level it is meant for
    TColor FontColor = 0;
    int FontSize = 0; // points
    QString FontName;
};

// In the order the server lists them.
extern QList<TKontView> KontViews;

// Font resolution (pixels per inch) of the current scheme window; the standard 96 when no
// scheme window is open or the scheme window service is not registered.
int SchemFontDpi();

// Points to pixels and back at a font resolution, with the factor dpi / 72 (72 / dpi) taken
// in single precision and the result rounded to the nearest integer, halves to even.
int FontPointsToPixels(int points, int dpi);
int FontPixelsToPoints(int pixels, int dpi);

// Reads the user's label fonts: closes Dm's cdsPotrSystem, calls EditUser, opens it and runs
// LoadObjFont for each kind of ObjFontKinds. Without a dpi, that of SchemFontDpi.
void LoadFonts();
void LoadFonts(int dpi);

// One kind's label font from the current row of ds: the name ("Arial" when empty), the size
// (10 pixels when 0 or less) and the largest size (15 or the size, whichever is larger, when
// 0 or less; else at least the size). A missing field throws EDataSetError.
void LoadObjFont(TObjType type, const QString& prefix, TClientDataSet& ds, int dpi);

// Writes the label fonts changed since they were loaded or last written back to the user's
// record, sizes in points; the fields of a prefix no changed kind has stay as stored, and with
// nothing changed no call is made. Among changed kinds of one prefix the last in type order
// stays. A write the server refuses shows "Проблемы при записи настроек шрифтов!" and returns
// false; the fonts in memory stay as they are. Without a dpi, that of SchemFontDpi.
bool SaveFonts();
bool SaveFonts(int dpi);

// Reads the user's contour-level fonts (KonturViews, operation 0, into Dm's cdsDop).
void LoadKontViews();
void AddKontView(const QString& fontName, int level, int fontSize, TColor fontColor);
// The largest FontSize in KontViews; -1 when it is empty.
int GetMaxKontFontSize();

// The label-font and colour service of the scheme objects, answering from ObjFonts and the
// colour table (ColElements). The start-up registers it with SetSchemAppearanceService.
ISchemAppearance& SchemTablesAppearance();
