/*
 * Draws the fall of heads along a heat network route and lets the user page, compare, print and
 * store it. Prepare runs once, before the first build, and fills the lists through UpdateLists.
 * MakePezoBtnClick then checks the ends, asks the server for the route's points and loads them
 * into the chart series, index by index. Later commands work on those series without a new query:
 * the head type switch rewrites the heads in place, and comparison copies them. fRouteMode decides
 * whether the two listed ends or every point of fPWay is sent. The global PezoWay is the route on
 * the scheme; fPWay is this window's own copy.
 */
#include "pezo/graph/PezoForm.h"

#include "platform/core/LocaleNumber.h"

#include "pezo/graph/PezoCalls.h"
#include "pezo/graph/RouteFile.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/ini/IniFile.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/report/EmfPaintDevice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// ReadSettings and WriteSettings share this section. After a change of it or of a Key below, the
// stored choices are no longer found and every row pair comes back shown.
const QString kSection = QStringLiteral("Pezometr");

// The table's row pairs: their menu action and settings key.
struct TTableRow
{
    // Action is both the object name and the lookup name of the menu item; Key is the name its
    // state has in the settings file. Only Caption is seen by the user.
    const char* Action;
    const char* Caption;
    const char* Key;
    TRowCaps::TPair Pair;
};
// BuildMenu adds the items in this order, and each one switches the supply and return rows of its
// Pair together.
constexpr TTableRow kTableRows[] = {
    {"acShowDlina", "Длина", "Dlina", TRowCaps::Dlina},
    {"acShowDiam", "Диаметр", "Diametr", TRowCaps::Diam},
    {"acShowRashod", "Расход", "Rashod", TRowCaps::Rashod},
    {"acShowGidrPoteri", "Гидравлические потери", "GidrPoteri", TRowCaps::GidrPoteri},
    {"acShowUdGidrPot", "Удельные гидр. потери", "UdGidrPoteri", TRowCaps::UdGidrPoteri},
};

// The build modes in the order of the "Построение" menu (ParamSet.DefParams.PezoType).
constexpr const char* kModes[][2] = {{"acPodAndObr", "По подающей и обратной"},
    {"acPodOrObr", "По подающей или обратной"}, {"acPod", "По подающей"}, {"acObr", "По обратной"}};

// The caption suffix of an end point that is a consumer's heat-use system, by the code's prefix.
QString PezoSuffix(const QString& code)
{
    // The prefixes are in lower case and end with the underscore, because the code's own prefix is
    // brought to that form before it is compared.
    static const char* const kSuffixes[][2] = {{"zav_", " (ЗСО)"}, {"nso_", " (НСО)"}, {"gvspar_", " (ГВС пар. вкл.)"},
        {"gvsot_", " (ГВС отк.)"}, {"gvs2sm_", " (ГВС 2см.)"}, {"gvssp_", " (ГВС посл.+ЗСО)"},
        {"gvsel_", " (ГВС дросс./откр.)"}, {"gvs1p_", " (ГВС предвкл.)"}, {"vnv_", " (Вент. НВ)"},
        {"vvv_", " (Вент. ВВ)"}};
    // "GVS1P_57" gives "gvs1p_" and so " (ГВС предвкл.)". Without an underscore indexOf returns
    // -1, left(0) gives an empty prefix, and no entry matches.
    const QString prefix = code.left(code.indexOf(QLatin1Char('_')) + 1).toLower();
    for (const auto& s : kSuffixes)
        if (prefix == QLatin1String(s[0]))
            return QString::fromUtf8(s[1]);
    // An unknown prefix is no error: the caption simply gets no suffix.
    return {};
}

// Indexed by the grid's row number in CellChosen, so the order must follow the rows of TPezoGrid.
// A row added there needs its label here, or its entry would be a null pointer.
const char* const kCellLabels[TPezoGrid::RowCount] = {
    "Длина подающей: ", "Длина обратной: ", "Диаметр подающей: ", "Диаметр обратной: ", "Расход в подающей: ",
    "Расход в обратной: ", "Гидравлические потери в подающей: ", "Гидравлические потери в обратной: ",
    "Удельные гидравлические потери в подающей: ", "Удельные гидравлические потери в обратной: "};

// The types of route points whose object the route check looks for.
bool CheckedType(int tip)
{
    // A type left out here makes CheckPezoWay treat the point as not found without looking for it,
    // so a new kind of route point has to be added to this list.
    switch (tip) {
    case obPotr:
    case obTKam:
    case obKotel:
    case obShaiba:
    case obRegul:
    case obZad:
    case obPozhGidr:
    case obUsel:
    case obCTP:
    case obPNS:
    case obReservuar:
        return true;
    default:
        return false;
    }
}

// The head above the ground; a head of 0 (no head) stays 0.
double ExcessHead(double head, double ground)
{
    // A head of 62.5 over ground at 40 gives 22.5. Without the test a missing head would come out
    // as -40 and be drawn as a real one.
    return head == 0 ? 0 : head - ground;
}

// The contour's path from the root contour down, " -> " between the captions, held to the
// short string's length at each step (a long path loses its end, not its root).
QString KonturPathText(int kontur)
{
    QString path;
    const QList<TKonturRow> list = ReadKonturList(0);
    // The pointer returned points into list, which is not changed afterwards, so it stays valid
    // for the rest of the function.
    const auto find = [&](int id) -> const TKonturRow* {
        for (const TKonturRow& r : list)
            if (r.Id == id)
                return &r;
        return nullptr;
    };
    // An unknown contour gives an empty path, which the caller stores as it is.
    const TKonturRow* row = find(kontur);
    if (!row)
        return path;
    path = ShortStringText(row->Caption);
    // Contours already passed. Should the parent links form a ring, the walk stops at the first
    // repeated id instead of running for ever.
    QList<int> seen = {row->Id};
    // Climbs from the contour to its parents, putting each caption in front: "C", then "B -> C",
    // then "A -> B -> C". It ends at a contour with no parent (IdFrom 0), at a ring, or at a
    // parent that the list lacks, keeping the path found so far.
    while (row->IdFrom > 0 && !seen.contains(row->IdFrom)) {
        row = find(row->IdFrom);
        if (!row)
            break;
        seen.append(row->Id);
        path = ShortStringText(row->Caption + QStringLiteral(" -> ") + path);
    }
    return path;
}

} // namespace

// The menus are filled here and not in the constructor it delegates to. A derived window that
// passes its own grid to that one gets an empty menu bar and fills it itself.
TPezoForm::TPezoForm(QWidget* parent) : TPezoForm(parent, new TChartGrid)
{
    setObjectName(QStringLiteral("PezoForm"));
    setWindowTitle(QStringLiteral("Пьезометр"));
    BuildMenu(fMenuBar);
}

