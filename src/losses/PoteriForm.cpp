/*
 * Edits the tables of normative heat losses: the left grid lists the tables, the right one the
 * rows of the chosen table. FillTables loads the list and calls TableChosen, which stores the
 * table's id and kinds and calls FillRows; Layout turns those kinds into the columns, dialog and
 * field order of the rows. Adding and editing share one path over cdsDop: ask in a dialog, close
 * the data set, have the server prepare it, then EditPrepared, write, Apply and refill. That order
 * matters because both grids are filled through the same data set. Deleting is a single server
 * call and a refill.
 */
#include "losses/PoteriForm.h"

#include "directories/DirectoryDecl.h"
#include "losses/EditPotTable.h"
#include "losses/LossesUi.h"
#include "losses/PoteriRowForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kRule = QStringLiteral("Spravochnik_NormTeplPoteri");
// The third argument picks the operation: 10 lists the tables, 12 prepares the one with the given
// id, 13 prepares a new one, 14 deletes.
const QString kList = QStringLiteral("NormUchTeploPoteriList");
// Here the fourth argument is the operation: 1 lists the rows of a table, 2 prepares one for
// editing, 3 prepares a new one, 4 deletes.
const QString kRows = QStringLiteral("NormUchTeploPoteri");

// The fields of the header, as the list's columns 0 and 2 to 11 hold them (column 1 shows the
// laying's caption); "Id" is the last column.
const QStringList kTableFields = {QStringLiteral("Cap"), QStringLiteral("TipProkl"), QStringLiteral("GodMin"),
    QStringLiteral("GodMax"), QStringLiteral("KolChasovMin"), QStringLiteral("KolChasovMax"),
    QStringLiteral("TemperOkrSreda"), QStringLiteral("DopInfo"), QStringLiteral("TipTemper"),
    QStringLiteral("TipTable"), QStringLiteral("TipPoteri"), QStringLiteral("Koef"), QStringLiteral("Id")};
// These are positions in kTableFields and grid columns at once; a field inserted before them
// shifts them.
constexpr int kColTipTemper = 8;
constexpr int kColTipTable = 9;
constexpr int kColTipPoteri = 10;
constexpr int kColKoef = 11;
constexpr int kColId = 12;

TDirColumn Col(const QString& field, int width)
{
    return DirColumn(QString(), field, TDirColKind::Text, width);
}

// The first eight fields are shown with the widths given. The last five are hidden, but their
// cells are still read by TableChosen and EditTable. The 8 in the loop belongs to the number of
// widths: a larger limit would read past the array.
QList<TDirColumn> ListColumns()
{
    const int widths[] = {108, 101, 59, 59, 61, 67, 56, 107};
    QList<TDirColumn> cols;
    for (int i = 0; i < kTableFields.size(); ++i)
        cols << (i < 8 ? Col(kTableFields[i], widths[i])
                       : DirColumn(QString(), kTableFields[i], TDirColKind::Hidden, -1));
    // A laying code outside the five shows nothing.
    cols[1].Kind = TDirColKind::Coded;
    // The grid shows the caption in place of the code, so EditTable has to look the caption up
    // again to get the code back.
    cols[1].Codes = TEditPotTable::LayingCaptions();
    return cols;
}

struct TRowLayout
{
    QStringList Captions;
    // Fields and Written differ in the summed layout alone: the grid shows TempO before PoteriP,
    // while the dialog gives PoteriP first. Mixing them up would store a temperature as a loss.
    QStringList Fields; // as shown
    QStringList Written; // as the dialog's edits give them
    int P; // the layout's code in the prepare calls
};

QToolButton* PictureButton(QWidget* parent, const QString& name, const QString& glyph, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// Both grids and the edits share this one data set, so the edit paths close it before the server
// prepares something new.
TClientDataSet& Dop()
{
    return *RequireDataModule()->cdsDop;
}

// Applies the one row of cdsDop; false with the server's reason told when it was refused.
bool Apply(QWidget* owner)
{
    TClientDataSet& dop = Dop();
    // Posting puts the row among the changes that ApplyUpdates sends. Exceptions are not caught
    // here, unlike in ApplyRowFailed, and reach the caller.
    dop.Post();
    const bool written = dop.ApplyUpdates(-1) < 1;
    QString why;
    if (!written && !dop.LastApplyErrors().isEmpty())
        why = dop.LastApplyErrors().first().Message;
    // Closed after success and refusal alike, once the server's reason has been copied out.
    dop.Close();
    if (!written)
        ShowMessageBox(
            QStringLiteral("Изменения не сохранены: %1").arg(why.isEmpty() ? QStringLiteral("ошибка записи") : why),
            owner);
    return written;
}

// cdsDop opened on what the server prepared, in editing: its row, or a new one when it has none.
void EditPrepared()
{
    TClientDataSet& dop = Dop();
    dop.Open();
    if (dop.IsEmpty())
        dop.Append();
    else
        dop.Edit();
}

} // namespace

