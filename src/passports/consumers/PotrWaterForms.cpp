/*
 * Builds the declarations of two consumer passports and shows them as modal forms. ShowWater
 * copies the ids from the caller's record and has the system's data set filled by a server call
 * before any control is bound to it. It keeps the outcome in the kHasSystem property, which the
 * shown hooks read to decide what to enable and put into edit. The hooks and the write steps all
 * work on the one PotrSystem data set, so each opening closes it first. On OK the writes go in the
 * order that Steps fixes.
 */
#include "passports/consumers/PotrWaterForms.h"

#include "passports/consumers/PotrForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using S = TPassSet;

// The access rules that the controls name and that Level is asked about. The code here treats 2 as
// full access: below it the address line is greyed, the pump's looks are left alone and no
// wastewater system is made.
const QString kCaptionRule = QStringLiteral("Dat_PotrHydro_Caption");
const QString kMainRule = QStringLiteral("Dat_PotrHydro_Main");
const QString kPumpRule = QStringLiteral("Dat_PotrHydro_Nasos");
const QString kDopInfoRule = QStringLiteral("Dat_PotrHydro_DopInfo");
const QString kFirstPage = QStringLiteral("Ввод");
const QString kPumpGroup = QStringLiteral("Повысительный насос");

// The operation, passed to WaterSystem as its last argument. Wastewater has no delete code here,
// because its passport opens and creates the system but never removes it.
constexpr int kColdWaterOpen = 320, kColdWaterDelete = 321, kColdWaterCreate = 322;
constexpr int kWastewaterOpen = 330, kWastewaterCreate = 332;

// Whether the opening found the consumer's system (a property of the open form).
const char* const kHasSystem = "HasWaterSystem";

// Builds a control of the input page for either passport's handle enum. E::Count stands for "no
// handle" and becomes -1, so a control needs a real enum value before a hook can reach it through
// Ctl.
template <class E>
TControlDecl C(E handle, const QString& name, const QString& caption, TCtl kind, S set = S::PotrInfo,
    const QString& field = {}, const QString& rule = {}, const QString& group = {})
{
    TControlDecl c =
        ControlDecl(handle == E::Count ? -1 : static_cast<int>(handle), name, caption, kind, set, field, rule);
    c.Page = kFirstPage;
    c.Group = group;
    return c;
}

TControlDecl Limited(TControlDecl c, int maxLength)
{
    c.MaxLength = maxLength;
    return c;
}

