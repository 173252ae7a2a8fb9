// The nine heat-use system dialogs as declarations of TSystemDialog: each member's controls
// with their fields and rules, and what it does beyond the family's frame.

#include "passports/consumers/SystemDialog.h"

#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MainServices.h"
#include "shell/RequestForm.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

using F = TSysField;
using H = TSysCtl;

// The order of the items is data: the index is what Sposob stores, 0 for the elevator and 1 for
// the direct connection, and ShowElevators tests for 0. Reordering them would change the meaning
// of the stored rows.
const QStringList kConnection = {QStringLiteral("элеваторное"), QStringLiteral("прямое")};
// The index goes straight to both valve lists in VentilationCreated, so the first item must match
// the valves' item 0 and the second their item 1.
const QStringList kState = {QStringLiteral("работоспос-ое"), QStringLiteral("неработоспос-ое")};
const char* const kVolume = "Объем системы, м³";
const char* const kVolumeHint = "Объем системы по исполнительной документации";

// ------------------------------------------------------------------ shared pieces

TSysControl Edit(const char* name, const char* caption, const char* field, const char* rule = nullptr,
    const char* group = nullptr, int column = 0)
{
    TSysControl c;
    c.Name = name;
    c.Caption = caption;
    c.Field = field;
    c.Rule = rule;
    c.Group = group;
    c.Column = column;
    return c;
}

// The builders take the control by value and return it, so that they nest inside a list. The kind
// is overwritten together with the handle: leaving it out turns a control of another kind back
// into a plain data-aware edit.
TSysControl With(TSysControl c, H handle, F kind = F::Edit)
{
    c.Handle = handle;
    c.Kind = kind;
    return c;
}

// The handle is required here, unlike in Edit: a load is a plain edit that does not write its
// field while the user types, and a member's code may have to reach its text, as the Vvv
// arithmetic does.
TSysControl Load(const char* name, const char* caption, const char* field, H handle, const char* rule,
    const char* group = nullptr, int column = 0)
{
    return With(Edit(name, caption, field, rule, group, column), handle, F::Load);
}

// Puts the control among those of ElevatorControls(), which ShowElevators shows or hides with the
// connection. A member that uses it therefore needs the connection list CBox1 and a call of
// ConnectionCreated.
TSysControl Elev(TSysControl c)
{
    c.Elevator = true;
    return c;
}

TSysControl Hint(TSysControl c, const char* hint)
{
    c.Hint = hint;
    return c;
}

// The combo's position is what the members store, so the items must stay in the order of the
// stored numbers. The callers give no field: their Created hook or ConnectionCreated selects the
// item, and writing it is up to the member's code.
TSysControl Items(TSysControl c, H handle, const QStringList& items)
{
    c = With(c, handle, F::Combo);
    c.Items = items;
    return c;
}

// The list has no bound field. Each member that declares it has to write the chosen id to
// TeploPribor in its WriteSystem, otherwise the choice is lost on OK.
TSysControl Appliances(const char* caption, const char* rule, const char* group = nullptr, int column = 0)
{
    TSysControl c = With(Edit("TeploPribCB", caption, nullptr, rule, group, column), H::TeploPrib, F::List);
    c.Button = "TeploPribBtn";
    c.Hint = "Список теплообменных приборов";
    return c;
}

// With elevator false the list does not follow the connection. The open hot water needs this: it
// has no connection list, and its elevator box is enabled or disabled by the draw-off type instead
// of being hidden.
TSysControl Elevators(const char* caption, const char* rule, const char* group, int column, bool elevator = true)
{
    TSysControl c = With(Edit("ElevatorsCB", caption, nullptr, rule, group, column), H::Elevators, F::List);
    c.Button = "ElevsBtn";
    c.Elevator = elevator;
    return c;
}

// The box's name, not its caption, is what the controls inside give as their group: KoefPSEdit
// names "CirkPanel". The handle is needed where the member's code enables the box.
TSysControl Box(const char* name, const char* caption, H handle = H::Count, const char* group = nullptr, int column = 0,
    const char* rule = nullptr)
{
    TSysControl c = With(Edit(name, caption, nullptr, rule, group, column), handle, F::Group);
    return c;
}

TSysControl Check(const char* name, const char* caption, const char* field, const char* rule, H handle = H::Count,
    const char* group = nullptr, int column = 0)
{
    return With(Edit(name, caption, field, rule, group, column), handle, F::Check);
}

// The check box and the description share the rule Regul. The object name of the description comes
// from the caller because the members number their edits differently: in GVSpar "DBEdit2" is
// already the return temperature, so the regulator gets "DBEdit1" there.
QList<TSysControl> Regulator(const char* description, const char* caption = "Описание", int column = 1)
{
    return {Check("UseRegCBox", "Регулятор", "UseRegul", "Regul", H::Count, nullptr, column),
        Hint(Edit(description, caption, "RegulInfo", "Regul", nullptr, column), "Описание регулятора")};
}

// The washer's flag is a field of the feeding section, not of the system row, hence Section.
// Declare PodporDiam beside it: once the check box is found, ConnectionCreated calls FollowPodpor,
// which takes the diameter edit by reference and does not allow for its absence.
TSysControl Podpor(int column = 1)
{
    TSysControl c = Hint(Check("PodporCheck", "Подпорная шайба", "Podpor", "Drossel", H::Podpor, nullptr, column),
        "Если не отмечено, то информация по подпорной шайбе не учитывается");
    c.Section = true;
    return c;
}

// Belongs to the feeding section like the check box, and shares its rule Drossel, so that both are
// locked or released together.
TSysControl PodporDiam(const char* caption, int column = 1)
{
    TSysControl c = With(Edit("PodporDiam", caption, "DiamPodpor", "Drossel", nullptr, column), H::PodporDiam);
    c.Section = true;
    return c;
}

// The design return temperature of the active source, as the temperature schedule has it.
QString ReturnTemperature()
{
    // Without the temperature schedule's service the text is that of zero, so the dialog still
    // opens.
    const ITempRegimeService* regime = FindService<ITempRegimeService>();
    return TFieldBinder::NumberText(regime ? regime->DesignReturnTemperature() : 0.0);
}

// The elevator controls follow the connection: shown for the elevator (index 0).
void ShowElevators(TSystemDialog& d)
{
    // An empty choice (-1) hides the elevator controls just as the direct connection does. Hiding
    // leaves their texts and fields as they are, so going back to the elevator shows the former
    // values.
    const bool elevator = d.Ctl<QComboBox>(H::CBox1).currentIndex() == 0;
    for (QWidget* w : d.ElevatorControls())
        w->setVisible(elevator);
}

// Whether the user may change the back-pressure washer.
bool PodporEditable(const TSystemDialog& d)
{
    return d.Level("Drossel") == 2;
}

