#pragma once
// The temperature regime of a source on a heating network: the design values of its
// schedule and the environment of the heat-loss calculation, edited in the regime row of
// Dm->cdsUchastki that the opener filled and put in edit; the schedule of network water
// temperatures and of planned flows over the outdoor temperature, drawn and tabulated; the
// chart printed (landscape, with its parameters beside it) or copied to the clipboard, the
// table printed through the preview. Each build first stores what the user typed and then
// writes the break-point temperatures back (both only with full access to "TempRezhim").
//
// User-interface thread only.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class TChartLegend;
class TChartView;
class TFieldBinder;
class TXSGridPro;
struct TReport;

class TRezhimForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRezhimForm(QWidget* parent = nullptr);
    ~TRezhimForm() override;

    int IdIstok = 0;
    int IdNetwork = 0;
    // Set by the opener: the session may not write, whatever the access rule says.
    bool ReadOnlySession = false;

    // Builds the schedule from the row (BuildRezhim).
    void BuildRezhim();
    // Prints what the shown right-hand page holds: the chart on the printer, the table
    // through the preview, nothing for the flow chart.
    void PrintPage();
    // The landscape chart page with its parameter lines on any printer (a PDF file too).
    void PrintChart(QPrinter& printer);
    // The table report of the grid.
    TReport RezhimFR() const;
    // The printer the chart goes to: the default one, landscape; kept for the window's life.
    QPrinter& Printer();

    // Series of the temperature and the flow chart, as the build fills them.
    enum TTempSeries { tsSupply, tsInlet, tsMixed, tsReturnHeat, tsGvs, tsMarker, tsFactP, tsFactO, tsFactVhod };
    enum TFlowSeries { fsTotal, fsHeat, fsGvs };
    // Legend entries of the temperature chart in their order; the flow legend's follow its series.
    enum TTempLegend { tlSupply, tlInlet, tlMixed, tlReturnHeat, tlGvs };

    TChartView* GChart;
    TChartView* RasChart;
    TChartLegend* TempLegend;
    TChartLegend* RasLegend;
    TXSGridPro* SGrid1;
    QTabWidget* LeftPages;
    QTabWidget* RightPages;
    QLineEdit* TnsEdit;
    QLineEdit* TvsEdit;
    QCheckBox* UseTfactCB;
    QPushButton* BuildBtn;
    QPushButton* OkBtn;
    QPushButton* PrintBtn;
    QPushButton* MemoryBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit(const char* field) const;
    void ApplyAccess();
    void CopyToClipboard();
    void ShowLegendOfPage(int page);
    void Build();
    QStringList PrintLines() const;

    std::unique_ptr<TFieldBinder> fBinder;
    std::unique_ptr<QPrinter> fPrinter;
    QList<QPair<QString, QLineEdit*>> fEdits;
    QList<QWidget*> fEditable;
    bool fShown = false;
};
