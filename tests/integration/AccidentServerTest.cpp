// The accident calls of the stand-in server over loopback: the collection closes the valves
// nearest to the damaged pipe and offers the other valves of their chambers, collects again for
// the listed valves, and answers each failure with its code; the accident records of a pipe are
// written only at full access to "Dat_Uch_Avar" in a session that may write.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// gtest streams std::string as readable text, so QString values are converted here before they go
// into a failure message.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The role ids are used twice: SetAccess ties each one to a level of "Dat_Uch_Avar" (2 for
// kFullRole, 1 for kReaderRole), and AddUser ties the users to the roles. The user "ro" shares the
// full role, so what holds it back is its read-only flag and not its access level.
constexpr int kFullRole = 1;
constexpr int kReaderRole = 2;
constexpr int kNetwork = 1;

class AccidentServerTest : public ::testing::Test
{
protected:
    // In the rows below, A is 1, V1 is 2, N is 3, C is 4, V2 is 5, D is 6, K is 7 and V3 is 8; p1
    // to p5 are 11 to 15. Nusel carries a minus sign where a pipe starts at a boiler house or a
    // valve, so -2 refers to V1. V3 has valve parameters but no pipe leads to it: it can be
    // offered or listed, yet closing it stops no walk. The tests rely on these ids as literals.
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.SetAccess(kFullRole, QStringLiteral("Dat_Uch_Avar"), 2);
        fServer.SetAccess(kReaderRole, QStringLiteral("Dat_Uch_Avar"), 1);
        fServer.AddUser(QStringLiteral("editor"), 11, kFullRole);
        fServer.AddUser(QStringLiteral("viewer"), 12, kReaderRole);
        fServer.AddUser(QStringLiteral("ro"), 13, kFullRole, /*readOnly=*/true);
        // Boiler house A - p1 - valve V1 - p2 - node N - p3 - consumer C; N - p4 - valve V2 - p5 -
        // node D. V1 and V3 stand in chamber K; V2 closes the supply pipe only.
        ASSERT_TRUE(fServer.Sql(QStringLiteral(
            "INSERT INTO models (Id, IdFrom, Caption, AccessScope, IdRole) VALUES (1, 0, 'База', 2, 0);"
            "INSERT INTO scheme_rows (Id, IdObject, Tip, Cod, IdNetwork, IdAddress) VALUES "
            "(1, 1, 71, 'А', 1, 0), (2, 1, 10, 'З-1', 1, 0), (3, 1, 4, 'Н', 1, 0), (4, 1, 1, 'Дом', 1, 7), "
            "(5, 1, 10, 'З-2', 1, 0), (6, 1, 4, 'Д', 1, 0), (7, 1, 3, 'ТК-1', 0, 0), (8, 1, 10, 'З-3', 1, 0);"
            "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel) VALUES "
            "(11, 1, 2, 1, -1, 2), (12, 1, 2, 1, -2, 3), (13, 1, 2, 1, 3, 4), (14, 1, 2, 1, 3, 5), "
            "(15, 1, 2, 1, -5, 6);"
            "INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr) VALUES (2, 7, 1, 1), (5, 0, 1, 0), (8, 7, 1, 1);"
            "INSERT INTO section_params (IdSection, DlinaP) VALUES (13, 42.5);"
            "INSERT INTO potr_category (IdPotr, Category) VALUES (4, 1);"
            "INSERT INTO buildings (IdAddr, KolChel) VALUES (7, '12');"
            "INSERT INTO potr_systems (IdPotr, SysType, Nagr) VALUES (4, 1, 0.2), (4, 2, 0.05);")));
    }

    // Login may answer 1 or 10, and both count as logged in. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and do not compile in a function that returns
    // one; after a failed login the connection is therefore still handed to the test.
    std::unique_ptr<TSocketConnection> LoggedIn(const QString& user)
    {
        auto c = fServer.Connect(user);
        const int result = TDevServer::Login(*c).Result;
        EXPECT_TRUE(result == 1 || result == 10) << S(user);
        return c;
    }

    struct TCollection
    {
        int Result = 0;
        QJsonObject Json;
    };
    // Runs CommunTasks with the damaged pipe (13 by default) and the active source (1 by default).
    // Mode 0 chooses the valves itself, mode 1 takes them from the JSON text in valves. That text
    // goes in and out through the same argument: after the call it holds the server's answer,
    // which becomes Json. A text that is not a JSON object gives an empty Json, so tests look at
    // Result first.
    static TCollection Collect(
        TSocketConnection& c, int mode, const QString& valves, double tnv = -10, int damaged = 13, int active = 1)
    {
        // TArg::Ref needs variables it can refer to, hence the local copies. Whatever the server
        // writes back into them, apart from the text, is dropped on return.
        int pipe = damaged, network = kNetwork, source = active;
        QString text = valves;
        const int r = c.Call(QStringLiteral("CommunTasks"),
                           {TArg::Ref(pipe), TArg::Ref(network), TArg::Ref(source),
                               mode == 0 ? QStringLiteral("3") : QString(), TArg::Ref(tnv), TArg::Ref(text), mode})
                          .ToInt();
        return {r, QJsonDocument::fromJson(text.toUtf8()).object()};
    }
    // Keeps the order and the duplicates of the array, so a valve offered for both supply and
    // return appears twice. A missing name gives an empty list, the same as an empty array.
    static QList<int> Ids(const QJsonObject& j, const char* name)
    {
        QList<int> r;
        for (const QJsonValue& v : j.value(QLatin1String(name)).toArray())
            r << v.toObject().value(QStringLiteral("Id")).toInt();
        return r;
    }

    // gtest builds a new fixture object for each test, so a test works on its own server object
    // and the rows of one test do not reach the next.
    TDevServer fServer;
};