// The back-pressure washer's diameter and its label are enabled while the washer is checked;
// without the throttle right the diameter is not shown and stays off.
void FollowPodpor(TSystemDialog& d)
{
    // Level 1 still counts as on: with the washer checked the diameter is then enabled, while the
    // rule keeps it read-only. At level 0 it stays disabled even when the stored flag is set.
    QWidget& diam = d.Ctl<QWidget>(H::PodporDiam);
    const bool on = d.Ctl<QCheckBox>(H::Podpor).isChecked() && d.Level("Drossel") > 0;
    diam.setEnabled(on);
    if (QLabel* label = d.LabelOf(diam))
        label->setEnabled(on);
}

// The connection and the back-pressure washer at creation; a change of the connection shows
// or hides the elevator controls and, where the member keeps it so, writes Sposob at once.
void ConnectionCreated(TSystemDialog& d, bool writeAtOnce)
{
    // Sets the list from the row first and connects the handler afterwards, so that opening the
    // dialog is not taken for a change by the user.
    QComboBox& cb = d.Ctl<QComboBox>(H::CBox1);
    {
        // The selection made here comes from the row, so nothing that listens to the list may
        // react to it.
        const QSignalBlocker block(&cb);
        // Keeps a stored number outside the list within its two items: 5 shows as 1 (direct), -1
        // as 0. With no row or no field the fallback 0 shows the elevator connection.
        cb.setCurrentIndex(std::clamp(TSystemDialog::StoredInt("Sposob"), 0, 1));
    }
    // Setting the index from code does not emit activated, so the first showing or hiding has to
    // be done by hand.
    ShowElevators(d);
    // The signal activated comes from the user's choice only, also when the same item is picked
    // again. The dialog is the context object, so the connection ends with it and the captured
    // reference does not outlive it.
    QObject::connect(&cb, &QComboBox::activated, &d, [&d, writeAtOnce](int index) {
        ShowElevators(d);
        if (writeAtOnce) {
            // Here the row may be closed or empty; then the choice stays on the screen and no
            // field is touched.
            TClientDataSet& ds = PassSet(TPassSet::PotrSystem);
            if (!ds.Active() || ds.IsEmpty())
                return;
            // A field can be set only while the row is being edited. A row that is already in edit
            // or insert state is left in it, with the changes made so far.
            if (ds.State() == TDataSetState::dsBrowse)
                ds.Edit();
            TSystemDialog::SystemField("Sposob").SetAsInteger(index);
        } else if (index == 0) {
            // Reached in the member that waits for OK (TZavisimForm). The edit is looked up by its
            // object name, so renaming it in the declaration silently ends the jump. ShowElevators
            // has run by now, so the edit is already visible when it gets the focus.
            if (auto* num = d.findChild<QLineEdit*>(QStringLiteral("NumElevEdit")))
                num->setFocus();
        }
    });
    // The diameter is set once by hand, since clicked reports only the user's clicks.
    if (d.Find<QCheckBox>(H::Podpor)) {
        FollowPodpor(d);
        QObject::connect(&d.Ctl<QCheckBox>(H::Podpor), &QCheckBox::clicked, &d, [&d] { FollowPodpor(d); });
    }
}

// The checks of OK shared by the members with a back-pressure washer and a supply
// temperature: the washer's diameter, then the temperature (below 0 refused, above 105 asked).
bool PodporChecked(TSystemDialog& d)
{
    // A washer the user may not change is written as it was stored: nothing to check.
    if (!PodporEditable(d))
        return true;
    QLineEdit& diam = d.Ctl<QLineEdit>(H::PodporDiam);
    const QString text = diam.text().trimmed();
    // The text is trimmed first, so blanks count as no diameter. With the washer unchecked the
    // diameter is not looked at and any text passes.
    if (d.Ctl<QCheckBox>(H::Podpor).isChecked() && (text.isEmpty() || text == QLatin1String("0"))) {
        // The message comes before the focus: the message box takes the focus itself, and the user
        // should end up in the edit to be corrected.
        ShowMessageBox(QStringLiteral("Не задан диаметр подпорной шайбы!"), &d);
        diam.setFocus();
        return false;
    }
    return true;
}

// Turns the result of SupplyTemperatureCheck into messages. False keeps the dialog open with the
// focus in the temperature edit, whether the value was refused or the user declined to go on.
bool SupplyTemperatureChecked(TSystemDialog& d)
{
    QLineEdit& edit = d.Ctl<QLineEdit>(H::TempPerP);
    bool number = true;
    const int check = SupplyTemperatureCheck(edit.text(), number);
    // Must be tested before the result: for a text that is not a number the check returns 0, which
    // would otherwise pass.
    if (!number) {
        ShowMessageBox(TFieldBinder::NotANumber(edit.text()), &d);
        edit.setFocus();
        return false;
    }
    if (check < 0) {
        ShowMessageBox(QStringLiteral("Некорректное значение температуры на входе в систему (под.)!"), &d);
        edit.setFocus();
        return false;
    }
    // A high temperature is a question and not a refusal: 110 is accepted when the user confirms
    // it, while -5 has already been turned away above.
    if (check > 0 &&
        !Request(QStringLiteral("Внимание! Превышено допустимое значение температуры на входе в систему отопления "
                                "жилого здания. Продолжить?"))) {
        edit.setFocus();
        return false;
    }
    return true;
}

// The chosen item's id into the field, when an item is chosen.
void WriteChosen(TSystemDialog& d, H list, const char* field)
{
    // With nothing chosen the field keeps its stored id; writing would put the -1 of ChosenId
    // there. A member without the list passes through unharmed, because Find gives nullptr.
    if (auto* cb = d.Find<QComboBox>(list); cb && cb->currentIndex() >= 0)
        TSystemDialog::SystemField(field).SetAsInteger(TSystemDialog::ChosenId(*cb));
}

// Assigns the field only when the choice differs from it, so an unchanged choice causes no write.
// It also settles a stored number that was out of range: 5 is shown clamped as 1, and since 5
// differs from 1, OK stores 1. An empty choice leaves the field alone.
void WriteIndexWhenDiffers(TSystemDialog& d, H combo, const char* field)
{
    const int index = d.Ctl<QComboBox>(combo).currentIndex();
    TField& f = TSystemDialog::SystemField(field);
    if (index >= 0 && f.AsInteger() != index)
        f.SetAsInteger(index);
}

void ShowReturnTemperature(TSystemDialog& d)
{
    // The value is for reading only: the control has no field, so nothing of it goes into the
    // system row.
    if (auto* e = d.Find<QLineEdit>(H::TempPerO))
        e->setText(ReturnTemperature());
}

// ------------------------------------------------------------------ heating

