#pragma once

// The equipment that stands on the pipes of a network, drawn as small captioned symbols: the
// valve (TZadvizhka, a fixed outline of two triangles touching at the centre), the pressure
// regulator (TRegul, "РД" in a box), the trunk orifice washer (TShaiba), the jumper
// (TPeremuchka), the heat meter (TSchetchik) and the water well (TPozhGidr, with a fire
// hydrant or a standpipe). They load, save, paint and open their passports in one pattern;
// each differs in its row fields, its symbol and what its passport gives back.

#include "scheme/objects/CapObject.h"
#include "scheme/objects/PassportServices.h"

#include <QList>
#include <QString>

#include <functional>

class TZadvizhka : public TCapPolyPixObject, public IObjInfo
{
public:
    TZadvizhka();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

protected:
    ~TZadvizhka() override;
};

class TRegul : public TCapFixedObject, public IObjInfo
{
public:
    TRegul();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

protected:
    ~TRegul() override;
};

class TShaiba : public TCapFixedObject, public IObjInfo
{
public:
    TShaiba();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

protected:
    ~TShaiba() override;
};

class TPeremuchka : public TCapFixedObject, public IObjInfo
{
public:
    TPeremuchka();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

protected:
    ~TPeremuchka() override;
};

class TSchetchik : public TCapFixedObject, public IObjInfo
{
public:
    TSchetchik();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

protected:
    ~TSchetchik() override;
};

class TPozhGidr : public TCapFixedObject, public IObjInfo
{
public:
    // The kinds of a water well ("Vid" of its row).
    enum : quint8 { tipKolodec = 1, tipGidrant = 2, tipKolonka = 3 };

    TPozhGidr();

    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

    quint8 Tip() const { return fTip; }
    void SetTip(quint8 v) { fTip = v; }

protected:
    ~TPozhGidr() override;

    quint8 fTip = tipKolonka;
};

// ---------------------------------------------------------------------------------------
// What the equipment and the drainage objects share.

// The pen and brush colours by the objects' colour rule: black-and-white print (the
// element's rows given), editing, selection (not in print with the selection setting on),
// inside the active contour or with all contours shown (own), else the out-of-contour colours.
struct TEquipColors
{
    TColor Pen = 0;
    TColor Brush = 0;
};
TEquipColors EquipPaintColors(const TSchemObject& o, TObjPaintMode mode, const QString& element, int bwBorderRow,
                              int bwBgndRow);

// The screen box of a fixed-size object: the scaled origin less the scroll positions, then
// the scaled size; right and bottom are outside it.
struct TEquipBox
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
TEquipBox EquipBox(const TFixedObject& o, float Scale, int HorzPos, int VertPos);

// How a passport request of this family runs: the data sets closed before the server
// prepares the passport's rows (DoQuery with the object's id, the active model and its
// contour, 0 and Code), the data sets opened and tested for a row in order (an empty one ends
// the request with its message), the form shown, and what it saved taken back.
struct TEquipPassportRun
{
    enum class TSet { Schema, PotrInfo, Uchastki, UchInfo };
    struct TCheck
    {
        TSet Set;
        QString NoData;
    };

    int Code = 0;
    QList<TSet> Closed;
    QList<TCheck> Checks;
    // Each tested data set is put into edit: the passport edits it.
    bool EditData = false;
    // An object without an id (not stored yet) takes the form's values whatever closed it.
    bool TakeBackIfNew = true;
    // Runs with painting off after the caption and its visibility were taken back.
    std::function<void(const TEquipPassport&)> AfterSave;
};

// Busy cursor, the query and the checks, the form with CurrObjId (the id, or the editor
// state's ObjId while the object has none), IdKontur and the caption set, then the caption,
// its visibility and AfterSave when the form saved (modal result 6); the data sets closed
// and the editor state's ObjId back to -1 at the end. A failed check shows its message.
void RunEquipPassport(TCapFixedObject& o, const TEquipPassport& p, const TEquipPassportRun& run);
void RunEquipPassport(TCapPolyPixObject& o, const TEquipPassport& p, const TEquipPassportRun& run);
