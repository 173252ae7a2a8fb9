/*
 * Shows cities, the streets of the current city and the addresses of the current street as three
 * linked grids, edits the cities, and lists street types in a separate dialog. A fill clears its
 * grid, closes the shared dataset cdsDop, makes an AddressCalls request and then copies the
 * records into rows. Because one dataset serves all the lists, each fill reads it to the end and
 * closes it before the next list is requested. Choosing a city refills the streets and empties the
 * addresses; choosing a street loads its addresses while automatic update is on. City changes are
 * written through cdsDop too and are followed by a reload from the cities down.
 */
#include "passports/addresses/AddressesForm.h"

#include "passports/addresses/AddressCalls.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The access rule both list dialogs look up; only the result 2 enables their add, edit and delete
// buttons.
const QString kStreetsRule = QStringLiteral("Spravochnik_Streets");

// Shared by all the fills and by the city edit, so a reader must finish and close it before
// another AddressCalls request is made.
TClientDataSet& Dop()
{
    return *RequireDataModule()->cdsDop;
}

// A grid of the book: the captions, the id column hidden, whole rows selected.
TXSGridPro* BookGrid(const char* name, const QStringList& captions, int idColumn, QWidget* parent)
{
    auto* g = new TXSGridPro(parent);
    g->setObjectName(QString::fromLatin1(name));
    // The column count comes from the captions, so idColumn must be an index into that list.
    g->SetColCount(static_cast<int>(captions.size()));
    g->SetCaptions(captions);
    g->SetFixedCols(0);
    g->SetGridOptions(g->GridOptions() | goRowSelect);
    for (int c = 0; c < captions.size(); ++c)
        g->SetColWidths(c, c == idColumn ? 40 : 160);
    // Hidden rather than left out: CurrentCity, FindIdRow and FillAddressesGrid read the ids back
    // from the cells.
    g->ColAttr(idColumn)->SetVisible(false);
    return g;
}

// The grid emptied to its first data row (after the fixed one), cleared.
void ClearGrid(TXSGridPro* g)
{
    // One data row is kept even for an empty list. With one fixed row the grid shrinks to 2 rows,
    // with none, as in the street types, to 1.
    const int first = g->FixedRows();
    g->SetRowCount(first + 1);
    // A list of ColCount empty strings, so the hidden id is blanked as well. That is how an empty
    // list is recognised later: CurrentCity reads 0 and FillAddressesGrid finds an empty id.
    g->SetRows(first, QStringList(g->ColCount()));
}

// Sorting by a clicked caption: the caption blue, the others black, the rows by the column's text.
void SortByCaption(TXSGridPro* g, int col)
{
    // Rows must not move under an open cell editor, so the click is ignored while one is active.
    if (g->EditorMode())
        return;
    for (int c = 0; c < g->ColCount(); ++c)
        if (QLabel* l = g->ColCapLabel(c))
            l->setStyleSheet(c == col ? QStringLiteral("color: blue") : QStringLiteral("color: black"));
    const TWaitScope wait;
    // The range leaves out the fixed rows: with one fixed row and 10 rows in all, rows 1 to 9 are
    // sorted.
    SortGrid(g, col, g->FixedRows(), g->RowCount() - 1, QStringLiteral("s"));
}

// The rows of cdsDop after the call into the grid from its first data row, the fields in column
// order; the index of the last row whose id field equals id, -1 none.
int FillFromDop(
    TXSGridPro* g, const QStringList& fields, const QString& idField, int id, const QString& leading = QString())
{
    TClientDataSet& dop = Dop();
    // The caller has already closed the dataset and made its request; opening comes last, and the
    // closing at the end leaves the dataset free for the next list.
    dop.Open();
    const int first = g->FixedRows();
    int row = first;
    int noted = -1;
    // An empty result keeps the blank row left by ClearGrid. With one fixed row and 3 records the
    // grid gets 4 rows and the records go to rows 1 to 3.
    if (!dop.IsEmpty())
        g->SetRowCount(first + dop.RecordCount());
    for (dop.First(); !dop.Eof(); dop.Next(), ++row) {
        QStringList texts;
        // A leading text takes column 0 and shifts the fields one column to the right. The test is
        // for null, not for empty: an empty but non-null text still takes its column.
        if (!leading.isNull())
            texts.append(leading);
        for (const QString& f : fields)
            texts.append(dop.FieldByName(f)->AsString());
        g->SetRows(row, texts);
        if (dop.FieldByName(idField)->AsInteger() == id)
            noted = row;
    }
    dop.Close();
    return noted;
}