TSystemDecl Zavisim()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TZavisimForm");
    d.Kind = TSystemKind::ZSO;
    d.Caption = QStringLiteral("Зависимая система отопления");
    d.CtpCaption = d.Caption;
    d.RulePrefix = QStringLiteral("Dat_Potr_ZSO_");
    // The controls that give the same group text share one box, so the text is held in one
    // variable; a different spelling in one of them would no longer name the same box.
    const char* conn = "Тип присоединения";
    const char* perepad = "Темп-ный перепад в системе, °С";
    // Of the two temperatures only the supply one is stored, in Tau1. The return edit has neither
    // field nor rule, and ShowReturnTemperature fills it from the source's schedule.
    d.Controls = QList<TSysControl> {Load("NagrDBEdit", "Нагрузка, ", "Nagr", H::Load, "Teplo"),
                     Load("NagrESDBEdit", "Нагр. дог, ", "Nagr_ES", H::Load2, "Nagr_ES"),
                     Edit("TemperDBEdit", "Требуемая температура внутреннего воздуха, °С", "Temper", "Teplo"),
                     Edit("SoprDBEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr"),
                     Appliances("Теплообменные приборы", "Teplo"),
                     With(Edit("TempPerPEd", "Под.", "Tau1", "Teplo", perepad), H::TempPerP),
                     With(Edit("TempPerOEd", "Обр.", nullptr, nullptr, perepad), H::TempPerO, F::Shown),
                     Hint(Edit("DBEdit1", kVolume, "ObemIspDoc"), kVolumeHint),
                     Items(Edit("CBox1", "Подключение", nullptr, "Drossel", conn, 1), H::CBox1, kConnection),
                     Edit("KolShaibDBEdit", "Кол-во шайб", "Kol", "Drossel", conn, 1),
                     Edit("DiamDBEdit", "Диам. шайб, мм", "Diam", "Drossel", conn, 1),
                     Elevators("Тип элеватора:", "Drossel", conn, 1),
                     Elev(Edit("NumElevEdit", "Номер элев-ра", "NumElev", "Drossel", conn, 1)),
                     Elev(Edit("SoploEdit", "Диам. сопла, мм", "Soplo", "Drossel", conn, 1)),
                     Elev(Edit("KamEdit", "Диам. камеры, мм", "DiamKam", "Drossel", conn, 1)), Podpor(),
                     PodporDiam("Диаметр, мм")} +
        Regulator("DBEdit2");
    d.HideDiamsAtLevel0 = true;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных по потребителю ЗСО");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ЗСО (подв. участок)");
    // With false the connection is not written when it is chosen; Sposob changes on OK, in
    // WriteSystem below.
    d.Created = [](TSystemDialog& f) { ConnectionCreated(f, false); };
    d.Shown = ShowReturnTemperature;
    // The washer comes first, and a refusal there ends the check, so the user gets one message at
    // a time.
    d.Check = [](TSystemDialog& f) { return PodporChecked(f) && SupplyTemperatureChecked(f); };
    // The elevator type is written whenever an item is chosen, whatever the connection is; the
    // list being hidden does not matter here.
    d.WriteSystem = [](TSystemDialog& f) {
        WriteIndexWhenDiffers(f, H::CBox1, "Sposob");
        WriteChosen(f, H::TeploPrib, "TeploPribor");
        WriteChosen(f, H::Elevators, "ElevType");
    };
    return d;
}

// Differs from TZavisimForm in that both temperatures belong to the second circuit and are stored,
// in Tau1 and Tau2. There is no connection list, washer check box or supply temperature check, and
// the throttle washers follow the rule NDrossel instead of Drossel.
TSystemDecl Nezavisim()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TNezavisimForm");
    d.Kind = TSystemKind::NSO;
    d.Caption = QStringLiteral("Независимая система отопления");
    d.RulePrefix = QStringLiteral("Dat_Potr_NZSO_");
    d.Controls =
        QList<TSysControl> {Load("NagrDBEdit", "Нагрузка, ", "Nagr", H::Load, "Teplo"),
            Load("NagrESDBEdit", "Нагр. дог, ", "Nagr_ES", H::Load2, "Nagr_ES"),
            Edit("TemperDBEdit", "Требуемая температура внутр. воздуха, °С", "Temper", "Teplo"),
            Edit("SoprDBEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr"),
            Edit("KolShaibDBEdit", "Кол-во шайб", "Kol", "NDrossel"),
            Edit("DiamDBEdit", "Диам. шайб, мм", "Diam", "NDrossel"), Appliances("Теплообменные приборы:", "Teplo"),
            Box("GroupBox1", "Температурный режим 2-го контура", H::Count, nullptr, 1, "Teplo"),
            Edit("TempPEdit", "Расч. температуры , °С под.", "Tau1", "Teplo", "GroupBox1"),
            Edit("TempOEdit", "обр.", "Tau2", "Teplo", "GroupBox1"),
            Items(Edit("BakCB", "Место установки расширительного бака:", nullptr, nullptr, nullptr, 1), H::Bak,
                {QStringLiteral("Не определено"), QStringLiteral("ЦТП"), QStringLiteral("Потребитель")})} +
        Regulator("DBEdit2");
    d.SystemRefused = QStringLiteral("Проблемы с записью данных по потребителю Независимая СО");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных Независимая СО (подв. участок)");
    d.Created = [](TSystemDialog& f) {
        QComboBox& bak = f.Ctl<QComboBox>(H::Bak);
        // The upper bound is the last index of the three items declared above; a new place for the
        // tank needs both changed. A missing row gives 0, "Не определено".
        bak.setCurrentIndex(std::clamp(TSystemDialog::StoredInt("Bak"), 0, 2));
    };
    d.WriteSystem = [](TSystemDialog& f) {
        // Written without a test for an empty choice, since Created has put the list on one of its
        // items.
        TSystemDialog::SystemField("Bak").SetAsInteger(f.Ctl<QComboBox>(H::Bak).currentIndex());
        WriteChosen(f, H::TeploPrib, "TeploPribor");
    };
    return d;
}

// ------------------------------------------------------------------ hot water

TSystemDecl GVSpar()
{
    // Needs no hooks: its own controls are data-aware edits and a check box, which write their
    // fields themselves, and one load, which is converted and written on OK.
    TSystemDecl d;
    d.Key = QStringLiteral("TPotrGVSparForm");
    d.Kind = TSystemKind::GVSpar;
    d.Caption = QStringLiteral("ГВС - параллельная");
    d.ConsumerCaption = QStringLiteral("ГВС параллельная");
    d.CtpCaption = d.ConsumerCaption;
    d.RulePrefix = QStringLiteral("Dat_Potr_GVSpar_");
    d.Controls = QList<TSysControl> {Load("NagrDBEdit", "Расчетная тепловая нагрузка, ", "Nagr", H::Load, "Teplo"),
                     Edit("TemperDBEdit", "Расчетная темп-ра горячей воды,  °С", "Temper", "Teplo"),
                     Edit("SoprDBEdit", "Внутреннее сопротивление., м", "Sopr", "Sopr"),
                     Edit("DBEdit2", "Температура обратки,  °С", "TempObr"),
                     Edit("KolShaibDBEdit", "Кол-во шайб", "Kol", "Drossel", nullptr, 1),
                     Edit("DiamDBEdit", "Диам. шайб, мм", "Diam", "Drossel", nullptr, 1)} +
        Regulator("DBEdit1");
    d.Valves = TValveMode::None;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных ГВС-парал.");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ГВС-парал. (подв. участок)");
    return d;
}

