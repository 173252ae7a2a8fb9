#pragma once
// Two saved operating conditions side by side ("Сравнительный анализ"): the actual loads of
// both by kind of heat-use system and their difference, the ratio of actual to planned load in
// each, their working pressure drops, flows and heat use per unit of flow as bars, and what the
// second saves against the first in heat, standard fuel and pump electricity, with the money
// it is worth at the economics of the boxes (loaded from condition 1 or from the user's
// settings). Printed with both conditions' schedules as "Оценка энергоэффективности".
//
// The computation refuses economics that are zero or not numbers and conditions without a flow
// or a pump efficiency, saying so, so that nothing is ever divided by zero.
//
// User-interface thread only.

#include "losses/Conditions.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TChartView;

// What a computation reads of one condition.
struct TSravCondition
{
    double Per = 0; // working pressure drop, m ("Perepad")
    double Ras = 0; // steady flow, t/h ("Rashod")
    double SumNagr_F = 0; // the eight actual loads, Mcal/h
    double SumNagr_P = 0; // the eight planned loads
    double TFact = 0; // "Tfact"
    std::array<double, kCondSystemCount> P {}; // planned loads in the order of kCondSystems
    std::array<double, kCondSystemCount> F {}; // actual loads
};

// The savings of condition 2 against condition 1 over `hours` at the given economics.
struct TSravSavings
{
    double Qt = 0; // heat saved, Mcal
    double HeatGcal = 0; // Qt / 1000
    double Top_e = 0; // standard fuel saved, t
    double Ener_e = 0; // electricity saved, kWh
    double td = 0; // money of the heat saved
    double ed = 0; // money of the electricity saved
    double Total = 0;
};
// kpdIst and kpdNas must not be zero.
TSravSavings ComputeSavings(const TSravCondition& c1, const TSravCondition& c2, double kpdIst, double kpdNas,
    double hours, double priceGcal, double priceKwh);

class TChart;
// The three bar charts of a comparison, two bars "усл. 1" and "усл. 2" each: the working
// pressure drops (colour 7046669), the flows (12982663) and the heat used per unit of flow
// (510407).
void SetUpSravBars(TChart& per, TChart& ras, TChart& koef);
void FillSravBars(TChart& per, TChart& ras, TChart& koef, const TSravCondition& c1, const TSravCondition& c2);

class TEnergySravForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEnergySravForm(QWidget* parent = nullptr);

    const TUslNode* firstNode = nullptr;
    const TUslNode* secondNode = nullptr;

    // The boxes of the economics, in the order KPDIst, KPDNas, KolChasov, PriceToplivo, PriceEnergy.
    enum TEcon { eKPDIst, eKPDNas, eHours, ePriceGcal, ePriceKwh, eEconCount };
    static const std::array<const char*, eEconCount> kEconCaptions;

    // Loads the economics into the boxes by the "Данные" choice (0 from condition 1, 1 from the
    // user's settings).
    void LoadEconomics();
    // Reads both conditions and fills every page, bar and saving (CalcSrav); false when it
    // refused (the user was told why).
    bool CalcSrav();
    void Print();

    // Filled by each computation.
    TSravCondition Cond1;
    TSravCondition Cond2;
    TSravSavings Savings;

    QButtonGroup* DataRG;
    std::array<QLineEdit*, eEconCount> EconEdits {};
    QTabWidget* Pages; // "Разница", "Условия 1", "Условия 2"
    // Page "Разница": per row (the systems in the order printed, then the sum) condition 1,
    // condition 2 and the difference.
    std::array<std::array<QLineEdit*, 3>, kCondSystemCount + 1> DiffEdits {};
    // Pages "Условия 1" and "Условия 2": per row the actual load, the planned load, the ratio.
    std::array<std::array<std::array<QLineEdit*, 3>, kCondSystemCount + 1>, 2> CondEdits {};
    std::array<QPushButton*, 2> GrafBtns {};
    TChartView* PerChart;
    TChartView* RasChart;
    TChartView* KoefChart;
    // Heat Gcal, fuel t, electricity kWh; money of the fuel, of the electricity, the total.
    std::array<QLineEdit*, 6> SavingEdits {};
    QPushButton* RefreshBtn;
    QPushButton* PrintBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads condition `id` into Dm->cdsSpisok and from there.
    static TSravCondition ReadCondition(int id);
    void ShowConditionPage(int page, const TSravCondition& c);
    void ShowLoadChartOfPage(int page);
    bool fShown = false;
};
