#pragma once
// The printed comparison of two operating conditions, "Оценка энергоэффективности" (A4
// portrait): the economics of the window's boxes; for each condition side by side its
// temperature schedule, read again from the server and drawn as the condition's schedule window
// draws it, its note, design and actual supply and return temperatures, working point and load
// table; the difference table, the window's three bar charts and the savings.

#include "losses/TempSchedule.h"
#include "platform/chart/Chart.h"
#include "platform/report/Report.h"

#include <array>

class TEnergySravForm;

class TPrintEconomForm
{
public:
    explicit TPrintEconomForm(const TEnergySravForm& form);

    // Reads both conditions (Dm->cdsSpisok is left on the second) and lays the report out.
    TReport Report();

    // The schedules of condition 1 and 2 as the report draws them.
    std::array<TChart, 2> Charts;

private:
    const TEnergySravForm& fForm;
    // The schedule family's state of this print and its own actual-temperature flag.
    std::array<TTempScheduleState, 2> fStates;
    bool fUseFact = false;
};