// Does the set-up common to all windows of this family. The grid arrives without a parent and gets
// one in BuildControls.
TPezoForm::TPezoForm(QWidget* parent, TChartGrid* grid) : QWidget(parent), PezoChartGrid(grid)
{
    setMinimumWidth(750);
    resize(927, 666);
    BuildControls();
    // Any value but 0 makes the graph a window of its own. The same number is then used as a
    // screen index, and only an index from 1 up to the last connected screen moves the window;
    // otherwise its position is left alone.
    if (ParamSet.WindMonitors.PezoGraf != 0) {
        setWindowFlag(Qt::Window, true);
        if (ParamSet.WindMonitors.stPezoGraf)
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const QList<QScreen*> screens = QGuiApplication::screens();
        const int monitor = ParamSet.WindMonitors.PezoGraf;
        if (monitor > 0 && monitor < screens.size()) {
            const QRect m = screens[monitor]->geometry();
            // Centres the window on that screen: for a screen 1920 wide starting at 1920, a width
            // of 927 gives a left edge of 1920 + 496 = 2416.
            move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
        }
    }
}

TPezoForm::~TPezoForm() = default;

// Creates a menu item and files it in fActions under its name, so names must be unique within a
// window. The checked state is set before the caller connects a handler; the initial state
// therefore triggers nothing.
QAction* TPezoForm::AddAction(QMenu* menu, const char* name, const QString& caption, bool checkable, bool checked)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    menu->addAction(a);
    fActions.insert(QLatin1String(name), a);
    return a;
}

// Returns the submenu so that the caller can add its own items below the common one, as BuildMenu
// does with saving and loading.
QMenu* TPezoForm::AddRouteMenu(QMenu* pezo)
{
    QMenu* route = pezo->addMenu(QStringLiteral("Маршрут"));
    connect(AddAction(route, "acShowPath", QStringLiteral("Показать на схеме"), false, false), &QAction::triggered,
        this, &TPezoForm::ShowPath);
    return route;
}

void TPezoForm::AddPictureItems(QMenu* pezo)
{
    connect(AddAction(pezo, "acSaveOnDisc", QStringLiteral("Сохранить на диск"), false, false), &QAction::triggered,
        this, &TPezoForm::SaveOnDisc);
    connect(AddAction(pezo, "acSaveInBuf", QStringLiteral("Скопировать в буфер"), false, false), &QAction::triggered,
        this, &TPezoForm::SaveInBuf);
    // No handler is connected: the item only holds a state, which AutoUpdate reads when a
    // calculation has finished.
    AddAction(pezo, "acAutoUpdate", QStringLiteral("Обновление после расчета"), true, true);
}

// lineMarks is called at once, between two common items, so the window's own label items land in
// the middle of the menu. The handlers keep a reference to the chart, which must therefore live as
// long as the actions.
void TPezoForm::AddViewMenu(const std::function<void(QMenu*)>& lineMarks)
{
    TPezoChart& ch = PezoChartGrid->Chart();
    QMenu* view = fMenuBar->addMenu(QStringLiteral("Вид"));
    connect(AddAction(view, "acViewLabUM", QStringLiteral("Метки УМ"), true, true), &QAction::toggled, this,
        [&ch](bool on) { ch.LevelSer().SetMarks(on); });
    lineMarks(view);
    connect(AddAction(view, "acViewLevel", QStringLiteral("Нулевой уровень"), true, true), &QAction::toggled, this,
        [&ch](bool on) { ch.SetIsNullLevel(on); });
    connect(AddAction(view, "acUroven", QStringLiteral("Уровень местности"), true, true), &QAction::toggled, this,
        [this, &ch](bool on) {
            // Before the first build there are no points to draw again, so only the visibility
            // changes.
            ch.LevelSer().SetVisible(on);
            if (fBuilt)
                MakePezo();
        });
}

void TPezoForm::AddTableItem(
    QMenu* table, const char* action, const QString& caption, const char* key, std::function<void(bool)> apply)
{
    // The connection takes a copy of apply, and only the next line moves it into fTableItems. The
    // other way round the handler would be connected to an empty function.
    connect(AddAction(table, action, caption, true, true), &QAction::toggled, this, apply);
    // Kept so that ReadSettings can apply a stored state itself and WriteSettings can go through
    // the same items.
    fTableItems.append({QLatin1String(action), QLatin1String(key), std::move(apply)});
}

void TPezoForm::BuildMenu(QMenuBar* bar)
{
    QMenu* pezo = bar->addMenu(QStringLiteral("Пьезометр"));
    connect(AddAction(pezo, "acPezoCompare", QStringLiteral("В память для сравнения"), false, false),
        &QAction::triggered, this, &TPezoForm::Compare);
    QMenu* route = AddRouteMenu(pezo);
    connect(AddAction(route, "acSaveMarshrut", QStringLiteral("Сохранить"), false, false), &QAction::triggered, this,
        &TPezoForm::SaveMarshrut);
    connect(AddAction(route, "acLoadMarshrut", QStringLiteral("Загрузить"), false, false), &QAction::triggered, this,
        &TPezoForm::LoadMarshrut);
    AddPictureItems(pezo);

    TPezoChart& ch = PezoChartGrid->Chart();
    // These switches treat the current line and the comparison line of the same pipe as one, so
    // their labels appear and vanish together.
    AddViewMenu([this, &ch](QMenu* view) {
        connect(AddAction(view, "acViewLabPod", QStringLiteral("Метки на подающей"), true, true), &QAction::toggled,
            this, [&ch](bool on) {
                ch.ForwardUch().SetMarks(on);
                ch.ForwardUch2().SetMarks(on);
            });
        connect(AddAction(view, "acViewLabObr", QStringLiteral("Метки на обратной"), true, true), &QAction::toggled,
            this, [&ch](bool on) {
                ch.BackUch().SetMarks(on);
                ch.BackUch2().SetMarks(on);
            });
        connect(AddAction(view, "acViewLabHeight", QStringLiteral("Метка высоты здания"), true, true),
            &QAction::toggled, this, [&ch](bool on) { ch.Building2().SetVisLabel(on); });
    });

    QMenu* table = bar->addMenu(QStringLiteral("Таблица"));
    for (const TTableRow& r : kTableRows) {
        const TRowCaps::TPair pair = r.Pair;
        AddTableItem(table, r.Action, QString::fromUtf8(r.Caption), r.Key,
            [this, pair](bool on) { PezoChartGrid->Grid().RowCaps().SetShown(pair, on); });
    }

    QMenu* type = bar->addMenu(QStringLiteral("Тип"));
    // An action group is exclusive by default, so one head type is checked at a time. acOnAbs
    // starts checked, in step with the fHeadType of 2 that Prepare sets.
    fTypeGroup = new QActionGroup(this);
    QAction* onGeo = AddAction(type, "acOnGeo", QStringLiteral("Избыточное давление"), true, false);
    QAction* onAbs = AddAction(type, "acOnAbs", QStringLiteral("Абсолютное давление"), true, true);
    fTypeGroup->addAction(onGeo);
    fTypeGroup->addAction(onAbs);
    // The numbers are the values of fHeadType: 1 is head above the ground, 2 is absolute head.
    // MakeAbs and HeadTypeChosen test them.
    connect(onGeo, &QAction::triggered, this, [this] { HeadTypeChosen(1); });
    connect(onAbs, &QAction::triggered, this, [this] { HeadTypeChosen(2); });

    QMenu* build = bar->addMenu(QStringLiteral("Построение"));
    fModeGroup = new QActionGroup(this);
    for (const auto& m : kModes) {
        QAction* a = AddAction(build, m[0], QString::fromUtf8(m[1]), true, false);
        fModeGroup->addAction(a);
        // Connected to triggered, which a setChecked call does not emit, so Prepare can check the
        // stored mode without starting a build. Before the first build a choice is only remembered
        // by the check mark.
        connect(a, &QAction::triggered, this, [this] {
            if (fBuilt)
                MakePezo();
        });
    }
}

