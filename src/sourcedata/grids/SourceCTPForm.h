#pragma once
// The source-parameters window ("Ведомир - Исходные данные - Источники"): for the active source,
// the sources it feeds or those selected on the scheme, one row per network the source feeds
// with the heads at the source and its temperature regime; a value edited in place is written
// at once, to the focused row or to every marked row.

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TSourceCTPForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSourceCTPForm(QWidget* owner);

    // One value column: caption, the data set's field, the user's access (0, 1, 2).
    struct TColCapField
    {
        QString ColCap;
        QString FieldCap;
        std::uint8_t Tip = 0;
        bool GlobalReplace = true;
        double Value = 0;
    };
    const std::vector<TColCapField>& ColArray() const { return fCols; }

    void FillGrid();
    // The value typed into a value cell of a network row (column 2 to 10).
    void CellEdited(QTreeWidgetItem* item, int column, double value);
    // Whether the cell may be edited: a network row, a value column under full access.
    bool CellEditable(QTreeWidgetItem* item, int column) const;
    void AllSelectedClick();
    void UnSelInTablClick();
    void SelAllObjectsClick();
    void ShowBtnClick();
    void ExcelBtnClick();
    void PrintBtnClick();
    bool WriteToFile(const QString& chosenName);

    QTreeWidget* CTPIshVST;
    QToolButton* RefreshBtn;
    QToolButton* ShowSelBtn;
    QToolButton* ShowBtn;
    QToolButton* SetSelectValuesBtn;
    QToolButton* AllSelectedBtn;
    QToolButton* UnSelInTablSB;
    QToolButton* SelAllObjects;
    QToolButton* UnselSB;
    QToolButton* ExcelBtn;
    QToolButton* PrintBtn;
    QRadioButton* ActiveRB;
    QRadioButton* FedRB;
    QRadioButton* SelectedRB;
    QCheckBox* EmptyIstoksCBox;
    QLabel* StatusPanels[3];

    // The roles of an item's data: the object's id, the network's id, the row kind, marked.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kNetworkRole = Qt::UserRole + 1;
    static constexpr int kIstokRole = Qt::UserRole + 2;
    static constexpr int kSelRole = Qt::UserRole + 3;
    static constexpr int kValueRole = Qt::UserRole + 4; // + value column

protected:
    void showEvent(class QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    bool WriteRow(QTreeWidgetItem* item, int column, double value);
    void SetValue(QTreeWidgetItem* item, int column, double value);
    double Value(QTreeWidgetItem* item, int column) const;
    void Paint(QTreeWidgetItem* item);
    void SetStatus();

    std::vector<TColCapField> fCols;
    int fMarked = 0;
    int fRows = 0;
    double fBeforeEdit = 0;
};
