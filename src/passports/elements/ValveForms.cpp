/*
 * Declares three valve forms as data: the fitting dialog of a chamber and the passports of the
 * heat and water networks. AddSide lists the controls of one side, and the lambdas stored in the
 * declarations run later, when the form is created, shown, changed or written. ShowBlock brings
 * stored values into the controls that have no field of their own, and BeforeWrite carries the
 * states back into the data set. Controls are found by object name through Side and W, so a name
 * must match between declaration and use. The data sets reached by PassSet are shared, and the
 * rule level of kTechn decides whether states are written at all.
 */
#include "passports/elements/ValveForms.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using S = TPassSet;

const QString kTechn = QStringLiteral("Dat_Zad_Techn");
const QString kDopInfo = QStringLiteral("Dat_Zad_DopInfo");
const QString kNoValue = QStringLiteral("- - - -");
// The position is the code: SetMarkaParam indexes this list with the directory's Prisoed, so 1
// shows "фланц.", and AddSide offers the same list in the connection combo. Reordering it would
// change the meaning of the directory's numbers.
const QStringList kConnections = {
    QStringLiteral("???"), QStringLiteral("фланц."), QStringLiteral("муфтовое"), QStringLiteral("приварное")};
// The diameter written for a side without a valve: wide open, so the calculation sees no valve.
constexpr double kNoValveDiam = 1500.0;

// The object names of one side's controls.
struct TSide
{
    QString Suffix; // of the fields: "P" supply, "O" return
    QString Tab; // the side's page, empty: directly on the form's page
    QString Installed, Work, State, Marka, MarkaBtn, Diam, Prisoed, Data, DataRem, Info;
    // Used by position: SetMarkaParam fills entries 0 to 3 and AddSide pairs them with its
    // captions, so both must follow a change of the order.
    QStringList Values; // material, standard, connection, resistance
};

// Side 0 is the supply and any other number the return. Both records are static, so the references
// handed out stay valid for lambdas and loops that run long after the declarations were built.
const TSide& Side(int side)
{
    static const TSide supply {QStringLiteral("P"), QStringLiteral("На подающей"), QStringLiteral("PodCheck"),
        QStringLiteral("IsWorkPCB"), QStringLiteral("ZakrPCBox"), QStringLiteral("MarkaPCBox"),
        QStringLiteral("SpeedButton5"), QStringLiteral("DiamPEdit"), QStringLiteral("PrisoedCBox"),
        QStringLiteral("DataPEdit"), QStringLiteral("DataRemPEdit"), QStringLiteral("InfoPMemo"),
        {QStringLiteral("MatLabP"), QStringLiteral("GostLabP"), QStringLiteral("PrisoedLabP"),
            QStringLiteral("SoprLabP")}};
    static const TSide back {QStringLiteral("O"), QStringLiteral("На обратной"), QStringLiteral("ObrCBox"),
        QStringLiteral("IsWorkOCB"), QStringLiteral("ZakrOCBox"), QStringLiteral("MarkaOCBox"),
        QStringLiteral("SpeedButton1"), QStringLiteral("DiamOEdit"), QStringLiteral("PrisoedOCBox"),
        QStringLiteral("DataOEdit"), QStringLiteral("DataRemOEdit"), QStringLiteral("InfoOMemo"),
        {QStringLiteral("MatLAbO"), QStringLiteral("GostLabO"), QStringLiteral("PrisoedLabO"),
            QStringLiteral("SoprLabO")}};
    return side == 0 ? supply : back;
}

// What differs between the three forms.
struct TValveKind
{
    bool Fitting = false; // the chamber's fitting record: all in cdsPotrInfo, "Рабочая" boxes
    bool TwoSides = true;
    S Hydro = S::Uchastki; // the data set of the states and diameters
};

// The handle is -1 for every control made here, which is why this code looks its controls up by
// name and not by number.
TControlDecl Ctl(const QString& name, const QString& caption, TCtl kind, S set, const QString& field,
    const QString& rule, const QString& tab)
{
    TControlDecl c = ControlDecl(-1, name, caption, kind, set, field, rule);
    c.Tab = tab;
    return c;
}

// Callers cast and use the result without a check, so ask only for names declared on that form.
// The water passport, for instance, declares no controls of side 1, and its loops stop at
// Sides(k).
QWidget* W(TPassportForm& f, const QString& name)
{
    return f.Control(name);
}

