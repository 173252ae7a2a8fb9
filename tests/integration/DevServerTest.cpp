// The stand-in server driven over loopback by the real client connection and
// data sets: login outcomes, the user's record and access rules, writes,
// errors that leave the session usable, bad input, and the test hooks.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <memory>

namespace {

// EditUser and GetMyAccRules both leave their result under this one provider name, so what a data
// set opened on it holds, a user's record or a list of rules, depends on which of these calls the
// session made before opening.
const QString kDs = QStringLiteral("dspPotrSystem");

// gtest builds a new fixture object for each test, so the users, rules, forced results and call
// log of one test are gone before the next one starts. The connections are locals of the test
// bodies and so are destroyed before fServer, which they talk to.
class DevServerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so a server that could not start is
    // reported once with its own error text instead of as a row of connection failures.
    void SetUp() override { ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString(); }

    // Logs in as the client does at start-up; fails the test on a refusal.
    std::unique_ptr<TSocketConnection> LoggedIn(const QString& osUser, int expected = 1)
    {
        // Connect hands back a connection that is already open and can take calls at once. A test
        // that must set something before opening takes NewConnection and calls Open itself.
        auto c = fServer.Connect(osUser);
        const TDevServer::TLogin l = TDevServer::Login(*c);
        // gtest's fatal asserts cannot be used in a function that returns a value, so an
        // unexpected result is recorded here and the caller still gets the connection. A session
        // with read-only rights passes 10 as the expected result.
        EXPECT_EQ(l.Result, expected) << osUser.toStdString();
        return c;
    }

    // EditUser as the start-up calls it, and the record it prepared.
    static std::unique_ptr<TClientDataSet> UserRecord(TSocketConnection& c, int& userId)
    {
        // The id travels by reference and the server writes the record's id back: a caller that
        // sends 0 gets its own record and finds 17 in the variable. Sending a plain 17 in this
        // place is refused, as MethodErrorsLeaveTheConnectionUsable shows.
        c.Call(QStringLiteral("EditUser"),
            {TArg::Ref(userId), QString(), QString(), QString(), QString(), QString(), 0, 0, 0, QString(), QString(),
                QString()});
        // The data set is given the address of the connection and goes on using it for
        // ApplyUpdates, so the connection must outlive the returned object. The tests keep to this
        // by declaring the connection first.
        auto ds = std::make_unique<TClientDataSet>(kDs, &c);
        ds->Open();
        return ds;
    }

    TDevServer fServer;
};

std::string S(const QString& s)
{
    // The conversion gives UTF-8, so the results compare directly with the string literals of the
    // tests and Russian text stays readable in gtest's failure output.
    return s.toStdString();
}

// The text of the error the server answered the call with; a call that
// succeeds fails the test.
QString ServerError(const std::function<void()>& call)
{
    // An exception that is not an EServerError passes through and fails the test as a whole, so a
    // lost connection cannot be mistaken for an answer with an error text.
    try {
        call();
    } catch (const EServerError& e) {
        return e.Message();
    }
    // This failure is not fatal: the caller goes on with an empty text, and its own check of the
    // message then fails as well.
    ADD_FAILURE() << "no error";
    return {};
}

// ---------------------------------------------------------------------------
// Login

TEST_F(DevServerTest, LoginAnswersByUserAndVersion)
{
    // After the login name come the user's id, the role, the read-only mark, the ping interval and
    // the value read back as IdUserRes. Left out, as in other tests, the last three give a user
    // with full access and a ping interval of 30000.
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3, false, 30000, 0);
    fServer.AddUser(QStringLiteral("reader"), 18, 4, true, 45000, 0);
    fServer.AddUser(QStringLiteral("old"), 19, 3, false, 30000, 0);

    const struct
    {
        const char* user;
        const char* clientVersion;
        // 1 admits with full rights and 10 admits for reading only. The negative results refuse:
        // -1 for an unknown user, -10 for a client version that is too old or cannot be read as a
        // version.
        int result;
        int userId;
        int roleId;
        int ping;
    } cases[] = {
        {"ivanov", "1.0.0", 1, 17, 3, 30000},
        {"reader", "1.0.0", 10, 18, 4, 45000},
        {"stranger", "1.0.0", -1, 0, 0, 0}, // not in users: by-ref values stay as sent
        {"old", "0.9", -10, 0, 0, 0}, // older than the server requires
        {"old", "not-a-version", -10, 0, 0, 0},
    };
    for (const auto& tc : cases) {
        // The version belongs in the trace because the user "old" stands in two rows, and the name
        // alone would not tell which one failed.
        SCOPED_TRACE(tc.user + std::string(" ") + tc.clientVersion);
        // The version has to be in place before Open, so the connection is taken unopened here;
        // Connect would return it with the version already settled.
        auto c = fServer.NewConnection(QString::fromUtf8(tc.user));
        c->ClientVersion = QString::fromUtf8(tc.clientVersion);
        c->Open();
        const TDevServer::TLogin l = TDevServer::Login(*c);
        EXPECT_EQ(l.Result, tc.result);
        EXPECT_EQ(l.UserId, tc.userId);
        EXPECT_EQ(l.UserRoleId, tc.roleId);
        EXPECT_EQ(l.PingInterval, tc.ping);
        // The two results that admit are treated alike: the server then fills in the flags. On a
        // refusal the flags keep the false they started with, so one expression gives the expected
        // value for both kinds of row.
        const bool admitted = tc.result == 1 || tc.result == 10;
        EXPECT_EQ(l.AllKontursAllowed, admitted); // fixture users have the column default (true)
        EXPECT_EQ(l.CanEditBase, admitted);
        EXPECT_FALSE(l.DynamicLoading);
        c->Close();
    }
}