TPoteriForm::TPoteriForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PoteriForm"));
    setWindowTitle(QStringLiteral("Нормативные тепловые потери на трубопроводах"));
    resize(1180, 520);
    // Any other access value hides the six editing buttons below.
    const bool full = GetAccess(kRule) == 2;

    auto* root = new QHBoxLayout(this);
    auto* left = new QGroupBox(QStringLiteral("Список таблиц тепловых потерь"), this);
    left->setObjectName(QStringLiteral("LeftBox"));
    auto* lv = new QVBoxLayout(left);
    auto* bar = new QHBoxLayout;
    QPushButton* add = Button(
        left, QStringLiteral("SpeedButton4"), QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"));
    QPushButton* edit = Button(left, QStringLiteral("SpeedButton5"), QStringLiteral("Редактировать"),
        QStringLiteral("Редактировать текущую запись"));
    QPushButton* del = Button(
        left, QStringLiteral("SpeedButton6"), QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"));
    QPushButton* refresh = Button(left, QStringLiteral("SpeedButton10"), QStringLiteral("Обновить"),
        QStringLiteral("Обновить содержимое таблицы"));
    QPushButton* periods = Button(left, QStringLiteral("PeriodsBtn"), QStringLiteral("Периоды"),
        QStringLiteral("Открыть форму редактирования периодов закладки трубопроводов"));
    for (QPushButton* b : {add, edit, del, refresh, periods})
        bar->addWidget(b);
    bar->addStretch();
    lv->addLayout(bar);
    // The captions are labels above the grid, with "Период закладки" spanning columns 2 and 3 over
    // its own "с" and "по". The grid itself has no caption row, so its first table is row 0,
    // whereas PoteriGrid keeps captions in row 0 and data from row 1.
    auto* header = new QGridLayout;
    const auto label = [&](const QString& t, int row, int col, int rowSpan = 1, int colSpan = 1) {
        auto* l = new QLabel(t, left);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        header->addWidget(l, row, col, rowSpan, colSpan);
    };
    label(QStringLiteral("Наименование"), 0, 0, 2);
    label(QStringLiteral("Тип прокладки"), 0, 1, 2);
    label(QStringLiteral("Период закладки"), 0, 2, 1, 2);
    label(QStringLiteral("с"), 1, 2);
    label(QStringLiteral("по"), 1, 3);
    label(QStringLiteral("Продолжительность работы системы, час"), 0, 4, 1, 2);
    label(QStringLiteral("с"), 1, 4);
    label(QStringLiteral("по"), 1, 5);
    label(QStringLiteral("Темпер. окруж-й среды, °С"), 0, 6, 2);
    label(QStringLiteral("Доп. инфо"), 0, 7, 2);
    lv->addLayout(header);
    TablesGrid = new TXSGridPro(left);
    TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    SetUpDirectoryGrid(*TablesGrid, ListColumns(), 0, false, false);
    lv->addWidget(TablesGrid, 1);
    root->addWidget(left, 5);

    RightBox = new QGroupBox(QStringLiteral("Удельные тепловые потери текущей таблицы"), this);
    RightBox->setObjectName(QStringLiteral("RightBox"));
    auto* rv = new QVBoxLayout(RightBox);
    auto* rbar = new QHBoxLayout;
    QToolButton* addRow = PictureButton(
        RightBox, QStringLiteral("SpeedButton7"), QStringLiteral("+"), QStringLiteral("Добавить новую запись"));
    QToolButton* editRow = PictureButton(
        RightBox, QStringLiteral("SpeedButton8"), QStringLiteral("✎"), QStringLiteral("Редактировать текущую запись"));
    QToolButton* delRow = PictureButton(
        RightBox, QStringLiteral("SpeedButton9"), QStringLiteral("✕"), QStringLiteral("Удалить текущую запись"));
    QToolButton* refreshRows = PictureButton(
        RightBox, QStringLiteral("TPRefreshSB"), QStringLiteral("⟳"), QStringLiteral("Обновить содержимое таблицы"));
    for (QToolButton* b : {addRow, editRow, delRow, refreshRows})
        rbar->addWidget(b);
    rbar->addStretch();
    rv->addLayout(rbar);
    PoteriGrid = new TXSGridPro(RightBox);
    PoteriGrid->setObjectName(QStringLiteral("PoteriGrid"));
    PoteriGrid->SetGridOptions(PoteriGrid->GridOptions() | goRowSelect);
    rv->addWidget(PoteriGrid, 1);
    root->addWidget(RightBox, 4);
    // Gives the right grid its blank state until a table is chosen.
    EmptyRows();

    // Without full access the user only looks and refreshes.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*> {add, edit, del, addRow, editRow, delRow})
        b->setVisible(full);
    connect(add, &QPushButton::clicked, this, &TPoteriForm::AddTable);
    connect(edit, &QPushButton::clicked, this, &TPoteriForm::EditTable);
    connect(del, &QPushButton::clicked, this, &TPoteriForm::DeleteTable);
    connect(refresh, &QPushButton::clicked, this, [this] { FillTables(false); });
    connect(periods, &QPushButton::clicked, this, [this] {
        // The unique_ptr deletes the window after the modal run, although this form is passed as
        // its owner. A null result, or a window that is not a dialog, fails the cast and ends in
        // the message.
        std::unique_ptr<QWidget> w(Service<IMainWindowFactory>().CreateWindow(QStringLiteral("TPeriodSetForm"), this));
        if (auto* d = qobject_cast<QDialog*>(w.get()))
            ExecModal(*d, d->windowTitle());
        else
            SayWindowNotAvailable();
    });
    connect(addRow, &QToolButton::clicked, this, &TPoteriForm::AddRow);
    connect(editRow, &QToolButton::clicked, this, &TPoteriForm::EditRow);
    connect(delRow, &QToolButton::clicked, this, &TPoteriForm::DeleteRow);
    connect(refreshRows, &QToolButton::clicked, this, [this] { FillRows(false); });
    // Filling the grid can move the current row too; the flag keeps such moves from loading rows
    // for tables the user did not pick.
    connect(TablesGrid->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!fFilling)
            TableChosen();
    });
    // Comes after resize, since centring uses the window's size.
    CentreOnMonitor(this, ParamSet.WindMonitors.Poteri);
}

void TPoteriForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore from minimised, and
    // leaves the grids as they are. A show made by the program reloads them.
    if (!e->spontaneous())
        FillTables(false);
}

void TPoteriForm::FillTables(bool keepRow)
{
    const int remembered = TablesGrid->Row();
    // The flag has to drop on every way out, the throwing one included; left set, it would make
    // later row changes load nothing.
    fFilling = true;
    int n = 0;
    try {
        n = FillDirectoryGrid(
            *TablesGrid, 0, ListColumns(), Dop(), kList, {0, 0, 10, TArg(TRemoteValue::Bool16(true))});
    } catch (...) {
        fFilling = false;
        throw;
    }
    // With no tables, the right side is blanked and disabled, which also keeps its buttons from
    // acting on the id of the table chosen before.
    if (n == 0) {
        fFilling = false;
        EmptyRows();
        RightBox->setEnabled(false);
        return;
    }
    RightBox->setEnabled(true);
    // What is remembered is a row number, not an id: after a deletion the same position may hold
    // another table. Row 0 needs no restoring, being the fallback anyway.
    if (keepRow && remembered > 0)
        RestoreDirectoryRow(*TablesGrid, remembered);
    else
        TablesGrid->SetRow(0);
    // The row changes above were ignored, so TableChosen is called by hand. This loads the rows
    // once, even if the current row ends up where it was.
    fFilling = false;
    if (!TablesGrid->Cells(kColId, TablesGrid->Row()).isEmpty())
        TableChosen();
}

void TPoteriForm::TableChosen()
{
    const int row = TablesGrid->Row();
    const QString id = TablesGrid->Cells(kColId, row);
    // Without an id, the three members below and the right grid stay as they were.
    if (id.isEmpty())
        return;
    fTable = id.toInt();
    fLossKind = TablesGrid->Cells(kColTipPoteri, row).toInt();
    fTableKind = TablesGrid->Cells(kColTipTable, row).toInt();
    FillRows(false);
}

