/*
 * Supplies the fallback print service, one shared object made on first use, whose previews only
 * show the message that printing is unavailable.
 */
#include "passports/engine/PassportPrint.h"

#include "platform/ui/Dialogs.h"

namespace {

class TNoPrint : public IPassportPrint
{
public:
    void Preview(const QString&, TPassportForm&) override { ShowMessageBox(kPrintNotAvailable); }
    void PreviewTenants(TPassportForm&) override { ShowMessageBox(kPrintNotAvailable); }
};

} // namespace

IPassportPrint& IPassportPrint::NotRegistered()
{
    static TNoPrint none;
    return none;
}