TEST_F(DevServerTest, LoginRefusesAnotherInterfaceNumber)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = fServer.Connect(QStringLiteral("ivanov"));
    int id = 0, role = 0, ping = 0;
    bool all = false, dyn = false, edit = false;
    // Written out in full because TDevServer::Login takes nothing but the connection and leaves no
    // room for other numbers. The ids and the interval go as plain integers by reference, the
    // three flags as 16-bit booleans.
    const int r = c->Call(QStringLiteral("Login"),
                       {QStringLiteral("vedomir"), 47, 47, TArg::Ref(id), TArg::Ref(role), TArg::RefBool16(all),
                           TArg::RefBool16(dyn), TArg::RefBool16(edit), TArg::Ref(ping), 1, 1})
                      .ToInt();
    // The same result as for an outdated client version. The user is known and would be admitted
    // otherwise, so the refusal can come from the numbers sent and not from the name.
    EXPECT_EQ(r, -10);
    // A refused login writes nothing back: the id stays at the 0 it was sent with, although ivanov
    // has the id 17.
    EXPECT_EQ(id, 0);
}

TEST_F(DevServerTest, SecondLiveSessionOfUserIsRefusedUntilTheFirstLeaves)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto first = LoggedIn(QStringLiteral("ivanov"));
    // Opening a second connection for the same user succeeds; it is the login on it that is
    // refused. The connection survives the refusal, so the same one can try again further down.
    auto second = fServer.Connect(QStringLiteral("ivanov"));
    EXPECT_EQ(TDevServer::Login(*second).Result, -2);

    // This gives up the login while the first connection itself stays open, which shows that the
    // server counts logins and not open sockets.
    first->Call(QStringLiteral("ShutDownClient"));
    EXPECT_EQ(TDevServer::Login(*second).Result, 1) << "after ShutDownClient the user may log in again";

    second->Close(); // a closed connection holds no login either
    auto third = fServer.Connect(QStringLiteral("ivanov"));
    EXPECT_EQ(TDevServer::Login(*third).Result, 1);
}

// A forced result follows the rule of a real one: the refusal -2 leaves the user's id at 0, while
// the admitting 10 brings back the id 17 and the default ping interval of 30000, even though
// ivanov himself is no read-only user.
TEST_F(DevServerTest, ForcedLoginResultStillFillsTheUserValues)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    // The hook is sent outside the connection under test and is used up by the next login, so it
    // must come right before the login it is meant for.
    fServer.Hook(QStringLiteral("Test_SetNextLogin"), {-2});
    auto refused = fServer.Connect(QStringLiteral("ivanov"));
    TDevServer::TLogin l = TDevServer::Login(*refused);
    EXPECT_EQ(l.Result, -2);
    EXPECT_EQ(l.UserId, 0);
    EXPECT_EQ(TDevServer::Login(*refused).Result, 1) << "the forced result holds for one Login only";
    // The repeated login above succeeded, so ivanov holds a live session. Closing it frees the
    // user before he logs in on another connection.
    refused->Close();

    fServer.Hook(QStringLiteral("Test_SetNextLogin"), {10});
    auto reader = fServer.Connect(QStringLiteral("ivanov"));
    l = TDevServer::Login(*reader);
    EXPECT_EQ(l.Result, 10);
    EXPECT_EQ(l.UserId, 17);
    EXPECT_EQ(l.PingInterval, 30000);
}

TEST_F(DevServerTest, CallLogKeepsTheOrderOfTheStartUp)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    int id = 17;
    UserRecord(*c, id);
    c->Call(QStringLiteral("IamLive"));
    // SetCallback stands first although the test does not call it: the client sends it by itself
    // on the way to Login. The log holds method calls, so the data set that UserRecord opens after
    // EditUser leaves no entry.
    EXPECT_EQ(S(fServer.CallLog(QStringLiteral("ivanov"))), "SetCallback,Login,EditUser,IamLive");
    // A name the server has not heard from gives an empty log and not an error.
    EXPECT_EQ(S(fServer.CallLog(QStringLiteral("nobody"))), "");
}

// ---------------------------------------------------------------------------
// The user's record, access rules and writes

