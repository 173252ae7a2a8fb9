/*
 * Builds one declaration of the passport's controls, rules and write steps, which the passport
 * engine turns into a modal form and calls back through hooks. Shown fills in what a fixed
 * declaration cannot hold: the user's rule levels and the object's networks, scheme and devices.
 * Edits gather in data sets reached through PassSet and go to the server in steps on OK, whose
 * order matters because the renaming step asks whether the scheme row was accepted. The device
 * list stands apart: its buttons call the server at once and reread the list. The later helpers
 * are shared with other source passports.
 */
#include "passports/consumers/CTPForm.h"

#include "passports/consumers/EditCTPSARZForm.h"
#include "passports/consumers/PotrForm.h"
#include "passports/consumers/PotrSystemsPanel.h"
#include "passports/engine/DispReadings.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/SourceNetworksGroup.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using S = TPassSet;

// Rules are referred to by name and their levels are read when the form is shown. The code below
// tells levels 0, 1 and 2 apart, and 2 is the one that leaves a control fully editable.
const QString kCapRule = QStringLiteral("Dat_CTP_Cap");
const QString kDopInfoRule = QStringLiteral("Dat_CTP_DopInfo");
const QString kVodopRule = QStringLiteral("Dat_CTP_Vodop");
const QString kSystemsRule = QStringLiteral("Dat_Potr_Systems");
const QString kHeaterPage = QStringLiteral("Водоподогр-ль");
const QString kExtraPage = QStringLiteral("Доп. свед.");
const QString kSarzPage = QStringLiteral("САРЗ");
const QString kNoAddress = QStringLiteral("Не указан");
const QString kFirstPage = QStringLiteral("Параметры");

// The handles the dispatcher readings reach their edits by.
enum class TCtpCtl { Ident, When, Readings, OutdoorAir = Readings + kReadingCount, Count };
// Readings is the first of kReadingCount consecutive handles and OutdoorAir follows that run
// directly, so a new handle must not be put inside it. Count then gives the total that MakeDecl
// passes on as HandleCount.
const TReadingHandles kReadingHandles = {static_cast<int>(TCtpCtl::Ident), static_cast<int>(TCtpCtl::When),
    static_cast<int>(TCtpCtl::Readings), 7, static_cast<int>(TCtpCtl::OutdoorAir)};

// Passes -1 where the dispatcher readings have a handle: the controls made here are looked up by
// object name, so a renamed control must be renamed in the lookups too.
TControlDecl C(const QString& name, const QString& caption, TCtl kind, S set = S::PotrInfo, const QString& field = {},
    const QString& rule = {})
{
    return ControlDecl(-1, name, caption, kind, set, field, rule);
}

// ------------------------------------------------------------------ the water heater

struct THeaterEdit
{
    const char* Name;
    const char* Field;
    TCtl Kind;
};

// The ten edits of a stage in the order of their captions.
const QStringList kHeaterCaptions = {QStringLiteral("Количество секций"), QStringLiteral("Марка"),
    QStringLiteral("Наружный диаметр секции, мм"), QStringLiteral("Длина секции, м"),
    QStringLiteral("Количество трубок в секции"), QStringLiteral("Количество заглушенных трубок"),
    QStringLiteral("Дата установки последней заглушки"), QStringLiteral("Масса секции без воды, кг"),
    QStringLiteral("Дата установки"), QStringLiteral("Дополнительная информация")};
// Row i belongs to caption i of kHeaterCaptions: index 2 pairs "Diam_1" and DBEdit15 with the
// outer diameter caption. Reordering one list alone would put captions on the wrong fields.
const THeaterEdit kStage1[] = {{"DBEdit11", "KolSek_1", TCtl::Number}, {"DBEdit13", "Marka_1", TCtl::Text},
    {"DBEdit15", "Diam_1", TCtl::Number}, {"DBEdit16", "Dlina_1", TCtl::Number},
    {"DBEdit17", "KolTrub_1", TCtl::Number}, {"DBEdit18", "KolTrubZ_1", TCtl::Number},
    {"DBEdit19", "DataZ_1", TCtl::Text}, {"DBEdit20", "Massa_1", TCtl::Number}, {"DBEdit21", "Data_1", TCtl::Text},
    {"DBMemo2", "Info_1", TCtl::Memo}};
