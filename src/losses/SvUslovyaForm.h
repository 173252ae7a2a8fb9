#pragma once
// The saved operating conditions of the active network ("Сводная таблица по условиям"): the
// list, narrowed by where the conditions were taken and whose they are, sorted by a click on
// a column caption; the focused condition's economics, regime, working point and loads with
// the ratio of actual to planned load of each kind of system; a new condition for the active
// source, its note and access edited, a condition deleted; its schedule and its loads drawn,
// its parameters printed; two conditions put into the comparison's slots and compared.
//
// A condition is changed or deleted only by whom its access allows, in a writable session with
// full access to "fn_Edit"; the server refuses by the same rule.
//
// User-interface thread only.

#include "losses/Conditions.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TSvUslovyaForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSvUslovyaForm(QWidget* parent = nullptr);
    ~TSvUslovyaForm() override;

    // Tree columns.
    enum TCol { colUsl, colCap, colPrim, colAccess };
    // Rows of the load group: the systems, then the total.
    static constexpr int kTotalRow = kCondSystemCount;

    void FillUslList();
    void ShowCondition(const TUslNode* node);
    void NewCondition();
    void EditCondition();
    void DeleteCondition();
    void ChooseSlot(int slot); // 1 or 2
    void Compare();
    void PrintCondition();
    void ShowScheduleChart();
    // The load chart: 1 the actual loads, 4 the planned ones.
    void ShowLoadChartOf(quint8 type);
    // Sorts by the column as a click on its caption does (descending first).
    void SortBy(int col);

    TUslNode* FocusedNode() const;
    const std::vector<std::unique_ptr<TUslNode>>& Nodes() const { return fNodes; }
    // The rows in the comparison's slots 1 and 2, or nullptr.
    std::array<TUslNode*, 2> Slots {};

    QButtonGroup* AreaRG; // "Область": 0 the active source, 1 the active object, 2 all
    QButtonGroup* UserRG; // "Пользователь": 0 the user, 1 the user's role, 2 all
    QTreeWidget* UslVST;
    QPushButton* RefreshBtn;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;
    QPushButton* PrintBtn;
    std::array<QPushButton*, 2> SlotBtns {};
    QPushButton* SravBtn;
    QPushButton* TempGrafBtn;
    QPushButton* PlanGrafBtn;
    QPushButton* FactGrafBtn;

    // "Параметры текущего условия:"
    std::array<QLineEdit*, 5> EconEdits {}; // KPDIst, KPDNas, KolChasov, PriceToplivo, PriceEnergy
    QLineEdit* TvodPEdit;
    QLineEdit* TvodOEdit;
    QLineEdit* TfactEdit;
    QLabel* TfactLabel;
    QLineEdit* PerepadEdit;
    QLineEdit* RashodEdit;
    // The load group by row (the systems in the order of kCondSystems, then "ИТОГО").
    std::array<QLineEdit*, kCondSystemCount + 1> PlanEdits {};
    std::array<QLineEdit*, kCondSystemCount + 1> FactEdits {};
    std::array<QLineEdit*, kCondSystemCount + 1> KoefEdits {};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void ClearBoxes();
    void ShowSlots();
    void ComputeCoefficients();
    // Edits the note and access of the condition in Dm->cdsSpisok and applies or drops them.
    void EditRecord(const QString& caption);
    QList<QLineEdit*> AllBoxes() const;

    std::vector<std::unique_ptr<TUslNode>> fNodes;
    int fSortCol = -1;
    bool fSortDescending = false;
    bool fShown = false;
};
