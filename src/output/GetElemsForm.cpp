/*
 * Finds network objects by parameter ranges and lists them in result grids. ElemsArr holds the
 * parameters of every kind and is the central state: the parameter tree shows and edits the entry
 * of ActiveObj, and parameter sets are saved from it and read into it. GenerateQuery builds the
 * SQL from it and the checked contours, sends it through the shared data module and fills the grid
 * named by the kind's GridInd. The row tools then work on the tab that is showing, using the id in
 * column 1 and the mark in column 2.
 */
#include "output/GetElemsForm.h"

#include "platform/core/LocaleNumber.h"

#include "output/ParamCellEditor.h"
#include "output/ParamSetFile.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr TColor kMarkColor = 15780518;
constexpr int kStateRole = Qt::UserRole; // a kind item's TElemType, -1 for the group item
constexpr int kIdRole = Qt::UserRole + 1; // a contour node's Id
constexpr int kEnabledRole = Qt::UserRole + 2; // a contour node's IsEnabled

// The three arrays below are read by the same tab index, so caption, grid name and object type of
// a tab must stand at the same position. A kind's GridInd is an index into this order too.
const char* const kTabCaps[kResultTabCount] = {"Потребители", "Трубопроводы", "Котельные", "ЦТП", "ПНС",
    "Тепловые камеры", "Регуляторы", "Задвижки", "Перемычки", "Маг. шайбы"};
const char* const kGridNames[kResultTabCount] = {
    "PotrGrid", "UchGrid", "KotGrid", "CTPGrid", "PNSGrid", "TKGrid", "RegGrid", "ZadGrid", "PeremGrid", "ShaibaGrid"};
const TObjType kTabTypes[kResultTabCount] = {
    obPotr, obTruba, obKotel, obCTP, obPNS, obTKam, obRegul, obZad, obPeremuchka, obShaiba};
const char* const kPfzFilter = "Набор параметров(*.pfz)|*.pfz";

// The hint doubles as the button's text when no shorter text is given, as for "Текущий контур".
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, const QString& text = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setText(text.isEmpty() ? QString::fromUtf8(hint) : text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A column that the answer lacks gives an empty text instead of an error, so the name builders
// below can ask for columns that only some queries return.
QString FieldText(TClientDataSet& ds, const QString& name)
{
    TField* f = ds.FindField(name);
    return f ? f->AsString().trimmed() : QString();
}

// The suffix is appended to each column name, which lets one helper read differently named sets of
// address columns; an empty suffix reads the plain names.
QString ConsumerName(TClientDataSet& ds, const QString& suffix)
{
    return MakeAddressCaption(FieldText(ds, QStringLiteral("StreetCap") + suffix),
        FieldText(ds, QStringLiteral("Number") + suffix), FieldText(ds, QStringLiteral("Block") + suffix),
        FieldText(ds, QStringLiteral("Structure") + suffix), FieldText(ds, QStringLiteral("VvodNumber") + suffix));
}

// A pipe's start or end as the list names it: the node's code, else the consumer's address.
QString NodeName(TClientDataSet& ds, const QString& end)
{
    const QString cod = FieldText(ds, QStringLiteral("Cod_") + end);
    if (!cod.isEmpty())
        return cod;
    return MakeAddressCaption(FieldText(ds, QStringLiteral("ShortCap_") + end),
        FieldText(ds, QStringLiteral("Number_") + end), FieldText(ds, QStringLiteral("Block_") + end),
        FieldText(ds, QStringLiteral("Structure_") + end), FieldText(ds, QStringLiteral("VvodNumber_") + end));
}

// Checks the item itself first and then everything below it, down to any depth.
void CheckSubtree(QTreeWidgetItem* item)
{
    item->setCheckState(0, Qt::Checked);
    for (int i = 0; i < item->childCount(); ++i)
        CheckSubtree(item->child(i));
}

} // namespace

// An index outside the tabs, such as the -1 of a tab widget without pages, gives obNil.
TObjType ResultTabObjType(int tab)
{
    return tab >= 0 && tab < kResultTabCount ? kTabTypes[tab] : obNil;
}