TPoteriForm::TLayout TPoteriForm::Layout() const
{
    // A one-pipe table has separate losses only.
    if (fTableKind == 0)
        return TLayout::OnePipe;
    // Table kind 1 with loss kind 0 gives Summed, and 1 with 1 gives TwoPipes. The result is cast
    // to an index for RowLayout and RowDialog, so the enum must keep one pipe at 0, two pipes at 1
    // and summed at 2.
    return fLossKind == 0 ? TLayout::Summed : TLayout::TwoPipes;
}

namespace {

// The index must be 0, 1 or 2. The table is built at the first call and lives until the program
// ends, so a reference to an entry stays valid while a dialog is open.
const TRowLayout& RowLayout(int layout)
{
    static const TRowLayout layouts[] = {
        {{QStringLiteral("Диаметр, мм"), QStringLiteral("Внутр. диаметр, мм"), QStringLiteral("Темп., °С"),
             QStringLiteral("Т/потери, ккал/(м*ч)")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("Temp"), QStringLiteral("Poteri")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("Temp"), QStringLiteral("Poteri")}, 0},
        {{QStringLiteral("Диаметр, мм"), QStringLiteral("Внутр. диаметр, мм"), QStringLiteral("Темп. под., °С"),
             QStringLiteral("Т/потери под., ккал/(м*ч)"), QStringLiteral("Темп. обр., °С"),
             QStringLiteral("Т/потери обр., ккал/(м*ч)")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("TempP"), QStringLiteral("PoteriP"),
                QStringLiteral("TempO"), QStringLiteral("PoteriO")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("TempP"), QStringLiteral("PoteriP"),
                QStringLiteral("TempO"), QStringLiteral("PoteriO")},
            1},
        {{QStringLiteral("Диаметр, мм"), QStringLiteral("Внутр. диаметр, мм"), QStringLiteral("Темп. под., °С"),
             QStringLiteral("Темп. обр., °С"), QStringLiteral("Т/потери сумм., ккал/(м*ч)")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("TempP"), QStringLiteral("TempO"),
                QStringLiteral("PoteriP")},
            {QStringLiteral("Diam"), QStringLiteral("DiamVn"), QStringLiteral("TempP"), QStringLiteral("PoteriP"),
                QStringLiteral("TempO")},
            1}};
    return layouts[layout];
}

} // namespace

// Leaves one blank column with a caption row and one blank row. The single column is also a sign:
// EditRow and DeleteRow take fewer than two columns to mean that there is no row to work on.
void TPoteriForm::EmptyRows()
{
    PoteriGrid->SetColCount(1);
    PoteriGrid->SetCaptions({QString()});
    PoteriGrid->SetRowCount(2);
    PoteriGrid->SetCells(0, 1, QString());
}

void TPoteriForm::FillRows(bool keepRow)
{
    // Read before EmptyRows, which shrinks the grid and can move the current row.
    const int remembered = PoteriGrid->Row();
    EmptyRows();
    const TRowLayout& l = RowLayout(static_cast<int>(Layout()));
    QList<TDirColumn> cols;
    // The width is shared equally, with 20 as the least. A viewport of 507 gives (507 - 27) / 4 =
    // 120 for the four columns of one pipe and 80 for the six of two pipes.
    const int width = std::max(20, (PoteriGrid->Grid->viewport()->width() - 27) / int(l.Fields.size()));
    for (int i = 0; i < l.Fields.size(); ++i)
        cols << DirColumn(l.Captions[i], l.Fields[i], TDirColKind::Text, width);
    // Id must stay the last column, since EditRow and DeleteRow look for it at ColCount() - 1.
    cols << DirColumn(QString(), QStringLiteral("Id"), TDirColKind::Hidden, -1);
    SetUpDirectoryGrid(*PoteriGrid, cols, 1, true, false);
    FillDirectoryGrid(*PoteriGrid, 1, cols, Dop(), kRows, {0, fTable, fTableKind, 1});
    Dop().Close();
    if (keepRow && remembered > 0)
        RestoreDirectoryRow(*PoteriGrid, remembered);
}

