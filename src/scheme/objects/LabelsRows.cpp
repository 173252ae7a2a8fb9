/*
 * Moves a label between its object and its row in a client data set. Load reads the link, the
 * vertices and the kind's own fields before it lays the table out; Save hands the common save
 * routine callbacks for the fields and the network.
 */
#include "scheme/objects/Labels.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

// ---------------------------------------------------------------------------------------
// TLabObject

VD_KIND_ROW_GATEWAY(TLabObject, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TLabObject>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TLabObject&>(obj);
    const int had = LoadRowHead(o, ds);
    LoadRowPlace(o, ds, false);
    const QString cod = FieldText(ds, QStringLiteral("Cod")).trimmed();
    bool ok = false;
    const int link = cod.toInt(&ok);
    // Cod holds the linked element's id as text; anything that is not a whole number leaves the
    // label without a link (-1).
    o.fLinkId = ok ? link : -1;
    o.LoadXY(ds);
    // The captions are wanted from the row when LoadRowHead returned 0 or less.
    o.LoadKindFields(ds, had <= 0, cod);
    o.LayoutOnForm();
    // The position is not stored: it is told by the attach point.
    if (!o.fPix.isEmpty()) {
        const TRealPoint p0 = o.fPix.first();
        // For example, an attach point of (0, 0) gives 4, (0, 12) gives 2 and (35, 12) gives 1.
        if (p0.X == 0 && p0.Y == 0)
            o.fTip = 4;
        else if (p0.X == 0)
            o.fTip = 2;
        else
            o.fTip = 1;
    }
    LoadRowTail(o, had);
}

void TKindRowGateway<TLabObject>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TLabObject&>(obj);
    const QString cap = ObjTypeCaption(o.fObjType);
    TSchemRowSave how = LineRowSave(o, o.GetTip(), QStringLiteral("Проблемы при записи \"%1\"").arg(cap),
        QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(cap));
    how.WriteFields = [&o](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(o.GetTip());
        ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QString::number(o.fLinkId));
    };
    how.NetworkValue = [&o] { return o.SavedNetwork(); };
    SaveSchemRow(o, how);
}
