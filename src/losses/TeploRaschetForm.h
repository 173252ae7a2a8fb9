#pragma once
// "Тепловые потери": the heat losses with flows of a set of sources, month by month and for the
// year. The user picks the sources, consumers and pipes to take, the water temperatures of
// filling and testing, and starts the run; the window asks the server for every input (the
// networks, the sources' purposes and schedules, the period list with its climate and water
// temperatures, the volumes, the SARZ water and the sections' normative losses), balances them
// (TeploRaschet.h) and shows a tree of 14 rows per network with a column per period, which can
// be saved as a spreadsheet, as can a monthly report in the customer's layout. Nothing of a run
// is written back; the data stays in the window until the next run. A new window per use.
//
// User-interface thread only.

#include "losses/LossesCalls.h"
#include "losses/TeploRaschet.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TSheetWriter;

// The node of the sources tree.
struct TIstokTreeNodeRec
{
    int N = -1; // the network's index within the source; -1 a source node
    int I = 0; // the source's index
    QString IstCap;
    int IdIstok = 0;
    int IdNetwork = -1;
    QString NetCap;
};

// A node of the results tree: 0 a source or the grand total, 1 a network, 2 a parameter row.
struct TItemNode
{
    int Id = 0;
    quint8 aType = 0;
    QString Cap;
    QList<double> Values;
};

class TTeploRaschetForm : public QWidget
{
    Q_OBJECT

public:
    explicit TTeploRaschetForm(QWidget* parent = nullptr);

    // The run: gathers the inputs, balances every source network and shows the results.
    void RunRaschet();
    void ShowResults();
    void FillPrinLists();
    void IstoksTVChange();
    // The cell's text of a results node (column 0 its caption).
    QString CellText(const TItemNode& node, int column) const;
    // The spreadsheets, into the writer as they are saved.
    void WriteTree(TSheetWriter& sheet) const;
    void WriteReport(TSheetWriter& sheet) const;

    QTabWidget* PageControl;
    QButtonGroup* IstoksRG;
    QButtonGroup* PotrFiltrRG;
    QButtonGroup* FiltrRG;
    QGroupBox* PotrFiltrBox;
    QComboBox* PrinCB;
    QComboBox* PotrPrinCB;
    QLineEdit* TempZapSrEdit;
    QLineEdit* TempIspSrEdit;
    QTreeWidget* IstoksTV;
    QPushButton* RaschetBtn;
    QLineEdit* GrafikEdit;
    QLabel* InterLab;
    QLineEdit* TipSeteiEdit;
    QLineEdit* KolChasovEdit;
    QLineEdit *TPEdit, *TOEdit, *SrOtopTPEdit, *SrOtopTOEdit, *TGruntaEdit, *TVozduhaEdit, *TOtopGruntEdit,
        *TOtopVozdEdit;
    QLineEdit *ZSOObemEdit, *NVObemEdit, *VVObemEdit, *ItogObemEdit, *ObUchLEdit, *ObUchGEdit, *VSummOtopEdit,
        *VSummNoOtopEdit;
    QTextEdit* InfoMemo;
    QTreeWidget* PoteriVST;
    QLabel* NoResultsLab;
    QPushButton* ExcelBtn;
    QGroupBox* OtchetGB;
    QComboBox* MonthCBox;
    QPushButton* DoOtchetBtn;

    // The data of the last run.
    QString Izmerenie;
    QStringList PeriodsCaps;
    QList<LossesCalls::TLossNetwork> aNetworks;
    QList<TIstItemRec> aIstoks;
    double Pz = 0, Pisp = 0, Tzsr = 0, Tisr = 0, TempPodval = 0, TempPomesch = 0;
    std::vector<TItemNode> Nodes; // of the results tree, by the index its items hold

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Log(const QString& text, bool problem = false);
    void LogStamped(const QString& text);
    void FillIstoks();
    void ReadGrafik(TNetworkParams& n, int source);
    bool FillPeriods();
    void FillWaterTemps(TIstItemRec& ist, TNetworkParams& n);
    QString SelPotrFilter() const;
    bool PipeTaken(int id2d, int prin) const;
    void CalcSource(TIstItemRec& ist, bool& endRun);
    void CalcUchLosses(TIstItemRec& ist);
    void SaveSheet(void (TTeploRaschetForm::*write)(TSheetWriter&) const);

    QList<QTreeWidgetItem*> fIstokItems;
    std::vector<TIstokTreeNodeRec> fIstokNodes;
    bool fShown = false;
};
