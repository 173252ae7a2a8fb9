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
    VD_ROW_OBJECT_MEMBERS;

protected:
    ~TDrainKolodec() override;
};

class TDrainClear : public TCapPolyPixObject, public IObjInfo
{
public:
    TDrainClear();

    void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message) override;
    VD_ROW_OBJECT_MEMBERS;
    void GetHintInfo() override {}

    // Selects the elements of the network that drains to the facility (the server lists them).
    void ShowNet();

protected:
    ~TDrainClear() override;
};
