/*
 * Declares and runs the modal window of one channel section: its own fields, and a page listing
 * the pipes laid in it with read-only details. MakeDecl describes the controls as data and hooks
 * the functions here to them; ShowKanalUchPassport builds a form from that declaration, runs it
 * and copies the results back to the caller. The section's data is edited in the Uchastki and
 * Schema sets, while Dop is a scratch set shared by the street, network and pipe queries. One
 * reader must therefore be done with Dop before the next one starts. New pipes reach the server at
 * once, before the window is confirmed.
 */
#include "passports/elements/KanalUchForm.h"

#include "passports/elements/PipeDatForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QLocale>

namespace {

using namespace SectionPassport;
using S = TPassSet;
using H = TKanalCtl;

const QString kDopRule = QStringLiteral("Dat_Uch_DopInfo");
const QString kNamesRule = QStringLiteral("Dat_Uch_UselName");
// The position in this list is the value kept in the Prokladka field, so "Канальная" is stored as
// 1. Reordering or inserting entries would change the meaning of rows already stored.
const QStringList kLayings = {QStringLiteral("Нет"), QStringLiteral("Канальная"), QStringLiteral("Воздушная"),
    QStringLiteral("Бесканальная"), QStringLiteral("В подвале/тоннеле"), QStringLiteral("В помещении")};
const QString kGroupLaying = QStringLiteral("Данные по прокладке");

// Name of the dynamic property on the form that gathers the ids of pipes created while the window
// is open. AddPipeBtnClick appends to it and ShowKanalUchPassport reads it after the modal run.
const char* const kNewPipes = "newPipes";

// Refills the street combo through the Dop set and asks for the entry with this id to be selected.
void FillStreets(TPassportForm& f, int id)
{
    FillList(f.Ctl<QComboBox>(H::Streets), &PassportCalls::StreetList, S::Dop, QStringLiteral("Cap"), id);
}

// Runs as the combo's Changed handler and once from FormShown, after the stored laying has been
// put into the combo.
void ShowProkladkaPage(TPassportForm& f)
{
    ShowLayingPage(f, static_cast<int>(H::NoLaying), f.Ctl<QComboBox>(H::Prokladka).currentIndex());
}

QLineEdit& E(TPassportForm& f, H h)
{
    return f.Ctl<QLineEdit>(h);
}

// The chosen pipe's details, the wait window up meanwhile; one row or nothing changes.
void ShowKanalPipe(TPassportForm& f, int pipe)
{
    const TWaitScope wait;
    TClientDataSet& ds = PassSet(S::Dop);
    ds.Close();
    PassportCalls::ChannelPipeDetails(pipe);
    ds.Open();
    if (ds.RecordCount() != 1) {
        ds.Close();
        return;
    }
    // A column missing from the result reads as empty text. Its toInt is then 0, which the drain,
    // mode and step texts below turn into their zero case.
    auto text = [&ds](const char* n) {
        TField* field = ds.FindField(QString::fromLatin1(n));
        return field ? field->AsString() : QString();
    };
    E(f, H::PipeNusel).setText(StartNodeCaption(ds));
    E(f, H::PipeKusel).setText(EndNodeCaption(ds));
    E(f, H::PipeRemDate).setText(text("DataRem"));
    const QStringList drains = {QStringLiteral("не известно"), QStringLiteral("отсутствует"),
        QStringLiteral("работает"), QStringLiteral("не работает")};
    // Only 1 to 3 pick their own text: 2 gives "работает", while 0, 4 or an empty value gives "не
    // известно".
    const int drain = text("Drenazh").toInt();
    E(f, H::PipeDrenazh).setText(drain >= 1 && drain <= 3 ? drains[drain] : drains[0]);
    E(f, H::PipePrin).setText(text("PrinCap"));
    E(f, H::PipeOtvet).setText(text("FIO"));
    E(f, H::PipeMater).setText(text("MaterCap"));
    E(f, H::PipeDate).setText(text("DataVvoda"));
    const QStringList modes = {
        QStringLiteral("не определен"), QStringLiteral("круглый год"), QStringLiteral("отопительный период")};
    // value() falls back to "не определен" for an index outside the list, so 2 gives "отопительный
    // период" and 5 or -1 gives the fallback.
    E(f, H::PipeRezhim).setText(modes.value(text("UchType").toInt(), modes[0]));
    // Pairs each edit with the column copied into it as plain text. StepP and StepO are left out
    // because their flags are translated into words below.
    const struct
    {
        H Ctl;
        const char* Field;
    } columns[] = {{H::DiamP, "UDiamP"}, {H::DiamO, "UDiamO"}, {H::DlinaP, "DlinaP"}, {H::DlinaO, "DlinaO"},
        {H::SherP, "SherP"}, {H::SherO, "SherO"}, {H::SoprP, "SoprP"}, {H::SoprO, "SoprO"}, {H::DolP, "DolP"},
        {H::DolO, "DolO"}, {H::StepenP, "P_Stepen"}, {H::StepenO, "O_Stepen"}, {H::ArmP, "P_Armatura"},
        {H::ArmO, "O_Armatura"}, {H::TolP, "P_TolIzol"}, {H::TolO, "O_TolIzol"}, {H::IsolP, "P_CapIzol"},
        {H::IsolO, "O_CapIzol"}, {H::KoefP, "KoefNormPoteriP"}, {H::KoefO, "KoefNormPoteriO"}};
    for (const auto& c : columns)
        E(f, c.Ctl).setText(text(c.Field));
    E(f, H::StepP).setText(text("StepP").toInt() != 0 ? QStringLiteral("закр.") : QStringLiteral("откр."));
    E(f, H::StepO).setText(text("StepO").toInt() != 0 ? QStringLiteral("закр.") : QStringLiteral("откр."));
    auto v = [&ds](const char* n) { return ds.FieldByName(QString::fromLatin1(n))->AsFloat(); };
    ShowLosses(LossEdits(f, static_cast<int>(H::PoteriPW)), v("TeploPoteriP"), v("TeploPoteriO"), v("NormTeploPoteriP"),
        v("NormTeploPoteriO"), v("KoefNormPoteriP"), v("KoefNormPoteriO"));
    // The captions, texts and loss figures above are all read from the open row, so the close has
    // to come last.
    ds.Close();
}

// Rebuilds the pipe list from the section's pipes, keeping those of the network chosen in the
// combo, and shows the first one. It runs when the window opens, when the network changes and
// after a pipe is created.
void FillKanalPipes(TPassportForm& f)
{
    auto& list = f.Ctl<QListWidget>(H::Pipes);
    // The details follow the user's choice of a pipe; the fill shows the first one itself.
    const QSignalBlocker quiet(&list);
    list.clear();
    const QComboBox& nets = f.Ctl<QComboBox>(H::Networks);
    if (nets.currentIndex() < 0)
        return;
    // The query returns pipes by section alone, so the network filter is applied in the loop. An
    // id of -1 lets every pipe through; with 3, for example, rows of other networks are skipped.
    const int network = nets.currentData().toInt();
    TClientDataSet& ds = PassSet(S::Dop);
    ds.Close();
    PassportCalls::ChannelPipes(f.CurrObjId);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (network != -1 && ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger() != network)
            continue;
        // The prefix hangs on ActiveNetwork and not on the combo, so picking one network in the
        // combo does not remove it.
        QString text = SectionCaption(ds);
        // The all-networks view names each pipe's network.
        if (ActiveNetwork.Id < 1)
            text =
                QLatin1Char('[') + ds.FieldByName(QStringLiteral("CapNetwork"))->AsString() + QLatin1Char(']') + text;
        auto* item = new QListWidgetItem(text, &list);
        // The id travels with the item; it is what ShowKanalPipe is later called with, both here
        // and from the selection handler.
        item->setData(Qt::UserRole, ds.FieldByName(QStringLiteral("Id2D"))->AsInteger());
    }
    // ShowKanalPipe below reopens this same Dop set with another query, so the listing must be
    // finished and closed first.
    ds.Close();
    if (list.count() > 0) {
        list.setCurrentRow(0);
        ShowKanalPipe(f, list.item(0)->data(Qt::UserRole).toInt());
    }
}

