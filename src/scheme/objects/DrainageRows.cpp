/*
 * Row gateways move the drop well and the facility between their objects and the fields of a data
 * set. Loading fills the object's fields directly, without its setters, and then marks the caption
 * for measuring. Saving describes the row in a TSchemRowSave and leaves the writing to
 * SaveSchemRow. The drop well names its fields itself, while the facility takes its description
 * from OutlineRowSave because it has an outline to store.
 */
#include "scheme/objects/Drainage.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

namespace {

constexpr int kTipKolodec = ObjKind(obDrKolodec).Tip;
constexpr int kTipClear = ObjKind(obDrClear).Tip;

} // namespace

// ---------------------------------------------------------------------------------------
// TDrainKolodec

VD_KIND_ROW_GATEWAY(TDrainKolodec, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TDrainKolodec>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    // The cast is unchecked: the caller must pass an object of this gateway's class.
    auto& o = static_cast<TDrainKolodec&>(obj);
    // The value returned by the head is handed to LoadRowTail at the end, so the two calls belong
    // together around the field reads.
    const int remembered = LoadRowHead(o, ds);
    ReadCaptionPlace(ds, o.fXcap, o.fYcap, o.fCapAngle, o.fCapVis);
    o.fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    LoadRowPlace(o, ds, false);
    // A drop well keeps its network id as the row gives it, negative ones included.
    o.fIdNetwork = ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger();
    // The text and angle were written past SetCaption, so the stale mark has to be set here.
    // Without it CapRect could keep answering with the size of the previous text.
    o.MeasureCaption();
    LoadRowTail(o, remembered);
}

void TKindRowGateway<TDrainKolodec>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TDrainKolodec&>(obj);
    TSchemRowSave how = EquipRowSave(kTipKolodec, QStringLiteral("Проблемы при записи Перепадного колодца"));
    // The function reads the object's fields when it runs, not when it is created, and holds the
    // object by reference.
    how.WriteFields = [&o](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Cod"))->SetAsString(o.fCap);
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipKolodec);
        // A drop well is a box of fixed size and has no outline vertices to count.
        ds.FieldByName(QStringLiteral("XYCount"))->SetAsInteger(0);
        ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.fXcap);
        ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.fYcap);
        ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.fCapAngle);
    };
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TDrainClear

VD_KIND_ROW_GATEWAY(TDrainClear, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TDrainClear>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TDrainClear&>(obj);
    // The id is taken before LoadRowHead reads the row. Above zero it means that the object was
    // loaded before: with 57 the old picture is erased, the fields are read and the new one is
    // painted; with 0 neither drawing call is made.
    const int remembered = o.fId;
    o.fIsReady = true;
    if (remembered > 0)
        o.Erase();
    LoadRowHead(o, ds);
    o.fCapAngle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
    o.fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    o.fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    o.fXcap = RowWhole(ds, QStringLiteral("Xcap"));
    o.fYcap = RowWhole(ds, QStringLiteral("Ycap"));
    LoadRowPlace(o, ds, false);
    o.fIdNetwork = ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger();
    o.LoadXY(ds);
    // This follows the reads of the text and angle and precedes Repaint, so the caption is
    // measured afresh when it is drawn.
    o.MeasureCaption();
    if (remembered > 0)
        o.Repaint();
}

void TKindRowGateway<TDrainClear>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TDrainClear&>(obj);
    // A failed row and failed coordinates have separate messages; the first one ends with the
    // facility's caption so that the user can tell which one it was.
    SaveSchemRow(o,
        OutlineRowSave(o, kTipClear, kTipClear, -1,
            QStringLiteral("Проблемы при записи Очистное сооружение -> ") + o.fCap,
            QStringLiteral("Ошибка при записи координат объекта Очистное сооружение!")));
}
