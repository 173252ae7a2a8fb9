#pragma once
// The actual monthly means of the sources ("Фактические среднемесячные температуры"): for a
// month and year of the current model, a tree of the networks and under each its sources with
// their working hours and temperatures, edited in place, copied from one source to the others
// of its network, computed by the server from the schedules, and saved as one all-or-nothing
// batch that replaces the stored values of the sources shown.
//
// User-interface thread only.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TTempsIstsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTempsIstsForm(QWidget* parent = nullptr);

    // Tree columns.
    enum TCol { colCap, colNazn, colHours, colTempP, colTempO, colTempVoz, colTempGrunt, colTempHV, colCount };

    void FillTable();
    void SaveNab();
    void CopyToAll();
    void CalcTemps();
    void ShowOnScheme();
    // The save batch of what the tree holds; empty when there is no source row.
    QString SaveBatch() const;
    // A typed value for a source row's cell: false (with the message said) when it is refused.
    bool SetCellText(QTreeWidgetItem* item, int col, const QString& text);
    // Sorts by the column as a click on its caption does (descending first).
    void SortBy(int col);

    int aMonth = 0;
    int aYear = 0;

    QTreeWidget* TempsVST;
    QComboBox* MonthCB;
    QComboBox* YearCB;
    QCheckBox* OnlySelectedCB;
    QPushButton* RefreshBtn;
    QPushButton* SaveNabBtn;
    QPushButton* CopyToAllBtn;
    QPushButton* CalcTempsBtn;
    QPushButton* ShowBtn;

    // The network list of the window: the networks of every type when all are active, else
    // the active one.
    struct TNetworkRec
    {
        int Id = 0;
        QString Cap;
    };
    QList<TNetworkRec> Networks;

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void done(int r) override;

private:
    int fSortCol = -1;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
    bool fClosing = false;
};