// Compares texts, since the cells hold the field's text: id 12 matches only a cell that reads
// exactly "12". Gives the first match, or -1. The fills use it to fall back on a remembered id
// when the id they were asked for is not in the list.
int FindIdRow(const TXSGridPro* g, int col, int id)
{
    for (int r = g->FixedRows(); r < g->RowCount(); ++r)
        if (g->Cells(col, r) == QString::number(id))
            return r;
    return -1;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // QDialog lets Enter press an auto-default button; turned off so that Enter in a grid or a
    // text field does not set off one of these.
    b->setAutoDefault(false);
    return b;
}

TSearchGridFrame* SearchFrame(QWidget* parent)
{
    auto* s = new TSearchGridFrame(parent);
    s->setObjectName(QStringLiteral("SearchGridFrame"));
    // Stays hidden until Ctrl+H. The grid to search is set separately through ParGrid.
    s->hide();
    return s;
}

// Ctrl+H exactly: with Shift or Alt held as well the modifiers differ and the key goes on to
// QDialog.
bool IsSearchKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_H && e->modifiers() == Qt::ControlModifier;
}

// The id columns must agree with the captions given in the constructor and with the field order in
// the fills. For addresses the street name in column 0 pushes Id, the fourth field, to column 4.
constexpr int kCityId = 0, kStreetId = 3, kAddressId = 4;

} // namespace

