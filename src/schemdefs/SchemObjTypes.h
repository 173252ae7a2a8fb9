#pragma once

// Small types shared by every scheme object: object kinds with their captions and server
// codes, editing modes, paint targets, editor operations, single-precision geometry, the
// records of the piezometric route, of bound line ends and of the copied shape, the sets of
// object kinds that the object rules test, and the two interfaces objects offer to the rest
// of the client.

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <array>
#include <initializer_list>
#include <type_traits>

class TSchemObject;
class TPolyPixObject;

// ---------------------------------------------------------------------------------------
// A small set over an enumeration whose values are bit positions, stored in an unsigned
// integer of a fixed width (the sets of object kinds and the editor's mode flags).

template <typename E, typename Storage> class TEnumSet
{
    static_assert(std::is_unsigned_v<Storage>);

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items)
    {
        for (E e : items)
            fBits |= Bit(e);
    }

    static constexpr TEnumSet FromBits(Storage bits)
    {
        TEnumSet s;
        s.fBits = bits;
        return s;
    }

    constexpr Storage Bits() const { return fBits; }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr bool Contains(E e) const { return (fBits & Bit(e)) != 0; }
    constexpr void Include(E e) { fBits |= Bit(e); }
    constexpr void Exclude(E e) { fBits &= Storage(~Bit(e)); }

    friend constexpr TEnumSet operator|(TEnumSet a, TEnumSet b) { return FromBits(Storage(a.fBits | b.fBits)); }
    friend constexpr TEnumSet operator&(TEnumSet a, TEnumSet b) { return FromBits(Storage(a.fBits & b.fBits)); }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) { return a.fBits == b.fBits; }

private:
    // A value outside the storage's width is in no set (no shift past the width).
    static constexpr Storage Bit(E e)
    {
        const auto n = static_cast<unsigned>(e);
        return n < sizeof(Storage) * 8 ? Storage(Storage(1) << n) : Storage(0);
    }

    Storage fBits = 0;
};

// ---------------------------------------------------------------------------------------
// Object kinds. The order of the values is not the order of the server codes.

enum TObjType : quint8 {
    obNil = 0, // none; underlay objects carry it
    obPotr, // TPotreb
    obTruba, // TPipe
    obPipeLab, // TPipeLab
    obTKam, // TTKam
    obKotel, // TKotel
    obLine, // TLine
    obTxt, // TTextObject
    obShaiba, // TShaiba
    obRegul, // TRegul
    obZad, // TZadvizhka
    obPeremuchka, // TPeremuchka
    obSchetchik, // TSchetchik
    obPozhGidr, // TPozhGidr
    obUsel, // TUsel
    obKanal, // TKanal
    obGeoLab, // TGeoLabel
    obUchLab, // TUchLab
    obKadastr, // TKadastrObj
    obDrKolodec, // TDrainKolodec
    obDrClear, // TDrainClear
    obCTP, // TCTP
    obPNS, // TPNS
    obReservuar // TReservuar
};

inline constexpr int ObjTypeCount = 24;

// What the editor palette offers while an object of a kind is edited: rotating, resizing,
// showing its vertices, assigning a MUID, moving its caption, and (a polygon) its vertices'
// tools.
enum TKindEdit : quint8 { keRotate, keSize, keVertex, keMuid, keCaption, kePolygon };
using TKindEdits = TEnumSet<TKindEdit, quint8>;

// When the scheme window paints a kind (and offers it the mouse), by the active network's kind
// (Base: -1 all networks, 0 and 1 heating, 2 cold water, 3 wastewater) and the combined view of
// all networks (channels and section labels stand for pipes and pipe labels).
enum TKindShown : quint8 {
    ksAlways,
    ksHeatOrAll, // Base below 2
    ksPressure, // Base 0 to 2
    ksWater, // Base 2
    ksDrain, // Base 3
    ksNotDrain,
    ksCombined,
    ksNotCombined,
    // Pipe labels: not in the combined view; painted only while the user shows them, offered
    // the mouse all the same.
    ksPipeLabels,
};

// The four colour keys an array takes from the colour table (border, fill, edit border, edit
// fill); "-" leaves the object's own colour, "0" gives black. nullptr: the kind's objects keep
// the colours they were created with.
struct TKindColorKeys
{
    const char* Border = nullptr;
    const char* Bgnd = nullptr;
    const char* EditBorder = nullptr;
    const char* EditBgnd = nullptr;
};

