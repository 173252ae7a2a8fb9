#include "passports/consumers/ConsumersRegistration.h"

#include "passports/consumers/ArendEditForm.h"
#include "passports/consumers/CTPForm.h"
#include "passports/consumers/EditCTPSARZForm.h"
#include "passports/consumers/EditKotelForm.h"
#include "passports/consumers/IstKotelDatForm.h"
#include "passports/consumers/IstNasosForm.h"
#include "passports/consumers/IstSchemsForm.h"
#include "passports/consumers/NapornRashodForm.h"
#include "passports/consumers/PotrForm.h"
#include "passports/consumers/PotrGlobalForm.h"
#include "passports/consumers/PotrWaterForms.h"
#include "passports/consumers/SystemDialog.h"
#include "passports/engine/PassportForm.h"
#include "schemdefs/NapornRashodService.h"
#include "shell/WindowRegistry.h"

void RegisterConsumerPassports(TRegistrar& r)
{
    r.Window(QStringLiteral("TPotrForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(PotrFormDecl(), owner); });
    r.Window(QStringLiteral("TPotrHydroForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(PotrHydroFormDecl(), owner); });
    r.Window(QStringLiteral("TPotrGlobalForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(PotrGlobalFormDecl(), owner); });
    r.Window(QStringLiteral("TPotrDrainForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(PotrDrainFormDecl(), owner); });
    // The tenant dialog's declaration follows the user's heat unit of its opening; it lives as
    // long as its form.
    r.Window(QStringLiteral("TArendEditForm"), [](QWidget* owner) -> QWidget* {
        auto* decl = new TPassportDecl(ArendEditDecl());
        auto* form = new TPassportForm(*decl, owner);
        QObject::connect(form, &QObject::destroyed, [decl] { delete decl; });
        return form;
    });
    // The CTP passport and the windows it opens; the head and flow window also serves the scheme
    // window's source menu.
    r.Window(
        QStringLiteral("TCTPForm"), [](QWidget* owner) -> QWidget* { return new TPassportForm(CTPFormDecl(), owner); });
    r.Window<TEditCTPSARZForm>(QStringLiteral("TEditCTPSARZForm"));
    r.Window<TIstSchemsForm>(QStringLiteral("TIstSchemsForm"));
    r.Window<TNapornRashodForm>(QStringLiteral("TNapornRashodForm"));
    r.Service<INapornRashodService>(&NapornRashodService());
    // The dialogs of the heat-use systems, which the systems panel opens by class name.
    RegisterSystemDialogs(r);
    // The boiler house passport and the windows it opens.
    r.Window(QStringLiteral("TIstKotelDatForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(IstKotelDatFormDecl(), owner); });
    r.Window<TEditKotelForm>(QStringLiteral("TEditKotelForm"));
    r.Window<TIstNasosForm>(QStringLiteral("TIstNasosForm"));
}