// Adds a "Все сети" entry to the network types and then fills the pipe list for whatever is
// selected. AddPipeBtnClick counts on that entry being at index 0.
void FillNetworks(TPassportForm& f)
{
    FillList(f.Ctl<QComboBox>(H::Networks), &PassportCalls::NetworkTypes, S::Dop, QStringLiteral("Caption"), -1,
        QStringLiteral("Все сети"));
    FillKanalPipes(f);
}

// Writes the data set; false (with the message) when the server refused it. It stays in edit.
bool WriteSet(TPassportForm& f, S set, const QString& refused)
{
    TClientDataSet& ds = PassSet(set);
    // ApplyUpdates sends posted changes, so a row still being edited has to be posted first or its
    // latest values would not be sent.
    if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
        ds.Post();
    // The argument -1 sets no limit on errors and the result is the number of errors: 0 means
    // written, 1 or more means refused.
    const bool written = ds.ApplyUpdates(-1) < 1;
    if (!written)
        ShowMessageBox(refused, &f);
    // Posting ended the edit state, and the window may stay open after this call, so the row is
    // put back into edit on success and refusal alike. An empty set has no row to edit.
    if (!ds.IsEmpty())
        ds.Edit();
    return written;
}

// Both messages are shared by the write before a pipe is created and by the write steps of the
// declaration.
const QString kSchemaRefused = QStringLiteral("Проблемы с записью данных в таблицу \"Схема\"!");
const QString kUchRefused = QStringLiteral("Проблемы с записью данных в таблицу \"Участки\"!");

