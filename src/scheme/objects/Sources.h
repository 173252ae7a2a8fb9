#pragma once

// The sources of a network: boiler houses and other heat sources (TKotel), central heat points
// that feed a secondary network (TCTP), booster pump stations (TPNS) and clean-water reservoirs
// (TReservuar). On the scheme each is a closed outline with a caption. TIstok holds what they
// share (geometry, painting, loading, saving, the source menu of the scheme window and the
// selection of the network a source feeds); each kind adds its passport, its result window and
// its defaults.

#include "scheme/objects/CapObject.h"
#include "schemdefs/PassportServices.h"

#include <Qt>

// Selects on the scheme every element of the active network that the server lists for the
// object id ("SchemViewMode" 7 with the kind: 1 what a source feeds, 2 what drains to a
// treatment facility); without an active network it only says so.
void SelectServedNetwork(int kind, int id);

class TIstok : public TCapPolyPixObject, public IObjInfo
{
public:
    // The kinds (field "Vid" of the row); the server type code is 70 + the kind and the passport
    // code 700 + the kind.
    enum : quint8 { itKotel = 1, itCTP = 2, itPNS = 3, itReservuar = 4 };

    TIstok();

    quint8 IstokType() const { return fIstokType; }
    void SetIstokType(quint8 v) { fIstokType = v; }
    // Solid normally; the pump-station view mode hatches the stations it marks. Kept only in
    // memory.
    Qt::BrushStyle FillType() const { return fFillType; }
    void SetFillType(Qt::BrushStyle v) { fFillType = v; }

    // The outline's own area (its fill and its stroke), the vertex marks and the caption.
    void InvalidateOnForm(ISchemWindow* Form) override;
    // In the information mode a boiler house, CTP or reservoir opens the source menu of the
    // scheme window; everything else goes to the base (the result window).
    void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message) override;
    VD_ROW_GATEWAY;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;

    // Selects on the scheme every element of the network that the source feeds.
    void ShowNet();

    // The server type code (70 + kind) and the passport code (700 + kind).
    int SourceTip() const { return 70 + fIstokType; }
    int PassportCode() const { return 700 + fIstokType; }

    // The pen and brush of a paint that is not XOR (exposed for print and export).
    struct TPaintStyle
    {
        TColor Pen = 0;
        TColor Brush = 0;
        Qt::BrushStyle Style = Qt::SolidPattern;
    };
    TPaintStyle PaintStyle(TObjPaintMode mode) const;

protected:
    ~TIstok() override;

    // The passport of the kind, run by the registered passport requests over the source's rows
    // (its passport code).
    void RunPassport(TSourcePassport::TKind kind);

    quint8 fIstokType = 0;
    Qt::BrushStyle fFillType = Qt::SolidPattern;
};

class TKotel : public TIstok
{
public:
    TKotel();
    // TIstKotelDatForm.
    void GetInfo() override;
    // The source result window, for heat networks only.
    void GetHintInfo() override;

protected:
    ~TKotel() override;
};

class TCTP : public TIstok
{
public:
    TCTP();
    // TCTPForm; the caption is taken back only when it closes with OK.
    void GetInfo() override;
    // The source result window when the CTP is the active source, else the CTP result window.
    void GetHintInfo() override;

protected:
    ~TCTP() override;
};

class TPNS : public TIstok
{
public:
    TPNS();
    // TPNSDatForm.
    void GetInfo() override;
    // A pump station has no result window.
    void GetHintInfo() override {}

protected:
    ~TPNS() override;
};

class TReservuar : public TIstok
{
public:
    TReservuar();
    // THydroRezervWhaterForm; the server is asked with the active network, not the model.
    void GetInfo() override;
    // A reservoir has no result window.
    void GetHintInfo() override {}

protected:
    ~TReservuar() override;
};

// The object side of the scheme window's source menu, whose items carry the source's server
// type code (71 to 74) and whose menu carries its array index.
// The source of a menu; nullptr for another code or an index outside the array.
TIstok* IstokOfMenu(int tip, int arrayIndex);
// "Сеть источника": the network that source feeds.
void IstokMenuShowNet(int tip, int arrayIndex);
// "Результаты расчета": the result window of a boiler house or CTP, while a single network is
// active.
void IstokMenuResults(int tip, int arrayIndex);
