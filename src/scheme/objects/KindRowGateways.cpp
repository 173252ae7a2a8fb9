/*
 * Holds the steps that several kinds of object share when their rows are read or saved. The load
 * helpers run in a fixed order, LoadEquipRow first and EndEquipLoad last, with the id returned by
 * the first handed to the second. The save helpers write nothing themselves: they fill a
 * TSchemRowSave with settings and callbacks, and OutlineRowSave builds on LineRowSave.
 */
#include "scheme/objects/KindRowGateways.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/SchemRow.h"

void TKindRowGateway<TPolyPixObject>::LoadGraphic(TSchemObject& obj, TClientDataSet& cdsGraph) const
{
    auto& o = static_cast<TPolyPixObject&>(obj);
    TSchemRowGateway::LoadGraphic(o, cdsGraph);
    // Colours are read for obLine alone; other kinds keep the ones they have.
    if (o.fObjType == obLine) {
        o.fColBgnd = cdsGraph.FieldByName(QStringLiteral("Color"))->AsInteger();
        o.fColBorder = cdsGraph.FieldByName(QStringLiteral("ColorBorder"))->AsInteger();
    }
    o.LoadXY(cdsGraph, false);
}

const TSchemRowGateway& TPolyPixObject::RowGateway() const
{
    return KindRowGateway<TPolyPixObject>();
}

int TKindRowGateway<TEquipFixed>::LoadEquipRow(TEquipFixed& o, TClientDataSet& ds, bool captionByVid)
{
    const int remembered = LoadRowHead(o, ds);
    o.fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(o, ds, true);
    ReadEquipCaption(ds, captionByVid, o.fXcap, o.fYcap, o.fCapAngle);
    o.fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    return remembered;
}

void TKindRowGateway<TEquipFixed>::EndEquipLoad(TEquipFixed& o, int remembered)
{
    o.MeasureCaption();
    // remembered is the id from before the row was read, so an object without a positive id is not
    // repainted here.
    if (remembered > 0)
        o.UpdateAllWindows(nullptr);
}

TSchemRowSave EquipRowSave(int tip, const QString& rowError)
{
    TSchemRowSave how;
    how.Tip = tip;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = rowError;
    how.SaveDependsAfter = true;
    return how;
}

TSchemRowSave LineRowSave(TPolyPixObject& line, int tip, const QString& rowError, const QString& vertexError)
{
    TSchemRowSave how;
    how.Tip = tip;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::OwnByValue;
    how.RowError = rowError;
    how.VertexError = vertexError;
    // The callbacks hold the line by reference, so the returned settings must not outlive it.
    how.WriteVertices = [&line](TClientDataSet& ds) { return line.SaveXY(ds); };
    how.WriteFields = [tip](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(tip); };
    how.AfterErase = [&line] { line.SetIsVisibleVertex(false); };
    return how;
}

TSchemRowSave OutlineRowSave(
    TCapPolyPixObject& o, int tip, int fieldTip, int vid, const QString& rowError, const QString& vertexError)
{
    TSchemRowSave how = LineRowSave(o, tip, rowError, vertexError);
    // Replaces the callback from LineRowSave, so "Tip" has to be written here too, now from
    // fieldTip, which may differ from tip.
    how.WriteFields = [&o, fieldTip, vid](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(fieldTip);
        ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.GetxCap());
        ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.GetyCap());
        ds.FieldByName(QStringLiteral("Cod"))->SetAsString(o.GetCaption());
        if (vid >= 0)
            ds.FieldByName(QStringLiteral("Vid"))->SetAsInteger(vid);
        ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.GetCapAngle());
    };
    how.PassportAlways = true;
    how.SaveDependsAfter = true;
    return how;
}
