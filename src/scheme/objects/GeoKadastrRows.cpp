/*
 * Loads and saves the rows of geodetic marks and cadastral plots. Both loads read the head, the
 * place and the caption, and pass the value from LoadRowHead on to LoadRowTail at the end; the
 * plot also reads its outline in between. Both saves describe the row in a TSchemRowSave whose
 * field writers refer to the object, then call SaveSchemRow.
 */
#include "scheme/objects/GeoKadastr.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

namespace {

// Taken from the kind table at compile time, so the number written to rows cannot drift from the
// one the table gives.
constexpr int kTipGeo = ObjKind(obGeoLab).Tip;
constexpr int kTipKadastr = ObjKind(obKadastr).Tip;

// The caption part of a row.
template <class TObj>
void ReadCaptionFields(TObj& o, TClientDataSet& ds, double& xCap, double& yCap, qint16& angle, bool& vis)
{
    // Goes through SetCaption rather than straight into fCap, so a plot whose "Cod" is empty or
    // only spaces gets its placeholder on loading too.
    o.SetCaption(ds.FieldByName(QStringLiteral("Cod"))->AsString());
    ReadCaptionPlace(ds, xCap, yCap, angle, vis);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TGeoLabel

VD_KIND_ROW_GATEWAY(TGeoLabel, TSchemRowGateway)

void TKindRowGateway<TGeoLabel>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TGeoLabel&>(obj);
    const int remembered = LoadRowHead(o, ds); // ready before the caption is read
    LoadRowPlace(o, ds, false);
    ReadCaptionFields(o, ds, o.fXcap, o.fYcap, o.fCapAngle, o.fCapVis);
    // Set after the row's head and place are read, so that 0 stands whatever they left in the
    // field.
    o.fIdNetwork = 0;
    o.MeasureCaption();
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TGeoLabel>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TGeoLabel&>(obj);
    TSchemRowSave how = EquipRowSave(kTipGeo, QStringLiteral("Проблемы при записи Геодезической отметки"));
    how.WriteFields = [&o](TClientDataSet& ds) { WriteCaptionRow(ds, o.fCap, o.fXcap, o.fYcap, o.fCapAngle, true); };
    // The row gets network 0 through this hook, and the next line gives the object the same value,
    // so the two agree.
    how.NetworkValue = [] { return 0; };
    o.fIdNetwork = 0;
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TKadastrObj

VD_KIND_ROW_GATEWAY(TKadastrObj, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TKadastrObj>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TKadastrObj&>(obj);
    const int remembered = LoadRowHead(o, ds);
    o.fIsReady = false; // ready once the outline is read
    LoadRowPlace(o, ds, false);
    ReadCaptionFields(o, ds, o.fXcap, o.fYcap, o.fCapAngle, o.fCapVis);
    o.fIdNetwork = 0;
    o.LoadXY(ds);
    o.fIsReady = true;
    // Comes after the caption and the outline are read and the object is ready again.
    o.MeasureCaption();
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TKadastrObj>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TKadastrObj&>(obj);
    TSchemRowSave how = LineRowSave(o, kTipKadastr, QStringLiteral("Проблемы при записи объекта Кадастровый участок"),
        QStringLiteral("Ошибка при записи вершин объекта Кадастровый участок!"));
    how.Kontur = TSchemRowSave::TKontur::OwnByRef;
    how.WriteFields = [&o](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipKadastr);
        WriteCaptionRow(ds, o.fCap, o.fXcap, o.fYcap, o.fCapAngle, false);
        // "Color" takes the fill colour because that is the one Paint draws the outline with; the
        // border colour is kept in a field of its own.
        ds.FieldByName(QStringLiteral("Color"))->SetAsInteger(int(o.fColBgnd));
        ds.FieldByName(QStringLiteral("ColorBorder"))->SetAsInteger(int(o.fColBorder));
    };
    // The base opens a new object's passport; a plot saved with its vertices opens none.
    o.fNoPassport = DoVertex;
    SaveSchemRow(o, how);
    // Lowered again so that a later GetInfo opens the passport.
    o.fNoPassport = false;
}
