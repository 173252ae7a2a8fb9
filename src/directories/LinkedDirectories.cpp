/*
 * Runs windows in which the record chosen in a master list decides what the values list shows.
 * Showing the window or refreshing the master fills the master pane, MasterSelected stores the
 * chosen id in fChosen, and FillValues asks the server for that id's values. Both lists use the
 * same method and differ in the operation code, with each subclass arranging the arguments through
 * Args. Subclasses describe their two panes and hand them to Place before the window is shown.
 */
#include "directories/LinkedDirectories.h"

#include "directories/DirectoryPane.h"
#include "platform/grid/XSGridPro.h"
#include "shell/ClientDataModul.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

TDirColumn Right(const QString& caption, const QString& field, int width = 90)
{
    TDirColumn c = DirColumn(caption, field, TDirColKind::Text, width);
    c.Right = true;
    return c;
}

TDirColumn Fixed(const QString& caption, const QString& field, int decimals, int width = 110)
{
    TDirColumn c = Right(caption, field, width);
    c.Kind = TDirColKind::Number;
    c.Decimals = decimals;
    return c;
}

TDirColumn HiddenId()
{
    return DirColumn(QString(), QStringLiteral("Id"), TDirColKind::Hidden, -1);
}

// A pane leaves the pointer null for a button its declaration does not name, hence the test.
void EnableButton(QAbstractButton* b, bool on)
{
    if (b)
        b->setEnabled(on);
}

} // namespace

TLinkedDirectoryForm::TLinkedDirectoryForm(
    QWidget* owner, const QString& rule, const QString& method, int masterCode, int valuesCode, bool restoreAlways)
    : QDialog(owner), fMethod(method), fMasterCode(masterCode), fValuesCode(valuesCode), fRestoreAlways(restoreAlways)
{
    fAcc = GetAccess(rule) == 2;
}

// Must be called from the subclass constructor, since both panes are null until then and the fills
// and handlers use them.
void TLinkedDirectoryForm::Place(TDirPane* master, TDirPane* values)
{
    Master = master;
    Values = values;
    auto* root = new QHBoxLayout(this);
    root->addWidget(master->Box, 1);
    root->addWidget(values->Box, 2);
    for (TDirPane* p : {master, values})
        for (QAbstractButton* b : {p->Add, p->Edit, p->Delete})
            EnableButton(b, fAcc);
    // The directories are not edited from this client: add, edit and delete do nothing.
    connect(master->Refresh, &QAbstractButton::clicked, this, &TLinkedDirectoryForm::FillMaster);
    connect(values->Refresh, &QAbstractButton::clicked, this, [this] { FillValues(true); });
    master->OnSelect = [this] { MasterSelected(); };
    values->OnSelect = [this] { ValueSelected(); };
}

void TLinkedDirectoryForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Filling starts here and not in the constructor, because Args is virtual and the subclass
    // part does not exist while the base is being built.
    if (!e->spontaneous())
        FillMaster();
}

void TLinkedDirectoryForm::FillMaster()
{
    // The master list hangs on no other record, so 0 goes in place of the chosen id.
    const int n = Master->Fill(Args(0, fMasterCode), fMethod, true);
    if (n == 0) {
        // Nothing to choose: the values stay as they were, out of reach.
        Values->Box->setEnabled(false);
        return;
    }
    Values->Box->setEnabled(true);
    // Fill keeps OnSelect silent, so the values are brought in line by hand.
    MasterSelected();
}

void TLinkedDirectoryForm::MasterSelected()
{
    const int id = Master->CurrentId();
    // Without an id, fChosen and the values list stay as they are; only the buttons that need a
    // record are switched off.
    if (id == 0) {
        EnableButton(Master->Edit, false);
        EnableButton(Master->Delete, false);
        return;
    }
    // Stored first, because FillValues takes the id from fChosen.
    fChosen = id;
    FillValues(false);
    EnableButton(Master->Edit, fAcc);
    EnableButton(Master->Delete, fAcc);
}

void TLinkedDirectoryForm::FillValues(bool setRow)
{
    // With fRestoreAlways false, choosing another master record puts the values on their first
    // row, while their own refresh keeps the row. With it true both keep it: row 4 stays row 4, or
    // becomes the last row of a shorter list.
    Values->Fill(Args(fChosen, fValuesCode), fMethod, setRow || fRestoreAlways);
    // The fill ran no OnSelect, so the buttons are set from the new current row here.
    if (fRestoreAlways)
        ValueSelected();
}

void TLinkedDirectoryForm::ValueSelected()
{
    // Without fRestoreAlways the values' edit and delete buttons keep the state Place gave them.
    if (!fRestoreAlways)
        return;
    const bool on = fAcc && Values->CurrentId() != 0;
    EnableButton(Values->Edit, on);
    EnableButton(Values->Delete, on);
}

// ------------------------------------------------------------------ pipe diameters

