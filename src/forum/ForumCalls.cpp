/*
 * Packs a forum operation into four arguments (id, second id, text, operation number) and sends
 * them through one helper. Rows come back through the shared cdsDop, so the caller must read them
 * before making another request.
 */
#include "forum/ForumCalls.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace ForumCalls {

namespace {

void Call(const TArgs& args)
{
    TDm* dm = RequireDataModule();
    // Closed first so that the caller's later Open starts from this request's reply, not from rows
    // already loaded.
    dm->cdsDop->Close();
    dm->SConnection1->Call(QStringLiteral("VDForum"), args);
}

} // namespace

void Tree()
{
    Call({0, 0, QString(), 0});
}

void AddRubric(const QString& name)
{
    Call({0, 0, name, 1});
}

void Rename(int id, int parent, const QString& caption)
{
    Call({TArg::Ref(id), TArg::Ref(parent), caption, 2});
}

void Delete(int id)
{
    Call({TArg::Ref(id), 0, QString(), 3});
}

void AddTheme(int rubric, const QString& name)
{
    Call({0, TArg::Ref(rubric), name, 4});
}

void Messages(int theme)
{
    Call({0, TArg::Ref(theme), QString(), 10});
}

void NewMessage(int theme)
{
    Call({0, TArg::Ref(theme), QString(), 11});
}

void Message(int message, int theme)
{
    Call({TArg::Ref(message), TArg::Ref(theme), QString(), 12});
}

void DeleteMessage(int message, int theme)
{
    Call({TArg::Ref(message), theme, QString(), 13});
}

} // namespace ForumCalls