// Has two loads, the calculated one and the combined one, both under the rule Teplo, and no hooks.
// Unlike in GVSpar, a change of a valve list here reaches its field and the owner's picture at
// once, without waiting for OK.
TSystemDecl GVS2sm()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TPotrGVS2smForm");
    d.Kind = TSystemKind::GVS2sm;
    d.Caption = QStringLiteral("ГВС 2-ступенчатая смешанная");
    d.ConsumerCaption = QStringLiteral("ГВС 2-ступ. смешанная");
    d.CtpCaption = d.ConsumerCaption;
    d.RulePrefix = QStringLiteral("Dat_Potr_GVS2stup_");
    d.Controls = QList<TSysControl> {Load("RNagrDBEdit", "Расчетная тепловая нагрузка, ", "RNagr", H::Load, "Teplo"),
                     Load("SNagrDBEdit", "Совмещенная расчетная тепловая нагрузка, ", "SNagr", H::Load2, "Teplo"),
                     Edit("TemperDBEdit", "Расчетная температура гор. воды,  °С", "Temper", "Teplo"),
                     Edit("TempObrDBEdit", "Температура обратки,  °С", "TempObr", "Teplo"),
                     Edit("SoprDBEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr"),
                     Edit("KolShaibDBEdit", "Кол-во шайб", "Kol", "Drossel", nullptr, 1),
                     Edit("DiamDBEdit", "Диаметр шайб, мм", "Diam", "Drossel", nullptr, 1)} +
        Regulator("DBEdit2");
    d.MaterialCaption = QStringLiteral("Тип (материал)");
    d.LossSharesRuled = false;
    d.Valves = TValveMode::AtOnce;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных по потребителю ГВС 2-ступ.см.");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ГВС 2-ступ.см.(подв. участок)");
    return d;
}

// The connection group of the two hot-water systems with heating of their own.
QList<TSysControl> SequentialConnection(const char* kamCaption)
{
    // Builds the same fields as the connection box of TZavisimForm under other object names, so
    // code that looks edits up by name has to mind which member it is in. All of them go to the
    // right column.
    const char* conn = "Тип присоединения";
    return {Items(Edit("CBox1", "Подключение", nullptr, "Drossel", conn, 1), H::CBox1, kConnection),
        Edit("KolShaibEdit", "Кол-во шайб", "Kol", "Drossel", conn, 1),
        Edit("DiamEdit", "Диам. шайб, мм", "Diam", "Drossel", conn, 1),
        Elev(Edit("NumElevEdit", "Номер элеватора", "NumElev", "Drossel", conn, 1)),
        Elev(Edit("SoploEdit", "Диаметр сопла, мм", "Soplo", "Drossel", conn, 1)),
        Elev(Edit("DiamKamEdit", kamCaption, "DiamKam", "Drossel", conn, 1)),
        Elevators("Тип элеватора:", "Drossel", conn, 1)};
}

// One row holds two systems here, so the handle Load is the hot water's load and Load2 the
// heating's.
TSystemDecl GVSsp()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TPotrGVSspForm");
    d.Kind = TSystemKind::GVSsp;
    d.Caption = QStringLiteral("ГВС 2-ступ. последовательная");
    // The same prefix is used by TGVSpredZSOForm, so a level set for a rule such as Teplo or
    // Drossel governs both dialogs.
    d.RulePrefix = QStringLiteral("Dat_Potr_GVSposlZSO_");
    const char* gvs = " Система ГВС ";
    const char* otop = " Система отопления ";
    const char* perepad = "Температурный перепад в системе, °С:";
    // The numbers of the resistance edits run against those of the fields: SoprGVS1Edit holds
    // Sopr2, the second stage, and SoprGVS2Edit holds Sopr1, the first. The captions agree with
    // the fields, so go by the field when changing one.
    d.Controls =
        QList<TSysControl> {Load("NagrGVSEdit", "Расчетная тепловая нагрузка, ", "NagrGVS_R", H::Load, "Teplo", gvs),
            Edit("TemperGVSEdit", "Расчетная темп-ра горячей воды, °С", "TempGVS_R", "Teplo", gvs),
            Edit("SoprGVS1Edit", "Расчетные потери напора во 2-й ступени, м", "Sopr2", "Sopr", gvs),
            Edit("SoprGVS2Edit", "Расчетные потери напора в 1-й ступени, м", "Sopr1", "Sopr", gvs),
            Load("NagrOtopEdit", "Нагрузка, ", "NagrO_R", H::Load2, "Teplo", otop),
            Edit("TemperOtopEdit", "Требуемая температура, °С", "TempO_R", "Teplo", otop),
            Edit("SoprOtopEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr", otop),
            Appliances("Теплообменные приборы:", "Teplo"),
            With(Edit("TempPerPEd", "Под.:", "Tau1", "Teplo", perepad), H::TempPerP),
            With(Edit("TempPerOEd", "Обр.:", nullptr, nullptr, perepad), H::TempPerO, F::Shown),
            Hint(Edit("DBEdit1", kVolume, "ObemIspDoc"), kVolumeHint)} +
        SequentialConnection("Диам. кам. элев., мм") + QList<TSysControl> {Podpor(), PodporDiam("диаметр, мм")} +
        Regulator("DBEdit2", "Описание:");
    d.LossSharesRuled = false;
    d.Valves = TValveMode::AtOnce;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных ГВС-посл. + ЗСО.");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ГВС-посл. + ЗСО (подв. участок)");
    // With true the chosen connection goes into Sposob as soon as the user picks it. WriteSystem
    // below relies on this and does not write it again.
    d.Created = [](TSystemDialog& f) { ConnectionCreated(f, true); };
    d.Shown = ShowReturnTemperature;
    d.Check = [](TSystemDialog& f) { return PodporChecked(f) && SupplyTemperatureChecked(f); };
    d.WriteSystem = [](TSystemDialog& f) {
        WriteChosen(f, H::TeploPrib, "TeploPribor");
        WriteChosen(f, H::Elevators, "ElevType");
    };
    return d;
}