// The input page's controls that both passports have: numbers, storeys, height, notes, check.
template <class E> QList<TControlDecl> InputControls()
{
    // The geodesic height is the one field here that lives in the Schema set; the others belong to
    // PotrInfo. That is why CommonDecl puts Schema into edit at the showing and lists it among the
    // sets to cancel.
    return {C(E::Count, QStringLiteral("AbonEdit"), QStringLiteral("Абонентский №"), TCtl::Text, S::PotrInfo,
                QStringLiteral("AbonNumber"), kCaptionRule),
        Limited(C(E::Count, QStringLiteral("VvodEdit"), QStringLiteral("№ ввода"), TCtl::Text, S::PotrInfo,
                    QStringLiteral("VvodNumber"), kCaptionRule),
            250),
        C(E::Count, QStringLiteral("GeoDBEdit"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema,
            QStringLiteral("Geo"), kMainRule),
        C(E::Count, QStringLiteral("EtagiDBEdit"), QStringLiteral("Этажность"), TCtl::Number, S::PotrInfo,
            QStringLiteral("Etazh"), kMainRule),
        C(E::Count, QStringLiteral("VisotaDBEdit"), QStringLiteral("Высота, м"), TCtl::Number, S::PotrInfo,
            QStringLiteral("Visota"), kMainRule)};
}

// Kept apart from InputControls because both passports put their system's own controls between the
// two lists, and the list order is the declaration order.
template <class E> QList<TControlDecl> NoteControls()
{
    return {C(E::Count, QStringLiteral("VvodDopInfoDBMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo,
                S::PotrInfo, QStringLiteral("DopInfo"), kMainRule),
        C(E::Count, QStringLiteral("NeedCheckDBCB"), QStringLiteral("Требуется проверка данных"), TCtl::Check,
            S::PotrInfo, QStringLiteral("NeedCheck"), kMainRule),
        C(E::Count, QStringLiteral("CheckInfoDBMemo"), QString(), TCtl::Memo, S::PotrInfo, QStringLiteral("CheckInfo"),
            kMainRule)};
}

QStringList WaterTenantColumns()
{
    return {QStringLiteral("Id"), QStringLiteral("Наименование"), QStringLiteral("Расход ХВС, т/ч"),
        QStringLiteral("- - -"), QStringLiteral("Договор"), QStringLiteral("Дата"), QStringLiteral("Ответственный"),
        QStringLiteral("Телефон")};
}

// What both passports declare around their input page: the address line, the building page,
// the tenants and the writes of OK.
template <class E> void CommonDecl(TPassportDecl& d, const QList<TControlDecl>& input)
{
    d.FirstPage = kFirstPage;
    d.CaptionButtonsAbove = true;
    d.PrintBtn = false;
    d.GoToKonturBtn = false;
    // The casts need every enum used as E to have AddressEdit, AddressBtn, DelAddressSB and
    // ArendGrid, whatever their positions.
    d.Controls = AddressControls(kCaptionRule, static_cast<int>(E::AddressEdit), static_cast<int>(E::AddressBtn),
        static_cast<int>(E::DelAddressSB));
    d.Controls << input << BuildingPageControls(kDopInfoRule)
               << TenantControls(kDopInfoRule, WaterTenantColumns(), static_cast<int>(E::ArendGrid));
    // Count doubles as the number of handles, so it has to stay the last value of each enum.
    d.HandleCount = static_cast<int>(E::Count);
    d.EditAtShow = {S::Schema};
    d.SuccessResult = mrOk;
    d.CloseAnyway = true;
    d.CancelSets = {S::Schema};
    d.CancelResult = mrCancel;
}

// The writes of OK in their order: input, system, schema, building. MakeHydroDecl replaces the
// action of step 1 by its index, so the system step must stay second. The caller's skipSystem
// tells when there is no system to write.
QList<TWriteStep> Steps(std::function<bool(TPassportForm&)> skipSystem)
{
    TWriteStep input = ReportingStep(
        S::PotrInfo, QStringLiteral("Проблемы с записью данных по потребителю (Доп. Инфо)"), WriteConsumerInput);
    TWriteStep system =
        ReportingStep(S::PotrSystem, QStringLiteral("Проблемы с записью данных по потребителю (Гидравлика)"));
    system.Skip = std::move(skipSystem);
    TWriteStep building =
        ReportingStep(S::Building, QStringLiteral("Проблемы с записью данных по потребителю (Общая)!"), SaveBuilding);
    // The building is written only when the consumer has an address and the building page was
    // shown. With an address id of 0, or with the page never shown, the step is skipped.
    building.Skip = [](TPassportForm& f) { return IdAddress(f) <= 0 || !f.PageShown(kBuildingPage); };
    return {input, system, ReportingStep(S::Schema, QStringLiteral("Проблемы с записью данных по потребителю (Схема)")),
        building};
}

// The address line greyed where the caption rule does not give full access.
void AddressLook(TPassportForm& f)
{
    if (TPassportForm::Level(kCaptionRule) < 2)
        TPassportForm::SetLook(f.Control(QStringLiteral("AddressEdit")), false, true, true);
}

// The system's data set into edit when it holds the system.
void EditSystem()
{
    // Only a set in browse state is moved to edit, so an edit already under way is not disturbed.
    // A closed or empty set is left as it is, and no row is begun for a consumer without a system.
    TClientDataSet& sys = PassSet(S::PotrSystem);
    if (sys.Active() && !sys.IsEmpty() && sys.State() == TDataSetState::dsBrowse)
        sys.Edit();
}

// ------------------------------------------------------------------ the water consumer

int OpenColdWater(const TPassportForm& f)
{
    // Returns the server's answer, where 0 means that the system exists. The set is closed before
    // the call and opened after it whatever the answer, so old rows cannot stay in view.
    TClientDataSet& sys = PassSet(S::PotrSystem);
    sys.Close();
    const int result = PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kColdWaterOpen);
    sys.Open();
    return result;
}

QComboBox& SchemBox(const TPassportForm& f)
{
    return f.Ctl<QComboBox>(TPotrHydroCtl::Schem);
}

void ShowSchem(TPassportForm& f)
{
    TClientDataSet& sys = PassSet(S::PotrSystem);
    // The stored number is the index in the list. With the two items declared, 0 and 1 select one,
    // while an empty set, a negative number or a 2 leaves the box with no choice.
    const int schem = sys.IsEmpty() ? -1 : sys.FieldByName(QStringLiteral("PNS_Schem"))->AsInteger();
    SchemBox(f).setCurrentIndex(schem >= 0 && schem < SchemBox(f).count() ? schem : -1);
}

// The system's controls as the box says: the flow edit shown, its label and the pump group
// enabled while the consumer has the system.
void SystemLook(TPassportForm& f, bool present)
{
    QLineEdit& rashod = f.Ctl<QLineEdit>(TPotrHydroCtl::Rashod);
    rashod.setVisible(present);
    if (QWidget* label = f.LabelOf(rashod))
        label->setEnabled(present);
    // The group box has no handle, so it is found by its title. The same kPumpGroup constant names
    // the group in the declaration, which keeps the two equal.
    for (QGroupBox* g : f.findChildren<QGroupBox*>())
        if (g->title() == kPumpGroup)
            g->setEnabled(present);
}

// The pump given as a change of the incoming head, or by its count and connection; only while
// the pump rule gives full access.
void PumpMode(TPassportForm& f)
{
    if (TPassportForm::Level(kPumpRule) < 2)
        return;
    // The two ways exclude each other. Checked, the head change can be entered and the count and
    // connection cannot; unchecked, it is the other way round.
    const bool dop = f.Ctl<QCheckBox>(TPotrHydroCtl::IsDopNapor).isChecked();
    TPassportForm::SetLook(&f.Ctl<QLineEdit>(TPotrHydroCtl::DopNapor), dop, !dop, !dop);
    TPassportForm::SetLook(&f.Ctl<QLineEdit>(TPotrHydroCtl::Kol), !dop, dop, dop);
    TPassportForm::SetLook(&SchemBox(f), !dop, false, dop);
}

void LoadColdWater(TPassportForm& f)
{
    // The order matters. The set must hold the row before LoadBindings fills the controls, the
    // connection has no bound field and is shown separately, and PumpMode reads the check box that
    // the bindings have just set.
    OpenColdWater(f);
    EditSystem();
    f.LoadBindings();
    ShowSchem(f);
    PumpMode(f);
}

// Checking the box creates the system and loads it; clearing it asks first and then deletes.
// Whenever a refusal or a failed deletion turns the box back, its signals are blocked, or this
// hook would run again and create a system.
void SetHVSpotrCBClick(TPassportForm& f)
{
    QCheckBox& box = f.Ctl<QCheckBox>(TPotrHydroCtl::SetHVSpotrCB);
    if (box.isChecked()) {
        SystemLook(f, true);
        // Tag becomes 1 at the end of the first showing. A change of the box before that only
        // loads what the server has and creates nothing.
        if (f.Tag == 1)
            PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kColdWaterCreate);
        LoadColdWater(f);
        return;
    }
    if (!Request(QStringLiteral("Данные по потребителю ХВС будут утеряны! Продолжить?"))) {
        const QSignalBlocker block(&box);
        box.setChecked(true);
        return;
    }
    SchemBox(f).setCurrentIndex(-1);
    SystemLook(f, false);
    // Both sets are closed before the server deletes the rows behind them. After a successful
    // deletion nothing here opens them again, and the cleared box makes OK skip the system's
    // write.
    PassSet(S::PotrSystem).Close();
    PassSet(S::Uchastki).Close();
    // Only -1 counts as a failed deletion. The controls were already switched off above, so that
    // branch has to restore the look and load the data again.
    if (PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kColdWaterDelete) == -1) {
        ShowMessageBox(QStringLiteral("Ошибка удаления потребителя ХВС!"), &f);
        // The system is still there: the box says so again and its data shows.
        const QSignalBlocker block(&box);
        box.setChecked(true);
        SystemLook(f, true);
        LoadColdWater(f);
        return;
    }
    SchemBox(f).setCurrentIndex(-1);
}