// Needs cdsDop open with a row in editing, as EditPrepared leaves it. The combo boxes are stored
// by position, so the order of their entries is the stored code; reordering them would change the
// meaning of saved tables.
void TPoteriForm::WriteTable(const TEditPotTable& d)
{
    TClientDataSet& dop = Dop();
    const auto set = [&](const QString& field, const QString& text) { dop.FieldByName(field)->SetAsString(text); };
    set(QStringLiteral("Cap"), d.NameEdit->text());
    dop.FieldByName(QStringLiteral("TipProkl"))->SetAsInteger(d.ProklTipCB->currentIndex());
    set(QStringLiteral("GodMin"), d.FPeriodEdit->text().trimmed());
    set(QStringLiteral("GodMax"), d.LPeriodEdit->text().trimmed());
    set(QStringLiteral("KolChasovMin"), d.ChasovMinEdit->text().trimmed());
    set(QStringLiteral("KolChasovMax"), d.ChasovMaxEdit->text().trimmed());
    // A parsed number goes in as a number, so either separator works. Other text, blank included,
    // is handed to the field as it stands.
    if (double t = 0; ReadBoxNumber(d.OkrTempEdit->text(), t))
        dop.FieldByName(QStringLiteral("TemperOkrSreda"))->SetAsFloat(t);
    else
        set(QStringLiteral("TemperOkrSreda"), d.OkrTempEdit->text());
    set(QStringLiteral("DopInfo"), d.DopInfoEdit->text());
    dop.FieldByName(QStringLiteral("TipTemper"))->SetAsInteger(d.TipTemperCB->currentIndex());
    dop.FieldByName(QStringLiteral("TipTable"))->SetAsInteger(d.TipTableCB->currentIndex());
    dop.FieldByName(QStringLiteral("TipPoteri"))->SetAsInteger(d.TipPoteriCB->currentIndex());
    // The coefficient is a number, whichever separator it was typed with (the dialog checked it).
    double koef = 0;
    // If the text is not a number, koef keeps its 0.
    ReadBoxNumber(d.KoefEdit->text(), koef);
    dop.FieldByName(QStringLiteral("Koef"))->SetAsFloat(koef);
}

void TPoteriForm::AddTable()
{
    TEditPotTable d(this);
    // The dialog comes before any server call, so backing out leaves cdsDop and the server
    // untouched. It confirms with mrYes, not with the mrOk of the regime dialog.
    if (ExecModal(d, d.windowTitle()) != mrYes)
        return;
    Dop().Close();
    RequireDataModule()->SConnection1->Call(kList, {0, 0, 13, TArg(TRemoteValue::Bool16(false))});
    EditPrepared();
    WriteTable(d);
    Apply(this);
    // Runs after a refusal too, so the list shows what the server holds.
    FillTables(true);
}

void TPoteriForm::EditTable()
{
    const int row = TablesGrid->Row();
    const QString id = TablesGrid->Cells(kColId, row);
    if (id.isEmpty())
        return;
    TEditPotTable d(this);
    d.NameEdit->setText(TablesGrid->Cells(0, row));
    // A laying that none of the five captions names leaves the list as it is.
    if (const int laying = TEditPotTable::LayingCaptions().indexOf(TablesGrid->Cells(1, row)); laying >= 0)
        d.ProklTipCB->setCurrentIndex(laying);
    d.FPeriodEdit->setText(TablesGrid->Cells(2, row));
    d.LPeriodEdit->setText(TablesGrid->Cells(3, row));
    d.ChasovMinEdit->setText(TablesGrid->Cells(4, row));
    d.ChasovMaxEdit->setText(TablesGrid->Cells(5, row));
    d.OkrTempEdit->setText(TablesGrid->Cells(6, row));
    d.DopInfoEdit->setText(TablesGrid->Cells(7, row));
    // An empty cell converts to 0 and selects the first entry; the two boxes below behave the
    // same.
    d.TipTemperCB->setCurrentIndex(TablesGrid->Cells(kColTipTemper, row).toInt());
    d.TipTableCB->setCurrentIndex(TablesGrid->Cells(kColTipTable, row).toInt());
    d.TipPoteriCB->setCurrentIndex(TablesGrid->Cells(kColTipPoteri, row).toInt());
    d.KoefEdit->setText(TablesGrid->Cells(kColKoef, row));
    // A table keeps its kind.
    d.TipTableCB->setEnabled(false);
    if (ExecModal(d, d.windowTitle()) != mrYes)
        return;
    Dop().Close();
    RequireDataModule()->SConnection1->Call(kList, {id.toInt(), 0, 12, TArg(TRemoteValue::Bool16(false))});
    EditPrepared();
    // WriteTable also reads the disabled kind box, so the table's kind is written back as it was
    // loaded.
    WriteTable(d);
    Apply(this);
    FillTables(true);
}