// A close relative of TPotrGVSspForm with field names of its own (NagrGVS instead of NagrGVS_R,
// and so on). It adds the washers of the hot water and of the bypass, which have no rule, and
// lacks the temperature pair, the appliance list and the regulator's check box.
TSystemDecl GVSpredZSO()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TGVSpredZSOForm");
    d.Kind = TSystemKind::GVS1p;
    d.Caption = QStringLiteral("ГВС 1-ступ. посл. + ЗСО");
    d.RulePrefix = QStringLiteral("Dat_Potr_GVSposlZSO_");
    const char* gvs = " Система ГВС ";
    const char* otop = " Система отопления ";
    d.Controls =
        QList<TSysControl> {Load("NagrGVSEdit", "Расчетная тепловая нагрузка, ", "NagrGVS", H::Load, "Teplo", gvs),
            Edit("TemperGVSEdit", "Расчетная темп-ра горячей воды, °С", "TempGVS", "Teplo", gvs),
            Edit("SoprGVS1Edit", "Расчетные потери напора, м", "SoprGVS", "Sopr", gvs),
            Edit("DBEdit3", "Шайбы ГВС: кол-во шайб", "KolGVS", nullptr, gvs),
            Edit("DBEdit4", "Шайбы ГВС: диам. шайб, мм", "DiamGVS", nullptr, gvs),
            Edit("DBEdit1", "Шайбы байпас: кол-во шайб", "KolBypass", nullptr, gvs),
            Edit("DBEdit2", "Шайбы байпас: диам. шайб, мм", "DiamShBypass", nullptr, gvs),
            Load("NagrOtopEdit", "Нагрузка, ", "NagrO", H::Load2, "Teplo", otop),
            Edit("TemperOtopEdit", "Требуемая температура, °С", "TempO", "Teplo", otop),
            Edit("SoprOtopEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr", otop)} +
        SequentialConnection("Диам. кам. элев., мм") +
        QList<TSysControl> {Podpor(), PodporDiam("Диаметр, мм"),
            Hint(Edit("DBEdit5", "Описание регулятора", "RegulInfo", "Regul", nullptr, 1), "Описание регулятора")};
    d.LossShares = false;
    d.Valves = TValveMode::AtOnce;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных ГВС 1-ступ. посл. + ЗСО.");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ГВС 1ступ. посл. + ЗСО (подв. участок)");
    d.Created = [](TSystemDialog& f) { ConnectionCreated(f, true); };
    // The supply temperature check must not be added without its edit: this member declares no
    // TempPerP, and SupplyTemperatureChecked takes that edit by reference.
    d.Check = PodporChecked;
    // Sposob has normally been written when it was chosen. Repeating it here covers a row whose
    // stored number was out of range and is shown clamped, though the user never touched the list.
    d.WriteSystem = [](TSystemDialog& f) {
        WriteChosen(f, H::Elevators, "ElevType");
        WriteIndexWhenDiffers(f, H::CBox1, "Sposob");
    };
    return d;
}

// The open (throttle) hot water: the draw-off type, the circulation line and its panel.
void FollowRashod(TSystemDialog& d)
{
    // The index picks which of the two edits is in use: 0 the share of the flow, 1 the temperature
    // drop. The other one is disabled but keeps its value.
    const int index = d.Ctl<QComboBox>(H::TipRashod).currentIndex();
    // The numbers are the positions of the items of TipRashodCBox and must follow their order. At
    // level 0 of the rule Rashod both edits stay disabled; their labels go by the index alone.
    for (auto [edit, at] : {std::pair {H::DolRashod, 0}, {H::DeltaTemp, 1}}) {
        QWidget& w = d.Ctl<QWidget>(edit);
        w.setEnabled(index == at && d.Level("Rashod") > 0);
        if (QLabel* l = d.LabelOf(w))
            l->setEnabled(index == at);
    }
}

void RegTypeChanged(TSystemDialog& d)
{
    // Index 3 is the elevator item, which Created appends after the three declared ones. Putting
    // another item before it would shift this number, here and in SupplyOnlyWithoutHeating.
    const bool elevator = d.Ctl<QComboBox>(H::RegType).currentIndex() == 3;
    d.Ctl<QWidget>(H::ElevGBox).setEnabled(elevator);
    QCheckBox& cirk = d.Ctl<QCheckBox>(H::Cirk);
    if (elevator) {
        // An elevator implies circulation, so the box is checked and locked. Going back to another
        // type releases it but leaves it checked.
        cirk.setChecked(true);
        cirk.setEnabled(false);
    } else {
        // Unlocking respects the rule: without level 2 of Teplo the box stays disabled whatever
        // the type is.
        cirk.setEnabled(d.Level("Teplo") == 2);
    }
    // Comes last because the box may have just been checked above, and a check set from code does
    // not emit clicked, which would otherwise update the panel.
    d.Ctl<QWidget>(H::CirkPanel).setEnabled(cirk.isChecked());
}

// Without a heating system on the owner, circulation draws from the supply only.
void SupplyOnlyWithoutHeating(TSystemDialog& d)
{
    // Without an owner the heating counts as present, and the type stays free to choose.
    QComboBox& type = d.Ctl<QComboBox>(H::RegType);
    const bool noHeating = d.Owner() && !d.Owner()->HeatingInstalled();
    if (noHeating && d.Ctl<QCheckBox>(H::Cirk).isChecked() && type.currentIndex() != 3) {
        // Item 1 is "Под". The elevator is exempt from this. RegTypeChanged need not run after it:
        // activated is not emitted here, and between types other than the elevator the boxes stay
        // as they are.
        type.setCurrentIndex(1);
        type.setEnabled(false);
        return;
    }
    // Reached when circulation is switched off again, among other cases. The list is released but
    // stays on the item it was put on; the former type is not restored.
    type.setEnabled(true);
}

