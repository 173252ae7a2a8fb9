/*
 * Hands the application's registrar what this part offers: two service objects under their
 * interfaces, then ten window types under text keys. RegisterLosses creates no window itself, so a
 * window is reached through its key. The services are passed by address, so those objects must
 * live as long as they are in use.
 */
#include "losses/LossesRegistration.h"

#include "losses/CalcTeploPoteriForm.h"
#include "losses/PeriodEditForm.h"
#include "losses/PeriodForm.h"
#include "losses/PoteriForm.h"

#include "losses/RezhimForm.h"
#include "losses/RezhimGVSForm.h"
#include "losses/SvPoteriForm.h"
#include "losses/SvUslovyaForm.h"
#include "losses/TempRegimeService.h"
#include "losses/TempRegimeWindows.h"
#include "losses/TempsIstsForm.h"
#include "losses/TeploRaschetForm.h"
#include "shell/MainServices.h"
#include "shell/WindowRegistry.h"

void RegisterLosses(TRegistrar& r)
{
    r.Service<ITempRegimeService>(&LiveTempRegime());
    r.Service<ITempRegimeWindows>(&TempRegimeWindows());
    // The key repeats the class name letter for letter; when a class is renamed, whatever asks for
    // the window by text has to follow.
    r.Window<TRezhimForm>(QStringLiteral("TRezhimForm"));
    r.Window<TRezhimGVSForm>(QStringLiteral("TRezhimGVSForm"));
    r.Window<TPeriodForm>(QStringLiteral("TPeriodForm"));
    r.Window<TPeriodEditForm>(QStringLiteral("TPeriodEditForm"));
    r.Window<TTempsIstsForm>(QStringLiteral("TTempsIstsForm"));
    r.Window<TCalcTeploPoteriForm>(QStringLiteral("TCalcTeploPoteriForm"));
    r.Window<TSvPoteriForm>(QStringLiteral("TSvPoteriForm"));
    r.Window<TSvUslovyaForm>(QStringLiteral("TSvUslovyaForm"));
    r.Window<TPoteriForm>(QStringLiteral("TPoteriForm"));
    r.Window<TTeploRaschetForm>(QStringLiteral("TTeploRaschetForm"));
}
