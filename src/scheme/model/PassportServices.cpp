/*
 * Opens passport, hint and task windows for the rest of the client through one registered
 * IPassportService. Each free function passes its call on to that service, or shows a fixed
 * message when none is set, so callers need no check of their own. The default bodies of the
 * interface show the same message for a window the service does not provide. TSchemBusy is
 * separate from this: it switches the cursor of the open scheme windows for as long as it lives.
 */
#include "scheme/model/PassportServices.h"

#include "platform/ui/Dialogs.h"
#include "scheme/model/SchemServices.h"

namespace {

// Null until SetPassportService is called. It is only borrowed: nothing here deletes it, so the
// service must outlive its registration or be replaced with nullptr first.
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

// Without a service the answer is false and p is left as it was, so a caller can treat it like a
// window that changed nothing.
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

// Default body for a service that does not supply this window: the record is not touched and the
// answer is false, the same result as with no service at all.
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

bool IPassportService::ShowConsumerPassport(TConsumerPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

void IPassportService::ShowPotrHint(int)
{
    ShowMessageBox(kNotAvailable);
}

bool ShowConsumerPassport(TConsumerPassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowConsumerPassport(p);
}

void ShowPotrHint(int id)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return;
    }
    gPassports->ShowPotrHint(id);
}

bool IPassportService::ShowPipePassport(TPipePassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

void IPassportService::ShowUchHint(int, int)
{
    ShowMessageBox(kNotAvailable);
}

void IPassportService::ShowCommunTask(int, int, int, const QString&, double)
{
    ShowMessageBox(kNotAvailable);
}

bool ShowPipePassport(TPipePassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowPipePassport(p);
}

void ShowUchHint(int networkBase, int id)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return;
    }
    gPassports->ShowUchHint(networkBase, id);
}

void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return;
    }
    gPassports->ShowCommunTask(pipeId, istokId, networkId, text, tnv);
}

bool IPassportService::ShowEquipPassport(TEquipPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowEquipPassport(TEquipPassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowEquipPassport(p);
}

bool IPassportService::ShowSourcePassport(TSourcePassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

void IPassportService::ShowSourceHint(TSourceHint, int)
{
    ShowMessageBox(kNotAvailable);
}

bool ShowSourcePassport(TSourcePassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowSourcePassport(p);
}

void ShowSourceHint(TSourceHint kind, int id)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return;
    }
    gPassports->ShowSourceHint(kind, id);
}

namespace {
// Does nothing when there is no window service, so TSchemBusy can also be used before any scheme
// window exists.
void SetSchemCursors(Qt::CursorShape shape)
{
    if (ISchemWindows* w = SchemWindowsService())
        for (ISchemWindow* win : w->OpenWindows())
            win->SetCursor(shape);
}
} // namespace

TSchemBusy::TSchemBusy() { SetSchemCursors(Qt::WaitCursor); }
// The window list is read anew here, so a window opened during the work gets the arrow too. The
// arrow is set outright; the earlier shape is not remembered.
TSchemBusy::~TSchemBusy() { SetSchemCursors(Qt::ArrowCursor); }

bool IPassportService::ShowKanalPassport(TKanalPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowKanalPassport(TKanalPassport& p)
{
    if (!gPassports) {
        ShowMessageBox(kNotAvailable);
        return false;
    }
    return gPassports->ShowKanalPassport(p);
}