// The street and laying combos are declared without a field, so their choices reach the row only
// through this copy. It has to run before each write of Uchastki. A laying combo with nothing
// selected has index -1, which is stored as 0, "Нет".
void StoreOwnFields(TPassportForm& f)
{
    SetField(S::Uchastki, QStringLiteral("Street"), SelectedId(f.Ctl<QComboBox>(H::Streets)));
    SetField(S::Uchastki, QStringLiteral("Prokladka"), std::max(0, f.Ctl<QComboBox>(H::Prokladka).currentIndex()));
}

// Writes the section as it now stands, then creates a pipe for it in the chosen network and
// refills the list. The section is written even when the creation is then turned down.
void AddPipeBtnClick(TPassportForm& f)
{
    StoreOwnFields(f);
    WriteSet(f, S::Schema, kSchemaRefused);
    if (WriteSet(f, S::Uchastki, kUchRefused))
        SectionRowWritten(f);
    const QComboBox& nets = f.Ctl<QComboBox>(H::Networks);
    // Index 0 is the "Все сети" entry and names no single network, so it becomes -1 and is turned
    // down below. Creation is also turned down when the list already holds a pipe of the chosen
    // network.
    const int network = nets.currentIndex() > 0 ? nets.currentData().toInt() : -1;
    if (network <= 0 || f.Ctl<QListWidget>(H::Pipes).count() > 0) {
        ShowMessageBox(QStringLiteral("Невозможно создать трубопровод в выбранном слое сетей!"), &f);
        return;
    }
    const int made = PassportCalls::NewChannelPipe(f.CurrObjId, network);
    // A positive result is the id of the new pipe; otherwise nothing is remembered. The property
    // hands out a copy of the list, so the extended list has to be set back.
    if (made > 0) {
        QVariantList pipes = f.property(kNewPipes).toList();
        pipes << made;
        f.setProperty(kNewPipes, pipes);
    }
    FillKanalPipes(f);
}

void SwapNodes(TPassportForm& f)
{
    SwapEnds(f, E(f, H::NuselEdit), E(f, H::KuselEdit));
}

// Fills the window from the section's row. The order matters: the laying is set before its page is
// shown, and FillNetworks also loads the pipes and the first pipe's details.
void FormShown(TPassportForm& f)
{
    // Taken before the helpers below work on the row; FillSchemeLength needs to know whether the
    // length was zero or less when the window opened.
    const bool lengthWasZero = PassSet(S::Uchastki).FieldByName(QStringLiteral("Dlina"))->AsFloat() <= 0.0;
    TakeEndNames(f, E(f, H::NuselEdit), E(f, H::KuselEdit));
    const int laying = PassSet(S::Uchastki).FieldByName(QStringLiteral("Prokladka"))->AsInteger();
    // With six layings, 0 to 5 are accepted as stored; -1 or 6 shows "Нет" instead of leaving the
    // combo without a selection.
    f.Ctl<QComboBox>(H::Prokladka).setCurrentIndex(laying < 0 || laying >= kLayings.size() ? 0 : laying);
    // Called explicitly because a combo sends no change signal when the index it is given is
    // already current.
    ShowProkladkaPage(f);
    FillStreets(f, PassSet(S::Uchastki).FieldByName(QStringLiteral("Street"))->AsInteger());
    FillNetworks(f);
    RecordOpenEnd(f);
    FillSchemeLength(f, lengthWasZero, {f.Edit(QStringLiteral("DlinaDBEdit"))});
    RecordEnds(f);
    static const QStringList letters = {QStringLiteral("В"), QStringLiteral("У"), QStringLiteral("Н")};
    // The setting indexes the letters, so 1 gives "У"; a value outside 0 to 2 leaves the label
    // empty.
    f.Ctl<QLabel>(H::TipDiamsLab).setText(letters.value(ParamSet.Tables.IspDiam));
}

