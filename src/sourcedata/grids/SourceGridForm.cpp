/*
 * One grid window serves several kinds of scheme element: a declaration from a static table gives
 * its titles, key fields, element type and options, and SetTableType adds the columns. FillGrid
 * then asks the server for each contour or source in turn, builds a two-level tree of groups and
 * data rows in the model, and ends it with a totals row. An edit runs from the cell editor through
 * StoreEdit to CellEdited, which writes one row or all marked rows, a record at a time. Filling
 * and writing share the data module's cdsDop, so each use closes it before asking for something
 * else. The old cell value and the count of marked rows are kept in the form between calls.
 */
#include "sourcedata/grids/SourceGridForm.h"

#include "platform/grid/SearchVST.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/HeaderFit.h"
#include "platform/ui/PaintedText.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"
#include "sourcedata/grids/IshCellEditor.h"
#include "sourcedata/grids/IshExport.h"
#include "sourcedata/grids/SourcePrints.h"
#include "sourcedata/grids/SourceWindowParts.h"
#include "sourcedata/model/ColTables.h"
#include "sourcedata/model/GroupLists.h"
#include "sourcedata/model/SourceCalls.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kNoSource = QStringLiteral("Не выбран активный источник!");
const QString kSaveProblem = QStringLiteral("Проблемы сохранения значения!");
const QString kWriteError = QStringLiteral("Ошибка записи - возможно введенное значение некорректно!");
const QString kAllMarked =
    QStringLiteral("Изменение для ВСЕХ выделенных элементов. Продолжить? (Ответ \"Нет\" - изменение только в текущем)");

// Ties a table type to the window title shown for it; the caption is a UTF-8 literal and has to be
// read with fromUtf8.
struct TKindCaption
{
    int Kind;
    const char* Caption;
};
// Searched from the top by SourceKindCaption, so the order carries no meaning but a Kind listed
// twice would show only its first caption.
const TKindCaption kKindCaptions[] = {{0, "Исходные данные - Потребители - Независимая система отопления"},
    {1, "Исходные данные - Потребители - Зависимая система отопления"},
    {2, "Исходные данные - Потребители - ГВС параллельная"},
    {3, "Исходные данные - Потребители - ГВС 2-ступ. смешанная"}, {4, "Исходные данные - Потребители - ГВС открытая"},
    {5, "Исходные данные - Потребители - ГВС 2-ступ. послед. + ЗСО"},
    {7, "Исходные данные - Потребители - Вентиляция НВ"}, {8, "Исходные данные - Потребители - Вентиляция ВВ"},
    {9, "Исходные данные - Потребители - ГВС 1-ступ. пред. + ЗСО"}, {12, "Исходные данные - Потребители - ХВС"},
    {13, "Исходные данные - Потребители"}, {1000, "Исходные данные - Потребители - Строения"},
    {11, "Исходные данные - ЦТП - Независимая система отопления"},
    {10, "Исходные данные - ЦТП - Зависимая система отопления"}, {20, "Исходные данные - ЦТП - ГВС параллельная"},
    {30, "Исходные данные - ЦТП - ГВС 2-ступ. смешанная"}, {40, "Исходные данные - ЦТП - ГВС открытая"},
    {50, "Исходные данные - ЦТП - ГВС 2-ступ. послед. + ЗСО"}, {70, "Исходные данные - ЦТП - Вентиляция НВ"},
    {80, "Исходные данные - ЦТП - Вентиляция ВВ"}, {90, "Исходные данные - ЦТП - ГВС 1-ступ. пред. + ЗСО"}};

} // namespace

// The list is built at the first call and lives until the program ends, so references and pointers
// to its entries may be kept.
const std::vector<TSourceGridDecl>& SourceGridDecls()
{
    using D = TSourceGridDecl;
    // The number after the two key fields is the first column read from a field; columns before it
    // get a composed text. With 2, columns 0 and 1 are the node captions and loading starts at
    // column 2; with 0, every column is loaded.
    static const std::vector<TSourceGridDecl> decls = {
        {"TSourcePotrNewForm", "Ведомир - Исходные данные - Потребители", D::Address, "PotrId", "IdSys", 1, obPotr,
            true, true, D::KindCaption, nullptr, false, "Исходные данные - Потребители"},
        {"TSourceCTPNewForm", "Ведомир - Исходные данные - ЦТП", D::PotrCod, "PotrId", "IdSys", 1, obCTP, true, false,
            D::KindCaption, nullptr, false, "Исходные данные - ЦТП"},
        {"TSourceUchForm", "Ведомир - Исходные данные - Трубопроводы", D::Nodes, "Id2D", "Id2D", 2, obTruba, true,
            false, D::PipelineCaption, nullptr, true, "Исходные данные - Трубопроводы"},
        {"TSourceProklForm", "Ведомир - Исходные данные - Прокладка", D::Nodes, "IdPipe", "IdPipe", 2, obTruba, true,
            false, D::DesignOnly, nullptr, false, nullptr},
        {"TSourceTKForm", "Ведомир - Исходные данные - Тепловые камеры", D::ColumnField, "ElId", "ElId", 0, obTKam,
            false, false, D::FixedCaption, "Исходные данные - Тепловые камеры", false, nullptr},
        {"TSourceRegulForm", "Ведомир - Исходные данные - Регуляторы", D::ColumnField, "Id", "Id", 0, obRegul, true,
            true, D::FixedCaption, "Исходные данные - Регуляторы", false, "Исходные данные - Регуляторы"},
        {"TSourceZadForm", "Ведомир - Исходные данные - Запорная арматура", D::ColumnField, "Id", "Id", 0, obZad, true,
            true, D::DesignOnly, nullptr, false, nullptr},
    };
    return decls;
}