// Must keep ten rows in the order of the first stage. The loops see both tables as plain pointers,
// so the length is lost and the bound 10 is written out there.
const THeaterEdit kStage2[] = {{"DBEdit10", "KolSek_2", TCtl::Number}, {"DBEdit22", "Marka_2", TCtl::Text},
    {"DBEdit23", "Diam_2", TCtl::Number}, {"DBEdit24", "Dlina_2", TCtl::Number},
    {"DBEdit25", "KolTrub_2", TCtl::Number}, {"DBEdit26", "KolTrubZ_2", TCtl::Number},
    {"DBEdit27", "DataZ_2", TCtl::Text}, {"DBEdit28", "Massa_2", TCtl::Number}, {"DBEdit29", "Data_2", TCtl::Text},
    {"DBMemo3", "Info_2", TCtl::Memo}};

// The water-heater edits that the additional-information rule governs as well.
const QStringList kSharedHeaterEdits = {
    QStringLiteral("DBEdit11"), QStringLiteral("DBEdit15"), QStringLiteral("DBEdit16"), QStringLiteral("DBEdit10")};
// The additional-information rule's own controls (besides those four and the geodesy).
const QStringList kDopInfoControls = {QStringLiteral("DBEdit2"), QStringLiteral("DBEdit4"), QStringLiteral("DBEdit7"),
    QStringLiteral("DBEdit8"), QStringLiteral("DBEdit9"), QStringLiteral("DBEdit3"), QStringLiteral("DBMemo1"),
    QStringLiteral("PrinCBox"), QStringLiteral("PNasosCBox"), QStringLiteral("NasosCBox"), QStringLiteral("MaterCBox"),
    QStringLiteral("PrinBtn"), QStringLiteral("SpeedButton7")};

void SetLook(QWidget* w, const TRuleLook& look)
{
    // A null widget is passed over, so callers can hand in the result of a name lookup directly.
    if (w)
        TPassportForm::SetLook(w, look.Enabled, look.ReadOnly, look.Grey);
}

// The two rules of the additional information and the water heater, in the order the first
// showing applies them.
void ApplyHeaterRules(TPassportForm& f)
{
    // Both levels are read once, so one pass over the controls works with the same pair of values.
    const int dop = TPassportForm::Level(kDopInfoRule);
    const int vodop = TPassportForm::Level(kVodopRule);
    for (const QString& name : kDopInfoControls)
        if (QWidget* w = f.Control(name))
            TPassportForm::ApplyLevel(w, dop);
    // Of the twenty edits, DBEdit11, DBEdit15, DBEdit16 and DBEdit10 answer to both rules and get
    // a look computed from the two levels. The other sixteen follow the heater rule alone.
    for (const THeaterEdit* stage : {kStage1, kStage2})
        for (int i = 0; i < 10; ++i) {
            const QString name = QString::fromLatin1(stage[i].Name);
            if (kSharedHeaterEdits.contains(name))
                SetLook(f.Control(name), SharedHeaterEditLook(dop, vodop));
            else
                TPassportForm::ApplyLevel(f.Control(name), vodop);
        }
    // The purpose list stands in neither stage table nor kDopInfoControls, so it is handled by
    // itself, with its own way of combining the two levels.
    SetLook(f.Control(QStringLiteral("VNaznCBox")), HeaterPurposeLook(dop, vodop));
}

// ------------------------------------------------------------------ SARZ devices

QTableWidget& SarzGrid(const TPassportForm& f)
{
    // The name has to match the grid declared in MakeDecl, since the found pointer is dereferenced
    // at once.
    return *f.findChild<QTableWidget*>(QStringLiteral("SARZGrid"));
}

// Serves both directions: FillSARZGrid writes it for place 0 and EditSARZ compares the cell with
// it to get index 0 back. It also has to agree with the first entry of the dialog's place list.
const QString kInlet = QStringLiteral("Вход");