void TPoteriForm::DeleteTable()
{
    // The id is checked before the question, so nothing is asked when no table is selected.
    const QString id = TablesGrid->Cells(kColId, TablesGrid->Row());
    if (id.isEmpty())
        return;
    if (!Request(QStringLiteral("Удаление текущей таблицы. Продолжить?"), true, true))
        return;
    RequireDataModule()->SConnection1->Call(kList, {id.toInt(), 0, 14, TArg(TRemoteValue::Bool16(true))});
    FillTables(true);
}

void TPoteriForm::WriteRow(const QList<double>& values)
{
    // The values must come in the order of Written. In the summed layout, 100, 96, 95, 40, 70
    // stores 95 in TempP, 40 in PoteriP and 70 in TempO.
    const TRowLayout& l = RowLayout(static_cast<int>(Layout()));
    TClientDataSet& dop = Dop();
    // A new row stores 0 for the values its layout does not have.
    for (const char* f : {"Diam", "DiamVn", "Temp", "Poteri", "TempP", "PoteriP", "TempO", "PoteriO"})
        if (TField* field = dop.FindField(QLatin1String(f)); field && field->IsNull())
            field->SetAsFloat(0);
    // Stops at the shorter list, so a dialog with fewer values leaves the remaining fields as they
    // are.
    for (int i = 0; i < l.Written.size() && i < values.size(); ++i)
        dop.FieldByName(l.Written[i])->SetAsFloat(values[i]);
}

namespace {

// The row dialog of the layout: one pipe, two pipes, or two pipes with one summed loss.
std::unique_ptr<TPoteriRowForm> RowDialog(int layout, QWidget* owner)
{
    if (layout == 0)
        return std::make_unique<TOdnoPoteriForm>(owner);
    auto d = std::make_unique<TDvuPoteriForm>(owner);
    // Summed tables use the two-pipe dialog, switched over here before it is shown.
    if (layout == 2)
        d->SetSummed();
    return d;
}

} // namespace

void TPoteriForm::AddRow()
{
    const int layout = static_cast<int>(Layout());
    std::unique_ptr<TPoteriRowForm> d = RowDialog(layout, this);
    d->setWindowTitle(QStringLiteral("Новая запись"));
    if (ExecModal(*d, d->windowTitle()) != mrYes)
        return;
    Dop().Close();
    // P is 0 for one pipe and 1 for both two-pipe layouts. The row id is 0, as the new row has
    // none yet.
    RequireDataModule()->SConnection1->Call(kRows, {0, fTable, RowLayout(layout).P, 3});
    EditPrepared();
    WriteRow(d->Values());
    Apply(this);
    FillRows(true);
}

void TPoteriForm::EditRow()
{
    const int row = PoteriGrid->Row();
    const int idCol = PoteriGrid->ColCount() - 1;
    const QString id = PoteriGrid->Cells(idCol, row);
    // An idCol of 0 means the single blank column left by EmptyRows, not an Id column.
    if (id.isEmpty() || idCol < 1)
        return;
    const int layout = static_cast<int>(Layout());
    const TRowLayout& l = RowLayout(layout);
    std::unique_ptr<TPoteriRowForm> d = RowDialog(layout, this);
    d->setWindowTitle(QStringLiteral("Редактирование записи"));
    // The edits in the order the dialog writes them, from the columns that show those fields.
    const QList<QLineEdit*> edits = d->Edits();
    // In the summed layout edit 3 is PoteriP, which Fields has at index 4, so it is filled from
    // grid column 4, while edit 4 takes TempO from column 3. Copying by equal index would swap the
    // two.
    for (int i = 0; i < edits.size() && i < l.Written.size(); ++i)
        edits[i]->setText(PoteriGrid->Cells(int(l.Fields.indexOf(l.Written[i])), row));
    if (ExecModal(*d, d->windowTitle()) != mrYes)
        return;
    Dop().Close();
    RequireDataModule()->SConnection1->Call(kRows, {id, fTable, l.P, 2});
    EditPrepared();
    // The dialog is closed but still alive here, so its values can be read after the server has
    // prepared the row.
    WriteRow(d->Values());
    Apply(this);
    FillRows(true);
}

void TPoteriForm::DeleteRow()
{
    const QString id = PoteriGrid->Cells(PoteriGrid->ColCount() - 1, PoteriGrid->Row());
    if (id.isEmpty() || PoteriGrid->ColCount() < 2)
        return;
    if (!Request(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    // Passes the table's own kind, as the listing in FillRows does, where AddRow and EditRow pass
    // the layout's P.
    RequireDataModule()->SConnection1->Call(kRows, {id, fTable, fTableKind, 4});
    FillRows(true);
}