// Builds the controls but loads no list. The first fill waits for showEvent, which leaves the
// caller time to set fIdStreet.
TAddressesForm::TAddressesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TAddressesForm"));
    setWindowTitle(QStringLiteral("Список адресов"));
    resize(900, 620);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* citiesBox = new QGroupBox(QStringLiteral("Населенные пункты"));
    auto* citiesLay = new QVBoxLayout(citiesBox);
    fCities = BookGrid("CitiesGrid", {QStringLiteral("Id"), QStringLiteral("Сокращенное наименование")}, kCityId, this);
    fCities->SetColWidths(1, 200);
    citiesLay->addWidget(fCities, 1);
    auto* cityButtons = new QHBoxLayout;
    QPushButton* addCity = Button("AddCityBtn", QStringLiteral("Добавить"), this);
    QPushButton* editCity = Button("EditCityBtn", QStringLiteral("Редактировать"), this);
    QPushButton* delCity = Button("DelCityBtn", QStringLiteral("Удалить"), this);
    for (QPushButton* b : {addCity, editCity, delCity})
        cityButtons->addWidget(b);
    citiesLay->addLayout(cityButtons);
    top->addWidget(citiesBox, 1);

    auto* streetsBox = new QGroupBox(QStringLiteral("Улицы"));
    auto* streetsLay = new QVBoxLayout(streetsBox);
    fStreets = BookGrid("StreetsGrid",
        {QStringLiteral("Полное наименование"), QStringLiteral("Сокращенное наименование"), QStringLiteral("Тип"),
            QStringLiteral("Id")},
        kStreetId, this);
    streetsLay->addWidget(fStreets, 1);
    fSearch = SearchFrame(this);
    streetsLay->addWidget(fSearch);
    auto* streetButtons = new QHBoxLayout;
    // The streets and addresses are kept elsewhere; their buttons do nothing here.
    QPushButton* addStreet = Button("AddStreetBtn", QStringLiteral("Добавить"), this);
    QPushButton* editStreet = Button("EditStreetBtn", QStringLiteral("Редактировать"), this);
    QPushButton* delStreet = Button("DeleteStreetBtn", QStringLiteral("Удалить"), this);
    for (QPushButton* b : {addStreet, editStreet, delStreet})
        streetButtons->addWidget(b);
    streetButtons->addStretch();
    fAutoUpdate = new QCheckBox(QStringLiteral("Автоматическое  обновление"));
    fAutoUpdate->setObjectName(QStringLiteral("AutoUpdateCB"));
    fAutoUpdate->setToolTip(QStringLiteral(
        "При выборе строки таблицы улиц, будет производиться автоматическое обновление таблицы адресов"));
    fAutoUpdate->setChecked(true);
    streetButtons->addWidget(fAutoUpdate);
    streetsLay->addLayout(streetButtons);
    top->addWidget(streetsBox, 2);
    root->addLayout(top, 3);

    auto* addressBox = new QGroupBox(QStringLiteral("Адреса"));
    auto* addressLay = new QVBoxLayout(addressBox);
    fAddresses = BookGrid("AddressSGrid",
        {QStringLiteral("Наименование улицы"), QStringLiteral("Номер дома"), QStringLiteral("Корпус"),
            QStringLiteral("Строение"), QStringLiteral("Id")},
        kAddressId, this);
    addressLay->addWidget(fAddresses, 1);
    auto* addressButtons = new QHBoxLayout;
    QPushButton* addAddress = Button("AddAddressBtn", QStringLiteral("Добавить"), this);
    QPushButton* editAddress = Button("EditAddressBtn", QStringLiteral("Редактировать"), this);
    QPushButton* delAddress = Button("DelAddressBtn", QStringLiteral("Удалить"), this);
    for (QPushButton* b : {addAddress, editAddress, delAddress})
        addressButtons->addWidget(b);
    addressButtons->addStretch();
    QPushButton* refresh = Button("RefreshSB", QStringLiteral("Обновить"), this);
    addressButtons->addWidget(refresh);
    addressLay->addLayout(addressButtons);
    root->addWidget(addressBox, 2);

    // One right governs all the add, edit and delete buttons. The refresh button and the automatic
    // update box stay usable without it.
    const bool full = GetAccess(kStreetsRule) == 2;
    for (QPushButton* b :
        {addCity, editCity, delCity, addStreet, editStreet, delStreet, addAddress, editAddress, delAddress})
        b->setEnabled(full);
    // Gives each grid its blank row before the first fill, so that code reading the current id
    // finds an empty text.
    ClearGrid(fCities);
    ClearGrid(fStreets);
    ClearGrid(fAddresses);

    // The lists below follow the row the user makes current, by a click or by the keys.
    connect(fCities, &TXSGridPro::Click, this, [this] { FillStreetsGrid(-1); });
    connect(fCities, &TXSGridPro::RowKeyed, this, [this] { FillStreetsGrid(-1); });
    // Passes needCheck as true, so choosing the row that was loaded last makes no new request. The
    // refresh button below passes false and reloads regardless of the row and of the automatic
    // update box.
    const auto streetChosen = [this] {
        if (fAutoUpdate->isChecked())
            FillAddressesGrid(true);
    };
    connect(fStreets, &TXSGridPro::Click, this, streetChosen);
    connect(fStreets, &TXSGridPro::RowKeyed, this, streetChosen);
    connect(fStreets, &TXSGridPro::CaptionClick, this, [](TXSGridPro* g, int col) { SortByCaption(g, col); });
    connect(fAddresses, &TXSGridPro::CaptionClick, this, [](TXSGridPro* g, int col) { SortByCaption(g, col); });
    connect(refresh, &QPushButton::clicked, this, [this] { FillAddressesGrid(false); });
    connect(addCity, &QPushButton::clicked, this, &TAddressesForm::AddCityBtnClick);
    connect(editCity, &QPushButton::clicked, this, &TAddressesForm::EditCityBtnClick);
    connect(delCity, &QPushButton::clicked, this, &TAddressesForm::DelCityBtnClick);
}

void TAddressesForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Qt sends a show event each time the window is shown again; only the first one loads the
    // lists, so later ones keep the rows and the selection.
    if (fShown)
        return;
    fShown = true;
    // Must be set before the fill, because FillCitiesGrid falls back on fIdCity when nId matches
    // no row.
    fIdCity = AddressCalls::PreselectedCity();
    FillCitiesGrid(-1);
}

