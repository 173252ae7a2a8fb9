// The client connection against the stand-in server, directly and through a
// fault proxy: every failure ends the call with an exception and a clear
// message, a long call stays alive, call-backs run inside a waiting call and
// the window keeps painting meanwhile.

#include "DevServer.h"
#include "FaultProxy.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/remote/SocketConnection.h"

#include <QCborMap>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
const QString kUser = QStringLiteral("ivanov");

struct TRecorder : ICallbackHandler
{
    QStringList Ops;
    // Flattens the operation and its arguments into one string, so a single comparison checks
    // name, values and their order. ShowProgress with three arguments becomes
    // "ShowProgress|Расчет|-1|1".
    int Invoke(const QString& op, const QList<TRemoteValue>& args) override
    {
        QStringList parts {op};
        for (const TRemoteValue& a : args)
            parts << a.ToString();
        Ops << parts.join(QLatin1Char('|'));
        return 0;
    }
};

class PaintCounter : public QWidget
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++Paints;
        // The temporary painter is destroyed at the end of this statement, before paintEvent
        // returns, as Qt requires of a painter on a widget.
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

class ConnectionFaultTest : public ::testing::Test
{
protected:
    // 200 is the server's ping interval in milliseconds. It must stay well below the 1500 ms idle
    // timeout that tests set, or a slow but healthy call would be cut.
    ConnectionFaultTest() : fServer(TDevServer::TOptions {200, {}}) {}
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        // The id 17 is what the tests later expect back, from Login and from the user's record.
        fServer.AddUser(kUser, 17, 1);
    }

    // A logged-in connection, through the proxy when one is given.
    std::unique_ptr<TSocketConnection> Session(TFaultProxy* proxy = nullptr)
    {
        auto c = fServer.NewConnection(kUser);
        // The port has to be replaced before Open, which makes the connection.
        if (proxy)
            c->Port = proxy->Port();
        c->Open();
        // An ASSERT cannot be used here because it returns void from the enclosing function. A
        // failed login is therefore recorded and the connection is still handed back.
        EXPECT_EQ(TDevServer::Login(*c).Result, 1);
        return c;
    }

    TDevServer fServer;
};

// Builds just the four-byte big-endian length that precedes a frame's body: 3 gives 00 00 00 03.
QByteArray LengthOnly(quint32 n)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(n, b.data());
    return b;
}
} // namespace