// The brand's directory values on its side's labels; a brand the directory does not give as
// exactly one row leaves them as they are.
void SetMarkaParam(TPassportForm& f, int id, int side)
{
    // The brand combos take their lists from this same data set, so it is closed before the
    // request, opened just for this read and closed again at the end.
    TClientDataSet& ds = PassSet(S::PotrSystem);
    ds.Close();
    PassportCalls::FittingBrand(id);
    ds.Open();
    if (ds.RecordCount() == 1) {
        const QStringList& v = Side(side).Values;
        qobject_cast<QLineEdit*>(W(f, v[0]))->setText(ds.FieldByName(QStringLiteral("Cap"))->AsString());
        qobject_cast<QLineEdit*>(W(f, v[1]))->setText(ds.FieldByName(QStringLiteral("Gost"))->AsString());
        const int kind = ds.FieldByName(QStringLiteral("Prisoed"))->AsInteger();
        // A number outside the list leaves the label as it was: 3 gives "приварное", 4 writes
        // nothing.
        if (kind >= 0 && kind < kConnections.size())
            qobject_cast<QLineEdit*>(W(f, v[2]))->setText(kConnections[kind]);
        // A number, with the user's decimal separator.
        TField* sopr = ds.FieldByName(QStringLiteral("Sopr"));
        // A null resistance empties the label, so an unknown value is not shown as zero.
        qobject_cast<QLineEdit*>(W(f, v[3]))->setText(sopr->IsNull() ? QString() : LocaleGeneral(sopr->AsFloat()));
    }
    ds.Close();
}

// Runs both at the first showing and on each change of the combo. The brand's id is the item's
// data, not its position; with nothing chosen (index -1) no request is made and the labels keep
// their text.
void ShowChosenBrand(TPassportForm& f, int side)
{
    auto* cb = qobject_cast<QComboBox*>(W(f, Side(side).Marka));
    if (cb->currentIndex() >= 0)
        SetMarkaParam(f, cb->currentData().toInt(), side);
}

void Enable(TPassportForm& f, QWidget* w, bool on)
{
    w->setEnabled(on);
    if (QWidget* l = f.LabelOf(*w))
        l->setEnabled(on);
}

// The side's captions greyed and its controls hidden while no valve is installed there; the
// working flag stays.
void SwitchSide(TPassportForm& f, int side)
{
    // Reads the box itself and not the data set, so it can serve as the box's change handler as
    // well as at the first showing. The controls are only hidden: their values survive unticking
    // and ticking the box again.
    const TSide& s = Side(side);
    const bool on = qobject_cast<QCheckBox*>(W(f, s.Installed))->isChecked();
    QStringList shown = {s.Marka, s.Diam, s.Prisoed, s.Data, s.DataRem, s.Info, s.State};
    shown << s.Values;
    for (const QString& name : shown) {
        QWidget* w = W(f, name);
        w->setVisible(on);
        if (QWidget* l = f.LabelOf(*w))
            l->setEnabled(on);
    }
    // The button is not in the list above because it stays visible; it works only with a valve
    // installed and the technical rule at level 2.
    W(f, s.MarkaBtn)->setEnabled(on && TPassportForm::Level(kTechn) == 2);
}

int Sides(const TValveKind& k)
{
    return k.TwoSides ? 2 : 1;
}

