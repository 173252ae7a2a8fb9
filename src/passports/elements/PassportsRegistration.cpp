#include "passports/elements/PassportsRegistration.h"

#include "passports/elements/ElementPassports.h"
#include "passports/elements/PassportRequests.h"
#include "passports/engine/PassportForm.h"
#include "shell/WindowRegistry.h"

void RegisterElementPassports(TRegistrar& r)
{
    for (const TPassportDecl& decl : ElementPassports())
        r.Window(decl.Key, [&decl](QWidget* owner) -> QWidget* { return new TPassportForm(decl, owner); });
    r.Service<IPassportService>(&ElementPassportService());
    r.Service<IPassportRequests>(&ElementPassportRequests());
}