// Gives null for a class name that is not in the table, so the caller has to test the result. The
// comparison is exact, case included.
const TSourceGridDecl* FindSourceGridDecl(const QString& className)
{
    for (const TSourceGridDecl& d : SourceGridDecls())
        if (className == QLatin1String(d.ClassName))
            return &d;
    return nullptr;
}

// An unlisted kind gives an empty string, not an error; SetCaptionForKind takes that as the sign
// to fall back on the declaration's title.
QString SourceKindCaption(int kind)
{
    for (const TKindCaption& k : kKindCaptions)
        if (k.Kind == kind)
            return QString::fromUtf8(k.Caption);
    return {};
}

// Leaves the window without columns: until SetTableType has been called, FillGrid returns at once.
TSourceGridForm::TSourceGridForm(const TSourceGridDecl& decl, QWidget* owner) : QWidget(owner), fDecl(decl)
{
    // The object name is the class name without its leading T, so "TSourceUchForm" becomes
    // "SourceUchForm".
    setObjectName(QString::fromLatin1(decl.ClassName).mid(1));
    setWindowTitle(QString::fromUtf8(decl.DesignCaption));
    BuildUi();
    PlaceSourceWindow(*this);
}

TSourceGridForm::~TSourceGridForm() = default;

// The order matters in places: the header and the model are set on the tree before anything is
// configured on or connected to them, and the signals are connected last, so that setting up the
// controls starts no fill or sort.
void TSourceGridForm::BuildUi()
{
    resize(900, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The buttons wrap on to a second row in a narrow window (one tiled beside another) rather
    // than cutting their captions.
    auto* buttons = new TFlowLayout;
    layout->addLayout(buttons);
    RefreshBtn =
        SourceButton(this, "RefreshBtn", QStringLiteral("обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = SourceButton(this, "ShowSelBtn", QStringLiteral("выделенные"),
        QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    ShowBtn =
        SourceButton(this, "ShowBtn", QStringLiteral("показать"), QStringLiteral("Показать на схеме текущий участок"));
    GoKonturSB =
        SourceButton(this, "GoKonturSB", QStringLiteral("в контур"), QStringLiteral("Перейти в контур элемента"));
    SetSelectValuesBtn = SourceButton(this, "SetSelectValuesBtn", QStringLiteral("для отмеченных"),
        QStringLiteral("Произвести изменения текущего параметра для всех выделенных строк"), true);
    AllSelectedBtn = SourceButton(this, "AllSelectedBtn", QStringLiteral("отметить равные"),
        QStringLiteral("Выделить все записи со значением параметров равным текущему"));
    UnSelInTablSB = SourceButton(
        this, "UnSelInTablSB", QStringLiteral("снять отметки"), QStringLiteral("Снять выделение со всех строк"));
    SelAllObjects = SourceButton(
        this, "SelAllObjects", QStringLiteral("на схему"), QStringLiteral("Выделить отмеченные записи на схеме"));
    UnselSB = SourceButton(
        this, "UnselSB", QStringLiteral("снять на схеме"), QStringLiteral("Снять выделение объектов со схемы"));
    for (QToolButton* b : {RefreshBtn, ShowSelBtn, ShowBtn, GoKonturSB, SetSelectValuesBtn, AllSelectedBtn,
             UnSelInTablSB, SelAllObjects, UnselSB})
        buttons->addWidget(b);
    // The area's choice, the switches and the output in a row of their own: one row of all would
    // be wider than a laptop's screen.
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* area = new QGroupBox(QStringLiteral("Область сбора"), this);
    area->setObjectName(QStringLiteral("AreaRG"));
    auto* areaLayout = new QHBoxLayout(area);
    KonturRB = new QRadioButton(QStringLiteral("контур"), area);
    IstokRB = new QRadioButton(QStringLiteral("источник"), area);
    KonturRB->setChecked(true);
    areaLayout->addWidget(KonturRB);
    areaLayout->addWidget(IstokRB);
    // Where the area cannot be chosen the group is only hidden; its radio buttons still exist,
    // with the contour one checked, so code may read them in any window.
    area->setVisible(fDecl.AreaChoice);
    bar->addWidget(area);
    // Without a choice of area the rows are always gathered by contour, so the two switches can
    // name contours; otherwise their captions must suit sources as well.
    const bool tk = !fDecl.AreaChoice;
    SubKontursCBox = new QCheckBox(tk ? QStringLiteral("Вложенные контура") : QStringLiteral("питаемые"), this);
    SubKontursCBox->setObjectName(QStringLiteral("SubKontursCBox"));
    EmptyKontursCBox = new QCheckBox(tk ? QStringLiteral("Пустые контура") : QStringLiteral("пустые"), this);
    EmptyKontursCBox->setObjectName(QStringLiteral("EmptyKontursCBox"));
    bar->addWidget(SubKontursCBox);
    bar->addWidget(EmptyKontursCBox);
    ExcelBtn = SourceButton(
        this, "ExcelBtn", QStringLiteral("экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = SourceButton(this, "PrintBtn", QStringLiteral("печать"), QStringLiteral("Распечатать данные"));
    bar->addWidget(ExcelBtn);
    bar->addWidget(PrintBtn);
    bar->addStretch();

    IshVST = new QTreeView(this);
    IshVST->setObjectName(QStringLiteral("IshVST"));
    // The designed column widths were drawn for a narrower screen font: a caption too wide for
    // its column takes a smaller size, down to the least the result tables use.
    IshVST->setHeader(new TFitHeader(IshVST, kLeastReadableSize));
    IshVST->setModel(&fModel);
    // Focus is by cell, not by row: editing, the old-value snapshot and the marking of equal rows
    // all depend on the current column.
    IshVST->setSelectionBehavior(QAbstractItemView::SelectItems);
    IshVST->setSelectionMode(QAbstractItemView::SingleSelection);
    IshVST->setUniformRowHeights(true);
    IshVST->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    IshVST->setContextMenuPolicy(Qt::CustomContextMenu);
    // These settings belong to the header object, so they have to follow setHeader; made earlier,
    // they would be lost with the header it replaces.
    IshVST->header()->setSectionsMovable(false);
    IshVST->header()->setSortIndicatorShown(true);
    IshVST->header()->setSectionsClickable(true);
    // No sort column yet, ascending: a fill sorts by the first column.
    IshVST->header()->setSortIndicator(-1, Qt::AscendingOrder);
    IshVST->header()->setMinimumHeight(55);
    IshVST->header()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The focused cell in the grids' colour (0x00D7FF9F as the colour table gives it).
    QPalette palette = IshVST->palette();
    palette.setColor(QPalette::Highlight, QColor(0x9F, 0xFF, 0xD7));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    IshVST->setPalette(palette);
    // The delegate hands a finished edit to StoreEdit, so parsing, the write to the server and the
    // restoring of a refused value stay in the form.
    fEditor = new TIshCellEditor(
        fModel, [this](const QModelIndex& i, const QVariant& v, const QString& s) { StoreEdit(i, v, s); }, IshVST);
    IshVST->setItemDelegate(fEditor);
    // The tree's keys are seen here before the tree handles them, which lets eventFilter replace
    // its use of Enter and the left and right arrows.
    IshVST->installEventFilter(this);
    layout->addWidget(IshVST, 1);

    SearchVSTFrame = new TSearchVSTFrame(this);
    SearchVSTFrame->setObjectName(QStringLiteral("SearchVSTFrame"));
    layout->addWidget(SearchVSTFrame);

    layout->addWidget(SourceStatusBar(this, StatusPanels));
    if (fDecl.Pipes)
        StatusPanels[1]->setText(QStringLiteral("Тип участка"));

    connect(RefreshBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    // Switching the filter needs a full refill, because FillRows drops unselected elements while
    // reading and never puts them in the model.
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowBtnClick(); });
    connect(GoKonturSB, &QToolButton::clicked, this, [this] { GoKonturClick(); });
    connect(AllSelectedBtn, &QToolButton::clicked, this, [this] { AllSelectedClick(); });
    connect(UnSelInTablSB, &QToolButton::clicked, this, [this] { UnSelInTablClick(); });
    connect(SelAllObjects, &QToolButton::clicked, this, [this] { SelAllObjectsClick(); });
    connect(UnselSB, &QToolButton::clicked, this, [this] { UnselClick(); });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    // setModel gives the view a new selection model, so this connection has to be made after it; a
    // later setModel would need it made again.
    connect(IshVST->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { FocusChanged(current); });
    connect(IshVST, &QTreeView::customContextMenuRequested, this, [this](const QPoint& p) { PopupCollapseMenu(p); });
    // Connected after the indicator was given its first state, so that call does not reach
    // SortRows.
    connect(IshVST->header(), &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) { fModel.SortRows(column, order); });
}

// Switches the grid to another set of columns and remembers the type, which later goes to the
// server with list and record requests. It reads no data itself; a FillGrid has to follow.
void TSourceGridForm::SetTableType(int type)
{
    fTableType = type;
    TColsArr cols;
    GetColsArr(type, cols);
    fModel.SetColumns(cols);
    SetCaptionForKind();
    // A date column shows its dates whole, however narrow it was drawn, and so does the column of
    // cadastral plots its numbers (region:district:quarter:plot).
    const int date = DateCellWidth(*IshVST);
    const int cadastral =
        CellWidthForText(*IshVST, IshVST->fontMetrics().horizontalAdvance(QStringLiteral("00:00:0000000:0000")));
    for (int i = 0; i < int(cols.size()); ++i) {
        const TColCapField& col = cols[size_t(i)];
        IshVST->setColumnHidden(i, !col.isVisible);
        int width = col.ColWidth;
        // The designed width is a minimum here: a date column drawn at 60 where a date needs 80
        // becomes 80, and one drawn at 100 stays at 100.
        if (col.fType == TFType::tpDate)
            width = std::max(width, date);
        else if (col.Field == QLatin1String("Kadastr"))
            width = std::max(width, cadastral);
        IshVST->setColumnWidth(i, width);
    }
    SearchVSTFrame->SetParTree(IshVST);
}

// Sets the titles known before any data is read. The pipeline title depends on the active contour
// or source, so FillGrid builds it, and a window with DesignOnly keeps the title from the
// constructor.
void TSourceGridForm::SetCaptionForKind()
{
    switch (fDecl.Caption) {
    case TSourceGridDecl::KindCaption: {
        // Kind 6, for instance, is not in the table: c is empty and the declaration's own title is
        // shown.
        const QString c = SourceKindCaption(fTableType);
        setWindowTitle(c.isEmpty() ? QString::fromUtf8(fDecl.DesignCaption) : c);
        break;
    }
    case TSourceGridDecl::FixedCaption:
        setWindowTitle(QString::fromUtf8(fDecl.CaptionText));
        break;
    default:
        break;
    }
}

// Composes the text of a column before FirstLoaded from the current record of ds. The column
// number matters only for node captions, and those need fNodeFields, which FillRows sets before
// its loop.
QString TSourceGridForm::NameText(TClientDataSet& ds, int column) const
{
    switch (fDecl.Name) {
    case TSourceGridDecl::Address:
        return MakeAddressCaption(ds.FieldByName(QStringLiteral("StreetCap"))->AsString().trimmed(),
            ds.FieldByName(QStringLiteral("Number"))->AsString().trimmed(),
            ds.FieldByName(QStringLiteral("Block"))->AsString().trimmed(),
            ds.FieldByName(QStringLiteral("Structure"))->AsString().trimmed(),
            ds.FieldByName(QStringLiteral("VvodNumber"))->AsString().trimmed());
    case TSourceGridDecl::PotrCod:
        return ds.FieldByName(QStringLiteral("PotrCod"))->AsString();
    // Column 0 takes the first set of caption fields and column 1 the second, in the order
    // FillRows stored them.
    case TSourceGridDecl::Nodes:
        return NodeCaption(fNodeFields[column == 0 ? 0 : 1]);
    case TSourceGridDecl::ColumnField:
        return {};
    }
    return {};
}

// Adds a child to the group for each record of the open data set that passes the selection filter.
// Both dataRows and fMarked are running counts over all groups, so FillGrid sets them to zero
// once, not per group.
void TSourceGridForm::FillRows(TClientDataSet& ds, TIshRow* group, int& dataRows)
{
    // Leaves before any field is looked up; an empty group's head row stays as FillGrid made it.
    if (ds.IsEmpty())
        return;
    const TColsArr& cols = fModel.Columns();
    // Every field is found once for the whole answer, not once per row and cell.
    TField* const elemField = ds.FieldByName(QLatin1String(fDecl.ElemField));
    TField* const recordField = ds.FieldByName(QLatin1String(fDecl.RecordField));
    fNodeFields = {FindNodeCaptionFields(ds, false), FindNodeCaptionFields(ds, true)};
    std::vector<TColFields> fields(cols.size());
    // Entries below FirstLoaded stay default-made, and the row loop never uses them because it
    // calls NameText for those columns.
    for (size_t i = size_t(std::max(fDecl.FirstLoaded, 0)); i < cols.size(); ++i)
        fields[i] = FindColFields(ds, cols[i]);
    // May be null when no array is registered for the type; then no row counts as selected, and
    // with the filter on none is added.
    const TSchemArrayAccess* arr = RegisteredSchemArray(fDecl.Type);
    const bool selectedOnly = ShowSelBtn->isChecked();
    group->Children.reserve(group->Children.size() + size_t(ds.RecordCount()));
    // The progress bar moves by whole steps: a step per row would cost more than the row.
    constexpr int kStep = 256;
    int unstepped = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Counts records read, including those the filter skips, so that the bar reaches its end.
        // With 600 records it steps at 256 and 512, and the remaining 88 are added after the loop.
        if (++unstepped == kStep) {
            StepWait(unstepped);
            unstepped = 0;
        }
        TIshNode node;
        // For a data row ParId is the scheme element and ElemId the data record, which may differ;
        // in a group row ParId is the contour or source. Showing and selecting use ParId, while
        // writing picks the one its request needs.
        node.ParId = elemField->AsInteger();
        node.ElemId = recordField->AsInteger();
        // A row's mark starts as the element's selection on the scheme. Later the table's buttons
        // change it without touching the scheme, until the marks are sent there.
        node.isSel = arr && arr->IsSelected && arr->IsSelected(node.ParId);
        if (node.isSel)
            ++fMarked;
        else if (selectedOnly)
            continue;
        node.Values.resize(cols.size());
        for (int i = 0; i < int(cols.size()); ++i) {
            if (i < fDecl.FirstLoaded)
                SetTabValueStr(node.Values[size_t(i)], NameText(ds, i));
            else
                LoadTabValue(node.Values[size_t(i)], ds, cols[size_t(i)], fields[size_t(i)]);
        }
        // The node is moved into the model, so nothing may read it after this call.
        fModel.AddChild(group, std::move(node));
        ++dataRows;
    }
    if (unstepped > 0)
        StepWait(unstepped);
}

// Rebuilds the whole tree from the server; the marks are taken anew from the scheme and those made
// only in the table are lost.
void TSourceGridForm::FillGrid()
{
    const TColsArr& cols = fModel.Columns();
    if (cols.empty())
        return;
    const bool bySource = fDecl.AreaChoice && IstokRB->isChecked();
    // Tested before the wait scope and BeginFill, so a missing source leaves the present rows and
    // counts as they are.
    if (bySource && ActiveIstok.Id < 1) {
        ShowMessageBox(kNoSource);
        return;
    }
    TWaitScope wait;
    fMarked = 0;
    int dataRows = 0;
    // From here each way out has to pass EndFill; the catch below does it for exceptions.
    fModel.BeginFill();
    const bool nested = SubKontursCBox->isChecked();
    try {
        if (fDecl.Caption == TSourceGridDecl::PipelineCaption) {
            fKonturName = bySource
                ? (nested ? QStringLiteral(" Питаемые от: ") : QStringLiteral(" Источник: ")) + ActiveIstok.Caption
                : (nested ? QStringLiteral(" Вложенные от: ") : QStringLiteral(" Контур: ")) +
                    GetKonturPath(ActiveKontur.Id);
            setWindowTitle(QStringLiteral("Ведомир - Исходные данные - Трубопроводы") + fKonturName);
        }
        // The switch that adds nested areas changes the list of groups, not the request: each
        // contour or source is asked for separately.
        const TTabKontsArr groups = bySource ? GetIstokList(nested) : GetKonturList(nested);
        TClientDataSet& ds = *RequireDataModule()->cdsDop;
        for (const TTabKon& g : groups) {
            ds.Close();
            int network = ActiveNetwork.Id;
            int group = g.Id;
            int kind = fTableType;
            if (fDecl.Pipes) {
                int diam = ParamSet.Tables.IspDiam;
                SourceCalls::PipeList(network, group, bySource ? 1 : 0, ActiveNetwork.Base, diam);
            } else {
                SourceCalls::SourceList(network, group, bySource ? 1 : 0, kind);
            }
            ds.Open();
            // The maximum is set for each group's answer, so the progress shown is that of the
            // current group, not of the whole fill.
            SetWaitMax(ds.RecordCount());
            // Skips a group whose answer has no records. One whose records are all dropped by the
            // selection filter passes this test and is removed by DeleteEmptyGroupNodes after the
            // loop.
            if (ds.IsEmpty() && !EmptyKontursCBox->isChecked())
                continue;
            TIshNode head;
            // The group's id is kept in ParId because OpenRecord and GoKonturClick read it from a
            // row's parent.
            head.ParId = g.Id;
            head.ElemId = -1;
            head.isKont = true;
            head.Values.resize(cols.size());
            SetTabValueStr(head.Values[0], g.Cap);
            // Column 0 holds the group's caption; the others are initialised by column type so
            // that totals can be put in them.
            for (size_t i = 1; i < cols.size(); ++i)
                InitTabValue(head.Values[i], cols[i]);
            TIshRow* row = fModel.AddGroup(std::move(head));
            FillRows(ds, row, dataRows);
        }
        ds.Close();
        if (!EmptyKontursCBox->isChecked())
            fModel.DeleteEmptyGroupNodes();
        // The totals row is a group with ParId -1, the value the expanding loop uses to tell it
        // from real groups.
        TIshNode totals;
        totals.ParId = -1;
        totals.ElemId = -1;
        totals.isKont = true;
        totals.Values.resize(cols.size());
        SetTabValueStr(totals.Values[0], QStringLiteral("ИТОГО:"));
        for (size_t i = 1; i < cols.size(); ++i)
            InitTabValue(totals.Values[i], cols[i]);
        // Added after the empty groups are removed, since it has no children of its own either,
        // and before the totals are calculated.
        fModel.AddGroup(std::move(totals));
        for (int i = 1; i < int(cols.size()); ++i)
            if (cols[size_t(i)].inParent)
                fModel.CalcColumnTotals(i);
    } catch (...) {
        // Closes the fill before passing the exception on, so the model is not left in its filling
        // state; the status then shows the rows read up to the failure.
        fModel.EndFill();
        SetStatus(dataRows);
        throw;
    }
    fModel.EndFill();
    if (fDecl.SortAfterFill) {
        // The indicator may stand on no column, or on one the present set lacks: at 12 with nine
        // columns, the sort falls back to column 0 and keeps the indicator's direction.
        const int sortColumn = IshVST->header()->sortIndicatorSection();
        fModel.SortRows(
            sortColumn >= 0 && sortColumn < int(cols.size()) ? sortColumn : 0, IshVST->header()->sortIndicatorOrder());
    }
    // Groups are opened only when nested areas are off, when the list is short; the test leaves
    // out the totals row, which has nothing to open.
    if (!nested)
        for (const auto& g : fModel.Top())
            if (!g->Node.isKont || g->Node.ParId != -1)
                IshVST->expand(fModel.IndexOf(g.get(), 0));
    SetStatus(dataRows);
}

void TSourceGridForm::SetStatus(int dataRows)
{
    StatusPanels[0]->setText(QStringLiteral("Элементов: %1").arg(dataRows));
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(fMarked));
}

// ---- Focus, keys, editing

void TSourceGridForm::FocusChanged(const QModelIndex& current)
{
    TIshRow* row = fModel.RowOf(current);
    // When focus leaves all rows the last snapshot is kept, not cleared.
    if (!row)
        return;
    // The snapshot is what CellEdited compares with and falls back on. The size test covers a row
    // whose values do not reach the current column.
    if (current.column() >= 0 && size_t(current.column()) < row->Node.Values.size())
        AssignTabValue(fOldCellValue, row->Node.Values[size_t(current.column())]);
    if (fDecl.Pipes)
        StatusPanels[1]->setText(row->Node.ElemId == 0 ? QStringLiteral("Внутренний") : QStringLiteral("Внешний"));
}

// Replaces three keys of the tree: Enter starts editing and left and right move between cells.
// Other keys and events go on to the base class.
bool TSourceGridForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == IshVST && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QModelIndex cur = IshVST->currentIndex();
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (cur.isValid())
                IshVST->edit(cur);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            if (!cur.isValid())
                return true;
            // Steps over hidden columns: from column 3 with 4 hidden, Right lands on 5. If only
            // hidden columns remain on that side, the index runs out of range and the focus stays.
            int c = cur.column() + (k->key() == Qt::Key_Left ? -1 : 1);
            while (c >= 0 && c < fModel.columnCount() && IshVST->isColumnHidden(c))
                c += k->key() == Qt::Key_Left ? -1 : 1;
            if (c >= 0 && c < fModel.columnCount())
                IshVST->setCurrentIndex(cur.siblingAtColumn(c));
            // Consumed even when the focus did not move; otherwise the tree would go on to use the
            // arrow for folding, unfolding or scrolling.
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the editor's value into the cell's value, then leaves the write to CellEdited. The cell
// already shows the new value while the server is asked.
void TSourceGridForm::StoreEdit(const QModelIndex& index, const QVariant& value, const QString& shownText)
{
    TIshRow* row = fModel.RowOf(index);
    const int column = index.column();
    if (!row || column < 0 || size_t(column) >= row->Node.Values.size())
        return;
    const TColCapField& col = fModel.Columns()[size_t(column)];
    // Taken again just before the change, so the comparison in CellEdited does not depend on a
    // focus change having come first.
    AssignTabValue(fOldCellValue, row->Node.Values[size_t(column)]);
    try {
        // A date arrives as a QDate and is stored without parsing; anything else is converted from
        // its text by the column's rules, and that may throw.
        if (value.typeId() == QMetaType::QDate)
            SetTabValueDate(row->Node.Values[size_t(column)], value.toDate(), shownText);
        else
            SetTabValueFromText(row->Node.Values[size_t(column)], value.toString(), col, shownText);
    } catch (const ETabValueConvert& e) {
        // Nothing is written: the cell keeps its value.
        ShowMessageBox(QStringLiteral("\"%1\" не является допустимым значением.").arg(e.Text));
        return;
    }
    fModel.RowChanged(row);
    CellEdited(row, column);
}

// Opens cdsDop on the one record behind a row, limited to the edited column by its field
// description. It leaves the data set open: the caller reads or writes it and then closes it.
void TSourceGridForm::OpenRecord(const TIshRow& row, int column)
{
    const TColCapField& col = fModel.Columns()[size_t(column)];
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    int model = ActiveObjectId;
    // The request names the group the row stands under; a top-level row has no parent and sends
    // -1.
    int group = row.Parent ? row.Parent->Node.ParId : -1;
    // A pipe is found by its element id, other kinds by record id together with the table type, as
    // one element can have records of several types.
    if (fDecl.Pipes) {
        int pipe = row.Node.ParId;
        SourceCalls::PipeRecord(model, group, pipe, ColFieldDescr(col));
    } else {
        int record = row.Node.ElemId;
        int kind = fTableType;
        SourceCalls::SourceRecord(model, group, record, kind, ColFieldDescr(col));
    }
    ds.Open();
}

// Fetches the record, changes it and sends it back at once, returning false when the server
// refuses it. Other failures come out as exceptions and leave cdsDop open until the next request
// closes it.
bool TSourceGridForm::WriteRow(TIshRow& row, int column, const TTabValue& value)
{
    OpenRecord(row, column);
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Edit();
    WriteTabValueToField(ds, value, fModel.Columns()[size_t(column)]);
    ds.Post();
    // ApplyUpdates returns the number of records in error; with a single record edited, anything
    // above zero means this value was not stored.
    const int failed = ds.ApplyUpdates(-1);
    ds.Close();
    return failed <= 0;
}

void TSourceGridForm::RestoreFromServer(TIshRow& row, int column)
{
    // What the server keeps after a refused write: the record read again (a link's caption is
    // not part of the record, so a link takes the value it had before the edit).
    const TColCapField& col = fModel.Columns()[size_t(column)];
    TTabValue& cell = row.Node.Values[size_t(column)];
    if (col.fType == TFType::tpLink) {
        AssignTabValue(cell, fOldCellValue);
    } else {
        // An exception from the reading stops here. Let through, it would land in the handler of
        // CellEdited and end a run over marked rows before the rest were tried.
        try {
            OpenRecord(row, column);
            TClientDataSet& ds = *RequireDataModule()->cdsDop;
            LoadTabValue(cell, ds, col);
            ds.Close();
        } catch (...) {
            AssignTabValue(cell, fOldCellValue);
        }
    }
    fModel.RowChanged(&row);
}

// Expects the new value already in the cell and the former one in fOldCellValue. Depending on the
// button, the column and the user's answer, it writes the value to this row or to all marked rows,
// and restores what the server refuses.
void TSourceGridForm::CellEdited(TIshRow* row, int column)
{
    const TColCapField& col = fModel.Columns()[size_t(column)];
    // A copy, not a reference: the edited cell may be put back to its old value below, while the
    // marked rows still need the new one.
    const TTabValue value = row->Node.Values[size_t(column)];
    // Closing the editor without a real change costs no request and asks no question.
    if (TabValuesEqual(value, fOldCellValue, col.fType))
        return;
    try {
        // The tests run left to right, so the question appears only when the button is down and
        // the column allows a common value. The answer "No" leads to the single write, as its text
        // promises.
        if (!SetSelectValuesBtn->isChecked() || !col.GlobalReplace || !Request(kAllMarked, true, true)) {
            if (!WriteRow(*row, column, value)) {
                ShowMessageBox(kSaveProblem);
                RestoreFromServer(*row, column);
            }
        } else {
            // The rows are gathered first and written afterwards, so that requests and message
            // boxes do not run inside the walk over the model. Group rows are left out as they
            // have no record.
            std::vector<TIshRow*> marked;
            fModel.ForEachRow([&](TIshRow& r) {
                if (!r.Node.isKont && r.Node.isSel)
                    marked.push_back(&r);
            });
            // The edited row is written only when it is marked; unmarked, it shows its old value.
            if (!row->Node.isSel) {
                AssignTabValue(row->Node.Values[size_t(column)], fOldCellValue);
                fModel.RowChanged(row);
            }
            // Each row is a separate write, with no transaction around them here: a refused row is
            // reported and restored and the loop goes on, while rows already written stay written.
            for (TIshRow* r : marked) {
                if (WriteRow(*r, column, value)) {
                    AssignTabValue(r->Node.Values[size_t(column)], value);
                    fModel.RowChanged(r);
                } else {
                    ShowMessageBox(kSaveProblem);
                    RestoreFromServer(*r, column);
                }
            }
        }
        // The cell may now hold the new, the restored or the old value; the snapshot follows it,
        // so another edit without a change of focus starts from what is shown.
        AssignTabValue(fOldCellValue, row->Node.Values[size_t(column)]);
    } catch (...) {
        AssignTabValue(row->Node.Values[size_t(column)], fOldCellValue);
        fModel.RowChanged(row);
        ShowMessageBox(kWriteError);
    }
    // Done after failures too, because some marked rows may have been changed before one of them
    // failed.
    if (col.inParent)
        fModel.CalcColumnTotals(column);
}

// ---- Buttons

void TSourceGridForm::ShowBtnClick()
{
    const TIshRow* row = fModel.RowOf(IshVST->currentIndex());
    // Group rows and the totals row carry no scheme element; their ParId is a contour, a source or
    // -1 and must not be passed as one.
    if (!row || row->Node.isKont)
        return;
    Service<ISchemWindowService>().ShowObject(row->Node.ParId, fDecl.Type);
}

// Goes to the contour of the focused row and then shows its element there, provided the contour is
// not already the active one and the change succeeds.
void TSourceGridForm::GoKonturClick()
{
    const TIshRow* row = fModel.RowOf(IshVST->currentIndex());
    if (!row || row->Node.isKont || !row->Parent)
        return;
    // Only a tree of contours names a contour: under a source there is none to go to.
    if (fDecl.AreaChoice && IstokRB->isChecked())
        return;
    // The parent is a group row, whose ParId FillGrid set to the contour's id.
    const int kontur = row->Parent->Node.ParId;
    if (kontur == ActiveKontur.Id || !GoToKontur(kontur))
        return;
    ShowBtnClick();
}

void TSourceGridForm::AllSelectedClick()
{
    const QModelIndex cur = IshVST->currentIndex();
    const TIshRow* row = fModel.RowOf(cur);
    // The result replaces the count and is not added to it; the focused cell's column decides
    // which values are compared.
    fMarked = row ? fModel.MarkEqualRows(row, cur.column()) : 0;
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(fMarked));
}