// Builds the widgets from top to bottom and connects their signals last, so that no handler runs
// while some of the members it uses are still unset.
void TPezoForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fMenuBar = new QMenuBar(this);
    fMenuBar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    layout->setMenuBar(fMenuBar);

    PezoChartGrid->setParent(this);
    PezoChartGrid->setObjectName(QStringLiteral("PezoChartGrid"));
    // As narrow as the design allows; as low as the graph and the table's rows, below which the
    // window scrolls them.
    PezoChartGrid->setMinimumSize(185, 0);
    TPezoChart& ch = PezoChartGrid->Chart();
    PezoChartGrid->SetCaption(QStringLiteral("ГРАФИК ПАДЕНИЯ НАПОРОВ"));
    PezoChartGrid->SetColor(clSkyBlue);
    QFont& font = PezoChartGrid->Font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    ch.SetLeft(130);
    ch.SetRight(10);
    ch.SetTop(30);
    ch.SetBottom(40);
    ch.SetMaxPoints(0);
    ch.SetChartColor(clMoneyGreen);
    ch.SetLegendColor(13814417);
    // Gives a head line one colour for pen and brush. The pair for the current route and the pair
    // for comparison differ in colour and in where their labels stand.
    const auto line = [](TPodObrSeries& s, TColor color, TLabPosition pos) {
        const QColor c = ColorToQColor(color);
        s.LinePen() = QPen(c, 2);
        s.LineBrush() = QBrush(c);
        s.SetLabPostion(pos);
        s.SetMarksColor(13626347);
    };
    line(ch.ForwardUch(), clRed, lpChess);
    line(ch.BackUch(), 0x00FF0000, lpChess);
    line(ch.ForwardUch2(), 12615935, lpTop);
    line(ch.BackUch2(), 14276864, lpTop);
    ch.LevelSer().AreaBrush() = QBrush(ColorToQColor(8453888));
    ch.LevelSer().AreaPen() = QPen(Qt::black, 1);
    ch.LevelSer().SetLabPostion(lpTop);
    ch.LevelSer().SetMarksColor(13626347);
    ch.LeftAxis().SetTitle(QStringLiteral("Напор, м"));
    ch.BottomAxis().SetTitle(QStringLiteral("Длина, м"));
    TPezoGrid& grid = PezoChartGrid->Grid();
    grid.SetDefaultRowHeight(19);
    grid.SetGridLineWidth(1);
    grid.SetGridColor(13626347);
    ch.SetIsNullLevel(true);
    PezoChartGrid->OnSelectCell = [this](int col, int row) { CellChosen(col, row); };
    // The table opens with every row it shows; the graph takes the rest.
    PezoChartGrid->Splitter()->setSizes({500, grid.TableHeight()});
    // The stretch of 1 gives the graph all height left over by the bottom panel and the status
    // bar.
    layout->addWidget(new TContentScrollArea(PezoChartGrid, this), 1);

    // The bottom panel.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    panel->setFixedHeight(60);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    // Takes the member by reference to the pointer, so the new list is stored directly in NUEdit
    // or KUEdit. The box is editable, but NoInsert keeps typed text out of the items: the lists
    // hold only what UpdateLists put there, each with its code.
    const auto labelled = [&](const QString& caption, QComboBox*& box, const char* name) {
        auto* col = new QVBoxLayout;
        auto* label = new QLabel(caption, panel);
        box = new QComboBox(panel);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The lists give way first: at the window's designed width every caption of the
        // panel reads whole, and a wider window widens the lists.
        box->setMinimumWidth(100);
        label->setBuddy(box);
        col->addWidget(label);
        col->addWidget(box);
        row->addLayout(col, 1);
    };
    labelled(QStringLiteral("Нач. точка"), NUEdit, "NUEdit");
    IstBtn = new QToolButton(panel);
    IstBtn->setObjectName(QStringLiteral("IstBtn"));
    IstBtn->setText(QStringLiteral("И"));
    IstBtn->setCheckable(true);
    IstBtn->setToolTip(QStringLiteral("Сформировать список начальных точек только из источников"));
    row->addWidget(IstBtn, 0, Qt::AlignBottom);
    labelled(QStringLiteral("Кон. точка"), KUEdit, "KUEdit");
    MakePezoBtn = new QPushButton(QStringLiteral("построить"), panel);
    MakePezoBtn->setObjectName(QStringLiteral("MakePezoBtn"));
    MakePezoBtn->setToolTip(QStringLiteral("Построить пьезометр"));
    row->addWidget(MakePezoBtn, 0, Qt::AlignBottom);
    auto* pages = new QGroupBox(QStringLiteral(" страницы графика "), panel);
    auto* pagesRow = new QHBoxLayout(pages);
    pagesRow->setContentsMargins(4, 0, 4, 0);
    // The buttons start disabled because the graph opens on one page; OneCheckClick enables them.
    const auto pageButton = [pages](const char* name, Qt::ArrowType arrow) {
        auto* b = new QToolButton(pages);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(arrow);
        b->setEnabled(false);
        return b;
    };
    BitBtn7 = pageButton("BitBtn7", Qt::LeftArrow);
    PageEdit = new QLineEdit(QStringLiteral("1 из 1"), pages);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    PageEdit->setReadOnly(true);
    PageEdit->setFixedWidth(70);
    BitBtn8 = pageButton("BitBtn8", Qt::RightArrow);
    OneCheck = new QCheckBox(QStringLiteral("на одной странице"), pages);
    OneCheck->setObjectName(QStringLiteral("OneCheck"));
    OneCheck->setChecked(true);
    // Enabled by the first build that passes the check of the ends.
    OneCheck->setEnabled(false);
    pagesRow->addWidget(BitBtn7);
    pagesRow->addWidget(PageEdit);
    pagesRow->addWidget(BitBtn8);
    pagesRow->addWidget(OneCheck);
    row->addWidget(pages);
    AutoUpdateCB = new QCheckBox(QStringLiteral("Автовысота таблицы"), panel);
    AutoUpdateCB->setObjectName(QStringLiteral("AutoUpdateCB"));
    AutoUpdateCB->setToolTip(QStringLiteral("Отображать всю таблицу, при добавлении полей"));
    row->addWidget(AutoUpdateCB);
    PrintBtn = new QPushButton(QStringLiteral("печать"), panel);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setToolTip(QStringLiteral("Отправить на печать"));
    row->addWidget(PrintBtn, 0, Qt::AlignBottom);
    layout->addWidget(panel);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    const char* const captions[] = {"Количество точек:", "Максимальный напор:", "Суммарная длина:", "Тип графика:"};
    const int widths[] = {150, 200, 200, 50};
    // Panel i shows caption i: points, greatest head, total length, head type. SetStatus and
    // HeadTypeChosen write to them by these indices; the last one takes the spare width.
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(QString::fromUtf8(captions[i]), status);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    layout->addWidget(status);

    connect(MakePezoBtn, &QPushButton::clicked, this, &TPezoForm::MakePezoBtnClick);
    connect(IstBtn, &QToolButton::clicked, this, &TPezoForm::UpdateLists);
    connect(BitBtn7, &QToolButton::clicked, this, [this] { ChangePage(-1); });
    connect(BitBtn8, &QToolButton::clicked, this, [this] { ChangePage(1); });
    connect(OneCheck, &QCheckBox::clicked, this, &TPezoForm::OneCheckClick);
    // toggled rather than clicked, so that a state set from code reaches the grid as well.
    connect(AutoUpdateCB, &QCheckBox::toggled, this, [this](bool on) {
        PezoChartGrid->Grid().SetUpdateGrid(on);
        if (on)
            PezoChartGrid->Grid().UpGrid();
    });
    connect(PrintBtn, &QPushButton::clicked, this, &TPezoForm::Print);
    // Both signals are needed: one reports a pick from the list, the other typed text. A pick may
    // raise both, which does no more than set the same flags twice.
    for (QComboBox* box : {NUEdit, KUEdit}) {
        connect(box, &QComboBox::currentIndexChanged, this, &TPezoForm::ListChanged);
        connect(box, &QComboBox::editTextChanged, this, &TPezoForm::ListChanged);
    }
    setFocusProxy(NUEdit);
}

