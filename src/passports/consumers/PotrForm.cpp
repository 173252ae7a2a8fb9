/*
 * Declares and runs the consumer passport and supplies the address, building and tenant pages that
 * other passports reuse. A static declaration lists the controls, the hooks and the write steps,
 * and the engine's form calls back into the functions here. The open form keeps two addresses as
 * dynamic properties, the one on screen and the one the server last accepted. Changing the first
 * drives the rest: the caption, the building record, the visibility of the two pages and the
 * tenants grid. Server data passes through the shared cdsDop and cdsBuilding datasets as close,
 * call, open, read, close, so a function must finish with a dataset before it calls another that
 * uses the same one.
 */
#include "passports/consumers/PotrForm.h"

#include "passports/consumers/ArendEditForm.h"
#include "passports/consumers/PotrSystemsPanel.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/PassportPrint.h"
#include "platform/bind/FieldBinder.h"
#include "platform/core/LocaleDate.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QPushButton>
#include <QRegion>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using S = TPassSet;

const QString kCaptionRule = QStringLiteral("Dat_Potr_Caption");
const QString kSystemsRule = QStringLiteral("Dat_Potr_Systems");
const QString kVvodInfoRule = QStringLiteral("Dat_Potr_VvodInfo");
const QString kDopInfoRule = QStringLiteral("Dat_Potr_DopInfo");
const QString kNoAddress = QStringLiteral("Не указан");
const QString kFirstPage = QStringLiteral("Ввод");

// The third handle is just the first of a run: TPotrCtl leaves kReadingCount places from Readings
// up to Count, so a new handle must not be put between those two.
const TReadingHandles kReadingHandles = {
    static_cast<int>(TPotrCtl::Ident), static_cast<int>(TPotrCtl::When), static_cast<int>(TPotrCtl::Readings)};

// The properties of the open form that its hooks keep.
const char* const kIdAddress = "IdAddress";
// The address as the server holds it: what the consumer's caption is built from after OK.
const char* const kStoredAddress = "IdAddrStored";
// The tenants' load columns show the stored values unconverted.
const char* const kRawTenantLoads = "RawTenantLoads";

TControlDecl C(TPotrCtl handle, const QString& name, const QString& caption, TCtl kind, S set = S::PotrInfo,
    const QString& field = {}, const QString& rule = {})
{
    // Count stands for "no handle" and becomes -1. It suits controls that no hook reaches by
    // handle; they can still be found by name.
    return ControlDecl(
        handle == TPotrCtl::Count ? -1 : static_cast<int>(handle), name, caption, kind, set, field, rule);
}

TControlDecl OnPage(TControlDecl c, const QString& page, const QString& group = {})
{
    c.Page = page;
    c.Group = group;
    return c;
}

// The click handler travels in Changed, the same member that other controls use for a change of
// value.
TControlDecl Button(const QString& name, const QString& caption, const QString& hint, const QString& page,
    std::function<void(TPassportForm&)> click, const QString& rule = {})
{
    TControlDecl c = OnPage(C(TPotrCtl::Count, name, caption, TCtl::Button, S::PotrInfo, {}, rule), page);
    c.Hint = hint;
    c.Changed = std::move(click);
    return c;
}

// ------------------------------------------------------------------ lists of the building

// A list filled from cdsDop by the call, each item with its id; the item of sId selected, none
// (or the first item given) when none matches.
void FillList(
    QComboBox& cb, const std::function<void()>& call, const QString& capField, int sId, const QString& firstItem = {})
{
    // Clearing and refilling would otherwise emit index changes as if the user had picked an item.
    const QSignalBlocker block(&cb);
    cb.clear();
    if (!firstItem.isEmpty())
        cb.addItem(firstItem, 0);
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    // The dataset may still hold another caller's rows, so it is closed before the call sets up
    // the next request and opened after it. Whoever calls FillList loses whatever cdsDop held.
    dop.Close();
    call();
    dop.Open();
    // The field pointers are looked up once after Open and read the current record, so they follow
    // the loop from row to row. They must not be used after the Close below.
    TField* id = dop.FieldByName(QStringLiteral("Id"));
    TField* cap = dop.FieldByName(capField);
    for (dop.First(); !dop.Eof(); dop.Next())
        cb.addItem(cap->AsString(), id->AsInteger());
    dop.Close();
    const int at = cb.findData(sId);
    // With ids 3, 7 and 9 in the list, 7 selects its item. An unknown 12 gives -1, no selection,
    // or index 0 when a first item such as "Нет" was added.
    cb.setCurrentIndex(at >= 0 ? at : firstItem.isEmpty() ? -1 : 0);
}

QComboBox& Combo(const TPassportForm& f, const char* name)
{
    return *f.Combo(QString::fromLatin1(name));
}

// The three fill functions share one signature so that DirectoryClick can take any of them as a
// plain function pointer.
void FillPrin(TPassportForm& f, int sId)
{
    FillList(Combo(f, "PrinCBox"), &PassportCalls::Organizations, QStringLiteral("Cap"), sId);
}
void FillNazn(TPassportForm& f, int sId)
{
    FillList(Combo(f, "NaznCBox"), &PassportCalls::Purposes, QStringLiteral("Cap"), sId);
}
// Plots differ from the other lists in having a "Нет" item with id 0, so a stored 0, a missing
// record (-1) and an id the list lacks all show as "Нет".
void FillKadastr(TPassportForm& f, int sId)
{
    FillList(Combo(f, "KadastrCBox"), &PassportCalls::Plots, QStringLiteral("Number"), sId, QStringLiteral("Нет"));
}

