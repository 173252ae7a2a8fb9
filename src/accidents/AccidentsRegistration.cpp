/*
 * Makes the accident windows reachable for the rest of the program. RegisterAccidents hands the
 * registrar one IAccidentWindows object, whose calls go on to the free functions that open a
 * window, and enters seven form classes, each under its own class name.
 */
#include "accidents/AccidentsRegistration.h"

#include "accidents/CommunTaskForm.h"
#include "accidents/DispReadingsForm.h"
#include "accidents/SvUchDamageForm.h"
#include "accidents/UchDamEditForm.h"
#include "accidents/UchDamForm.h"
#include "accidents/UchDamGlobEditForm.h"
#include "schemdefs/AccidentServices.h"
#include "shell/WindowRegistry.h"

namespace {

class TAccidentWindows : public IAccidentWindows
{
public:
    void ShowUchDam(int idObject, int idUch, QWidget* owner) override { ShowUchDamWindow(idObject, idUch, owner); }
    void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv) override
    {
        ShowCommunTaskWindow(pipeId, istokId, networkId, text, tnv);
    }
};

} // namespace

void RegisterAccidents(TRegistrar& r)
{
    // Static because the registrar is given only its address: the object has to live on after this
    // function returns.
    static TAccidentWindows windows;
    r.Service<IAccidentWindows>(&windows);
    r.Window<TCommunTaskForm>(QStringLiteral("TCommunTaskForm"));
    r.Window<TUchDamForm>(QStringLiteral("TUchDamForm"));
    r.Window<TUchDamEditForm>(QStringLiteral("TUchDamEditForm"));
    r.Window<TUchDamGlobEditForm>(QStringLiteral("TUchDamGlobEditForm"));
    r.Window<TSvUchDamageForm>(QStringLiteral("TSvUchDamageForm"));
    r.Window<TSourceCTPDispForm>(QStringLiteral("TSourceCTPDispForm"));
    r.Window<TSourcePotrDispForm>(QStringLiteral("TSourcePotrDispForm"));
}