// Appends one side's controls to the declaration. The field names are a stem plus the side's
// suffix, such as MarkaP and MarkaO; only the installed flag has names of its own, Pod and Obr.
// Technical controls go under kTechn, while dates and notes go under kDopInfo.
void AddSide(TPassportDecl& d, const TValveKind& k, int side)
{
    const TSide& s = Side(side);
    const QString tab = k.TwoSides ? s.Tab : QString();
    const QString x = s.Suffix;
    TControlDecl installed = Ctl(s.Installed, QStringLiteral("Установлена"), TCtl::Check, S::PotrInfo,
        side == 0 ? QStringLiteral("Pod") : QStringLiteral("Obr"), kTechn, tab);
    // The side number is captured by value, since the handler runs long after this call has
    // returned.
    installed.Changed = [side](TPassportForm& f) { SwitchSide(f, side); };
    d.Controls << installed;
    if (k.Fitting)
        d.Controls << Ctl(
            s.Work, QStringLiteral("Рабочая"), TCtl::Check, S::PotrInfo, QStringLiteral("IsWork") + x, kTechn, tab);
    // No field is given: the combo's position is set from Step in ShowBlock and stored back as
    // Step in BeforeWrite.
    TControlDecl state = Ctl(s.State, QStringLiteral("Состояние"), TCtl::Items, S::PotrInfo, {}, kTechn, tab);
    state.Items = {QStringLiteral("откр"), QStringLiteral("закр")};
    TControlDecl marka =
        Ctl(s.Marka, QStringLiteral("Марка"), TCtl::Lookup, S::PotrInfo, QStringLiteral("Marka") + x, kTechn, tab);
    marka.Lookup = {[] { PassportCalls::Fittings(); }, QStringLiteral("Cap"), S::PotrSystem};
    marka.WriteOnOk = true;
    marka.Changed = [side](TPassportForm& f) { ShowChosenBrand(f, side); };
    TControlDecl button = Ctl(s.MarkaBtn, QString(), TCtl::Button, S::Schema, {}, kTechn, tab);
    button.Hint = QStringLiteral("Редактирование перечня арматуры");
    // The number of sides is copied because k is only a reference to the caller's object, which
    // may be gone when the button is pressed.
    button.Changed = [sides = Sides(k)](TPassportForm& f) {
        // The directory may change; the lists keep their positions.
        QList<int> at;
        for (int i = 0; i < sides; ++i)
            at << qobject_cast<QComboBox*>(W(f, Side(i).Marka))->currentIndex();
        // The positions must be taken before the window opens, as the lists are filled anew after
        // it closes.
        ShowDirectoryWindow(QStringLiteral("TArmForm"), &f);
        for (int i = 0; i < sides; ++i) {
            auto* cb = qobject_cast<QComboBox*>(W(f, Side(i).Marka));
            f.FillLookupByName(Side(i).Marka);
            // The count is that of the refilled list. If position 4 was chosen and only 4 brands
            // remain, the valid positions are 0 to 3 and the combo is left without a choice.
            cb->setCurrentIndex(at[i] < cb->count() ? at[i] : -1);
        }
    };
    TControlDecl prisoed = Ctl(s.Prisoed, QStringLiteral("Присоединение"), TCtl::Items, S::PotrInfo,
        QStringLiteral("Prisoed") + x, kTechn, tab);
    prisoed.Items = kConnections;
    prisoed.WriteOnOk = true;
    // The diameter lies in the set named by k.Hydro: PotrInfo for a chamber's fitting, Uchastki
    // for the two passports.
    d.Controls << state << marka << button
               << Ctl(s.Diam, QStringLiteral("Диаметр, мм"), TCtl::Number, k.Hydro, QStringLiteral("Diam") + x, kTechn,
                      tab)
               << prisoed;
    const QStringList captions = {QStringLiteral("Материал:"), QStringLiteral("Обозначение по ГОСТ:"),
        QStringLiteral("Присоединение:"), QStringLiteral("Сопротивление:")};
    for (int i = 0; i < 4; ++i) {
        // Bound to no field: the text starts as dashes and is replaced when SetMarkaParam finds
        // the chosen brand.
        TControlDecl v = Ctl(s.Values[i], captions[i], TCtl::Computed, S::Schema, {}, {}, tab);
        v.Text = kNoValue;
        d.Controls << v;
    }
    d.Controls << Ctl(s.Data, QStringLiteral("Дата установки"), TCtl::Date, S::PotrInfo, QStringLiteral("Data") + x,
                      kDopInfo, tab)
               << Ctl(s.DataRem, QStringLiteral("Дата посл. ремонта"), TCtl::Date, S::PotrInfo,
                      QStringLiteral("DataRem") + x, kDopInfo, tab)
               << Ctl(s.Info, QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrInfo,
                      QStringLiteral("Info") + x, kDopInfo, tab);
}

// The first showing of the block: the brands of the stored ids, the sides switched, the states
// shown, the directory values governed by the technical rule.
void ShowBlock(TPassportForm& f, const TValveKind& k)
{
    TClientDataSet& hydro = PassSet(k.Hydro);
    const int techn = TPassportForm::Level(kTechn);
    for (int side = 0; side < Sides(k); ++side) {
        const TSide& s = Side(side);
        ShowChosenBrand(f, side);
        SwitchSide(f, side);
        // A stored step of 0 selects "откр" (0); a step of 1 or 2 selects "закр" (1). A fraction
        // below 1 is cut to 0 and so counts as open.
        const int step = static_cast<int>(hydro.FieldByName(QStringLiteral("Step") + s.Suffix)->AsFloat());
        qobject_cast<QComboBox*>(W(f, s.State))->setCurrentIndex(step != 0 ? 1 : 0);
        for (const QString& v : s.Values) {
            QWidget* w = W(f, v);
            if (techn < 2)
                TPassportForm::SetLook(w, false, true, true);
            // This must follow SwitchSide, which enables the captions of an installed side and
            // would undo the greying.
            if (QWidget* l = f.LabelOf(*w); l && techn < 2)
                l->setEnabled(false);
        }
    }
}