TEST_F(AccidentServerTest, TheCollectionClosesTheNearestValvesAndOffersTheirChambersOthers)
{
    auto c = LoggedIn(QStringLiteral("editor"));
    // From pipe 13 the walk reaches node 3 and leaves it by pipe 12 to valve 2 and by pipe 14 to
    // valve 5, where it stops on both sides.
    const TCollection first = Collect(*c, 0, QString());
    ASSERT_EQ(first.Result, 0);
    EXPECT_EQ(Ids(first.Json, "ZadsP"), (QList<int> {2, 5}));
    EXPECT_EQ(Ids(first.Json, "ZadsO"), (QList<int> {2})) << "the second valve closes the supply pipe only";
    // Valve 8 shares chamber 7 with the closed valve 2 and has both Pod and Obr set, so it is
    // offered once for the supply pipe and once for the return. Valve 5 has IdTKam 0 and brings no
    // neighbours.
    EXPECT_EQ(Ids(first.Json, "ArmForUse"), (QList<int> {8, 8}));
    const QJsonObject offered = first.Json.value(QStringLiteral("ArmForUse")).toArray()[0].toObject();
    EXPECT_EQ(offered.value(QStringLiteral("TKCap")).toString(), QStringLiteral("ТК-1"));
    EXPECT_TRUE(offered.value(QStringLiteral("IsPod")).toBool());
    EXPECT_DOUBLE_EQ(
        first.Json.value(QStringLiteral("Pipe")).toObject().value(QStringLiteral("DlinaP")).toDouble(), 42.5);
    const QJsonArray potr = first.Json.value(QStringLiteral("Potr")).toArray();
    ASSERT_EQ(potr.size(), 1);
    const QJsonObject house = potr[0].toObject();
    EXPECT_EQ(house.value(QStringLiteral("Id")).toInt(), 4);
    EXPECT_EQ(house.value(QStringLiteral("Category")).toInt(), 1);
    // KolChel is stored as the text '12' and comes back as a number; the last failure in
    // EveryFailureOfTheCollectionHasItsCode depends on this conversion.
    EXPECT_EQ(house.value(QStringLiteral("People")).toInt(), 12);
    // OtopR comes from the potr_systems row with SysType 1 and GVSR from the one with SysType 2,
    // so swapped types would show up as 0.05 and 0.2.
    EXPECT_DOUBLE_EQ(house.value(QStringLiteral("OtopR")).toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(house.value(QStringLiteral("GVSR")).toDouble(), 0.05);
    // The area is read through the same connection as the collection and reflects that
    // connection's latest one. The seven rows are pipes 12, 13, 14 and 15, nodes 3 and 6 and house
    // 4; the closed valves 2 and 5 are not among them.
    TClientDataSet area(QStringLiteral("dspSpisok"), c.get());
    area.Open();
    EXPECT_EQ(area.RecordCount(), 7) << "the damaged pipe, the two up to the valves, the node and the house, and "
                                        "the pipe and node the second valve alone feeds";

    // The chamber's other valve instead of the second: the walk passes the second valve.
    const TCollection second = Collect(*c, 1, QStringLiteral(R"({"ZadsP":[{"Id":2},{"Id":8}],"ZadsO":[{"Id":2}]})"));
    ASSERT_EQ(second.Result, 0);
    EXPECT_EQ(Ids(second.Json, "ZadsP"), (QList<int> {2, 8})) << "the valves as listed";
    EXPECT_EQ(Ids(second.Json, "ZadsO"), (QList<int> {2}));
    ASSERT_EQ(Ids(second.Json, "ArmForUse"), (QList<int> {8})) << "its return pipe is still free";
    EXPECT_FALSE(
        second.Json.value(QStringLiteral("ArmForUse")).toArray()[0].toObject().value(QStringLiteral("IsPod")).toBool());
    // The open dataset still holds the rows of the first collection, so it has to be closed and
    // opened again to show the second. Valve 5 is now passed instead of closed and joins the seven
    // earlier rows as the eighth.
    area.Close();
    area.Open();
    EXPECT_EQ(area.RecordCount(), 8) << "the pipe beyond, the passed valve and the far node besides";
}

// A closed valve cuts off everything it alone feeds: the houses beyond the far node are marked
// with the area; once a second pipe from the boiler house feeds that node they are not. A CTP on
// its service pipe from the area is fed by it, no source of it: it is cut off with the area.
TEST_F(AccidentServerTest, TheClosedValvesCutOffEverythingTheyAloneFeed)
{
    // House 9 hangs on node 6 by pipe 16, beyond valve 5, and the CTP 20 hangs on node 3 by pipe
    // 18, inside the area.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, Cod, IdNetwork) VALUES (9, 1, 1, "
                                   "'Дом-2', 1), (20, 1, 72, 'ЦТП', 1); INSERT INTO scheme_rows (Id, IdObject, "
                                   "Tip, IdNetwork, Nusel, Kusel) VALUES (16, 1, 2, 1, 6, 9), (18, 1, 2, 1, 3, 20);")));
    auto c = LoggedIn(QStringLiteral("editor"));
    // Opens a new dataset on each call and so sees the collection made just before it. The ids are
    // sorted because the test makes no claim about the order of the rows.
    const auto marked = [&] {
        TClientDataSet area(QStringLiteral("dspSpisok"), c.get());
        area.Open();
        QList<int> ids;
        for (area.First(); !area.Eof(); area.Next())
            ids << area.FieldByName(QStringLiteral("Id"))->AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const TCollection radial = Collect(*c, 0, QString());
    ASSERT_EQ(radial.Result, 0);
    EXPECT_EQ(marked(), (QList<int> {3, 4, 6, 9, 12, 13, 14, 15, 16, 18, 20}));
    // The CTP 20 is marked in the area but is not listed among the consumers, which hold the two
    // houses alone.
    EXPECT_EQ(Ids(radial.Json, "Potr"), (QList<int> {4, 9}));

    // Pipe 17 joins the boiler house directly to node 6. With valve 5 closed, node 6, house 9 and
    // pipes 15 and 16 keep their supply and leave the area, while pipe 14 stays in it because it
    // ends at the closed valve.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel) VALUES (17, 1, 2, 1, -1, 6);")));
    const TCollection ring = Collect(*c, 0, QString());
    ASSERT_EQ(ring.Result, 0);
    EXPECT_EQ(marked(), (QList<int> {3, 4, 12, 13, 14, 18, 20}));
    EXPECT_EQ(Ids(ring.Json, "Potr"), (QList<int> {4}));
    // The listed valves the same way: the first alone cuts off what lies beyond it.
    const TCollection listed = Collect(*c, 1, QStringLiteral(R"({"ZadsP":[{"Id":2}],"ZadsO":[{"Id":2}]})"));
    EXPECT_EQ(listed.Result, -3) << "the second valve left open reaches the boiler house's other pipe";
}

