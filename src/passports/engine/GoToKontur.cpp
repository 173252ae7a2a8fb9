/*
 * Switches the active contour after asking the server which contours the user may go to. The
 * checks come first and the state changes only past the last of them, so a refusal leaves the
 * active contour as it was.
 */
#include "passports/engine/GoToKontur.h"

#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

namespace {

// Hides the wait sign on each way out, the early return and exceptions included.
struct TWaitShown {
    TWaitShown() { ShowWait(); }
    ~TWaitShown() { HideWait(); }
};

}   // namespace

bool GoToKontur(int id)
{
    if (id <= 0 && id == ActiveKontur.Id)
        return false;
    if (DynamicLoading && !Request(QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?")))
        return false;
    TWaitShown wait;
    TDm* dm = RequireDataModule();
    TClientDataSet& dop = *dm->cdsDop;
    dop.Close();
    int model = ActiveObjectId;
    int role = UserRoleId;
    dm->SConnection1->Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, 0, QString(), TArg::Ref(role), 40, 0});
    dop.Open();
    const bool found = dop.Locate(QStringLiteral("Id"), id);
    // The caption must be read before the set is closed, while Locate still stands on the found
    // row.
    const QString caption = found ? dop.FieldByName(QStringLiteral("Caption"))->AsString() : QString();
    dop.Close();
    if (!found || (!AllKontursAllowed && id < 0))
        return false;
    SetKontur(id, caption);
    if (DynamicLoading)
        LoadKonturTree();
    if (IKonturHost* host = FindService<IKonturHost>())
        host->UpdateSchemWindows();
    return true;
}
