#include "passports/engine/PassportCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace PassportCalls {

namespace {

TSocketConnection& Conn()
{
    return *RequireDataModule()->SConnection1;
}

void List(const QString& method)
{
    Conn().Call(method, {0, 1});
}

} // namespace

int CheckName(const QString& name, int network, int kontur, bool konturByRef, int kind)
{
    int net = network;
    int k = kontur;
    return Conn()
        .Call(QStringLiteral("CheckName"), {name, TArg::Ref(net), konturByRef ? TArg::Ref(k) : TArg(k), kind})
        .ToInt();
}

void MeterBrands()
{
    List(QStringLiteral("Schetchik"));
}
void Organizations()
{
    List(QStringLiteral("Organiz"));
}
void Materials()
{
    List(QStringLiteral("Mater"));
}
void Fittings()
{
    List(QStringLiteral("Armatura"));
}

void StreetList()
{
    int none = 0;
    Conn().Call(QStringLiteral("Streets"), {0, 1, TArg::Ref(none), QString(), QString()});
}

void DispValues(const QString& identifier, int& state, const QString& date)
{
    Conn().Call(QStringLiteral("GetDispValues"), {1, identifier, TArg::Ref(state), date});
}

} // namespace PassportCalls
