/*
 * Fills an underlay object from the dataset's current row. It takes over the whole load without
 * calling the polyline gateway's Load, and sets neither caption, boId nor external MUID.
 */
#include "scheme/objects/BgndObj.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

// ---------------------------------------------------------------------------------------
// TBgndObj

template <> class TKindRowGateway<TBgndObj> final : public TKindRowGateway<TPolyPixObject>
{
public:
    void Load(TSchemObject& obj, TClientDataSet& ds) const override;
};

void TKindRowGateway<TBgndObj>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TBgndObj&>(obj);
    o.fIsReady = true;
    o.fId = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    o.fXo = float(RowWhole(ds, QStringLiteral("Xo")));
    o.fYo = float(RowWhole(ds, QStringLiteral("Yo")));
    // Kept as an int until checked: 256 cut to a byte would pass for a building.
    const int tip = ds.FieldByName(QStringLiteral("Tip"))->AsInteger();
    o.TSchemObject::SetMUID(QStringLiteral("0"));
    o.fIdLayer = 1;
    // A kind outside a byte is none of the known ones: a thin black line.
    o.SetTip(tip >= 0 && tip <= 255 ? quint8(tip) : quint8(255));
    o.LoadXY(ds);
    // Painting is allowed last, once kind and vertices are in place.
    o.fCanPaint = true;
}

const TSchemRowGateway& TBgndObj::RowGateway() const
{
    return KindRowGateway<TBgndObj>();
}