void TAddressesForm::keyPressEvent(QKeyEvent* e)
{
    if (IsSearchKey(e)) {
        // Ctrl+H searches the streets, whichever of the three grids has the focus.
        fSearch->ParGrid = fStreets;
        fSearch->Show();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TAddressesForm::FillCitiesGrid(int nId)
{
    // The row to select is the one with nId or, failing that, the one with fIdCity. The calls in
    // this class pass -1, so the choice falls to the city noted at the first show. If neither is
    // listed, no row is set and the streets are not filled from here.
    int noted = -1;
    {
        // The inner block ends this wait scope before FillStreetsGrid starts its own.
        const TWaitScope wait;
        ClearGrid(fCities);
        Dop().Close();
        AddressCalls::CityList();
        noted = FillFromDop(fCities, {QStringLiteral("Id"), QStringLiteral("Caption")}, QStringLiteral("Id"), nId);
    }
    if (noted < 0 && fIdCity > 0)
        noted = FindIdRow(fCities, kCityId, fIdCity);
    if (noted < 0)
        return;
    fCities->SetRow(noted);
    fCities->SetTopRow(noted);
    // Called directly, so the streets follow the selected city without relying on the grid to
    // report a row set from code.
    FillStreetsGrid(-1);
}

// Reads the hidden id of the current row. The blank row of an empty list gives 0, since toInt of
// an empty text is 0, and the callers take 0 or below as no city.
int TAddressesForm::CurrentCity() const
{
    return fCities->Cells(kCityId, fCities->Row()).toInt();
}

void TAddressesForm::FillStreetsGrid(int nId)
{
    // The old row number means nothing once the streets are replaced. If row 3 was loaded for one
    // city and row 3 is then selected for another, a number left over would make
    // FillAddressesGrid(true) skip the load.
    fLoadedStreetRow = -1;
    ClearGrid(fStreets);
    // The addresses belong to a street of the former list, so they go too, and they stay empty if
    // no street is selected below.
    ClearGrid(fAddresses);
    const int city = CurrentCity();
    if (city <= 0)
        return;
    int noted = -1;
    {
        const TWaitScope wait;
        Dop().Close();
        AddressCalls::CityStreets(city);
        noted = FillFromDop(fStreets,
            {QStringLiteral("Cap"), QStringLiteral("ShortCap"), QStringLiteral("Name"), QStringLiteral("Id")},
            QStringLiteral("Id"), nId);
    }
    // fIdStreet is the caller's street or the one shown last, so refilling the same city comes
    // back to it. For a city without that street no row is set and no addresses are loaded.
    if (noted < 0 && fIdStreet > 0)
        noted = FindIdRow(fStreets, kStreetId, fIdStreet);
    if (noted < 0)
        return;
    fStreets->SetRow(noted);
    fStreets->SetTopRow(noted);
    // With automatic update off the street is only selected; its addresses wait for the refresh
    // button.
    if (fAutoUpdate->isChecked())
        FillAddressesGrid(true);
}

void TAddressesForm::FillAddressesGrid(bool needCheck)
{
    const int row = fStreets->Row();
    const QString id = fStreets->Cells(kStreetId, row);
    // An empty id is the blank row of an empty list. With needCheck a row equal to
    // fLoadedStreetRow is skipped as well, for example when row 2 was loaded last and is current
    // again.
    if (id.isEmpty() || (needCheck && row == fLoadedStreetRow))
        return;
    fLoadedStreetRow = row;
    // Follows the street being shown, so that a later FillStreetsGrid can select it again.
    fIdStreet = id.toInt();
    const TWaitScope wait;
    ClearGrid(fAddresses);
    Dop().Close();
    AddressCalls::StreetAddresses(id);
    // No address is preselected, hence the -1 and the unused result. The street's name from column
    // 0 of its row becomes the leading text, and the four fields fill columns 1 to 4.
    FillFromDop(fAddresses,
        {QStringLiteral("Number"), QStringLiteral("Block"), QStringLiteral("Structure"), QStringLiteral("Id")},
        QStringLiteral("Id"), -1, fStreets->Cells(0, row));
}

void TAddressesForm::WriteCity(const QString& caption)
{
    // Serves both adding and renaming: the caller has closed the dataset and had NewCity or City
    // prepare the row. If the dataset opens empty, nothing is written and the grid is only
    // refreshed.
    TClientDataSet& dop = Dop();
    dop.Open();
    if (!dop.IsEmpty()) {
        dop.Edit();
        dop.FieldByName(QStringLiteral("Caption"))->SetAsString(caption);
        dop.Post();
        // A refused write shows in the refreshed grid, which holds what the server has.
        dop.ApplyUpdates(-1);
    }
    // Closed before the refill, which requests the city list through the same dataset.
    dop.Close();
    FillCitiesGrid(-1);
}

void TAddressesForm::AddCityBtnClick()
{
    TEditCityForm editor(this);
    if (ExecModal(editor, editor.windowTitle()) != mrOk)
        return;
    // NewCity is called only after mrOk, so a cancelled dialog leaves the dataset alone and asks
    // for no new row.
    Dop().Close();
    AddressCalls::NewCity();
    WriteCity(editor.CapEdit->text());
}

void TAddressesForm::EditCityBtnClick()
{
    const int city = CurrentCity();
    if (city <= 0)
        return;
    TEditCityForm editor(this);
    // Column 1 holds the Caption field as FillCitiesGrid loaded it, so the editor starts from the
    // name shown in the grid.
    editor.CapEdit->setText(fCities->Cells(1, fCities->Row()));
    if (ExecModal(editor, editor.windowTitle()) != mrOk)
        return;
    Dop().Close();
    AddressCalls::City(city);
    WriteCity(editor.CapEdit->text());
}

void TAddressesForm::DelCityBtnClick()
{
    const int city = CurrentCity();
    // The id is tested first, so the blank row of an empty list does not raise the question.
    if (city <= 0 || !Request(QStringLiteral("Удаление текущего населенного пункта. Продолжить?"), true, true))
        return;
    // 0 counts as deleted and reloads the grid. Any other result is reported as the city still
    // having streets, and the grid is left as it is.
    if (AddressCalls::DeleteCity(city) == 0)
        FillCitiesGrid(-1);
    else
        Request(
            QStringLiteral("Удаление текущего населенного пункта невозможно по причине наличия улиц!"), true, false);
}

// ------------------------------------------------------------------ city name

TEditCityForm::TEditCityForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TEditCityForm"));
    setWindowTitle(QStringLiteral("Населенный пункт"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Наименование")));
    // Public, so that the caller can preset the name before the dialog runs and read it after it
    // closes.
    CapEdit = new QLineEdit;
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    CapEdit->setMinimumWidth(280);
    v->addWidget(CapEdit);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = Button("OkBtn", QStringLiteral("Готово"), this);
    QPushButton* cancel = Button("CancelBtn", QStringLiteral("Отмена"), this);
    // The callers compare the result with mrOk, so the buttons end the dialog with the mr codes
    // and not through accept() or reject().
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
}

void TEditCityForm::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Qt adds KeypadModifier for the keypad's Enter. It is masked out, or Ctrl with that key would
    // not compare equal to Ctrl alone.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier) {
        done(mrOk);
        return;
    }
    // Handled here because QDialog answers Esc with reject(), whose result is QDialog::Rejected
    // and not mrCancel.
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        done(mrCancel);
        return;
    }
    // Enter alone does not close the dialog.
    if (enter)
        return;
    QDialog::keyPressEvent(e);
}