// Edit is called only from the browse state, so a set already being edited keeps its pending
// changes and several calls in a row build up one record. The change is not posted here.
void SetField(S set, const QString& field, const QVariant& v)
{
    TClientDataSet& ds = PassSet(set);
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    ds.FieldByName(field)->SetValue(v);
}

bool Installed(TPassportForm& f, int side)
{
    return qobject_cast<QCheckBox*>(W(f, Side(side).Installed))->isChecked();
}

int StateIndex(TPassportForm& f, int side)
{
    return qobject_cast<QComboBox*>(W(f, Side(side).State))->currentIndex();
}

// Step appends the name of the failed part; the {name} mark is left in the text, as nothing here
// fills it in.
const QString kRefused = QStringLiteral("Ошибка записи данных объекта\n{name}\n");

TWriteStep Step(S set, const QString& part, const QList<S>& back)
{
    TWriteStep s;
    s.Set = set;
    s.Refused = kRefused + part;
    s.BackToEdit = back;
    return s;
}

// TTKZadDatForm: one fitting record of a chamber.
TPassportDecl FittingDialog()
{
    const TValveKind k {true, true, S::PotrInfo};
    TPassportDecl d;
    d.Key = QStringLiteral("TTKZadDatForm");
    d.Caption = QStringLiteral("Задвижка");
    TControlDecl name = Ctl(QStringLiteral("NameEdit"), QStringLiteral("Код"), TCtl::Text, S::PotrInfo,
        QStringLiteral("Cap"), QStringLiteral("Dat_Zad_Cap"), {});
    name.IsName = true;
    TControlDecl napr =
        Ctl(QStringLiteral("NaprEdit"), QStringLiteral("Направление"), TCtl::Computed, S::Schema, {}, {}, {});
    d.Controls << name << napr;
    AddSide(d, k, 0);
    AddSide(d, k, 1);
    d.MinWidth = 470;
    d.MinHeight = 640;
    d.CapVisBtn = false;
    d.GoToKonturBtn = false;
    d.PrintBtn = false;
    d.ImagesPage = false;
    d.EditAtShow = {S::PotrInfo};
    // k is captured by copy because the local one ends with this function. The section set must
    // still hold the chamber's section when the form is shown, since the direction is made from
    // its two nodes, as "start | end".
    d.Shown = [k](TPassportForm& f) {
        TClientDataSet& section = PassSet(S::Spisok);
        f.Edit(QStringLiteral("NaprEdit"))
            ->setText(StartNodeCaption(section) + QStringLiteral(" | ") + EndNodeCaption(section));
        ShowBlock(f, k);
    };
    d.BeforeWrite = [](TPassportForm& f) {
        // A side without a valve is stored closed, by a role that may change the states.
        if (TPassportForm::Level(kTechn) < 2)
            return true;
        // With the supply valve installed and open and no return valve, StepP becomes 0 and StepO
        // becomes 1. The valve passports differ: there a missing valve is stored as open.
        for (int side = 0; side < 2; ++side)
            SetField(
                S::PotrInfo, QStringLiteral("Step") + Side(side).Suffix, Installed(f, side) ? StateIndex(f, side) : 1);
        return true;
    };
    d.Steps = {Step(S::PotrInfo, QStringLiteral("(инфо)"), {S::PotrInfo})};
    d.CancelSets = {S::PotrInfo};
    d.CancelResult = mrCancel;
    return d;
}

