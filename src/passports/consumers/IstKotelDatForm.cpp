/*
 * Declares the boiler house passport for the passport engine and carries out the steps of its
 * boilers' page. MakeDecl lists controls, access rules, checks and write steps; Shown then fills
 * what depends on the opened record, such as directory lists, networks, schemes and the address.
 * Boilers bypass the passport's own OK: each step closes cdsSpisok, asks the server to act, opens
 * the set again and closes it on leaving. ShowIstKotelPassport runs the whole form and copies the
 * outcome back to its caller.
 */
#include "passports/consumers/IstKotelDatForm.h"

#include "passports/consumers/CTPForm.h"
#include "passports/consumers/EditKotelForm.h"
#include "passports/consumers/IstNasosForm.h"
#include "passports/consumers/PotrForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/SourceNetworksGroup.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using S = TPassSet;

const QString kTehnRule = QStringLiteral("Kot_Dat_Tehn");
const QString kDopInfoRule = QStringLiteral("Kot_Dat_DopInfo");
const QString kNasRule = QStringLiteral("Kot_Dat_Nas");
const QString kKotluRule = QStringLiteral("Kot_Dat_Kotlu");
const QString kFirstPage = QStringLiteral("Параметры");
const QString kExtraPage = QStringLiteral("Доп. информация");

// The boilers' grid: seven shown columns and the boiler's id in a hidden eighth.
constexpr int kIdColumn = 7;

// Shortens the declarations below: the set is the information record unless another is named, and
// an empty field or rule means that none is given.
TControlDecl C(const QString& name, const QString& caption, TCtl kind, S set = S::PotrSystem, const QString& field = {},
    const QString& rule = {})
{
    return ControlDecl(-1, name, caption, kind, set, field, rule);
}

QTableWidget& Grid(const TPassportForm& f)
{
    return *f.findChild<QTableWidget*>(QStringLiteral("SGrid1"));
}

QComboBox& List(const TPassportForm& f, const char* name)
{
    return *f.Combo(QString::fromLatin1(name));
}

// Gives -1 when nothing is chosen; otherwise the id comes from the item's data, not from its
// position in the list.
int ChosenId(const QComboBox& cb)
{
    return cb.currentIndex() < 0 ? -1 : cb.currentData().toInt();
}

void FillPrin(TPassportForm& f, int id)
{
    FillList(List(f, "PrinCBox"), &PassportCalls::Organizations, S::Dop, QStringLiteral("Cap"), id);
}

// The persons are read through S::Spisok, the same set the boiler steps use, so neither may count
// on its contents after the other has run.
void FillOtvet(TPassportForm& f, int id)
{
    FillList(List(f, "OtvetCBox"), &PassportCalls::ResponsiblePersons, S::Spisok, QStringLiteral("FIO"), id);
}

// A directory's window, then its list filled again with the item chosen before.
std::function<void(TPassportForm&)> DirectoryButton(
    const char* window, const char* list, void (*fill)(TPassportForm&, int))
{
    // Window, list name and fill function are captured by value, since the returned hook runs long
    // after the declaration is built. The chosen id is read before the directory opens, because
    // the refill afterwards replaces the items.
    return [window, list, fill](TPassportForm& f) {
        const int id = ChosenId(List(f, list));
        ShowDirectoryWindow(QString::fromLatin1(window), &f);
        fill(f, id);
    };
}

// The text for the grid only. It is matched to the stored number, so 2 gives "паровой", and a
// number outside 0 to 2 gives an empty cell.
QString BoilerKind(int tip)
{
    switch (tip) {
    case 0:
        return QStringLiteral("? ? ?");
    case 1:
        return QStringLiteral("водогрейный");
    case 2:
        return QStringLiteral("паровой");
    default:
        return {};
    }
}