// The table of object kinds, one row per kind in TObjType order: what every part of the
// client knows of a kind is read from here, never written out again.
struct TObjKind
{
    TObjType Kind;
    // The server's type code (field "Tip" of a scheme row). Sources are saved as 70 + their
    // source kind (71 to 74).
    int Tip;
    // The object array that holds the kind's objects; nullptr: none.
    const char* Array;
    // Used in questions and in the status bar, UTF-8; obNil has none (an empty text).
    const char* Caption;
    // The kind's row of the colour table (ColElements); -1: none.
    int ColorRow;
    // The window class of the kind's passport (the heat networks' where the network decides:
    // PassportWindowClass gives the others); nullptr: the kind has none.
    const char* Passport;
    // The kind code of the server's copy; 0: the kind is not copied.
    int CopyKind;
    // Only the elements of the active network are copied.
    bool CopyActiveOnly;
    // The places of the kind's array in the copy and in the paste (the water wells before the
    // lines, the washers before the regulators); -1: not copied.
    int CopyOrder;
    int PasteOrder;
    // The places of the kind's array in the operations of the group window (the elements saved,
    // the lists moved into a contour, the deletion, which takes what hangs on an element before
    // it, and the lists moved into a network) and in the selection window's commands; -1: the
    // operation leaves the kind out.
    int SaveOrder;
    int ListOrder;
    int DeleteOrder;
    int NetworkOrder;
    int SelectOrder;
    // What the editor palette offers while an object of the kind is edited.
    TKindEdits Edits;
    // The editor palette's group of the kind's tools, from 1; 0: none.
    int PaletteGroup;
    // The kind's place in the scheme window's painting (what is painted later lies on top) and
    // in its offering of the mouse (from the top down), and when it takes part in either; -1:
    // never. Sources and consumers stay when their handler deleted the object: the server
    // removes them (DispatchKeeps).
    int PaintOrder;
    int DispatchOrder;
    TKindShown Shown;
    bool DispatchKeeps;
    // The kind's place among the arrays whose selection moves to another layer; -1: not moved.
    int LayerMoveOrder;
    // A route point of the kind is selected with the route.
    bool RoutePoint;
    // The kind's place among those a contour is shown by when it opens (a source first, then a
    // heat point, a consumer, a pipe label); -1: none.
    int KonturShowOrder;
    TKindColorKeys Colors;
};

