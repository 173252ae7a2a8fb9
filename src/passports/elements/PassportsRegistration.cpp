/*
 * Turns every declared passport into a window factory under its key and publishes the passport
 * service and its requests in the same registrar. A declared window becomes a TPassportForm built
 * from its declaration, while three windows with classes of their own are registered by type.
 */
#include "passports/elements/PassportsRegistration.h"

#include "passports/elements/EditNaznForm.h"
#include "passports/elements/ElementPassports.h"
#include "passports/elements/KanalUchForm.h"
#include "passports/elements/MatForm.h"
#include "passports/elements/PipeDatForm.h"
#include "passports/elements/SKMSCalcForm.h"
#include "passports/elements/PassportRequests.h"
#include "passports/elements/TkDatForm.h"
#include "passports/elements/ValveForms.h"
#include "passports/engine/PassportForm.h"
#include "shell/WindowRegistry.h"

void RegisterElementPassports(TRegistrar& r)
{
    // The factory captures the declaration by reference and runs later, whenever the window is
    // opened, so ElementPassports and ValvePassports must return lists that stay in place as long
    // as the registrar can open windows.
    for (const TPassportDecl& decl : ElementPassports())
        r.Window(decl.Key, [&decl](QWidget* owner) -> QWidget* { return new TPassportForm(decl, owner); });
    for (const TPassportDecl& decl : ValvePassports())
        r.Window(decl.Key, [&decl](QWidget* owner) -> QWidget* { return new TPassportForm(decl, owner); });
    r.Window(TkDatDecl().Key, [](QWidget* owner) -> QWidget* { return new TPassportForm(TkDatDecl(), owner); });
    for (const TPassportDecl* decl : PipePassportDecls())
        r.Window(decl->Key, [decl](QWidget* owner) -> QWidget* { return new TPassportForm(*decl, owner); });
    r.Window(QStringLiteral("TKanalUchForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(KanalUchDecl(), owner); });
    r.Window<TSKMSCalcForm>(QStringLiteral("TSKMSCalcForm"));
    r.Window<TMatForm>(QStringLiteral("TMatForm"));
    r.Window<TEditNaznForm>(QStringLiteral("TEditNaznForm"));
    r.Service<IPassportService>(&ElementPassportService());
    r.Service<IPassportRequests>(&ElementPassportRequests());
}