TEST_F(ConnectionFaultTest, ByReferenceValuesAndMethodErrors)
{
    auto c = fServer.NewConnection(kUser);
    c->Open();
    int userId = 0, roleId = 0, ping = 0;
    bool all = false, dyn = false, base = false;
    const int r = c->Call(QStringLiteral("Login"),
                       {QStringLiteral("vedomir"), 48, 48, TArg::Ref(userId), TArg::Ref(roleId), TArg::RefBool16(all),
                           TArg::RefBool16(dyn), TArg::RefBool16(base), TArg::Ref(ping), 1, 1})
                      .ToInt();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(userId, 17);
    EXPECT_EQ(ping, 30000);
    try {
        c->Call(QStringLiteral("NoSuchMethod"));
        // FAIL leaves the test at once, so the checks below run only after the expected exception.
        FAIL() << "no error";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NoSuchMethod"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(c->Connected());
    EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

TEST_F(ConnectionFaultTest, CallbackSentWhileACallWaitsRunsBeforeTheCallReturns)
{
    auto c = Session();
    TRecorder rec;
    c->SetCallbackHandler(&rec);
    // Makes the server send the call-back while it handles the next IamLive. Nothing runs events
    // between the return of that call and the check of rec, so a recorded entry proves the
    // call-back ran inside the call.
    fServer.Hook(QStringLiteral("Test_CallbackDuring"),
        {QStringLiteral("IamLive"), QStringLiteral("ShowProgress"),
            QStringLiteral("[[2, \"Расчет\"], [2, \"-1\"], [9, 1]]")});
    EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    EXPECT_EQ(rec.Ops, QStringList {QStringLiteral("ShowProgress|Расчет|-1|1")});
}

TEST_F(ConnectionFaultTest, TrafficSplitIntoTinyPiecesStillWorks)
{
    TFaultProxy proxy(static_cast<quint16>(fServer.Port()));
    // Set before the session is opened, so the login traffic is split as well.
    proxy.SetTinyPieces(true);
    auto c = Session(&proxy);
    int userId = 17;
    c->Call(QStringLiteral("EditUser"),
        {TArg::Ref(userId), QString(), QString(), QString(), QString(), QString(), 0, 0, 0, QString(), QString(),
            QString()});
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 17);
}

TEST_F(ConnectionFaultTest, EveryFaultEndsTheCallWithAClearError)
{
    // The length matches the three bytes that follow, so the frame is complete and the error has
    // to come from its body, not from its size.
    const QByteArray garbage = LengthOnly(3) + QByteArray("\xff\xfe\xfd", 3);
    // The oversized case sends a length of 2147483647 and no body, so it must be rejected on the
    // length alone, without waiting for the data.
    const struct
    {
        const char* name;
        std::function<void(TFaultProxy&)> arm;
        const char* expect; // part of the message
    } cases[] = {
        {"malformed frame", [&](TFaultProxy& p) { p.InjectOnNextRequest(garbage); }, "протокола"},
        {"oversized length", [](TFaultProxy& p) { p.InjectOnNextRequest(LengthOnly(0x7fffffff)); }, "длина кадра"},
        {"dropped mid-call", [](TFaultProxy& p) { p.DropOnNextRequest(); }, "разорвано"},
        {"server falls silent", [](TFaultProxy& p) { p.StallServer(); }, "не отвечает"},
        {"cut inside an answer", [](TFaultProxy& p) { p.CutAfter(3); }, "разорвано"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TFaultProxy proxy(static_cast<quint16>(fServer.Port()));
        auto c = Session(&proxy);
        // Bounds the silent-server case, where the link stays open and no other event would end
        // the call.
        c->SetIdleTimeout(1500);
        bool lost = false;
        QObject::connect(c.get(), &TSocketConnection::Lost, [&] { lost = true; });
        tc.arm(proxy);
        try {
            c->Call(QStringLiteral("IamLive"));
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining checks and cases still
            // run.
            ADD_FAILURE() << "the call returned";
        } catch (const EConnectionError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(tc.expect))) << e.Message().toStdString();
        }
        EXPECT_FALSE(c->Connected());
        // Lost must have been emitted by the time the exception reaches the caller, as no events
        // are processed in between.
        EXPECT_TRUE(lost);
        // Later calls fail at once instead of hanging.
        EXPECT_THROW(c->Call(QStringLiteral("IamLive")), EConnectionError);
    }
}

TEST_F(ConnectionFaultTest, ALongCallKeptAliveByPingsIsNeverCut)
{
    auto c = Session();
    c->SetIdleTimeout(1500); // far shorter than the call, longer than the server's pings (200 ms)
    // The 4000 ms delay exceeds the idle limit more than twice, so the call survives only if pings
    // count as activity. Waiting for the answer alone would fail at 1500 ms.
    fServer.Hook(QStringLiteral("Test_DelayNext"), {QStringLiteral("IamLive"), 4000});
    EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    EXPECT_TRUE(c->Connected());
}

TEST_F(ConnectionFaultTest, TheWindowKeepsPaintingWhileACallWaits)
{
    auto c = Session();
    PaintCounter w;
    w.resize(100, 100);
    w.show();
    QTimer repaint;
    // update() merely schedules a paint; it is delivered only if the waiting call processes
    // events.
    QObject::connect(&repaint, &QTimer::timeout, &w, [&] { w.update(); });
    repaint.start(20);
    fServer.Hook(QStringLiteral("Test_DelayNext"), {QStringLiteral("IamLive"), 600});
    const int before = w.Paints;
    EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
    // A 20 ms timer gives roughly 30 chances to paint in 600 ms. Asking for more than 3 leaves
    // room for merged updates and slow machines.
    EXPECT_GT(w.Paints, before + 3);
}

TEST_F(ConnectionFaultTest, ARefusedConnectionIsAClearError)
{
    auto c = fServer.NewConnection(kUser);
    c->Port = 1; // nothing listens on port 1 of loopback
    EXPECT_THROW(c->Open(), EConnectionError);
    EXPECT_FALSE(c->Connected());
}