// Kind, Tip, Array, Caption, ColorRow, Passport, CopyKind, CopyActiveOnly, CopyOrder, PasteOrder,
// SaveOrder, ListOrder, DeleteOrder, NetworkOrder, SelectOrder, Edits, PaletteGroup, PaintOrder,
// DispatchOrder, Shown, DispatchKeeps, LayerMoveOrder, RoutePoint, KonturShowOrder, Colors.
inline constexpr std::array<TObjKind, ObjTypeCount> ObjKinds = {{
    {obNil, 0, nullptr, "", -1, nullptr, 0, false, -1, -1, -1, -1, -1, -1, -1, {}, 0, -1, -1, ksAlways, false, -1,
        false, -1, {}},
    {obPotr, 1, "PotrebArr", "Потребитель", 0, "TPotrForm", 1, true, 0, 0, 0, 0, 0, 0, 6,
        {keRotate, keSize, keVertex, keMuid, keCaption, kePolygon}, 1, 3, 19, ksAlways, true, 0, true, 2,
        {"PotrBorder", "PotrBgnd", "PotrBorderEdit", "PotrBgndEdit"}},
    {obTruba, 2, "PipeArr", "Трубопровод", 2, "TPipeDatForm", 2, true, 14, 15, 5, 6, 2, 1, 8,
        {keRotate, keSize, keVertex}, 2, 10, 13, ksNotCombined, false, 6, false, -1,
        {"PipeEdit", "PipeMain", "PipeEdit", "PipeEdit"}},
    {obPipeLab, 5, "PipeLabArr", "Метка трубопровода", 9, nullptr, 0, false, -1, -1, 9, 12, 19, 5, 17, {keVertex}, 2,
        21, 1, ksPipeLabels, false, 12, false, 3, {"LabMain", "0", "LabEdit", "0"}},
    {obTKam, 3, "TKamArr", "Тепловая камера", 4, "TTkDatForm", 3, false, 1, 1, 7, 7, 9, -1, 9, {keMuid, keCaption}, 3,
        11, 10, ksNotDrain, false, 7, true, -1, {"TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit"}},
    {obKotel, 71, "KotelArr", "Котельная", 3, "TIstKotelDatForm", 71, false, 9, 10, 1, 1, 3, -1, 2,
        {keRotate, keSize, keVertex, keCaption, kePolygon}, 4, 4, 15, ksHeatOrAll, true, 1, true, 0,
        {"IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"}},
    {obLine, 6, "LineArr", "Линия/Полигон", 10, nullptr, 6, true, 8, 9, 11, 11, 7, -1, 0, {keRotate}, 5, 0, 22,
        ksAlways, false, 11, false, -1, {"-", "-", "LineBorderEdit", "LineBgndEdit"}},
    {obTxt, 1000, "TextObjectArr", "Надпись", 11, nullptr, 100, false, 13, 14, 22, -1, 8, -1, 1, {keRotate}, 6, 1, 21,
        ksAlways, false, -1, false, -1, {"-", "-", "TextEdit", "TextEdit"}},
    {obShaiba, 12, "ShaibaArr", "Шайба", 6, "TShaibaDatForm", 12, true, 7, 5, 15, 15, 13, 8, 14, {keCaption}, 2, 16, 6,
        ksPressure, false, 15, true, -1, {"ShaibaBorder", "ShaibaBgnd", "ShaibaBorderEdit", "ShaibaBgndEdit"}},
    {obRegul, 11, "RegulArr", "Регулятор", 14, "TRegulDatForm", 11, true, 5, 6, 14, 14, 14, 7, 13, {keCaption}, 2, 15,
        5, ksPressure, false, 14, true, -1, {"RegBorder", "RegBgnd", "RegBorderEdit", "RegBgndEdit"}},
    {obZad, 10, "ZadvizhkaArr", "Задвижка", 5, "TZadDatForm", 10, true, 3, 3, 12, 9, 12, 3, 11, {keRotate, keCaption},
        2, 13, 3, ksPressure, false, 9, true, -1, {"ZadBorder", "ZadBgnd", "ZadBorderEdit", "ZadBgndEdit"}},
    {obPeremuchka, 13, "PeremuchkaArr", "Перемычка", 7, "TPeremDatForm", 13, true, 6, 7, 16, 16, 11, 12, 16,
        {keCaption}, 2, 17, 7, ksPressure, false, 19, false, -1,
        {"PeremBorder", "PeremBgnd", "PeremBorderEdit", "PeremBgndEdit"}},
    {obSchetchik, 14, "SchetchikArr", "Счетчик", 8, "TSchetDatForm", 14, true, 4, 4, 13, 10, 15, 4, 12, {keCaption}, 2,
        14, 4, ksPressure, false, 10, true, -1, {"SchetBorder", "SchetBgnd", "SchetBorderEdit", "SchetBgndEdit"}},
    {obPozhGidr, 15, "PozhGidrArr", "Водопроводный колодец", 12, "THydroKolodecForm", 15, true, 16, 8, 17, 17, 16, 9,
        15, {keCaption}, 0, 18, 8, ksWater, false, 16, true, -1,
        {"GidrantBorder", "GidrantBgnd", "GidrantBorderEdit", "GidrantBgndEdit"}},
    {obUsel, 4, "UselArr", "Узел", 4, "TUselDatForm", 4, true, 2, 2, 8, 8, 10, 2, 10, {keCaption}, 3, 12, 11,
        ksNotCombined, false, 8, true, -1, {"TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit"}},
    {obKanal, 20, "KanalArr", "Участок", 1, "TKanalUchForm", 20, true, 15, 16, 6, 5, 1, -1, 7,
        {keRotate, keSize, keVertex, keMuid}, 2, 9, 12, ksCombined, false, 5, false, -1,
        {"UchEdit", "UchMain", "UchEdit", "UchEdit"}},
    {obGeoLab, 50, "GeoLabelArr", "Геодезическая отметка", 15, "TGeoLabDatForm", 0, false, -1, -1, 20, 20, 21, -1, 19,
        {keCaption}, 7, 20, 0, ksAlways, false, -1, false, -1,
        {"GeoBorder", "GeoBgnd", "GeoBorderEdit", "GeoBgndEdit"}},
    {obUchLab, 51, "UchLabArr", "Метка участка", 9, nullptr, 0, false, -1, -1, 10, 13, 20, 6, 18, {keVertex}, 2, 22, 2,
        ksCombined, false, 13, false, -1, {}},
    {obKadastr, 60, "KadastrObjArr", "Кадастровый участок", 16, "TKadastrDatForm", 0, false, -1, -1, 21, 21, 22, -1, 20,
        {keSize, keVertex, keCaption}, 7, 2, 20, ksAlways, false, -1, false, -1,
        {"KadastrBorder", "KadastrBorder", "KadastrBorderEdit", "KadastrBorderEdit"}},
    {obDrKolodec, 101, "DrainKolodecArr", "Перепадный колодец", 17, "TDrKolodecForm", 0, false, -1, -1, 18, 18, 17, 10,
        -1, {keCaption}, 8, 19, 9, ksDrain, false, 17, true, -1,
        {"DrKolodecBorder", "DrKolodecBgnd", "DrKolodecBorderEdit", "DrKolodecBgndEdit"}},
    {obDrClear, 102, "DrainClearArr", "Очистное сооружение", 18, "TClearDatForm", 0, false, -1, -1, 19, 19, 18, 11, -1,
        {keRotate, keSize, keVertex, keCaption, kePolygon}, 8, 8, 14, ksDrain, false, 18, true, -1,
        {"DrClearBorder", "DrClearBgnd", "DrClearBorderEdit", "DrClearBgndEdit"}},
    {obCTP, 72, "CTPArr", "ЦТП", 3, "TCTPForm", 72, false, 10, 11, 2, 2, 4, -1, 3,
        {keRotate, keSize, keVertex, keCaption, kePolygon}, 4, 5, 16, ksHeatOrAll, true, 2, true, 1,
        {"IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"}},
    {obPNS, 73, "PNSArr", "ПНС", 3, "TPNSDatForm", 73, true, 11, 12, 3, 3, 5, -1, 4,
        {keRotate, keSize, keVertex, keCaption, kePolygon}, 4, 6, 17, ksPressure, false, 3, true, -1,
        {"IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"}},
    {obReservuar, 74, "ReservuarArr", "Резервуар чистой воды", 3, "THydroRezervWhaterForm", 74, true, 12, 13, 4, 4, 6,
        -1, 5, {keRotate, keSize, keVertex, keCaption, kePolygon}, 4, 7, 18, ksWater, false, 4, true, -1,
        {"IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"}},
}};

