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

// Caption of each kind, UTF-8; used in questions and in the status bar. obNil has none
// (an empty text).
inline constexpr std::array<const char*, ObjTypeCount> ObjTypeCaps = {
    "",
    "Потребитель",
    "Трубопровод",
    "Метка трубопровода",
    "Тепловая камера",
    "Котельная",
    "Линия/Полигон",
    "Надпись",
    "Шайба",
    "Регулятор",
    "Задвижка",
    "Перемычка",
    "Счетчик",
    "Водопроводный колодец",
    "Узел",
    "Участок",
    "Геодезическая отметка",
    "Метка участка",
    "Кадастровый участок",
    "Перепадный колодец",
    "Очистное сооружение",
    "ЦТП",
    "ПНС",
    "Резервуар чистой воды",
};

// Server type code of each kind (field "Tip" of a scheme row). Sources are saved as
// 70 + their source kind (71 to 74).
inline constexpr std::array<int, ObjTypeCount> ObjTypeTips = {
    0,
    1,
    2,
    5,
    3,
    71,
    6,
    1000,
    12,
    11,
    10,
    13,
    14,
    15,
    4,
    20,
    50,
    51,
    60,
    101,
    102,
    72,
    73,
    74,
};

// The caption of a kind as text; empty for obNil and for a value outside the enumeration.
QString ObjTypeCaption(TObjType t);

// The kind of a server code (ObjTypeTips read backwards). An unknown code gives obNil and
// *ok false; code 0 gives obNil and *ok true.
TObjType ObjTypeFromTip(int tip, bool* ok = nullptr);

// ---------------------------------------------------------------------------------------
// Sets of object kinds.

using TObjTypeSet = TEnumSet<TObjType, quint32>;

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
