/*
 * Wraps the server's address, street and city procedures in small functions that fix the argument
 * order and operation codes, so callers need neither.
 */
#include "passports/addresses/AddressCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace AddressCalls {

namespace {

// Looked up anew for each call, so no reference to the connection is kept.
TSocketConnection& Conn()
{
    return *RequireDataModule()->SConnection1;
}

// The operation code goes last, after four texts that are left empty for every operation used
// here.
void Addresses(const TArg& first, const TArg& second, int op)
{
    Conn().Call(QStringLiteral("Addresses"), {first, second, QString(), QString(), QString(), QString(), op});
}

int Cities(int id, int op)
{
    return Conn().Call(QStringLiteral("Cities"), {id, op}).ToInt();
}

} // namespace

int StreetOfAddress(int address)
{
    // Passed by reference for the server to fill in; it stays -1 if nothing is written.
    int street = -1;
    Addresses(TArg::Ref(address), TArg::Ref(street), 3);
    return street;
}

void StreetAddresses(int street)
{
    Addresses(0, street, 1);
}

void StreetAddresses(const QString& street)
{
    Addresses(0, street, 1);
}

void FoundStreets(const QString& text)
{
    Conn().Call(QStringLiteral("Streets"), {0, 1, 0, text, QString()});
}

void CityStreets(int city)
{
    Conn().Call(QStringLiteral("Streets"), {TArg::Ref(city), 1, 0, QString(), QString()});
}

int PreselectedCity()
{
    return Cities(0, 4);
}

void CityList()
{
    Cities(0, 0);
}

void NewCity()
{
    Cities(0, 1);
}

void City(int id)
{
    Cities(id, 2);
}

int DeleteCity(int id)
{
    return Cities(id, 3);
}

void StreetTypeList()
{
    Conn().Call(QStringLiteral("StreetTypes"), {0, 1});
}

} // namespace AddressCalls
