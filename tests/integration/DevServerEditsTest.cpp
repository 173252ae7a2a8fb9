// Two sessions that edit one object never overwrite each other's change without a word, and a
// server killed while a client fills a new object leaves no blank object for the next start to
// show: the stand-in server driven over loopback.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kRole = 1;
constexpr int kModel = 1;
constexpr int kTip = 6; // a chamber

// Two editors of one model, each with a connection of their own, logged in.
class DevServerEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, kRole);
        fServer.AddUser(QStringLiteral("petrov"), 18, kRole);
        ASSERT_TRUE(fServer.AllowEditing(kRole, kModel));
        fIvanov = fServer.Connect(QStringLiteral("ivanov"));
        fPetrov = fServer.Connect(QStringLiteral("petrov"));
        ASSERT_EQ(TDevServer::Login(*fIvanov).Result, 1);
        ASSERT_EQ(TDevServer::Login(*fPetrov).Result, 1);
    }

    // The object's scheme row as its passport reads it for editing (DoQuery 1); a new one
    // for id 0, its id given back.
    static std::unique_ptr<TClientDataSet> Read(TSocketConnection& c, int& id)
    {
        int model = kModel;
        c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, kTip, 1});
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("dspSchema"), &c);
        ds->Open();
        return ds;
    }

    // Sets the fields and applies; the number of refused rows.
    static int Write(TClientDataSet& ds, const QList<QPair<QString, QVariant>>& values)
    {
        ds.Edit();
        for (const auto& [field, value] : values)
            if (value.typeId() == QMetaType::Double)
                ds.FieldByName(field)->SetAsFloat(value.toDouble());
            else
                ds.FieldByName(field)->SetAsString(value.toString());
        ds.Post();
        return ds.ApplyUpdates(-1);
    }

    QString Stored(int id, const QString& column) const
    {
        return fServer.SqlRows(QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = %2").arg(column).arg(id)).value(0);
    }

    TDevServer fServer;
    std::unique_ptr<TSocketConnection> fIvanov, fPetrov;
};

} // namespace

// Petrov read the object before Ivanov wrote it. A field both of them change keeps Ivanov's
// value, and Petrov's write is refused by the field's name, his row kept pending; fields that
// only one of them changes, or that both set alike, are written.
TEST_F(DevServerEditsTest, AFieldAnotherSessionChangedSinceItWasReadIsNotOverwritten)
{
    using TValues = QList<QPair<QString, QVariant>>;
    const struct
    {
        const char* what;
        TValues ivanov, petrov;
        const char* refusedField; // empty: Petrov's write is taken
        QStringList stored; // DopInfo|Geo afterwards
    } cases[] = {
        {"the same text", {{"DopInfo", "A-edit"}}, {{"DopInfo", "B-edit"}}, "DopInfo", {"A-edit", "160.0"}},
        {"the same number", {{"Geo", 170.0}}, {{"Geo", 165.5}}, "Geo", {"начало", "170.0"}},
        {"both fields, one changed by the other", {{"Geo", 170.0}}, {{"DopInfo", "B-edit"}, {"Geo", 165.5}}, "Geo",
            {"начало", "170.0"}},
        {"different fields", {{"DopInfo", "A-edit"}}, {{"Geo", 150.25}}, "", {"A-edit", "150.25"}},
        {"the same value", {{"DopInfo", "одно"}}, {{"DopInfo", "одно"}}, "", {"одно", "160.0"}},
    };
    int id = 0;
    {
        auto made = Read(*fIvanov, id);
        ASSERT_GT(id, 0);
        ASSERT_EQ(Write(*made, {{"Cod", "ТК-1"}}), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Write(*Read(*fIvanov, id), {{"DopInfo", "начало"}, {"Geo", 160.0}}), 0);
        auto petrov = Read(*fPetrov, id);
        EXPECT_EQ(Write(*Read(*fIvanov, id), c.ivanov), 0);
        const int refused = Write(*petrov, c.petrov);
        EXPECT_EQ(QStringList({Stored(id, "DopInfo"), Stored(id, "Geo")}), c.stored);
        if (!*c.refusedField) {
            EXPECT_EQ(refused, 0);
            continue;
        }
        ASSERT_EQ(refused, 1);
        ASSERT_EQ(petrov->LastApplyErrors().size(), 1);
        const QString why = petrov->LastApplyErrors().first().Message;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.refusedField))) << S(why);
        EXPECT_TRUE(why.contains(QStringLiteral("другим пользователем"))) << S(why);
        EXPECT_EQ(petrov->ChangeCount(), 1) << "the refused row stays pending";
        // Read again, the object is Ivanov's, and Petrov's change of it is written.
        EXPECT_EQ(Write(*Read(*fPetrov, id), c.petrov), 0);
        EXPECT_EQ(Stored(id, c.refusedField), c.petrov.last().second.toString());
    }
    EXPECT_EQ(Stored(id, "Cod"), QStringLiteral("ТК-1"));
}

