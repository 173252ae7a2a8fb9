#include "scheme/objects/Sources.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

// ---------------------------------------------------------------------------------------
// TIstok

VD_KIND_ROW_GATEWAY(TIstok, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TIstok>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TIstok&>(obj);
    const bool reload = BeginRowReload(o) > 0;
    o.fId = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    o.fXo = float(RowWhole(ds, QStringLiteral("Xo")));
    o.fYo = float(RowWhole(ds, QStringLiteral("Yo")));
    o.fzBuf = ds.FieldByName(QStringLiteral("zBuf"))->AsInteger();
    // Every save writes the source's MUID: one that was never read would be written over.
    o.SetMUID(ReadMuidField(ds));
    o.fCapAngle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
    o.SetCaption(ds.FieldByName(QStringLiteral("Cod"))->AsString());
    o.fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    o.fXcap = RowWhole(ds, QStringLiteral("Xcap"));
    o.fYcap = RowWhole(ds, QStringLiteral("Ycap"));
    o.fIdKontur = ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger();
    o.fIdLayer = ds.FieldByName(QStringLiteral("IdLayer"))->AsInteger();
    // Taken as it comes: a source may stand for no single network.
    o.fIdNetwork = ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger();
    o.fIstokType = quint8(ds.FieldByName(QStringLiteral("Vid"))->AsInteger());
    o.LoadXY(ds, false);
    if (reload)
        o.PaintAllWindows(nullptr);
}

void TKindRowGateway<TIstok>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TIstok&>(obj);
    TSchemRowSave how = OutlineRowSave(o, o.SourceTip(), o.GetTip(), o.fIstokType,
        QStringLiteral("Проблемы при записи Источника -> ") + o.fCap,
        QStringLiteral("Ошибка при записи координат объекта источника!"));
    // Sources are asked for with the active network where other objects pass the model.
    how.Second = TSchemRowSave::TSecond::ActiveNetwork;
    SaveSchemRow(o, how);
}
