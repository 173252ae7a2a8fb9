#include "pezo/chart/ChartGrid.h"

#include "pezo/chart/PezoGridControl.h"

#include "platform/core/ColorMath.h"
#include "platform/core/Rounding.h"
#include "shell/ClientDataModul.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNoMinimum = 999999999;

// A number written with "%.1f" and the user's decimal separator, then read back.
double RoundToTenth(double v)
{
    return QString::number(v, 'f', 1).toDouble();
}

// The value's text as the user reads a number: up to 15 significant digits, the user's
// decimal separator.
QString GeneralText(double v)
{
    QString s = FloatToStrPoint(v);
    return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

QString FixedText(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

// A panel of the component: its painting is the owner's.
class TChartPanel : public QWidget
{
public:
    TChartPanel(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), fPaint(std::move(paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        fPaint(p);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (OnResize)
            OnResize();
    }

public:
    std::function<void()> OnResize;

private:
    std::function<void(QPainter&)> fPaint;
};

} // namespace

double CalcDelenie(double minimum, double maximum, int pixels, int& count)
{
    const double diff = maximum - minimum;
    const int n = pixels / 15;
    if (n < 1) {
        // Too small a plot for one division: the axis draws no labels.
        count = 0;
        return 0;
    }
    double d = RoundToTenth(diff / n);
    if (diff != 0) {
        const double f = d - std::trunc(d);
        double m = 1;
        if (f < 0.3)
            m = 0;
        else if (f > 0.3 && f < 0.8)
            m = 0.5;
        if (d < 0.8)
            d = 0.5;
        else if (d > 0.8 && d < 1.3)
            d = 1.0;
        else
            d = std::trunc(d) + m;
    }
    count = d == 0 ? 1 : int(std::ceil(diff / d));
    return d;
}

// ---------------------------------------------------------------------------------------------
// TAxis

TAxis::TAxis(TPezoChart* owner, TAxisType type)
    : AOwner(owner), fTitle(type == axVert ? QStringLiteral("Напор, м") : QStringLiteral("Длина, м")), fType(type)
{}

void TAxis::SetVisible(bool v)
{
    fVisible = v;
    AOwner->Paint();
}

void TAxis::CalcDelenie()
{
    int count = 0;
    const double pixels = fType == axVert ? AOwner->PlotHeight() : AOwner->PlotWidth();
    fDelenie = ::CalcDelenie(fMinimum, fMaximum, int(pixels), count);
    fLabels.clear();
    fLabels.reserve(count);
    for (int i = 0; i < count; ++i)
        fLabels.append(QString());
}

void TAxis::MakeLabels()
{
    for (int i = 0; i < fLabels.size(); ++i)
        fLabels[i] = fLabelDecimals < 0 ? GeneralText(fMinimum + i * fDelenie)
                                        : FixedText(fMinimum + i * fDelenie, fLabelDecimals);
}

// ---------------------------------------------------------------------------------------------
// TPodObrSeries

void TMarkedSeries::SetVisible(bool v)
{
    fVisible = v;
    AOwner->Paint();
}

void TMarkedSeries::SetMarks(bool v)
{
    fVisLabs = v;
    AOwner->Paint();
}

bool TMarkedSeries::PageSpan(int& first, int& last) const
{
    const int page = AOwner->Owner()->Page();
    const int n = XCount();
    if (!fVisible || n == 0 || !AOwner->DrawnOnPage(n, page))
        return false;
    first = AOwner->PageFirst(page);
    last = AOwner->PageLast(n, page);
    return true;
}

QVector<QPoint> TMarkedSeries::PagePoints(const TChartCanvas& c, int first, int last) const
{
    QVector<QPoint> pts;
    pts.reserve(last - first + 1);
    for (int i = first; i <= last; ++i)
        pts.append(QPoint(AOwner->MapX(fXValues[i], c), AOwner->MapY(fYValues[i], c)));
    return pts;
}

void TMarkedSeries::Appended(bool fillsTable)
{
    TChartGrid& owner = *AOwner->Owner();
    owner.CheckPages(XCount());
    if (fillsTable)
        owner.Grid().Cells().resize(std::max<qsizetype>(1, fXValues.size()));
    owner.SetPage(owner.Page());
    if (AOwner->MaxPoints() == 0)
        owner.Grid().SetColCount(XCount() - 1);
}

TPodObrSeries::TPodObrSeries(TPezoChart* owner, TSeriesType type) : TMarkedSeries(owner), fType(type) {}

void TPodObrSeries::AddXY(double x, double y, bool vis)
{
    fXValues.append(x);
    fYValues.append(y);
    fValuesVis.append(vis);
    for (QVector<double>* a : {&fDlina, &fDiametr, &fRashod, &fGidrPoteri, &fUdGidrPoteri})
        a->append(0);
    Appended(fType == srPod1 || fType == srObr1);
}

void TPodObrSeries::SetValue(QVector<double>& values, int row, int i, double v, const char* format)
{
    if (i < 0 || i >= values.size())
        return;
    values[i] = v;
    if (fType != srPod1 && fType != srObr1)
        return;
    auto& cells = AOwner->Owner()->Grid().Cells();
    if (i < cells.size()) {
        const int decimals = format[2] - '0';
        cells[i][row + (fType == srObr1 ? 1 : 0)] = FixedText(v, decimals);
    }
}

void TPodObrSeries::SetDlina(int i, double v)
{
    SetValue(fDlina, 0, i, v, "%.1f");
}
void TPodObrSeries::SetDiametr(int i, double v)
{
    SetValue(fDiametr, 2, i, v, "%.0f");
}
void TPodObrSeries::SetRashod(int i, double v)
{
    SetValue(fRashod, 4, i, v, "%.2f");
}
void TPodObrSeries::SetGidrPoteri(int i, double v)
{
    SetValue(fGidrPoteri, 6, i, v, "%.1f");
}
void TPodObrSeries::SetUdGidrPoteri(int i, double v)
{
    SetValue(fUdGidrPoteri, 8, i, v, "%.1f");
}

void TPodObrSeries::SetY(int i, double y)
{
    if (i >= 0 && i < fYValues.size())
        fYValues[i] = y;
}

double TMarkedSeries::HighestY() const
{
    return fYValues.isEmpty() ? 0 : *std::max_element(fYValues.cbegin(), fYValues.cend());
}

double TMarkedSeries::LowestNonZeroY() const
{
    double r = 0;
    bool any = false;
    for (double y : fYValues)
        if (y != 0 && (!any || y < r)) {
            r = y;
            any = true;
        }
    return r;
}

double TPodObrSeries::MaxYVal() const
{
    return HighestY();
}

double TPodObrSeries::MinYVal() const
{
    return LowestNonZeroY();
}

void TPodObrSeries::Clear()
{
    for (QVector<double>* a : {&fXValues, &fYValues, &fDlina, &fDiametr, &fRashod, &fGidrPoteri, &fUdGidrPoteri})
        a->clear();
    fValuesVis.clear();
}

// ---------------------------------------------------------------------------------------------
// TLevelSeries

TLevelSeries::TLevelSeries(TPezoChart* owner) : TMarkedSeries(owner) {}

void TLevelSeries::AddXY(double x, double y, const QString& cod)
{
    fXValues.append(x);
    fYValues.append(y);
    fCods.append(cod);
    TChartGrid& owner = *AOwner->Owner();
    owner.CheckPages(XCount());
    owner.SetPage(owner.Page());
}

void TLevelSeries::Clear()
{
    fXValues.clear();
    fYValues.clear();
    fCods.clear();
}

double TLevelSeries::MaxYVal() const
{
    return fYValues.isEmpty() ? 0 : *std::max_element(fYValues.cbegin(), fYValues.cend());
}

double TLevelSeries::MinYVal() const
{
    return fYValues.isEmpty() ? 0 : *std::min_element(fYValues.cbegin(), fYValues.cend());
}

// ---------------------------------------------------------------------------------------------
// TBuilding

TBuilding::TBuilding(TPezoChart* owner, TBuildType type)
    : AOwner(owner), fType(type), fName(type == btStart ? QStringLiteral("Start") : QStringLiteral("Finish"))
{}

void TBuilding::SetVisLabel(bool v)
{
    if (v == fVisLabel)
        return;
    fVisLabel = v;
    AOwner->Paint();
}

// ---------------------------------------------------------------------------------------------
// TPezoChart

TColor TPezoChart::clBtnFaceValue()
{
    return clBtnFace;
}

TPezoChart::TPezoChart(TChartGrid* owner)
    : AOwner(owner),
      fForwardUch(this, srPod1),
      fForwardUch2(this, srPod2),
      fBackUch(this, srObr1),
      fBackUch2(this, srObr2),
      fLevelSer(this),
      fBuilding1(this, btStart),
      fBuilding2(this, btFinish),
      fLeftAxis(this, axVert),
      fBottomAxis(this, axHor)
{}

void TPezoChart::SetLeft(int v)
{
    fLeft = v;
    CalcWidth();
}
void TPezoChart::SetRight(int v)
{
    fRight = v;
    CalcWidth();
}
void TPezoChart::SetTop(int v)
{
    fTop = v;
    CalcHeight();
}
void TPezoChart::SetBottom(int v)
{
    fBottom = v;
    CalcHeight();
}

void TPezoChart::SetNullLevel(double v)
{
    fNullLevel = v;
    AOwner->RepaintAll();
}

void TPezoChart::SetIsNullLevel(bool v)
{
    fIsNullLevel = v;
    Paint();
}

void TPezoChart::CalcWidth()
{
    fWidth = AOwner->TopPanel()->width() - fRight - fLeft;
}

void TPezoChart::CalcHeight()
{
    fHeight = AOwner->TopPanel()->height() - fBottom - fTop;
}

void TPezoChart::CalcCells()
{
    const auto cells = [](const QStringList& labels) {
        return labels.size() == 1 ? 2 : std::max<int>(1, labels.size());
    };
    fHorDelCell = fWidth / cells(fBottomAxis.Labels());
    fVertDelCell = fHeight / cells(fLeftAxis.Labels());
}

void TPezoChart::Clear()
{
    fForwardUch.Clear();
    fBackUch.Clear();
    fLevelSer.Clear();
    for (TAxis* a : {&fLeftAxis, &fBottomAxis})
        a->fMaximum = a->fMinimum = 0;
    AOwner->Grid().SetColCount(0);
    AOwner->Grid().Cells().clear();
    AOwner->fPage = 1;
    if (fForwardUch2.XCount() == 0 && fBackUch2.XCount() == 0)
        AOwner->fPages = 1;
    AOwner->RepaintAll();
}

void TPezoChart::ClearSravn()
{
    fForwardUch2.Clear();
    fBackUch2.Clear();
}

void TPezoChart::SetMaxPoints(int value)
{
    if (value == 1)
        return;
    fMaxPoints = value;
    int pages = 1;
    if (value != 0)
        for (int count : AOwner->SeriesCounts())
            if (count > value)
                pages = std::max(pages, SeriesPages(count));
    AOwner->fPages = pages;
    AOwner->SetPage(1);
}

int TPezoChart::SeriesPages(int count) const
{
    if (fMaxPoints == 0)
        return 1;
    return std::max(1, int(std::ceil(double(count - 1) / (fMaxPoints - 1))));
}

int TPezoChart::PageFirst(int page) const
{
    return fMaxPoints == 0 ? 0 : (page - 1) * (fMaxPoints - 1);
}

bool TPezoChart::DrawnOnPage(int count, int page) const
{
    return fMaxPoints == 0 ? count >= 2 : count > PageFirst(page) + 1;
}

int TPezoChart::PageLast(int count, int page) const
{
    if (fMaxPoints == 0)
        return count - 1;
    if (fMaxPoints * page + 1 < count + AOwner->Pages())
        return std::min(count - 1, page * (fMaxPoints - 1));
    return count - 1;
}

int TPezoChart::MapX(double x, const TChartCanvas& c) const
{
    const double d = fBottomAxis.Delenie();
    if (d == 0)
        return RoundHalfEven(c.PlotLeft + fHorDelCell);
    return c.PlotLeft + RoundHalfEven(fHorDelCell * (x - fBottomAxis.Minimum()) / d);
}

int TPezoChart::MapY(double y, const TChartCanvas& c) const
{
    const double d = fLeftAxis.Delenie();
    if (d == 0)
        return c.Base - RoundHalfEven(fVertDelCell);
    return c.Base - RoundHalfEven(fVertDelCell * (y - fLeftAxis.Minimum()) / d);
}

// ---------------------------------------------------------------------------------------------
// TRowCaps and TPezoGrid

void TRowCaps::SetHD(bool v)
{
    fHD = v;
    if (aOwner->UpdateGrid())
        aOwner->UpGrid();
    else
        aOwner->Paint();
}

void TRowCaps::SetShown(TPair p, bool v)
{
    fShown[p] = v;
    if (aOwner->UpdateGrid())
        aOwner->UpGrid();
    else
        aOwner->Paint();
}

TColor TPezoGrid::clWindowValue()
{
    return clWindow;
}

TPezoGrid::TPezoGrid(TChartGrid* owner) : AOwner(owner), fRowCaps(this)
{
    fGrid = new TPezoGridControl(owner->BottomPanel(), *this);
    fGrid->setObjectName(QStringLiteral("PezoGrid"));
    fGrid->move(owner->Chart().Left(), 10);
}

void TPezoGrid::SetDefaultRowHeight(int v)
{
    if (v < 0)
        return;
    fDefaultRowHeight = v;
    Paint();
}

int TPezoGrid::ColCount() const
{
    return fGrid->ColCount();
}

void TPezoGrid::SetColCount(int n)
{
    fGrid->SetColCount(std::max(0, n));
}

void TPezoGrid::SetColWidth(int col, int width)
{
    fGrid->SetColWidth(col, width);
}

int TPezoGrid::ColWidth(int col) const
{
    return fGrid->ColWidth(col);
}

QString TPezoGrid::GetCell(int col, int row) const
{
    return fGrid->Cell(col, row);
}

QRect TPezoGrid::CellRect(int col, int row) const
{
    return fGrid->CellRect(col, row);
}

bool TPezoGrid::RowVisible(int row) const
{
    return row >= 0 && row < RowCount && AOwner->TableRowShown(row);
}

int TPezoGrid::VisibleRows() const
{
    int a = 0;
    for (int r = 0; r < RowCount; ++r)
        a += RowVisible(r) ? 1 : 0;
    return a;
}

QString TPezoGrid::RowCaption(int row, bool printed) const
{
    return AOwner->TableRowCaption(row, printed);
}

QString TPezoGrid::HeadRowCaption(int row, bool printed)
{
    static const char* const kScreen[RowCount] = {"Длина(под), м", "Длина(обр), м", "Диаметр(под), мм",
        "Диаметр(обр), мм", "Расход(под), т/ч", "Расход(обр), т/ч", "Гидр. пот.(под), м", "Гидр. пот.(обр), м",
        "Уд.гидр.пот.(под), мм/м", "Уд.гидр.пот.(обр), мм/м"};
    if (printed && row == 8)
        return QStringLiteral("Уд.гидр.пот.(п), мм/м");
    if (printed && row == 9)
        return QStringLiteral("Уд.гидр.пот.(о), мм/м");
    return row >= 0 && row < RowCount ? QString::fromUtf8(kScreen[row]) : QString();
}

void TPezoGrid::Paint()
{
    TChartGrid& owner = *AOwner;
    if (!owner.CanPaint())
        return;
    TPezoChart& chart = owner.Chart();
    QWidget* bottom = owner.BottomPanel();
    const int r = fDefaultRowHeight;
    const int t = fGrid->y();
    QVector<int> heights(RowCount, r);
    for (int row = 0; row < RowCount; ++row)
        if (!RowVisible(row))
            heights[row] = -1;
    fGrid->SetRowHeights(heights);
    const int a = VisibleRows();
    const int room = bottom->height() - 2 * t;
    const int height = a + a * r < room ? a + a * r : room;
    fGrid->setGeometry(
        chart.Left(), t, std::max(0, bottom->width() - chart.Right() - chart.Left()), std::max(0, height));

    const int m = chart.MaxPoints();
    const int first = m == 0 ? 0 : (owner.Page() - 1) * (m - 1);
    if (owner.TablePointCount() > first) {
        const int cols = fGrid->ColCount();
        QVector<std::array<QString, RowCount>> page(cols);
        for (int c = 0; c < cols; ++c)
            if (c + first < fCells.size())
                page[c] = fCells[c + first];
        fGrid->SetCells(std::move(page));
    }
    bottom->update();
    fGrid->update();
    // Rows shown or hidden change the least height of the component.
    if (const int table = TableHeight(); table != fShownTableHeight) {
        fShownTableHeight = table;
        owner.updateGeometry();
    }
}

int TPezoGrid::TableHeight() const
{
    const int a = VisibleRows();
    return a + a * fDefaultRowHeight + 2 * fGrid->y();
}

void TPezoGrid::UpGrid()
{
    TChartGrid& owner = *AOwner;
    const int a = VisibleRows();
    const int r = fDefaultRowHeight;
    const int t = fGrid->y();
    const int handle = owner.Splitter()->handleWidth();
    const int top = std::max(owner.TopPanel()->minimumHeight(), owner.height() - a * r - 2 * t - a - handle);
    owner.Splitter()->setSizes({top, std::max(0, owner.height() - top - handle)});
    owner.RepaintAll();
}

// ---------------------------------------------------------------------------------------------
// TChartGrid

TChartGrid::TChartGrid(QWidget* parent) : QFrame(parent), fColor(clBtnFace)
{
    fFont.setFamily(QStringLiteral("Arial"));
    setMinimumSize(200, 600);
    resize(400, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fSplitter = new QSplitter(Qt::Vertical, this);
    fSplitter->setObjectName(QStringLiteral("Splitter"));
    fSplitter->setChildrenCollapsible(false);
    auto* top = new TChartPanel(fSplitter, [this](QPainter& p) {
        if (!fChart->Image().isNull())
            p.drawImage(0, 0, fChart->Image());
        else
            p.fillRect(rect(), ColorToQColor(ColorToRGB(fColor)));
    });
    top->setObjectName(QStringLiteral("TopPanel"));
    top->setMinimumHeight(220);
    auto* bottom = new TChartPanel(fSplitter, [this](QPainter& p) { PaintBottom(p); });
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    fTopPanel = top;
    fBottomPanel = bottom;
    fSplitter->addWidget(top);
    fSplitter->addWidget(bottom);
    // The table keeps its height when the component's changes: the graph takes the difference.
    fSplitter->setStretchFactor(0, 1);
    fSplitter->setStretchFactor(1, 0);
    fSplitter->setSizes({500, 200});
    layout->addWidget(fSplitter);
    fChart = new TPezoChart(this);
    fGrid = new TPezoGrid(this);
    top->OnResize = [this] { RepaintAll(); };
    bottom->OnResize = [this] { RepaintAll(); };
    connect(fSplitter, &QSplitter::splitterMoved, this, [this] { RepaintAll(); });
}

TChartGrid::~TChartGrid()
{
    delete fGrid;
    delete fChart;
}

void TChartGrid::SetColor(TColor c)
{
    fColor = c;
    RepaintAll();
}

void TChartGrid::SetCanPaint(bool v)
{
    if (v == fCanPaint)
        return;
    fCanPaint = v;
    RepaintAll();
}

QSize TChartGrid::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    return {QFrame::minimumSizeHint().width(),
        fTopPanel->minimumHeight() + fSplitter->handleWidth() + fGrid->TableHeight() + frame};
}

void TChartGrid::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    RepaintAll();
}

void TChartGrid::CheckPages(int count)
{
    const int m = fChart->MaxPoints();
    if (m != 0 && m < count && fPages * (m - 1) + 1 < count)
        ++fPages;
}

void TChartGrid::RepaintAll()
{
    if (!fCanPaint || fPainting)
        return;
    fPainting = true;
    fOldTopSplitter = fTopPanel->height();
    fOldHeight = height();
    fChart->Paint();
    fGrid->Paint();
    fPainting = false;
}

QVector<int> TChartGrid::SeriesCounts()
{
    TPezoChart& ch = *fChart;
    return {ch.ForwardUch().XCount(), ch.BackUch().XCount(), ch.LevelSer().XCount(), ch.ForwardUch2().XCount(),
        ch.BackUch2().XCount()};
}

int TChartGrid::TablePointCount()
{
    return std::max(fChart->ForwardUch().XCount(), fChart->BackUch().XCount());
}

bool TChartGrid::TableRowShown(int row)
{
    return fGrid->RowCaps().Shown(TRowCaps::TPair(row / 2));
}

QString TChartGrid::TableRowCaption(int row, bool printed) const
{
    return TPezoGrid::HeadRowCaption(row, printed);
}

QString TChartGrid::PrintTitle() const
{
    return QStringLiteral("График падения напоров");
}

QString TChartGrid::RouteCaption()
{
    return fChart->Building1().Name() + QStringLiteral(" | ") + fChart->Building2().Name();
}

void TChartGrid::SetAxisRange(TAxis& a, double minimum, double maximum)
{
    a.fMinimum = minimum;
    a.fMaximum = maximum;
}

TChartGrid::TRange TChartGrid::LineRange(const TMarkedSeries& s, double minY, double maxY, int value) const
{
    const TPezoChart& ch = *fChart;
    const int m = ch.MaxPoints();
    const int first = ch.PageFirst(value);
    TRange r;
    r.YMax = ch.NullLevel();
    const int n = s.XCount();
    if (n == 0 || (m != 0 && (!s.Visible() || n <= first)))
        return r;
    r.Contributes = true;
    if (m == 0) {
        r.XMin = s.GetX(0);
        r.XMax = s.GetX(n - 1);
        r.YMin = minY;
        r.YMax = maxY;
        return r;
    }
    const int last = std::min(n - 1, value * (m - 1));
    r.XMin = s.GetX(first);
    r.XMax = s.GetX(last);
    r.YMin = 0;
    r.YMax = s.GetY(first);
    for (int i = first; i <= last; ++i) {
        const double y = s.GetY(i);
        r.YMax = std::max(r.YMax, y);
        if (y != 0 && (r.YMin == 0 || y < r.YMin))
            r.YMin = y;
    }
    return r;
}

TChartGrid::TRange TChartGrid::LevelRange(int value, bool building)
{
    TPezoChart& ch = *fChart;
    const int m = ch.MaxPoints();
    const int first = ch.PageFirst(value);
    TRange level;
    level.YMax = ch.NullLevel();
    const TLevelSeries& ls = ch.LevelSer();
    const int ln = ls.XCount();
    if (ln > 0 && ls.Visible() && (m == 0 || ln > first)) {
        level.Contributes = true;
        const int lFirst = m == 0 ? 0 : first;
        const int lLast = m == 0 ? ln - 1 : std::min(ln - 1, value * (m - 1));
        level.XMin = ls.GetX(lFirst);
        level.XMax = ls.GetX(lLast);
        level.YMin = level.YMax = ls.GetY(lFirst);
        for (int i = lFirst; i <= lLast; ++i) {
            level.YMin = std::min(level.YMin, ls.GetY(i));
            level.YMax = std::max(level.YMax, ls.GetY(i));
        }
        const TBuilding& b2 = ch.Building2();
        if (building && b2.Visible() && b2.Height() > 0 && (m == 0 || value == ch.SeriesPages(ln)))
            level.YMax = std::max(level.YMax, ls.GetY(ln - 1) + b2.Height());
    }
    return level;
}

int TChartGrid::TableColumns(int value, int n, bool reachesPage) const
{
    const int m = fChart->MaxPoints();
    const int first = fChart->PageFirst(value);
    if (m == 0)
        return n <= 1 ? (n == 1 ? 1 : 0) : n - 1;
    if (!reachesPage)
        return 1;
    if (n <= m)
        return n <= 1 ? 1 : n - 1;
    if (value * (m - 1) <= n - 1)
        return m - 1;
    const int cols = n - 1 - first;
    return cols <= 0 ? m - 1 : cols;
}

void TChartGrid::SetPage(int value)
{
    if (value < 1 || value > fPages)
        return;
    fPage = value;
    TPezoChart& ch = *fChart;
    const int m = ch.MaxPoints();
    const int first = ch.PageFirst(value);
    const auto headRange = [&](const TPodObrSeries& s) { return LineRange(s, s.MinYVal(), s.MaxYVal(), value); };
    const TRange pod = headRange(ch.ForwardUch()), pod2 = headRange(ch.ForwardUch2()), obr = headRange(ch.BackUch()),
                 obr2 = headRange(ch.BackUch2());
    const TRange level = LevelRange(value, true);
    const int ln = ch.LevelSer().XCount();
    const bool anyPoints =
        ch.ForwardUch().XCount() + ch.ForwardUch2().XCount() + ch.BackUch().XCount() + ch.BackUch2().XCount() + ln > 0;
    const bool anyContributes =
        pod.Contributes || pod2.Contributes || obr.Contributes || obr2.Contributes || level.Contributes;
    if (m == 0 && !anyPoints)
        return;
    if (anyContributes) {
        double xMin = kNoMinimum, xMax = 0, yMax = 0;
        for (const TRange* r : {&pod, &pod2, &obr, &obr2}) {
            xMin = std::min(xMin, r->XMin);
            xMax = std::max(xMax, r->XMax);
            yMax = std::max(yMax, r->YMax);
        }
        if (level.Contributes) {
            xMin = std::min(xMin, level.XMin);
            xMax = std::max(xMax, level.XMax);
            yMax = std::max(yMax, level.YMax);
        }
        double yMin = pod.YMin;
        for (const TRange* r : {&pod2, &obr, &obr2})
            if (r->YMin < yMin || yMin == 0)
                yMin = r->YMin;
        if (level.Contributes && level.YMin < yMin)
            yMin = level.YMin;
        const double lower = RoundToTenth(yMin);
        SetAxisRange(ch.BottomAxis(), xMin, xMax);
        SetAxisRange(ch.LeftAxis(), lower, yMax + (yMax - lower) / 20);
    }

    // The table's columns: the supply line's segments on the page.
    const int n = ch.ForwardUch().XCount();
    fGrid->SetColCount(TableColumns(value, n, n > first || ch.BackUch().XCount() > first));
    RepaintAll();
}