// The row of a kind; obNil's for a value outside the enumeration.
constexpr const TObjKind& ObjKind(TObjType t)
{
    const auto i = static_cast<std::size_t>(t);
    return i < ObjKinds.size() ? ObjKinds[i] : ObjKinds[0];
}

// One column of the table, in TObjType order.
template <class F> constexpr auto ObjKindColumn(F column)
{
    std::array<decltype(column(ObjKinds[0])), ObjTypeCount> values {};
    for (std::size_t i = 0; i < ObjKinds.size(); ++i)
        values[i] = column(ObjKinds[i]);
    return values;
}

// The kinds that have a place in one of the orders of the table (a member such as
// &TObjKind::DeleteOrder), in that order.
template <int TObjKind::*Place> constexpr auto ObjKindsInOrder()
{
    constexpr std::size_t n = [] {
        std::size_t c = 0;
        for (const TObjKind& k : ObjKinds)
            c += k.*Place >= 0 ? 1 : 0;
        return c;
    }();
    std::array<TObjType, n> kinds {};
    for (const TObjKind& k : ObjKinds)
        if (k.*Place >= 0)
            kinds[std::size_t(k.*Place)] = k.Kind;
    return kinds;
}

// The kinds copied, in the order of the copy, and in the order of the paste.
template <bool Paste> constexpr auto CopiedObjKinds()
{
    return ObjKindsInOrder < Paste ? &TObjKind::PasteOrder : &TObjKind::CopyOrder > ();
}

// Caption of each kind, UTF-8.
inline constexpr auto ObjTypeCaps = ObjKindColumn([](const TObjKind& k) { return k.Caption; });

// Server type code of each kind.
inline constexpr auto ObjTypeTips = ObjKindColumn([](const TObjKind& k) { return k.Tip; });

