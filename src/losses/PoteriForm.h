#pragma once

// The normative heat-loss tables (TPoteriForm): the tables on the left, the specific losses of
// the chosen table on the right in the layout of its kind (one pipe; two pipes with separate
// losses; two pipes with summed losses). Tables and rows are created, edited and deleted on the
// server at once through TEditPotTable and the row dialogs, and read again after each change.
// Without full access to "Spravochnik_NormTeplPoteri" the user only looks and refreshes.

#include <QDialog>

class QAbstractButton;
class QGroupBox;
class TXSGridPro;

class TPoteriForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPoteriForm(QWidget* owner = nullptr);

    TXSGridPro* TablesGrid = nullptr;
    TXSGridPro* PoteriGrid = nullptr;
    QGroupBox* RightBox = nullptr;

    // The chosen table and its kinds.
    int TableId() const { return fTable; }
    int LossKind() const { return fLossKind; }
    int TableKind() const { return fTableKind; }

    void FillTables(bool keepRow);
    void FillRows(bool keepRow);
    void AddTable();
    void EditTable();
    void DeleteTable();
    void AddRow();
    void EditRow();
    void DeleteRow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class TLayout { OnePipe, TwoPipes, Summed };
    TLayout Layout() const;
    void TableChosen();
    void EmptyRows();
    // The header dialog's fields written into the row cdsDop holds (a new one when it holds none).
    void WriteTable(const class TEditPotTable& d);
    void WriteRow(const QList<double>& values);

    int fTable = 0;
    int fLossKind = 0;
    int fTableKind = 0;
    bool fFilling = false;
};