TEST_F(DevServerTest, EditUserPreparesTheOwnRecord)
{
    // The last value, 5, has no part in the login; it is there to be found again as IdUserRes in
    // the record below.
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3, false, 30000, 5);
    // Petrov must exist, so that the refusal of his record further down is about access and not
    // about a missing row.
    fServer.AddUser(QStringLiteral("petrov"), 20, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    // A zero asks for the caller's own record, whatever its id is.
    int id = 0;
    auto ds = UserRecord(*c, id);
    EXPECT_EQ(id, 17) << "UserId comes back by reference";
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 17);
    EXPECT_EQ(S(ds->FieldByName(QStringLiteral("OsLogin"))->AsString()), "ivanov");
    EXPECT_EQ(S(ds->FieldByName(QStringLiteral("FIO"))->AsString()), "ivanov");
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RoleId"))->AsInteger(), 3);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IdUserRes"))->AsInteger(), 5);
    // The column type has to reach the client as a 16-bit boolean; a plain integer column would
    // still show the same value and pass unnoticed without this check.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ReadOnly"))->DataType(), TValueType::Bool16);

    // Another user's record is not handed out.
    int other = 20;
    EXPECT_THROW(c->Call(QStringLiteral("EditUser"),
                     {TArg::Ref(other), QString(), QString(), QString(), QString(), QString(), 0, 0, 0, QString(),
                         QString(), QString()}),
        EServerError);
    // Nor anything before Login.
    auto anonymous = fServer.Connect(QStringLiteral("petrov"));
    int none = 0;
    // Petrov is connected and known to the server but has not logged in, and being connected is
    // not enough to get even the own record.
    EXPECT_THROW(UserRecord(*anonymous, none), EServerError);
}

TEST_F(DevServerTest, GetMyAccRulesListsTheRulesOfTheUsersRole)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    fServer.SetAccess(3, QStringLiteral("fn_Edit"), 2);
    fServer.SetAccess(3, QStringLiteral("Dat_Obj_Edit"), 1);
    // If this added a second row instead of replacing the first, the count of 2 further down would
    // become 3.
    fServer.SetAccess(3, QStringLiteral("fn_Edit"), 2); // set again: still one rule
    // A rule of role 4, which ivanov does not have. It must stay out of his list.
    fServer.SetAccess(4, QStringLiteral("Dat_Obj_Del"), 2);
    auto c = LoggedIn(QStringLiteral("ivanov"));

    c->Call(QStringLiteral("GetMyAccRules"), {1});
    TClientDataSet ds(kDs, c.get());
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ObjName"))->DataType(), TValueType::WideString);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("AccessType"))->DataType(), TValueType::Byte);
    // A map makes the comparison independent of the order in which the server lists the rules. It
    // would also swallow a repeated rule, which is why the rows are counted as well after the data
    // set is opened again.
    QMap<QString, int> rules;
    for (ds.First(); !ds.Eof(); ds.Next())
        rules.insert(ds.FieldByName(QStringLiteral("ObjName"))->AsString(),
            ds.FieldByName(QStringLiteral("AccessType"))->AsInteger());
    const QMap<QString, int> expected = {{QStringLiteral("fn_Edit"), 2}, {QStringLiteral("Dat_Obj_Edit"), 1}};
    EXPECT_EQ(rules, expected);

    // Opening again gives the same rows; the rules are not writable.
    ds.Close();
    // GetMyAccRules is not called again: what it prepared stays with the session and can be opened
    // more than once.
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Edit();
    ds.FieldByName(QStringLiteral("AccessType"))->SetAsInteger(0);
    // Edit and Post change the client's copy without asking the server, so they succeed here. The
    // refusal comes with ApplyUpdates, and as an exception for the whole request, not as a count
    // of refused rows as with the user's record.
    ds.Post();
    EXPECT_THROW(ds.ApplyUpdates(-1), EServerError);
}