void HydroShown(TPassportForm& f)
{
    AddressLook(f);
    const bool present = f.property(kHasSystem).toBool();
    QCheckBox& box = f.Ctl<QCheckBox>(TPotrHydroCtl::SetHVSpotrCB);
    {
        // The box only reports what the opening found. Without the blocker, setting it would start
        // SetHVSpotrCBClick, which loads the system a second time.
        const QSignalBlocker block(&box);
        box.setChecked(present);
    }
    SystemLook(f, present);
    if (present) {
        EditSystem();
        ShowSchem(f);
        QLineEdit& rashod = f.Ctl<QLineEdit>(TPotrHydroCtl::Rashod);
        if (rashod.isEnabled())
            rashod.setFocus();
    }
    // Connected at the showing, so later clicks switch the pump's mode. The direct call after it
    // sets the look for the value already loaded, for which no signal comes.
    QObject::connect(&f.Ctl<QCheckBox>(TPotrHydroCtl::IsDopNapor), &QCheckBox::toggled, &f, [&f] { PumpMode(f); });
    PumpMode(f);
    // From here on a click on the box creates the system on the server, so this must follow the
    // initial setting of the box.
    f.Tag = 1;
    SetRawTenantLoads(f);
    ShowStoredAddress(f);
}

// The connection is stored as the list's index (-1: none chosen) with the system.
bool WriteColdWater(TPassportForm& f)
{
    // A closed or empty set has nothing to store and counts as success, so OK reports no problem
    // for it.
    TClientDataSet& sys = PassSet(S::PotrSystem);
    if (!sys.Active() || sys.IsEmpty())
        return true;
    if (sys.State() == TDataSetState::dsBrowse)
        sys.Edit();
    sys.FieldByName(QStringLiteral("PNS_Schem"))->SetAsInteger(SchemBox(f).currentIndex());
    sys.Post();
    // ApplyUpdates gets -1, which sets no limit on errors, and returns their number: 0 is success,
    // 1 or more makes the step report its message.
    return sys.ApplyUpdates(-1) < 1;
}

