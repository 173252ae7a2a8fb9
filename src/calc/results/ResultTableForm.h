#pragma once
// The window of a result table: one class for every declaration of TResTableDecl (its caption,
// tree, header panel, search panel, filters, totals, legend, detail panel and buttons come from
// the declaration). One window per declaration exists at a time (the main window finds it by
// its object name, the class name without the T); closing frees it.

#include "calc/results/ResultTable.h"
#include "shell/MainWindows.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class TClientDataSet;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class TSearchVSTFrame;

class TResultTableForm : public QWidget, public IResultVariantWindow
{
    Q_OBJECT
public:
    TResultTableForm(const TResTableDecl& decl, QWidget* owner);
    ~TResultTableForm() override;

    const TResTableDecl& Decl() const { return fDecl; }
    TResTreeModel& Model() { return *fModel; }
    QTreeView* Tree() const { return fTree; }

    // Rebuilds the tree from the server under the wait window (UpdateGrid, UpdatePGrid); the
    // deviation marks the recommended diameters that differ by more (negative: no marking).
    void UpdateGrid(double deviation = -1);
    // The rows of the open data set under the source row top, through the filters, with their
    // totals added; the current row of ds moves to its end.
    void FillRows(TClientDataSet& ds, int top, double deviation, std::vector<double>& totals);

    // IResultVariantWindow: Tag 1 or 2 of the hot-water and ventilation tables.
    int Variant() const override { return fTag; }
    void SetVariant(int tag, const QString& caption) override;
    void Rebuild() override { UpdateGrid(); }

    // The buttons' work.
    void ShowBtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void UpdateDiamBtnClick();
    void SelOtklonUchsBtnClick();

    // The report the print shows (empty tree: none).
    TReport MakeReport() const;
    // Writes the table's own spreadsheet layout to the file; false with a message on failure.
    bool WriteSheet(const QString& chosenName);

    // The item of the system choice (-1: none) and the server code it stands for.
    int ChoiceIndex() const;
    int Code() const;
    // The preview's caption and the print's system label.
    QString PreviewCaption() const;
    QString PrintSecond() const;

    // The texts of the totals and of the detail panel's values by their labels' names.
    QString LabelText(const QString& name) const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    QWidget* BuildBottom();
    QWidget* BuildDetail();
    void FillSources(QList<QPair<int, QString>>& sources);
    void UpdateLegend();
    void UpdateDetail();
    void HeaderClicked(int section);
    QWidget* BuildChoice();
    void ChooseOnShow();
    void SysCBoxChange();
    void CallQuery(int source);

    const TResTableDecl& fDecl;
    TResTreeModel* fModel;
    QTreeView* fTree = nullptr;
    TSearchVSTFrame* fSearch = nullptr;
    QToolButton* fShowSelBtn = nullptr;
    QCheckBox* fSubIsts = nullptr;
    QCheckBox* fZeroRas = nullptr;
    QCheckBox* fVnutr = nullptr;
    QLineEdit* fOtklon = nullptr;
    QList<QLabel*> fLegend;
    QList<QLabel*> fTotals;
    QList<QLabel*> fDetail;
    QLabel* fUnit = nullptr;
    QComboBox* fSysCBox = nullptr;
    QButtonGroup* fSystemsRG = nullptr;
    int fTag = 1;
    bool fFilled = false;
    Qt::SortOrder fOrder = Qt::AscendingOrder;
    int fSortColumn = -1;
};
