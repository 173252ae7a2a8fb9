#include "losses/LossesRegistration.h"

#include "losses/TempRegimeService.h"
#include "shell/MainServices.h"
#include "shell/WindowRegistry.h"

void RegisterLosses(TRegistrar& r)
{
    r.Service<ITempRegimeService>(&LiveTempRegime());
}