// Shorthand for a control that code reaches by its handle. With no field given, nothing ties it to
// a column and the functions above must move its value.
TControlDecl C(H h, const QString& name, const QString& caption, TCtl kind, S set = S::Uchastki,
    const QString& field = {}, const QString& rule = {})
{
    return ControlDecl(static_cast<int>(h), name, caption, kind, set, field, rule);
}

// Works on its own copy of the declaration and returns it, so calls can be nested around C().
TControlDecl At(TControlDecl c, const QString& group, const QString& page = {})
{
    c.Group = group;
    c.Page = page;
    return c;
}

// A field of the laying group, bound to a column of Uchastki. The read-only form becomes a
// Computed control and does without the number key filter.
TControlDecl Laying(H h, const QString& name, const QString& caption, const QString& field, bool readOnly = false)
{
    TControlDecl c =
        At(C(h, name, caption, readOnly ? TCtl::Computed : TCtl::Number, S::Uchastki, field), kGroupLaying);
    c.NumberKeys = !readOnly;
    return c;
}

// A read-only field of the pipes page without a column of its own; ShowKanalPipe fills it from the
// Dop set.
TControlDecl Readout(H h, const QString& name, const QString& caption, const QString& group)
{
    return At(C(h, name, caption, TCtl::Computed), group, kPipesPage);
}

