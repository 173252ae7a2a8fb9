#pragma once

// The objects of wastewater networks: the drop well (TDrainKolodec), a captioned box on the
// network, and the treatment facility (TDrainClear), a captioned outline that receives the
// network. The facility is to a wastewater network what a source is to a heat network: in
// the information mode a right-button press offers its menu, and it can select the network
// that drains to it.

#include "scheme/objects/EquipmentCommon.h"

class TDrainKolodec : public TEquipFixed
{
public:
    TDrainKolodec();
    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;
    void GetInfo() override;

protected:
    ~TDrainKolodec() override;
};

class TDrainClear : public TCapPolyPixObject, public IObjInfo
{
public:
    TDrainClear();

    void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message) override;
    void LoadFromBase(TClientDataSet& cdsGraph) override;
    void SaveToBase(bool DoVertex) override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
               TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override {}

    // Selects the elements of the network that drains to the facility (the server lists them).
    void ShowNet();

protected:
    ~TDrainClear() override;
};
