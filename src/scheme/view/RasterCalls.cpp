/*
 * Turns the raster underlay requests into server calls by name; id goes by reference, so a call
 * can change it.
 */
#include "scheme/view/RasterCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace RasterCalls {

void UserBgnd(int op)
{
    RequireDataModule()->SConnection1->Call(QStringLiteral("UserBgnd"), {op});
}

void UserBgndFiles(int& id, int op)
{
    RequireDataModule()->SConnection1->Call(QStringLiteral("UserBgndFiles"), {TArg::Ref(id), op});
}

} // namespace RasterCalls