TEST_F(DevServerTest, ApplyWritesTheUserRowAndKeepsRightsFields)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    int id = 17;
    {
        // Each block works on a data set of its own, fetched anew, so the values checked later are
        // the ones the server stored and not those the earlier data set still holds.
        auto ds = UserRecord(*c, id);
        ds->Edit();
        ds->FieldByName(QStringLiteral("FIO"))->SetAsString(QStringLiteral("Иванов Иван"));
        ds->Post();
        // ApplyUpdates returns the number of rows the server refused, so 0 means the new name was
        // stored.
        EXPECT_EQ(ds->ApplyUpdates(-1), 0);
    }
    {
        auto ds = UserRecord(*c, id);
        EXPECT_EQ(S(ds->FieldByName(QStringLiteral("FIO"))->AsString()), "Иванов Иван");

        // The own record does not raise the own rights.
        ds->Edit();
        ds->FieldByName(QStringLiteral("RoleId"))->SetAsInteger(1);
        ds->Post();
        // A refused row does not throw: it is counted in the result and described in
        // LastApplyErrors with the kind of change, here "upd", and a message that names the field.
        EXPECT_EQ(ds->ApplyUpdates(-1), 1);
        ASSERT_EQ(ds->LastApplyErrors().size(), 1);
        EXPECT_EQ(S(ds->LastApplyErrors()[0].Kind), "upd");
        EXPECT_TRUE(ds->LastApplyErrors()[0].Message.contains(QStringLiteral("RoleId")));
    }
    auto ds = UserRecord(*c, id);
    // Both halves are read back: the role is still 3 after the refused change, and the name stored
    // by the earlier, accepted one has not been undone with it.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RoleId"))->AsInteger(), 3);
    EXPECT_EQ(S(ds->FieldByName(QStringLiteral("FIO"))->AsString()), "Иванов Иван");

    // Inserting or deleting users through the own record is refused row by row.
    ds->Delete();
    EXPECT_EQ(ds->ApplyUpdates(-1), 1);
    // value(0) gives an empty entry if the list has none, so a missing error shows up as a failed
    // comparison and not as a crash.
    EXPECT_EQ(S(ds->LastApplyErrors().value(0).Kind), "del");
    // One record still comes back, so the refused deletion did not reach the table.
    EXPECT_EQ(UserRecord(*c, id)->RecordCount(), 1);
}

// Clearing a text field in a form writes an empty text; the not-null text
// columns must take it as '' instead of refusing it as a null.
TEST_F(DevServerTest, ClearedTextFieldIsStoredAsAnEmptyText)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    int id = 17;
    const struct
    {
        const char* field;
        bool clear; // Clear() instead of an empty string
    } cases[] = {
        {"FIO", false},
        {"Font_Potr_Name", false},
        {"Font_Ist_Name", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.field);
        const QString field = QString::fromUtf8(tc.field);
        {
            auto ds = UserRecord(*c, id);
            ds->Edit();
            // A non-empty text is stored first, so that the empty one found at the end can come
            // from nothing but the second write.
            ds->FieldByName(field)->SetAsString(QStringLiteral("Было"));
            ds->Post();
            ASSERT_EQ(ds->ApplyUpdates(-1), 0);
        }
        auto ds = UserRecord(*c, id);
        ds->Edit();
        if (tc.clear)
            ds->FieldByName(field)->Clear();
        else
            ds->FieldByName(field)->SetAsString(QString());
        ds->Post();
        EXPECT_EQ(ds->ApplyUpdates(-1), 0)
            << (ds->LastApplyErrors().isEmpty() ? std::string() : S(ds->LastApplyErrors()[0].Message));
        // This alone would not settle the matter, since a null read as a string may look just as
        // empty. The column itself is therefore queried next.
        EXPECT_EQ(S(UserRecord(*c, id)->FieldByName(field)->AsString()), "");
        // The SQL function quote() writes an empty text as '' and a null as NULL, which tells the
        // two apart. The field name can be put straight into the statement because it comes from
        // the fixed table above.
        EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT quote(%1) FROM users WHERE Id = 17").arg(field)),
            QStringList {QStringLiteral("''")});
    }
}

TEST_F(DevServerTest, ReadOnlySessionHasEveryApplyRefused)
{
    fServer.AddUser(QStringLiteral("reader"), 18, 4, true);
    // A login with the result 10 still opens a session: the record can be read and edited locally,
    // and the refusal waits until the change is applied.
    auto c = LoggedIn(QStringLiteral("reader"), 10);
    int id = 18;
    auto ds = UserRecord(*c, id);
    ds->Edit();
    ds->FieldByName(QStringLiteral("FIO"))->SetAsString(QStringLiteral("Новое имя"));
    ds->Post();
    EXPECT_EQ(ds->ApplyUpdates(-1), 1);
    ASSERT_EQ(ds->LastApplyErrors().size(), 1);
    EXPECT_TRUE(ds->LastApplyErrors()[0].Message.contains(QStringLiteral("только для чтения")))
        << S(ds->LastApplyErrors()[0].Message);
    EXPECT_EQ(ds->ChangeCount(), 1) << "the refused change stays pending";
    // The name is taken from a freshly opened record, because the first data set still shows the
    // refused one. The server still has "reader", the login name a new user gets as FIO.
    EXPECT_EQ(S(UserRecord(*c, id)->FieldByName(QStringLiteral("FIO"))->AsString()), "reader");
}