// A new end point means that the next build drops the comparison lines and goes by the two listed
// ends instead of the picked route. Changes before fShown is set belong to the set-up and are
// ignored.
void TPezoForm::ListChanged()
{
    if (!fShown || signalsBlocked())
        return;
    fRouteChanged = true;
    fRouteMode = false;
}

void TPezoForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Prepare();
}

// One-time set-up, run by the first showing or by PezoByPoints, whichever comes first. fShown is
// set only after the lists are filled, so if the server call throws, the next showing starts the
// set-up again.
void TPezoForm::Prepare()
{
    if (fShown)
        return;
    CopyRoute();
    fHeadType = 2;
    ReadSettings();
    // Keeps the stored mode within kModes: 7 becomes 3 and -1 becomes 0.
    const int mode = std::clamp<int>(ParamSet.DefParams.PezoType, 0, 3);
    if (QAction* a = Action(QLatin1String(kModes[mode][0])))
        a->setChecked(true);
    UpdateLists();
    fShown = true;
    AutoUpdateCB->setChecked(true);
    NUEdit->setFocus();
}

// Takes the window's own copy of the scheme's route, so later changes of PezoWay do not touch this
// graph. Points of type obNil are left out.
void TPezoForm::CopyRoute()
{
    fPWay.clear();
    for (const TPezoWay& w : std::as_const(PezoWay))
        if (w.Tip != obNil)
            fPWay.append(w);
}

void TPezoForm::ReadSettings()
{
    const TIniFile ini(ActiveSettingsFileName());
    for (const TTableItem& t : std::as_const(fTableItems)) {
        QAction* a = Action(t.Action);
        // A pair with no stored state is shown.
        a->setChecked(ini.ReadBool(kSection, t.Key, true));
        // Called explicitly because setChecked emits toggled only on a change. The items start
        // checked, so a stored "true" would otherwise never reach the grid.
        t.Apply(a->isChecked());
    }
    AutoUpdateCB->setChecked(ini.ReadBool(kSection, QStringLiteral("AutoUpdate"), false));
}

void TPezoForm::WriteSettings()
{
    TIniFile ini(ActiveSettingsFileName());
    for (const TTableItem& t : std::as_const(fTableItems))
        ini.WriteBool(kSection, t.Key, Action(t.Action)->isChecked());
    ini.WriteBool(kSection, QStringLiteral("AutoUpdate"), AutoUpdateCB->isChecked());
}

// The settings are written on closing, before the base class handles the event.
void TPezoForm::closeEvent(QCloseEvent* e)
{
    WriteSettings();
    QWidget::closeEvent(e);
}

bool TPezoForm::AutoUpdate() const
{
    return Action(QStringLiteral("acAutoUpdate"))->isChecked();
}

// The index in kModes is the mode number that the Pezometr call expects, so the table's order is
// part of the contract with the server. With nothing checked the answer is 0.
int TPezoForm::BuildMode() const
{
    for (int i = 0; i < 4; ++i)
        if (Action(QLatin1String(kModes[i][0]))->isChecked())
            return i;
    return 0;
}

// Typing into an editable list does not move its current index, so the index counts only while its
// text equals the text shown. Otherwise the whole text is searched for, giving -1 if it is absent.
// Of two items with equal captions, the one the user picked wins this way.
int TPezoForm::ItemOf(const QComboBox& list)
{
    const QString text = list.currentText();
    if (list.currentIndex() >= 0 && list.itemText(list.currentIndex()) == text)
        return list.currentIndex();
    return list.findText(text, Qt::MatchExactly);
}

