/*
 * Sets up the wastewater profile's window and fills it with a route fetched from the server. The
 * constructor hands a TDrainChartGrid to the general form, then sets its pens, titles and menus.
 * MakePezoBtnClick checks both ends, reads the server's points into fPoints and from them feeds
 * the profile, the terrain and the route list. Painting is off and the wait window is up while it
 * works; its catch block, its empty result and its normal end each undo both.
 */
#include "pezo/graph/DrainPezoForm.h"

#include "platform/core/LocaleNumber.h"

#include "pezo/graph/PezoCalls.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// The build mode the server knows the wastewater profile by; its lists are the graph's kinds
// times ten.
constexpr int kProfileMode = 100;
constexpr int kListKindFactor = 10;

// The table's rows: their menu action, caption, settings key and the message of a cell.
struct TDrainTableRow
{
    const char* Action;
    const char* Caption;
    const char* Key;
    const char* CellLabel;
};
// The index is the grid's row number, passed to ShowRow and received by CellChosen, so the order
// has to match the grid's own rows.
constexpr TDrainTableRow kTableRows[TDrainChartGrid::RowCount] = {
    {"acShowDlina", "Длина", "Dlina", "Длина: "},
    {"acShowDiam", "Диаметр", "Diametr", "Диаметр: "},
    {"acShowHD", "h/D", "HD", "h/D: "},
};

// Any row other than 0 and 1 is taken as the fill; the switches set here are the ones
// TableRowShown reads.
void ShowRow(TDrainChartGrid& grid, int row, bool on)
{
    TRowCaps& caps = grid.Grid().RowCaps();
    if (row == 0)
        caps.SetShown(TRowCaps::Dlina, on);
    else if (row == 1)
        caps.SetShown(TRowCaps::Diam, on);
    else
        caps.SetHD(on);
}

} // namespace

TDrainPezoForm::TDrainPezoForm(QWidget* parent) : TPezoForm(parent, new TDrainChartGrid)
{
    setObjectName(QStringLiteral("DrainPezoForm"));
    setWindowTitle(QStringLiteral("Профиль"));
    // The cast holds only while the base form keeps in PezoChartGrid the grid created in the
    // initializer above.
    DrainChartGrid = static_cast<TDrainChartGrid*>(PezoChartGrid);
    DrainChartGrid->setObjectName(QStringLiteral("DrainChartGrid"));
    DrainChartGrid->SetCaption(QStringLiteral("ПРОФИЛЬ"));
    TPezoChart& ch = DrainChartGrid->Chart();
    TProfileSeries& profile = DrainChartGrid->ProfileSer();
    profile.LineBrush() = QBrush(Qt::black);
    profile.LinePen() = QPen(Qt::black, 2);
    profile.SetLabPostion(lpTop);
    profile.SetMarksColor(13626347);
    ch.LeftAxis().SetTitle(QStringLiteral("Уровень, м"));
    ch.BottomAxis().SetTitle(QStringLiteral("Длина, м"));
    BuildDrainMenu();
}

void TDrainPezoForm::BuildDrainMenu()
{
    QMenu* pezo = MenuBar()->addMenu(QStringLiteral("Пьезометр"));
    AddRouteMenu(pezo);
    AddPictureItems(pezo);
    TProfileSeries& profile = DrainChartGrid->ProfileSer();
    AddViewMenu([this, &profile](QMenu* view) {
        // The slot keeps a reference to the series, which is a member of the grid, so the grid
        // must live as long as this action can fire.
        connect(AddAction(view, "acViewLabProf", QStringLiteral("Метки на профиле"), true, true), &QAction::toggled,
            this, [&profile](bool on) { profile.SetMarks(on); });
    });
    QMenu* table = MenuBar()->addMenu(QStringLiteral("Таблица"));
    for (int row = 0; row < TDrainChartGrid::RowCount; ++row)
        AddTableItem(table, kTableRows[row].Action, QString::fromUtf8(kTableRows[row].Caption), kTableRows[row].Key,
            [this, row](bool on) { ShowRow(*DrainChartGrid, row, on); });
}

void TDrainPezoForm::CellChosen(int col, int row)
{
    if (row < 0 || row >= TDrainChartGrid::RowCount)
        return;
    ShowMessageBox(QString::fromUtf8(kTableRows[row].CellLabel) + DrainChartGrid->Grid().GetCell(col, row), this);
}

void TDrainPezoForm::SetProfileStatus(double maxLevel, double length)
{
    // The count comes from fMarshrut, so the route has to be filled, or emptied, before this call.
    StatusPanels[0]->setText(QStringLiteral("Количество точек: %1").arg(fMarshrut.size()));
    StatusPanels[1]->setText(QStringLiteral("Максимальный напор: ") + LocaleNumber(maxLevel, 1));
    StatusPanels[2]->setText(QStringLiteral("Суммарная длина: ") + LocaleLength(length));
}