// No selection and an id of -1 are the same thing to the callers, which matches the -1 that
// LoadBuilding uses when there is no record.
int SelectedId(const QComboBox& cb)
{
    return cb.currentIndex() < 0 ? -1 : cb.currentData().toInt();
}

// A directory button: its window (where the program has it), then its list again, keeping
// the item chosen before.
std::function<void(TPassportForm&)> DirectoryClick(
    const QString& window, const char* list, void (*fill)(TPassportForm&, int))
{
    // The lambda outlives this call, so it holds the window name by value; list is a bare pointer
    // and has to be a string literal or something that lives as long.
    return [window, list, fill](TPassportForm& f) {
        // Read before the refill, which clears the list and the selection with it. An item deleted
        // in the directory window leaves the list at its fallback.
        const int remembered = SelectedId(Combo(f, list));
        ShowDirectoryWindow(window, &f);
        fill(f, remembered);
    };
}

// The building page's texts and their fields of the building record. The record keeps every
// value as text; a number in one form, whoever writes it ("3800.25", "1244"), shown in the
// user's locale ("3800,25" in a Russian one).
enum class TBuildingValue { Text, Date, Real, Whole };
// One row ties an edit on the page to a field of the building record. Loading and saving both walk
// the table, so a new row takes part in both without further code.
struct TBuildingText
{
    const char* Edit;
    const char* Field;
    TBuildingValue Kind;
    const char* Caption; // what a message about the value names it
};
// Each edit name must also be declared in BuildingPageControls, since the edits are found by name
// and dereferenced. The caption is empty for Text rows, because StoredText accepts any text for
// them and has no message to show.
constexpr TBuildingText kBuildingTexts[] = {{"AreaEdit", "Area", TBuildingValue::Real, "Общая площадь"},
    {"DateVvodEdit", "DateVkl", TBuildingValue::Date, "Дата включения"},
    {"DogNumberEdit", "Dogovor", TBuildingValue::Text, ""}, {"YearEdit", "God", TBuildingValue::Text, ""},
    {"NumPeopleEdit", "KolChel", TBuildingValue::Whole, "Кол. чел."},
    {"ObemEdit", "Obem", TBuildingValue::Real, "Объем"}};

// The reference is taken without a check, so this may be called just for forms whose declaration
// includes the building page.
QLineEdit& EditOf(const TPassportForm& f, const char* name)
{
    return *f.Edit(QString::fromLatin1(name));
}
QPlainTextEdit& BuildDopInfo(const TPassportForm& f)
{
    return *f.findChild<QPlainTextEdit*>(QStringLiteral("BuildDopInfoMemo"));
}

// A building's date of connection is stored in one form whatever the locale it was typed in,
// "dd.MM.yyyy", so that the grids and the selection read it as a date; the page shows it in the
// locale's pattern. A text of an older file that is no date in that form is shown as it is.
const QString kStoredDate = QStringLiteral("dd.MM.yyyy");
// Dynamic properties on the page's own widgets: LoadBuilding records what came from the server and
// what the list then showed, and saving compares against them to tell an edit from an untouched
// control.
const char* const kLoadedText = "LoadedText";
const char* const kLoadedId = "LoadedId";
const char* const kShownId = "ShownId";

// The stored text as the page shows it.
QString ShownText(const TBuildingText& t, const QString& stored)
{
    if (t.Kind == TBuildingValue::Date) {
        // The stored form is parsed strictly: "05.03.2021" becomes a date and is shown in the
        // locale's pattern, while "март 2021" fails and is returned as it stands.
        const QDate d = QDate::fromString(stored.trimmed(), kStoredDate);
        return d.isValid() ? TypedDateText(d) : stored;
    }
    if (t.Kind == TBuildingValue::Text)
        return stored;
    bool ok = false;
    // The C locale reads the stored decimal point whatever the user's locale is. An empty text
    // fails the conversion and comes back empty, not as 0.
    const double v = QLocale::c().toDouble(stored.trimmed(), &ok);
    return ok ? LocaleGeneralFixed(v) : stored;
}

// The text to store for an edit of the page: what was loaded when the edit shows it unchanged,
// else the typed value in its stored form; nothing when it is no value of its kind (the stored
// text is then kept, and the user told).
std::optional<QString> StoredText(const TBuildingText& t, const QLineEdit& edit)
{
    const QString text = edit.text();
    const QString loaded = edit.property(kLoadedText).toString();
    // The comparison is made on shown texts, so formatting loses nothing: if a stored value has
    // more digits than the page shows, an untouched edit still writes back the full stored text.
    // It also lets an old text that is no date or number pass without a message.
    if (text == ShownText(t, loaded))
        return loaded;
    if (t.Kind == TBuildingValue::Text)
        return text;
    if (t.Kind == TBuildingValue::Date) {
        QDate d;
        if (ParseTypedDate(text, d))
            return d.isValid() ? d.toString(kStoredDate) : QString();
        ShowMessageBox(
            QStringLiteral("\"%1\" не является датой. Дата включения оставлена прежней.").arg(text.trimmed()));
        return std::nullopt;
    }
    // Emptying a number edit clears the stored value; it is neither an error nor a zero.
    if (text.trimmed().isEmpty())
        return QString();
    double v = 0;
    const bool whole = t.Kind == TBuildingValue::Whole;
    // A whole number must equal its floor and stay below 1e9 in size: 12 passes, while 12.5 fails
    // because its floor is 12. QString::number ignores the locale, so 3800.25 is stored with a
    // point, and whole numbers in this range come out without an exponent.
    if (ParseTypedNumber(text, v) && (!whole || (v == std::floor(v) && std::abs(v) < 1e9)))
        return QString::number(v, 'g', 15);
    ShowMessageBox(
        QStringLiteral("\"%1\" не является %2числом. Значение \"%3\" оставлено прежним.")
            .arg(text.trimmed(), whole ? QStringLiteral("целым ") : QString(), QString::fromUtf8(t.Caption)));
    return std::nullopt;
}