// ---------------------------------------------------------------------------------------------
// Lists

void TPezoForm::UpdateLists()
{
    TWaitScope wait;
    // Refilling is not a choice by the user: with signals on, each change of the lists would reach
    // ListChanged and switch route mode off.
    const QSignalBlocker b1(NUEdit), b2(KUEdit);
    TClientDataSet& ds = *Dm->cdsSpisok;
    NUEdit->clear();
    // Copies, because the call takes both by reference; the active source and network themselves
    // are not handed over.
    int source = ActiveIstok.Id, network = ActiveNetwork.Id;
    ds.Close();
    const int factor = ListKindFactor();
    // The kind is multiplied by the window's factor, which lets a derived window ask for its own
    // lists through the same code. With a factor of 1 the kinds are 3 for sources, or 1 here and 2
    // below.
    PezoCalls::PezoCods(*Dm->SConnection1, source, network, (IstBtn->isChecked() ? 3 : 1) * factor);
    ds.Open();
    // With the button pressed only the start list is refilled, with the source's id as item data.
    // The end list and the choice in it stay as they are.
    if (IstBtn->isChecked()) {
        for (ds.First(); !ds.Eof(); ds.Next())
            NUEdit->addItem(
                ds.FieldByName(QStringLiteral("Cod"))->AsString(), ds.FieldByName(QStringLiteral("Id"))->AsString());
        NUEdit->model()->sort(0);
        NUEdit->setCurrentIndex(-1);
        return;
    }
    KUEdit->clear();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString text = StartNodeCaption(ds);
        const QString code = ds.FieldByName(QStringLiteral("Nusel"))->AsString();
        // The code goes in as item data: RouteIds sends it to the server, and PezoByPoints finds
        // the item by it.
        NUEdit->addItem(text, code);
    }
    ds.Close();
    PezoCalls::PezoCods(*Dm->SConnection1, source, network, 2 * factor);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString code = ds.FieldByName(QStringLiteral("Kusel"))->AsString();
        // "zav_12" has text after the underscore and gets the start-node caption plus " (ЗСО)".
        // "12", or a bare "zav_", takes the plain end-node caption.
        const qsizetype u = code.indexOf(QLatin1Char('_'));
        const QString text =
            u >= 0 && u + 1 < code.size() ? StartNodeCaption(ds) + PezoSuffix(code) : EndNodeCaption(ds);
        // End points are offered as start points too, so a route may also begin at one of them.
        NUEdit->addItem(text, code);
        KUEdit->addItem(text, code);
    }
    ds.Close();
    NUEdit->model()->sort(0);
    KUEdit->model()->sort(0);
    // The first item added to an empty list becomes current by itself. Clearing the choice makes
    // the user name both ends before a build.
    NUEdit->setCurrentIndex(-1);
    KUEdit->setCurrentIndex(-1);
}

// Builds along the picked route. fNuselCod must hold the start id by now, as LoadMarshrut sets it;
// if either end is empty, the window is set up but nothing is built.
void TPezoForm::PezoByPoints(const QString& endIdText)
{
    fKuselCod = endIdText;
    // The route command builds before its window shows: the showing's set-up comes first.
    Prepare();
    if (fNuselCod.isEmpty() || fKuselCod.isEmpty())
        return;
    {
        const QSignalBlocker b1(NUEdit), b2(KUEdit);
        // findData gives -1 for an unknown code, which clears the choice; the captions below then
        // fill the text.
        NUEdit->setCurrentIndex(NUEdit->findData(fNuselCod));
        KUEdit->setCurrentIndex(KUEdit->findData(fKuselCod));
        // A point the lists lack (no active source) is named by its caption on the route.
        if (NUEdit->currentIndex() < 0 && !fPWay.isEmpty())
            NUEdit->setEditText(fPWay.first().Cap());
        if (KUEdit->currentIndex() < 0 && !fPWay.isEmpty())
            KUEdit->setEditText(fPWay.last().Cap());
    }
    // Makes CheckEnds accept captions that the lists lack, and RouteIds send every point of fPWay.
    fRouteMode = true;
    MakePezoBtnClick();
}

// ---------------------------------------------------------------------------------------------
// Build

void TPezoForm::SetStatus(double maxHead, double length)
{
    StatusPanels[0]->setText(QStringLiteral("Количество точек: %1").arg(fMarshrut.size()));
    StatusPanels[1]->setText(QStringLiteral("Максимальный напор: ") + LocaleNumber(maxHead, 1));
    StatusPanels[2]->setText(QStringLiteral("Суммарная длина: ") + LocaleLength(length));
    StatusPanels[3]->setText(Action(QStringLiteral("acOnGeo"))->isChecked()
            ? QStringLiteral("Тип графика: Избыточное давление")
            : QStringLiteral("Тип графика: Абсолютное давление"));
}

void TPezoForm::ShowPage()
{
    PageEdit->setText(QStringLiteral("%1 из %2").arg(PezoChartGrid->Page()).arg(PezoChartGrid->Pages()));
}