TSystemDecl GVSelev()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TGVSelevForm");
    d.Kind = TSystemKind::GVSel;
    d.Caption = QStringLiteral("ГВС - дроссель/открытая");
    d.ConsumerCaption = QStringLiteral("ГВС-дроссель откр.");
    d.RulePrefix = QStringLiteral("Dat_Potr_GVSdros_");
    // The circulation controls, and the two washer boxes with what is in them, sit in this panel.
    // Disabling it therefore disables them all, whatever their own state is.
    const char* cirk = "CirkPanel";
    d.Controls = {Load("NagrEdit", "Нагрузка ГВС, ", "NagrGVS", H::Load, "Teplo"),
        Edit("TempGVSEdit", "Расчетная. темп. гор. воды, °С", "TempGVS", "Teplo"),
        Items(Edit("RegTypeCBox", "Тип водоразбора", nullptr), H::RegType,
            {QStringLiteral("Под + Обр"), QStringLiteral("Под"), QStringLiteral("Обр")}),
        Check("DBCheckBox1", "Циркуляция", "UseCirkLine", "Teplo", H::Cirk), Box(cirk, "", H::CirkPanel),
        Edit("KoefPSEdit", "Коэф. нагрузки п/сушителя", "KoefPSush", "Teplo", cirk),
        Edit("TempVozEdit", "Темп-ра в помещении, °С", "TempVoz", "Teplo", cirk),
        Edit("SoprEdit", "Внутр. сопротивление, м", "Sopr", "Sopr", cirk),
        Items(Edit("TipRashodCBox", "Задать расход по", nullptr, "Rashod", cirk), H::TipRashod,
            {QStringLiteral("доле от расхода ГВС"), QStringLiteral("величине падения темп-ры")}),
        With(Edit("DolRashodEdit", "Доля от расхода ГВС", "DolRashodCirk", "Rashod", cirk), H::DolRashod),
        With(Edit("DeltaTempEdit", "Величина падения темп-ры, °С", "DeltaTemp", "Rashod", cirk), H::DeltaTemp),
        Box("ShaibaGB1", "Шайба циркуляционная (Ш1)", H::Count, cirk),
        Edit("KolShaibDBEdit", "Кол-во шайб", "KolShaib", "Drossel", "ShaibaGB1"),
        Edit("DiamDBEdit", "Диам. шайб, мм", "DiamShaib", "Drossel", "ShaibaGB1"),
        Box("ShaibaGB2", "Шайба подпорная (Ш2)", H::Count, cirk),
        Edit("DBEdit2", "Кол-во шайб", "KolShaib_2", "Drossel", "ShaibaGB2"),
        Edit("DBEdit1", "Диам. шайб, мм", "DiamShaib_2", "Drossel", "ShaibaGB2"),
        Box("ElevGBox", "Параметры элеватора", H::ElevGBox, nullptr, 1),
        Elevators("Тип элеватора", nullptr, "ElevGBox", 1, false),
        Edit("NumElevEdit", "Номер элеватора", "ElevNum", nullptr, "ElevGBox"),
        Edit("SoploEdit", "Диам. сопла, мм", "DiamSoplo", nullptr, "ElevGBox"),
        Edit("KamEdit", "Диам. камеры, мм", "DiamKam", nullptr, "ElevGBox"),
        Edit("TempSmeshEdit", "Темпер. смешения, °С", "Tsmesh", nullptr, "ElevGBox")};
    d.ValveCaption = QStringLiteral("Сост. задвижек");
    d.Valves = TValveMode::None;
    d.OwnerSection = false;
    // With this a refused write leaves the dialog open, so the user can correct the data and press
    // OK again; a refused system row also means that the section is not attempted.
    d.StayOnRefusal = true;
    d.OkResult = mrOk;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных ГВС-дроссель откр.");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных ГВС-дроссель откр. (подводящий участок)");
    d.Created = [](TSystemDialog& f) {
        QComboBox& type = f.Ctl<QComboBox>(H::RegType);
        // The elevator item must be added before the stored type is selected, because the range
        // test below uses the number of items.
        if (ActiveNetwork.Base == 0)
            type.addItem(QStringLiteral("Элеватор"));
        QComboBox& rashod = f.Ctl<QComboBox>(H::TipRashod);
        rashod.setCurrentIndex(std::clamp(TSystemDialog::StoredInt("TipRashod"), 0, 1));
        FollowRashod(f);
        QObject::connect(&rashod, &QComboBox::activated, &f, [&f] { FollowRashod(f); });
        const int stored = TSystemDialog::StoredInt("SmesType");
        // A stored 3 selects the elevator where the item was added (four items) and leaves the
        // choice empty where it was not (three items), instead of showing a wrong type.
        type.setCurrentIndex(stored >= 0 && stored < type.count() ? stored : -1);
        // Brings the elevator box, the circulation box and the panel into line with the stored
        // type, as the user's choice does later.
        RegTypeChanged(f);
        QObject::connect(&type, &QComboBox::activated, &f, [&f] { RegTypeChanged(f); });
        // RegTypeChanged handles the box only when the type changes, so a click on the box itself
        // updates the panel here and then fixes or frees the draw-off type.
        QObject::connect(&f.Ctl<QCheckBox>(H::Cirk), &QCheckBox::clicked, &f, [&f] {
            f.Ctl<QWidget>(H::CirkPanel).setEnabled(f.Ctl<QCheckBox>(H::Cirk).isChecked());
            SupplyOnlyWithoutHeating(f);
        });
    };
    d.Shown = [](TSystemDialog& f) {
        f.Ctl<QWidget>(H::CirkPanel).setEnabled(f.Ctl<QCheckBox>(H::Cirk).isChecked());
        QComboBox& elev = f.Ctl<QComboBox>(H::Elevators);
        f.FillElevators();
        // The last argument leaves the list empty when the stored id is not in the directory.
        // WriteChosen then skips the field, so an unknown elevator is not replaced by the first
        // one of the list.
        TSystemDialog::SelectId(elev, TSystemDialog::StoredInt("ElevType"), true);
        // The condition is tested before the call because the function enables the type list when
        // it does not hold; a plain opening should not touch that state.
        if (f.Owner() && !f.Owner()->HeatingInstalled() && f.Ctl<QCheckBox>(H::Cirk).isChecked())
            SupplyOnlyWithoutHeating(f);
    };
    d.WriteSystem = [](TSystemDialog& f) {
        TSystemDialog::SystemField("TipRashod").SetAsInteger(f.Ctl<QComboBox>(H::TipRashod).currentIndex());
        // An empty choice is stored as 0, the first type, since -1 is not a position in the list.
        TSystemDialog::SystemField("SmesType").SetAsInteger(std::max(0, f.Ctl<QComboBox>(H::RegType).currentIndex()));
        WriteChosen(f, H::Elevators, "ElevType");
    };
    return d;
}

// ------------------------------------------------------------------ ventilation

// The working state of the ventilation: a choice sets both valves.
void VentilationCreated(TSystemDialog& f)
{
    // The state has no field of its own: it is read from the valves, which must already show their
    // stored positions when this runs. One valve off item 0 is enough: supply 0 and return 1 give
    // state 1.
    QComboBox& state = f.Ctl<QComboBox>(H::SCbox);
    const bool closed =
        f.Ctl<QComboBox>(H::ValveP).currentIndex() > 0 || f.Ctl<QComboBox>(H::ValveO).currentIndex() > 0;
    state.setCurrentIndex(closed ? 1 : 0);
    // SetValve changes the lists without running their handler. Otherwise the first valve, once
    // changed, would set the state again while the second still shows its old position.
    QObject::connect(&state, &QComboBox::activated, &f, [&f](int index) {
        for (H valve : {H::ValveP, H::ValveO})
            TSystemDialog::SetValve(f.Ctl<QComboBox>(valve), index);
    });
}

