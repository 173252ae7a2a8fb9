/*
 * Registers the address picker service and the four address windows with the registrar it is
 * given.
 */
#include "passports/addresses/AddressesRegistration.h"

#include "passports/addresses/AddressesForm.h"
#include "passports/addresses/GetAddressForm.h"
#include "passports/engine/PassportChildren.h"
#include "shell/WindowRegistry.h"

namespace {

class TAddressPicker : public IAddressPicker
{
public:
    bool Pick(int& address, QWidget* owner) override { return PickAddress(address, owner); }
};

} // namespace

void RegisterAddressWindows(TRegistrar& r)
{
    // Static, because the registrar receives its address and the object has to outlive this call.
    static TAddressPicker picker;
    r.Service<IAddressPicker>(&picker);
    r.Window<TGetAddressForm>(QStringLiteral("TGetAddressForm"));
    r.Window<TAddressesForm>(QStringLiteral("TAddressesForm"));
    r.Window<TEditCityForm>(QStringLiteral("TEditCityForm"));
    r.Window<TStreetTypesForm>(QStringLiteral("TStreetTypesForm"));
}