// Checks the ends, empties the chart, fetches the rows into fPoints and copies them into the
// series. A failed check leaves the old graph untouched; after that point the old graph is gone
// even if the query fails.
void TPezoForm::MakePezoBtnClick()
{
    if (!CheckEnds(QStringLiteral("Не задана начальная точка для построения графика"),
            QStringLiteral("Не задана конечная точка для построения графика")))
        return;
    const QString start = NUEdit->currentText(), end = KUEdit->currentText();

    TPezoChart& ch = PezoChartGrid->Chart();
    OneCheck->setEnabled(true);
    fMarshrut.clear();
    ch.Building1().SetName(start);
    ch.Building2().SetName(end);
    ShowWait();
    // Each way out below, by exception, by an empty answer or by success, has to turn painting on
    // again, or the graph would stay frozen.
    PezoChartGrid->SetCanPaint(false);
    // The comparison lines belong to the route they were copied from. They are dropped when the
    // ends have changed; a rebuild of the same route does not clear them here, so two states of
    // the network can be compared.
    if (fRouteChanged) {
        ch.ClearSravn();
        ch.ForwardUch2().SetVisible(false);
        ch.BackUch2().SetVisible(false);
    }
    ch.ForwardUch().SetVisible(true);
    ch.BackUch().SetVisible(true);
    const bool excess = Action(QStringLiteral("acOnGeo"))->isChecked();
    ch.LevelSer().SetVisible(!excess && Action(QStringLiteral("acUroven"))->isChecked());
    // The height is reset because it is set further down only when the server gives one above 0; a
    // building of the former route would otherwise remain.
    for (TBuilding* b : {&ch.Building1(), &ch.Building2()}) {
        b->SetVisible(true);
        b->SetHeight(0);
    }
    ch.Clear();
    double length = 0;
    fPoints.clear();
    // The heads kept by MakeIzb belong to the former graph. When this build makes excess heads
    // directly, nothing is kept, and MakeAbs later adds the ground level instead.
    fAbsPod.clear();
    fAbsObr.clear();
    fHeadType = excess ? 1 : 2;

    const QString ids = RouteIds();
    TClientDataSet& ds = *Dm->cdsSpisok;
    try {
        ds.Close();
        int source = ActiveIstok.Id, network = ActiveNetwork.Id;
        PezoCalls::Pezometr(*Dm->SConnection1, source, network, BuildMode(), ids);
        ds.Open();
        const auto f = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsFloat(); };
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TPezoPoint p;
            p.Cod = ds.FieldByName(QStringLiteral("Cod"))->AsString();
            p.Id2D = ds.FieldByName(QStringLiteral("Id2D"))->AsInteger();
            p.RashodP = f("RashodP");
            p.RashodO = f("RashodO");
            p.PoteriP = f("PoteriP");
            p.PoteriO = f("PoteriO");
            p.DlinaP = f("DlinaP");
            p.DlinaO = f("DlinaO");
            p.DiamP = f("DiamP");
            p.DiamO = f("DiamO");
            p.Geo = f("Geo");
            p.Visota = f("Visota");
            // Loss per 1000 units of length: 0.6 lost over 120 gives 0.6 * 1000 / 120 = 5. A
            // section of zero length gets 0 instead of a division by zero.
            p.UdPoteriP = p.DlinaP != 0 ? p.PoteriP * 1000 / p.DlinaP : 0;
            p.UdPoteriO = p.DlinaO != 0 ? p.PoteriO * 1000 / p.DlinaO : 0;
            // A head of 0 is no head (the line is broken there) and stays 0 as an excess head.
            p.NaporP = excess ? ExcessHead(f("NaporP"), p.Geo) : f("NaporP");
            p.NaporO = excess ? ExcessHead(f("NaporO"), p.Geo) : f("NaporO");
            fPoints.append(p);
        }
        ds.Close();
    } catch (...) {
        // fMarshrut was cleared above, so the status shows zero points. The exception then goes on
        // to the caller.
        SetStatus(0, 0);
        HideWait();
        PezoChartGrid->SetCanPaint(true);
        throw;
    }

    if (fPoints.isEmpty()) {
        // The wait window is taken away before the message, which waits for the user.
        HideWait();
        ShowMessageBox(QStringLiteral("График не удалось построить!"), this);
        SetStatus(0, 0);
        PezoChartGrid->SetCanPaint(true);
        return;
    }
    for (int i = 0; i < fPoints.size(); ++i) {
        const TPezoPoint& p = fPoints[i];
        // The distance summed up before this point. A row's lengths belong to the section after
        // it, so with larger lengths of 100 and 60 in the first two of three rows, the points
        // stand at 0, 100 and 160.
        const double x = length;
        // A head series' point: drawn from the previous point when both heads are there.
        const auto add = [&](TPodObrSeries& s, double TPezoPoint::*napor, double dlina, double diam, double rashod,
                             double poteri, double udPoteri) {
            // For heads 60, 0, 55, 54 the flags are true, false, false, true: the point after a
            // gap is not joined to the missing head before it.
            s.AddXY(x, p.*napor, p.*napor != 0 && (i == 0 || fPoints[i - 1].*napor != 0));
            s.SetDlina(i, dlina);
            s.SetDiametr(i, diam);
            s.SetRashod(i, rashod);
            s.SetGidrPoteri(i, poteri);
            s.SetUdGidrPoteri(i, udPoteri);
        };
        add(ch.ForwardUch(), &TPezoPoint::NaporP, p.DlinaP, p.DiamP, p.RashodP, p.PoteriP, p.UdPoteriP);
        add(ch.BackUch(), &TPezoPoint::NaporO, p.DlinaO, p.DiamO, p.RashodO, p.PoteriO, p.UdPoteriO);
        // Remembers the section's id, by which ShowPath finds the pipe on the scheme. The code is
        // cut to the longest caption a route point can hold.
        fMarshrut.append({0, p.Id2D, p.Cod.left(TPezoWay::PezoWayCapMax)});
        if (fPoints.last().Visota > 0)
            ch.Building2().SetHeight(fPoints.last().Visota);
        if (fPoints.first().Visota > 0)
            ch.Building1().SetHeight(fPoints.first().Visota);
        // The ground point is added in the same pass as both heads, so index i means the same
        // point in all three series. MakeIzb and MakeAbs rely on that.
        ch.LevelSer().AddXY(x, p.Geo, p.Cod);
        // Where supply and return differ in length, the longer one moves the axis on. The last row
        // adds nothing, since no point follows it.
        if (i + 1 < fPoints.size())
            length += p.DlinaP > p.DlinaO ? p.DlinaP : p.DlinaO;
    }
    const double maxHead = std::max(ch.ForwardUch().MaxYVal(), ch.BackUch().MaxYVal());
    ShowPage();
    setWindowTitle(QStringLiteral("Пьезометр -> ") + start + QStringLiteral(" | ") + end);
    fRouteChanged = false;
    fBuilt = true;
    // RefreshPezoForms compares this with the active network before it rebuilds the graph.
    fBuiltNetwork = ActiveNetwork.Id;
    SetStatus(maxHead, length);
    HideWait();
    PezoChartGrid->SetCanPaint(true);
    // Comes last, when the graph is complete and painting is on, so an exception from this server
    // call does not cost the user the graph.
    ServerCalls::AddToStatTable(*Dm->SConnection1, 10003);
}

// Shows one message at most and puts the focus on the list at fault. Outside route mode a text
// must match an item, because RouteIds needs its code; in route mode any caption will do, as the
// ids come from fPWay.
bool TPezoForm::CheckEnds(const QString& noStart, const QString& noEnd)
{
    const QString start = NUEdit->currentText(), end = KUEdit->currentText();
    if (start.isEmpty() || (!fRouteMode && ItemOf(*NUEdit) < 0)) {
        ShowMessageBox(noStart, this);
        NUEdit->setFocus();
        return false;
    }
    if (end.isEmpty() || (!fRouteMode && ItemOf(*KUEdit) < 0)) {
        ShowMessageBox(noEnd, this);
        KUEdit->setFocus();
        return false;
    }
    // The captions are compared here, not the codes behind them.
    if (start == end) {
        ShowMessageBox(QStringLiteral("Выберите, пожалуйста, разные объекты"), this);
        return false;
    }
    return true;
}