// The caption of a kind as text; empty for obNil and for a value outside the enumeration.
QString ObjTypeCaption(TObjType t);

// The kind of a server code (ObjTypeTips read backwards). An unknown code gives obNil and
// *ok false; code 0 gives obNil and *ok true.
TObjType ObjTypeFromTip(int tip, bool* ok = nullptr);

// ---------------------------------------------------------------------------------------
// Sets of object kinds.

using TObjTypeSet = TEnumSet<TObjType, quint32>;

// The kinds whose objects the editor palette offers an edit for.
constexpr TObjTypeSet ObjKindsWith(TKindEdit edit)
{
    TObjTypeSet kinds;
    for (const TObjKind& k : ObjKinds)
        if (k.Edits.Contains(edit))
            kinds.Include(k.Kind);
    return kinds;
}

// The sources: the kinds saved as 70 + their source kind.
inline constexpr TObjTypeSet SourceTypes = [] {
    TObjTypeSet kinds;
    for (const TObjKind& k : ObjKinds)
        if (k.Tip > 70 && k.Tip < 80)
            kinds.Include(k.Kind);
    return kinds;
}();

// Shown whatever the active network.
inline constexpr TObjTypeSet AlwaysVisibleTypes = {obTKam, obKotel, obLine, obTxt, obGeoLab, obKadastr, obCTP};

// Objects whose moves drag the bound ends of pipes and channels.
inline constexpr TObjTypeSet NodeTypes = {
    obTKam, obShaiba, obRegul, obZad, obPeremuchka, obSchetchik, obPozhGidr, obUsel, obDrKolodec, obDrClear};

// Objects that can be added to the piezometric route.
inline constexpr TObjTypeSet WayTypes = {obPotr, obTKam, obKotel, obShaiba, obRegul, obZad, obPeremuchka, obSchetchik,
    obPozhGidr, obUsel, obDrKolodec, obDrClear, obCTP, obPNS, obReservuar};

// ---------------------------------------------------------------------------------------
// Other enumerations.

// What a drag does to the object being edited. The modes below omDevide draw a rubber band.
enum TObjMode : quint8 {
    omMove = 0, // drag moves the object or a vertex
    omRotate, // drag rotates
    omSize, // drag resizes
    omVertex, // vertices shown and dragged
    omDevide // a drag draws the split line of a consumer
};

// Where an object is painted.
enum TObjPaintMode : quint8 {
    opmScreen = 0, // a scheme window
    opmPrint, // colour print
    opmPrintBW, // black-and-white print: captions black
    opmNavigation // the navigator's overview
};

// The editor operation chosen on the editor palette.
enum TOper : quint8 {
    opNil = 0, // none
    opGetGeom, // a hit object only answers that it was hit
    opNewByPix, // drawing a new object
    opAddPointE, // add a vertex at the end
    opAddPointB, // add a vertex at the beginning
    opAddPointEdge, // insert a vertex on the nearest edge
    opDelPoint, // delete the vertex under the cursor
    opDevideUch, // split a pipe or channel at the press
    opFastElems, // fast placing: no passport, the palette's state is not refreshed
    opPenVertext // freehand drawing of vertices
};

// Editor modes: bit positions of the 16-bit mode set.
enum TEditMode : quint8 {
    emInfo = 0, // a left press opens the passport, a right press the information window
    emEditor, // presses take objects into editing
    emDelete, // a press deletes
    emSelect, // selection
    emMoveScreen, // the scheme is moved by hand; objects ignore the mouse
    emBgnd, // underlay editing
    emGroupEdit, // group editing of selected objects
    emMUID, // assignment of MUIDs: only underlay objects react
    emRuler // measuring ruler
};

inline constexpr int EditModeCount = 9;

using TEditModes = TEnumSet<TEditMode, quint16>;

// The word each mode adds to the status bar, UTF-8; moving the scheme adds none.
inline constexpr std::array<const char*, EditModeCount> EditModeWords = {
    " ИНФО",
    " РЕДАКТОР",
    " УДАЛЕНИЕ",
    " ВЫДЕЛЕНИЕ",
    "",
    " ПОДЛОЖКА",
    " ГРУППОВОЕ РЕДАКТИРОВАНИЕ",
    " НАЗНАЧЕНИЕ MUID",
    " ЛИНЕЙКА",
};