void FillSARZGrid(TPassportForm& f)
{
    QTableWidget& g = SarzGrid(f);
    // Going through zero rows drops the old items, and the one row set next stays blank when the
    // object has no devices. CurrentRecord then finds no item there and returns an empty string.
    g.setRowCount(0);
    g.setRowCount(1);
    TClientDataSet& list = *RequireDataModule()->cdsSpisok;
    // The device dialog fills its list through this same data set, so it is closed, prepared for
    // the current object and reopened on each fill.
    list.Close();
    PassportCalls::SarzList(f.CurrObjId);
    list.Open();
    int row = 0;
    for (list.First(); !list.Eof(); list.Next(), ++row) {
        // The first record takes the blank row and later ones add a row each: with three records
        // the count goes 1, 2, 3.
        g.setRowCount(row + 1);
        auto text = [&list](const char* field) { return list.FieldByName(QString::fromLatin1(field))->AsString(); };
        // The order is fixed by the readers: Cell is asked for column 3 as the record id and
        // column 4 as the device id. Place 0 shows as the inlet and any other value as the outlet.
        const QString cells[] = {text("Caption"), text("Kol"),
            list.FieldByName(QStringLiteral("Mesto"))->AsInteger() == 0 ? kInlet : QStringLiteral("Выход"), text("Id"),
            text("IdSARZ"), text("Prim")};
        for (int c = 0; c < 6; ++c)
            g.setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    list.Close();
    // The two id columns are hidden, not left out, because their items must stay readable for Edit
    // and Delete.
    g.setColumnHidden(3, true);
    g.setColumnHidden(4, true);
}

QString Cell(const QTableWidget& g, int col)
{
    // Qt reports -1 when no row is current. That is taken as row 0, so Edit and Delete then work
    // on the first record.
    const int row = g.currentRow() < 0 ? 0 : g.currentRow();
    const QTableWidgetItem* it = g.item(row, col);
    return it ? it->text() : QString();
}

// The record of the current row; empty on the row of an empty list (Edit and Delete then do
// nothing).
QString CurrentRecord(const TPassportForm& f)
{
    return Cell(SarzGrid(f), 3);
}

// The dialog ends with mrYes after its own checks passed, so device, place and count need no
// second check. The place goes out as the list index, 0 for the inlet and 1 for the outlet. The
// list is reread after a cancel as well.
void AddSARZ(TPassportForm& f)
{
    TEditCTPSARZForm dialog(&f);
    dialog.FillSARZ();
    if (ExecModal(dialog, dialog.windowTitle()) == mrYes)
        PassportCalls::SarzAdd(dialog.DeviceId(), f.CurrObjId, dialog.PlaceCB->currentIndex(),
            dialog.PrimMemo->toPlainText(), dialog.Count());
    FillSARZGrid(f);
}

void EditSARZ(TPassportForm& f)
{
    // The record id is taken before the dialog opens and stays the target of the write, whichever
    // device is then chosen.
    const QString record = CurrentRecord(f);
    if (record.isEmpty())
        return;
    const QTableWidget& g = SarzGrid(f);
    TEditCTPSARZForm dialog(&f);
    dialog.FillSARZ();
    // The device is looked up among the items FillSARZ has loaded, so this call must come after
    // it.
    dialog.SetSARZ(Cell(g, 4).toInt());
    dialog.KolEdit->setText(Cell(g, 1));
    dialog.PrimMemo->setPlainText(Cell(g, 5));
    // Turns the shown text back into the list index, the reverse of the mapping in FillSARZGrid.
    dialog.PlaceCB->setCurrentIndex(Cell(g, 2) == kInlet ? 0 : 1);
    if (ExecModal(dialog, dialog.windowTitle()) == mrYes)
        PassportCalls::SarzEdit(
            record, dialog.DeviceId(), dialog.PlaceCB->currentIndex(), dialog.PrimMemo->toPlainText(), dialog.Count());
    FillSARZGrid(f);
}

void DeleteSARZ(TPassportForm& f)
{
    const QString record = CurrentRecord(f);
    // The empty test comes first, so on the blank row of an empty list the user is not asked to
    // confirm anything.
    if (record.isEmpty() || !Request(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    PassportCalls::SarzDelete(record);
    FillSARZGrid(f);
}

// ------------------------------------------------------------------ source scheme

TSourceSchemesBox& Schemes(const TPassportForm& f)
{
    // Found by type, not by name, so the form is expected to hold a single such box, the one
    // SourceSchemesControl declares.
    return *f.findChild<TSourceSchemesBox*>();
}

void OpenSourceScheme(TPassportForm& f)
{
    Schemes(f).OpenScheme();
}

// ------------------------------------------------------------------ rules and showing

// The name refuses the character '_'.
class TNameKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compares the typed text and not a key code, so any key combination that yields '_' is
        // caught. Returning true consumes the event before the edit can insert the character.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("_")) {
            ShowMessageBox(
                QStringLiteral("Данный символ не допустим в использовании!"), qobject_cast<QWidget*>(watched));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void Shown(TPassportForm& f)
{
    TClientDataSet& info = PassSet(S::PotrInfo);
    // The button is declared hidden and comes into view here when the level is not 0.
    if (QWidget* b = f.Control(QStringLiteral("SchemSBt")))
        b->setVisible(TPassportForm::Level(QStringLiteral("Dat_VedomirIstok")) != 0);
    const int caption = TPassportForm::Level(kCapRule);
    // Both 0 and 1 disable and paint the address; level 2 leaves it as it was.
    if (caption < 2)
        TPassportForm::SetLook(f.Control(QStringLiteral("AddressEdit")), false, true, true);
    f.findChild<TSourceNetworksGroup*>()->SetSource(
        f.CurrObjId, QStringLiteral("ЦТП"), QStringLiteral("Dat_CTP_Napor"));
    TSourceSchemesBox& schemes = Schemes(f);
    // The box is filled with the stored scheme before KeepSourceScheme connects to it, so a change
    // signal raised by the filling would not reach the data row.
    schemes.FillSchems(info.FieldByName(QStringLiteral("IdSchem"))->AsInteger());
    KeepSourceScheme(f, S::PotrInfo);
    FillSARZGrid(f);
    // The systems group's label follows the systems rule as the combos do.
    if (QWidget* label = f.LabelOf(*f.Combo(QStringLiteral("GVSCBox")))) {
        label->setObjectName(QStringLiteral("Label26"));
        const int systems = TPassportForm::Level(kSystemsRule);
        // Levels 0 and 1 give the same look here, disabled and painted, because a label has
        // nothing to make read-only.
        TPassportForm::SetLook(label, systems == 2, false, systems < 2);
    }
    ApplyHeaterRules(f);
    PotrSystemsShown(f);
    // This rule can only take away: at level 2 the two buttons keep whatever state they had
    // before.
    if (TPassportForm::Level(kDopInfoRule) < 2)
        for (const char* name : {"AddressBtn", "DelAddressSB"})
            f.Control(QString::fromLatin1(name))->setEnabled(false);
    // The filter is a child of the form and is destroyed with it.
    f.NameEdit()->installEventFilter(new TNameKeys(&f));
    f.Tag = 1;
    SetIdAddress(f, info.FieldByName(QStringLiteral("IdAddr"))->AsInteger());
    // A disabled edit cannot take the focus, so the focus is left alone when the rules lock the
    // name.
    if (f.NameEdit()->isEnabled())
        f.NameEdit()->setFocus();
}

// Runs once, for the static in CTPFormDecl, and the result serves every later opening. Anything
// that varies with the object or the user's rights therefore belongs in Shown or another hook, not
// here.
TPassportDecl MakeDecl()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TCTPForm");
    d.Caption = QStringLiteral("ЦТП");
    d.FirstPage = kFirstPage;
    d.PrintHint = QStringLiteral("Распечатать паспорт ЦТП");
    d.PrintCaption = QStringLiteral("Предварительный просмотр печати паспорта ЦТП");

    const QString above = kAbovePages;
    const QList<TControlDecl> address = AddressControls(kCapRule, -1, -1, -1);
    TControlDecl scheme = PageButton(QStringLiteral("SchemSBt"), QStringLiteral("Схема теплоисточника"),
        QStringLiteral("Открыть схему теплоисточника"), above, OpenSourceScheme);
    scheme.Hidden = true;

    // No field is given for the name: SchemeRowStep copies the edit's text into "Cod" itself.
    TControlDecl name =
        C(QStringLiteral("NameEdit"), QStringLiteral("Наименование"), TCtl::Text, S::Schema, {}, kCapRule);
    name.IsName = true;
    name.DoubleClicked = [](TPassportForm& f) { ShowMessageBox(GetKonturPath(f.IdKontur), &f); };

    const QString systemsGroup = QStringLiteral("Установленные системы теплопотребления");
    // Places a control in the systems group under the systems rule. It names no field;
    // BindSystemsControls is run over the list afterwards.
    auto systems = [&](const QString& n, const QString& caption, TCtl kind, const QStringList& items = {}) {
        TControlDecl c = OnPage(C(n, caption, kind, S::PotrInfo, {}, kSystemsRule), kFirstPage, systemsGroup);
        c.Items = items;
        return c;
    };
    TControlDecl nullGeo = C(QStringLiteral("NullGeoCB"), QStringLiteral("Нулевая геодезия"), TCtl::Check, S::PotrInfo,
        QStringLiteral("IsZeroGeo"));
    nullGeo.WriteOnOk = true;
    const TControlDecl networks = SourceNetworksControl(kFirstPage);

    d.Controls = address;
    d.Controls << QList<TControlDecl> {scheme, name,
        C(QStringLiteral("DBEdit3"), QStringLiteral("Геодезия"), TCtl::Number, S::Schema, QStringLiteral("Geo")),
        nullGeo, systems(QStringLiteral("OtopCBox"), QStringLiteral("Система отопления"), TCtl::Items, kHeatingItems),
        systems(QStringLiteral("GVSCBox"), QStringLiteral("Система ГВС"), TCtl::Items, kHotWaterItems),
        systems(QStringLiteral("CheckBox6"), QStringLiteral("Вентил. нагрев НВ"), TCtl::Check),
        systems(QStringLiteral("CheckBox7"), QStringLiteral("Вентил. нагрев ВВ"), TCtl::Check),
        PotrDiagramControl(kFirstPage), networks};
    // Works on the list as built so far, so the systems controls have to be in it already and
    // later additions are not covered.
    BindSystemsControls(d.Controls);

    // The water heater: its purpose, then each stage's edits in a group of its own.
    TControlDecl purpose = OnPage(
        C(QStringLiteral("VNaznCBox"), QStringLiteral("Назначение"), TCtl::Items, S::PotrInfo, QStringLiteral("Nazn")),
        kHeaterPage);
    purpose.Items = {QStringLiteral("???"), QStringLiteral("отопление"), QStringLiteral("горячее водоснабжение")};
    purpose.WriteOnOk = true;
    d.Controls << purpose;
    // The index joins a table row to its caption. For the second stage, i = 0 gives DBEdit10 on
    // "KolSek_2" with the section count caption, in the second group.
    for (const auto& [stage, group] :
        {std::pair {kStage1, QStringLiteral("I-я ступень")}, std::pair {kStage2, QStringLiteral("II-я ступень")}})
        for (int i = 0; i < 10; ++i)
            d.Controls << OnPage(C(QString::fromLatin1(stage[i].Name), kHeaterCaptions[i], stage[i].Kind, S::PotrInfo,
                                     QString::fromLatin1(stage[i].Field)),
                kHeaterPage, group);

    d.Controls << BuildingPageControls(kDopInfoRule);

    // Additional information: the repairs, the walls and pumps (not stored), the sizes, the
    // electric inputs and the source scheme.
    auto extra = [&](const QString& n, const QString& caption, TCtl kind, const QString& field = {},
                     const QString& group = {}) {
        return OnPage(C(n, caption, kind, S::PotrInfo, field), kExtraPage, group);
    };
    const QStringList presence = {QStringLiteral("???"), QStringLiteral("нет"), QStringLiteral("есть")};
    TControlDecl pnasos =
        extra(QStringLiteral("PNasosCBox"), QStringLiteral("Пристроенная (встроенная) насосная"), TCtl::Items);
    pnasos.Items = presence;
    TControlDecl nasos = extra(QStringLiteral("NasosCBox"),
        QStringLiteral("Наличие хозяйственных насосов в помещении тепломеханической части"), TCtl::Items);
    nasos.Items = presence;
    TControlDecl walls = PageButton(
        QStringLiteral("SpeedButton7"), QString(), QStringLiteral("Редактирование списка материалов"), kExtraPage, {});
    const TControlDecl schemesBox = SourceSchemesControl(kExtraPage);
    TControlDecl number = extra(QStringLiteral("CTPNumberCBox"), QStringLiteral("ЦТП номер"), TCtl::Items);
    number.Hidden = true;
    TControlDecl status = extra(QStringLiteral("StatusEdit"), QStringLiteral("Статус"), TCtl::Computed);
    status.Text = kNoAddress;
    status.Hidden = true;
    const QString sizes = QStringLiteral("Размеры здания");
    const QString inputs = QStringLiteral(" Количество электрических вводов ");
    d.Controls
        << extra(QStringLiteral("DBMemo1"), QStringLiteral("Сведения о ремонте строительной конструкции здания"),
               TCtl::Memo, QStringLiteral("Info"))
        << extra(QStringLiteral("MaterCBox"), QStringLiteral("Материал стен"), TCtl::Items) << walls << pnasos << nasos
        << extra(QStringLiteral("DBEdit2"), QStringLiteral("Длина, м"), TCtl::Number, QStringLiteral("Dlina"), sizes)
        << extra(QStringLiteral("DBEdit4"), QStringLiteral("Ширина, м"), TCtl::Number, QStringLiteral("Shirina"), sizes)
        << extra(QStringLiteral("DBEdit7"), QStringLiteral("Высота, м"), TCtl::Number, QStringLiteral("Visota"), sizes)
        << extra(QStringLiteral("DBEdit8"), QStringLiteral("Всего"), TCtl::Number, QStringLiteral("KolE"), inputs)
        << extra(QStringLiteral("DBEdit9"), QStringLiteral("из них в раб. состоянии"), TCtl::Number,
               QStringLiteral("KolEwork"), inputs)
        << schemesBox << number << status;

    // The SARZ devices: the list writes at once through the record dialog.
    TControlDecl grid = OnPage(C(QStringLiteral("SARZGrid"), QString(), TCtl::Grid), kSarzPage);
    // Six headings for the six cells of FillSARZGrid; the two empty ones stand over the id columns
    // that are hidden after filling.
    grid.Items = {QStringLiteral("Наименование"), QStringLiteral("Кол- во"), QStringLiteral("Место установки"),
        QString(), QString(), QStringLiteral("Примечание")};
    d.Controls << grid
               << PageButton(QStringLiteral("AddSARZBtn"), QStringLiteral("Добавить"),
                      QStringLiteral("Добавить новую запись"), kSarzPage, AddSARZ)
               << PageButton(QStringLiteral("EditSARZBtn"), QStringLiteral("Редактировать"),
                      QStringLiteral("Редактировать текущую запись"), kSarzPage, EditSARZ)
               << PageButton(QStringLiteral("DelSARZBtn"), QStringLiteral("Удаление"),
                      QStringLiteral("Удалить текущую запись"), kSarzPage, DeleteSARZ);

    d.Controls << DispReadingControls(kReadingHandles, QStringLiteral("SpeedButton3"));
    d.HiddenPages = {kReadingsPage};
    d.HandleCount = static_cast<int>(TCtpCtl::Count);
    d.EditAtShow = {S::Schema, S::PotrInfo};
    d.Shown = Shown;
    // A name (one blank is a name), not held by another object of the contour.
    d.BeforeWrite = [](TPassportForm& f) {
        return SourceNameChecks(
            f, QStringLiteral("Введите наименование ЦТП"), QStringLiteral("ЦТП с таким наименованием уже существует!"));
    };

    TWriteStep info = ReportingStep(
        S::PotrInfo, QStringLiteral("Проблемы с записью данных по ЦТП (Доп. Инфо)"), [](TPassportForm& f) {
            TClientDataSet& ds = PassSet(S::PotrInfo);
            // A field is set in edit state, so a row left in browse is put into edit first. The
            // address id comes from the form, not from a bound control, which is why this step
            // sets it by hand.
            if (ds.State() == TDataSetState::dsBrowse)
                ds.Edit();
            ds.FieldByName(QStringLiteral("IdAddr"))->SetAsInteger(IdAddress(f));
            return ApplyRow(ds);
        });
    TWriteStep schemeRow = SchemeRowStep(QStringLiteral("Проблемы с записью данных по ЦТП (Схема)"));
    TWriteStep building =
        ReportingStep(S::Building, QStringLiteral("Проблемы с записью данных по ЦТП (Строение)!"), SaveBuilding);
    // Without an address, that is with an id of 0 or less, there is no building to save. The step
    // is also passed over when PageShown denies the building page.
    building.Skip = [](TPassportForm& f) { return IdAddress(f) <= 0 || !f.PageShown(kBuildingPage); };
    // A new name is carried over once, after the rows are written, and only when the scheme
    // row took it.
    TWriteStep names = ReportingStep(S::Schema, {}, [](TPassportForm& f) {
        PassportCalls::ChangeNames(f.IdKontur, f.CurrObjId, f.NameEdit()->text());
        return true;
    });
    // Renaming "A" to "B" runs this step if the scheme row was accepted; if the row was refused,
    // or the text is still "A", it is skipped.
    names.Skip = [](TPassportForm& f) { return f.NameEdit()->text() == f.Name_old || !SchemeRowWritten(f); };
    // The names step reads the flag that schemeRow sets, so it must stay behind it.
    d.Steps = {info, schemeRow, building, names};
    d.SuccessResult = mrOk;
    // Since a refused step does not keep the form open, mrOk alone does not prove that the name
    // was stored. ShowCTPPassport therefore asks SchemeRowWritten too.
    d.CloseAnyway = true;
    d.CancelResult = mrCancel;
    return d;
}

} // namespace

// Applies the second rule over the result of the first. With dopInfo 1 and vodop 2 the edit is
// enabled and writable but still painted; with 0 and 2 it stays disabled; with 2 and 1 it is
// read-only and painted.
TRuleLook SharedHeaterEditLook(int dopInfo, int vodop)
{
    TRuleLook l;
    // "Dat_CTP_DopInfo": 0 disables and paints, 1 makes read-only and paints, 2 lifts read-only.
    l.Enabled = dopInfo > 0;
    l.ReadOnly = dopInfo == 1;
    l.Grey = dopInfo < 2;
    // "Dat_CTP_Vodop" over it: 0 disables and paints, 1 read-only and paints, 2 lifts read-only;
    // it never enables what the first rule disabled.
    if (vodop == 0)
        l.Enabled = false;
    if (vodop == 1)
        l.ReadOnly = true;
    if (vodop == 2)
        l.ReadOnly = false;
    // Paint from either rule remains, so the edit is unpainted only when both levels are 2.
    l.Grey = l.Grey || vodop < 2;
    return l;
}

// The first rule affects the colour alone: dopInfo 1 with vodop 2 gives a list that is painted yet
// usable. A vodop of 1 disables the list, as ReadOnly is left false at every level.
TRuleLook HeaterPurposeLook(int dopInfo, int vodop)
{
    TRuleLook l;
    l.Enabled = vodop == 2;
    l.Grey = dopInfo < 2 || vodop < 2;
    return l;
}

// ------------------------------------------------------------------ what the source passports share

namespace {

// Set on the form once OK wrote the scheme row (the name given back follows it).
const char* const kSchemeWritten = "SchemeWritten";

} // namespace

// Takes the control by value and returns the changed copy, so calls can be nested around
// ControlDecl.
TControlDecl OnPage(TControlDecl c, const QString& page, const QString& group)
{
    c.Page = page;
    c.Group = group;
    return c;
}

// The click handler is stored in Changed, the hook a button shares with other controls. An empty
// function leaves the button without an action.
TControlDecl PageButton(const QString& name, const QString& caption, const QString& hint, const QString& page,
    std::function<void(TPassportForm&)> click, const QString& rule)
{
    TControlDecl c = OnPage(ControlDecl(-1, name, caption, TCtl::Button, S::PotrInfo, {}, rule), page);
    c.Hint = hint;
    c.Changed = std::move(click);
    return c;
}

// The declaration outlives single forms, so it carries a factory and not a widget: each call of
// Make gives a new, unparented group for its caller to place.
TControlDecl SourceNetworksControl(const QString& page)
{
    TControlDecl c;
    c.Name = QStringLiteral("NetworksGB");
    c.Kind = TCtl::Custom;
    c.Page = page;
    c.Make = [] { return new TSourceNetworksGroup; };
    return c;
}

// Follows the same factory pattern. Schemes and KeepSourceScheme later find the box by its type,
// so the name here plays no part in those lookups.
TControlDecl SourceSchemesControl(const QString& page)
{
    TControlDecl c;
    c.Name = QStringLiteral("SchemsPanel");
    c.Caption = QStringLiteral("Схема");
    c.Kind = TCtl::Custom;
    c.Page = page;
    c.Make = [] { return new TSourceSchemesBox; };
    return c;
}

bool SourceNameChecks(TPassportForm& f, const QString& empty, const QString& duplicate, const QString& pageOfName)
{
    QLineEdit& name = *f.NameEdit();
    // Tests for an empty text without trimming, so a single blank passes.
    if (name.text().isEmpty()) {
        ShowMessageBox(empty, &f);
        name.setFocus();
        return false;
    }
    if (ParamSet.CheckNames) {
        const int count = PassportCalls::CheckName(name.text(), ActiveNetwork.Id, f.IdKontur, false, 1);
        // An unchanged name is expected to be counted once for the object itself, so it fails from
        // 2 up. A changed name must not be held at all and fails from 1. For old name "A", a count
        // of 1 lets "A" pass and refuses "B".
        if (name.text() != f.Name_old ? count > 0 : count > 1) {
            Request(duplicate, true, false);
            // The page is brought up before the focus is set, because an edit on a hidden page
            // could not take it. Pages are matched by tab text, and an empty argument skips the
            // search.
            if (!pageOfName.isEmpty())
                if (auto* pages = f.findChild<QTabWidget*>())
                    for (int i = 0; i < pages->count(); ++i)
                        if (pages->tabText(i) == pageOfName)
                            pages->setCurrentIndex(i);
            name.setFocus();
            return false;
        }
    }
    return true;
}

// Puts a row in browse into edit so that Post has an edit to complete. ApplyUpdates returns the
// number of errors, so a result below 1 means the row was accepted.
bool ApplyRow(TClientDataSet& ds)
{
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    ds.Post();
    return ds.ApplyUpdates(-1) < 1;
}

TWriteStep SchemeRowStep(const QString& refused)
{
    return ReportingStep(S::Schema, refused, [](TPassportForm& f) {
        TClientDataSet& ds = PassSet(S::Schema);
        if (ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
        ds.FieldByName(QStringLiteral("Cod"))->SetAsString(f.NameEdit()->text());
        const bool written = ApplyRow(ds);
        // Stored for either outcome, so a later run replaces an earlier answer. Being a property
        // of the form, it can still be read by the names step and after the form has closed.
        f.setProperty(kSchemeWritten, written);
        return written;
    });
}

// A property that was never set gives an invalid variant, which reads as false. A cancelled form,
// whose step did not run, thus counts as not written.
bool SchemeRowWritten(const TPassportForm& f)
{
    return f.property(kSchemeWritten).toBool();
}

// Stores the choice in the data row alone; it reaches the server when that set is applied. The set
// is captured by value because the handler outlives this call, and the form as context ends the
// connection with the form.
void KeepSourceScheme(TPassportForm& f, TPassSet set)
{
    QObject::connect(f.findChild<TSourceSchemesBox*>(), &TSourceSchemesBox::SchemChanged, &f, [set](int id) {
        TClientDataSet& ds = PassSet(set);
        if (ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
        ds.FieldByName(QStringLiteral("IdSchem"))->SetAsInteger(id);
    });
}

const TPassportDecl& CTPFormDecl()
{
    // Built on the first call and kept until the program ends, so the reference remains valid for
    // any form made from it.
    static const TPassportDecl decl = MakeDecl();
    return decl;
}

// The ids are set before RunModal because Shown already uses CurrObjId. The results are read back
// while the form still exists. The return value is true even after a cancel; the outcome is in
// ModalResult, and p.NameEdit keeps the old name unless the row was written.
bool ShowCTPPassport(TSourcePassport& p)
{
    TPassportForm form(CTPFormDecl(), QApplication::activeWindow());
    form.Tag = p.Tag;
    form.CurrObjId = p.CurrObjId;
    form.IdKontur = p.IdKontur;
    form.NameEdit()->setText(p.NameEdit);
    p.ModalResult = form.RunModal();
    p.CapVis = form.CapVis;
    // The CTP takes the new name only when its scheme row took it.
    if (p.ModalResult == mrOk && SchemeRowWritten(form))
        p.NameEdit = form.NameEdit()->text();
    return true;
}