QString TPezoForm::RouteIds() const
{
    // Outside route mode the result is the two codes, such as "15,zav_7"; with a picked route it
    // is all ids in order, such as "15,18,22". CheckEnds must have passed first, so that ItemOf
    // finds both items.
    if (!fRouteMode)
        return NUEdit->itemData(ItemOf(*NUEdit)).toString() + QLatin1Char(',') +
            KUEdit->itemData(ItemOf(*KUEdit)).toString();
    QStringList parts;
    for (const TPezoWay& w : std::as_const(fPWay))
        parts.append(QString::number(w.idObj));
    return parts.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------------------------
// Head types

void TPezoForm::MakeIzb(int /*mode*/)
{
    TPezoChart& ch = PezoChartGrid->Chart();
    // The heads are now measured from the ground, so the ground line has no place on this scale.
    ch.LevelSer().SetVisible(false);
    fAbsPod.clear();
    fAbsObr.clear();
    for (TPodObrSeries* s : {&ch.ForwardUch(), &ch.BackUch()}) {
        // Absolute heads are saved point by point before they are overwritten, which lets MakeAbs
        // bring back the very same values.
        QVector<double>& keep = s == &ch.ForwardUch() ? fAbsPod : fAbsObr;
        for (int i = 0; i < s->YCount(); ++i) {
            keep.append(s->GetY(i));
            s->SetY(i, ExcessHead(s->GetY(i), ch.LevelSer().GetY(i)));
        }
    }
}

// mode is the head type shown up to now. Only from type 1 are the heads converted; from type 2
// they are absolute already and just the ground line is shown.
void TPezoForm::MakeAbs(int mode)
{
    TPezoChart& ch = PezoChartGrid->Chart();
    ch.LevelSer().SetVisible(true);
    if (mode != 1)
        return;
    for (TPodObrSeries* s : {&ch.ForwardUch(), &ch.BackUch()}) {
        // Kept heads are used if there is one for each point. Otherwise the ground is added back,
        // 22.5 + 40 = 62.5, and a head of 0 stays 0.
        const QVector<double>& kept = s == &ch.ForwardUch() ? fAbsPod : fAbsObr;
        for (int i = 0; i < s->YCount(); ++i)
            s->SetY(
                i, kept.size() == s->YCount() ? kept[i] : (s->GetY(i) == 0 ? 0 : s->GetY(i) + ch.LevelSer().GetY(i)));
    }
    // The series hold absolute heads again, so the saved ones have served their purpose.
    fAbsPod.clear();
    fAbsObr.clear();
}

void TPezoForm::HeadTypeChosen(int type)
{
    // Choosing the current type again must not convert the heads a second time.
    if (fHeadType == type)
        return;
    TWaitScope wait;
    TPezoChart& ch = PezoChartGrid->Chart();
    PezoChartGrid->SetCanPaint(false);
    // Always goes back to absolute heads first, using the old type, and only then to excess ones.
    // MakeIzb thus never subtracts the ground from heads that are already reduced.
    MakeAbs(fHeadType);
    fHeadType = type;
    if (type == 1)
        MakeIzb(0);
    PezoChartGrid->SetPage(PezoChartGrid->Page());
    const float maxHead = float(std::max(ch.ForwardUch().MaxYVal(), ch.BackUch().MaxYVal()));
    StatusPanels[1]->setText(QStringLiteral("Максимальный напор: ") + LocaleNumber(double(maxHead), 1));
    StatusPanels[3]->setText(type == 1 ? QStringLiteral("Тип графика: Избыточное давление")
                                       : QStringLiteral("Тип графика: Абсолютное давление"));
    PezoChartGrid->SetCanPaint(true);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TPezoForm::Compare()
{
    TPezoChart& ch = PezoChartGrid->Chart();
    PezoChartGrid->SetCanPaint(false);
    // Only one graph is held for comparison: a new copy replaces the former one.
    ch.ClearSravn();
    ch.ForwardUch2().SetVisible(true);
    ch.BackUch2().SetVisible(true);
    // The visibility flag is copied along with the point, so the copy is broken at the same
    // missing heads as the original.
    for (int i = 0; i < ch.ForwardUch().XCount(); ++i)
        ch.ForwardUch2().AddXY(ch.ForwardUch().GetX(i), ch.ForwardUch().GetY(i), ch.ForwardUch().GetVis(i));
    for (int i = 0; i < ch.BackUch().XCount(); ++i)
        ch.BackUch2().AddXY(ch.BackUch().GetX(i), ch.BackUch().GetY(i), ch.BackUch().GetVis(i));
    PezoChartGrid->SetCanPaint(true);
}

void TPezoForm::ShowPath()
{
    // Without a pipe array there is nothing to select.
    if (!PipeArr)
        return;
    QSet<int> ids;
    for (const TMarshrut& m : std::as_const(fMarshrut))
        ids.insert(m.Id2d);
    // Selects the pipes of the last built route in addition to those already selected. Null
    // entries of the array are passed over.
    for (int i = 0; i < PipeArr->Length(); ++i)
        if (TSchemObject* o = PipeArr->GetObj(i); o && ids.contains(o->Id()))
            o->SetIsSelected(true);
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->RefreshSchemForms();
}

void TPezoForm::CellChosen(int col, int row)
{
    // Guards the index into kCellLabels.
    if (row < 0 || row >= TPezoGrid::RowCount)
        return;
    ShowMessageBox(QString::fromUtf8(kCellLabels[row]) + PezoChartGrid->Grid().GetCell(col, row), this);
}

void TPezoForm::ChangePage(int delta)
{
    // The page text is read back from the grid by ShowPage, so it shows the page the grid is
    // really on.
    PezoChartGrid->SetPage(PezoChartGrid->Page() + delta);
    ShowPage();
}

void TPezoForm::OneCheckClick()
{
    const bool one = OneCheck->isChecked();
    // 0 means no limit, the whole route on one page; otherwise the limit is 5. The arrows are of
    // use only with several pages.
    PezoChartGrid->Chart().SetMaxPoints(one ? 0 : 5);
    BitBtn7->setEnabled(!one);
    BitBtn8->setEnabled(!one);
    ShowPage();
}

// Draws the graph into a new metafile device and returns its bytes, which SaveOnDisc writes to a
// file and SaveInBuf puts on the clipboard.
QByteArray TPezoForm::Metafile()
{
    TEmfPaintDevice emf(QSizeF(500, 300));
    emf.SetDescription(QStringLiteral("Vedomir3.0"));
    PezoChartGrid->Print(emf, false);
    return emf.Data();
}

void TPezoForm::SaveOnDisc()
{
    QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("EMF(*.emf)|*.emf"));
    if (name.isEmpty())
        return;
    // The dialog may return a name typed without its ending: "plan" becomes "plan.emf".
    if (!name.endsWith(QLatin1String(".emf"), Qt::CaseSensitive))
        name += QStringLiteral(".emf");
    const QByteArray data = Metafile();
    // QSaveFile writes to a temporary file and replaces the target in commit, so after a failed
    // write an existing file keeps its old contents.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        ShowMessageBox(QStringLiteral("Ошибка создания файла!"), this);
}

void TPezoForm::SaveInBuf()
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/x-emf"), Metafile());
    // The same picture as an image, which this platform's programs read where they read no
    // metafile.
    QImage image(PezoChartGrid->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    PezoChartGrid->Print(image, false);
    data->setImageData(image);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// Created at the first request and then kept, so the window goes on using the same printer object.
QPrinter& TPezoForm::Printer()
{
    if (!fPrinter) {
        fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        fPrinter->setPageOrientation(QPageLayout::Landscape);
    }
    return *fPrinter;
}

void TPezoForm::Print()
{
    QPrinter& printer = Printer();
    // Set again for each print, because the kept printer may have been given another orientation
    // since.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(PezoChartGrid->PrintTitle());
    PezoChartGrid->Print(printer, true);
}

// ---------------------------------------------------------------------------------------------
// Route files

void TPezoForm::SaveMarshrut()
{
    // Saves this window's own copy of the route, not the one now on the scheme.
    if (fPWay.isEmpty())
        return ShowMessageBox(QStringLiteral("Не задан маршрут!"), this);
    QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("Маршрут(*.pmt)|*.pmt"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".pmt"), Qt::CaseSensitive))
        name += QStringLiteral(".pmt");
    TWaitScope wait;
    TRouteFile route;
    route.ModelId = ActiveObjectId;
    // The model's caption and the contour's path are stored for people to read: LoadMarshrut shows
    // them when the file belongs elsewhere, while the ids decide whether it does.
    TClientDataSet& dop = *Dm->cdsDop;
    dop.Close();
    int model = ActiveObjectId;
    ServerCalls::ModelRow(*Dm->SConnection1, model);
    dop.Open();
    route.ModelCaption = dop.IsEmpty() ? QString() : dop.FieldByName(QStringLiteral("Caption"))->AsString();
    dop.Close();
    route.KonturId = ActiveKontur.Id;
    route.KonturPath = KonturPathText(ActiveKontur.Id);
    for (const TPezoWay& w : std::as_const(fPWay))
        route.Points.append({w.idObj, quint8(w.Tip), w.Cap()});
    const QByteArray bytes = WriteRouteFile(route);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ShowMessageBox(QStringLiteral("Ошибка создания файла!"), this);
}

