/*
 * Admits a user to a session, clears the login again, and hands out the user id only while the
 * session is logged in, throwing EHandlerError otherwise.
 */
#include "gate/Caller.h"

#include "storage/Errors.h"

void TSessionState::Admit(int userId, int roleId, bool readOnly)
{
    fLoggedIn = true;
    fUserId = userId;
    fRoleId = roleId;
    fReadOnly = readOnly;
}

void TSessionState::LogOut()
{
    fLoggedIn = false;
    fUserId = 0;
    fRoleId = 0;
    fReadOnly = false;
    fPassportObject.reset();
    fImageObject.reset();
}

int TGateContext::RequireUser() const
{
    if (!Caller.LoggedIn())
        throw EHandlerError(QStringLiteral("Сеанс не прошёл регистрацию (Login)"));
    return Caller.UserId();
}