// Fills the page for the address already set on the form, so SetIdAddress stores the new id before
// calling this. An address without a building record gives empty texts and ids of -1.
void LoadBuilding(TPassportForm& f)
{
    TClientDataSet& b = *RequireDataModule()->cdsBuilding;
    b.Close();
    PassportCalls::BuildingRecord(IdAddress(f));
    b.Open();
    auto text = [&b](const char* field) {
        return b.IsEmpty() ? QString() : b.FieldByName(QString::fromLatin1(field))->AsString();
    };
    auto id = [&b](const char* field) {
        return b.IsEmpty() ? -1 : b.FieldByName(QString::fromLatin1(field))->AsInteger();
    };
    // The ids are copied out now because the record is closed before the lists are filled.
    const int prin = id("Prin"), nazn = id("Nazn"), kadastr = id("Kadastr");
    for (const TBuildingText& t : kBuildingTexts) {
        QLineEdit& edit = EditOf(f, t.Edit);
        edit.setProperty(kLoadedText, text(t.Field));
        edit.setText(ShownText(t, text(t.Field)));
    }
    BuildDopInfo(f).setPlainText(text("DopInfo"));
    // This edit is optional: a declaration without it simply does not show the MUID.
    if (QLineEdit* ident = f.Edit(QStringLiteral("IdentDBEdit")))
        ident->setText(text("MUID"));
    b.Close();
    FillPrin(f, prin);
    FillNazn(f, nazn);
    FillKadastr(f, kadastr);
    for (const auto& [list, stored] : {std::pair {"PrinCBox", prin}, {"NaznCBox", nazn}, {"KadastrCBox", kadastr}}) {
        QComboBox& cb = Combo(f, list);
        // Both ids are kept because they can differ. If plot 17 is stored but missing from the
        // list, the list shows "Нет": LoadedId is 17 and ShownId is 0.
        cb.setProperty(kLoadedId, stored);
        cb.setProperty(kShownId, SelectedId(cb));
    }
}

// The id to store for a list of the page: the stored one while the list shows what it showed
// when the page was loaded, so that an id the list lacks (a plot of another model, an owner
// taken out of the directory) is not lost by a passport closed untouched.
int StoredId(const QComboBox& cb)
{
    // With plot 17 stored but shown as "Нет" (0), an untouched list still gives 0, equal to
    // ShownId, and 17 is returned. Choosing plot 5 differs from ShownId, so 5 is returned.
    const int shown = SelectedId(cb);
    return shown == cb.property(kShownId).toInt() ? cb.property(kLoadedId).toInt() : shown;
}

} // namespace

// True when the server took the building record.
bool SaveBuilding(TPassportForm& f)
{
    // The record is fetched again for the address now on the form, since LoadBuilding closed its
    // copy. An address with no record returns false, which the write step treats as a refusal.
    TClientDataSet& b = *RequireDataModule()->cdsBuilding;
    b.Close();
    PassportCalls::BuildingRecord(IdAddress(f));
    b.Open();
    if (b.IsEmpty()) {
        b.Close();
        return false;
    }
    b.Edit();
    b.FieldByName(QStringLiteral("Prin"))->SetAsInteger(StoredId(Combo(f, "PrinCBox")));
    b.FieldByName(QStringLiteral("Nazn"))->SetAsInteger(StoredId(Combo(f, "NaznCBox")));
    b.FieldByName(QStringLiteral("Kadastr"))->SetAsInteger(StoredId(Combo(f, "KadastrCBox")));
    for (const TBuildingText& t : kBuildingTexts) {
        const QLineEdit& edit = EditOf(f, t.Edit);
        // A value that StoredText refuses falls back to the loaded text, so one bad entry does not
        // keep the other values from being written, and the result stays true if the server
        // accepts the row.
        b.FieldByName(QString::fromLatin1(t.Field))
            ->SetAsString(StoredText(t, edit).value_or(edit.property(kLoadedText).toString()));
    }
    b.FieldByName(QStringLiteral("DopInfo"))->SetAsString(BuildDopInfo(f).toPlainText());
    b.Post();
    // ApplyUpdates gives the number of refused rows, so anything below 1 means the record was
    // taken.
    const bool written = b.ApplyUpdates(-1) < 1;
    b.Close();
    return written;
}