void TPezoForm::LoadMarshrut()
{
    const QString name = GetOpenFileName(this, QString(), QString(), QStringLiteral("Маршрут(*.pmt)|*.pmt"));
    if (name.isEmpty())
        return;
    // The scheme's route is emptied before the file is read, so a refused file leaves no route
    // there. fPWay and the graph shown stay as they are until CopyRoute.
    ClearPezoWay();
    QFile file(name);
    std::optional<TRouteFile> route;
    // If the file cannot be opened, route stays empty and the user gets the same message as for a
    // damaged one.
    if (file.open(QIODevice::ReadOnly))
        route = ReadRouteFile(file.readAll());
    file.close();
    if (!route)
        return ShowMessageBox(QStringLiteral("Файл маршрута поврежден!"), this);
    // The points are object ids, so a route is accepted only in the model and the contour it was
    // saved from.
    if (route->ModelId != ActiveObjectId)
        return ShowMessageBox(QStringLiteral("Данный маршрут находится в объекте: ") + route->ModelCaption, this);
    if (route->KonturId != ActiveKontur.Id)
        return ShowMessageBox(QStringLiteral("Данный маршрут находится в контуре: ") + route->KonturPath, this);
    for (const TRoutePoint& p : std::as_const(route->Points))
        PezoWay.append(TPezoWay(p.Id, 0, p.Cap, TObjType(p.Tip)));
    // Looks up each point on the scheme and may blank or empty PezoWay, so it has to come before
    // the route is copied.
    if (!CheckPezoWay()) {
        ShowMessageBox(QStringLiteral("Загрузка отменена!"), this);
        fRouteChanged = false;
        return;
    }
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->RefreshSchemForms();
    // The copy leaves out the points blanked by the check, and the ends are then taken from what
    // remains. If nothing remains, there is no graph to build.
    CopyRoute();
    UpdateLists();
    if (fPWay.isEmpty())
        return;
    fNuselCod = QString::number(fPWay.first().idObj);
    PezoByPoints(QString::number(fPWay.last().idObj));
}

// Marks the found objects as being on the route. For each point without an object the user is
// asked: going on blanks that point, refusing empties the whole route and returns false.
bool TPezoForm::CheckPezoWay()
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    for (TPezoWay& w : PezoWay) {
        // The type comes from the file, so it is tested before it is used in the search. A type
        // not listed, or a missing scheme service, counts as "not found".
        TSchemObject* found =
            arrays && CheckedType(w.Tip) && w.Tip < ObjTypeCount ? arrays->FindObject(w.Tip, w.idObj) : nullptr;
        if (found) {
            found->SetOnWay(true);
            continue;
        }
        if (!Request(QStringLiteral("Точка не найдена! Продолжить?"))) {
            ClearPezoWay();
            return false;
        }
        // The point is blanked in its place, because removing it would disturb the loop over the
        // list.
        w = TPezoWay();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void RefreshPezoForms()
{
    // No main window means no graphs to refresh. The search below also finds windows of classes
    // derived from TPezoForm.
    if (!MainCForm)
        return;
    // A run changes the heads of the current network only: a graph of another network stays as
    // it is (rebuilt on this one it would find no route and say so).
    for (TPezoForm* f : MainCForm->findChildren<TPezoForm*>())
        if (qobject_cast<QMdiSubWindow*>(f->parentWidget()) && f->AutoUpdate() && f->Built() &&
            f->BuiltNetwork() == ActiveNetwork.Id)
            f->MakePezo();
}

// With a main window the clearing is left to it; without one, just the list itself is emptied.
void ClearPezoWay()
{
    if (MainCForm)
        MainCForm->ClearPezoWay();
    else
        PezoWay.clear();
}
