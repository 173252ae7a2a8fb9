/*
 * Forwards passport and hint requests to one registered service, held as a plain pointer, and
 * shows a message when there is none. It also switches the scheme windows' cursors and hands out
 * the data module.
 */
#include "scheme/objects/PassportServices.h"

#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/SchemServices.h"
#include "shell/ClientDataModul.h"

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

// A service that does not override this answers as if none were registered.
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

namespace {
// The open windows are asked for on each call, so one opened during a TSchemBusy still gets the
// arrow at its end.
void SetSchemCursors(Qt::CursorShape shape)
{
    if (ISchemWindows* w = SchemWindowsService())
        for (ISchemWindow* win : w->OpenWindows())
            win->SetCursor(shape);
}
} // namespace

TSchemBusy::TSchemBusy() { SetSchemCursors(Qt::WaitCursor); }
TSchemBusy::~TSchemBusy() { SetSchemCursors(Qt::ArrowCursor); }

TDm* RequireDataModule()
{
    // Throws instead of returning null, so callers need no check of their own.
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан"));
    return Dm;
}
