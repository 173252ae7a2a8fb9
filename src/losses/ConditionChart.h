#pragma once
// The temperature schedule of a saved operating condition as a chart: the supply, the
// heating-inlet and the return temperature over the outdoor temperature t, plotted at x = -t
// and labelled with t, from the condition's record in the current row of Dm->cdsSpisok. The
// condition's schedule window and the comparison's print draw it alike.
//
// User-interface thread only.

#include <QString>

class TChart;
struct TTempScheduleState;

enum TConditionCurve { ccSupply, ccInlet, ccReturn };

// Gives the chart its three curves (supply 198, inlet yellow, return blue) and its axes.
void SetUpConditionChart(TChart& chart);

// Draws the condition's schedule into the chart's curves: the schedule family's condition
// member over Dm->cdsSpisok, with `state` and `useFact` as its own, computed at UserTnv and
// then with the actual temperature out of force; from the rounded design outdoor temperature
// up to +10 °C in steps of 0.5; the left axis from 0 to "Tvod_p". Returns what to tell the user
// when it cannot ("Для построения графика не достаточно данных", "Не указаны параметры для
// расчета температурного режима.", or that the values are not usable), else an empty text.
QString DrawConditionSchedule(TChart& chart, TTempScheduleState& state, bool& useFact);