// The id in the hidden column of the current row; empty on the row of an empty list.
QString CurrentBoiler(const TPassportForm& f)
{
    const QTableWidget& g = Grid(f);
    // With no current row the first one is taken. On an empty list that row exists but holds no
    // items, so the null item turns into an empty id, which the callers test for.
    const QTableWidgetItem* it = g.item(g.currentRow() < 0 ? 0 : g.currentRow(), kIdColumn);
    return it ? it->text() : QString();
}

TClientDataSet& Spisok()
{
    return PassSet(S::Spisok);
}

// The boiler dialog over the record in cdsSpisok, its kind chosen from the record.
int RunBoilerDialog(TPassportForm& f, const QString& caption)
{
    // The set must be open before the dialog is constructed, because its constructor binds only to
    // an open set. Editing starts here too, so the fields can be changed as soon as the window
    // shows.
    TClientDataSet& ds = Spisok();
    ds.Open();
    if (!ds.IsEmpty())
        ds.Edit();
    TEditKotelForm dialog(&f);
    // An empty caption keeps the dialog's own title, which is the one for editing an existing
    // boiler.
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    // The kind list is not bound to the record, so it is set by hand: Tip 1 selects "водогрейный",
    // and an empty set leaves nothing chosen.
    dialog.TipCBox->setCurrentIndex(ds.IsEmpty() ? -1 : ds.FieldByName(QStringLiteral("Tip"))->AsInteger());
    return ExecModal(dialog, dialog.windowTitle());
}

// cdsSpisok is closed on every way out of a boiler's step.
struct TCloseSpisok
{
    ~TCloseSpisok() { Spisok().Close(); }
};

// Completes the form from the record already loaded into the information set. The ids of owner,
// head, scheme and address are read from there and passed to the fill functions, so that set must
// be open by now.
void Shown(TPassportForm& f)
{
    TClientDataSet& info = PassSet(S::PotrSystem);
    auto field = [&info](const char* name) { return info.FieldByName(QString::fromLatin1(name))->AsInteger(); };
    // The scheme button is declared hidden and appears only when the user's level for this rule is
    // not zero.
    if (QWidget* b = f.Control(QStringLiteral("SchemSBt")))
        b->setVisible(TPassportForm::Level(QStringLiteral("Dat_VedomirIstok")) != 0);
    auto& networks = *f.findChild<TSourceNetworksGroup*>();
    networks.SetSource(f.CurrObjId, QStringLiteral("источнику"), QStringLiteral("Kot_Dat_Ras"));
    // The pump window is offered only to users with a level above none for the pump rule; without
    // the hook the networks group has no pump action from this passport. The name is read from the
    // edit at the click, so an unsaved new name is the one passed on.
    if (TPassportForm::Level(kNasRule) != 0)
        networks.SetPumpGroup([&f](int network, const QString& caption) {
            ShowPumpGroup(&f, f.CurrObjId, network, caption, f.NameEdit()->text());
        });
    FillPrin(f, field("Prin"));
    FillOtvet(f, field("Otvet"));
    auto& schemes = *f.findChild<TSourceSchemesBox*>();
    schemes.FillSchems(field("IdSchem"));
    KeepSourceScheme(f, S::PotrSystem);
    f.Control(QStringLiteral("DelAddressSB"))->setToolTip(QStringLiteral("Присвоить текущему источнику пустой адрес"));
    SetIdAddress(f, field("IdAddr"));
    // The boilers' page shows the server's boilers each time it is shown.
    auto* pages = f.findChild<QTabWidget*>();
    // Pages are recognised by their tab text, not by index, so the order of pages may change but
    // the tab must keep the text of kBoilersPage. The form is the context object, so the
    // connection ends with it.
    QObject::connect(pages, &QTabWidget::currentChanged, &f, [&f, pages](int i) {
        if (pages->tabText(i) == kBoilersPage)
            FillKotel(f);
    });
}