TGetElemsForm::TGetElemsForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), ElemsArr(CreateElements(ParamSet.Tables.EdIzm))
{
    setObjectName(QStringLiteral("GetElemsForm"));
    setWindowTitle(QStringLiteral("Выбор элементов по параметрам"));
    // Closing destroys the window, so it must be created with new, and a pointer kept by the
    // caller is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);
    auto* root = new QVBoxLayout(this);
    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("VuborkaPageControl"));
    root->addWidget(fPages);

    // "Параметры": kinds on the left, the active kind's parameters on the right.
    auto* paramsPage = new QWidget;
    paramsPage->setObjectName(QStringLiteral("ParamsTS"));
    auto* pl = new QHBoxLayout(paramsPage);
    fKinds = new QTreeWidget(paramsPage);
    fKinds->setObjectName(QStringLiteral("ObjectTV"));
    fKinds->setToolTip(QStringLiteral("Выбирите тип объекта из списка"));
    fKinds->setHeaderHidden(true);
    fKinds->setMaximumWidth(220);
    // Without a parent the item goes to the top level. The kind number is stored with the item, so
    // ObjectTVChange does not depend on captions or on positions in the tree.
    const auto kindItem = [&](QTreeWidgetItem* parent, const char* caption, int kind) {
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(fKinds);
        it->setText(0, QString::fromUtf8(caption));
        it->setData(0, kStateRole, kind);
        return it;
    };
    QTreeWidgetItem* potr = kindItem(nullptr, "Потребитель", etPotr);
    const char* systems[] = {"ЗСО", "Независимая СО", "ГВС парал. включения", "ГВС 2-ступ.смешанная", "ГВС открытая",
        "ГВС 2-ступ.послед.+ЗСО", "Вентиляция НВ", "Вентиляция ВВ"};
    // The captions are matched to kinds by counting up from etZSO, so their order must follow the
    // consecutive values of TElemType. The loop over the last five captions relies on the same
    // from etTk.
    for (int i = 0; i < 8; ++i)
        kindItem(potr, systems[i], etZSO + i);
    kindItem(nullptr, "Трубопровод", etPipe);
    // The group only holds its three children; -1 tells ObjectTVChange that it has no parameters
    // of its own.
    QTreeWidgetItem* source = kindItem(nullptr, "Источник", -1);
    kindItem(source, "Котельная", etKot);
    kindItem(source, "ЦТП", etCTP);
    kindItem(source, "ПНС", etPNS);
    const char* rest[] = {"Тепловые камеры", "Регулятор", "Задвижка", "Перемычка", "Маг. шайба"};
    for (int i = 0; i < 5; ++i)
        kindItem(nullptr, rest[i], etTk + i);
    fKinds->expandAll();
    pl->addWidget(fKinds);
    auto* right = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    fElemName = new QLabel(QStringLiteral("Параметры элемента"), paramsPage);
    fElemName->setObjectName(QStringLiteral("ElemNameLab"));
    bar->addWidget(fElemName, 1);
    auto* checkAll = SpeedButton(paramsPage, "CheckAllSB", "Включить все параметры в запрос", QStringLiteral("Все"));
    auto* uncheckAll =
        SpeedButton(paramsPage, "UnCheckAllSB", "Исключить все параметры из запроса", QStringLiteral("Ни одного"));
    auto* saveNab = SpeedButton(paramsPage, "SaveNabBtn", "Сохранить параметры запроса", QStringLiteral("Сохранить"));
    auto* loadNab = SpeedButton(paramsPage, "LoadNabBtn", "Загрузить параметры запроса", QStringLiteral("Загрузить"));
    for (QToolButton* b : {checkAll, uncheckAll, saveNab, loadNab})
        bar->addWidget(b);
    right->addLayout(bar);
    fParams = new QTreeWidget(paramsPage);
    fParams->setObjectName(QStringLiteral("ParamsVST"));
    fParams->setRootIsDecorated(false);
    fParams->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Минимум"), QStringLiteral("Максимум"),
        QStringLiteral("Наличие"), QStringLiteral("Из списка"), QStringLiteral("Не задано")});
    // The bounds' columns show a date whole.
    const int bound = std::max(70, DateCellWidth(*fParams));
    const int widths[] = {150, bound, bound, 70, 100, 70};
    for (int i = 0; i < 6; ++i)
        fParams->setColumnWidth(i, widths[i]);
    // The other columns keep their widths; what is left goes to the names, not to "Не задано".
    fParams->header()->setStretchLastSection(false);
    // Resizes of the visible area arrive at the viewport, not at the tree, so eventFilter watches
    // the viewport to refit the name column.
    fParams->viewport()->installEventFilter(this);
    // FitNameColumn itself resizes section 0. Reacting to that section as well would call it again
    // from within its own change.
    connect(fParams->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section > 0)
            FitNameColumn();
    });
    // Wide enough for the longest name of any kind beside the other columns and the kinds.
    {
        // All kinds are measured, not just the active one, so the window need not grow when the
        // user switches kinds. Example: a longest name of 260, an indicator of 13 and bounds of 90
        // give 297 + 420 = 717 for the columns; with 220 for the kinds, a scroll bar of 17 and the
        // margin of 48 the window becomes 1002 wide instead of 760.
        int longest = 0;
        for (const auto& e : ElemsArr)
            for (const aValue& v : e->Values)
                longest = std::max(longest, fParams->fontMetrics().horizontalAdvance(v.aCap));
        const int check = fParams->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, fParams);
        int columns = longest + check + 24;
        for (int i = 1; i < 6; ++i)
            columns += widths[i];
        const int scroll = fParams->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fParams);
        resize(std::max(width(), fKinds->maximumWidth() + columns + scroll + 48), height());
    }
    fParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(fParams, 1);
    pl->addLayout(right, 1);
    fPages->addTab(paramsPage, QStringLiteral("Параметры"));

    // "Область сбора": the contours.
    auto* areaPage = new QWidget;
    areaPage->setObjectName(QStringLiteral("AreaTS"));
    auto* al = new QVBoxLayout(areaPage);
    auto* abar = new QHBoxLayout;
    auto* checkKonts =
        SpeedButton(areaPage, "CheckAllKontsBtn", "Включить все параметры в запрос", QStringLiteral("Все"));
    auto* uncheckKonts =
        SpeedButton(areaPage, "UncheckAllKontsBtn", "Исключить все параметры из запроса", QStringLiteral("Ни одного"));
    auto* activeKont = SpeedButton(areaPage, "ActiveKontBtn", "Текущий контур");
    auto* subKonts = SpeedButton(areaPage, "SubKontsBtn", "Вложенные");
    for (QToolButton* b : {checkKonts, uncheckKonts, activeKont, subKonts})
        abar->addWidget(b);
    abar->addStretch();
    al->addLayout(abar);
    fKonturs = new QTreeWidget(areaPage);
    fKonturs->setObjectName(QStringLiteral("KontursVST"));
    fKonturs->setHeaderLabels({QStringLiteral("Контур")});
    fKonturs->setSortingEnabled(false);
    al->addWidget(fKonturs, 1);
    auto* gbar = new QHBoxLayout;
    fValues = new QCheckBox(QStringLiteral("Значения полей"), areaPage);
    fValues->setObjectName(QStringLiteral("ValuesCB"));
    auto* generate = new QPushButton(QStringLiteral("Запрос"), areaPage);
    generate->setObjectName(QStringLiteral("GenerateSB"));
    gbar->addWidget(fValues);
    gbar->addStretch();
    gbar->addWidget(generate);
    al->addLayout(gbar);
    fPages->addTab(areaPage, QStringLiteral("Область сбора"));

    // "Результаты": ten tabs of result grids and the tools that act on the one showing.
    auto* resultsPage = new QWidget;
    resultsPage->setObjectName(QStringLiteral("ResultsTS"));
    auto* rl = new QVBoxLayout(resultsPage);
    // The tools wrap onto a second row rather than widen the window past a small screen.
    auto* tools = new TFlowLayout;
    auto* selIn =
        SpeedButton(resultsPage, "SelInTablSB", "Выделить все строки в таблице", QStringLiteral("Отметить все"));
    auto* unselIn = SpeedButton(resultsPage, "UnSelInTablSB", "Снять выделение со всех строк", QStringLiteral("Снять"));
    auto* info =
        SpeedButton(resultsPage, "InfoSB", "Просмотреть паспорт выбранного объекта", QStringLiteral("Паспорт"));
    auto* find = SpeedButton(resultsPage, "FindOnSchem", "Найти на схеме", QStringLiteral("Найти"));
    auto* selAll =
        SpeedButton(resultsPage, "SelAllObjects", "Выделить выбранные объекты на схеме", QStringLiteral("Выделить"));
    auto* unsel =
        SpeedButton(resultsPage, "UnselSB", "Снять выделение объектов со схемы", QStringLiteral("Снять со схемы"));
    auto* clear = SpeedButton(resultsPage, "ClearBtn", "Очистить таблицу", QStringLiteral("Очистить"));
    auto* excel =
        SpeedButton(resultsPage, "ExcelSB", "Экспортировать содержимое таблицы в Excel", QStringLiteral("Excel"));
    for (QToolButton* b : {selIn, unselIn, info, find, selAll, unsel, clear})
        tools->addWidget(b);
    fAutoClear = new QCheckBox(QStringLiteral("автоматическая очистка"), resultsPage);
    fAutoClear->setObjectName(QStringLiteral("AutoClearCB"));
    fAutoClear->setChecked(true);
    tools->addWidget(fAutoClear);
    tools->addWidget(excel);
    auto* transp = new QCheckBox(QStringLiteral("Полупрозрачное"), resultsPage);
    transp->setObjectName(QStringLiteral("TranspCBox"));
    transp->setToolTip(QStringLiteral("Отображать окно поиска полупрозрачным"));
    tools->addWidget(transp);
    rl->addLayout(tools);
    fResults = new QTabWidget(resultsPage);
    fResults->setObjectName(QStringLiteral("ResultsPC"));
    for (int t = 0; t < kResultTabCount; ++t) {
        auto* g = new TXSGridPro;
        g->setObjectName(QLatin1String(kGridNames[t]));
        // The captions stand in the grid's caption strip: every row and column holds a result,
        // so the first row and the name column take the focus and its colour like the others.
        g->SetFixedRows(0);
        g->SetFixedCols(0);
        // The grid is stored under its tab index before anything else uses it; the row tools find
        // the grid of the showing tab through this array.
        fGrids[std::size_t(t)] = g;
        ResetResultGrid(g);
        // A right click on a result row toggles its mark; eventFilter recognises the grid by this
        // viewport.
        g->Grid->viewport()->installEventFilter(this);
        connect(g, &TXSGridPro::DblClick, this, [this] { ShowFoundObject(); });
        fResults->addTab(g, QString::fromUtf8(kTabCaps[t]));
    }
    rl->addWidget(fResults, 1);
    fStatus = new QStatusBar(resultsPage);
    fStatus->setObjectName(QStringLiteral("StatusBar"));
    fStatus->setSizeGripEnabled(false);
    rl->addWidget(fStatus);
    fPages->addTab(resultsPage, QStringLiteral("Результаты"));

    connect(fKinds, &QTreeWidget::currentItemChanged, this, [this] { ObjectTVChange(); });
    // Only column 0 has a check box. Text and icon changes in the other columns send the same
    // signal and are ignored.
    connect(fParams, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int col) {
        if (col == 0)
            ParamChecked(it);
    });
    connect(fParams, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* it, int col) { ParamDoubleClicked(it, col); });
    connect(checkAll, &QToolButton::clicked, this, [this] { CheckAllParams(); });
    connect(uncheckAll, &QToolButton::clicked, this, [this] { UncheckAllParams(); });
    connect(saveNab, &QToolButton::clicked, this, [this] { SaveNabClick(); });
    connect(loadNab, &QToolButton::clicked, this, [this] { LoadNabClick(); });
    connect(checkKonts, &QToolButton::clicked, this, [this] { SetAllKonturs(true); });
    connect(uncheckKonts, &QToolButton::clicked, this, [this] { SetAllKonturs(false); });
    connect(activeKont, &QToolButton::clicked, this, [this] { CheckActiveKontur(); });
    connect(subKonts, &QToolButton::clicked, this, [this] { CheckSubKonturs(); });
    connect(fKonturs->header(), &QHeaderView::sectionClicked, this, [this](int col) {
        const Qt::SortOrder next =
            fKonturs->header()->sortIndicatorOrder() == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
        fKonturs->sortItems(col, next);
        fKonturs->header()->setSortIndicator(col, next);
    });
    connect(generate, &QPushButton::clicked, this, [this] { GenerateQuery(); });
    connect(selIn, &QToolButton::clicked, this, [this] { MarkAll(true); });
    connect(unselIn, &QToolButton::clicked, this, [this] { MarkAll(false); });
    connect(info, &QToolButton::clicked, this, [this] { ShowPassport(); });
    connect(find, &QToolButton::clicked, this, [this] { ShowFoundObject(); });
    connect(selAll, &QToolButton::clicked, this, [this] { SelectOnSchem(); });
    // The selection is cleared by the main window's own command; with any other parent, or none,
    // the button does nothing.
    connect(unsel, &QToolButton::clicked, this, [this] {
        if (auto* m = qobject_cast<TMainCForm*>(parentWidget()))
            m->RunCommand(QStringLiteral("acUnselect"));
    });
    connect(clear, &QToolButton::clicked, this, [this] { ResetResultGrid(fGrids[std::size_t(CurrentTab())]); });
    connect(excel, &QToolButton::clicked, this, [this] { GridToExcel(); });
    connect(transp, &QCheckBox::toggled, this, [this](bool on) { SetTransparent(on); });

    // Centred on the monitor of the reports.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A monitor number that does not fit the connected screens falls back to the primary one. The
    // move comes after the widening above, because centring needs the final size.
    const int monitor = ParamSet.WindMonitors.Otchetu;
    if (QScreen* s = monitor >= 0 && monitor < screens.size() ? screens[monitor] : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    LoadKonturs();
}