// Requests sent ahead are answered in the order they were sent and taken in any order; an
// answer given up (also a refusal) does not stand in for a later one.
TEST_F(DevServerTest, RequestsSentAheadAreTakenByTheirOwnAnswers)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    fServer.SetAccess(3, QStringLiteral("fn_Edit"), 2);
    auto c = LoggedIn(QStringLiteral("ivanov"));

    // PostCall and PostOpen send the request and return its number without waiting for an answer.
    // As the server works through them in order, the open that follows already finds the rules
    // prepared by this call.
    const qint64 rules = c->PostCall(QStringLiteral("GetMyAccRules"), {1});
    const qint64 open = c->PostOpen(kDs);
    const qint64 refused = c->PostCall(QStringLiteral("NoSuchMethod"), {1});
    const qint64 given = c->PostOpen(kDs);
    const qint64 live = c->PostCall(QStringLiteral("IamLive"), {});
    // The abandoned request would have brought the same rows as the open kept above, so an answer
    // credited to the wrong request could easily go unnoticed; the numbers keep them apart.
    c->Forget(given);
    // What comes while the caller is busy elsewhere is read in without being handled: no answer
    // is settled, nothing set off, until the loop runs again.
    QElapsedTimer busy;
    busy.start();
    // 300 ms is far more than answers over loopback need. They have arrived by then, and the
    // unsettled requests below show that ReadArrived really holds them back.
    while (busy.elapsed() < 300) {
        c->ReadArrived();
        QThread::msleep(2);
    }
    for (qint64 id : {rules, open, refused, live})
        EXPECT_FALSE(c->Settled(id)) << id;
    // The request sent last is taken first. Waiting for it runs the loop, which also settles the
    // answers that came before it, as the check of the open request then confirms.
    EXPECT_EQ(c->TakeCall(live, QStringLiteral("IamLive")).ToInt(), 1);
    EXPECT_TRUE(c->Settled(open));
    const TDataPacket p = c->TakeOpen(open, kDs);
    ASSERT_EQ(p.Rows.size(), 1);
    EXPECT_EQ(S(p.Rows[0][p.FieldIndex(QStringLiteral("ObjName"))].toString()), "fn_Edit");
    EXPECT_NO_THROW(c->TakeCall(rules, QStringLiteral("GetMyAccRules")));
    // The refusal is kept like any other answer and thrown when its own request is taken, not
    // while another one is being waited for.
    const QString error = ServerError([&] { c->TakeCall(refused, QStringLiteral("NoSuchMethod")); });
    EXPECT_TRUE(error.contains(QStringLiteral("NoSuchMethod"))) << S(error);
    // The connection goes on answering each request by its own answer.
    TClientDataSet ds(kDs, c.get());
    ds.Open();
    // A new open finds the one rule again, so the abandoned answer and the refusal have not
    // shifted the later answers by one.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

// ---------------------------------------------------------------------------
// Errors that leave the session usable

TEST_F(DevServerTest, MethodErrorsLeaveTheConnectionUsable)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    const struct
    {
        const char* what;
        // Each row carries its faulty call as a function that refers to the connection above, so a
        // single loop can check the message and the state of the session for calls of quite
        // different shapes.
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"unknown method", [&] { c->Call(QStringLiteral("NoSuchMethod"), {1}); }, "Неизвестный метод: NoSuchMethod"},
        {"argument type", [&] { c->Call(QStringLiteral("GetMyAccRules"), {QStringLiteral("1")}); }, "GetMyAccRules"},
        {"argument count", [&] { c->Call(QStringLiteral("IamLive"), {1}); }, "IamLive"},
        {"by value for by reference",
            [&] {
                // All the values are right except for the first: 17 is sent by value where the
                // method expects a reference.
                c->Call(QStringLiteral("EditUser"),
                    {17, QString(), QString(), QString(), QString(), QString(), 0, 0, 0, QString(), QString(),
                        QString()});
            },
            "по ссылке"},
        {"unknown test hook", [&] { c->Call(QStringLiteral("Test_Nothing")); }, "Неизвестный метод: Test_Nothing"},
        {"unknown provider", [&] { c->OpenProvider(QStringLiteral("dspNothing")); }, "dspNothing"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        const QString error = ServerError(tc.call);
        EXPECT_TRUE(error.contains(QString::fromUtf8(tc.message))) << S(error);
        // The proof that the error ended the call and not the session: the next request gets its
        // own normal answer.
        EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }
    // A known provider that nothing prepared opens empty.
    const TDataPacket empty = c->OpenProvider(QStringLiteral("dspBuilding"));
    // The packet lacks columns as well as rows, so "nothing prepared" can be told from a prepared
    // result with no records. An unknown provider name, in contrast, is an error, as the last row
    // of the table shows.
    EXPECT_TRUE(empty.Fields.isEmpty());
    EXPECT_TRUE(empty.Rows.isEmpty());
}