// Builds the whole declaration: the section's controls first, then the pipes page, then the rules
// for showing, writing and cancelling. Controls given -1 have no handle in H. The length field is
// one of them, and FormShown finds it by the name "DlinaDBEdit", so the two places must agree.
TPassportDecl MakeDecl()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TKanalUchForm");
    d.Caption = QStringLiteral("Участок");
    d.CapVisBtn = false;
    d.CaptionButtonsAbove = true;
    d.PrintBtn = false;
    d.HandleCount = static_cast<int>(H::Count);
    const QString nodes = QStringLiteral("Узлы");
    TControlDecl swap = At(C(H::SwapBtn, QStringLiteral("ChangeUselNamesBtn"), QStringLiteral("⇄"), TCtl::Button,
                               S::Uchastki, {}, kNamesRule),
        nodes);
    swap.Hint = QStringLiteral("Поменять местами наименование начального и конечного узлов");
    swap.Changed = SwapNodes;
    TControlDecl muid = ControlDecl(-1, QStringLiteral("MuidEdit"), QStringLiteral("MUID"), TCtl::Text, S::Schema,
        QStringLiteral("Muid"), kNamesRule);
    muid.Hidden = true;
    TControlDecl streetBtn =
        ControlDecl(-1, QStringLiteral("StreetBtn"), QString(), TCtl::Button, S::Uchastki, {}, kDopRule);
    streetBtn.Hint = QStringLiteral("Редактирование списка улиц");
    streetBtn.Changed = [](TPassportForm& f) {
        // The directory window may change the streets, so the selected id is kept and handed back
        // to the refill. An index would not do, since entries can move.
        const int remembered = SelectedId(f.Ctl<QComboBox>(H::Streets));
        ShowDirectoryWindow(QStringLiteral("TAddressesForm"), &f);
        FillStreets(f, remembered);
    };
    TControlDecl laying =
        At(C(H::Prokladka, QStringLiteral("ProkladkaCB"), QStringLiteral("Тип"), TCtl::Items), kGroupLaying);
    laying.Items = kLayings;
    laying.Changed = ShowProkladkaPage;
    TControlDecl noLaying = At(C(H::NoLaying, QStringLiteral("NoLayingLab"), QString(), TCtl::Custom), kGroupLaying);
    noLaying.Make = [] { return new QLabel(QStringLiteral("Не указана прокладка")); };
    // Two columns serve two controls each: KGlubina and Glubina both edit Glubina, while TempTon
    // and TempPom both show Veter, the latter read-only. A change to either column therefore
    // concerns both controls.
    d.Controls
        << At(C(H::NuselEdit, QStringLiteral("NuselEdit"), QStringLiteral("Начальный узел"), TCtl::Computed), nodes)
        << At(C(H::KuselEdit, QStringLiteral("KuselEdit"), QStringLiteral("Конечный узел"), TCtl::Computed), nodes)
        << swap << muid
        << C(H::Streets, QStringLiteral("StreetsCBox"), QStringLiteral("Улица"), TCtl::Lookup, S::Uchastki, {},
               kDopRule)
        << streetBtn
        << ControlDecl(-1, QStringLiteral("DlinaDBEdit"), QStringLiteral("Длина, м"), TCtl::Number, S::Uchastki,
               QStringLiteral("Dlina"))
        << laying << noLaying
        << Laying(H::Visota, QStringLiteral("DBEdit14"), QStringLiteral("Высота канала в свету, м"),
               QStringLiteral("Visota"))
        << Laying(H::KGlubina, QStringLiteral("DBEdit13"), QStringLiteral("Глубина заложения оси канала в грунт, м"),
               QStringLiteral("Glubina"))
        << Laying(H::Shirina, QStringLiteral("DBEdit15"), QStringLiteral("Ширина канала, м"), QStringLiteral("Shirina"))
        << Laying(H::Glubina, QStringLiteral("DBEdit2"), QStringLiteral("Глубина заложения труб, м"),
               QStringLiteral("Glubina"))
        << Laying(H::Rast, QStringLiteral("DBEdit3"), QStringLiteral("Расстояние между центрами труб, м"),
               QStringLiteral("Rasstoyanie"))
        << Laying(H::TempTon, QStringLiteral("DBEdit5"), QStringLiteral("Температура воздуха в подвале/тоннеле, °С"),
               QStringLiteral("Veter"))
        << Laying(H::TempPom, QStringLiteral("DBEdit6"), QStringLiteral("Температура воздуха в помещении, °С"),
               QStringLiteral("Veter"), true)
        << ControlDecl(-1, QStringLiteral("DBMemo1"), QStringLiteral(" Дополнительная информация "), TCtl::Memo,
               S::Uchastki, QStringLiteral("DopInfo"), kDopRule);

    // The pipes page.
    TControlDecl nets =
        At(C(H::Networks, QStringLiteral("NetworksCB"), QStringLiteral("Сеть"), TCtl::Lookup), {}, kPipesPage);
    nets.Changed = FillKanalPipes;
    nets.Browses = true;
    TControlDecl pipes =
        At(C(H::Pipes, QStringLiteral("PipesListBox"), QStringLiteral("Трубопроводы"), TCtl::Custom), {}, kPipesPage);
    // The list gets no Changed handler here; ShowKanalUchPassport connects its selection signal
    // once the form exists.
    pipes.Make = [] {
        auto* l = new QListWidget;
        l->setMinimumHeight(90);
        return l;
    };
    TControlDecl add =
        At(C(H::AddPipe, QStringLiteral("AddPipeBtn"), QStringLiteral("Создать"), TCtl::Button), {}, kPipesPage);
    add.Hint = QStringLiteral("Создать трубопровод в выбранном типе сети");
    add.Changed = AddPipeBtnClick;
    // The handler applies both sets and creates the pipe on the server, unlike the network combo,
    // which only refills the list.
    add.Writes = true;
    d.Controls << nets << pipes << add;
    const QString pipe = QStringLiteral("Трубопровод");
    d.Controls << Readout(H::PipeNusel, QStringLiteral("PipeNuselEdit"), QStringLiteral("Начальный узел"), pipe)
               << Readout(H::PipeKusel, QStringLiteral("PipeKuselEdit"), QStringLiteral("Конечный узел"), pipe)
               << Readout(H::PipePrin, QStringLiteral("PipePrinEdit"), QStringLiteral("Принадлежность"), pipe)
               << Readout(H::PipeOtvet, QStringLiteral("PipeOtvetEdit"), QStringLiteral("Ответственный"), pipe)
               << Readout(H::PipeRemDate, QStringLiteral("PipeRemDateEdit"), QStringLiteral("Дата последнего ремонта"),
                      pipe)
               << Readout(H::PipeDrenazh, QStringLiteral("PipeDrenazhEdit"), QStringLiteral("Дренаж"), pipe);
    const QString hydro = QStringLiteral("Гидравлика");
    TControlDecl letter =
        At(C(H::TipDiamsLab, QStringLiteral("TipDiamsLab"), QStringLiteral("Вид диаметра"), TCtl::Custom), hydro,
            kPipesPage);
    letter.Make = [] { return new QLabel; };
    d.Controls << Readout(H::PipeMater, QStringLiteral("PipeMaterEdit"), QStringLiteral("Тип материала"), hydro)
               << letter;
    // Each row yields two readouts, P with the suffix ", под." and O with ", обр.". A new pair
    // also needs its columns in ShowKanalPipe, or its fields stay empty.
    const struct
    {
        H P, O;
        const char* Caption;
        const char* Group;
    } pairs[] = {{H::DiamP, H::DiamO, "Диаметр, мм ", "Гидравлика"}, {H::DlinaP, H::DlinaO, "Длина, м", "Гидравлика"},
        {H::SherP, H::SherO, "Шерох., мм", "Гидравлика"}, {H::SoprP, H::SoprO, "СКМС", "Гидравлика"},
        {H::DolP, H::DolO, "Доля потерь", "Гидравлика"}, {H::StepP, H::StepO, "Состояние", "Гидравлика"},
        {H::StepenP, H::StepenO, "Степень покрытия по длине", "Тепловые потери"},
        {H::ArmP, H::ArmO, "Коэффициент потерь в арматуре", "Тепловые потери"},
        {H::TolP, H::TolO, "Толщина изоляц. покрытия , мм", "Тепловые потери"},
        {H::IsolP, H::IsolO, "Тип изоляционного покрытия", "Тепловые потери"},
        {H::KoefP, H::KoefO, "Коэффициент норм. теплопотерь", "Тепловые потери"}};
    // Spelled exactly as the group text in the table above, so that these two readouts and the
    // table's share one group.
    const QString losses = QStringLiteral("Тепловые потери");
    d.Controls << Readout(H::PipeDate, QStringLiteral("PipeDateEdit"), QStringLiteral("Дата ввода"), losses)
               << Readout(H::PipeRezhim, QStringLiteral("PipeRezhimEdit"), QStringLiteral("Режим работы"), losses);
    int n = 0;
    for (const auto& p : pairs) {
        const QString cap = QString::fromUtf8(p.Caption);
        const QString g = QString::fromUtf8(p.Group);
        // Names come from the running number, from PipeP0 and PipeO0 up to PipeP10 and PipeO10.
        // Inserting a pair in the middle renames those after it.
        d.Controls << Readout(p.P, QStringLiteral("PipeP%1").arg(n), cap + QStringLiteral(", под."), g)
                   << Readout(p.O, QStringLiteral("PipeO%1").arg(n), cap + QStringLiteral(", обр."), g);
        ++n;
    }
    // Starts from the same handle, PoteriPW, that ShowKanalPipe passes to LossEdits; the two must
    // stay in step.
    d.Controls << LossReadouts(static_cast<int>(H::PoteriPW), kPipesPage);

    d.EditAtShow = {S::Uchastki, S::Schema};
    d.Shown = FormShown;
    // The end node check comes first, and on failure the combo choices are not copied into the
    // row.
    d.BeforeWrite = [](TPassportForm& f) {
        if (!EndNodeChecked(f))
            return false;
        StoreOwnFields(f);
        return true;
    };
    // Schema comes before Uchastki, the same order as in AddPipeBtnClick.
    d.Steps = {ReportingStep(S::Schema, kSchemaRefused), SectionRowStep(kUchRefused)};
    d.CloseAnyway = true;
    d.SuccessResult = mrOk;
    d.CancelSets = {S::Uchastki};
    d.CancelResult = mrCancel;
    return d;
}

} // namespace