TEST_F(AccidentServerTest, EveryFailureOfTheCollectionHasItsCode)
{
    auto c = LoggedIn(QStringLiteral("editor"));
    EXPECT_EQ(Collect(*c, 1, QStringLiteral("{}")).Result, -2) << "no valve";
    // With valve 5 alone listed, the walk goes from pipe 13 over pipe 12, the open valve 2 and
    // pipe 11 to the boiler house, which gives -3.
    const TCollection open = Collect(*c, 1, QStringLiteral(R"({"ZadsP":[{"Id":5}]})"));
    EXPECT_EQ(open.Result, -3) << "the boiler house reached past the first valve";
    EXPECT_TRUE(open.Json.contains(QStringLiteral("ZadsP"))) << "the text comes back all the same";
    // No scheme row has the id 80, so there is no pipe to start from.
    EXPECT_EQ(Collect(*c, 0, QString(), 80).Result, -5);
    // This step has to stay last: once the count of people is a text that is no number, a
    // collection that reaches house 4 ends with -6, even the one that succeeds in the other tests.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE buildings SET KolChel = 'много' WHERE IdAddr = 7")));
    EXPECT_EQ(Collect(*c, 0, QString()).Result, -6);
}

TEST_F(AccidentServerTest, RecordsAreWrittenAtFullAccessInAWritableSessionOnly)
{
    auto editor = LoggedIn(QStringLiteral("editor"));
    int model = 1, pipe = 13, record = 0;
    // The fourth argument of UchDam selects the operation: 1 adds a record for the pipe and writes
    // its id into record, 30 picks one record, 2 the records of the pipe, and 4 deletes. After 1,
    // 2 or 30 the rows are read by opening "dspPotrSystem" on the same connection.
    editor->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 1, 0, 0});
    ASSERT_GT(record, 0);
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), editor.get());
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Prim"))->SetAsString(QStringLiteral("Свищ"));
    // Moves the record from pipe 13 to pipe 11. The refusal shows in the count returned by
    // ApplyUpdates and not as an exception, so a caller that ignores the count would miss it.
    ds.FieldByName(QStringLiteral("IdUch"))->SetAsInteger(11);
    ds.Post();
    EXPECT_GT(ds.ApplyUpdates(-1), 0) << "the pipe of a record is fixed";
    // Closing drops the refused edit; without it the changed IdUch would go to the server again
    // together with the note.
    ds.Close();
    editor->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 30, 0, 0});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Prim"))->SetAsString(QStringLiteral("Свищ"));
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT IdUch, Prim FROM uch_dam")), QStringList {QStringLiteral("13|Свищ")});

    // "viewer" has access level 1 and "ro" has full access in a read-only session. Adding and
    // deleting throw ERemoteError, while an edit of the picked record is reported through the
    // error count.
    for (const char* user : {"viewer", "ro"}) {
        SCOPED_TRACE(user);
        auto c = LoggedIn(QString::fromLatin1(user));
        int zero = 0;
        EXPECT_THROW(c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(zero), 1, 0, 0}),
            ERemoteError);
        EXPECT_THROW(c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 4, 0, 0}),
            ERemoteError);
        c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 30, 0, 0});
        TClientDataSet row(QStringLiteral("dspPotrSystem"), c.get());
        row.Open();
        row.Edit();
        row.FieldByName(QStringLiteral("Prim"))->SetAsString(QStringLiteral("чужое"));
        row.Post();
        EXPECT_GT(row.ApplyUpdates(-1), 0);
        c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(zero), 2, 0, 0});
        row.Close();
        row.Open();
        // The single row also shows that the refused calls had no effect: a record added would
        // make it two, a record deleted would make it none.
        EXPECT_EQ(row.RecordCount(), 1) << "the list is read at any access";
    }
    editor->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 4, 0, 0});
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty());
}

