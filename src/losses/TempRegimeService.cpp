#include "losses/TempRegimeService.h"

#include "losses/TempSchedule.h"
#include "shell/MainServices.h"

namespace {

class TLiveTempRegime : public ITempRegimeService
{
public:
    void CalcTempSchedule(float t) override
    {
        // A regime without its design supply or return temperature computes
        // nothing: that is a failure the main window reports, not a schedule.
        if (::CalcTempSchedule(false, t) != 0)
            throw ETempScheduleError(QStringLiteral("Не заданы расчетные температуры сетевой воды"));
    }
    void SetCurrentTemperature(float t) override
    {
        CurTnv = double(t);
        UserTnv = t;
    }
    double DesignReturnTemperature() const override { return Tvod_o; }
};

} // namespace

ITempRegimeService& LiveTempRegime()
{
    static TLiveTempRegime live;
    return live;
}
