#pragma once
// The loads of a condition by kind of heat-use system as bars ("График"): one bar series per
// system with its value as a mark, listed in the legend. The opener hands over the texts of
// the boxes that GrafikType names:
//   1 the actual loads of the focused condition (the table window's "Факт" boxes),
//   2 the planned loads of condition 1 (the comparison's page "Условия 1"),
//   3 the planned loads of condition 2 (its page "Условия 2"),
//   4 the planned loads of the focused condition (the table window's "План" boxes).

#include "losses/Conditions.h"

#include <QDialog>
#include <QStringList>

class TChartLegend;
class TChartView;

class TUslGrafikForm : public QDialog
{
    Q_OBJECT

public:
    explicit TUslGrafikForm(QWidget* parent = nullptr);

    quint8 GrafikType = 0;
    // The box texts, one per system in the order of kCondSystems.
    QStringList BoxTexts;

    TChartView* Chart;
    TChartLegend* Legend;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool fShown = false;
};

// The load chart window of that type over the box texts, shown modally.
void ShowLoadChart(QWidget* parent, quint8 type, const QStringList& boxTexts);