TEST_F(AccidentServerTest, TheSummaryListsTheRecordsOnTheSourcesPipesWithinThePeriod)
{
    auto c = LoggedIn(QStringLiteral("editor"));
    int model = 1, pipe = 13, record = 0;
    c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), 1, 0, 0});
    ASSERT_GT(record, 0);
    // Operation 10 takes the network and the source in the places where the other operations take
    // the model and the pipe, and 0 for a bound leaves that side of the period open.
    const auto summary = [&](const TArg& from, const TArg& to) {
        int network = kNetwork, source = 1, zero = 0;
        c->Call(QStringLiteral("UchDam"), {TArg::Ref(network), TArg::Ref(source), TArg::Ref(zero), 10, from, to});
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
        ds.Open();
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName(QStringLiteral("IdUch"))->AsString() + "|" +
                    ds.FieldByName(QStringLiteral("Cod_NU"))->AsString() + "|" +
                    ds.FieldByName(QStringLiteral("Cod_KU"))->AsString();
        return rows;
    };
    EXPECT_EQ(summary(0, 0), QStringList {QStringLiteral("13|Н|Дом")});
    // The record was added today, so a period that ends at yesterday's midnight leaves it out and
    // one that starts there includes it.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    EXPECT_TRUE(summary(0, TRemoteValue::DateTime(yesterday)).isEmpty());
    EXPECT_EQ(summary(TRemoteValue::DateTime(yesterday), 0).size(), 1);
}