// A method with an operation code answers each code from the group that
// registered it; a code no group answers is refused with the method's own
// message, after the checks every code makes, and the session stays usable.
TEST_F(DevServerTest, OperationCodesWithoutAnAnswerAreRefusedByTheMethod)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    int id = 0, second = 0, third = 0, fourth = 0, fifth = 0;
    QString text;
    // GetUchParams takes ten arguments and the code is the last of them, so the calls need to
    // differ in nothing else.
    auto uchParams = [&](int code) {
        c->Call(QStringLiteral("GetUchParams"),
            {TArg::Ref(id), TArg::Ref(second), 0, 0, 0, 0, 0, 0, TArg::Ref(text), code});
    };
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"DoQuery",
            [&] {
                c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(second), 0, 0, 9999});
            },
            "DoQuery: неизвестный код запроса 9999"},
        {"DoQuery arguments first",
            [&] {
                // One argument is missing and the code 9999 is unknown as well. The answer speaks
                // of 4 arguments instead of 5, so the count is checked before the code is looked
                // at.
                c->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(second), 0, 9999});
            },
            "Метод DoQuery: ожидается аргументов 5, передано 4"},
        {"SchemViewMode",
            [&] {
                // The mode is made of two numbers, and the message repeats both of them: 7, 99.
                c->Call(QStringLiteral("SchemViewMode"), {7, 99, TArg::Ref(second), 0, QString()});
            },
            "SchemViewMode: неизвестный режим 7, 99"},
        {"GetUchParams", [&] { uchParams(99); }, "GetUchParams: неизвестный код 99"},
        {"CopyElement",
            [&] {
                c->Call(QStringLiteral("CopyElement"),
                    {id, TArg::Ref(second), TArg::Ref(third), TArg::Ref(fourth), TArg::Ref(fifth), QString(), 99});
            },
            "CopyElement: вид 99 не поддерживается"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // The whole text is compared here, not a part of it, so the wording of these messages is
        // fixed by the test.
        EXPECT_EQ(S(ServerError(tc.call)), tc.message);
        EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }

    // The login is checked before the code, as for the codes that are answered.
    auto stranger = fServer.Connect(QStringLiteral("ivanov"));
    const QString error = ServerError([&] {
        stranger->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(second), 0, 0, 9999});
    });
    EXPECT_TRUE(error.contains(QStringLiteral("Login"))) << S(error);
}