// A session's own writes are no other user's: one open written again and again, reals that
// have no exact binary form included, goes on being written.
TEST_F(DevServerEditsTest, WritesOfOneOpenFollowOneAnother)
{
    int id = 0;
    auto ds = Read(*fIvanov, id);
    ASSERT_GT(id, 0);
    for (double geo : {160.1, 170.3, 0.1 + 0.2, 1e-7 / 3}) {
        ASSERT_EQ(Write(*ds, {{"Geo", geo}, {"DopInfo", QString::number(geo)}}), 0) << geo;
        EXPECT_NEAR(Stored(id, "Geo").toDouble(), geo, 1e-12 * geo);
    }
    // Another session's write of another field in between changes nothing of that.
    auto other = Read(*fPetrov, id);
    ASSERT_EQ(Write(*other, {{"Cod", "ТК-2"}}), 0);
    EXPECT_EQ(Write(*ds, {{"Geo", 12.5}}), 0);
    EXPECT_EQ(Stored(id, "Cod"), QStringLiteral("ТК-2"));
}

// A blank row that its own session deletes again gives its id to the next new row, here another
// user's object: the first session's end leaves that object as it is.
TEST_F(DevServerEditsTest, AnIdABlankRowGaveUpIsNotRemovedWithItsSession)
{
    int blank = 0, model = kModel;
    Read(*fIvanov, blank);
    ASSERT_GT(blank, 0);
    fIvanov->Call(QStringLiteral("DoQuery"), {TArg::Ref(blank), TArg::Ref(model), 1, kTip, 10});
    int other = 0;
    ASSERT_EQ(Write(*Read(*fPetrov, other), {{"Cod", "ТК-7"}}), 0);
    ASSERT_EQ(other, blank) << "the id is given again";
    fIvanov.reset();
    // Ivanov logs in again only once the server has ended his first session.
    int login = -2;
    for (int tries = 0; tries < 200 && login == -2; ++tries)
        login = TDevServer::Login(*fServer.Connect(QStringLiteral("ivanov"))).Result;
    ASSERT_EQ(login, 1);
    EXPECT_EQ(Stored(other, "Cod"), QStringLiteral("ТК-7"));
}

namespace {

// A session of a user who may edit the model, on a server of its own.
std::unique_ptr<TSocketConnection> EditingSession(TDevServer& server)
{
    EXPECT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("ivanov"), 17, kRole);
    EXPECT_TRUE(server.AllowEditing(kRole, kModel));
    auto c = server.Connect(QStringLiteral("ivanov"));
    EXPECT_EQ(TDevServer::Login(*c).Result, 1);
    return c;
}

} // namespace

