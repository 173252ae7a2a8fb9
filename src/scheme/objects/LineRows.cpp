/*
 * Moves a line or polygon between its server row and a TLine, with shared row helpers doing the
 * common steps; XCap, YCap and CapAng carry the tolerance, polygon flag and rounding flag here, so
 * Load and Save must change together.
 */
#include "scheme/objects/Line.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

namespace {

constexpr int kTipLine = 6;

} // namespace

// ---------------------------------------------------------------------------------------
// TLine

VD_KIND_ROW_GATEWAY(TLine, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TLine>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TLine&>(obj);
    // Keep this result until LoadRowTail, which needs it once the fields and vertices are loaded.
    const int remembered = LoadRowHead(o, ds);
    LoadRowPlace(o, ds, true);
    o.fTol = RowWhole(ds, QStringLiteral("XCap"));
    TLine::NoteTol(o.fTol);
    // Exactly 1 means polygon: a row holding 2 loads as false, and Save then writes 0.
    o.fIsPolygon = RowWhole(ds, QStringLiteral("YCap")) == 1;
    o.fIsRounded = ds.FieldByName(QStringLiteral("CapAng"))->AsInteger() == 1;
    o.fColBgnd = TColor(ds.FieldByName(QStringLiteral("Color"))->AsInteger());
    o.fColBorder = TColor(ds.FieldByName(QStringLiteral("ColorBorder"))->AsInteger());
    // The range is tested before narrowing to quint8, because 257 would otherwise wrap to 1.
    const int vid = ds.FieldByName(QStringLiteral("Vid"))->AsInteger();
    // An unknown style is drawn solid.
    o.fLineType = vid >= TLine::ltSolid && vid <= TLine::ltDashDotDot ? quint8(vid) : TLine::ltSolid;
    o.LoadXY(ds);
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TLine>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TLine&>(obj);
    TSchemRowSave how = LineRowSave(o, kTipLine, QStringLiteral("Проблемы при записи объекта Линия/Полигон"),
        QStringLiteral("Ошибка при записи вершин объекта Линия/Полигон!"));
    // The callback holds the object by reference, so it must not outlive this call.
    how.WriteFields = [&o](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipLine);
        ds.FieldByName(QStringLiteral("XCap"))->SetAsFloat(o.fTol);
        ds.FieldByName(QStringLiteral("YCap"))->SetAsFloat(o.fIsPolygon ? 1 : 0);
        ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.fIsRounded ? 1 : 0);
        ds.FieldByName(QStringLiteral("Color"))->SetAsInteger(int(o.fColBgnd));
        ds.FieldByName(QStringLiteral("ColorBorder"))->SetAsInteger(int(o.fColBorder));
        // An unknown style replaced on load is stored here as solid.
        ds.FieldByName(QStringLiteral("Vid"))->SetAsInteger(o.fLineType);
    };
    SaveSchemRow(o, how);
}
