#pragma once

// The equipment that stands on the pipes of a network, drawn as small captioned symbols: the
// valve (TZadvizhka, a fixed outline of two triangles touching at the centre), the pressure
// regulator (TRegul, "РД" in a box), the trunk orifice washer (TShaiba), the jumper
// (TPeremuchka), the heat meter (TSchetchik) and the water well (TPozhGidr, with a fire
// hydrant or a standpipe). They load, save, paint and open their passports in one pattern;
// each differs in its row fields, its symbol and what its passport gives back.

#include "scheme/objects/EquipmentCommon.h"

class TZadvizhka : public TCapPolyPixObject, public IObjInfo
{
public:
    TZadvizhka();

    VD_ROW_OBJECT_MEMBERS;
    // The outline of a valve: two triangles touching at the centre.
    static TPixList ValveOutline();
    void GetHintInfo() override {}
    // The box of the outline: the symbol sits on its pipe, and a press meant for it reaches it
    // at every zoom before the pipe under it.
    bool HitTest(int X, int Y, int Scale) override;

protected:
    ~TZadvizhka() override;
};

// The boxed symbols: each reads and writes its row, draws its symbol and opens its passport.

class TRegul : public TEquipFixed
{
public:
    TRegul();
    VD_ROW_OBJECT_MEMBERS;

protected:
    ~TRegul() override;
};

class TShaiba : public TEquipFixed
{
public:
    TShaiba();
    VD_ROW_OBJECT_MEMBERS;

protected:
    ~TShaiba() override;
};

class TPeremuchka : public TEquipFixed
{
public:
    TPeremuchka();
    VD_ROW_OBJECT_MEMBERS;

protected:
    ~TPeremuchka() override;
};

class TSchetchik : public TEquipFixed
{
public:
    TSchetchik();
    VD_ROW_OBJECT_MEMBERS;

protected:
    ~TSchetchik() override;
};

class TPozhGidr : public TEquipFixed
{
public:
    // The kinds of a water well ("Vid" of its row).
    enum : quint8 { tipKolodec = 1, tipGidrant = 2, tipKolonka = 3 };

    TPozhGidr();
    VD_ROW_OBJECT_MEMBERS;

    quint8 Tip() const { return fTip; }
    void SetTip(quint8 v) { fTip = v; }

protected:
    ~TPozhGidr() override;

    quint8 fTip = tipKolonka;
};