// A second boiler house B feeds its own pipe B - p16 - node E; the first one's node D joins B
// by p18. The first source's walk meets B and goes no further: p16 is B's alone, the rest is of
// both (B's walk goes on from D).
// Registered under the first source, an accident on p16 is collected for nobody and kept under
// nobody: the collection answers -1 and the record is refused that source; under B it is kept,
// and B's summary lists it, the first source's does not.
TEST_F(AccidentServerTest, AnAccidentBelongsToASourceThatFeedsItsPipe)
{
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, Cod, IdNetwork, IdAddress) VALUES "
                                   "(9, 1, 71, 'Б', 1, 0), (10, 1, 4, 'Е', 1, 0);"
                                   "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel) VALUES "
                                   "(16, 1, 2, 1, -9, 10), (18, 1, 2, 1, 6, 9);")));
    auto c = LoggedIn(QStringLiteral("editor"));
    // The last case names consumer 4 as the source, so an id that is no boiler house gets the same
    // -1. Pipe 13 belongs to B as well, because B's walk runs back over pipes 18, 15 and 14.
    const struct
    {
        int Pipe, Source;
        bool Feeds;
    } cases[] = {
        {16, 1, false}, {16, 9, true}, {18, 1, true}, {18, 9, true}, {13, 9, true}, {13, 1, true}, {13, 4, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Pipe) + " of " + std::to_string(k.Source));
        for (const int mode : {0, 1}) {
            // For a pipe the source feeds, the test asks just for something other than -1: mode 1
            // with an empty object lists no valve and ends with -2, which still means that the
            // question of the source was passed.
            const int result = Collect(*c, mode, QStringLiteral("{}"), -10, k.Pipe, k.Source).Result;
            if (k.Feeds)
                EXPECT_NE(result, -1) << mode;
            else
                EXPECT_EQ(result, -1) << mode;
        }
    }

    int model = 1, pipe = 16;
    // Adds a record and then sets its source in an update, so a refused source leaves the added
    // row behind without one. The query below that asks for IdIstok <> 0 keeps that row out of its
    // result.
    const auto record = [&](int source) {
        int id = 0;
        c->Call(QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(id), 1, 0, 0});
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("IdIstok"))->SetAsInteger(source);
        ds.FieldByName(QStringLiteral("Prim"))->SetAsString(QStringLiteral("Свищ"));
        ds.Post();
        return ds.ApplyUpdates(-1);
    };
    EXPECT_GT(record(1), 0) << "the first source does not feed the pipe";
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM uch_dam WHERE IdIstok = 1")),
        QStringList {QStringLiteral("0")});
    EXPECT_EQ(record(9), 0);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT IdUch, IdIstok, Prim FROM uch_dam WHERE IdIstok <> 0")),
        QStringList {QStringLiteral("16|9|Свищ")});
    const auto summary = [&](int source) {
        int network = kNetwork, zero = 0;
        c->Call(QStringLiteral("UchDam"), {TArg::Ref(network), TArg::Ref(source), TArg::Ref(zero), 10, 0, 0});
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
        ds.Open();
        QStringList pipes;
        for (ds.First(); !ds.Eof(); ds.Next())
            pipes << ds.FieldByName(QStringLiteral("IdUch"))->AsString();
        return pipes;
    };
    EXPECT_FALSE(summary(1).contains(QStringLiteral("16")));
    EXPECT_TRUE(summary(9).contains(QStringLiteral("16")));
}

} // namespace