// Builds the declaration as plain data, with hooks that receive the form as an argument. None of
// them may hold on to a particular form, because one declaration serves every opening of the
// passport.
TPassportDecl MakeDecl()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TIstKotelDatForm");
    d.Caption = QStringLiteral("Котельная");
    d.FirstPage = kFirstPage;
    d.PrintCaption = QStringLiteral("Предварительный просмотр печати - Источник");

    TControlDecl scheme =
        PageButton(QStringLiteral("SchemSBt"), QStringLiteral("Схема"), QStringLiteral("Открыть схему теплоисточника"),
            kAbovePages, [](TPassportForm& f) { f.findChild<TSourceSchemesBox*>()->OpenScheme(); });
    scheme.Hidden = true;
    TControlDecl name =
        C(QStringLiteral("NameEdit"), QStringLiteral("Наименование"), TCtl::Text, S::Schema, {}, kTehnRule);
    name.IsName = true;
    TControlDecl number =
        C(QStringLiteral("KotelNumberCBox"), QStringLiteral("Из справочника"), TCtl::Items, S::PotrSystem);
    number.Hidden = true;

    // A numeric field of the first page under the technical rule. DBEdit2, the boiler equipment's
    // resistance, is declared without this helper because it carries no rule.
    auto tehn = [&](const QString& n, const QString& caption, const QString& field, const QString& group = {},
                    S set = S::PotrSystem) {
        return OnPage(C(n, caption, TCtl::Number, set, field, kTehnRule), kFirstPage, group);
    };
    const QString flows = QStringLiteral(" Расчетный расход в сети, т/ч ");
    const QString lengths = QStringLiteral("Протяженность тепловых сетей в двухтрубном исчислении, м ");
    const TControlDecl networks = SourceNetworksControl(kFirstPage);

    // The boiler house's address text opens nothing: only its button picks.
    d.Controls = AddressControls(kTehnRule, -1, -1, -1, false);
    // The ground level is the one number here that belongs to the scheme row; the others go to the
    // information row. Each is therefore written by a different step on OK.
    d.Controls << QList<TControlDecl> {scheme, name, number,
        tehn(QStringLiteral("DBEdit1"), QStringLiteral("Геодезия, м"), QStringLiteral("Geo"), {}, S::Schema),
        tehn(QStringLiteral("DBEdit29"), QStringLiteral("летний"), QStringLiteral("RashodLeto"), flows),
        tehn(QStringLiteral("DBEdit30"), QStringLiteral("зимний"), QStringLiteral("RashodZima"), flows),
        OnPage(C(QStringLiteral("DBEdit2"), QStringLiteral("Сопр. котел. оборудования, м/(т/ч)²"), TCtl::Number,
                   S::PotrSystem, QStringLiteral("SoprSP")),
            kFirstPage),
        tehn(QStringLiteral("DBEdit13"), QStringLiteral("Тепловая мощность установленного оборудования, ГКал/ч"),
            QStringLiteral("MaxNagr")),
        tehn(QStringLiteral("DBEdit11"), QStringLiteral("Тепловая мощность присоеди- ненных потребителей, ГКал/ч"),
            QStringLiteral("NagrPotr")),
        tehn(QStringLiteral("DBEdit28"), QStringLiteral("Количество подключенных жилых домов, шт."),
            QStringLiteral("KolDom")),
        tehn(QStringLiteral("DBEdit19"), QStringLiteral("Число жителей, пользующихся ГВС"), QStringLiteral("PplGVS")),
        tehn(QStringLiteral("DBEdit15"), QStringLiteral("Выдано технических условий, ГКал/ч"),
            QStringLiteral("TechUsl")),
        tehn(QStringLiteral("DBEdit16"), QStringLiteral("Потери в тепловых сетях, ГКал/ч"), QStringLiteral("Poteri")),
        tehn(QStringLiteral("DBEdit17"), QStringLiteral("Собственные нужды, ГКал/ч"), QStringLiteral("Nuzhda")),
        tehn(QStringLiteral("DBEdit18"), QStringLiteral("Резерв тепловой мощности, ГКал/ч"), QStringLiteral("Reserv")),
        tehn(QStringLiteral("DBEdit24"), QStringLiteral("Всего"), QStringLiteral("TrubVsego"), lengths),
        tehn(QStringLiteral("DBEdit25"), QStringLiteral("Магистр."), QStringLiteral("TrubMagistr"), lengths),
        tehn(QStringLiteral("DBEdit26"), QStringLiteral("Внутрикв. отоп."), QStringLiteral("TrubKvart"), lengths),
        tehn(QStringLiteral("DBEdit27"), QStringLiteral("ГВС"), QStringLiteral("TrubGVS"), lengths), networks};

    // The additional information.
    auto extra = [&](const QString& n, const QString& caption, TCtl kind, const QString& field,
                     const QString& group = {}) {
        // A field of the additional page, in the information row and under that page's rule. The
        // head and owner lists pass an empty field: Shown fills them, and the information step
        // writes their ids.
        return OnPage(C(n, caption, kind, S::PotrSystem, field, kDopInfoRule), kExtraPage, group);
    };
    const TControlDecl schemesBox = SourceSchemesControl(kExtraPage);
    TControlDecl deaer = extra(QStringLiteral("DeaerCBox"), QStringLiteral("Тип деаэрационной установки"), TCtl::Items,
        QStringLiteral("Deaer"));
    deaer.Items = {QStringLiteral("? ? ?"), QStringLiteral("вакуумный"), QStringLiteral("атмосферный"),
        QStringLiteral("дозирования реагентов"), QStringLiteral("не предусмотрен")};
    deaer.WriteOnOk = true;
    const QString makeUp = QStringLiteral(" Подпитка сетевой воды ");
    const QString normative = QStringLiteral(" Нормативная подпитка, т/ч ");
    // Each directory button stands right after its list and names that list's object name, which
    // DirectoryButton uses to find it; renaming a list means changing the button, its fill
    // function and the information step as well.
    d.Controls
        << extra(QStringLiteral("DBMemo3"), QStringLiteral("Система циркуляции"), TCtl::Memo, QStringLiteral("SysCirk"))
        << extra(QStringLiteral("DBMemo2"), QStringLiteral("Система подогрева"), TCtl::Memo, QStringLiteral("SysPod"))
        << extra(QStringLiteral("DBMemo1"), QStringLiteral("Дополнительная информация"), TCtl::Memo,
               QStringLiteral("DopInfo"))
        << schemesBox
        << extra(QStringLiteral("DBEdit33"), QStringLiteral("Тип"), TCtl::Text, QStringLiteral("PodTip"), makeUp)
        << extra(QStringLiteral("DBEdit34"), QStringLiteral("Производительность"), TCtl::Number,
               QStringLiteral("PodProizv"), makeUp)
        << extra(QStringLiteral("DBEdit31"), QStringLiteral("летняя"), TCtl::Number, QStringLiteral("PodpitLeto"),
               normative)
        << extra(QStringLiteral("DBEdit32"), QStringLiteral("зимняя"), TCtl::Number, QStringLiteral("PodpitZima"),
               normative)
        << deaer
        << extra(QStringLiteral("DBEdit20"), QStringLiteral("Высота трубы, м"), TCtl::Number, QStringLiteral("Truba"))
        << extra(QStringLiteral("DBEdit21"), QStringLiteral("Материал трубы"), TCtl::Text, QStringLiteral("TrubaMat"))
        << extra(QStringLiteral("DBEdit23"), QStringLiteral("Площадь заним. территории, м²"), TCtl::Number,
               QStringLiteral("Square"))
        << extra(QStringLiteral("DBEdit10"), QStringLiteral("Телефон"), TCtl::Text, QStringLiteral("Phone"))
        << extra(QStringLiteral("OtvetCBox"), QStringLiteral("Начальник"), TCtl::Lookup, {})
        << PageButton(QStringLiteral("OtvetBtn"), QStringLiteral("..."), QStringLiteral("Редактирование списка"),
               kExtraPage, DirectoryButton("TOtvetForm", "OtvetCBox", FillOtvet), kDopInfoRule)
        << extra(QStringLiteral("PrinCBox"), QStringLiteral("Принадлежность"), TCtl::Lookup, {})
        << PageButton(QStringLiteral("PrinBtn"), QStringLiteral("..."), QStringLiteral("Редактирование списка"),
               kExtraPage, DirectoryButton("TPrinForm", "PrinCBox", FillPrin), kDopInfoRule);

    // The boilers and the fuel facilities.
    TControlDecl grid = OnPage(C(QStringLiteral("SGrid1"), QStringLiteral("Котлы"), TCtl::Grid), kBoilersPage);
    // Eight headings for eight columns; the last is blank because that column holds the id and
    // FillKotel hides it.
    grid.Items = {QStringLiteral("Станционный №"), QStringLiteral("Марка"), QStringLiteral("Тип"),
        QStringLiteral("Регистр. №"), QStringLiteral("Заводской №"), QStringLiteral("Дата изг."),
        QStringLiteral("Дата посл. рем."), QString()};
    // The grid is read at every level; a double click edits only where the edit button may.
    grid.DoubleClicked = [](TPassportForm& f) {
        if (f.Control(QStringLiteral("SpeedButton1"))->isEnabled())
            EditKotBtnClick(f);
    };
    // A field of the boilers' page under the boiler rule. Unlike the boilers in the grid, these
    // values lie in the information row and wait for the passport's OK.
    auto fuel = [&](const QString& n, const QString& caption, TCtl kind, const QString& field, const QString& group) {
        return OnPage(C(n, caption, kind, S::PotrSystem, field, kKotluRule), kBoilersPage, group);
    };
    const QString oil = QStringLiteral(" Мазутное ");
    const QString gas = QStringLiteral(" Газовое ");
    TControlDecl tanks = fuel(QStringLiteral("ComboBox1"), QStringLiteral("Размещение резервуаров хранения мазута"),
        TCtl::Items, QStringLiteral("MazRazm"), oil);
    tanks.Items = {
        QStringLiteral("???"), QStringLiteral("надземное"), QStringLiteral("подземное"), QStringLiteral("отсутствует")};
    tanks.WriteOnOk = true;
    d.Controls << grid
               << PageButton(QStringLiteral("NewKotBtn"), QStringLiteral("Новый"),
                      QStringLiteral("Добавить новый котел"), kBoilersPage, NewKotBtnClick, kKotluRule)
               << PageButton(QStringLiteral("SpeedButton1"), QStringLiteral("Редактировать"),
                      QStringLiteral("Редактировать текущий котел"), kBoilersPage, EditKotBtnClick, kKotluRule)
               << PageButton(QStringLiteral("DelKotBtn"), QStringLiteral("Удалить"),
                      QStringLiteral("Удалить текущий котел"), kBoilersPage, DelKotBtnClick, kKotluRule)
               << tanks
               << fuel(QStringLiteral("DBEdit36"), QStringLiteral("Общий объем резервуаров, м3"), TCtl::Number,
                      QStringLiteral("MazObem"), oil)
               << fuel(QStringLiteral("DBEdit37"), QStringLiteral("Количество резервуаров, шт."), TCtl::Number,
                      QStringLiteral("MazKol"), oil)
               << fuel(QStringLiteral("DBEdit38"), QStringLiteral("Объем одного резервуара, м3"), TCtl::Number,
                      QStringLiteral("MazObem1"), oil)
               << fuel(QStringLiteral("DBEdit39"), QStringLiteral("Расчетное давление в ГРУ"), TCtl::Number,
                      QStringLiteral("GasDavl"), gas)
               << fuel(QStringLiteral("DBEdit40"), QStringLiteral("Диаметр ввода газопровода, мм"), TCtl::Number,
                      QStringLiteral("GasDiam"), gas)
               << fuel(QStringLiteral("DBEdit41"), QStringLiteral("Тип коммерческого прибора учета газа"), TCtl::Text,
                      QStringLiteral("GasPribor"), gas)
               << fuel(QStringLiteral("DBEdit42"), QStringLiteral("Предохранительный клапан"), TCtl::Text,
                      QStringLiteral("GasPredKlap"), gas)
               << fuel(QStringLiteral("DBEdit43"), QStringLiteral("Регулирующий клапан"), TCtl::Text,
                      QStringLiteral("GasRegKlap"), gas)
               << fuel(QStringLiteral("DBEdit44"), QStringLiteral("Сбросной клапан"), TCtl::Text,
                      QStringLiteral("GasSbrosKlap"), gas);

    // Both rows that OK writes are named here: the information row and the scheme row.
    d.EditAtShow = {S::PotrSystem, S::Schema};
    d.Shown = Shown;
    // Runs ahead of the write steps and covers an empty name and a name already in use; the first
    // page is passed along because the name's fields belong with it.
    d.BeforeWrite = [](TPassportForm& f) {
        return SourceNameChecks(f, QStringLiteral("Введите наименование объекта!"),
            QStringLiteral("Объект с таким наименованием уже существует!"), kFirstPage);
    };
    TWriteStep schemeRow = SchemeRowStep(QStringLiteral("Проблемы с записью данных в таблицу \"Схема\""));
    TWriteStep info = ReportingStep(S::PotrSystem,
        QStringLiteral("Проблемы с записью данных в таблицу \"Котельная - Инфо\""), [](TPassportForm& f) {
            // The row may be in browse state when the step runs, and a field can be set only while
            // editing, so Edit is called where needed.
            TClientDataSet& ds = PassSet(S::PotrSystem);
            if (ds.State() == TDataSetState::dsBrowse)
                ds.Edit();
            // The lists write their choice only where they show one.
            for (const auto& [list, field] : {std::pair {"PrinCBox", "Prin"}, std::pair {"OtvetCBox", "Otvet"}})
                if (List(f, list).currentIndex() >= 0)
                    ds.FieldByName(QString::fromLatin1(field))->SetAsInteger(ChosenId(List(f, list)));
            // The address has no bound field; its id is taken from the form at this point, just
            // before the row is sent.
            ds.FieldByName(QStringLiteral("IdAddr"))->SetAsInteger(IdAddress(f));
            return ApplyRow(ds);
        });
    // The order matters to the reader of the result: the scheme row goes first, and
    // ShowIstKotelPassport later asks whether that row was taken.
    d.Steps = {schemeRow, info};
    // Since a refused step still ends with mrYes, this result alone does not tell that the data
    // was written.
    d.SuccessResult = mrYes;
    d.CloseAnyway = true;
    d.CancelResult = mrCancel;
    return d;
}

} // namespace