// TZadDatForm (heat networks, two sides) and TZadHydroDatForm (water network, the supply side).
TPassportDecl ValvePassport(bool heat)
{
    // The heat flag doubles as the number of sides: true gives two sides on their own pages, false
    // the supply side alone, directly on the form.
    const TValveKind k {false, heat, S::Uchastki};
    TPassportDecl d;
    d.Key = heat ? QStringLiteral("TZadDatForm") : QStringLiteral("TZadHydroDatForm");
    d.Caption = QStringLiteral("Задвижка");
    TControlDecl name = Ctl(QStringLiteral("NameEdit"), QStringLiteral("Код"), TCtl::Text, S::Schema,
        QStringLiteral("Cod"), QStringLiteral("Dat_Zad_Cap"), {});
    name.IsName = true;
    d.Controls << name
               << Ctl(QStringLiteral("GeoEdit"), QStringLiteral("Геодезия"), TCtl::Number, S::Schema,
                      QStringLiteral("Geo"), heat ? kTechn : QString(), {})
               << Ctl(QStringLiteral("InfoZadCBox"), QStringLiteral("Информация"), TCtl::Check, S::Uchastki,
                      QStringLiteral("InfoZad"), kTechn, {});
    AddSide(d, k, 0);
    if (heat)
        AddSide(d, k, 1);
    d.GoToKonturBtn = heat;
    d.MinWidth = 470;
    d.MinHeight = 660;
    d.PrintHint = QStringLiteral("Распечатать паспорт");
    d.PrintCaption = heat ? QStringLiteral("Паспорт - Запорная арматура") : QStringLiteral("Паспорт - Задвижка");
    d.EditAtShow = {S::Schema, S::Uchastki, S::PotrInfo};
    d.Duplicate = heat ? QStringLiteral("Объект с таким наименованием уже существует!")
                       : QStringLiteral("Задвижка с таким наименованием уже существует!");
    d.Created = [](TPassportForm&) {
        // A valve placed just now starts from the user's defaults: its technical data, which only
        // a role holding their rule writes.
        if (NewObjState != -1 || TPassportForm::Level(kTechn) < 2)
            return;
        // These values go into the data set and not into the controls, and only for an object
        // whose NewObjState is -1, so opening an existing valve leaves its stored data alone.
        SetField(S::Uchastki, QStringLiteral("InfoZad"), ParamSet.DefParams.ZadInf);
        SetField(S::Uchastki, QStringLiteral("DiamP"), static_cast<double>(ParamSet.DefParams.Diam));
        SetField(S::Uchastki, QStringLiteral("DiamO"), static_cast<double>(ParamSet.DefParams.Diam));
    };
    d.Shown = [k](TPassportForm& f) { ShowBlock(f, k); };
    d.BeforeWrite = [k](TPassportForm& f) {
        // An information-only valve keeps its stored states and diameters, and so does a role that
        // may not change them.
        if (ValveInfoOnly(f) || TPassportForm::Level(kTechn) < 2)
            return true;
        // Example for a heat valve with a closed supply valve and no return valve: StepP becomes
        // 1, DiamO 1500 and StepO 0. The diameter of an installed side is not touched here, as its
        // edit has a field of its own.
        for (int side = 0; side < Sides(k); ++side) {
            const QString x = Side(side).Suffix;
            if (Installed(f, side)) {
                SetField(S::Uchastki, QStringLiteral("Step") + x, StateIndex(f, side));
            } else {
                SetField(S::Uchastki, QStringLiteral("Diam") + x, kNoValveDiam);
                SetField(S::Uchastki, QStringLiteral("Step") + x, 0);
            }
        }
        return true;
    };
    // Each step lists its own set and those of the steps before it, so a refusal at the last one
    // names all three sets for return to editing. A step added between them has to extend the
    // later lists too.
    d.Steps = {Step(S::Uchastki, QStringLiteral("(гидравлика)"), {S::Uchastki}),
        Step(S::PotrInfo, QStringLiteral("(инфо)"), {S::Uchastki, S::PotrInfo}),
        Step(S::Schema, QStringLiteral("(схема)"), {S::Uchastki, S::PotrInfo, S::Schema})};
    d.CancelSets = {S::Schema, S::Uchastki, S::PotrInfo};
    d.CancelResult = mrCancel;
    return d;
}

} // namespace

const QList<TPassportDecl>& ValvePassports()
{
    // Built once, at the first call, and kept for the life of the program, so callers may hold
    // references to the declarations.
    static const QList<TPassportDecl> all = {FittingDialog(), ValvePassport(true), ValvePassport(false)};
    return all;
}

QComboBox* ValveStateCombo(TPassportForm& f, int side)
{
    return qobject_cast<QComboBox*>(W(f, Side(side).State));
}

bool ValveInfoOnly(TPassportForm& f)
{
    // The fitting dialog declares no such box, so a missing box counts as not ticked.
    QCheckBox* info = f.CheckBox(QStringLiteral("InfoZadCBox"));
    return info && info->isChecked();
}