// The status-bar text of a mode set: the words of the modes that are on, in bit order.
QString EditModesText(TEditModes modes);

// ---------------------------------------------------------------------------------------
// Geometry.

struct TRealPoint
{
    float X = 0;
    float Y = 0;
};

// Left and right come first.
struct TRealRect
{
    float Left = 0;
    float Right = 0;
    float Top = 0;
    float Bottom = 0;
};

// Edges included: Left <= X <= Right and Top <= Y <= Bottom.
bool PtInRealRect(const TRealRect& r, const TRealPoint& p);

// An integer rectangle of the scheme with explicit edges, as the objects compute it.
// Right and Bottom are the edge coordinates themselves (Right - Left is the width), unlike
// QRect::right(), which lies one pixel inside. FromQRect/ToQRect convert with that meaning:
// Right = x() + width(), Bottom = y() + height().
struct TIntRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    static TIntRect FromQRect(const QRect& r);
    QRect ToQRect() const;
    friend bool operator==(const TIntRect&, const TIntRect&) = default;
};

// True when the rectangles share at least one point, edges included: a rectangle that only
// touches another along one edge overlaps it.
bool RectsOverlap(const TIntRect& a, const TIntRect& b);

// ---------------------------------------------------------------------------------------
// Records.

// A line end bound to the object being edited.
struct TDepend
{
    TPolyPixObject* obj = nullptr; // the bound line (not owned)
    TObjType tip = obNil; // obTruba or obKanal
    int nVert = 0; // index of the bound vertex: 0 or the last
};

using TDependsArr = QList<TDepend>;

// One entry of the piezometric route: idObj, IdInArr, Cap, Tip. The caption is held to at
// most PezoWayCapMax characters, as the route has always stored it; a longer caption is cut
// on assignment.
class TPezoWay
{
public:
    static constexpr int PezoWayCapMax = 200;

    TPezoWay() = default;
    TPezoWay(int idObj, int IdInArr, const QString& cap, TObjType Tip)
        : idObj(idObj), IdInArr(IdInArr), Tip(Tip), fCap(CutCap(cap))
    {}

    // The caption cut to PezoWayCapMax characters; a surrogate pair is never split.
    static QString CutCap(const QString& cap);

    const QString& Cap() const { return fCap; }
    void SetCap(const QString& cap) { fCap = CutCap(cap); }

    int idObj = 0; // object id; 0 in a blanked entry
    int IdInArr = 0; // index in the object's array
    TObjType Tip = obNil;

private:
    QString fCap;
};

// The copied shape of a line object (and a consumer's caption offsets). Xo and Yo are kept
// but not used.
struct TObjClipBoard
{
    TObjType ObjType = obNil;
    float Xo = 0;
    float Yo = 0;
    double xCap = 0;
    double yCap = 0;
    QList<TRealPoint> Pix;
};

// One row of the table of object kinds that decides which kinds a selection takes.
struct TSelObjects
{
    TObjType ObjType = obNil;
    QString ObjCap;
    bool IsSelected = false;
};

// Rows of SelObjects: one per kind from obPotr on.
inline constexpr int SelObjectsCount = ObjTypeCount - 1;

// ---------------------------------------------------------------------------------------
// Interfaces offered by scheme objects. A caller asks an object for one with dynamic_cast;
// an object that does not offer it gives nullptr and the caller does nothing.

inline constexpr char IID_IObjInfo[] = "{6EBBA8FD-66B8-472B-99FC-DDC010CCF150}";
inline constexpr char IID_ICapObject[] = "{59C12CED-84BC-4985-9A3C-6060E3E71D8C}";

// Network objects: their passport and information window.
class IObjInfo
{
public:
    virtual ~IObjInfo() = default;
    virtual void GetInfo() = 0; // open the passport, modally
    virtual void GetHintInfo() = 0; // open the information window
};

// Captioned objects.
class ICapObject
{
public:
    virtual ~ICapObject() = default;
    virtual void SetCaption(const QString& value) = 0;
    virtual void SetxCap(double value) = 0;
    virtual void SetyCap(double value) = 0;
    virtual void SetCapAngle(qint16 value) = 0;
    virtual QString GetCaption() const = 0;
    virtual double GetxCap() const = 0;
    virtual double GetyCap() const = 0;
    virtual qint16 GetCapAngle() const = 0;
};
