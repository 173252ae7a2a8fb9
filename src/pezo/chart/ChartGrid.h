#pragma once
// The piezometric chart-and-grid component: the heads of the supply and the return line along a
// route, the terrain under them, a building mark at each end, the heads of an earlier graph for
// comparison, and under the graph a table of each segment's values whose columns stand exactly
// under the segments. A long route is split into pages of a fixed number of points that share
// their boundary points. The component draws everything itself, on the screen through an
// off-screen image copied at once, and on a printer page or a metafile by the same routine
// (Print). The wastewater profile reduces it by subclassing.
//
// User-interface thread only.

#include "platform/core/Color.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QRect>
#include <QPen>
#include <QPoint>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

class QPaintDevice;
class QPainter;
class QSplitter;
class TChartGrid;
class TPezoChart;
class TPezoGrid;

enum TSeriesType { srPod1, srObr1, srPod2, srObr2 };
enum TLabPosition { lpTop, lpBottom, lpChess };
enum TBuildType { btStart, btFinish };
enum TAxisType { axVert, axHor };

// Named colours of the graph besides the platform's.
constexpr TColor clRed = 0x000000FF;
constexpr TColor clMaroon = 0x00000080;
constexpr TColor clSkyBlue = 0x00F0CAA6;
constexpr TColor clMoneyGreen = 0x00C0DCC0;

// How one paint is laid out: the screen, or a printed page with its scales.
struct TChartCanvas
{
    QPainter* P = nullptr;
    bool Printed = false;
    bool OnPrinter = false; // a printer page rather than a metafile
    double S = 1, V = 1; // horizontal and vertical scale of a printed page
    int Base = 0; // the bottom edge of the plot
    int PlotLeft = 0, PlotTop = 0, PlotRight = 0;
    int TextHeight = 0; // of the labels' font
    // The boxes of the axes' labels and titles and of the points' labels drawn so far: a point's
    // label that would cover one goes to the other side of its point, or is left out as the
    // axes leave out a tick label with no room (the table under the plot shows every value).
    QList<QRect> Taken;
};

class TAxis
{
public:
    TAxis(TPezoChart* owner, TAxisType type);
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);
    const QString& Title() const { return fTitle; }
    void SetTitle(const QString& t) { fTitle = t; }
    double Maximum() const { return fMaximum; }
    double Minimum() const { return fMinimum; }
    double Delenie() const { return fDelenie; }
    const QStringList& Labels() const { return fLabels; }
    // The division for the range over the pixels of the axis and the labels it gives.
    void CalcDelenie();
    void MakeLabels();
    // Labels with that many decimals; below 0 the shortest general text.
    void SetLabelDecimals(int d) { fLabelDecimals = d; }
    void DrawLabels(TChartCanvas& c);

private:
    friend class TPezoChart;
    friend class TChartGrid;
    TPezoChart* AOwner;
    bool fVisible = true;
    QString fTitle;
    double fMaximum = 0, fMinimum = 0;
    QStringList fLabels;
    TAxisType fType;
    double fDelenie = 0;
    int fLabelDecimals = -1;
};

// The division an axis of that range takes on that many pixels (one division per 15 pixels
// at most), rounded to the steps the graph uses; 0 for an empty range. count gets the number
// of labels.
double CalcDelenie(double minimum, double maximum, int pixels, int& count);

// What the head series and the terrain share: the points along the route, their labels'
// place, colour and visibility.
class TMarkedSeries
{
public:
    TLabPosition LabPostion() const { return fLabPosition; }
    void SetLabPostion(TLabPosition p) { fLabPosition = p; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v);
    bool Marks() const { return fVisLabs; }
    void SetMarks(bool v);
    TColor MarksColor() const { return fMarksColor; }
    void SetMarksColor(TColor c) { fMarksColor = c; }
    double GetX(int i) const { return fXValues.value(i); }
    double GetY(int i) const { return fYValues.value(i); }
    int XCount() const { return int(fXValues.size()); }
    int YCount() const { return int(fYValues.size()); }

protected:
    explicit TMarkedSeries(TPezoChart* owner) : AOwner(owner) {}
    // Whether the series is drawn on the current page, and the indices of its points there.
    bool PageSpan(int& first, int& last) const;
    // The highest level (0 for no points) and the lowest that is not 0 (0 when there is none).
    double HighestY() const;
    double LowestNonZeroY() const;
    // The pixels of the points first..last by the mapping of the axes.
    QVector<QPoint> PagePoints(const TChartCanvas& c, int first, int last) const;
    // After a point is appended: the pages it adds, the table's store for a series that fills
    // it, the page's ranges again and, without pages, the table's columns.
    void Appended(bool fillsTable);

