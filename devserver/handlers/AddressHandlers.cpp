// The address book: cities, the addresses of a street and the street types.
//   Addresses(0, street id (number or text), '', '', '', '', 1): the street's addresses in dspDop
//     ("Id", "Number", "Block", "Structure").
//   Addresses(var IdAddress, var IdStreet, '', '', '', '', 3): the street of the address into the
//     second argument (-1 when the address has none).
//   Cities(0, 0): the cities in dspDop ("Id", "Caption"); (0, 1) a new city's row to edit and apply;
//     (id, 2) one city's row to edit and apply; (id, 3) the city deleted: 0, or 1 when it still has
//     streets; (0, 4) the city to preselect: that of the session's model, else the first one.
//     Writes need "Spravochnik_Streets" at full access.
//   StreetTypes(0, 1): the street types in dspDop ("Id", "Name", "Short_Name").
// The streets themselves (Streets op 1) are listed in PassportHandlers.cpp.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kStreetsRule = QStringLiteral("Spravochnik_Streets");

constexpr int kAddressList = 1;
constexpr int kAddressStreet = 3;

TRemoteValue StreetAddresses(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Number"), T::WideString, 0, false}, {QStringLiteral("Block"), T::WideString, 0, false},
        {QStringLiteral("Structure"), T::WideString, 0, false}};
    // A street id that is not a number lists nothing.
    bool ok = false;
    const int street = c.Str(1).trimmed().toInt(&ok);
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(QStringLiteral("SELECT Id, Number, Block, Structure FROM addresses "
                                                               "WHERE IdStreet = ? AND IdStreet > 0 ORDER BY Id"),
            {ok ? street : 0}, fields)));
    return {};
}

TRemoteValue AddressStreet(TCallContext& c)
{
    c.RequireUser();
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdStreet FROM addresses WHERE Id = ? AND IdStreet > 0"), {c.Int(0)});
    c.SetRef(1, q.next() ? q.value(0).toInt() : -1);
    return {};
}

QList<TFieldDef> CityFields()
{
    return {{QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Caption"), T::WideString, 100, false}};
}

void PrepareCityRow(TCallContext& c, int city, const QString& refusal)
{
    TPreparedProvider p =
        EditOnlyRow(c.Db.Select(QStringLiteral("SELECT Id, Caption FROM cities WHERE Id = ?"), {city}, CityFields()),
            QStringLiteral("cities"), QStringLiteral("Id"), {QStringLiteral("Id")});
    p.WriteRefusal = refusal;
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

TRemoteValue Cities(TCallContext& c)
{
    c.RequireUser();
    const QString refusal = RuleWriteRefusal(c, kStreetsRule);
    switch (c.Int(1)) {
    case 0:
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(QStringLiteral("SELECT Id, Caption FROM cities ORDER BY Id"), {}, CityFields())));
        return {};
    case 1: {
        // The new city's row is made only for a session that may write it (the write gate tells);
        // its apply names it.
        int id = 0;
        if (!c.WritesNothing)
            id = c.Db.Exec(QStringLiteral("INSERT INTO cities (Caption) VALUES ('')")).lastInsertId().toInt();
        PrepareCityRow(c, id, refusal);
        return TRemoteValue(id);
    }
    case 2:
        PrepareCityRow(c, c.Int(0), refusal);
        return {};
    case 3: {
        QSqlQuery streets = c.Db.Exec(QStringLiteral("SELECT 1 FROM street_places WHERE IdCity = ?"), {c.Int(0)});
        if (streets.next())
            return TRemoteValue(1);
        c.Db.Exec(QStringLiteral("DELETE FROM cities WHERE Id = ?"), {c.Int(0)});
        return TRemoteValue(0);
    }
    case 4: {
        const int model = c.Caller.WorkModel().value_or(0);
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT COALESCE((SELECT m.IdCity FROM models m JOIN cities t ON "
                                               "t.Id = m.IdCity WHERE m.Id = ?), (SELECT MIN(Id) FROM cities), -1)"),
            {model});
        return TRemoteValue(q.next() ? q.value(0).toInt() : -1);
    }
    default:
        throw EHandlerError(QStringLiteral("Cities: неизвестная операция %1").arg(c.Int(1)));
    }
}

TRemoteValue StreetTypes(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Name"), T::WideString, 100, false}, {QStringLiteral("Short_Name"), T::WideString, 50, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT Id, Name, Short_Name FROM street_types ORDER BY Name, Id"), {}, fields)));
    return {};
}

} // namespace

// The client calls these through src/passports/addresses/AddressCalls.h.
void RegisterAddressHandlers(THandlerTable& t)
{
    // The book passes the street's id as text, the picker as a number and the address and its
    // street by reference.
    const TParamSpec numberOrText = {T::Int32, false, false, true, T::WideString};
    const QList<TParamSpec> addressArgs = {InOrRef(T::Int32), numberOrText, In(T::WideString), In(T::WideString),
        In(T::WideString), In(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("Addresses"), {kAddressList}, addressArgs, Reads(), StreetAddresses,
        QStringLiteral("op 1: the street's addresses in `dspDop` (`Id`, `Number`, `Block`, `Structure`)"));
    t.Add(QStringLiteral("Addresses"), {kAddressStreet}, addressArgs, Reads(), AddressStreet,
        QStringLiteral("op 3: the street of the address into the second argument, -1 none"));
    const QList<TParamSpec> citiesArgs = {In(T::Int32), In(T::Int32)};
    const QString cities = QStringLiteral("Cities");
    const TRefusalFn streetsRefusal = [](TCallContext& c) { return RuleWriteRefusal(c, kStreetsRule); };
    t.Add(cities, {0}, citiesArgs, Reads(), Cities, QStringLiteral("op 0: the cities in `dspDop` (`Id`, `Caption`)"));
    t.Add(cities, {1}, citiesArgs, WritesOutsideModels(GateNewRowFor(streetsRefusal)), Cities,
        QStringLiteral("op 1: a new city's row to fill and apply under \"Spravochnik_Streets\""));
    t.Add(cities, {2}, citiesArgs, Reads(), Cities,
        QStringLiteral("op 2: a city's row to edit and apply under \"Spravochnik_Streets\""));
    t.Add(cities, {3}, citiesArgs, WritesOutsideModels(GateRefusedBy(streetsRefusal)), Cities,
        QStringLiteral("op 3: deletes a city without streets (0, else 1)"));
    t.Add(cities, {4}, citiesArgs, Reads(), Cities, QStringLiteral("op 4: the city to preselect"));
    t.Add(QStringLiteral("StreetTypes"), {In(T::Int32), In(T::Int32)}, Reads(), StreetTypes,
        QStringLiteral("the street types in `dspDop` (`Id`, `Name`, `Short_Name`)"));
}
