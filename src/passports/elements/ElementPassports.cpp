/*
 * Builds the declarations of the passport windows for network elements and opens them modally
 * through one service object. Each builder function fills a TPassportDecl with controls bound to
 * fields of shared data sets, with hooks for opening, for changes and for the moment before a
 * write, and in most cases with an ordered list of write steps. The hooks reach controls through
 * handles taken from small enums, so an enum and the handle count of its declaration must agree.
 * The service turns the kind in a request into a key, finds the declaration, runs the form and
 * copies the results back into the request. Kinds with windows of their own are passed on to
 * separate openers.
 */
#include "passports/elements/ElementPassports.h"

#include "passports/consumers/PotrGlobalForm.h"
#include "passports/consumers/PotrWaterForms.h"
#include "passports/consumers/CTPForm.h"
#include "passports/consumers/IstKotelDatForm.h"
#include "passports/consumers/PotrForm.h"
#include "passports/elements/KanalUchForm.h"
#include "passports/elements/PipeDatForm.h"
#include "passports/elements/TkDatForm.h"
#include "passports/elements/ValveForms.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/DispReadings.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using S = TPassSet;

// The controls that each passport's hooks reach, as handles of the passport's own enum.
enum class TRegulCtl { Geo, SupplyHead, ReturnHead, SupplyGauge, ReturnGauge, Count };
// Count stands last, so its value equals the number of handles before it: 3 here, for Diam, Side
// and NoAdjust. A new handle has to go in front of Count.
enum class TWasherCtl { Diam, Side, NoAdjust, Count };
enum class TJumperCtl { State, Regul, Flow, Count };
enum class TPumpCtl { HeadChange, Change, PumpCount, Scheme, Place, Count };
// The readings' edits follow Readings, one handle each (DispReadings.h).
enum class TMeterCtl { Brand, Ident, When, Readings, Count = Readings + 10 };
enum class TReservoirCtl { HeadOn, FlowOn, Streets, Count };
enum class TWellCtl { Kind, MinHeadOn, MinHead, FlowOn, Flow, Owner, Material, Count };
// Value comes first because the geodetic mark uses that handle alone, with a handle count of 1,
// while the plot uses both.
enum class TSurveyCtl { Value, Buildings, Count };
enum class TDrainCtl { Pumps, Flow, Head, Brand, Count };

// Gives the HandleCount of a declaration, so a handle added before Count enlarges it without a
// second edit. An enum that has no Count member does not compile here.
template <class E> constexpr int CountOf()
{
    return static_cast<int>(E::Count);
}

// Shown when a requested kind has no passport to open; the opener then returns false.
const QString kNotAvailable = QStringLiteral("Это окно пока недоступно.");
const QString kObjectExists = QStringLiteral("Объект с таким наименованием уже существует!");
const QString kElementExists = QStringLiteral("Элемент с таким наименованием уже существует!");
// The two refusal texts differ in the part that failed, scheme or information, so the user can
// tell which write step was refused.
const QString kSchemaRefused = QStringLiteral("Ошибка записи данных (Схема)");
const QString kInfoRefused = QStringLiteral("Ошибка записи данных (Инфо)");

// Shortens the declarations below. The handle starts as -1 and As replaces it, so a control built
// by C alone is not one that a hook can reach through its enum.
TControlDecl C(
    const QString& name, const QString& caption, TCtl kind, S set, const QString& field, const QString& rule = {})
{
    return ControlDecl(-1, name, caption, kind, set, field, rule);
}

// IsName sets this control apart from an ordinary text bound to the same field, such as the plot's
// number, which is declared through C and lacks the flag.
TControlDecl Name(const QString& rule, const QString& caption = QStringLiteral("Наименование"))
{
    TControlDecl c = C(QStringLiteral("NameEdit"), caption, TCtl::Text, S::Schema, QStringLiteral("Cod"), rule);
    c.IsName = true;
    return c;
}

// The control under a handle of its passport's enum, for the hooks to reach.
template <class E> TControlDecl As(E handle, TControlDecl c)
{
    // The handle is the position in the enum, so the order of an enum matters where a declaration
    // uses a shortened handle count, as the water regulator and the mark do. The meter also needs
    // Readings to be the last handle before Count.
    c.Handle = static_cast<int>(handle);
    return c;
}

// Takes the control by value and returns the changed copy, which lets these wrappers nest, as in
// As(handle, WithGroup(C(...), group)), within one expression.
TControlDecl WithGroup(TControlDecl c, const QString& group)
{
    c.Group = group;
    return c;
}

// In a frame without a caption.
TControlDecl InPanel(TControlDecl c, const QString& panel)
{
    c.Panel = panel;
    return c;
}

// A read-only text that a hook fills.
TControlDecl Computed(const QString& name, const QString& caption, const QString& text = {})
{
    // The field is left empty because the text is derived, not stored. The given text stands until
    // a hook such as GaugeHead replaces it.
    TControlDecl c = C(name, caption, TCtl::Computed, S::Schema, {});
    c.Text = text;
    return c;
}

// A fixed list. The order of items is part of the contract, since hooks such as WellPanel and the
// pump station's BeforeWrite test the index. The base is 0 unless the caller passes another, as
// the well does with 1 for Mode.
TControlDecl Items(const QString& name, const QString& caption, S set, const QString& field, const QStringList& items,
    const QString& rule = {}, int base = 0)
{
    TControlDecl c = C(name, caption, TCtl::Items, set, field, rule);
    c.Items = items;
    c.IndexBase = base;
    c.WriteOnOk = true;
    return c;
}

// A list whose items come from the fill function and not from the declaration. The caption column
// is Cap unless the caller names another, as the meter's brand does with Marka.
TControlDecl Lookup(const QString& name, const QString& caption, S set, const QString& field,
    std::function<void()> fill, const QString& rule, const QString& capField = QStringLiteral("Cap"))
{
    TControlDecl c = C(name, caption, TCtl::Lookup, set, field, rule);
    c.Lookup = {std::move(fill), capField};
    c.WriteOnOk = true;
    return c;
}

// A directory button: the directory's window through the window registry, then the list filled
// again, keeping the item chosen before where the list still has it.
template <class E>
TControlDecl DirectoryButton(
    const QString& name, const QString& hint, E list, const QString& rule, const QString& window)
{
    TControlDecl c = C(name, QString(), TCtl::Button, S::Schema, QString(), rule);
    c.Hint = hint;
    // The list handle and the window key are captured by value because the hook is stored in the
    // declaration and runs long after this function has returned.
    c.Changed = [list, window](TPassportForm& f) {
        QComboBox& cb = f.Ctl<QComboBox>(list);
        // The key is read before the directory opens. Filling the list again replaces its items,
        // and a remembered index could then point at a different row.
        const QVariant chosen = cb.currentData();
        ShowDirectoryWindow(window, &f);
        f.FillLookup(list);
        // findData gives -1 for a key that is gone, for example after the user deleted that row in
        // the directory, and the box then shows no choice. An invalid key means that nothing was
        // chosen before, so it is not looked up.
        cb.setCurrentIndex(chosen.isValid() ? cb.findData(chosen) : -1);
    };
    return c;
}

// One write of a save. Where a refusal stops the save, the callers list in back the refused set
// together with the sets of the steps before it, because those have gone through by then and must
// be editable again for the next attempt.
TWriteStep Step(S set, const QString& refused, const QList<S>& back, bool stop = true)
{
    TWriteStep s;
    s.Set = set;
    s.Refused = refused;
    s.BackToEdit = back;
    s.StopOnRefusal = stop;
    return s;
}

// The flag tells a typed 0 from text that is not a number, since both return 0.0. Text that parses
// but yields a null value also counts as not a number.
double NumberOf(const QLineEdit& e, bool* ok = nullptr)
{
    QVariant v;
    const bool good = TFieldBinder::ParseNumber(e.text(), v) && !v.isNull();
    if (ok)
        *ok = good;
    return good ? v.toDouble() : 0.0;
}

void SetField(S set, const QString& field, const QVariant& v)
{
    TClientDataSet& ds = PassSet(set);
    // Edit is called only from the browse state, so a set that is already being edited or inserted
    // keeps its state and its pending changes. The value goes into the current record; storing
    // that record is left to later steps.
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    ds.FieldByName(field)->SetValue(v);
}

