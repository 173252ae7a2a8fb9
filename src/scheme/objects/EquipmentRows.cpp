/*
 * Loads and saves the table rows of six kinds of equipment. Each Load copies a row's fields into
 * its object; each Save builds a TSchemRowSave description and hands it to SaveSchemRow. For the
 * fixed-size kinds, loading runs between LoadEquipRow and EndEquipLoad, and the value returned by
 * the first must reach the second; the valve, a polygon, does these steps itself. The descriptions
 * hold the object by reference, so they must be used while it lives. Where a new object needs it,
 * a scope object marks NewObjState for the length of the save.
 */
#include "scheme/objects/Equipment.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"

namespace {

// These numbers go into the "Tip" field of stored rows, so changing one would leave the rows
// already written under the old number.
constexpr int kTipZad = 10;
constexpr int kTipRegul = 11;
constexpr int kTipShaiba = 12;
constexpr int kTipPerem = 13;
constexpr int kTipSchet = 14;
constexpr int kTipGidr = 15;

// The fields of an equipment row from "Cod" on, in the family's order; vid < 0 writes no "Vid".
void WriteEquipFields(TClientDataSet& ds, const ICapObject& o, int tip, int vid)
{
    ds.FieldByName(QStringLiteral("Cod"))->SetAsString(o.GetCaption());
    ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(tip);
    // The meter passes -1 and leaves "Vid" alone; 0 is a real value and is written.
    if (vid >= 0)
        ds.FieldByName(QStringLiteral("Vid"))->SetAsInteger(vid);
    ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.GetxCap());
    ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.GetyCap());
    ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.GetCapAngle());
}

// NewObjState is -1 while a new object's first save (and so its first passport) runs.
class TNewObjStateScope
{
public:
    // The scope has to be made before the save starts and stay alive until it ends; with isNew
    // false it leaves NewObjState untouched.
    explicit TNewObjStateScope(bool isNew) : fOn(isNew)
    {
        if (fOn)
            NewObjState = -1;
    }
    ~TNewObjStateScope()
    {
        // Runs on every way out of the save, an exception included. The state goes to 0, not back
        // to its former value, so an inner scope for a new object would end the outer one's state
        // early.
        if (fOn)
            NewObjState = 0;
    }
    // Not copyable: the destructor of a copy would reset NewObjState while the save still runs.
    TNewObjStateScope(const TNewObjStateScope&) = delete;
    TNewObjStateScope& operator=(const TNewObjStateScope&) = delete;

private:
    bool fOn;
};

// The row save of an equipment row whose fields WriteEquipFields writes.
TSchemRowSave EquipFieldsSave(const ICapObject& o, int tip, int vid, const QString& rowError)
{
    TSchemRowSave how = EquipRowSave(tip, rowError);
    // The caption, offsets and angle are read from the object when the fields are written, while
    // tip and vid are fixed now.
    how.WriteFields = [&o, tip, vid](TClientDataSet& ds) { WriteEquipFields(ds, o, tip, vid); };
    return how;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TZadvizhka

VD_KIND_ROW_GATEWAY(TZadvizhka, TKindRowGateway<TPolyPixObject>)

void TKindRowGateway<TZadvizhka>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TZadvizhka&>(obj);
    // The id from before the row is read. Above 0 the object already stood for a stored row, so
    // the windows are updated at the end; a first load skips that.
    const int remembered = o.fId;
    o.fIsReady = true;
    o.LoadXY(ds);
    // No point or a single one makes no outline, so such a row gets the standard valve shape.
    if (o.fPix.size() < 2)
        o.fPix = TZadvizhka::ValveOutline();
    LoadRowHead(o, ds);
    o.fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(o, ds, true);
    ReadEquipCaption(ds, true, o.fXcap, o.fYcap, o.fCapAngle);
    o.fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    o.fIsPolygon = true;
    // Measured only after the caption's text, offsets and angle have been set from the row.
    o.MeasureCaption();
    if (remembered > 0)
        o.UpdateAllWindows(nullptr);
}

// DoVertex makes no difference here: the vertex writer is supplied with each save.
void TKindRowGateway<TZadvizhka>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TZadvizhka&>(obj);
    // View 0 is written so that the next Load, which reads the caption place by view, takes the
    // offsets and angle from the row.
    TSchemRowSave how = EquipFieldsSave(o, kTipZad, 0, QStringLiteral("Проблемы при записи объекта Задвижка"));
    how.WriteVertices = [&o](TClientDataSet& ds) { return o.SaveXY(ds); };
    how.VertexError = QStringLiteral("Ошибка при записи координат объекта Задвижка!");
    how.AfterErase = [&o] { o.fIsVisibleVertex = false; };
    // The id is tested here, before the save can give the object a real one.
    TNewObjStateScope state(o.fId == -1);
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TRegul