// The flag changes object names and captions only; fields, rules and order are the same for both
// ventilation dialogs. The return temperature is an ordinary stored edit (Tau2) here, not the
// value shown from the source.
QList<TSysControl> VentilationCommon(bool vvv)
{
    const char* perepad = vvv ? "Темп-ый перепад в системе, °С" : "Темп-ый перепад в системе, °С:";
    return QList<TSysControl> {Edit(vvv ? "KolShaibEdit" : "KolShaibDBEdit", "Кол-во шайб", "Kol", "Drossel"),
               Edit(vvv ? "DiamEdit" : "DiamDBEdit", "Диам. шайб, мм", "Diam", "Drossel"),
               Edit(vvv ? "SoprEdit" : "SoprDBEdit", "Внутреннее сопротивление, м", "Sopr", "Sopr"),
               Appliances(vvv ? "Теплообменные приборы" : "Теплообменные приборы:", "Teplo"),
               With(Edit("TempPerPEd", vvv ? "Под." : "Под.:", "Tau1", "Teplo", perepad), H::TempPerP),
               Edit("TempPerOEd", vvv ? "Обр." : "Обр.:", "Tau2", "Teplo", perepad),
               Hint(Edit("DBEdit1", kVolume, "ObemIspDoc"), kVolumeHint),
               Items(Edit("SCbox", "Состояние", nullptr, "DopInfo", nullptr, 1), H::SCbox, kState),
               Edit("DBEdit16", "Система предъявлена", "Pred", "DopInfo", nullptr, 1),
               Edit("DBEdit17", "Дата", "Data", "DopInfo", nullptr, 1)} +
        Regulator("DBEdit2") +
        QList<TSysControl> {
            With(Edit("DBMemo1", "Дополнительная информация:", "DopInfo", nullptr, nullptr, 1), H::Count, F::Memo)};
}

// When the server refused the section the owner is not told, and its picture keeps matching the
// stored valves.
void VentilationWritten(TSystemDialog& f)
{
    // The state comes from the valves, which are the section's.
    if (f.Owner() && f.SectionWritten())
        f.Owner()->ShowVentilationState(f.Decl().Kind, f.Ctl<QComboBox>(H::SCbox).currentIndex());
}

TSystemDecl Vnv()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TVnvForm");
    d.Kind = TSystemKind::Vnv;
    d.Caption = QStringLiteral("Вентиляция НВ");
    d.CtpCaption = d.Caption;
    d.RulePrefix = QStringLiteral("Dat_Potr_Vnv_");
    d.Controls = QList<TSysControl> {Load("NagrDBEdit", "Нагрузка, ", "Nagr", H::Load, "Teplo"),
                     Edit("TemperDBEdit", "Температура, °С", "Temper", "Teplo")} +
        VentilationCommon(false);
    d.Valves = TValveMode::Ventilation;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных по потребителю Вентиляция НВ");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных Вентиляция НВ (подв. участок)");
    // Sets the state once and links it to the valves. WriteSystem below does not mention the
    // state, because it is stored through the valve fields of the section.
    d.Created = VentilationCreated;
    d.WriteSystem = [](TSystemDialog& f) { WriteChosen(f, H::TeploPrib, "TeploPribor"); };
    d.Written = VentilationWritten;
    return d;
}

// The inner-air ventilation's load from the air capacity, or the capacity from the load, as
// "Вычислять нагрузку" says; each change handler is held off while the other one writes.
const char* const kComputing = "VvvComputing";

void HeatFromCapacity(TSystemDialog& f)
{
    // Set while CapacityFromHeat writes the capacity edit, whose textChanged leads here. Without
    // the test the two functions would call each other and overwrite the text being typed. Before
    // the first use the property is missing and reads as false.
    if (f.property(kComputing).toBool())
        return;
    f.setProperty(kComputing, true);
    const double q = VvvHeatFromCapacity(
        f.Ctl<QLineEdit>(H::Proizv).text(), f.Ctl<QLineEdit>(H::TempVh).text(), f.Ctl<QLineEdit>(H::TempVih).text());
    // Brings the result back to the stored unit, which LoadText then shows in the user's unit:
    // 1000 m³/h from 10 to 30 °C give 4800, so 4.8 is the stored load. A text that does not parse
    // gives 0. The field itself is written on OK.
    f.Ctl<QLineEdit>(H::Load).setText(TSystemDialog::LoadText(q / 1000.0));
    f.setProperty(kComputing, false);
}

void CapacityFromHeat(TSystemDialog& f)
{
    if (f.property(kComputing).toBool())
        return;
    f.setProperty(kComputing, true);
    double stored = 0;
    // Undoes the division in HeatFromCapacity: a stored 4.8 becomes 4800, which between 10 and 30
    // °C gives back 1000 m³/h. A load that is not a number counts as 0 and gives a zero capacity.
    const double heat = TSystemDialog::StoredLoad(f.Ctl<QLineEdit>(H::Load).text(), stored) ? stored * 1000.0 : 0.0;
    const double g = VvvCapacityFromHeat(heat, f.Ctl<QLineEdit>(H::TempVh).text(), f.Ctl<QLineEdit>(H::TempVih).text());
    TClientDataSet& ds = PassSet(TPassSet::PotrSystem);
    // The capacity edit writes its field as the user types, but this value comes from code, so the
    // field is set here and the row has to be in edit state first. An empty row is skipped and
    // only the text changes.
    if (ds.State() == TDataSetState::dsBrowse && !ds.IsEmpty())
        ds.Edit();
    if (!ds.IsEmpty())
        TSystemDialog::SystemField("Proizv").SetAsFloat(g);
    // Changing the text calls HeatFromCapacity; the flag is still set, so it returns at once and
    // the typed load stays. The flag may be cleared only after this line.
    f.Ctl<QLineEdit>(H::Proizv).setText(TFieldBinder::NumberText(g));
    f.setProperty(kComputing, false);
}

void FollowCalcNagr(TSystemDialog& f)
{
    // Below full access both edits keep the locked look that Created gave them; going on would
    // make one of them writable again.
    if (f.Level("Teplo") < 2)
        return;
    const bool computed = f.Ctl<QCheckBox>(H::CalcNagr).isChecked();
    QLineEdit& load = f.Ctl<QLineEdit>(H::Load);
    QLineEdit& capacity = f.Ctl<QLineEdit>(H::Proizv);
    // Exactly one of the two edits can be typed in, and the frame marks which. Changing the mode
    // does not recompute anything by itself; the next change of a number does.
    load.setReadOnly(computed);
    capacity.setReadOnly(!computed);
    load.setFrame(!computed);
    capacity.setFrame(computed);
}

