#include "passports/engine/PassportCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"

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

void Purposes()
{
    List(QStringLiteral("Nazn"));
}

void Plots()
{
    Conn().Call(QStringLiteral("Kadastr"), {0, 0, QString(), 1});
}

void AddressRecord(int address)
{
    Conn().Call(QStringLiteral("Addresses"), {address, 0, QString(), QString(), QString(), QString(), 6});
}

void BuildingRecord(int address)
{
    Conn().Call(QStringLiteral("BuildingInfo"), {TArg::Ref(address), 0, QString(), 1});
}

void Tenants(int address)
{
    Conn().Call(QStringLiteral("Arendators"), {0, address, 1});
}

void Tenant(int id, int address)
{
    Conn().Call(QStringLiteral("Arendators"), {id, address, 2});
}

void NewTenant(int address)
{
    Conn().Call(QStringLiteral("Arendators"), {0, address, 3});
}

void DeleteTenant(int id, bool byRef)
{
    Conn().Call(QStringLiteral("Arendators"), {byRef ? TArg::Ref(id) : TArg(id), 0, 4});
}

void PotrSystems(int id, int& model)
{
    Conn().Call(QStringLiteral("GetPotrSystems"), {id, TArg::Ref(model)});
}

int PotrSystem(int id, int& model, int kontur, int code)
{
    // Opening tells the server which diameter the user reads (by reference); the other
    // requests pass 0.
    int ispDiam = code % 10 == 0 ? ParamSet.Tables.IspDiam : 0;
    const TArg fourth = code % 10 == 0 ? TArg::Ref(ispDiam) : TArg(0);
    return Conn().Call(QStringLiteral("DoQuery"), {id, TArg::Ref(model), kontur, fourth, code}).ToInt();
}

void PipeMaterials()
{
    ServerCalls::PipeMaterials(Conn());
}

void PipeDiameters(int& material)
{
    Conn().Call(QStringLiteral("UchDiametrs"), {0, TArg::Ref(material), QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 11});
}

void HeatAppliances()
{
    Conn().Call(QStringLiteral("TeploPribor"), {0, 0, QString(), 0, 0, 0, 1});
}

void ElevatorTypes()
{
    Conn().Call(QStringLiteral("ElevTypes"), {0, QString(), QString(), 1});
}

} // namespace PassportCalls
