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
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
const QString kUser = QStringLiteral("ivanov");

struct TRecorder : ICallbackHandler {
  QStringList Ops;
  int Invoke(const QString& op, const QList<TRemoteValue>& args) override {
    QStringList parts{op};
    for (const TRemoteValue& a : args) parts << a.ToString();
    Ops << parts.join(QLatin1Char('|'));
    return 0;
  }
};

class PaintCounter : public QWidget {
public:
  int Paints = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    ++Paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

class ConnectionFaultTest : public ::testing::Test {
protected:
  ConnectionFaultTest() : fServer(TDevServer::TOptions{200, {}}) {}
  void SetUp() override {
    ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
    fServer.AddUser(kUser, 17, 1);
  }

  // A logged-in connection, through the proxy when one is given.
  std::unique_ptr<TSocketConnection> Session(TFaultProxy* proxy = nullptr) {
    auto c = fServer.NewConnection(kUser);
    if (proxy) c->Port = proxy->Port();
    c->Open();
    EXPECT_EQ(TDevServer::Login(*c).Result, 1);
    return c;
  }

  TDevServer fServer;
};

QByteArray LengthOnly(quint32 n) {
  QByteArray b(4, '\0');
  qToBigEndian<quint32>(n, b.data());
  return b;
}
}  // namespace

TEST_F(ConnectionFaultTest, ByReferenceValuesAndMethodErrors) {
  auto c = fServer.NewConnection(kUser);
  c->Open();
  int userId = 0, roleId = 0, ping = 0;
  bool all = false, dyn = false, base = false;
  const int r = c->Call(QStringLiteral("Login"), {QStringLiteral("vedomir"), 48, 48, TArg::Ref(userId), TArg::Ref(roleId),
                                                  TArg::RefBool16(all), TArg::RefBool16(dyn), TArg::RefBool16(base),
                                                  TArg::Ref(ping), 1, 1})
                    .ToInt();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(userId, 17);
  EXPECT_EQ(ping, 30000);
  try {
    c->Call(QStringLiteral("NoSuchMethod"));
    FAIL() << "no error";
  } catch (const EServerError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("NoSuchMethod"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(c->Connected());
  EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

TEST_F(ConnectionFaultTest, CallbackSentWhileACallWaitsRunsBeforeTheCallReturns) {
  auto c = Session();
  TRecorder rec;
  c->SetCallbackHandler(&rec);
  fServer.Hook(QStringLiteral("Test_CallbackDuring"),
               {QStringLiteral("IamLive"), QStringLiteral("ShowProgress"),
                QStringLiteral("[[2, \"Расчет\"], [2, \"-1\"], [9, 1]]")});
  EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
  EXPECT_EQ(rec.Ops, QStringList{QStringLiteral("ShowProgress|Расчет|-1|1")});
}

TEST_F(ConnectionFaultTest, TrafficSplitIntoTinyPiecesStillWorks) {
  TFaultProxy proxy(static_cast<quint16>(fServer.Port()));
  proxy.SetTinyPieces(true);
  auto c = Session(&proxy);
  int userId = 17;
  c->Call(QStringLiteral("EditUser"),
          {TArg::Ref(userId), QString(), QString(), QString(), QString(), QString(), 0, 0, 0, QString(), QString(), QString()});
  TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 17);
}

TEST_F(ConnectionFaultTest, EveryFaultEndsTheCallWithAClearError) {
  const QByteArray garbage = LengthOnly(3) + QByteArray("\xff\xfe\xfd", 3);
  const struct {
    const char* name;
    std::function<void(TFaultProxy&)> arm;
    const char* expect;  // part of the message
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
    c->SetIdleTimeout(1500);
    bool lost = false;
    QObject::connect(c.get(), &TSocketConnection::Lost, [&] { lost = true; });
    tc.arm(proxy);
    try {
      c->Call(QStringLiteral("IamLive"));
      ADD_FAILURE() << "the call returned";
    } catch (const EConnectionError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(tc.expect))) << e.Message().toStdString();
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(lost);
    // Later calls fail at once instead of hanging.
    EXPECT_THROW(c->Call(QStringLiteral("IamLive")), EConnectionError);
  }
}

TEST_F(ConnectionFaultTest, ALongCallKeptAliveByPingsIsNeverCut) {
  auto c = Session();
  c->SetIdleTimeout(1500);  // far shorter than the call, longer than the server's pings (200 ms)
  fServer.Hook(QStringLiteral("Test_DelayNext"), {QStringLiteral("IamLive"), 4000});
  EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
  EXPECT_TRUE(c->Connected());
}

TEST_F(ConnectionFaultTest, TheWindowKeepsPaintingWhileACallWaits) {
  auto c = Session();
  PaintCounter w;
  w.resize(100, 100);
  w.show();
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, &w, [&] { w.update(); });
  repaint.start(20);
  fServer.Hook(QStringLiteral("Test_DelayNext"), {QStringLiteral("IamLive"), 600});
  const int before = w.Paints;
  EXPECT_EQ(c->Call(QStringLiteral("IamLive")).ToInt(), 1);
  EXPECT_GT(w.Paints, before + 3);
}

TEST_F(ConnectionFaultTest, ARefusedConnectionIsAClearError) {
  auto c = fServer.NewConnection(kUser);
  c->Port = 1;  // nothing listens on port 1 of loopback
  EXPECT_THROW(c->Open(), EConnectionError);
  EXPECT_FALSE(c->Connected());
}
