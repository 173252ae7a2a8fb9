#pragma once

// The survey objects of a scheme: the geodetic mark (TGeoLabel), a small circle whose caption
// is the ground elevation in metres, and the cadastral plot (TKadastrObj), an outlined,
// never filled polygon whose caption is the plot's designation and which is picked by that
// caption only. Neither carries network data; each has a passport of its own.

#include "scheme/objects/CapObject.h"
#include "scheme/objects/RowObjectMembers.h"

#include <QString>

class TGeoLabel : public TCapFixedObject, public IObjInfo
{
public:
    TGeoLabel();

    VD_ROW_OBJECT_MEMBERS;
    void GetHintInfo() override {}

protected:
    ~TGeoLabel() override;
};

class TKadastrObj : public TCapPolyPixObject, public IObjInfo
{
public:
    TKadastrObj();

    VD_ROW_OBJECT_MEMBERS;
    void GetHintInfo() override {}
    // Only the caption is hit; X, Y are window pixels plus scroll, Scale in percent.
    bool HitTest(int X, int Y, int Scale) override;
    // A blank designation is stored as "Не задан".
    void SetCaption(const QString& Value) override;

protected:
    ~TKadastrObj() override;

private:
    // A save with the vertices (DoVertex) does not open the passport of a new plot.
    bool fNoPassport = false;
};