// The methods whose operation code picks the row refuse a code without a row
// with their own message, and only after what every operation checks first:
// the model of the contours and the loading, the id list of LoadInfo, the
// channel of GetUchData, the user of KonturViews.
TEST_F(DevServerTest, OperationRowsKeepTheChecksEveryOperationMakes)
{
    fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
    auto c = LoggedIn(QStringLiteral("ivanov"));
    // A model number that the server does not have. Layers answers about its unknown operation all
    // the same, while Konturs and LoadSchem complain about the model.
    int model = 424242, second = 0, third = 0, fourth = 0;
    const QString none;
    // The rows marked "first" carry two faults, a bad code and a bad value that is checked
    // earlier, and expect the message about the value. LoadInfo, for example, gets the mode 9
    // twice: with the list (1,2) it names the mode, with 1;2 it names the list.
    const struct
    {
        const char* what;
        QString method;
        TArgs args;
        const char* message;
    } cases[] = {
        {"Layers", QStringLiteral("Layers"), {TArg::Ref(model), TArg::Ref(second), 99, none, 0, 0, 0, none},
            "Layers: неизвестная операция 99"},
        {"Konturs: the model first", QStringLiteral("Konturs"),
            {TArg::Ref(model), 0, 0, none, TArg::Ref(second), 99, 0},
            "Объект/вариант 424242 не найден или закрыт для роли"},
        {"DB_Objects", QStringLiteral("DB_Objects"), {0, 0, 0, none, none, TRemoteValue::Bool16(true), 99},
            "DB_Objects: неизвестная операция 99"},
        {"EditTxt", QStringLiteral("EditTxt"), {0, TArg::Ref(second), 99}, "EditTxt: неизвестная операция 99"},
        {"LoadSchem: the model first", QStringLiteral("LoadSchem"), {TArg::Ref(model), 99, 10, 0, TArg::Ref(third), 0},
            "Объект/вариант 424242 не найден или закрыт для роли"},
        {"LoadInfo", QStringLiteral("LoadInfo"), {QStringLiteral("(1,2)"), 9}, "LoadInfo: неизвестный режим 9"},
        {"LoadInfo: the list first", QStringLiteral("LoadInfo"), {QStringLiteral("1;2"), 9},
            "LoadInfo: неверный список идентификаторов"},
        {"GetUchData: the channel first", QStringLiteral("GetUchData"), {QStringLiteral("x"), TArg::Ref(fourth), 99},
            "GetUchData: неверный номер участка"},
        {"GeomTypes", QStringLiteral("GeomTypes"), {0, 9}, "GeomTypes: неизвестный режим 9"},
        {"KonturViews", QStringLiteral("KonturViews"), {0, 0, 0, 0, 0, none, 9}, "KonturViews: неизвестный режим 9"},
        {"KonturViews: the user first", QStringLiteral("KonturViews"), {0, 18, 0, 0, 0, none, 9},
            "Нет доступа к настройкам пользователя 18"},
        {"IstokNetworkParams", QStringLiteral("IstokNetworkParams"), {TArg::Ref(third), 0, 9},
            "IstokNetworkParams: неизвестный режим 9"},
        {"SaveUserParams", QStringLiteral("SaveUserParams"), {9, TArg::Ref(fourth)},
            "SaveUserParams: неизвестный режим 9"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        EXPECT_EQ(S(ServerError([&] { c->Call(tc.method, tc.args); })), tc.message);
        EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }
}

TEST_F(DevServerTest, WrongServerIdentityIsRefusedAtHello)
{
    auto c = fServer.NewConnection(QStringLiteral("ivanov"));
    // The identity is compared while the connection is being opened, so Open itself fails with a
    // connection error and no session comes about.
    c->ServerGUID = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    EXPECT_THROW(c->Open(), EConnectionError);
}

// Bytes that are no valid frame close that connection only.
TEST_F(DevServerTest, MalformedInputClosesOnlyThatConnection)
{
    // Builds a frame by hand so that its payload need not be valid: four bytes of length, highest
    // first, then the payload. The three bytes ff ff ff become 00 00 00 03 ff ff ff.
    auto frame = [](const QByteArray& payload) {
        QByteArray b(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(payload.size()), b.data());
        return b + payload;
    };
    QCborMap call;
    call.insert(QStringLiteral("k"), QStringLiteral("call"));
    call.insert(QStringLiteral("id"), 1);
    call.insert(QStringLiteral("m"), QStringLiteral("IamLive"));
    QCborArray badArgs;
    // An argument is a pair of a type code and a value. Code 1 announces an integer and a text
    // follows, which is sound CBOR but no valid argument.
    badArgs.append(QCborArray {1, QStringLiteral("not an int")});
    // A copy, so that the call without arguments stays as it is for the row that sends it in place
    // of a hello.
    QCborMap badValue = call;
    badValue.insert(QStringLiteral("a"), badArgs);
    QCborMap callbackResult;
    callbackResult.insert(QStringLiteral("k"), QStringLiteral("callback-result"));
    callbackResult.insert(QStringLiteral("id"), 1);
    callbackResult.insert(QStringLiteral("v"), QCborArray {1, 0});

    const struct
    {
        const char* what;
        // The row over the limit announces 0x7fffffff bytes, 2147483647, but sends 64. The
        // connection is expected to end on the announced length, without waiting for the rest. An
        // empty array marks the row that needs a hello first.
        QByteArray bytes;
    } cases[] = {
        {"zero length", QByteArray(4, '\0')}, {"over the limit", QByteArray::fromHex("7fffffff") + QByteArray(64, 'x')},
        {"not CBOR", frame(QByteArray::fromHex("ff ff ff"))},
        {"not a map", frame(QCborValue(QCborArray {1, 2}).toCbor())}, {"first frame is no hello", EncodeFrame(call)},
        {"call-back result before hello", EncodeFrame(callbackResult)},
        {"typed value that does not fit", QByteArray()}, // sent after a good hello, below
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        QTcpSocket raw;
        raw.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(fServer.Port()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        if (tc.bytes.isEmpty()) {
            QCborMap hello;
            hello.insert(QStringLiteral("k"), QStringLiteral("hello"));
            hello.insert(QStringLiteral("proto"), 1);
            hello.insert(QStringLiteral("user"), QStringLiteral("raw"));
            hello.insert(QStringLiteral("server"), QStringLiteral("VDserver.vdRDM"));
            // The hello has to be a good one with the right identity, or the connection would end
            // there and the faulty argument would not be looked at.
            hello.insert(QStringLiteral("guid"), TDevServer::kServerGuid);
            raw.write(EncodeFrame(hello) + EncodeFrame(badValue));
        } else {
            raw.write(tc.bytes);
        }
        // The server says bye (where it can) and closes.
        bool closed = raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(5000);
        EXPECT_TRUE(closed);
        // Meanwhile everybody else is served.
        auto other = fServer.Connect(QStringLiteral("someone"));
        EXPECT_EQ(other->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }
}

// ---------------------------------------------------------------------------
// Test hooks: delays with pings, silence, drops, call-backs

class RecordingCallbacks : public ICallbackHandler
{
public:
    int Invoke(const QString& op, const QList<TRemoteValue>& args) override
    {
        // The operations add up over a test, but the arguments are those of the latest call-back,
        // so they must be checked before the next one is set off.
        Ops.append(op);
        LastArgs = args;
        return Code;
    }
    QStringList Ops;
    QList<TRemoteValue> LastArgs;
    // The answer given to the server. Test_SendCallback passes it on to whoever called the hook,
    // so a test can follow a value all the way round.
    int Code = 0;
};

class DevServerHooksTest : public ::testing::Test
{
protected:
    // Pings far more often than the client's idle limit.
    DevServerHooksTest() : fFast(TDevServer::TOptions {50, {}}) {}
    void SetUp() override
    {
        ASSERT_TRUE(fFast.Started()) << fFast.Error().toStdString();
        fFast.AddUser(QStringLiteral("ivanov"), 17, 3);
        fClient = fFast.Connect(QStringLiteral("ivanov"));
        // The handler is in place before the login, so no call-back of the session can arrive
        // without somebody to take it.
        fClient->SetCallbackHandler(&fCallbacks);
        ASSERT_EQ(TDevServer::Login(*fClient).Result, 1);
    }
    // Members are destroyed in reverse order: the client goes first, then the recorder it points
    // to, then the server. Another order of these three would leave the client with a dangling
    // handler or without its server while it closes.
    TDevServer fFast;
    RecordingCallbacks fCallbacks;
    std::unique_ptr<TSocketConnection> fClient;
};

TEST_F(DevServerHooksTest, DelayedAnswerIsKeptAliveByPings)
{
    // The answer is held back for 1200, three times the idle limit of 400, so the call can succeed
    // only if the pings in between count as signs of life.
    fClient->SetIdleTimeout(400);
    fFast.Hook(QStringLiteral("Test_DelayNext"), {QStringLiteral("IamLive"), 1200});
    EXPECT_EQ(fClient->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

TEST_F(DevServerHooksTest, SilencedCallTimesOutAndDroppedCallLosesTheConnection)
{
    fClient->SetIdleTimeout(300);
    fFast.Hook(QStringLiteral("Test_SilenceNext"), {QStringLiteral("IamLive")});
    EXPECT_THROW(fClient->Call(QStringLiteral("IamLive")), EConnectionError);
    // A silenced call brings no pings either, so the idle limit runs out. The client then gives up
    // the whole connection and not just the call, since a late answer could no longer be trusted
    // to match.
    EXPECT_FALSE(fClient->Connected());

    // The first connection is lost, so the drop needs a new one. The hook goes by the name of the
    // method and not by the user, and IamLive needs no login, so petrov may be unknown to the
    // server.
    auto again = fFast.Connect(QStringLiteral("petrov"));
    fFast.Hook(QStringLiteral("Test_DropNext"), {QStringLiteral("IamLive")});
    EXPECT_THROW(again->Call(QStringLiteral("IamLive")), EConnectionError);
}

TEST_F(DevServerHooksTest, CallbacksReachTheClientTyped)
{
    // During a call: the call-back runs before the answer arrives.
    fFast.Hook(QStringLiteral("Test_CallbackDuring"),
        {QStringLiteral("IamLive"), QStringLiteral("ShowProgress"),
            QStringLiteral(R"([[2,"Расчет"],[2,"-1"],[9,1]])")});
    // The arguments were handed to the hook as JSON pairs of type code and value: 2 is a text, 9 a
    // 16-bit integer. The call-back has been handled by the time this call returns, so the
    // recorder can be read at once.
    EXPECT_EQ(fClient->Call(QStringLiteral("IamLive")).ToInt(), 1);
    ASSERT_EQ(fCallbacks.Ops, QStringList {QStringLiteral("ShowProgress")});
    ASSERT_EQ(fCallbacks.LastArgs.size(), 3);
    EXPECT_EQ(S(fCallbacks.LastArgs[0].ToString()), "Расчет");
    // The value 1 would fit other integer types too. The check is on the type, which must arrive
    // as it was sent.
    EXPECT_EQ(fCallbacks.LastArgs[2].Type(), TValueType::Int16);

    // Sent from outside: the control connection learns the client's code.
    fCallbacks.Code = 7;
    const TRemoteValue code = fFast.Hook(QStringLiteral("Test_SendCallback"),
        {QStringLiteral("ivanov"), QStringLiteral("QueueServerMsg"),
            QStringLiteral("[[1,1],[1,17],[1,5],[1,1001],[4,3],[1,0]]")});
    EXPECT_EQ(code.ToInt(), 7);
    EXPECT_EQ(fCallbacks.Ops.value(1), QStringLiteral("QueueServerMsg"));
    // The fifth argument was sent as [4,3], and type code 4 arrives as a byte between its integer
    // neighbours.
    EXPECT_EQ(fCallbacks.LastArgs.value(4).Type(), TValueType::Byte);

    // Arguments that do not fit the operation, and users without a session, are refused.
    EXPECT_THROW(fFast.Hook(QStringLiteral("Test_SendCallback"),
                     {QStringLiteral("ivanov"), QStringLiteral("ShutDownNotice"), QStringLiteral("[[2,\"x\"]]")}),
        EServerError);
    // Here the arguments are complete, a text and an integer, so the refusal is due to the user
    // without a session. The call before it had a live user but lacked the second argument.
    EXPECT_THROW(fFast.Hook(QStringLiteral("Test_SendCallback"),
                     {QStringLiteral("nobody"), QStringLiteral("ShutDownNotice"), QStringLiteral("[[2,\"x\"],[1,0]]")}),
        EServerError);
    // The two refused call-backs did not get as far as the client: the recorder still holds just
    // ShowProgress and QueueServerMsg.
    EXPECT_EQ(fCallbacks.Ops.size(), 2);
}

} // namespace
