#include "calc/launch/CalcRegistration.h"

#include "calc/launch/RasParamsForm.h"
#include "calc/launch/Raschet.h"
#include "shell/MainWindows.h"
#include "shell/WindowRegistry.h"

namespace {

class TCalcLaunch : public ICalcLaunch
{
public:
    void DoRaschet(int mode, int regime, double temperature) override { ::DoRaschet(mode, regime, temperature); }
};

} // namespace

void RegisterCalcLaunch(TRegistrar& r)
{
    static TCalcLaunch launch;
    r.Service<ICalcLaunch>(&launch);
    // The launch shows it itself before a run; registered, it is a window like the others for
    // whatever goes over every window.
    r.Window<TRasParamsForm>(QStringLiteral("TRasParamsForm"));
}