TPassportDecl MakeHydroDecl()
{
    using E = TPotrHydroCtl;
    TPassportDecl d;
    d.Key = QStringLiteral("TPotrHydroForm");
    d.Caption = QStringLiteral("Потребитель ХВС");
    TControlDecl box = C(E::SetHVSpotrCB, QStringLiteral("SetHVSpotrCB"), QStringLiteral("Присутсвует потребитель ХВС"),
        TCtl::Check, S::PotrInfo);
    box.Changed = SetHVSpotrCBClick;
    // Gives every pump control the same rule and group, which PumpMode and SystemLook rely on to
    // treat them together.
    auto pump = [](E h, const QString& name, const QString& caption, TCtl kind, const QString& field) {
        return C(h, name, caption, kind, S::PotrSystem, field, kPumpRule, kPumpGroup);
    };
    TControlDecl schem =
        pump(E::Schem, QStringLiteral("SchemCBox"), QStringLiteral("Схема включения"), TCtl::Items, {});
    // The position is what gets stored: 0 for the first item, 1 for the second. Reordering the
    // items would change the meaning of stored systems.
    schem.Items = {QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")};
    QList<TControlDecl> input = InputControls<E>();
    input << box
          << Limited(C(E::Rashod, QStringLiteral("DBEdit1"), QStringLiteral("Расход, т/ч"), TCtl::Number, S::PotrSystem,
                         QStringLiteral("Rashod"), kMainRule),
                 250)
          << pump(E::Napor, QStringLiteral("DBEdit6"), QStringLiteral("Напор на холостом ходу, м"), TCtl::Number,
                 QStringLiteral("PNS_Napor"))
          << pump(E::Sopr, QStringLiteral("DBEdit7"), QStringLiteral("Сопротивление рабочего колеса, м*ч²/т²"),
                 TCtl::Number, QStringLiteral("PNS_Sopr"))
          << pump(E::Kol, QStringLiteral("DBEdit8"), QStringLiteral("Количество насосов"), TCtl::Number,
                 QStringLiteral("PNS_Kol"))
          << schem
          << pump(E::IsDopNapor, QStringLiteral("DBCheckBox2"), QStringLiteral("Изменение приходящего напора, м"),
                 TCtl::Check, QStringLiteral("PNS_IsDopNapor"))
          << pump(E::DopNapor, QStringLiteral("DBEdit13"), QString(), TCtl::Number, QStringLiteral("PNS_DopNapor"))
          << NoteControls<E>();
    CommonDecl<E>(d, input);
    d.Shown = HydroShown;
    // Asked at OK from the box itself, not from kHasSystem, because the user may have created or
    // deleted the system since the opening.
    d.Steps = Steps([](TPassportForm& f) { return !f.Ctl<QCheckBox>(TPotrHydroCtl::SetHVSpotrCB).isChecked(); });
    // Step 1 is the system in the list from Steps. It needs its own action because the connection
    // box is bound to no field and its index must be put into the row before posting.
    d.Steps[1].Action = WriteColdWater;
    return d;
}

// ------------------------------------------------------------------ the wastewater building

// The building's system for the passport: made on the server when missing, by a user who may
// write it (opening must not write for a reader); true when the data set holds it.
bool OpenWastewater(const TPassportForm& f)
{
    TClientDataSet& sys = PassSet(S::PotrSystem);
    sys.Close();
    int result = PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kWastewaterOpen);
    // Any answer but 0 means no system was opened. The answer to the creation is not looked at;
    // the second opening shows whether there is now a row.
    if (result != 0 && !ReadOnlyMode && TPassportForm::Level(kMainRule) == 2) {
        PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kWastewaterCreate);
        sys.Close();
        result = PassportCalls::WaterSystem(f.CurrObjId, f.IdObject, f.IdKontur, kWastewaterOpen);
    }
    sys.Open();
    // Judged by the rows and not by the answer, so the property is true only when there is a row
    // to edit.
    return !sys.IsEmpty();
}