// The value controls are declared without a field: LoadBuilding and SaveBuilding move their values
// by control name. Renaming one here means renaming it in kBuildingTexts, in the fill functions
// and in the code that looks for NaznCBox to tell whether a passport has this page.
QList<TControlDecl> BuildingPageControls(const QString& rule)
{
    auto building = [&](const QString& name, const QString& caption, TCtl kind) {
        TControlDecl c = ControlDecl(-1, name, caption, kind, S::Building, {}, rule);
        c.Page = kBuildingPage;
        return c;
    };
    auto button = [&](const QString& name, const QString& hint, std::function<void(TPassportForm&)> click) {
        TControlDecl c = ControlDecl(-1, name, {}, TCtl::Button, S::PotrInfo, {}, rule);
        c.Page = kBuildingPage;
        c.Hint = hint;
        c.Changed = std::move(click);
        return c;
    };
    return {building(QStringLiteral("NaznCBox"), QStringLiteral("Назначение"), TCtl::Lookup),
        button(QStringLiteral("NaznBtn"), QStringLiteral("Редактирование списка"),
            DirectoryClick(QStringLiteral("TNaznForm"), "NaznCBox", &FillNazn)),
        building(QStringLiteral("YearEdit"), QStringLiteral("Год постройки"), TCtl::Text),
        building(QStringLiteral("AreaEdit"), QStringLiteral("Общая площадь, м²"), TCtl::Text),
        building(QStringLiteral("ObemEdit"), QStringLiteral("Объем, м³"), TCtl::Text),
        building(QStringLiteral("DateVvodEdit"), QStringLiteral("Дата включения"), TCtl::Text),
        building(QStringLiteral("DogNumberEdit"), QStringLiteral("Номер договора"), TCtl::Text),
        building(QStringLiteral("NumPeopleEdit"), QStringLiteral("Кол. чел."), TCtl::Text),
        building(QStringLiteral("PrinCBox"), QStringLiteral("Принадлежность"), TCtl::Lookup),
        button(QStringLiteral("PrinBtn"), QStringLiteral("Редактирование списка"),
            DirectoryClick(QStringLiteral("TPrinForm"), "PrinCBox", &FillPrin)),
        building(QStringLiteral("BuildDopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo),
        building(QStringLiteral("KadastrCBox"), QStringLiteral("Кадастровый участок"), TCtl::Lookup)};
}

namespace {

// ------------------------------------------------------------------ tenants

double LoadFactor()
{
    // The same index picks the unit's caption for the grid headers in Shown, so the numbers and
    // the unit named above them agree.
    return EdIzmKoefs[ParamSet.Tables.EdIzm];
}

QTableWidget& ArendGrid(const TPassportForm& f)
{
    return *f.findChild<QTableWidget*>(QStringLiteral("ArendGrid"));
}

// Falls back to the first row when none is current. A grid without tenants still has one row but
// no items in it, so the result is empty, and editing or deleting stops there.
QString CurrentTenantId(TPassportForm& f)
{
    auto& g = ArendGrid(f);
    const int row = g.currentRow() < 0 ? 0 : g.currentRow();
    const QTableWidgetItem* it = g.item(row, 0);
    return it ? it->text() : QString();
}

// The tenant row in cdsDop, in edit, shown in the dialog; on mrYes posted and applied (a
// refusal is not reported: the grid shows what the server holds). False when the dialog was
// cancelled or the server refused the row.
bool EditTenantRow(bool isNew)
{
    // The caller has already prepared cdsDop with the one tenant row to edit, and closes it
    // afterwards.
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Open();
    dop.Edit();
    if (RunArendEdit(isNew) == mrYes) {
        dop.Post();
        return dop.ApplyUpdates(-1) < 1;
    }
    // Cancel drops the row being edited and CancelUpdates the changes already logged, so nothing
    // of a cancelled dialog stays pending in the shared dataset.
    dop.Cancel();
    dop.CancelUpdates();
    return false;
}

// The server creates the row first and the dialog then edits it, so cancelling has to delete the
// row again.
void AddTenant(TPassportForm& f)
{
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::NewTenant(IdAddress(f));
    dop.Open();
    // Taken before the dialog because the dataset is closed by the time the id is needed. Zero
    // marks that no row was made, and then there is nothing to delete.
    const int id = dop.IsEmpty() ? 0 : dop.FieldByName(QStringLiteral("Id"))->AsInteger();
    const bool written = EditTenantRow(true);
    dop.Close();
    // The row the server made for the new tenant goes again unless the tenant was written.
    if (!written && id > 0)
        PassportCalls::DeleteTenant(id, true);
    FillArendGrid(f);
}

void EditTenant(TPassportForm& f)
{
    const QString id = CurrentTenantId(f);
    if (id.isEmpty())
        return;
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::Tenant(id.toInt(), IdAddress(f));
    dop.Open();
    // The row may be gone from the server since the grid was filled; then no dialog opens and the
    // refill below drops it from the grid.
    if (!dop.IsEmpty())
        EditTenantRow(false);
    dop.Close();
    FillArendGrid(f);
}

void DeleteTenant(TPassportForm& f)
{
    const QString id = CurrentTenantId(f);
    // The id is tested first, so an empty list does not raise the question.
    if (id.isEmpty() || !Request(QStringLiteral("Продолжить удаление арендатора?")))
        return;
    PassportCalls::DeleteTenant(id.toInt(), false);
    FillArendGrid(f);
}

// The order is the column order of the grid and must match TenantColumns. FillArendGrid relies on
// positions too: the id in column 0 and the two loads in columns 2 and 3.
const QStringList kTenantFields = {QStringLiteral("Id"), QStringLiteral("Cap"), QStringLiteral("Nagr_Otop"),
    QStringLiteral("Nagr_Gvs"), QStringLiteral("Dogovor"), QStringLiteral("Dogovor_Data"), QStringLiteral("Otvet"),
    QStringLiteral("Phone")};

} // namespace

QStringList TenantColumns(const QString& unit)
{
    return {QStringLiteral("Id"), QStringLiteral("Наименование"),
        QStringLiteral("Тепловая нагрузка, ") + unit + QStringLiteral(" (Отоп.)"),
        QStringLiteral("Тепловая нагрузка, ") + unit + QStringLiteral(" (ГВС)"), QStringLiteral("Договор"),
        QStringLiteral("Дата"), QStringLiteral("Ответственный"), QStringLiteral("Телефон")};
}

namespace {

// ------------------------------------------------------------------ rules and showing

void Colour(QWidget& w, bool enabled)
{
    TPassportForm::SetLook(&w, enabled, true, true);
}

// The levels where this passport differs from the engine's: the address line, the systems
// group's label and heating combo.
void ApplyRules(TPassportForm& f)
{
    // Level 2 is the lowest that allows editing here; below it the address line gets the disabled
    // look.
    const int caption = TPassportForm::Level(kCaptionRule);
    if (caption < 2)
        Colour(f.Ctl<QLineEdit>(TPotrCtl::AddressEdit), false);
    const int systems = TPassportForm::Level(kSystemsRule);
    QWidget* label = f.LabelOf(f.Ctl<QComboBox>(TPotrCtl::GVSCBox));
    if (label)
        label->setObjectName(QStringLiteral("Label26"));
    if (systems < 2) {
        if (label)
            Colour(*label, false);
    } else {
        if (label)
            label->setEnabled(true);
        // Even at an editing level the heating combo is enabled just for a network whose Base is
        // 0.
        f.Ctl<QComboBox>(TPotrCtl::OtopCBox).setEnabled(ActiveNetwork.Base == 0);
    }
}

// Runs when the form is shown. ShowStoredAddress fills the tenants grid through SetIdAddress, and
// the headers are set after it.
void Shown(TPassportForm& f)
{
    ApplyRules(f);
    PotrSystemsShown(f);
    ShowStoredAddress(f);
    auto& grid = f.Ctl<QTableWidget>(TPotrCtl::ArendGrid);
    // The declaration is built once and carries the captions of unit 0, so the headers are
    // replaced at every showing with those of the unit now chosen.
    grid.setHorizontalHeaderLabels(TenantColumns(EdIzmCaps[ParamSet.Tables.EdIzm]));
    QLineEdit& vvod = f.Ctl<QLineEdit>(TPotrCtl::Vvod);
    // isVisibleTo asks whether the edit would show once the form does, so the test also works
    // while the form itself is not yet visible.
    if (vvod.isEnabled() && vvod.isVisibleTo(&f))
        vvod.setFocus();
    f.Tag = 1;
}

} // namespace

bool WriteConsumerInput(TPassportForm& f)
{
    TClientDataSet& info = PassSet(S::PotrInfo);
    // The row may already be in edit from the bound controls; Edit is called just when it is still
    // being browsed.
    if (info.State() == TDataSetState::dsBrowse)
        info.Edit();
    info.FieldByName(QStringLiteral("IdAddr"))->SetAsInteger(IdAddress(f));
    info.Post();
    if (info.ApplyUpdates(-1) > 0) {
        // What the consumer's caption is built from stays what the server holds.
        info.CancelUpdates();
        return false;
    }
    // Set after acceptance alone, so a refused write leaves the earlier address for
    // ShowPotrPassport to hand back.
    f.setProperty(kStoredAddress, IdAddress(f));
    return true;
}

namespace {} // namespace

TPassportDecl PrintedConsumerDecl(const QString& key, const QString& firstPage)
{
    TPassportDecl d;
    d.Key = key;
    d.Caption = QStringLiteral("Потребитель");
    d.FirstPage = firstPage;
    d.CancelName = QStringLiteral("CancelSB");
    d.PrintName = QStringLiteral("PrintSB");
    d.PrintHint = QStringLiteral("Распечатать паспорт потребителя");
    d.PrintCaption = QStringLiteral("Предварительный просмотр печати паспорта");
    d.CaptionButtonsAbove = true;
    d.SuccessResult = mrOk;
    // Goes with the steps from ReportingStep, which do not stop on a refusal: the remaining writes
    // run and the form still closes.
    d.CloseAnyway = true;
    d.CancelSets = {TPassSet::PotrInfo, TPassSet::Schema};
    d.CancelResult = mrCancel;
    return d;
}

namespace {

TPassportDecl MakeDecl()
{
    TPassportDecl d = PrintedConsumerDecl(QStringLiteral("TPotrForm"), kFirstPage);
    // From here on come the parts that belong to this passport alone; the settings shared with
    // other printed passports are already in d.
    d.GoToKonturHint = QStringLiteral("Перейти в контур, где расположен данный элемент");

    const QList<TControlDecl> address = AddressControls(kCaptionRule, static_cast<int>(TPotrCtl::AddressEdit),
        static_cast<int>(TPotrCtl::AddressBtn), static_cast<int>(TPotrCtl::DelAddressSB));

    TControlDecl vvod = C(TPotrCtl::Vvod, QStringLiteral("VvodEdit"), QStringLiteral("№ ввода"), TCtl::Text,
        S::PotrInfo, QStringLiteral("VvodNumber"), kCaptionRule);
    vvod.MaxLength = 250;
    vvod.DoubleClicked = [](TPassportForm& f) { ShowMessageBox(GetKonturPath(f.IdKontur), &f); };

    const QString group = QStringLiteral(" Установленные системы теплопотребления ");
    auto systemsControl = [&](TPotrCtl h, const QString& name, const QString& caption, TCtl kind,
                              const QStringList& items = {}) {
        TControlDecl c = OnPage(C(h, name, caption, kind, S::PotrInfo, {}, kSystemsRule), kFirstPage, group);
        c.Items = items;
        return c;
    };

    d.Controls = address;
    d.Controls << QList<TControlDecl> {
        C(TPotrCtl::AbonNumber, QStringLiteral("AbonNumberDBEdit"), QStringLiteral("Абонентский №"), TCtl::Text,
            S::PotrInfo, QStringLiteral("AbonNumber"), kCaptionRule),
        vvod,
        C(TPotrCtl::Count, QStringLiteral("EtagiDBEdit"), QStringLiteral("Этажность"), TCtl::Number, S::PotrInfo,
            QStringLiteral("Etazh"), kVvodInfoRule),
        C(TPotrCtl::Count, QStringLiteral("GeoDBEdit"), QStringLiteral("Геодезия, м"), TCtl::Number, S::Schema,
            QStringLiteral("Geo"), kVvodInfoRule),
        C(TPotrCtl::Count, QStringLiteral("VisotaDBEdit"), QStringLiteral("Высота, м"), TCtl::Number, S::PotrInfo,
            QStringLiteral("Visota"), kVvodInfoRule),
        C(TPotrCtl::Count, QStringLiteral("VvodDopInfoDBMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo,
            S::PotrInfo, QStringLiteral("DopInfo"), kVvodInfoRule),
        C(TPotrCtl::Count, QStringLiteral("NeedCheckDBCB"), QStringLiteral("Требуется проверка данных"), TCtl::Check,
            S::PotrInfo, QStringLiteral("NeedCheck"), kVvodInfoRule),
        C(TPotrCtl::Count, QStringLiteral("CheckInfoDBMemo"), QString(), TCtl::Memo, S::PotrInfo,
            QStringLiteral("CheckInfo"), kVvodInfoRule),
        systemsControl(TPotrCtl::OtopCBox, QStringLiteral("OtopCBox"), QStringLiteral("Система отопления"), TCtl::Items,
            kHeatingItems),
        systemsControl(
            TPotrCtl::GVSCBox, QStringLiteral("GVSCBox"), QStringLiteral("Система ГВС"), TCtl::Items, kHotWaterItems),
        systemsControl(
            TPotrCtl::CheckBox6, QStringLiteral("CheckBox6"), QStringLiteral("Вентил. нагрев НВ"), TCtl::Check),
        systemsControl(
            TPotrCtl::CheckBox7, QStringLiteral("CheckBox7"), QStringLiteral("Вентил. нагрев ВВ"), TCtl::Check),
        PotrDiagramControl(kFirstPage)};
    // Needs the systems controls to be in the list already, so it comes after they are added.
    BindSystemsControls(d.Controls);

    d.Controls << BuildingPageControls(kDopInfoRule);

    d.Controls << TenantControls(kDopInfoRule, TenantColumns(EdIzmCaps[0]), static_cast<int>(TPotrCtl::ArendGrid));

    d.Controls << DispReadingControls(kReadingHandles, QStringLiteral("RefreshDispSB"));
    d.HiddenPages = {kReadingsPage};
    // Count lies one past the last reading handle, so it serves as the size of the handle table.
    d.HandleCount = static_cast<int>(TPotrCtl::Count);
    d.EditAtShow = {S::Schema};

    d.Shown = Shown;
    TWriteStep input = ReportingStep(S::PotrInfo, QStringLiteral("Проблемы с записью данных по потребителю (Ввод)!"));
    input.Action = WriteConsumerInput;
    TWriteStep buildingStep =
        ReportingStep(S::Building, QStringLiteral("Проблемы с записью данных по потребителю (Общая)!"));
    buildingStep.Action = SaveBuilding;
    // Without an address there is no record to write, and SaveBuilding would return false and
    // raise a refusal message for nothing. A hidden building page is skipped as well.
    buildingStep.Skip = [](TPassportForm& f) { return IdAddress(f) <= 0 || !f.PageShown(kBuildingPage); };
    // The input row goes first because it carries the address; the scheme and building rows follow
    // whether or not it was taken.
    d.Steps = {input, ReportingStep(S::Schema, QStringLiteral("Проблемы с записью данных по потребителю (Схема)!")),
        buildingStep};
    return d;
}

} // namespace

QList<TControlDecl> AddressControls(
    const QString& rule, int editHandle, int pickHandle, int clearHandle, bool clickPicks)
{
    TControlDecl address =
        ControlDecl(editHandle, QStringLiteral("AddressEdit"), QStringLiteral("Адрес"), TCtl::Computed);
    address.Page = kAbovePages;
    address.Text = kNoAddress;
    if (clickPicks)
        address.Clicked = [](TPassportForm& f) {
            // Acts only while no address is chosen, so a click on an existing address does not
            // open the picker. Going through the button's click keeps its rule in force, since a
            // disabled button ignores it.
            if (IdAddress(f) <= 0 && f.Control(QStringLiteral("AddressEdit"))->isEnabled())
                qobject_cast<QPushButton*>(f.Control(QStringLiteral("AddressBtn")))->click();
        };
    TControlDecl pick = ControlDecl(
        pickHandle, QStringLiteral("AddressBtn"), QStringLiteral("Выбрать адрес"), TCtl::Button, S::PotrInfo, {}, rule);
    pick.Page = kAbovePages;
    pick.Hint = QStringLiteral("Открыть форму выбора адреса");
    pick.Changed = [](TPassportForm& f) {
        // The picker receives the current address and returns the choice in the same variable. A
        // result of -1 is ignored here; emptying the address is left to the clear button.
        int chosen = IdAddress(f);
        if (Service<IAddressPicker>().Pick(chosen, &f) && chosen != -1)
            SetIdAddress(f, chosen);
    };
    TControlDecl clear = ControlDecl(clearHandle, QStringLiteral("DelAddressSB"), QStringLiteral("Очистить адрес"),
        TCtl::Button, S::PotrInfo, {}, rule);
    clear.Page = kAbovePages;
    clear.Hint = QStringLiteral("Присвоить текущему строению пустой адрес");
    clear.Changed = [](TPassportForm& f) { SetIdAddress(f, -1); };
    return {address, pick, clear};
}

TWriteStep ReportingStep(TPassSet set, const QString& refused, std::function<bool(TPassportForm&)> action)
{
    TWriteStep s;
    s.Set = set;
    s.Refused = refused;
    s.StopOnRefusal = false;
    s.Action = std::move(action);
    return s;
}

QList<TControlDecl> TenantControls(const QString& rule, const QStringList& columns, int gridHandle)
{
    // The tenants page: its list writes at once through the record dialog.
    QList<TControlDecl> c;
    // The three buttons that change the list are under the rule; printing is declared without one.
    c << Button(QStringLiteral("AddSB"), QStringLiteral("Добавить"), {}, kTenantsPage, AddTenant, rule)
      << Button(QStringLiteral("EditSB"), QStringLiteral("Редактировать"), {}, kTenantsPage, EditTenant, rule)
      << Button(QStringLiteral("DelSb"), QStringLiteral("Удалить"), {}, kTenantsPage, DeleteTenant, rule)
      << Button(QStringLiteral("ArendPrintSB"), QStringLiteral("Печать"), {}, kTenantsPage,
             [](TPassportForm& f) { Service<IPassportPrint>().PreviewTenants(f); });
    TControlDecl grid =
        OnPage(ControlDecl(gridHandle, QStringLiteral("ArendGrid"), QString(), TCtl::Grid), kTenantsPage);
    grid.Items = columns;
    // The list is read at every level; a double click edits only where the edit button may.
    grid.DoubleClicked = [](TPassportForm& f) {
        if (f.Control(QStringLiteral("EditSB"))->isEnabled())
            EditTenant(f);
    };
    c << grid;
    return c;
}

void SetRawTenantLoads(TPassportForm& f)
{
    // Read at each filling of the grid, so it has to be set before the first one to affect it. A
    // form that does not set it converts the loads.
    f.setProperty(kRawTenantLoads, true);
}

const TPassportDecl& PotrFormDecl()
{
    // Built on the first call and kept for the life of the program, so forms may hold a reference
    // to it.
    static const TPassportDecl decl = MakeDecl();
    return decl;
}

namespace {

// The rule of the building page: that of its purpose list.
QString BuildingRule(const TPassportForm& f)
{
    // Taken from the declaration so that a passport reusing the page under another rule gets its
    // own rule.
    for (const TControlDecl& c : f.Decl().Controls)
        if (c.Name == QLatin1String("NaznCBox"))
            return c.Rule;
    return kDopInfoRule;
}

} // namespace

int BuildingLevel(const TPassportForm& f)
{
    // A variant reads the building of the base model and never writes it.
    const int level = TPassportForm::Level(BuildingRule(f));
    // In a variant a level of 2 becomes 1, while 0 stays 0, so the cap can lower a right but not
    // grant one.
    return IsBaseObject ? level : std::min(level, 1);
}

namespace {

QHash<QString, std::function<void(TPassportForm&, int)>>& AddressHooks()
{
    // A function static is created on first use, so a hook can be registered from another unit's
    // start-up code whatever the order of initialisation.
    static QHash<QString, std::function<void(TPassportForm&, int)>> hooks;
    return hooks;
}

void RunAddressHook(TPassportForm& f, int value)
{
    const auto it = AddressHooks().constFind(f.Decl().Key);
    if (it != AddressHooks().constEnd())
        (*it)(f, value);
}

} // namespace

void SetAddressShownHook(const QString& key, std::function<void(TPassportForm&, int)> hook)
{
    // A second hook for the same key replaces the first.
    AddressHooks().insert(key, std::move(hook));
}

void ShowStoredAddress(TPassportForm& f)
{
    // Resetting to 0 makes any stored address above 0 differ from the current one. Without it, a
    // repeated showing with address 42 would stop at the equality test in SetIdAddress and leave
    // the pages unloaded.
    f.setProperty(kIdAddress, 0);
    const int stored = PassSet(S::PotrInfo).FieldByName(QStringLiteral("IdAddr"))->AsInteger();
    f.setProperty(kStoredAddress, stored);
    SetIdAddress(f, stored);
}

int StoredIdAddress(const TPassportForm& f)
{
    return f.property(kStoredAddress).toInt();
}

int IdAddress(const TPassportForm& f)
{
    // A property that was not set yet reads as 0, which counts as no address.
    return f.property(kIdAddress).toInt();
}

void SetIdAddress(TPassportForm& f, int value)
{
    // Choosing the same address again must not reload the page, as that would throw away what the
    // user has typed. Values below 1 go on, so that the pages are hidden even when the id was
    // already 0.
    if (value == IdAddress(f) && value > 0)
        return;
    // Set before anything is loaded, because LoadBuilding and FillArendGrid read the address from
    // the form.
    f.setProperty(kIdAddress, value);
    QLineEdit& edit = *f.Edit(QStringLiteral("AddressEdit"));
    if (value < 1) {
        edit.setText(kNoAddress);
        f.SetPageShown(kBuildingPage, false);
        f.SetPageShown(kTenantsPage, false);
        RunAddressHook(f, value);
        return;
    }
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::AddressRecord(value);
    dop.Open();
    auto part = [&dop](const char* field) {
        return dop.IsEmpty() ? QString() : dop.FieldByName(QString::fromLatin1(field))->AsString();
    };
    edit.setText(MakeAddressCaption(
        part("StreetCap").trimmed(), part("Number"), part("Block"), part("Structure").trimmed(), QString()));
    // Closed here because the lists that LoadBuilding fills use the same dataset.
    dop.Close();
    // A passport without the building's pages (a boiler house) only shows the address.
    if (!f.Control(QStringLiteral("NaznCBox")))
        return;
    LoadBuilding(f);
    for (const QString& page : {kBuildingPage, kTenantsPage}) {
        f.SetPageShown(page, true);
        f.LimitPage(page, BuildingLevel(f));
    }
    if (f.Control(QStringLiteral("ArendGrid")))
        FillArendGrid(f);
    RunAddressHook(f, value);
}

void FillArendGrid(TPassportForm& f)
{
    auto& g = ArendGrid(f);
    // Read first, since removing the rows also loses the current one.
    const int remembered = g.currentRow();
    g.setRowCount(0);
    // One blank row remains when there are no tenants; having no items, it is recognised as empty
    // by CurrentTenantId.
    g.setRowCount(1);
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::Tenants(IdAddress(f));
    dop.Open();
    if (!dop.IsEmpty()) {
        g.setRowCount(dop.RecordCount());
        QList<TField*> fields;
        for (const QString& name : kTenantFields)
            fields << dop.FieldByName(name);
        // The water passports list the stored flows as they are; the others the heat loads in the
        // user's unit.
        const double factor = f.property(kRawTenantLoads).toBool() ? 1.0 : LoadFactor();
        int row = 0;
        for (dop.First(); !dop.Eof(); dop.Next(), ++row)
            for (int col = 0; col < fields.size(); ++col) {
                const bool load = col == 2 || col == 3;
                const QString text =
                    load ? TFieldBinder::NumberText(fields[col]->AsFloat() * factor) : fields[col]->AsString();
                // The grid takes ownership of the item.
                g.setItem(row, col, new QTableWidgetItem(text));
            }
    }
    dop.Close();
    // The id stays in the hidden column as the key that editing and deleting read.
    g.setColumnHidden(0, true);
    if (remembered >= 0)
        g.setCurrentCell(std::min(remembered, g.rowCount() - 1), 1);
}

QRegion PotrFormRegion(const QSize& size)
{
    // The rectangle joined with a triangle from the top-left corner: within a window at least
    // 100 by 250 pixels it changes nothing; a smaller one keeps the triangle's tip.
    const QPolygon triangle({QPoint(10, 100), QPoint(100, 250), QPoint(0, 0)});
    return QRegion(0, 0, size.width(), size.height()).united(QRegion(triangle, Qt::WindingFill));
}

namespace {

// Keeps the window's region with its size, so that an enlarged passport is never clipped to the
// size it was created with.
class TPotrRegionKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(watched))
                w->setMask(PotrFormRegion(w->size()));
        // False lets the event go on to the window, which still has to handle its own resize.
        return false;
    }
};

} // namespace

bool ShowPotrPassport(TConsumerPassport& p)
{
    TPassportForm form(PotrFormDecl(), QApplication::activeWindow());
    // The filter sees later resizes only, so the region for the initial size is set by hand. The
    // keeper is a child of the form and is deleted with it.
    form.setMask(PotrFormRegion(form.size()));
    form.installEventFilter(new TPotrRegionKeeper(&form));
    form.Tag = p.Tag;
    form.CurrObjId = p.CurrObjId;
    form.IdKontur = p.IdKontur;
    p.ModalResult = form.RunModal();
    p.CapVis = form.CapVis;
    // Reads the accepted address, not the one on screen: with 42 stored and 57 picked, Cancel or a
    // refusal gives back 42, and an accepted OK gives 57. The function returns true in all these
    // cases, so the outcome is read from ModalResult.
    p.IdAddress = StoredIdAddress(form);
    return true;
}