const TPassportDecl& IstKotelDatFormDecl()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for each form made from it.
    static const TPassportDecl decl = MakeDecl();
    return decl;
}

void FillKotel(TPassportForm& f)
{
    QTableWidget& g = Grid(f);
    // Going through zero rows drops the old items; the single row set next is what remains when
    // the server returns no boilers.
    g.setRowCount(0);
    g.setRowCount(1);
    TClientDataSet& ds = Spisok();
    TCloseSpisok close;
    // The set may still be open from the step that called this function, as after a saved boiler,
    // so it is closed before the server is asked for the list.
    ds.Close();
    PassportCalls::BoilerList(f.CurrObjId);
    ds.Open();
    int row = 0;
    // The first boiler reuses the empty row and later ones extend the grid: three boilers set the
    // row count to 1, 2 and 3.
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        g.setRowCount(row + 1);
        auto text = [&ds](const char* field) { return ds.FieldByName(QString::fromLatin1(field))->AsString(); };
        // The cells follow the headings, with the id as text at index 7, where CurrentBoiler looks
        // for it.
        const QString cells[] = {text("StanNum"), text("Marka"),
            BoilerKind(ds.FieldByName(QStringLiteral("Tip"))->AsInteger()), text("RegNum"), text("ZavNum"),
            text("DataIzg"), text("DataRem"), text("Id")};
        // The table takes ownership of each item, and clearing its rows deletes them.
        for (int c = 0; c < 8; ++c)
            g.setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    g.setColumnHidden(kIdColumn, true);
}