    TPezoChart* AOwner;
    QVector<double> fXValues, fYValues;
    TLabPosition fLabPosition = lpTop;
    bool fVisible = true;
    bool fVisLabs = true;
    TColor fMarksColor = 10803672;
};

class TPodObrSeries : public TMarkedSeries
{
public:
    TPodObrSeries(TPezoChart* owner, TSeriesType type);
    QBrush& LineBrush() { return fLineBrush; }
    QPen& LinePen() { return fLinePen; }
    TSeriesType Type() const { return fType; }

    void AddXY(double x, double y, bool vis);
    void SetDlina(int i, double v);
    void SetDiametr(int i, double v);
    void SetRashod(int i, double v);
    void SetGidrPoteri(int i, double v);
    void SetUdGidrPoteri(int i, double v);
    bool GetVis(int i) const { return fValuesVis.value(i); }
    void SetY(int i, double y);
    double MaxYVal() const;
    double MinYVal() const; // the smallest head that is not 0
    void Clear();
    void Paint(TChartCanvas& c);

private:
    void SetValue(QVector<double>& values, int row, int i, double v, const char* format);
    QBrush fLineBrush;
    QPen fLinePen;
    QVector<bool> fValuesVis;
    QVector<double> fDlina, fDiametr, fRashod, fGidrPoteri, fUdGidrPoteri;
    TSeriesType fType;
};

class TLevelSeries : public TMarkedSeries
{
public:
    explicit TLevelSeries(TPezoChart* owner);
    QBrush& AreaBrush() { return fAreaBrush; }
    QPen& AreaPen() { return fAreaPen; }
    void AddXY(double x, double y, const QString& cod);
    void Clear();
    QString Cod(int i) const { return fCods.value(i); }
    double MaxYVal() const;
    double MinYVal() const; // zeros count
    void Paint(TChartCanvas& c);

private:
    QBrush fAreaBrush;
    QPen fAreaPen;
    QStringList fCods;
};

class TBuilding
{
public:
    TBuilding(TPezoChart* owner, TBuildType type);
    double Height() const { return fHeight; }
    void SetHeight(double h) { fHeight = h; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v) { fVisible = v; }
    const QString& Name() const { return fName; }
    void SetName(const QString& n) { fName = n; }
    bool VisLabel() const { return fVisLabel; }
    void SetVisLabel(bool v);
    TColor Color() const { return fColor; }
    int Width() const { return fWidth; }
    void Paint(TChartCanvas& c);

private:
    TPezoChart* AOwner;
    int fWidth = 10;
    double fHeight = 0;
    int fLineWidth = 2;
    TColor fColor = clMaroon;
    TBuildType fType;
    bool fVisible = true;
    QString fName;
    bool fVisLabel = true;
};

class TPezoChart
{
public:
    explicit TPezoChart(TChartGrid* owner);
    TChartGrid* Owner() const { return AOwner; }
    TPodObrSeries& ForwardUch() { return fForwardUch; }
    TPodObrSeries& ForwardUch2() { return fForwardUch2; }
    TPodObrSeries& BackUch() { return fBackUch; }
    TPodObrSeries& BackUch2() { return fBackUch2; }
    TLevelSeries& LevelSer() { return fLevelSer; }
    TBuilding& Building1() { return fBuilding1; }
    TBuilding& Building2() { return fBuilding2; }
    TAxis& LeftAxis() { return fLeftAxis; }
    TAxis& BottomAxis() { return fBottomAxis; }

    int MaxPoints() const { return fMaxPoints; }
    void SetMaxPoints(int value);
    TColor ChartColor() const { return fChartColor; }
    void SetChartColor(TColor c) { fChartColor = c; }
    TColor LegendColor() const { return fLegendColor; }
    void SetLegendColor(TColor c) { fLegendColor = c; }
    int Left() const { return fLeft; }
    int Right() const { return fRight; }
    int Top() const { return fTop; }
    int Bottom() const { return fBottom; }
    void SetLeft(int v);
    void SetRight(int v);
    void SetTop(int v);
    void SetBottom(int v);
    double NullLevel() const { return fNullLevel; }
    void SetNullLevel(double v);
    bool IsNullLevel() const { return fIsNullLevel; }
    void SetIsNullLevel(bool v);
    double VertDelCell() const { return fVertDelCell; }
    double HorDelCell() const { return fHorDelCell; }
    double PlotWidth() const { return fWidth; }
    double PlotHeight() const { return fHeight; }

