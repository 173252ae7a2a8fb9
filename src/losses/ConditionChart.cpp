/*
 * Sets up the chart of a condition's temperature schedule and fills it from the current row of
 * cdsSpisok. SetUpConditionChart has to run first, since DrawConditionSchedule addresses the three
 * curves by number.
 */
#include "losses/ConditionChart.h"

#include "losses/TempSchedule.h"
#include "platform/chart/Chart.h"
#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <QLocale>

#include <tuple>

void SetUpConditionChart(TChart& chart)
{
    // The order has to match TConditionCurve. Colours hold blue in the high byte, so 0xFF0000 is
    // blue and 198 a dark red.
    const std::tuple<const char*, TColor> curves[] = {{"Темп-ра сетевой воды на выходе из источника", 198},
        {"Темп-ра на входе в систему отопления", 0x00FFFF}, {"Темп-ра сетевой воды возвращ. на источник", 0xFF0000}};
    for (const auto& [title, color] : curves) {
        TChartSeries s;
        s.Title = QString::fromUtf8(title);
        s.Color = ColorToQColor(color).rgb();
        s.Width = 2;
        chart.AddSeries(s);
    }
    chart.Bottom.Title = QStringLiteral("tн, °С");
    chart.Bottom.LabelsFromPoints = true;
    chart.Left.Automatic = false;
}

QString DrawConditionSchedule(TChart& chart, TTempScheduleState& state, bool& useFact)
{
    TClientDataSet* ds = Dm->cdsSpisok;
    if (ds->FieldByName(QStringLiteral("Tnvoz"))->AsFloat() == 0)
        return QStringLiteral("Для построения графика не достаточно данных");
    for (int s : {ccSupply, ccInlet, ccReturn})
        chart.Series(s).Clear();
    try {
        TTempSchedule schedule(
            TTempSchedule::DmDataSet(&TDm::cdsSpisok), state, TTempScheduleKind::Condition, &useFact);
        schedule.Calc(UserTnv);
        useFact = false;
        // Halves round to the even number: -24.5 gives -24.
        const int t0 = RoundHalfEven(ds->FieldByName(QStringLiteral("Tnvoz"))->AsFloat());
        if (t0 == 0)
            return QStringLiteral("Не указаны параметры для расчета температурного режима.");
        // From -26 this makes 73 points. The step 0.5 is exact in binary, so +10 is reached.
        // Supply points alone carry the labels for the bottom axis.
        for (double t = t0; t <= 10; t += 0.5) {
            chart.Series(ccSupply).Add(-t, schedule.CalcTvodP(false, t), QLocale().toString(t, 'f', 1));
            chart.Series(ccReturn).Add(-t, schedule.CalcTvodO(t));
            chart.Series(ccInlet).Add(-t, schedule.CalcTvodVhod(t));
        }
    } catch (const ETempScheduleError&) {
        // Points added before the error are removed, so no partial curve stays.
        for (int s : {ccSupply, ccInlet, ccReturn})
            chart.Series(s).Clear();
        useFact = false;
        return QStringLiteral("Ошибка построения графика! Некорректные данные!");
    }
    chart.Left.SetManual(0, ds->FieldByName(QStringLiteral("Tvod_p"))->AsFloat());
    return {};
}
