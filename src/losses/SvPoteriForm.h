#pragma once
// "Сводная таблица по тепловым потерям на трубопроводах": the heat losses the application server
// holds for the pipe sections as a tree of source, network (one node per purpose of the network
// at the source) and section, with the normative losses, their coefficients, the weighted and
// the calculated losses and the normative leakage of the supply and return pipe, sums per
// network and source and a total row; filters of sources, laying kinds, owner, selection and
// zero rows; an hours factor. Its spreadsheet export, monthly report and print read what it
// holds (SvPoteriOutputs.h).
//
// User-interface thread only.

#include <QAbstractItemModel>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeView;

// The thirteen sums of a network entry, a source and the grand total.
struct TPoteriSums
{
    double KDlina = 0;
    double KNormPotP = 0, KNormPotO = 0;
    double KPWKoef = 0, KOWKoef = 0, KSumWKOef = 0;
    double KPRas = 0, KORas = 0, KSumPot = 0;
    double UtechP = 0, UtechO = 0;
    double PotUtechP = 0, PotUtechO = 0;
};

// One tree node: a source (level 0), a network of the source (1) or a section (2).
struct TPoteriNode
{
    int Id = 0;
    quint8 ProcType = 0;
    quint8 aLevel = 0;
    QString CapN, CapK;
    double kDlina = 0;
    QString kPrin;
    int kPrinId = -1;
    double kDiamP = 0, kDiamO = 0;
    double kNormPotP = 0, kNormPotO = 0;
    double kKoefP = 0, kKoefO = 0;
    double kPWKoef = 0, kOWKoef = 0, kSumWKOef = 0;
    double kPRas = 0, kORas = 0, kSumPot = 0;
    double kUtechP = 0, kUtechO = 0;
    double kPotUtechP = 0, kPotUtechO = 0;

    void SetSums(const TPoteriSums& s);
    // The stored number of tree column 4 to 20.
    double Value(int col) const;
};

// The tree of the window over a flat array of nodes; texts are made only when asked for.
class TPoteriTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int kColumns = 21;
    using QAbstractItemModel::QAbstractItemModel;

    void Clear();
    // Adds a node under parent (-1: top level); returns its index. Call between BeginFill and
    // EndFill.
    int Add(int parent, const TPoteriNode& node);
    void BeginFill() { beginResetModel(); }
    void EndFill() { endResetModel(); }
    TPoteriNode& Node(int n) { return fNodes[size_t(n)].Data; }
    const TPoteriNode& Node(int n) const { return fNodes[size_t(n)].Data; }
    int NodeCount() const { return int(fNodes.size()); }
    const QList<int>& Roots() const { return fRoots; }
    const QList<int>& Children(int n) const { return fNodes[size_t(n)].Children; }
    // Every node in tree order: a node, its children, then its next sibling.
    QList<int> TreeOrder() const;
    int NodeOf(const QModelIndex& index) const;

    // The cell text (f the heat unit factor, digits those of the heat values).
    QString Text(int n, int col) const;
    // Sorts every level by the column, children within their parent.
    void SortBy(int col, Qt::SortOrder order);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TEntry
    {
        TPoteriNode Data;
        int Parent = -1;
        int Row = 0;
        QList<int> Children;
    };
    void Renumber(QList<int>& list);
    std::vector<TEntry> fNodes;
    QList<int> fRoots;
};

class TSvPoteriForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSvPoteriForm(QWidget* parent = nullptr);

    struct TNetworkRec
    {
        int Id = 0;
        QString Cap;
        int Base = 0;
        int IdTipSetei = 0;
        int BaseNazn = 0;
        int KolChasov = 0;
        int Tip = 0;
        TPoteriSums Sums;
    };
    struct TIst
    {
        int Id = 0;
        QString Cap;
        QList<TNetworkRec> Networks;
        TPoteriSums Sums;
    };

    // Rebuilds the sources, the tree and the total row from the server.
    void RefreshGrid();
    // Shows the focused section on the scheme.
    void ShowBtnClick();
    // Sorts as a left click on the column's header does: descending first, then flipping.
    void HeaderClick(int col);

    // The outputs (SvPoteriOutputs.cpp).
    void ExcelBtnClick();
    void DoOtchetBtnClick();
    void PrintBtnClick();

    int KoefHour = 1;
    QString Izmerenie;
    QString UtechIzm;
    bool UsedChasi = false;
    QList<TNetworkRec> PoteriNetworks;
    QList<TIst> PoteriIstoks;
    TPoteriSums Totals;

    TPoteriTreeModel* Model;
    QTreeView* PotUchVST;
    QTableWidget* SumGrid;
    QWidget* CapsPanel;
    QLabel* Label25;
    QList<QLabel*> UnitLabels; // the six heat unit labels
    QLabel* utechIzmLab;
    QPushButton* RefreshBtn;
    QPushButton* ShowSelBtn;
    QPushButton* ShowBtn;
    QGroupBox* IstoksRG;
    QButtonGroup* IstoksGroup;
    QCheckBox* NullsCBox;
    QCheckBox* KolChasovCB;
    QLineEdit* KolChasovEdit;
    QCheckBox* KanalCBox;
    QCheckBox* VozdCBox;
    QCheckBox* ZemlyaCBox;
    QCheckBox* PodCBox;
    QCheckBox* PomCBox;
    QCheckBox* PrinFiltrCB;
    QComboBox* PrinCBox;
    QPushButton* DoOtchetBtn;
    QPushButton* ExcelBtn;
    QPushButton* PrintBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPrinList();
    void FillTotalRow();
    bool fShown = false;
    int fSortCol = -1;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
};

// Tree captions of the laying codes 0 to 5 ("" for 0).
QString ProklTypeCap(int code);