// Clears the marks in the table only; the selection on the scheme stays, so the next fill marks
// those elements again.
void TSourceGridForm::UnSelInTablClick()
{
    fMarked = 0;
    fModel.ClearRowMarks();
    StatusPanels[2]->setText(QStringLiteral("Выделено: 0"));
}

// Adds the marked rows' elements to the scheme's selection. Nothing is unselected first, so
// elements selected there before remain selected.
void TSourceGridForm::SelAllObjectsClick()
{
    // The service may be absent; then no element is selected and the scheme windows are just
    // refreshed.
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (arrays)
        fModel.ForEachRow([&](TIshRow& r) {
            if (!r.Node.isKont && r.Node.isSel)
                arrays->SelectById(fDecl.Type, r.Node.ParId);
        });
    RefreshSchemForms();
}

// The reverse of the table's own clearing: the scheme loses its selection, while the marks and
// their count in the table stay until the next fill.
void TSourceGridForm::UnselClick()
{
    UnSelectAll();
    RefreshSchemForms();
}

void TSourceGridForm::ExcelBtnClick()
{
    // The last argument is true only for consumers, and only with the IsId export option on; the
    // other grids pass false whatever the option says.
    ExportIshTreeToExcel(this, fModel, fDecl.Type == obPotr && ParamSet.ExpOpt.IsId);
}

void TSourceGridForm::PrintBtnClick()
{
    PrintSourceGrid(*this);
}

void TSourceGridForm::PopupCollapseMenu(const QPoint& pos)
{
    PopupExpandMenu(*IshVST, pos);
}