VD_KIND_ROW_GATEWAY(TRegul, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TRegul>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TRegul&>(obj);
    const int remembered = LoadEquipRow(o, ds, true);
    // The angle always comes from the row, whatever its view.
    o.fCapAngle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
    // The closing step comes after the angle is set, so it works with the row's angle and not with
    // the 0 that reading by view may have left.
    EndEquipLoad(o, remembered);
}

void TKindRowGateway<TRegul>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TRegul&>(obj);
    SaveSchemRow(o, EquipFieldsSave(o, kTipRegul, 0, QStringLiteral("Проблемы при записи объекта Регулятор")));
}

// ---------------------------------------------------------------------------------------
// TShaiba

VD_KIND_ROW_GATEWAY(TShaiba, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TShaiba>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TShaiba&>(obj);
    // The inner call runs first: the row is read, then its result goes to the closing step.
    EndEquipLoad(o, LoadEquipRow(o, ds, true));
}

void TKindRowGateway<TShaiba>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TShaiba&>(obj);
    TSchemRowSave how =
        EquipFieldsSave(o, kTipShaiba, 0, QStringLiteral("Проблемы при записи объекта Магистральная шайба"));
    how.PassportAlways = true;
    // Must stay a named local: a temporary would end at the semicolon, before SaveSchemRow runs.
    TNewObjStateScope state(o.fId == -1);
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TPeremuchka

VD_KIND_ROW_GATEWAY(TPeremuchka, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TPeremuchka>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TPeremuchka&>(obj);
    const int remembered = LoadEquipRow(o, ds, false);
    // Cleared on each load, so a jumper read again starts off the way whatever its flag was
    // before.
    o.fOnWay = false;
    EndEquipLoad(o, remembered);
}

void TKindRowGateway<TPeremuchka>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TPeremuchka&>(obj);
    // Built from EquipRowSave directly because the caption fields go through WriteCaptionRow here,
    // not through WriteEquipFields; the replaced field writer therefore has to set "Tip" itself.
    TSchemRowSave how = EquipRowSave(kTipPerem, QStringLiteral("Проблемы при записи данных элемента - Перемычка"));
    how.WriteFields = [&o](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipPerem);
        WriteCaptionRow(ds, o.fCap, o.fXcap, o.fYcap, o.fCapAngle, true);
    };
    how.PassportAlways = true;
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TSchetchik

VD_KIND_ROW_GATEWAY(TSchetchik, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TSchetchik>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TSchetchik&>(obj);
    EndEquipLoad(o, LoadEquipRow(o, ds, false));
}

void TKindRowGateway<TSchetchik>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TSchetchik&>(obj);
    TSchemRowSave how =
        EquipFieldsSave(o, kTipSchet, -1, QStringLiteral("Проблемы при записи элемента Тепловой Счетчик"));
    how.PassportAlways = true;
    TNewObjStateScope state(o.fId == -1);
    SaveSchemRow(o, how);
}

// ---------------------------------------------------------------------------------------
// TPozhGidr

VD_KIND_ROW_GATEWAY(TPozhGidr, TKindRowGateway<TEquipFixed>)

void TKindRowGateway<TPozhGidr>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TPozhGidr&>(obj);
    const int remembered = LoadEquipRow(o, ds, false);
    // For this kind "Vid" carries the object's own fTip, which Save writes back. It is held in one
    // byte, so a row value of 300 would become 44.
    o.fTip = quint8(ds.FieldByName(QStringLiteral("Vid"))->AsInteger());
    EndEquipLoad(o, remembered);
}

void TKindRowGateway<TPozhGidr>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TPozhGidr&>(obj);
    // As an unsigned byte fTip is never negative, so "Vid" is always written. It is copied into
    // the description here; a change to it later in the save does not reach this field writer.
    TSchemRowSave how =
        EquipFieldsSave(o, kTipGidr, o.fTip, QStringLiteral("Проблемы при записи объекта - Водопроводный колодец"));
    how.PassportAlways = true;
    TNewObjStateScope state(o.fId == -1);
    SaveSchemRow(o, how);
}