// A server killed between the call that makes a new object's row and the apply that fills it
// leaves the empty row in its file; the next start removes it before it accepts anyone, while
// an object filled before the kill stays.
TEST(DevServerBlankRowsTest, ABlankRowLeftByAKilledServerIsGoneAtTheNextStart)
{
    TDevServer killed;
    std::unique_ptr<TSocketConnection> c;
    ASSERT_NO_FATAL_FAILURE(c = EditingSession(killed));
    auto make = [&](int& id) {
        int model = kModel;
        c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, kTip, 1});
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("dspSchema"), c.get());
        ds->Open();
        return ds;
    };
    int filled = 0, blank = 0;
    auto ds = make(filled);
    ds->Edit();
    ds->FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("ТК-1"));
    ds->Post();
    ASSERT_EQ(ds->ApplyUpdates(-1), 0);
    make(blank);
    ASSERT_GT(blank, filled);

    ASSERT_TRUE(killed.Kill());
    c.reset();
    const QString rows = QStringLiteral("SELECT Id, Cod FROM scheme_rows WHERE Id IN (%1, %2) ORDER BY Id");
    ASSERT_EQ(killed.SqlRows(rows.arg(filled).arg(blank)),
        QStringList({QStringLiteral("%1|ТК-1").arg(filled), QStringLiteral("%1|").arg(blank)}))
        << "the file holds the blank row the killed server made";

    TDevServer next(TDevServer::TOptions {}, killed.DbPath());
    ASSERT_TRUE(next.Started()) << S(next.Error());
    EXPECT_EQ(next.SqlRows(rows.arg(filled).arg(blank)), QStringList({QStringLiteral("%1|ТК-1").arg(filled)}));
    EXPECT_EQ(next.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Cod = '' AND Xo = 0 AND Yo = 0")),
        QStringList({QStringLiteral("0")}));
}

// A server killed right after it stores a new blank row, before it lists the row as blank, keeps
// neither: the row and its listing go in one transaction, so that no blank object outlives the
// next start unlisted. A new object's scheme row, a text and a geometric configuration alike.
TEST(DevServerBlankRowsTest, AServerKilledBeforeABlankRowIsListedKeepsNoBlankRow)
{
    const struct
    {
        const char* Table;
        std::function<void(TSocketConnection&)> Make;
    } cases[] = {
        {"scheme_rows",
            [](TSocketConnection& c) {
                int id = 0, model = kModel;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, kTip, 1});
            }},
        {"texts",
            [](TSocketConnection& c) {
                // The text goes into the model the session works in: the one whose contours it lists.
                int model = kModel, kontur = 0, parent = 0, count = 0;
                c.Call(QStringLiteral("Konturs"),
                    {TArg::Ref(model), TArg::Ref(kontur), TArg::Ref(parent), QString(), TArg::Ref(count), 0, 0});
                int id = 0, network = 1;
                c.Call(QStringLiteral("EditTxt"), {TArg::Ref(id), TArg::Ref(network), 1});
            }},
        {"geom_types",
            [](TSocketConnection& c) {
                // The configuration goes where the session listed them last.
                int model = kModel;
                c.Call(QStringLiteral("DoQuery"), {0, TArg::Ref(model), 1, 0, 2});
                int id = 0;
                c.Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 1});
            }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Table);
        TDevServer killed;
        std::unique_ptr<TSocketConnection> c;
        ASSERT_NO_FATAL_FAILURE(c = EditingSession(killed));
        const QString rows = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(k.Table));
        const std::string before = S(killed.SqlRows(rows).join(u','));
        ASSERT_FALSE(before.empty());

        killed.Hook(QStringLiteral("Test_CrashAfterBlankRow"), {QString::fromLatin1(k.Table)});
        EXPECT_ANY_THROW(k.Make(*c)) << "the server is gone before it answers";
        ASSERT_TRUE(killed.Kill());
        c.reset();
        EXPECT_EQ(S(killed.SqlRows(rows).join(u',')), before) << "the file holds no row the killed server made";
        TDevServer next(TDevServer::TOptions {}, killed.DbPath());
        ASSERT_TRUE(next.Started()) << S(next.Error());
        EXPECT_EQ(S(next.SqlRows(rows).join(u',')), before) << "nor does the next start find one to keep";
    }
}