    void Clear();
    void ClearSravn();
    void CalcWidth();
    void CalcHeight();
    void CalcCells();

    // The pixel of a point by the mapping of the axes (the screen's plot, or the printed one).
    int MapX(double x, const TChartCanvas& c) const;
    int MapY(double y, const TChartCanvas& c) const;
    // The first index of the page p, and whether a series of count points is drawn on it, and
    // its last index there.
    int PageFirst(int page) const;
    bool DrawnOnPage(int count, int page) const;
    int PageLast(int count, int page) const;
    // The pages a series of count points fills.
    int SeriesPages(int count) const;

    // Paints the chart into the image of the top panel (nothing while painting is off).
    void Paint();
    // The chart's drawing on any canvas: the screen's or a printed one.
    void Draw(TChartCanvas& c);
    void PaintLegend(TChartCanvas& c);
    const QImage& Image() const { return fImage; }

private:
    friend class TChartGrid;
    TChartGrid* AOwner;
    TPodObrSeries fForwardUch, fForwardUch2, fBackUch, fBackUch2;
    TLevelSeries fLevelSer;
    TBuilding fBuilding1, fBuilding2;
    TAxis fLeftAxis, fBottomAxis;
    int fMaxPoints = 0;
    TColor fChartColor = clBtnFaceValue();
    TColor fLegendColor = 0;
    QImage fImage;
    double fVertDelCell = 0, fHorDelCell = 0;
    double fWidth = 0, fHeight = 0;
    int fLeft = 130, fTop = 30, fBottom = 40, fRight = 10;
    double fNullLevel = 0;
    bool fIsNullLevel = false;

    static TColor clBtnFaceValue();
};

// Which row pairs the table shows.
class TRowCaps
{
public:
    explicit TRowCaps(TPezoGrid* owner) : aOwner(owner) {}
    enum TPair { Dlina, Diam, Rashod, GidrPoteri, UdGidrPoteri, PairCount };
    bool Shown(TPair p) const { return fShown[p]; }
    void SetShown(TPair p, bool v);
    bool HD() const { return fHD; }
    void SetHD(bool v);

private:
    TPezoGrid* aOwner;
    std::array<bool, PairCount> fShown = {false, false, true, true, true};
    bool fHD = false;
};

class TPezoGridControl;

// The table under the graph: the cell store of every point and the grid control that shows
// the current page's columns.
class TPezoGrid
{
public:
    static constexpr int RowCount = 10;
    explicit TPezoGrid(TChartGrid* owner);
    TChartGrid* Owner() const { return AOwner; }
    TPezoGridControl* Grid() const { return fGrid; }
    int DefaultRowHeight() const { return fDefaultRowHeight; }
    void SetDefaultRowHeight(int v);
    TColor GridColor() const { return fGridColor; }
    void SetGridColor(TColor c) { fGridColor = c; }
    int GridLineWidth() const { return fGridLineWidth; }
    void SetGridLineWidth(int w) { fGridLineWidth = w; }
    TRowCaps& RowCaps() { return fRowCaps; }
    bool UpdateGrid() const { return fUpdateGrid; }
    void SetUpdateGrid(bool v) { fUpdateGrid = v; }

    // The cell store: one entry per point, RowCount texts each.
    QVector<std::array<QString, RowCount>>& Cells() { return fCells; }
    int ColCount() const;
    void SetColCount(int n);
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    QString GetCell(int col, int row) const;
    QRect CellRect(int col, int row) const;
    bool RowVisible(int row) const;
    int VisibleRows() const;
    // The caption of a row on the screen or in print.
    QString RowCaption(int row, bool printed) const;
    // The heating graph's captions.
    static QString HeadRowCaption(int row, bool printed);

    void Paint(); // the table's layout and texts from the store
    void UpGrid(); // the top panel as high as leaves every visible row shown
    // The bottom panel's height that shows every visible row with its margins.
    int TableHeight() const;

private:
    friend class TChartGrid;
    TChartGrid* AOwner;
    TPezoGridControl* fGrid = nullptr;
    int fDefaultRowHeight = 19;
    int fGridLineWidth = 1;
    TColor fGridColor = clWindowValue();
    QVector<std::array<QString, RowCount>> fCells;
    TRowCaps fRowCaps;
    bool fUpdateGrid = false;
    int fShownTableHeight = -1;