// The server creates the record first and the dialog edits it, so the boiler exists before the
// user has agreed to it. Only mrOk keeps it; any other result leads to the deletion below.
void NewKotBtnClick(TPassportForm& f)
{
    TClientDataSet& ds = Spisok();
    TCloseSpisok close;
    ds.Close();
    PassportCalls::NewBoiler(f.CurrObjId);
    const int result = RunBoilerDialog(f, QStringLiteral("Котел - Новый"));
    if (result == mrOk) {
        // FillKotel reuses and closes the same set, so nothing may be read from the new record
        // after this call.
        FillKotel(f);
        return;
    }
    // The record the server made for the dialog goes again.
    const int id = ds.IsEmpty() ? 0 : ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    if (ds.State() != TDataSetState::dsBrowse)
        ds.Cancel();
    if (id > 0)
        PassportCalls::DeleteBoiler(f.CurrObjId, id, true);
}

// The boiler is fetched again by its id instead of being taken from the grid, which holds only
// part of its fields as text.
void EditKotBtnClick(TPassportForm& f)
{
    const QString id = CurrentBoiler(f);
    if (id.isEmpty()) {
        ShowMessageBox(QStringLiteral("Извините, пустая строка не редактируется..."), &f);
        return;
    }
    TClientDataSet& ds = Spisok();
    TCloseSpisok close;
    // Closing comes before the call and opening after it, inside RunBoilerDialog, so the dialog
    // sees the record of this boiler and not an earlier one.
    ds.Close();
    PassportCalls::Boiler(f.CurrObjId, id.toInt());
    // The grid is reloaded only after a successful write. Otherwise an edit still in progress is
    // dropped, including one the dialog reopened after a refusal.
    if (RunBoilerDialog(f, {}) == mrOk)
        FillKotel(f);
    else if (ds.State() != TDataSetState::dsBrowse)
        ds.Cancel();
}

// The question comes before the row is looked at, so on an empty list a confirmed deletion ends
// without a call to the server. A real deletion takes effect at once, and cancelling the passport
// later does not bring the boiler back.
void DelKotBtnClick(TPassportForm& f)
{
    if (!Request(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    const QString id = CurrentBoiler(f);
    if (id.isEmpty())
        return;
    PassportCalls::DeleteBoiler(f.CurrObjId, id.toInt(), false);
    FillKotel(f);
}

bool ShowIstKotelPassport(TSourcePassport& p)
{
    TPassportForm form(IstKotelDatFormDecl(), QApplication::activeWindow());
    // The source's id has to be set before the form runs, because Shown and the boiler steps read
    // it from the form.
    form.CurrObjId = p.CurrObjId;
    form.IdKontur = p.IdKontur;
    form.NameEdit()->setText(p.NameEdit);
    p.ModalResult = form.RunModal();
    p.CapVis = form.CapVis;
    // The source takes the new name only when its scheme row took it.
    if (SchemeRowWritten(form))
        p.NameEdit = form.NameEdit()->text();
    // True is returned whatever the user did; the way the form was closed is in p.ModalResult.
    return true;
}
