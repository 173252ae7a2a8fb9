// The print services of the passports and of the pump group window: the print of the open
// window gathers its data under the wait window, and only then does the shared preview window
// open above it; the window stays open and usable while the preview shows.

#include "passports/consumers/IstNasosForm.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/PassportPrint.h"
#include "passports/prints/PassportPrints.h"
#include "platform/ui/Dialogs.h"
#include "shell/OperationErrors.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"
#include "shell/WindowRegistry.h"

#include <optional>

namespace {

// The report gathered first under the wait window; a failure shows its message and no preview,
// the opener stays as it was. The preview opens above the opener.
void Show(const QString& caption, QWidget& opener, const std::function<TReport()>& print)
{
    std::optional<TReport> report;
    try {
        TWaitScope wait;
        report = print();
    } catch (...) {
        ReportOperationError(std::current_exception(), "passport print");
        return;
    }
    TPreviewForm* preview = OpenPreviewWindow(caption, &opener);
    preview->Preview(*report);
}

class TPassportPrintService : public IPassportPrint
{
public:
    void Preview(const QString& previewCaption, TPassportForm& passport) override
    {
        const TPassportPrintFn print = PassportPrintOf(passport.Decl().Key);
        if (!print) {
            ShowMessageBox(kPrintNotAvailable, &passport);
            return;
        }
        Show(previewCaption, passport, [&] { return print(TPassportView(passport)); });
    }
    void PreviewTenants(TPassportForm& passport) override
    {
        Show(kTenantPreviewCaption, passport, [&] { return TenantPrint(TPassportView(passport)); });
    }
};

class TPumpGroupPrintService : public IPumpGroupPrint
{
public:
    void Preview(const QString& previewCaption, TIstNasosForm& window) override
    {
        Show(previewCaption, window, [&] { return PumpGroupPrint(window); });
    }
};

} // namespace

IPumpGroupPrint& PumpGroupPrintService()
{
    static TPumpGroupPrintService service;
    return service;
}

IPassportPrint& PassportPrintService()
{
    static TPassportPrintService service;
    return service;
}

void RegisterPassportPrints(TRegistrar& r)
{
    r.Service<IPassportPrint>(&PassportPrintService());
    r.Service<IPumpGroupPrint>(&PumpGroupPrintService());
}
