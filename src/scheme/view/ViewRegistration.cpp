/*
 * Enters the scheme view's windows and services in the registrar it is given. Windows go in under
 * their class name as text, together with the means to create them; services go in as pointers to
 * objects that already exist. Nothing is opened here.
 */
#include "scheme/view/ViewRegistration.h"

#include "scheme/view/HotPointsForm.h"
#include "scheme/view/KontursForm.h"
#include "scheme/view/LayersForm.h"
#include "scheme/view/MeasureLine.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/ObjActionsForm.h"
#include "scheme/view/ParamsForm.h"
#include "scheme/view/PodlFindForm.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/SchemViewModes.h"
#include "scheme/view/SearchForm.h"
#include "scheme/view/SelObjForm.h"
#include "scheme/view/UnderlaySettingsService.h"
#include "shell/Kontur.h"
#include "shell/Layers.h"
#include "shell/MainServices.h"
#include "shell/UnderlaySettings.h"
#include "shell/ViewModeState.h"
#include "shell/WindowRegistry.h"

namespace {

// The main window's creation makes the one measuring line of the run.
class TMeasureLineMaker : public IMeasureLineMaker
{
public:
    // The leading :: picks the free function; without it the method would call itself.
    void MakeMeasureLine() override { ::MakeMeasureLine(); }
};

} // namespace

void RegisterSchemView(TRegistrar& r)
{
    r.Window<TObjActionsForm>(QStringLiteral("TObjActionsForm"));
    r.Window<TSelObjForm>(QStringLiteral("TSelObjForm"));
    r.Window<THotPointsForm>(QStringLiteral("THotPointsForm"));
    r.Window<TSearchForm>(QStringLiteral("TSearchForm"));
    r.Window<TPodlFindForm>(QStringLiteral("TPodlFindForm"));
    r.Window<TParamsForm>(QStringLiteral("TParamsForm"));
    // The navigator belongs to one scheme window: no other owner has it.
    r.Window(QStringLiteral("TNavigationForm"), [](QWidget* owner) -> QWidget* {
        // The cast gives null for a missing owner as well as for one of another class, and the
        // maker then returns null instead of a window.
        if (auto* schem = qobject_cast<TSchemForm*>(owner))
            return new TNavigationForm(schem);
        return nullptr;
    });

    // Static because its address is handed to the registrar and must stay valid after this
    // function returns.
    static TMeasureLineMaker measureLine;
    r.Service<ILayersFormService>(&LayersFormServiceInstance());
    r.Service<IKontursFormService>(&KontursFormServiceInstance());
    r.Service<ISchemViewModes>(&SchemViewModesInstance());
    r.Service<IMeasureLineMaker>(&measureLine);
    r.Service<IUnderlaySettings>(&UnderlaySettingsInstance());
}