TGetElemsForm::~TGetElemsForm() = default;

void TGetElemsForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    fResults->setCurrentIndex(0);
}

TSelContext TGetElemsForm::Context() const
{
    return {ActiveObjectId, ActiveNetwork.Id, ResUserId, GetCheckedKonturIds()};
}

// -- contours ------------------------------------------------------------------------------

void TGetElemsForm::LoadKonturs()
{
    // Rebuilds the contour tree from the server's rows, with no box checked except that of the
    // active contour, which also becomes the current item.
    TWaitScope wait;
    fKonturs->clear();
    const QList<TKonturRow> rows = ReadKonturList(1);
    // Built by parent whatever order the server gives the rows in.
    QHash<int, QList<const TKonturRow*>> children;
    // The map holds pointers into rows, which is const and lives to the end of the method, so they
    // stay valid while the tree is built.
    for (const TKonturRow& r : rows)
        children[r.IdFrom].append(&r);
    QTreeWidgetItem* active = nullptr;
    // Each Id is placed once. This drops duplicate rows and also stops the recursion if rows name
    // each other as parents.
    QSet<int> placed;
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* parent, int id) {
        for (const TKonturRow* r : children.value(id)) {
            if (placed.contains(r->Id))
                continue;
            placed.insert(r->Id);
            auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(fKonturs);
            it->setText(0, r->Caption);
            it->setData(0, kIdRole, r->Id);
            // A contour outside the user's permission is still shown so that its children have a
            // place, but it is flagged and GetCheckedKonturIds leaves it out.
            it->setData(0, kEnabledRole, AllKontursAllowed || r->IdKon > 0);
            it->setCheckState(0, Qt::Unchecked);
            if (!active && r->Id == ActiveKontur.Id)
                active = it;
            add(it, r->Id);
        }
    };
    // Building starts from the rows whose IdFrom is 0. Given 5 under 2 and 2 under 0, the first
    // call adds 2 and its nested call adds 5, although 5 came first in the answer.
    add(nullptr, 0);
    fKonturs->expandAll();
    if (active) {
        active->setCheckState(0, Qt::Checked);
        fKonturs->clearSelection();
        fKonturs->setCurrentItem(active);
    }
}