    static TColor clWindowValue();
};

// One entry of the legend: its text on the screen (a second line under it), its text in print,
// whether its swatch stands under two lines, and the swatch's colour.
struct TLegendEntry
{
    QString Text, Second, Printed;
    bool LowSwatch = false;
    QColor Colour;
};

class TChartGrid : public QFrame
{
    Q_OBJECT
public:
    explicit TChartGrid(QWidget* parent = nullptr);
    ~TChartGrid() override;

    TPezoChart& Chart() { return *fChart; }
    TPezoGrid& Grid() { return *fGrid; }
    QWidget* TopPanel() const { return fTopPanel; }
    QWidget* BottomPanel() const { return fBottomPanel; }
    QSplitter* Splitter() const { return fSplitter; }

    TColor Color() const { return fColor; }
    void SetColor(TColor c);
    QFont& Font() { return fFont; }
    const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& c) { fCaption = c; }
    int Pages() const { return fPages; }
    int Page() const { return fPage; }
    virtual void SetPage(int value);
    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool v);
    bool DefaultDrawing() const { return fDefaultDrawing; }
    void SetDefaultDrawing(bool v) { fDefaultDrawing = v; }

    void CheckPages(int count);
    void RepaintAll();
    // At least as high as the graph's least height and every visible row of the table: a
    // window lower than that scrolls it (the graph's window holds it in a scroll area), rather
    // than leave the table a sliver under the graph.
    QSize minimumSizeHint() const override;
    // Draws a whole page on the device: header, route caption, date stamp, the table and the
    // scaled graph with its legend. onPrint: a printer page (landscape), else a metafile of
    // 500 × 300 mm.
    void Print(QPaintDevice& device, bool onPrint);

    // A table cell chosen: column, row; the cell is never selected.
    std::function<void(int col, int row)> OnSelectCell;

    // What a variant of the component (the wastewater profile) changes: the series it draws
    // and their point counts, the table's rows, the legend and the printed titles.
    virtual void PaintSeries(TChartCanvas& c);
    virtual QList<TLegendEntry> LegendEntries(bool printed);
    virtual QVector<int> SeriesCounts();
    virtual int TablePointCount();
    virtual bool TableRowShown(int row);
    virtual QString TableRowCaption(int row, bool printed) const;
    virtual QString PrintTitle() const;
    virtual QString RouteCaption();

protected:
    void resizeEvent(QResizeEvent* e) override;

    // The ranges a series gives a page: X and Y, or none.
    struct TRange
    {
        double XMin = 999999999, XMax = 0, YMin = 999999999, YMax = 0;
        bool Contributes = false;
    };
    // A line's range on page value: without pages all its points from minY to maxY; with
    // pages, when it is visible and reaches the page, its points there (the lowest level not 0).
    TRange LineRange(const TMarkedSeries& s, double minY, double maxY, int value) const;
    // The terrain's range (zeros count), with the end building's top where asked.
    TRange LevelRange(int value, bool building);
    // The table's columns for a line of n points on page value.
    int TableColumns(int value, int n, bool reachesPage) const;
    static void SetAxisRange(TAxis& a, double minimum, double maximum);
    void StorePage(int value) { fPage = value; }

private:
    friend class TPezoChart;
    friend class TPezoGrid;
    void SetPagesCount(int n) { fPages = n; }
    void PaintBottom(QPainter& p);
    void PrintTable(QPainter& p, int W, int Hp, int& rowHeight, int& rows);
    void PrintChart(TChartCanvas& c, int W, int Hp, int header, int rowHeight, int rows);

    QWidget* fTopPanel = nullptr;
    QWidget* fBottomPanel = nullptr;
    QSplitter* fSplitter = nullptr;
    TPezoChart* fChart = nullptr;
    TPezoGrid* fGrid = nullptr;
    TColor fColor = 0;
    QFont fFont;
    QString fCaption = QStringLiteral("График падения напоров");
    int fPages = 1;
    int fPage = 1;
    bool fCanPaint = true;
    bool fDefaultDrawing = true;
    int fOldHeight = 500;
    int fOldTopSplitter = 0;
    bool fPainting = false;
};