// Works in two passes: the dataset is first read completely into fPoints and closed, and only then
// are the series filled. A failure while reading therefore leaves the chart empty and not half
// built.
void TDrainPezoForm::MakePezoBtnClick()
{
    // A typed text that names no item has no code: refused before the server is asked.
    if (!CheckEnds(QStringLiteral("Не задана начальная точка для построения"),
            QStringLiteral("Не задана конечная точка для построения")))
        return;
    const QString start = NUEdit->currentText(), end = KUEdit->currentText();

    TDrainChartGrid& grid = *DrainChartGrid;
    TPezoChart& ch = grid.Chart();
    TProfileSeries& profile = grid.ProfileSer();
    OneCheck->setEnabled(true);
    // Emptied before the request, so the failure paths below report 0 points.
    fMarshrut.clear();
    grid.NName = start;
    grid.KName = end;
    ShowWait();
    grid.SetCanPaint(false);
    profile.SetVisible(true);
    // The terrain follows its menu item's state, while the profile is switched on for every build.
    ch.LevelSer().SetVisible(Action(QStringLiteral("acUroven"))->isChecked());
    grid.Clear();
    double length = 0;
    fPoints.clear();

    const QString ids = RouteIds();
    TClientDataSet& ds = *Dm->cdsSpisok;
    try {
        // The dataset belongs to the shared data module and may still be open from earlier use; it
        // is closed so that Open fetches the result of this call.
        ds.Close();
        int source = ActiveIstok.Id, network = ActiveNetwork.Id;
        PezoCalls::Pezometr(*Dm->SConnection1, source, network, kProfileMode, ids);
        ds.Open();
        const auto f = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsFloat(); };
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TDrainPezoPoint p;
            p.Cod = ds.FieldByName(QStringLiteral("Cod"))->AsString();
            p.Id2D = ds.FieldByName(QStringLiteral("Id2D"))->AsInteger();
            p.HD = f("HD");
            p.Glubina = f("Glubina");
            p.Geo = f("Geo");
            p.Dlina = f("Dlina");
            p.Diam = f("Diam");
            fPoints.append(p);
        }
    } catch (...) {
        // The status, the wait window and painting are restored before the exception goes on;
        // otherwise the window would stay blocked after an error.
        SetProfileStatus(0, 0);
        HideWait();
        grid.SetCanPaint(true);
        throw;
    }
    if (fPoints.isEmpty()) {
        ds.Close();
        // The wait window goes first, so that it is not up while the message waits for an answer.
        HideWait();
        ShowMessageBox(QStringLiteral("График не удалось построить!"), this);
        SetProfileStatus(0, 0);
        grid.SetCanPaint(true);
        return;
    }
    ds.Close();
    // A point's Dlina is the length of the segment that starts at it, so x is the sum of the
    // lengths before it. Lengths of 30, 50 and 20 put the points at 0, 30 and 80.
    for (int i = 0; i < fPoints.size(); ++i) {
        const TDrainPezoPoint& p = fPoints[i];
        const double x = length;
        // The crown's level is the ground's level less the depth: 125 with a depth of 3.5 gives
        // 121.5. AddXY has to come before the three setters, which ignore an index the series does
        // not have yet.
        profile.AddXY(x, p.Geo - p.Glubina, true);
        profile.SetDlina(i, p.Dlina);
        profile.SetDiametr(i, p.Diam);
        profile.SetHD(i, p.HD);
        fMarshrut.append({0, p.Id2D, p.Cod.left(TPezoWay::PezoWayCapMax)});
        ch.LevelSer().AddXY(x, p.Geo, p.Cod);
        // The last point starts no segment, so its length is left out of the total: 80 in the
        // example, not 100.
        if (i + 1 < fPoints.size())
            length += p.Dlina;
    }
    const double maxLevel = std::max(profile.MaxYVal(), ch.LevelSer().MaxYVal());
    ShowPage();
    setWindowTitle(QStringLiteral("Профиль -> ") + start + QStringLiteral(" | ") + end);
    // Set only after a successful build; a refused, failed or empty one leaves both fields as they
    // were.
    fBuilt = true;
    fBuiltNetwork = ActiveNetwork.Id;
    SetProfileStatus(maxLevel, length);
    HideWait();
    // Painting is allowed again only once the series, the page and the status agree.
    grid.SetCanPaint(true);
    ServerCalls::AddToStatTable(*Dm->SConnection1, 10003);
}

int TDrainPezoForm::ListKindFactor() const
{
    return kListKindFactor;
}
