#include "passports/consumers/ConsumersRegistration.h"

#include "passports/consumers/PotrForm.h"
#include "passports/engine/PassportForm.h"
#include "shell/WindowRegistry.h"

void RegisterConsumerPassports(TRegistrar& r)
{
    r.Window(QStringLiteral("TPotrForm"),
        [](QWidget* owner) -> QWidget* { return new TPassportForm(PotrFormDecl(), owner); });
}
