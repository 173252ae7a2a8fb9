/*
 * Moves chambers and nodes between their objects and the dataset rows that hold them. Both loads
 * take the same path: row head, caption, place, then caption measuring and the row tail, which
 * receives the value the head step returned. Both saves build a TSchemRowSave that describes what
 * to write and hand it to SaveSchemRow, which uses it on the object. The chamber adds its type
 * fields and forces its network to 0 in both directions.
 */
#include "scheme/objects/TKam.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

namespace {

constexpr int kTipTKam = 3;
constexpr int kTipUsel = 4;

// The caption part of a row, shared by both classes.
void ReadCaptionFields(TClientDataSet& ds, double& xCap, double& yCap, qint16& angle, QString& cap, bool& vis)
{
    ReadCaptionPlace(ds, xCap, yCap, angle, vis);
    cap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
}

// The family's row save with the caption part written, shared by both classes.
TSchemRowSave CaptionRowSave(const TCapFixedObject& o, int tip, const QString& rowError)
{
    TSchemRowSave how = EquipRowSave(tip, rowError);
    // The lambda keeps a reference to the object, not a copy, so the returned value must be used
    // while the object lives. Both Save methods use it up before they return.
    how.WriteFields = [&o](TClientDataSet& ds) {
        WriteCaptionRow(ds, o.GetCaption(), o.GetxCap(), o.GetyCap(), o.GetCapAngle(), true);
    };
    return how;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TTKam

VD_KIND_ROW_GATEWAY(TTKam, TSchemRowGateway)

void TKindRowGateway<TTKam>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TTKam&>(obj);
    const int remembered = LoadRowHead(o, ds);
    ReadCaptionFields(ds, o.fXcap, o.fYcap, o.fCapAngle, o.fCap, o.fCapVis);
    LoadRowPlace(o, ds, false);
    o.fIdNetwork = 0; // a chamber belongs to no network, whatever the row says
    o.fSign = ds.FieldByName(QStringLiteral("TkSign"))->AsString().trimmed();
    o.fFillColor = TColor(ds.FieldByName(QStringLiteral("TkColor"))->AsInteger());
    // A negative shape keeps the one the object already has. A value above 1 is stored as it is
    // and simply draws no shape.
    const int geom = ds.FieldByName(QStringLiteral("TkGeom"))->AsInteger();
    if (geom >= 0)
        o.fGeom = geom;
    // A size of 3 or less keeps the present width and height; 4 or more sets both, so a chamber
    // stays square.
    const int size = ds.FieldByName(QStringLiteral("TkSize"))->AsInteger();
    if (size >= 4)
        o.aWidth = o.aHeight = size;
    o.MeasureCaption();
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TTKam>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TTKam&>(obj);
    TSchemRowSave how = CaptionRowSave(o, kTipTKam, QStringLiteral("Проблемы при записи ТК"));
    // The row gets 0 through this callback and the object's own field is zeroed beside it, so the
    // two agree after the save.
    how.NetworkValue = [] { return 0; };
    o.fIdNetwork = 0;
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TUsel

VD_KIND_ROW_GATEWAY(TUsel, TSchemRowGateway)

void TKindRowGateway<TUsel>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TUsel&>(obj);
    const int remembered = LoadRowHead(o, ds);
    ReadCaptionFields(ds, o.fXcap, o.fYcap, o.fCapAngle, o.fCap, o.fCapVis);
    LoadRowPlace(o, ds, true);
    o.MeasureCaption();
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TUsel>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TUsel&>(obj);
    SaveSchemRow(o, CaptionRowSave(o, kTipUsel, QStringLiteral("Проблемы при записи Узла")));
}