template <class E> void EnableWithLabel(TPassportForm& f, E handle, bool on)
{
    QWidget& w = f.Ctl<QWidget>(handle);
    w.setEnabled(on);
    // LabelOf can give null, and a control without a label is then switched alone.
    if (QWidget* l = f.LabelOf(w))
        l->setEnabled(on);
}

// Two check boxes that exclude each other: a click on one clears the other when it is set.
template <class E> std::function<void(TPassportForm&)> Exclusive(E partner)
{
    return [partner](TPassportForm& f) {
        // Only the partner is looked at, not the box that was clicked, so the user can also leave
        // both boxes cleared.
        if (QCheckBox& other = f.Ctl<QCheckBox>(partner); other.isChecked())
            other.setChecked(false);
    };
}

// ------------------------------------------------------------------ node

TPassportDecl Node()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TUselDatForm");
    d.Caption = QStringLiteral("Узел");
    TControlDecl muid = C(QStringLiteral("MuidEdit"), QStringLiteral("MUID"), TCtl::Text, S::Schema,
        QStringLiteral("Muid"), QStringLiteral("Dat_TK_Cap"));
    // The control stays in the declaration and bound to Muid under the same access rule as the
    // name; it is just not shown.
    muid.Hidden = true;
    d.Controls = {Name(QStringLiteral("Dat_TK_Cap")), muid,
        C(QStringLiteral("GeoEdit"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo"),
            QStringLiteral("Dat_TK_Params")),
        C(QStringLiteral("GlubinaEdit"), QStringLiteral("Глубина заложения, м"), TCtl::Number, S::UchInfo,
            QStringLiteral("Glubina"), QStringLiteral("Dat_TK_Params")),
        C(QStringLiteral("DopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::UchInfo,
            QStringLiteral("DopInfo"), QStringLiteral("Dat_TK_DopInfo"))};
    d.PrintBtn = false;
    d.EditAtShow = {S::Schema, S::UchInfo};
    d.Duplicate = kElementExists;
    d.LengthCheck = true;
    // The scheme row goes first. When the information set is refused after it, both sets return to
    // edit, so that the next save covers the scheme row as well.
    d.Steps = {Step(S::Schema, kSchemaRefused, {S::Schema}), Step(S::UchInfo, kInfoRefused, {S::Schema, S::UchInfo})};
    d.CancelSets = {S::Schema, S::UchInfo};
    return d;
}

// ------------------------------------------------------------------ regulators

// The gauge head beside an absolute set head: the mark plus the head, "0" when either is
// not a number.
void GaugeHead(TPassportForm& f, TRegulCtl head, TRegulCtl gauge)
{
    // Both flags are needed because NumberOf returns 0.0 for unusable text, which would otherwise
    // enter the sum as if the user had typed a zero.
    bool okGeo = false, okHead = false;
    const double geo = NumberOf(f.Ctl<QLineEdit>(TRegulCtl::Geo), &okGeo);
    const double h = NumberOf(f.Ctl<QLineEdit>(head), &okHead);
    f.Ctl<QLineEdit>(gauge).setText(okGeo && okHead ? TFieldBinder::NumberText(geo + h) : QStringLiteral("0"));
}

// Reads the set heads into p and o and reports the first text that is not a number. The return
// head is read only when it is asked for and the supply head is not 0; with a supply head of 0 any
// text in the return field passes.
bool SetHeadsAreNumbers(TPassportForm& f, bool withReturn, double& p, double& o)
{
    const QLineEdit& pe = f.Ctl<QLineEdit>(TRegulCtl::SupplyHead);
    bool ok = false;
    p = NumberOf(pe, &ok);
    if (!ok) {
        ShowMessageBox(TFieldBinder::NotANumber(pe.text()), &f);
        return false;
    }
    // Set before the return head is considered, because the caller takes 0 as no return head given
    // and then leaves out its comparison.
    o = 0;
    if (withReturn && p != 0) {
        const QLineEdit& oe = f.Ctl<QLineEdit>(TRegulCtl::ReturnHead);
        o = NumberOf(oe, &ok);
        if (!ok) {
            ShowMessageBox(TFieldBinder::NotANumber(oe.text()), &f);
            return false;
        }
    }
    return true;
}

// Declares either the heat regulator, with supply and return heads, computed gauge heads and
// details for two pipes, or the water regulator, with a supply head and details for one pipe. Both
// keep the heads in Uchastki, the pipe details in PotrInfo and the mark in the scheme set.
TPassportDecl Regulator(bool heat)
{
    TPassportDecl d;
    d.Key = heat ? QStringLiteral("TRegulDatForm") : QStringLiteral("TRegulHydroDatForm");
    d.Caption = QStringLiteral("Регулятор");
    const QString info = QStringLiteral("Dat_Reg_DopInfo");
    const QString napor = QStringLiteral("Dat_Reg_Napor");
    const QString group = QStringLiteral(" Задание регулятора ");
    TControlDecl geo = As(TRegulCtl::Geo,
        C(QStringLiteral("DBEdit11"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo"),
            info));
    // The mark has to stay second in this list, since the heat branch attaches its hook through
    // Controls[1].
    d.Controls = {Name(QStringLiteral("Dat_Reg_Cap"), QStringLiteral("Код")), geo};
    if (heat) {
        using H = TRegulCtl;
        // The mark enters both gauge heads, so its change recalculates both, whereas a change of
        // one set head further down recalculates just the gauge head beside it.
        d.Controls[1].Changed = [](TPassportForm& f) {
            GaugeHead(f, H::SupplyHead, H::SupplyGauge);
            GaugeHead(f, H::ReturnHead, H::ReturnGauge);
        };
        d.Controls << As(H::SupplyGauge,
                          WithGroup(Computed(QStringLiteral("NaporPIzbEdit"),
                                        QStringLiteral("Напор в подающей изб., м"), QStringLiteral("0")),
                              group))
                   << As(H::ReturnGauge,
                          WithGroup(Computed(QStringLiteral("NaporOIzbEdit"),
                                        QStringLiteral("Напор в обратной изб., м"), QStringLiteral("0")),
                              group));
        TControlDecl p = As(H::SupplyHead,
            WithGroup(C(QStringLiteral("DBEdit3"), QStringLiteral("Напор в подающей абс., м"), TCtl::Number,
                          S::Uchastki, QStringLiteral("FixNaporP"), napor),
                group));
        p.Changed = [](TPassportForm& f) { GaugeHead(f, H::SupplyHead, H::SupplyGauge); };
        TControlDecl o = As(H::ReturnHead,
            WithGroup(C(QStringLiteral("DBEdit4"), QStringLiteral("Напор в обратной абс., м "), TCtl::Number,
                          S::Uchastki, QStringLiteral("FixNaporO"), napor),
                group));
        o.Changed = [](TPassportForm& f) { GaugeHead(f, H::ReturnHead, H::ReturnGauge); };
        d.Controls << p << o;
        d.HandleCount = CountOf<TRegulCtl>();
    } else {
        // Uses the same handle and field as the supply head of the heat regulator, so BeforeWrite
        // and the read-back in ShowEquipPassport work for both without a case of their own.
        d.Controls << As(TRegulCtl::SupplyHead,
            WithGroup(C(QStringLiteral("DBEdit3"), QStringLiteral("Напор в подающей, м"), TCtl::Number, S::Uchastki,
                          QStringLiteral("FixNaporP"), napor),
                group));
        // The water regulator has the mark and the supply head only.
        d.HandleCount = static_cast<int>(TRegulCtl::SupplyHead) + 1;
    }
    // Adds the four controls of one pipe. The suffix goes on the control name and on the field
    // alike: P gives MarkaEditP bound to MarkaP, and O gives MarkaEditO bound to MarkaO. A new
    // field for one pipe therefore needs its twin for the other.
    auto pipe = [&](const QString& suffix, const QString& page) {
        // With a single pipe there is nothing to tell apart, so the controls of the water
        // regulator get an empty group.
        const QString pageName = heat ? page : QString();
        auto c = [&](const QString& name, const QString& caption, TCtl kind, const QString& field) {
            TControlDecl x = C(name + suffix, caption, kind, S::PotrInfo, field + suffix, info);
            x.Group = pageName;
            return x;
        };
        d.Controls << c(QStringLiteral("MarkaEdit"), QStringLiteral("Марка"), TCtl::Text, QStringLiteral("Marka"))
                   << c(QStringLiteral("DataEdit"), QStringLiteral("Дата установки"), TCtl::Date,
                          QStringLiteral("Data"))
                   << c(QStringLiteral("DataRemEdit"), QStringLiteral("Дата посл. ремонта"), TCtl::Date,
                          QStringLiteral("DataRem"))
                   << c(QStringLiteral("DopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo,
                          QStringLiteral("DopInfo"));
    };
    pipe(QStringLiteral("P"), QStringLiteral("Подающая"));
    if (heat)
        pipe(QStringLiteral("O"), QStringLiteral("Обратная"));
    d.GoToKonturBtn = heat;
    d.PrintHint = QStringLiteral("Распечатать паспорт");
    d.PrintCaption = heat ? QStringLiteral("Печать паспорта - Регулятор") : QStringLiteral("Паспорт - регулятор");
    d.EditAtShow = {S::Uchastki, S::Schema};
    d.Duplicate = kObjectExists;
    d.BeforeWrite = [heat](TPassportForm& f) {
        double p = 0, o = 0;
        if (!SetHeadsAreNumbers(f, heat, p, o))
            return false;
        // The heads are compared only when both differ from 0. A supply of 60 with a return of 40
        // passes, 40 with 40 is refused because the supply must be strictly higher, and 60 with 0
        // passes as a regulator that sets the supply alone.
        if (heat && p != 0 && o != 0 && !(p > o)) {
            ShowMessageBox(
                QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!"), &f);
            // The field may be disabled, and a disabled widget cannot take the keyboard focus.
            if (QWidget& pe = f.Ctl<QWidget>(TRegulCtl::SupplyHead); pe.isEnabled())
                pe.setFocus();
            return false;
        }
        return true;
    };
    const QString head = QStringLiteral("Ошибка записи данных объекта\n{name}\n");
    TWriteStep hydro = Step(S::Uchastki, head + QStringLiteral("(гидравлика)"), {S::Uchastki});
    // A water regulator with a supply head of 0 skips the write to Uchastki. The heat regulator
    // gets no Skip and goes through this step whatever its heads are.
    if (!heat)
        hydro.Skip = [](TPassportForm& f) { return NumberOf(f.Ctl<QLineEdit>(TRegulCtl::SupplyHead)) == 0; };
    d.Steps = {hydro, Step(S::PotrInfo, head + QStringLiteral("(инфо)"), {S::Uchastki, S::PotrInfo}),
        Step(S::Schema, head + QStringLiteral("(схема)"), {S::Uchastki, S::PotrInfo, S::Schema})};
    d.CancelSets = {S::Uchastki, S::PotrInfo, S::Schema};
    d.CancelResult = 2;
    return d;
}

// ------------------------------------------------------------------ washer

constexpr double kWasherSide = 100.0;
// The diameters in DiamP and DiamO mark where the washer sits: its own side gets kWasherSide and
// the other side gets this value. Shown recognises the return side by the same constant, so
// writing and reading must change together.
constexpr double kOpenSide = 2500.0;

TPassportDecl Washer()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TShaibaDatForm");
    d.Caption = QStringLiteral("Магистральная шайба");
    const QString techn = QStringLiteral("Dat_Shaiba_Techn");
    const QString info = QStringLiteral("Dat_Shaiba_DopInfo");
    // No field is bound, because the side is encoded in two diameters: Shown sets the index from
    // them and BeforeWrite turns it back. The order of the items matters, index 0 being the supply
    // and 1 the return.
    TControlDecl side = As(TWasherCtl::Side,
        C(QStringLiteral("CBox2"), QStringLiteral("Место установки"), TCtl::Items, S::Uchastki, {}, techn));
    side.Items = {QStringLiteral("под."), QStringLiteral("обр.")};
    d.Controls = {Name(QStringLiteral("Dat_Shaiba_Cap"), QStringLiteral("Наименование:")),
        As(TWasherCtl::Diam,
            C(QStringLiteral("DiamSEdit"), QStringLiteral("Диаметр, мм"), TCtl::Number, S::Uchastki,
                QStringLiteral("DiamSh"), techn)),
        side,
        As(TWasherCtl::NoAdjust,
            C(QStringLiteral("CBox1"), QStringLiteral("Не учитывать в наладке"), TCtl::Check, S::Uchastki, {})),
        C(QStringLiteral("GeoEdit"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo")),
        C(QStringLiteral("DataUstEdit"), QStringLiteral("Дата установки"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataUst"), info),
        C(QStringLiteral("DataRemEdit"), QStringLiteral("Дата посл. ремонта"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataRem"), info),
        C(QStringLiteral("DopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrInfo,
            QStringLiteral("DopInfo"), info)};
    d.PrintHint = QStringLiteral("Распечатать паспорт");
    d.HandleCount = CountOf<TWasherCtl>();
    d.PrintCaption = QStringLiteral("Предварительный просмотр - Паспортные данные магистральной шайбы");
    d.Duplicate = kObjectExists;
    d.Shown = [techn](TPassportForm& f) {
        TClientDataSet& u = PassSet(S::Uchastki);
        // A washer placed just now starts from the user's diameter where the role may write it.
        if (NewObjState == -1 && TPassportForm::Level(techn) == 2) {
            // The field and the edit are set one after the other so that the record and the window
            // agree on the starting diameter.
            SetField(S::Uchastki, QStringLiteral("DiamSh"), ParamSet.DefParams.Diam);
            f.Ctl<QLineEdit>(TWasherCtl::Diam).setText(TFieldBinder::NumberText(ParamSet.DefParams.Diam));
        }
        // Rounding lets a stored 99.9999 still count as 100. A DiamO that does not round to 100
        // shows the supply side.
        const bool back = qRound(u.FieldByName(QStringLiteral("DiamO"))->AsFloat()) == int(kWasherSide);
        f.Ctl<QComboBox>(TWasherCtl::Side).setCurrentIndex(back ? 1 : 0);
        // TipReg 10 means that the washer is left out of the adjustment. With another value the
        // box is cleared, and a save then writes 0.
        f.Ctl<QCheckBox>(TWasherCtl::NoAdjust).setChecked(u.FieldByName(QStringLiteral("TipReg"))->AsInteger() == 10);
    };
    // The washer stores its rows itself once the passport closed with a save.
    d.BeforeWrite = [](TPassportForm& f) {
        // An exception raised while the fields are set becomes a message and a false result here
        // instead of leaving the hook.
        try {
            SetField(
                S::Uchastki, QStringLiteral("TipReg"), f.Ctl<QCheckBox>(TWasherCtl::NoAdjust).isChecked() ? 10 : 0);
            // With the return chosen, DiamP becomes 2500 and DiamO 100, which Shown reads back as
            // index 1. An index of -1 counts as the supply side, just like 0.
            const bool back = f.Ctl<QComboBox>(TWasherCtl::Side).currentIndex() == 1;
            SetField(S::Uchastki, QStringLiteral("DiamP"), back ? kOpenSide : kWasherSide);
            SetField(S::Uchastki, QStringLiteral("DiamO"), back ? kWasherSide : kOpenSide);
            // Both are reset at each save, so values that SoprP and SoprO held before do not
            // survive it.
            SetField(S::Uchastki, QStringLiteral("SoprP"), 0.0);
            SetField(S::Uchastki, QStringLiteral("SoprO"), 0.0);
        } catch (const std::exception&) {
            ShowMessageBox(QStringLiteral("Неправильные данные по диаметру участка или диаметру шайбы!"), &f);
            return false;
        }
        return true;
    };
    return d;
}

// ------------------------------------------------------------------ jumper

TPassportDecl Jumper()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TPeremDatForm");
    d.Caption = QStringLiteral("Перемычка");
    using H = TJumperCtl;
    TControlDecl state = As(H::State,
        Items(QStringLiteral("SostCBox"), QStringLiteral("Состояние"), S::PotrInfo, QStringLiteral("InWork"),
            {QStringLiteral("Откр"), QStringLiteral("Закр")}));
    // The colour tells the state only once the user changed it.
    state.Changed = [](TPassportForm& f) {
        QComboBox& cb = f.Ctl<QComboBox>(H::State);
        // Works on a copy of the palette so that the remaining colours of the box stay as they
        // are. Index 0, open, becomes green; any other index, no choice included, becomes red.
        QPalette p = cb.palette();
        const QColor c = cb.currentIndex() == 0 ? QColor(Qt::green) : QColor(Qt::red);
        // A Qt style may draw the text of a combo box with either role, so both get the colour.
        p.setColor(QPalette::Text, c);
        p.setColor(QPalette::ButtonText, c);
        cb.setPalette(p);
    };
    TControlDecl regul = As(H::Regul,
        C(QStringLiteral("IsRegulCB"), QStringLiteral("Регулятор"), TCtl::Check, S::PotrInfo,
            QStringLiteral("IsRegul")));
    // One lambda serves both as the hook of the check box and in Shown, so the flow edit matches
    // the box on opening as well as after a click.
    auto flowFollows = [](TPassportForm& f) { EnableWithLabel(f, H::Flow, f.Ctl<QCheckBox>(H::Regul).isChecked()); };
    regul.Changed = flowFollows;
    TControlDecl flow = As(H::Flow,
        C(QStringLiteral("RashodEdit"), QStringLiteral("Расход, т/ч:"), TCtl::Number, S::PotrInfo,
            QStringLiteral("Rashod")));
    // The flow starts out disabled, and flowFollows enables it when IsRegul is set.
    flow.DesignDisabled = true;
    auto n = [](const QString& name, const QString& caption, const QString& field) {
        return C(name, caption, TCtl::Number, S::PotrInfo, field);
    };
    d.Controls = {Name({}),
        C(QStringLiteral("GeoEdit"), QStringLiteral("Геодезия, м:"), TCtl::Number, S::Schema, QStringLiteral("Geo")),
        n(QStringLiteral("DiamEdit"), QStringLiteral("Диаметр, мм "), QStringLiteral("Diam")),
        n(QStringLiteral("DlinaEdit"), QStringLiteral("Длина, м"), QStringLiteral("Dlina")),
        n(QStringLiteral("SherEdit"), QStringLiteral("Шерох., мм"), QStringLiteral("Sher")),
        n(QStringLiteral("SkmsEdit"), QStringLiteral("СКМС"), QStringLiteral("Skms")), state, regul, flow,
        C(QStringLiteral("DopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrInfo,
            QStringLiteral("DopInfo"))};
    d.HandleCount = CountOf<TJumperCtl>();
    d.PrintCaption = QStringLiteral("Предварительный просмотр - Паспортные данные Перемычки");
    d.EditAtShow = {S::Schema, S::PotrInfo};
    d.Duplicate = QStringLiteral("Переноска с таким наименованием уже существует!");
    d.LengthCheck = true;
    d.Steps = {Step(S::Schema, kSchemaRefused, {S::Schema}), Step(S::PotrInfo, kInfoRefused, {S::Schema, S::PotrInfo})};
    d.CancelSets = {S::Schema, S::PotrInfo};
    d.Shown = [flowFollows](TPassportForm& f) {
        flowFollows(f);
        // The label takes the edit's effective state here. In Qt a widget inside a disabled parent
        // reports itself disabled even after setEnabled(true), so the requested state alone could
        // leave the two looking different.
        const QWidget& edit = f.Ctl<QWidget>(H::Flow);
        if (QWidget* label = f.LabelOf(edit))
            label->setEnabled(edit.isEnabled());
    };
    return d;
}

// ------------------------------------------------------------------ pump station

// With the head change set, the pump count and the connection are locked and the change is
// editable; without it the other way round. Only at full access to the technical data.
void HeadChange(TPassportForm& f)
{
    // Below level 2 the controls stay as they are; going on would unlock one half of them for a
    // role that may not edit the technical data.
    if (TPassportForm::Level(QStringLiteral("Dat_PNS_Tehn")) != 2)
        return;
    using H = TPumpCtl;
    // Change on one side and PumpCount with Scheme on the other get opposite states, so just one
    // of the two ways to describe the station is open for input at a time.
    const bool on = f.Ctl<QCheckBox>(H::HeadChange).isChecked();
    TPassportForm::SetLook(&f.Ctl<QLineEdit>(H::Change), on, !on, !on);
    TPassportForm::SetLook(&f.Ctl<QLineEdit>(H::PumpCount), !on, on, on);
    TPassportForm::SetLook(&f.Ctl<QComboBox>(H::Scheme), !on, false, on);
}

// Declares the pump station, which describes its pumps either by count and connection or by a
// fixed change of the incoming head. HeadChange keeps those two apart, and BeforeWrite derives the
// hydraulic step from the place of installation.
TPassportDecl PumpStation()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TPNSDatForm");
    d.Caption = QStringLiteral("Подкачивающая насосная станция");
    const QString t = QStringLiteral("Dat_PNS_Tehn");
    using H = TPumpCtl;
    TControlDecl change = As(H::HeadChange,
        C(QStringLiteral("DBCheckBox1"), QStringLiteral("Изменение приходящего напора, м"), TCtl::Check, S::PotrSystem,
            QStringLiteral("IsDopNapor"), t));
    // The same function is also set as Shown, so the locks are right as soon as the window opens
    // and not only after the first click.
    change.Changed = HeadChange;
    d.Controls = {Name(QStringLiteral("Dat_PNS_Cap")),
        C(QStringLiteral("DBEdit4"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo"), t),
        C(QStringLiteral("DBEdit1"), QStringLiteral("Напор на холостом ходу, м"), TCtl::Number, S::PotrSystem,
            QStringLiteral("Napor"), t),
        C(QStringLiteral("DBEdit2"), QStringLiteral("Сопротивление рабочего колеса, м*ч²/т"), TCtl::Number,
            S::PotrSystem, QStringLiteral("Sopr"), t),
        As(H::PumpCount,
            C(QStringLiteral("DBEdit5"), QStringLiteral("Количество насосов"), TCtl::Number, S::PotrSystem,
                QStringLiteral("Kol"), t)),
        As(H::Scheme,
            Items(QStringLiteral("SchemCBox"), QStringLiteral("Схема включения"), S::PotrSystem,
                QStringLiteral("Schem"), {QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")}, t)),
        As(H::Place,
            Items(QStringLiteral("MestoCBox"), QStringLiteral("Установлен"), S::PotrSystem, QStringLiteral("Mesto"),
                {QStringLiteral("на подающей"), QStringLiteral("на обратной"),
                    QStringLiteral("из обратной в подающую")},
                t)),
        change,
        As(H::Change,
            C(QStringLiteral("DBEdit3"), QString(), TCtl::Number, S::PotrSystem, QStringLiteral("DopNapor"), t)),
        C(QStringLiteral("DBCheckBox2"), QStringLiteral("Догревать температуру в подающ. магистрали"), TCtl::Check,
            S::PotrSystem, QStringLiteral("IsDogrev"), t),
        C(QStringLiteral("DBMemo1"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrSystem,
            QStringLiteral("DopInfo"), QStringLiteral("Dat_PNS_DopInfo"))};
    d.HandleCount = CountOf<TPumpCtl>();
    d.PrintCaption = QStringLiteral("Предварительный просмотр - Паспортные данные ПНС");
    // Uchastki is opened for editing although no control is bound to it, because BeforeWrite puts
    // StepP and StepO there.
    d.EditAtShow = {S::Schema, S::PotrSystem, S::Uchastki};
    d.Duplicate = kObjectExists;
    d.LengthCheck = true;
    d.Shown = HeadChange;
    d.BeforeWrite = [](TPassportForm& f) {
        // Places 0 and 1, on the supply or on the return, give step 0, and place 2, from the
        // return into the supply, gives step 1. No choice, index -1, also gives 0.
        const int step = f.Ctl<QComboBox>(H::Place).currentIndex() < 2 ? 0 : 1;
        SetField(S::Uchastki, QStringLiteral("StepP"), step);
        SetField(S::Uchastki, QStringLiteral("StepO"), step);
        return true;
    };
    d.Steps = {Step(S::Schema, kSchemaRefused, {S::Schema}),
        Step(S::PotrSystem, kInfoRefused, {S::Schema, S::PotrSystem}),
        Step(
            S::Uchastki, QStringLiteral("Ошибка записи данных (Гидравлика)"), {S::Schema, S::PotrSystem, S::Uchastki})};
    d.SuccessResult = mrCancel;
    d.CancelSets = {S::Schema, S::PotrSystem, S::Uchastki};
    d.CancelResult = 2;
    return d;
}

// ------------------------------------------------------------------ meter

const TReadingHandles kMeterReadings = {
    static_cast<int>(TMeterCtl::Ident), static_cast<int>(TMeterCtl::When), static_cast<int>(TMeterCtl::Readings)};

// Declares the heat meter: its brand with the directory, dates and diameter, followed by the block
// of readings that DispReadingControls builds. Its writes do not depend on each other, so a
// refusal in one set does not hold back the others.
TPassportDecl Meter()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TSchetDatForm");
    d.Caption = QStringLiteral("Тепловой счетчик");
    const QString t = QStringLiteral("Dat_Schetchik_Tehn");
    // The brand directory can be looked at whenever the brand can be read.
    TControlDecl dir =
        DirectoryButton(QStringLiteral("PrinBtn"), QStringLiteral("Редактирование справочника марок приборов учета"),
            TMeterCtl::Brand, {}, QStringLiteral("TSchetForm"));
    dir.HiddenAtLevel0Of = t;
    d.Controls = {Name(QStringLiteral("Dat_Schetchik_Cap")),
        As(TMeterCtl::Brand,
            Lookup(QStringLiteral("MarkaCBox"), QStringLiteral("Марка"), S::PotrInfo, QStringLiteral("IdMarka"),
                &PassportCalls::MeterBrands, t, QStringLiteral("Marka"))),
        dir,
        C(QStringLiteral("DBEdit6"), QStringLiteral("Диаметр, мм"), TCtl::Number, S::Uchastki, QStringLiteral("DiamP"),
            t),
        C(QStringLiteral("DBEdit2"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo")),
        C(QStringLiteral("DBEdit4"), QStringLiteral("Дата установки"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataVvoda"), t),
        C(QStringLiteral("DBEdit5"), QStringLiteral("Дата поверки"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataPoverki"), t),
        C(QStringLiteral("DBEdit1"), QStringLiteral("Дата посл. ремонта"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataRemonta"), t),
        C(QStringLiteral("DBMemo2"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrInfo,
            QStringLiteral("DopInfo"), QStringLiteral("Dat_Schetchik_DopInfo"))};
    // The reading edits take handles from Readings upwards. Brand, Ident and When are 0 to 2, so
    // ten readings use 3 to 12 and Count is 13. If the number of readings changes, the 10 in
    // TMeterCtl has to change with it.
    d.Controls << DispReadingControls(kMeterReadings, QStringLiteral("RefreshDispValuesBtn"));
    d.HiddenPages = {kReadingsPage};
    d.HandleCount = CountOf<TMeterCtl>();
    d.PrintCaption = QStringLiteral("Предварительный просмотр печати паспорта");
    d.EditAtShow = {S::Schema, S::PotrInfo, S::Uchastki};
    d.Duplicate = kObjectExists;
    const QString head = QStringLiteral("Проблемы с записью данных по счетчику ");
    // The last argument is false, so the save goes on to the next set after a refusal. No set is
    // put back into edit, which fits CloseAnyway: the window does not stay open for a second
    // attempt.
    d.Steps = {Step(S::Uchastki, head + QStringLiteral("(Гидравлика)"), {}, false),
        Step(S::PotrInfo, head + QStringLiteral("(Доп. Инфо)"), {}, false),
        Step(S::Schema, head + QStringLiteral("(Схема)"), {}, false)};
    d.CloseAnyway = true;
    d.CancelSets = {S::PotrInfo, S::Schema};
    d.CancelResult = 2;
    return d;
}

// ------------------------------------------------------------------ reservoir

TPassportDecl Reservoir()
{
    TPassportDecl d;
    d.Key = QStringLiteral("THydroRezervWhaterForm");
    d.Caption = QStringLiteral("Резервуар чистой воды");
    const QString m = QStringLiteral("Dat_ReservClear_Main");
    // A number control under the passport's main access rule. The default length of 0 is what most
    // callers keep; the two sizes of the outlet pass 250.
    auto n = [&](const QString& name, const QString& caption, S set, const QString& field, int maxLength = 0) {
        TControlDecl c = C(name, caption, TCtl::Number, set, field, m);
        c.MaxLength = maxLength;
        return c;
    };
    TControlDecl home =
        C(QStringLiteral("DBEdit14"), QStringLiteral("Дом"), TCtl::Text, S::PotrSystem, QStringLiteral("Home"), m);
    home.MaxLength = 250;
    TControlDecl napor = As(TReservoirCtl::HeadOn,
        C(QStringLiteral("UseNaporPCBox"), QStringLiteral("Напор на выходе, м"), TCtl::Check, S::Uchastki,
            QStringLiteral("UseNaporP"), m));
    // Head and flow are alternative conditions at the outlet. Each box names the other as its
    // partner, so the two hooks must be changed as a pair.
    napor.Changed = Exclusive(TReservoirCtl::FlowOn);
    TControlDecl flow = As(TReservoirCtl::FlowOn,
        C(QStringLiteral("FixRashodCBox"), QStringLiteral("Расход воды, м3/ч"), TCtl::Check, S::Uchastki,
            QStringLiteral("UseFixRashod"), m));
    flow.Changed = Exclusive(TReservoirCtl::HeadOn);
    const QString pumps = QStringLiteral("Насосная группа");
    TControlDecl scheme = Items(QStringLiteral("SchemCBox"), QStringLiteral("Схема включения"), S::PotrSystem,
        QStringLiteral("NasosSposob"), {QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")}, m);
    scheme.Group = pumps;
    // The group texts are repeated letter for letter, down to the trailing space of the address
    // group, because nothing but that text ties the controls of a group together in this
    // declaration.
    d.Controls = {Name(m),
        C(QStringLiteral("DBCheckBox1"), QStringLiteral("Участвует в расчете"), TCtl::Check, S::Uchastki,
            QStringLiteral("InWork")),
        As(TReservoirCtl::Streets,
            WithGroup(Lookup(QStringLiteral("StreetsCBox"), QStringLiteral("Улица"), S::PotrSystem,
                          QStringLiteral("Street"), &PassportCalls::StreetList, m),
                QStringLiteral("Адрес "))),
        WithGroup(DirectoryButton(QStringLiteral("StreetsBtn"), QStringLiteral("Редактирование списка улиц"),
                      TReservoirCtl::Streets, m, QStringLiteral("TAddressesForm")),
            QStringLiteral("Адрес ")),
        WithGroup(home, QStringLiteral("Адрес ")),
        n(QStringLiteral("DBEdit5"), QStringLiteral("Геодезия"), S::Schema, QStringLiteral("Geo")),
        n(QStringLiteral("DBEdit1"), QStringLiteral("Высота воды в резервуаре, м"), S::PotrSystem,
            QStringLiteral("VisotaVoda")),
        n(QStringLiteral("DBEdit4"), QStringLiteral("Произв-ть скважины, м3/ч"), S::PotrSystem,
            QStringLiteral("ProizvSkvazh")),
        WithGroup(
            n(QStringLiteral("DBEdit2"), QStringLiteral("Диаметр, м"), S::PotrSystem, QStringLiteral("OutDiam"), 250),
            QStringLiteral("Выходное отверстие")),
        WithGroup(
            n(QStringLiteral("DBEdit3"), QStringLiteral("Длина, м"), S::PotrSystem, QStringLiteral("OutVisota"), 250),
            QStringLiteral("Выходное отверстие")),
        napor,
        n(QStringLiteral("NaporPEdit"), QStringLiteral("Напор на выходе, м"), S::Uchastki, QStringLiteral("NaporP")),
        flow,
        n(QStringLiteral("FixRashodEdit"), QStringLiteral("Расход воды, м3/ч"), S::Uchastki,
            QStringLiteral("FixRashod")),
        WithGroup(C(QStringLiteral("DBEdit8"), QStringLiteral("Марка насоса"), TCtl::Text, S::PotrSystem,
                      QStringLiteral("NasosMarka"), m),
            pumps),
        WithGroup(n(QStringLiteral("DBEdit6"), QStringLiteral("Количество насосов"), S::PotrSystem,
                      QStringLiteral("NasosKol")),
            pumps),
        WithGroup(n(QStringLiteral("DBEdit7"), QStringLiteral("Мощность электромотора, кВт"), S::PotrSystem,
                      QStringLiteral("NasosMotor")),
            pumps),
        scheme,
        C(QStringLiteral("DBMemo3"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrSystem,
            QStringLiteral("DopInfo"), m)};
    d.NameMaxLength = 250;
    d.HandleCount = CountOf<TReservoirCtl>();
    d.GoToKonturBtn = false;
    d.PrintBtn = false;
    d.EditAtShow = {S::PotrSystem, S::Uchastki, S::Schema};
    const QString head = QStringLiteral("Проблемы с записью данных по Резервуару ");
    d.Steps = {Step(S::PotrSystem, head + QStringLiteral("(Гидравлика)"), {}, false),
        Step(S::Uchastki, head + QStringLiteral("(Гидравлика)"), {}, false),
        Step(S::Schema, head + QStringLiteral("(Схема)"), {}, false)};
    d.SuccessResult = mrOk;
    d.CloseAnyway = true;
    d.CancelSets = {S::Schema, S::Uchastki, S::PotrSystem};
    d.CancelResult = 2;
    return d;
}

// ------------------------------------------------------------------ water well

void WellPanel(TPassportForm& f)
{
    using H = TWellCtl;
    // Kinds 1 and 2, with a hydrant or as a standpipe, open the pressure and flow controls. Kind
    // 0, a plain well, and -1, no choice, lock all four. Only the enabled state changes, so values
    // already entered remain in the edits.
    const int kind = f.Ctl<QComboBox>(H::Kind).currentIndex();
    // The access level is part of the condition because this hook sets the enabled state itself
    // and would otherwise open the controls to a role that may only read them.
    const bool on = (kind == 1 || kind == 2) && TPassportForm::Level(QStringLiteral("Dat_HydroKolodec_Main")) == 2;
    for (H h : {H::MinHeadOn, H::MinHead, H::FlowOn, H::Flow})
        EnableWithLabel(f, h, on);
}

TPassportDecl WaterWell()
{
    TPassportDecl d;
    d.Key = QStringLiteral("THydroKolodecForm");
    d.Caption = QStringLiteral("Водопроводный колодец");
    d.FirstPage = QStringLiteral("Общие данные");
    const QString m = QStringLiteral("Dat_HydroKolodec_Main");
    using H = TWellCtl;
    TControlDecl kind = As(H::Kind,
        Items(QStringLiteral("TypeCBox"), QStringLiteral("Тип"), S::PotrInfo, QStringLiteral("Tip"),
            {QStringLiteral("Колодец"), QStringLiteral("С пож. гидрантом"), QStringLiteral("Водопроводная колонка")},
            m));
    // Set as Shown too, so a stored kind decides about the four controls before the user touches
    // the list.
    kind.Changed = WellPanel;
    const QString panel = QStringLiteral("RashodPanel");
    TControlDecl napor = As(H::MinHeadOn,
        C(QStringLiteral("UseNaporPCBox"), QStringLiteral("Минимальное давление, м"), TCtl::Check, S::PotrInfo,
            QStringLiteral("UseNapor"), m));
    napor.Changed = Exclusive(H::FlowOn);
    TControlDecl flow = As(H::FlowOn,
        C(QStringLiteral("FixRashodCBox"), QStringLiteral("Расчетный расход, т/ч"), TCtl::Check, S::PotrInfo,
            QStringLiteral("UseRashod"), m));
    flow.Changed = Exclusive(H::MinHeadOn);
    TControlDecl top = C(QStringLiteral("DBEdit2"), QStringLiteral("верх крышки"), TCtl::Number, S::PotrInfo,
        QStringLiteral("VerhKrishki"), m);
    top.MaxLength = 250;
    // The top of the pipe is stored in the scheme's Geo, the field that the other passports here
    // edit as the geodetic mark. The top of the cover goes to PotrInfo instead.
    TControlDecl pipe =
        C(QStringLiteral("DBEdit3"), QStringLiteral("верх трубы"), TCtl::Number, S::Schema, QStringLiteral("Geo"), m);
    pipe.MaxLength = 250;
    d.Controls = {Name(m), kind, InPanel(napor, panel),
        As(H::MinHead,
            InPanel(C(QStringLiteral("DBEdit4"), QStringLiteral("Минимальное давление, м"), TCtl::Number, S::PotrInfo,
                        QStringLiteral("MinNapor"), m),
                panel)),
        InPanel(flow, panel),
        As(H::Flow,
            InPanel(C(QStringLiteral("DBEdit6"), QStringLiteral("Расчетный расход, т/ч"), TCtl::Number, S::PotrInfo,
                        QStringLiteral("Rashod"), m),
                panel)),
        As(H::Owner,
            Lookup(QStringLiteral("PrinCBox"), QStringLiteral("Принадлежность"), S::PotrInfo, QStringLiteral("Prin"),
                &PassportCalls::Organizations, m)),
        DirectoryButton(QStringLiteral("PrinBtn"), QStringLiteral("Редактирование списка"), H::Owner, m,
            QStringLiteral("TPrinForm")),
        As(H::Material,
            Lookup(QStringLiteral("MatCBox"), QStringLiteral("Материал"), S::PotrInfo, QStringLiteral("Material"),
                &PassportCalls::Materials, m)),
        DirectoryButton(QStringLiteral("MaterBtn"), QStringLiteral("Редактирование списка материалов"), H::Material, m,
            QStringLiteral("TMatForm")),
        Items(QStringLiteral("SostCBox"), QStringLiteral("Состояние"), S::PotrInfo, QStringLiteral("Mode"),
            {QStringLiteral("Исправен"), QStringLiteral("Неисправен")}, m, 1),
        C(QStringLiteral("DBEdit16"), QStringLiteral("Дата ввода"), TCtl::Date, S::PotrInfo,
            QStringLiteral("DataVvoda"), m),
        WithGroup(top, QStringLiteral("Высотные отметки, м")), WithGroup(pipe, QStringLiteral("Высотные отметки, м")),
        C(QStringLiteral("DBMemo3"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::PotrInfo,
            QStringLiteral("DopInfo"), m)};
    // Reaches the name by its position, so Name(m) has to stay the first control of the list.
    d.Controls[0].MaxLength = 250;
    d.HandleCount = CountOf<TWellCtl>();
    d.GoToKonturBtn = false;
    d.PrintBtn = false;
    d.EditAtShow = {S::Schema, S::PotrInfo};
    d.Shown = WellPanel;
    d.BeforeWrite = [](TPassportForm& f) {
        // The kind is kept twice: its own control is bound to Tip in PotrInfo, and the scheme gets
        // it here as Vid, counted from 1. A hydrant has index 1 and gives Vid 2; with no choice
        // Vid becomes 0.
        SetField(S::Schema, QStringLiteral("Vid"), f.Ctl<QComboBox>(TWellCtl::Kind).currentIndex() + 1);
        return true;
    };
    d.Steps = {Step(S::PotrInfo, QStringLiteral("Проблемы с записью данных!"), {}, false),
        Step(S::Schema, QStringLiteral("Проблемы с записью данных (Схема)"), {}, false)};
    d.CloseAnyway = true;
    d.CancelSets = {S::Schema};
    d.CancelResult = 2;
    return d;
}

// ------------------------------------------------------------------ mark and plot

// Assigns the plot to every building whose outline has a vertex inside the plot, one server
// call per building, at once (a later Cancel of the passport does not take it back). A plot
// that is not among the loaded ones yet has no outline to look into: nothing is assigned.
void AssignPlotBuildings(TPassportForm& f)
{
    // The question comes before any work, so a user who declines leaves every building as it was.
    if (!Request(QStringLiteral("Назначить данный кадастр строениям?"), true, true))
        return;
    // Created after the question, so the wait does not cover the dialog, and held until the
    // function returns by whichever path.
    const TWaitScope wait;
    // The plot is looked up by the id the passport was opened with. The array pointer itself can
    // be null, which is treated like a plot that was not found.
    TKadastrObj* plot = KadastrObjArr ? KadastrObjArr->Find(f.CurrObjId) : nullptr;
    if (!plot || !PotrebArr)
        return;
    TClientDataSet& building = *RequireDataModule()->cdsBuilding;
    // Goes through the whole consumer array and passes over null entries. If three buildings reach
    // into the plot, three separate calls are made, and an exception from the second would leave
    // the first one assigned.
    for (int i = 0; i < PotrebArr->Length(); ++i) {
        TPotreb* consumer = PotrebArr->GetObj(i);
        if (!consumer || !consumer->IntersectPoly(*plot))
            continue;
        // Closing the building set before the call drops the rows it had loaded, which could still
        // carry the previous plot.
        building.Close();
        SchemCalls::AssignBuildingPlot(consumer->Id(), plot->Id());
    }
}

// Declares the geodetic mark or the cadastral plot, two small passports with one edited value and
// a single scheme row to write. The value is not declared through Name, so the opener reads it by
// the Value handle.
TPassportDecl Survey(bool mark)
{
    TPassportDecl d;
    d.Key = mark ? QStringLiteral("TGeoLabDatForm") : QStringLiteral("TKadastrDatForm");
    d.Caption = mark ? QStringLiteral("Геодезическая отметка") : QStringLiteral("Кадастровый участок");
    d.Controls = {As(TSurveyCtl::Value,
        mark ? C(QStringLiteral("DBEdit4"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema,
                   QStringLiteral("Geo"))
             : C(QStringLiteral("CapEdit"), QStringLiteral("Номер"), TCtl::Text, S::Schema, QStringLiteral("Cod")))};
    // The mark has its value only.
    d.HandleCount = mark ? static_cast<int>(TSurveyCtl::Value) + 1 : CountOf<TSurveyCtl>();
    // The button, its handle and the Shown hook belong together and exist for the plot alone. The
    // mark's handle count ends before Buildings, so a hook that asks for that handle must stay
    // inside this branch.
    if (!mark) {
        TControlDecl buildings = As(TSurveyCtl::Buildings,
            C(QStringLiteral("GetBuildingsBtn"), QStringLiteral("Строения"), TCtl::Button, S::Schema, {}));
        buildings.Hint = QStringLiteral("Назначить данный кадастр для строений находящихся в его области");
        buildings.Changed = AssignPlotBuildings;
        d.Controls << buildings;
        // The assignment writes to the server, which a read-only session does not.
        d.Shown = [](TPassportForm& f) { f.Ctl<QWidget>(TSurveyCtl::Buildings).setEnabled(!ReadOnlyMode); };
    }
    d.CapVisBtn = false;
    d.GoToKonturBtn = false;
    d.PrintBtn = false;
    d.ImagesPage = false;
    // Both kinds store the text of the value as Cod. A mark of 152.3 thus gets 152.3 as its Cod
    // beside the number in Geo, while the plot's edit is already bound to Cod and the same text is
    // set again.
    d.BeforeWrite = [](TPassportForm& f) {
        SetField(S::Schema, QStringLiteral("Cod"), f.Ctl<QLineEdit>(TSurveyCtl::Value).text());
        return true;
    };
    d.Steps = {Step(S::Schema, kSchemaRefused, {S::Schema})};
    d.CancelSets = {S::Schema};
    return d;
}

// ------------------------------------------------------------------ drainage

TPassportDecl DrainObject(bool dropWell)
{
    TPassportDecl d;
    // The drop well keeps its additional data in PotrInfo and the treatment plant in UchInfo. The
    // shared controls, the write steps and the cancel list all go through this constant, so both
    // variants stay consistent.
    const S info = dropWell ? S::PotrInfo : S::UchInfo;
    d.Key = dropWell ? QStringLiteral("TDrKolodecForm") : QStringLiteral("TClearDatForm");
    d.Caption = dropWell ? QStringLiteral("Перепадный колодец") : QStringLiteral("Очистное сооружение");
    // The common start of the access rules. The rule for the mark becomes Dat_DrKolodec_Tehn for
    // the well and Dat_DrainClear_Params for the plant.
    const QString p = dropWell ? QStringLiteral("Dat_DrKolodec_") : QStringLiteral("Dat_DrainClear_");
    d.Controls = {Name(p + QStringLiteral("Cap")),
        C(QStringLiteral("DBEdit4"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema, QStringLiteral("Geo"),
            p + (dropWell ? QStringLiteral("Tehn") : QStringLiteral("Params")))};
    if (dropWell) {
        using H = TDrainCtl;
        // The flow, the head and the brand are declared without an access rule of their own and
        // simply follow the check box, on opening and after a change.
        auto groupFollows = [](TPassportForm& f) {
            const bool on = f.Ctl<QCheckBox>(H::Pumps).isChecked();
            for (H h : {H::Flow, H::Head, H::Brand})
                EnableWithLabel(f, h, on);
        };
        TControlDecl pumps = As(H::Pumps,
            C(QStringLiteral("IsNasosCB"), QStringLiteral("Повысительная насосная станция"), TCtl::Check, S::PotrInfo,
                QStringLiteral("IsNas"), p + QStringLiteral("Tehn")));
        pumps.Changed = groupFollows;
        const QString g = QStringLiteral("ПНС");
        d.Controls << pumps
                   << As(H::Flow,
                          WithGroup(C(QStringLiteral("DBEdit3"), QStringLiteral("Расход, л/с"), TCtl::Number, info,
                                        QStringLiteral("Rashod")),
                              g))
                   << As(H::Head,
                          WithGroup(C(QStringLiteral("DBEdit1"), QStringLiteral("Напор, м"), TCtl::Number, info,
                                        QStringLiteral("Napor")),
                              g))
                   << As(H::Brand,
                          WithGroup(C(QStringLiteral("DBEdit2"), QStringLiteral("Марка"), TCtl::Text, info,
                                        QStringLiteral("MarkaNas")),
                              g));
        d.HandleCount = CountOf<TDrainCtl>();
        d.Shown = groupFollows;
        d.ContourByRef = true;
    } else {
        d.Controls << C(QStringLiteral("DBEdit1"), QStringLiteral("Глубина выпуска, м"), TCtl::Number, info,
            QStringLiteral("Vupusk"));
    }
    d.Controls << C(QStringLiteral("DBMemo1"), QStringLiteral("Дополнительная информация"), TCtl::Memo, info,
        QStringLiteral("DopInfo"), p + QStringLiteral("DopInfo"));
    d.PrintBtn = false;
    d.EditAtShow = {S::Schema, info};
    d.Duplicate = kElementExists;
    d.Steps = {Step(S::Schema, kSchemaRefused, {S::Schema}), Step(info, kInfoRefused, {S::Schema, info})};
    d.CancelSets = {S::Schema, info};
    return d;
}

// ------------------------------------------------------------------ the service

// Creates the passport of the key, shows it and reads back what every opener reads; the
// extra read-back reads the form's own controls before it goes.
bool ShowDeclared(const QString& key, int currObjId, int idObject, int idKontur, const QString& caption,
    int& modalResult, bool& capVis, QString& name, const std::function<void(TPassportForm&)>& readBack = {},
    bool hideCancel = false)
{
    // An unknown key, including the empty one that stands for a kind without a declaration, ends
    // here. The result, visibility and name then keep the values the caller passed in.
    const TPassportDecl* decl = FindElementPassport(key);
    if (!decl) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    // The form is a local object and is destroyed on return, so whatever the caller needs has to
    // be copied out further down.
    TPassportForm form(*decl, QApplication::activeWindow());
    // The ids are set before the window runs because hooks use them: AssignPlotBuildings, for one,
    // looks up its plot by CurrObjId.
    form.CurrObjId = currObjId;
    form.IdObject = idObject;
    form.IdKontur = idKontur;
    // An empty caption means that the caller has no special wish, and the form's own title stays.
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    if (hideCancel)
        form.HideCancelBtn();
    // Blocks until the window closes. The values below are read whatever the result is, so after a
    // cancel they can hold text that was never stored.
    modalResult = form.RunModal();
    capVis = form.CapVis;
    // A passport without a name control, such as the geodetic mark, leaves the caller's name
    // unchanged.
    if (QLineEdit* n = form.NameEdit())
        name = n->text();
    if (readBack)
        readBack(form);
    // True says that the window was shown, not that anything was saved; how it closed is in
    // modalResult.
    return true;
}

// The strings must equal the Key of the declarations, since FindElementPassport compares them
// exactly. A kind without a case gets an empty key, which ShowDeclared answers with the message
// that the window is not available.
QString EquipKey(TEquipPassport::TKind k)
{
    using K = TEquipPassport::TKind;
    switch (k) {
    case K::ZadDat:
        return QStringLiteral("TZadDatForm");
    case K::ZadHydroDat:
        return QStringLiteral("TZadHydroDatForm");
    case K::RegulDat:
        return QStringLiteral("TRegulDatForm");
    case K::RegulHydroDat:
        return QStringLiteral("TRegulHydroDatForm");
    case K::ShaibaDat:
        return QStringLiteral("TShaibaDatForm");
    case K::PeremDat:
        return QStringLiteral("TPeremDatForm");
    case K::SchetDat:
        return QStringLiteral("TSchetDatForm");
    case K::HydroKolodec:
        return QStringLiteral("THydroKolodecForm");
    case K::DrKolodec:
        return QStringLiteral("TDrKolodecForm");
    case K::ClearDat:
        return QStringLiteral("TClearDatForm");
    default:
        return {};
    }
}

// The declared source passports (the boiler house's and the CTP's are consumers' passports).
QString SourceKey(TSourcePassport::TKind kind)
{
    // HasSourcePassport takes an empty result as a source without a declared passport, so a case
    // added here changes both what can be opened and what is reported as available.
    switch (kind) {
    case TSourcePassport::TKind::PNSDat:
        return QStringLiteral("TPNSDatForm");
    case TSourcePassport::TKind::HydroRezervWhater:
        return QStringLiteral("THydroRezervWhaterForm");
    default:
        return {};
    }
}

// Holds no data of its own: a request brings its input and receives its results in place. This is
// why a single instance can serve all callers.
class TElementPassports : public IPassportService
{
public:
    bool ShowElementPassport(TElemPassport& p) override
    {
        // TkDat goes to its own opener. Among the remaining kinds only UselDat gets a key; another
        // kind keeps the empty key and ends in the not-available message.
        if (p.Kind == TElemPassport::TKind::TkDat)
            return ShowTkDatPassport(p);
        const QString key = p.Kind == TElemPassport::TKind::UselDat ? QStringLiteral("TUselDatForm") : QString();
        return ShowDeclared(key, p.CurrObjId, p.IdObject, p.IdKontur, p.WindowCaption, p.ModalResult, p.CapVis,
            p.NameEdit, {}, p.HideCancelBtn);
    }
    bool ShowEquipPassport(TEquipPassport& p) override
    {
        using K = TEquipPassport::TKind;
        // The read-back writes into the request by reference, which works because ShowDeclared
        // calls it while both the form and the request still exist.
        return ShowDeclared(EquipKey(p.Kind), p.CurrObjId, p.IdObject, p.IdKontur, p.WindowCaption, p.ModalResult,
            p.CapVis, p.NameEdit, [&p](TPassportForm& f) {
                // What the regulator and the water well give back to their objects.
                if (p.Kind == K::RegulDat || p.Kind == K::RegulHydroDat)
                    p.FixNaporP = f.Ctl<QLineEdit>(TRegulCtl::SupplyHead).text();
                // The return head is read for the heat regulator alone, because the water
                // regulator declares no control under that handle.
                if (p.Kind == K::RegulDat)
                    p.FixNaporO = f.Ctl<QLineEdit>(TRegulCtl::ReturnHead).text();
                // This is the position in the list of kinds, counted from 0, or -1 when none is
                // chosen. It differs by one from the Vid that the passport writes to the scheme.
                if (p.Kind == K::HydroKolodec)
                    p.TypeIndex = f.Ctl<QComboBox>(TWellCtl::Kind).currentIndex();
                // The heat valve's colour on the scheme follows its information flag and states.
                if (p.Kind == K::ZadDat) {
                    // Combo 0 supplies ZakrP and combo 1 ZakrO. Their pointers are used without a
                    // null test, so this block must stay limited to a kind whose form has both
                    // combos.
                    p.InfoZad = ValveInfoOnly(f);
                    p.ZakrP = ValveStateCombo(f, 0)->currentIndex();
                    p.ZakrO = ValveStateCombo(f, 1)->currentIndex();
                }
            });
    }
    bool ShowSourcePassport(TSourcePassport& p) override
    {
        // The CTP and the boiler house have openers of their own. The rest go through SourceKey,
        // with no caption from the request, so the form's own title is used.
        if (p.Kind == TSourcePassport::TKind::CTP)
            return ShowCTPPassport(p);
        if (p.Kind == TSourcePassport::TKind::IstKotelDat)
            return ShowIstKotelPassport(p);
        return ShowDeclared(
            SourceKey(p.Kind), p.CurrObjId, p.IdObject, p.IdKontur, {}, p.ModalResult, p.CapVis, p.NameEdit);
    }
    bool ShowPipePassport(TPipePassport& p) override { return ShowPipeDatPassport(p); }
    bool ShowKanalPassport(TKanalPassport& p) override { return ShowKanalUchPassport(p); }
    bool ShowConsumerPassport(TConsumerPassport& p) override
    {
        // Consumer passports have no keys here, so each kind calls its opener directly. An
        // unlisted kind ends like an unknown key does in ShowDeclared, with the message and false.
        if (p.Kind == TConsumerPassport::TKind::Potr)
            return ShowPotrPassport(p);
        if (p.Kind == TConsumerPassport::TKind::PotrGlobal)
            return ShowPotrGlobalPassport(p);
        if (p.Kind == TConsumerPassport::TKind::PotrHydro)
            return ShowPotrHydroPassport(p);
        if (p.Kind == TConsumerPassport::TKind::PotrDrain)
            return ShowPotrDrainPassport(p);
        ShowMessageBox(kNotAvailable);
        return false;
    }
    bool ShowSurveyPassport(TSurveyPassport& p) override
    {
        // A kind other than GeoLabDat is opened as a cadastral plot, so a further survey kind
        // would need its own case here.
        const bool mark = p.Kind == TSurveyPassport::TKind::GeoLabDat;
        // ShowDeclared needs somewhere to put the visibility and the name. This request takes
        // neither from it, so both go into locals that are dropped.
        bool capVis = true;
        QString name;
        // Caption receives the text of the Value edit, the height for a mark and the number for a
        // plot. It is the same text that the passport's BeforeWrite stores as Cod.
        return ShowDeclared(mark ? QStringLiteral("TGeoLabDatForm") : QStringLiteral("TKadastrDatForm"), p.CurrObjId,
            p.IdObject, p.IdKontur, p.WindowCaption, p.ModalResult, capVis, name,
            [&p](TPassportForm& f) { p.Caption = f.Ctl<QLineEdit>(TSurveyCtl::Value).text(); });
    }
};

} // namespace

// Lets a caller find out whether a source has a passport without opening a window. The CTP and the
// boiler house have no key in SourceKey, so they are named here and must be kept in step with
// ShowSourcePassport.
bool HasSourcePassport(TSourcePassport::TKind kind)
{
    return kind == TSourcePassport::TKind::CTP || kind == TSourcePassport::TKind::IstKotelDat ||
        !SourceKey(kind).isEmpty();
}

const QList<TPassportDecl>& ElementPassports()
{
    // Built at the first call and kept until the program ends, so references and pointers to the
    // entries stay usable. Builders that take a flag appear once for each variant. A passport that
    // is not added here cannot be found by its key.
    static const QList<TPassportDecl> all = {Node(), Regulator(true), Regulator(false), Washer(), Jumper(),
        PumpStation(), Meter(), Reservoir(), WaterWell(), Survey(true), Survey(false), DrainObject(true),
        DrainObject(false)};
    return all;
}

// Searches the element passports, then the valves, then TkDat, and returns the first exact match
// or null. The result points into the list itself, so these lists have to be long-lived and handed
// out by reference.
const TPassportDecl* FindElementPassport(const QString& key)
{
    for (const TPassportDecl& d : ElementPassports())
        if (d.Key == key)
            return &d;
    for (const TPassportDecl& d : ValvePassports())
        if (d.Key == key)
            return &d;
    // TkDat can be found by its key here, although ShowElementPassport opens it through a separate
    // function.
    if (key == TkDatDecl().Key)
        return &TkDatDecl();
    return nullptr;
}

IPassportService& ElementPassportService()
{
    // Created at the first call and shared by every later one, so callers may keep the reference
    // without owning the object.
    static TElementPassports service;
    return service;
}