// ------------------------------------------------------------------ street types

TStreetTypesForm::TStreetTypesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TStreetTypesForm"));
    setWindowTitle(QStringLiteral("Список типов улиц"));
    resize(520, 420);
    auto* v = new QVBoxLayout(this);
    fGrid = BookGrid("SGrid1",
        {QStringLiteral("Полное наименование"), QStringLiteral("Сокращенное наименование"), QStringLiteral("Id")}, 2,
        this);
    // Without a fixed row the types start at row 0. ClearGrid, FillFromDop and SortByCaption take
    // their first row from FixedRows(), so they follow this setting.
    fGrid->SetFixedRows(0);
    v->addWidget(fGrid, 1);
    fSearch = SearchFrame(this);
    v->addWidget(fSearch);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FuncPanel"));
    auto* buttons = new QHBoxLayout(panel);
    const bool full = GetAccess(kStreetsRule) == 2;
    // The types are kept elsewhere; their buttons do nothing here.
    for (const auto& [name, caption] : {std::pair {"AddBtn", QStringLiteral("Добавить")},
             std::pair {"EditBtn", QStringLiteral("Редактировать")}, std::pair {"DelBtn", QStringLiteral("Удалить")}}) {
        QPushButton* b = Button(name, caption, panel);
        b->setEnabled(full);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addWidget(panel);
    connect(fGrid, &TXSGridPro::CaptionClick, this, [](TXSGridPro* g, int col) { SortByCaption(g, col); });
}

void TStreetTypesForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    FillGrid();
    // There is one grid here, so the search frame is bound to it once and keyPressEvent only has
    // to show the frame.
    fSearch->ParGrid = fGrid;
}

void TStreetTypesForm::keyPressEvent(QKeyEvent* e)
{
    if (IsSearchKey(e)) {
        fSearch->Show();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TStreetTypesForm::FillGrid()
{
    const TWaitScope wait;
    ClearGrid(fGrid);
    Dop().Close();
    AddressCalls::StreetTypeList();
    // The fields follow the order of the captions, with Id in the hidden column 2. No row is
    // preselected, so -1 is passed and the result is not used.
    FillFromDop(
        fGrid, {QStringLiteral("Name"), QStringLiteral("Short_Name"), QStringLiteral("Id")}, QStringLiteral("Id"), -1);
}