// The declaration is built on the first call and kept for the life of the program, so the returned
// reference stays valid and all windows share it.
const TPassportDecl& KanalUchDecl()
{
    static const TPassportDecl d = MakeDecl();
    return d;
}

// Runs the window and returns once it is closed. The result is always true; whether the user
// confirmed or cancelled is in p.ModalResult.
bool ShowKanalUchPassport(TKanalPassport& p)
{
    TPassportForm form(KanalUchDecl(), QApplication::activeWindow());
    SetUpSection(form, p, E(form, H::NuselEdit), E(form, H::KuselEdit));
    auto& list = form.Ctl<QListWidget>(H::Pipes);
    // A pipe made current by a click or by the keys shows its details.
    QObject::connect(&list, &QListWidget::currentItemChanged, &form, [&form](QListWidgetItem* it) {
        // The current item is null when the list has none. Refills do not arrive here, because
        // FillKanalPipes blocks the list's signals.
        if (it)
            ShowKanalPipe(form, it->data(Qt::UserRole).toInt());
    });
    p.ModalResult = form.RunModal();
    // Handed over whatever the modal result, since these pipes were already created on the server
    // while the window was open.
    for (const QVariant& v : form.property(kNewPipes).toList())
        p.newPipes << v.toInt();
    p.NodesSwapped = StoredEndsSwapped(form);
    return true;
}