// Returns the ids as a comma-separated list for the query. If 4 and 9 are checked but 9 is not
// enabled, the result is "4"; with nothing usable it is "0", so the text is never empty.
QString TGetElemsForm::GetCheckedKonturIds() const
{
    QStringList ids;
    for (QTreeWidgetItemIterator it(fKonturs); *it; ++it) {
        if ((*it)->checkState(0) == Qt::Checked && (*it)->data(0, kEnabledRole).toBool())
            ids << QString::number((*it)->data(0, kIdRole).toInt());
    }
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

// Contours that are not enabled get the check as well; they are filtered out later, when the ids
// are collected.
void TGetElemsForm::SetAllKonturs(bool checked)
{
    for (QTreeWidgetItemIterator it(fKonturs); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Adds the active contour to those already checked and makes it current. If it is not in the tree,
// nothing changes.
void TGetElemsForm::CheckActiveKontur()
{
    for (QTreeWidgetItemIterator it(fKonturs); *it; ++it) {
        if ((*it)->data(0, kIdRole).toInt() == ActiveKontur.Id) {
            (*it)->setCheckState(0, Qt::Checked);
            fKonturs->clearSelection();
            fKonturs->setCurrentItem(*it);
            return;
        }
    }
}

// Checks the current contour together with all its descendants; checks elsewhere in the tree stay.
void TGetElemsForm::CheckSubKonturs()
{
    if (QTreeWidgetItem* it = fKonturs->currentItem()) {
        CheckSubtree(it);
        fKonturs->clearSelection();
        fKonturs->setCurrentItem(it);
    }
}

// -- kinds and parameters ------------------------------------------------------------------

void TGetElemsForm::ObjectTVChange()
{
    // Makes the chosen kind the active one and shows its parameters. Choosing the group item
    // returns early, so the previous kind stays active and its parameters remain in view.
    // LoadParamSet calls this too, to redraw the tree after the values have changed.
    QTreeWidgetItem* it = fKinds->currentItem();
    if (!it || it->data(0, kStateRole).toInt() < 0)
        return;
    ActiveObj = TElemType(it->data(0, kStateRole).toInt());
    fElemName->setText(it->text(0));
    FillParamsTree();
}

void TGetElemsForm::FillParamsTree()
{
    // Setting check states sends itemChanged; the flag keeps ParamChecked from taking these for
    // clicks by the user.
    fFilling = true;
    fParams->clear();
    const TElement& e = *ElemsArr[ActiveObj];
    for (int i = 0; i < int(e.Values.size()); ++i) {
        auto* it = new QTreeWidgetItem(fParams);
        // The row number equals the index in Values. Handlers read it back from the item, while
        // RefreshParamRow looks the item up by position, so this tree must not be sorted or
        // filtered.
        it->setData(0, kStateRole, i);
        RefreshParamRow(i);
    }
    fFilling = false;
    // QTreeView declares sizeHintForColumn protected, but it is public in the base class; the cast
    // reaches it there and the virtual call still runs the tree's version.
    fNameWidth = std::max(150, static_cast<QAbstractItemView*>(fParams)->sizeHintForColumn(0));
    FitNameColumn();
}

// Gives the name column whatever the others leave, but never less than its longest name needs.
// With a viewport of 700 and 420 taken by the others it becomes 280; at 600 only 180 would remain,
// so a fNameWidth of 250 wins and the tree scrolls sideways.
void TGetElemsForm::FitNameColumn()
{
    const QHeaderView* h = fParams->header();
    int others = 0;
    for (int i = 1; i < h->count(); ++i)
        others += h->sectionSize(i);
    const int width = std::max(fNameWidth, fParams->viewport()->width() - others);
    if (h->sectionSize(0) != width)
        fParams->setColumnWidth(0, width);
}

// Writes one parameter of the active kind into its row. It serves both the filling of the whole
// tree and the editor, which calls it back after a change.
void TGetElemsForm::RefreshParamRow(int ind)
{
    QTreeWidgetItem* it = fParams->topLevelItem(ind);
    if (!it)
        return;
    // The old value is put back at the end instead of plain false: during FillParamsTree the flag
    // is already set and must remain so for the rows still to come.
    const bool filling = std::exchange(fFilling, true);
    const aValue& p = ElemsArr[ActiveObj]->Values[std::size_t(ind)];
    const QLocale loc;
    QString cells[6];
    cells[0] = p.aCap;
    // With "Не задано" set the value columns stay empty, and only the icon in column 5 shows the
    // state; the stored bounds are not touched.
    if (!p.NoValue) {
        switch (p.aType) {
        case tpInt:
            cells[1] = QString::number(p.aIntMin);
            cells[2] = QString::number(p.aIntMax);
            break;
        case tpFloat:
            // Without thousands separators, as the cell's editor shows and reads them.
            cells[1] = LocaleGeneral(p.aFloatMin);
            cells[2] = LocaleGeneral(p.aFloatMax);
            break;
        case tpDate:
            cells[1] = loc.toString(p.aDateMin, QLocale::ShortFormat);
            cells[2] = loc.toString(p.aDateMax, QLocale::ShortFormat);
            break;
        case tpBool:
            cells[3] = p.aBool ? QStringLiteral("Есть") : QStringLiteral("Нет");
            break;
        case tpStrId:
            cells[4] = p.aStrId.name;
            break;
        case tpString:
            cells[4] = p.aString;
            break;
        case tpArrStr:
            // An index N outside the list shows an empty cell.
            cells[4] = p.aArrStr.StrValues.value(p.aArrStr.N);
            break;
        }
    }
    for (int c = 0; c < 6; ++c) {
        it->setText(c, cells[c]);
        it->setToolTip(c, cells[c]);
        it->setForeground(c, p.isResult ? QColor(Qt::blue) : QColor(Qt::black));
    }
    it->setIcon(5, p.NoValue ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
    it->setCheckState(0, p.inZapr ? Qt::Checked : Qt::Unchecked);
    fFilling = filling;
}

// Stores the user's click. The kind's own InZapr is derived: it is true as long as at least one
// parameter is included, and GenerateQuery refuses to run without it.
void TGetElemsForm::ParamChecked(QTreeWidgetItem* item)
{
    if (fFilling)
        return;
    TElement& e = *ElemsArr[ActiveObj];
    const int ind = item->data(0, kStateRole).toInt();
    e.Values[std::size_t(ind)].inZapr = item->checkState(0) == Qt::Checked;
    e.InZapr = std::any_of(e.Values.begin(), e.Values.end(), [](const aValue& v) { return v.inZapr; });
}

void TGetElemsForm::CheckAllParams()
{
    SetAllParams(true);
}

void TGetElemsForm::UncheckAllParams()
{
    SetAllParams(false);
}

void TGetElemsForm::SetAllParams(bool inZapr)
{
    TElement& e = *ElemsArr[ActiveObj];
    // The tree is empty until a kind has been chosen; without this check the buttons would change
    // parameters that the user does not see.
    if (fParams->topLevelItemCount() == 0)
        return;
    e.InZapr = inZapr;
    for (aValue& v : e.Values)
        v.inZapr = inZapr;
    FillParamsTree();
}

// Opens an editor in the cell. Column 0 is left to its check box, and a row marked "Не задано"
// responds only in column 5, where that mark is shown.
void TGetElemsForm::ParamDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (!item || column < 1)
        return;
    const int ind = item->data(0, kStateRole).toInt();
    aValue& p = ElemsArr[ActiveObj]->Values[std::size_t(ind)];
    if (p.NoValue && column != 5)
        return;
    // At most one editor exists at a time: the old one goes before the new one is made, and
    // deleting a null pointer is harmless on the first call.
    delete fEditor;
    // The callback captures the index, not the item. After a rebuild of the tree the old item
    // would be gone, while RefreshParamRow looks up the row again and returns if there is none.
    fEditor = new TVTCustomEditor(
        p, [this, ind] { RefreshParamRow(ind); }, this);
    if (fEditor->PrepareEdit(fParams, item, column))
        fEditor->BeginEdit();
}

// -- the query -----------------------------------------------------------------------------

int TGetElemsForm::CurrentTab() const
{
    return fResults->currentIndex();
}

// Writes the SQL of every kind into its StrZapr, although GenerateQuery sends only that of the
// active kind. The context is taken once, so all kinds use the same contours and network.
void TGetElemsForm::PrepareQueries()
{
    const TSelContext c = Context();
    // Each query starts with an insert that records its use: user, time and an operation number
    // made of the showing result tab plus 50001, so index 2 gives 50003. A kind without included
    // parameters gets only this part.
    const QString usage = QStringLiteral("SET DATEFORMAT ymd\rINSERT StatTable (IdUser,OperDate,OperType) VALUES (") +
        QString::number(UserId) + QStringLiteral(",'") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss.zzz")) + QStringLiteral("',") +
        QString::number(CurrentTab() + 50001) + QStringLiteral(") ");
    for (auto& e : ElemsArr)
        e->StrZapr = usage + (e->InZapr ? e->BuildSQL(c) : QString());
}

// Runs the query of the active kind and shows the answer. PrepareQueries must come first because
// it reads the current contours and parameters; the columns must be set before the rows are
// filled, since both walk the same parameters.
void TGetElemsForm::GenerateQuery()
{
    PrepareQueries();
    TElement& e = *ElemsArr[ActiveObj];
    if (!e.InZapr) {
        ShowMessageBox(QStringLiteral("Ни один из параметров не включен в запрос!"), this);
        return;
    }
    TWaitScope wait;
    // The data set is shared through the data module, so it is closed before the new request,
    // opened to read this answer and closed again once the grid has its copy.
    Dm->cdsDop->Close();
    Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {e.StrZapr});
    Dm->cdsDop->Open();
    Dm->cdsDop->First();
    // Several kinds share a tab, so the grid is found through GridInd and not through the kind's
    // own number.
    TXSGridPro* g = fGrids[e.GridInd];
    PrepareResultGrid(g);
    FillResultGrid(g);
    Dm->cdsDop->Close();
    fResults->setCurrentIndex(e.GridInd);
    fPages->setCurrentIndex(2);
}

// Brings the grid back to its basic form: name, id and mark, the last two hidden, with one empty
// row. The extra columns of an earlier values query disappear. The empty row matters:
// FillResultGrid puts the first found object into it.
void TGetElemsForm::ResetResultGrid(TXSGridPro* g)
{
    g->SetColCount(3);
    g->SetRowCount(1);
    for (int c = 0; c < 3; ++c)
        g->SetCells(c, 0, QString());
    g->SetCaptions({QStringLiteral("Наименование"), QStringLiteral("Идентификатор"), QStringLiteral("Выделен?")});
    g->SetColWidths(0, 300);
    g->ColAttr(1)->SetVisible(false);
    g->ColAttr(2)->SetVisible(false);
    g->ColAttr(2)->SetColType(ctMark);
    g->SetMarkColor(kMarkColor);
}

// Sets up the columns before filling. A values query clears the grid in any case, because its
// extra columns depend on the chosen parameters and old rows would not fit them; a plain query
// keeps earlier results unless automatic clearing is on.
void TGetElemsForm::PrepareResultGrid(TXSGridPro* g)
{
    const bool values = fValues->isChecked();
    if (values || fAutoClear->isChecked())
        ResetResultGrid(g);
    QStringList caps = {QStringLiteral("Наименование"), QStringLiteral("Идентификатор"), QStringLiteral("Выделен?")};
    if (values) {
        // This condition must match the one in FillResultGrid, or the values would stand under the
        // wrong captions.
        for (const aValue& v : ElemsArr[ActiveObj]->Values)
            if (v.inZapr && v.isVisible)
                caps << v.aCap;
    }
    g->SetColCount(int(caps.size()));
    g->SetCaptions(caps);
    for (int c = 3; c < caps.size(); ++c)
        g->SetColWidths(c, 110);
}

void TGetElemsForm::FillResultGrid(TXSGridPro* g)
{
    TClientDataSet& ds = *Dm->cdsDop;
    const TElement& e = *ElemsArr[ActiveObj];
    const bool values = fValues->isChecked();
    // Reads the current record at each call, so it must be called while the loop stands on that
    // record. Consumers are named by address, pipes by both ends, and other kinds by the aName
    // column.
    const auto name = [&] {
        if (e.aType <= etVentVV)
            return ConsumerName(ds, QString());
        if (e.aType == etPipe)
            return NodeName(ds, QStringLiteral("NU")) + QStringLiteral(" --> ") + NodeName(ds, QStringLiteral("KU"));
        return FieldText(ds, QStringLiteral("aName"));
    };
    if (values) {
        // Here each record gets its own row, counted from 0, and replaces what the grid held. The
        // lower limit guards against a negative record count.
        g->SetRowCount(std::max(ds.RecordCount(), 0));
        int row = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
            g->SetCells(0, row, name());
            g->SetCells(1, row, FieldText(ds, QStringLiteral("Id")));
            // The first three columns are name, id and mark; values start after them and advance
            // only for parameters that have a column.
            int col = 3;
            for (const aValue& v : e.Values) {
                if (!v.inZapr || !v.isVisible)
                    continue;
                TField* f = ds.FindField(v.AnswerField());
                QString text;
                switch (v.aType) {
                case tpInt:
                case tpDate:
                    text = f ? f->AsString() : QString();
                    break;
                case tpFloat:
                    // The stored number is converted to the displayed unit: 1.25 with an IzmKoef
                    // of 10 is shown as 12.5 with three decimals. A null or missing field stays
                    // empty, so it cannot be mistaken for a measured zero.
                    text = f && !f->IsNull() ? LocalePrintf("%.3f", f->AsFloat() * v.IzmKoef) : QString();
                    break;
                case tpBool:
                    text = f && f->AsInteger() != 0 ? QStringLiteral("Есть") : QStringLiteral("Нет");
                    break;
                case tpStrId:
                    // For this type and the two below, the text comes from the search parameter
                    // and not from the record, so all rows show the same value.
                    text = v.aStrId.name;
                    break;
                case tpString:
                    text = v.aString;
                    break;
                case tpArrStr:
                    text = v.aArrStr.StrValues.value(v.aArrStr.N);
                    break;
                }
                g->SetCells(col++, row, text);
            }
        }
    } else {
        // A grid that an empty answer of the values mode left without a row starts at row 0.
        if (g->RowCount() == 0 && !ds.IsEmpty())
            g->SetRowCount(1);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // A row is added only if the last one already has an id. After a reset, three records
            // fill the empty row and add two more; with results kept from before, the new ones
            // follow them. Repeated objects are not filtered out.
            if (!g->Cells(1, g->RowCount() - 1).isEmpty())
                g->SetRowCount(g->RowCount() + 1);
            const int row = g->RowCount() - 1;
            g->SetCells(0, row, name());
            g->SetCells(1, row, FieldText(ds, QStringLiteral("Id")));
            // The grid has three columns in this mode; a new row starts without a mark.
            g->SetCells(2, row, QString());
        }
    }
    fStatus->showMessage(QStringLiteral("Выбрано: ") + QString::number(g->RowCount()) + QStringLiteral(" элементов"));
}

