#include "scheme/objects/PassportServices.h"

#include "platform/ui/Dialogs.h"

namespace {

IPassportService* gPassports = nullptr;

const QString kNotAvailable = QStringLiteral("Это окно пока недоступно.");

}   // namespace

void SetPassportService(IPassportService* service)
{
    gPassports = service;
}

IPassportService* PassportService()
{
    return gPassports;
}

bool ShowElementPassport(TElemPassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowElementPassport(p);
}

void ShowTkUzHint(int id, const QString& caption)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return;
    }
    gPassports->ShowTkUzHint(id, caption);
}

bool IPassportService::ShowSurveyPassport(TSurveyPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowSurveyPassport(TSurveyPassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowSurveyPassport(p);
}
