#include "shell/KonturCalls.h"

#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace {

// Konturs(var model, contour, parent, caption, var role, op, mode); the contour and the parent
// go by reference where the server takes them so.
TRemoteValue Konturs(const TArg& id, const TArg& parent, const QString& caption, int op, int mode)
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    int model = ActiveObjectId;
    int role = UserRoleId;
    return Dm->SConnection1->Call(
        QStringLiteral("Konturs"), {TArg::Ref(model), id, parent, caption, TArg::Ref(role), op, mode});
}

} // namespace

namespace KonturCalls {

int Insert(int parent, const QString& caption, int scope)
{
    return Konturs(0, TArg::Ref(parent), caption, 1, scope).ToInt();
}

void Rename(int id, const QString& caption)
{
    Konturs(TArg::Ref(id), 0, caption, 2, 0);
}

void Delete(int id)
{
    Konturs(TArg::Ref(id), 0, QString(), 3, 0);
}

void Move(int id, int parent)
{
    // The root goes as a plain 0, a contour by reference.
    if (parent == 0)
        Konturs(TArg::Ref(id), 0, QString(), 6, 0);
    else
        Konturs(TArg::Ref(id), TArg::Ref(parent), QString(), 6, 0);
}

int CheckDelete(int id)
{
    return Konturs(TArg::Ref(id), 0, QString(), 15, 0).ToInt();
}

void ParamRow(int id, const QString& caption)
{
    Konturs(TArg::Ref(id), 0, caption, 20, 0);
}

void Previous(int id)
{
    Konturs(TArg::Ref(id), 0, QString(), 31, 0);
}

void Next(int id)
{
    Konturs(TArg::Ref(id), 0, QString(), 32, 0);
}

void GoList(int id)
{
    Konturs(TArg::Ref(id), 0, QString(), 40, 1);
}

void PathList()
{
    Konturs(0, 0, QString(), 41, 0);
}

} // namespace KonturCalls