// A new object gets its server id before the client fills its row. A
// connection dropped in between leaves no empty row behind; a row the client
// wrote stays.
TEST_F(ConnectionFaultTest, ADroppedConnectionLeavesNoBlankObjects)
{
    for (const char* rule : {"Dat_Obj_New", "Dat_Obj_Edit", "Dat_Kont_New", "Dat_Kont_Edit", "fn_Edit"})
        fServer.SetAccess(1, QString::fromLatin1(rule), 2);
    int model = 0;
    {
        // A separate user creates the model, so this session cannot stand in the way of kUser's
        // logins below.
        fServer.AddUser(QStringLiteral("maker"), 18, 1);
        auto maker = fServer.Connect(QStringLiteral("maker"));
        ASSERT_EQ(TDevServer::Login(*maker).Result, 1);
        model = maker
                    ->Call(QStringLiteral("DB_Objects"),
                        {0, 1, 0, QStringLiteral("Город"), QString(), TRemoteValue::Bool16(false), 1})
                    .ToInt();
        ASSERT_GT(model, 0);
    }

    const struct
    {
        const char* what;
        const char* table;
        std::function<int(TSocketConnection&)> create;
        const char* provider;
        std::function<void(TClientDataSet&)> fill;
    } cases[] = {
        {"scheme row", "scheme_rows",
            [&](TSocketConnection& c) {
                // The shared model id is copied before being passed by reference, so a value
                // written back cannot change it for later cases. The new row's id comes back
                // through id.
                int id = -1, m = model;
                c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(m), 0, 3, 1});
                return id;
            },
            "dspSchema", [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(12.5); }},
        {"text", "texts",
            [&](TSocketConnection& c) {
                int m = model, k = 0, id = 0, network = 0;
                // EditTxt is not given the model, so this call on the same connection has to come
                // first to select it.
                c.Call(QStringLiteral("LoadSchem"), {TArg::Ref(m), 10, 0, 0, TArg::Ref(k), 0});
                c.Call(QStringLiteral("EditTxt"), {TArg::Ref(id), TArg::Ref(network), 1});
                return id;
            },
            "dspPotrInfo",
            [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("Надпись")); }},
        {"geometric configuration", "geom_types",
            [&](TSocketConnection& c) {
                int m = model, id = 0;
                c.Call(QStringLiteral("DoQuery"), {0, TArg::Ref(m), 0, 0, 2});
                c.Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 1});
                return id;
            },
            "dspPotrSystem",
            [](TClientDataSet& ds) {
                ds.FieldByName(QStringLiteral("XYCount"))->SetAsInteger(1);
                ds.FieldByName(QStringLiteral("XY"))->SetAsBytes(QByteArray(8, '\1'));
            }},
    };
    for (const auto& tc : cases) {
        // Both outcomes are needed: the blank run shows that the empty row is removed, the written
        // run that cleanup does not remove every new row.
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::string(tc.what) + (written ? " written" : " left blank"));
            TFaultProxy proxy(static_cast<quint16>(fServer.Port()));
            auto c = Session(&proxy);
            const int id = tc.create(*c);
            ASSERT_GT(id, 0);
            if (written) {
                TClientDataSet ds(QString::fromLatin1(tc.provider), c.get());
                ds.Open();
                ASSERT_EQ(ds.RecordCount(), 1);
                ds.Edit();
                tc.fill(ds);
                ds.Post();
                // Post keeps the change in the client's data set; ApplyUpdates sends it. Without
                // zero errors here the row would still be blank on the server and the written run
                // would prove nothing.
                ASSERT_EQ(ds.ApplyUpdates(-1), 0);
            }
            proxy.DropOnNextRequest();
            // The proxy drops the link on a request, so this call exists to trigger the drop.
            EXPECT_THROW(c->Call(QStringLiteral("IamLive")), EConnectionError);

            // The server has ended the dropped session once the user may log in again.
            bool ended = false;
            // Cleanup happens on the server in its own time, so the login is retried, directly and
            // not through the proxy, up to 2000 times. The successful probe then closes its own
            // session, leaving the user free for the next run.
            for (int i = 0; i < 2000 && !ended; ++i) {
                auto again = fServer.Connect(kUser);
                ended = TDevServer::Login(*again).Result == 1;
                if (ended)
                    again->Call(QStringLiteral("ShutDownClient"));
            }
            ASSERT_TRUE(ended);
            EXPECT_EQ(fServer.SqlRows(
                          QStringLiteral("SELECT count(*) FROM %1 WHERE Id = %2").arg(QLatin1String(tc.table)).arg(id)),
                QStringList {written ? QStringLiteral("1") : QStringLiteral("0")});
        }
    }
}
