// The print service of the passports: the print of the open passport gathers its data under the
// wait window, and only then does the shared preview window open above the passport, which
// stays open and usable while the preview shows.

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
        Show(previewCaption, passport, print);
    }
    void PreviewTenants(TPassportForm& passport) override { Show(kTenantPreviewCaption, passport, TenantPrint); }

private:
    static void Show(const QString& caption, TPassportForm& passport, const TPassportPrintFn& print)
    {
        std::optional<TReport> report;
        try {
            TWaitScope wait;
            report = print(TPassportView(passport));
        } catch (...) {
            // A failed server call: its message, no preview; the passport stays as it was.
            ReportOperationError(std::current_exception(), "passport print");
            return;
        }
        TPreviewForm* preview = OpenPreviewWindow(caption, &passport);
        preview->Preview(*report);
    }
};

} // namespace

IPassportPrint& PassportPrintService()
{
    static TPassportPrintService service;
    return service;
}

void RegisterPassportPrints(TRegistrar& r)
{
    r.Service<IPassportPrint>(&PassportPrintService());
}