void DrainShown(TPassportForm& f)
{
    AddressLook(f);
    SetRawTenantLoads(f);
    ShowStoredAddress(f);
    if (f.property(kHasSystem).toBool()) {
        EditSystem();
    } else {
        // Without a system (a reader of a building that has none) its edits show nothing.
        for (TPotrDrainCtl h : {TPotrDrainCtl::Rashod, TPotrDrainCtl::Glubina})
            TPassportForm::SetLook(&f.Ctl<QLineEdit>(h), false, true, true);
    }
}

TPassportDecl MakeDrainDecl()
{
    using E = TPotrDrainCtl;
    TPassportDecl d;
    d.Key = QStringLiteral("TPotrDrainForm");
    d.Caption = QStringLiteral("Строение");
    QList<TControlDecl> input = InputControls<E>();
    input << Limited(C(E::Rashod, QStringLiteral("DBEdit1"), QStringLiteral("Расход, л/с"), TCtl::Number, S::PotrSystem,
                         QStringLiteral("Rashod"), kMainRule),
                 250)
          << Limited(C(E::Glubina, QStringLiteral("DBEdit2"), QStringLiteral("Глубина выпуска, м"), TCtl::Number,
                         S::PotrSystem, QStringLiteral("Glubina"), kMainRule),
                 250)
          << NoteControls<E>();
    CommonDecl<E>(d, input);
    d.Shown = DrainShown;
    // The opening's finding is enough here, since no control of this passport creates or deletes
    // the system while the form is open.
    d.Steps = Steps([](TPassportForm& f) { return !f.property(kHasSystem).toBool(); });
    return d;
}

template <class Open> bool ShowWater(const TPassportDecl& decl, TConsumerPassport& p, Open open)
{
    TPassportForm form(decl, QApplication::activeWindow());
    // The ids have to be in the form before open is called, because the server calls take them
    // from it.
    form.Tag = p.Tag;
    form.CurrObjId = p.CurrObjId;
    form.IdObject = p.IdObject;
    form.IdKontur = p.IdKontur;
    // The system's rows are there before the controls are bound to them.
    form.setProperty(kHasSystem, open(form));
    // The address and CapVis are copied back however the form was closed. The function itself
    // returns true, so a caller learns of OK or Cancel from p.ModalResult.
    p.ModalResult = form.RunModal();
    p.CapVis = form.CapVis;
    p.IdAddress = StoredIdAddress(form);
    return true;
}

} // namespace

const TPassportDecl& PotrHydroFormDecl()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every later showing.
    static const TPassportDecl decl = MakeHydroDecl();
    return decl;
}

const TPassportDecl& PotrDrainFormDecl()
{
    static const TPassportDecl decl = MakeDrainDecl();
    return decl;
}

bool ShowPotrHydroPassport(TConsumerPassport& p)
{
    // The two openings answer differently: this one gives a server code, where 0 means present,
    // the wastewater one already gives a bool.
    return ShowWater(PotrHydroFormDecl(), p, [](TPassportForm& f) { return OpenColdWater(f) == 0; });
}

bool ShowPotrDrainPassport(TConsumerPassport& p)
{
    return ShowWater(PotrDrainFormDecl(), p, [](TPassportForm& f) { return OpenWastewater(f); });
}