// -- rows ----------------------------------------------------------------------------------

QString TGetElemsForm::CurrentId() const
{
    // Gives the id of the focused row on the showing tab. The empty row of a cleared grid gives an
    // empty text, which the callers take as "no object".
    const TXSGridPro* g = fGrids[std::size_t(CurrentTab())];
    return g->Cells(1, g->Row()).trimmed();
}

// Serves the button and a double click in any result grid. The object type comes from the tab,
// since the row stores only the id.
void TGetElemsForm::ShowFoundObject()
{
    const QString id = CurrentId();
    if (id.isEmpty())
        return;
    Service<ISchemWindowService>().ShowObject(id.toInt(), kTabTypes[CurrentTab()]);
}

// Marks are the texts "1" and "0". New rows have an empty mark, so code that reads the column must
// test for "1" rather than for a text that is not empty.
void TGetElemsForm::MarkAll(bool on)
{
    TXSGridPro* g = fGrids[std::size_t(CurrentTab())];
    for (int r = 0; r < g->RowCount(); ++r)
        g->SetCells(2, r, on ? QStringLiteral("1") : QStringLiteral("0"));
    g->update();
}

// Selects the marked objects on the scheme. Rows that are only focused do not count, and without
// the scheme service nothing happens.
void TGetElemsForm::SelectOnSchem()
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    const TXSGridPro* g = fGrids[std::size_t(CurrentTab())];
    for (int r = 0; r < g->RowCount(); ++r) {
        if (g->Cells(2, r) == QLatin1String("1"))
            arrays->SelectById(kTabTypes[CurrentTab()], g->Cells(1, r).toInt());
    }
    // One refresh after the loop is enough for all selected objects.
    arrays->RefreshSchemForms();
}