TDiamSpravForm::TDiamSpravForm(QWidget* owner)
    : TLinkedDirectoryForm(owner, QStringLiteral("Spravochnik_Diams"), QStringLiteral("UchDiametrs"), 1, 11, true)
{
    setObjectName(QStringLiteral("DiamSpravForm"));
    setWindowTitle(QStringLiteral("Диаметры трубопроводов"));
    resize(980, 460);
    TDirPaneDecl types;
    types.Box = QStringLiteral("Типы трубопроводов");
    types.BoxName = QStringLiteral("TypesGBox");
    types.Grid = QStringLiteral("TypesGrid");
    types.Columns = {DirColumn(QStringLiteral("Наименование"), QStringLiteral("Caption"), TDirColKind::Text, 150),
        DirColumn(QStringLiteral("Максимальная температура"), QStringLiteral("MaxTemp"), TDirColKind::Text, 90),
        DirColumn(QStringLiteral("Примечание"), QStringLiteral("Prim"), TDirColKind::Text, 120), HiddenId()};
    types.Buttons = {QStringLiteral("RefreshTypesBtn"), QStringLiteral("AddTypeBtn"), QStringLiteral("EditTypeBtn"),
        QStringLiteral("DeleteTypeBtn")};
    TDirPaneDecl values;
    values.Box = QStringLiteral("Параметры трубопроводов");
    values.BoxName = QStringLiteral("ParamsGBox");
    values.Grid = QStringLiteral("ValuesGrid");
    values.Columns = {Right(QStringLiteral("Усл-ый проход, мм"), QStringLiteral("DiamU")),
        Right(QStringLiteral("Нар-ый диаметр по изоляции, мм"), QStringLiteral("DiamIsol"), 110),
        Right(QStringLiteral("Нар-ый диаметр, мм"), QStringLiteral("DiamN")),
        Right(QStringLiteral("Внутр-ий диаметр, мм"), QStringLiteral("DiamV")),
        Right(QStringLiteral("Шерох-ть, мм"), QStringLiteral("Sher"), 70),
        Right(QStringLiteral("Тол. стенки, мм"), QStringLiteral("Stenka"), 70),
        Fixed(QStringLiteral("Площадь попер. сечения в свету, м2"), QStringLiteral("Sechenie"), 6, 130), HiddenId()};
    values.Buttons = {QStringLiteral("ParamsRefreshSB"), QStringLiteral("AddParamBtn"), QStringLiteral("EditParamBtn"),
        QStringLiteral("DeleteParamBtn")};
    Place(new TDirPane(types, this), new TDirPane(values, this));
}

TArgs TDiamSpravForm::Args(int chosen, int code) const
{
    // The chosen id goes second and the code last: the values of type 7 are asked for with 7 in
    // second place and 11 at the end.
    return {0, chosen, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, code};
}

// ------------------------------------------------------------------ heat-exchange appliances

TTeploPribForm::TTeploPribForm(QWidget* owner)
    : TLinkedDirectoryForm(
          owner, QStringLiteral("Spravochnik_TeploPribor"), QStringLiteral("TeploPribor"), 1, 11, false)
{
    setObjectName(QStringLiteral("TeploPribForm"));
    setWindowTitle(QStringLiteral("Теплообменные приборы"));
    resize(760, 420);
    TDirPaneDecl pribors;
    pribors.Box = QStringLiteral("Теплообменные приборы");
    pribors.BoxName = QStringLiteral("GroupBox1");
    pribors.Grid = QStringLiteral("PriborsGrid");
    pribors.Columns = {
        DirColumn(QStringLiteral("Наименование"), QStringLiteral("Cap"), TDirColKind::Text, 260), HiddenId()};
    pribors.Buttons = {QStringLiteral("SpRefreshSB"), QStringLiteral("SpeedButton1"), QStringLiteral("SpeedButton2"),
        QStringLiteral("SpeedButton3")};
    TDirPaneDecl values;
    values.Box = QStringLiteral("Список значений");
    values.BoxName = QStringLiteral("GroupBox2");
    values.Grid = QStringLiteral("ValuesGrid");
    values.FirstRow = 0;
    // Captions are empty because the label panel heads this grid: the first label spans Tau1 and
    // Tau2, the second stands over Obem.
    values.Columns = {Right({}, QStringLiteral("Tau1"), 70), Right({}, QStringLiteral("Tau2"), 70),
        Fixed({}, QStringLiteral("Obem"), 2, 150), HiddenId()};
    values.Header = {
        {QStringLiteral("Температурный перепад в системе, °С:"), {QStringLiteral("под."), QStringLiteral("обр.")}},
        {QStringLiteral("Удельная емкость т/о приборов, м<sup>3</sup> ч/ГКал"), {}}};
    values.Buttons = {QStringLiteral("SpeedButton10"), QStringLiteral("SpeedButton4"), QStringLiteral("SpeedButton5"),
        QStringLiteral("SpeedButton6")};
    Place(new TDirPane(pribors, this), new TDirPane(values, this));
}

TArgs TTeploPribForm::Args(int chosen, int code) const
{
    // A shorter list than for the diameters, seven values against twelve, with the id again second
    // and the code last.
    return {0, chosen, QString(), 0, 0, 0, code};
}