TSystemDecl Vvv()
{
    TSystemDecl d;
    d.Key = QStringLiteral("TVvvForm");
    d.Kind = TSystemKind::Vvv;
    d.Caption = QStringLiteral("Вентиляция ВВ");
    d.CtpCaption = d.Caption;
    d.RulePrefix = QStringLiteral("Dat_Potr_Vvv_");
    // The check box has no field, so the mode is not stored, and each opening starts with the load
    // computed from the capacity. It has no rule either; FollowCalcNagr checks the level itself.
    TSysControl calc = Check("CalcNagrCBox", "Вычислять нагрузку", nullptr, nullptr, H::CalcNagr);
    d.Controls = QList<TSysControl> {Load("NagrEdit", "Нагрузка, ", "Nagr", H::Load, "Teplo"),
                     With(Edit("ProizvEdit", "Производ-сть, м³/ч", "Proizv", "Teplo"), H::Proizv),
                     With(Edit("TempVhEdit", "Темп. на вх., °С", "Temp_vh", "Teplo"), H::TempVh),
                     With(Edit("TempVihEdit", "Темп. на вых, °C", "Temp_vih", "Teplo"), H::TempVih), calc} +
        VentilationCommon(true);
    d.Valves = TValveMode::Ventilation;
    d.SystemRefused = QStringLiteral("Проблемы с записью данных по потребителю Вентиляция ВВ");
    d.SectionRefused = QStringLiteral("Проблемы с записью данных Вентиляция ВВ (подв. участок)");
    d.Created = [](TSystemDialog& f) {
        // Called first so that the link between state and valves is the same as in TVnvForm; the
        // rest concerns the load and the capacity.
        VentilationCreated(f);
        f.Ctl<QCheckBox>(H::CalcNagr).setChecked(true);
        // Below full access the load and the capacity are both out of reach.
        if (f.Level("Teplo") < 2)
            for (H h : {H::Load, H::Proizv})
                TPassportForm::SetLook(&f.Ctl<QWidget>(h), false, true, true);
        FollowCalcNagr(f);
    };
    // Connecting in Created would be too early: filling the load edit would run CapacityFromHeat,
    // overwrite the stored capacity and put the row into edit before the user did anything.
    d.Shown = [](TSystemDialog& f) {
        // The handlers take over from the first showing on, once the stored load is shown.
        QObject::connect(&f.Ctl<QLineEdit>(H::Load), &QLineEdit::textChanged, &f, [&f] { CapacityFromHeat(f); });
        QObject::connect(&f.Ctl<QLineEdit>(H::Proizv), &QLineEdit::textChanged, &f, [&f] { HeatFromCapacity(f); });
        // A new temperature recomputes the side that the user cannot type in: the load when it is
        // computed, otherwise the capacity.
        for (H t : {H::TempVh, H::TempVih})
            QObject::connect(&f.Ctl<QLineEdit>(t), &QLineEdit::textChanged, &f, [&f] {
                if (f.Ctl<QCheckBox>(H::CalcNagr).isChecked())
                    HeatFromCapacity(f);
                else
                    CapacityFromHeat(f);
            });
        QObject::connect(&f.Ctl<QCheckBox>(H::CalcNagr), &QCheckBox::clicked, &f, [&f] { FollowCalcNagr(f); });
    };
    d.WriteSystem = [](TSystemDialog& f) { WriteChosen(f, H::TeploPrib, "TeploPribor"); };
    d.Written = VentilationWritten;
    return d;
}

bool ParseExtended(const QString& text, long double& out)
{
    QVariant v;
    // An empty text is refused before parsing, so a missing value makes the calculation give 0
    // instead of being taken for a number. On failure the output is left as it was.
    if (text.trimmed().isEmpty() || !TFieldBinder::ParseNumber(text, v))
        return false;
    out = v.toDouble();
    return true;
}

} // namespace

const QList<TSystemDecl>& SystemDecls()
{
    // Built once, at the first call, and kept to the end of the program. The dialogs hold a
    // reference to their declaration and the registry's functions a pointer, so the list must
    // neither change nor be replaced by a temporary one.
    static const QList<TSystemDecl> decls = {
        Zavisim(), Nezavisim(), GVSpar(), GVS2sm(), GVSsp(), GVSelev(), GVSpredZSO(), Vnv(), Vvv()};
    return decls;
}

// The name must match exactly, including case. The pointer leads into the list of SystemDecls; the
// caller does not own it and may keep it.
const TSystemDecl* FindSystemDecl(const QString& key)
{
    for (const TSystemDecl& d : SystemDecls())
        if (d.Key == key)
            return &d;
    return nullptr;
}

void RegisterSystemDialogs(TRegistrar& r)
{
    for (const TSystemDecl& d : SystemDecls()) {
        // The function runs later, when the window is opened, so it captures a pointer to the
        // list's element by value and nothing of the loop.
        const TSystemDecl* decl = &d;
        r.Window(d.Key, [decl](QWidget* owner) -> QWidget* { return new TSystemDialog(*decl, owner); });
    }
}

double VvvHeatFromCapacity(const QString& capacity, const QString& inlet, const QString& outlet)
{
    long double g = 0, tin = 0, tout = 0;
    if (!ParseExtended(capacity, g) || !ParseExtended(inlet, tin) || !ParseExtended(outlet, tout))
        return 0;
    // The last factor corrects for the mean temperature and is 1 at a mean of 20. From 10 to 30
    // °C, 1000 m³/h give 1000 × 0.24 × 20 = 4800. An outlet colder than the inlet gives a negative
    // heat. VvvCapacityFromHeat inverts this formula, so change both together.
    const long double q = g * 0.24L * (tout - tin) * 293.0L / ((tin + tout) / 2.0L + 273.0L);
    // A mean temperature of -273 makes the divisor zero; the result is then not finite, and 0 is
    // returned instead.
    return std::isfinite(static_cast<double>(q)) ? static_cast<double>(q) : 0.0;
}

double VvvCapacityFromHeat(double heat, const QString& inlet, const QString& outlet)
{
    long double tin = 0, tout = 0;
    if (!ParseExtended(inlet, tin) || !ParseExtended(outlet, tout))
        return 0;
    // The heat for a capacity of 1 m³/h, by the formula of VvvHeatFromCapacity: 4.8 between 10 and
    // 30 °C, so a heat of 4800 gives 1000 m³/h.
    const long double per = (tout - tin) * 0.24L * 293.0L / ((tin + tout) / 2.0L + 273.0L);
    // Equal temperatures carry no heat at any capacity, so there is nothing to divide by.
    if (per == 0.0L)
        return 0;
    const long double g = heat / per;
    return std::isfinite(static_cast<double>(g)) ? static_cast<double>(g) : 0.0;
}

int SupplyTemperatureCheck(const QString& text, bool& isNumber)
{
    // Set at the start, so the caller can rely on the flag on every way out, whatever it held
    // before.
    isNumber = true;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return 0;
    bool ok = false;
    // Reads whole numbers only. For other texts the result is 0 as for a good value, and only the
    // flag tells them apart, so the caller has to look at the flag first.
    const int value = t.toInt(&ok);
    if (!ok) {
        isNumber = false;
        return 0;
    }
    // Both limits themselves pass: 105 gives 0, 106 gives 1 and -1 gives -1.
    return value < 0 ? -1 : value > 105 ? 1 : 0;
}