void TGetElemsForm::ShowPassport()
{
    const QString id = CurrentId();
    if (id.isEmpty())
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    TSchemObject* o = arrays ? arrays->FindObject(kTabTypes[CurrentTab()], id.toInt()) : nullptr;
    // The cast of a null pointer gives null, so an object that was not found ends here silently,
    // while one that exists but offers no passport gets the message.
    if (auto* info = dynamic_cast<IObjInfo*>(o))
        info->GetInfo();
    else if (o)
        ShowMessageBox(QStringLiteral("Паспорт этого объекта пока недоступен."), this);
}

// Watches the viewports of the parameter tree and the result grids: a resize of the first refits
// the name column, a right click in the others toggles a mark.
bool TGetElemsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fParams->viewport() && event->type() == QEvent::Resize)
        FitNameColumn();
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        for (TXSGridPro* g : fGrids) {
            if (watched != g->Grid->viewport())
                continue;
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            int col = 0;
            int row = 0;
            // Clicks below the last row or outside the cells change nothing, but are still
            // consumed by the return below.
            if (g->MouseToCell(p.x(), p.y(), col, row) && row >= 0 && row < g->RowCount()) {
                g->SetCells(2, row, g->Cells(2, row) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
                g->update();
            }
            // The grid itself does not see this release. Events that match no result grid go on to
            // the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the showing table to a file in the format that the chosen name calls for. The saved name
// is the one from the target, which may differ from the text the user entered.
void TGetElemsForm::GridToExcel()
{
    const QString chosen = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (chosen.isEmpty())
        return;
    const TXSGridPro* g = fGrids[std::size_t(CurrentTab())];
    const TSheetTarget target = SheetTargetForName(chosen);
    std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
    QList<int> cols;
    // Hidden columns are left out, so the id and the mark do not reach the sheet. Sheet columns
    // are numbered by position in cols: with grid columns 0, 3 and 4 visible, column 3 lands in
    // sheet column 1.
    for (int c = 0; c < g->ColCount(); ++c)
        if (g->ColAttr(c)->Visible())
            cols << c;
    sheet->BeginRow(0, TSheetRowStyle {true, true, std::nullopt});
    const QStringList caps = g->Captions();
    for (int i = 0; i < cols.size(); ++i)
        sheet->WriteText(i, caps.value(cols[i]));
    for (int r = 0; r < g->RowCount(); ++r) {
        // Sheet row 0 holds the captions, so the grid rows are shifted down by one.
        sheet->BeginRow(r + 1);
        for (int i = 0; i < cols.size(); ++i)
            XLSWriteCell(*sheet, i, g->Cells(cols[i], r));
    }
    sheet->FitColumn(0);
    bool saved = false;
    {
        // The scope ends right after saving, so the wait state is over before a failure message
        // opens.
        TWaitScope wait;
        saved = sheet->Save(target.FileName);
    }
    if (!saved)
        ShowMessageBox(QStringLiteral("Не удалось записать файл: ") + sheet->Error(), this);
}

// -- parameter sets ------------------------------------------------------------------------

bool TGetElemsForm::SaveParamSet(const QString& fileName)
{
    QString error;
    // The leading :: calls the free function; the plain name would find this method, which takes
    // different arguments.
    if (::SaveParamSet(fileName, ElemsArr, &error))
        return true;
    ShowMessageBox(QStringLiteral("Не удалось записать файл: ") + error, this);
    return false;
}

bool TGetElemsForm::LoadParamSet(const QString& fileName)
{
    QFile f(fileName);
    bool ok = false;
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("Не удалось открыть файл: ") + f.errorString(), this);
    } else {
        ok = ReadParamSet(f.readAll(), ElemsArr);
        if (!ok)
            ShowMessageBox(QString::fromUtf8(kBadParamSetText), this);
    }
    // Runs after a failure too, so the tree always shows what ElemsArr now holds. With no kind
    // chosen yet there is nothing to redraw.
    if (fKinds->currentItem())
        ObjectTVChange();
    return ok;
}

void TGetElemsForm::SaveNabClick()
{
    const QString name = GetSaveFileName(this, QString(), QString(), QString::fromUtf8(kPfzFilter));
    // An empty name means that the dialog was cancelled.
    if (!name.isEmpty())
        SaveParamSet(name);
}

void TGetElemsForm::LoadNabClick()
{
    const QString name = GetOpenFileName(this, QString(), QString(), QString::fromUtf8(kPfzFilter));
    if (!name.isEmpty())
        LoadParamSet(name);
}

void TGetElemsForm::SetTransparent(bool on)
{
    // 180 of 255 is an opacity of about 0.71, so the scheme behind the window stays visible.
    setWindowOpacity(on ? 180.0 / 255.0 : 1.0);
}
