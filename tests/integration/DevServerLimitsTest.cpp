// What one client may cost the stand-in server, seen from the client side over
// loopback: answers never exceed the protocol's frame limit, large values are
// paged or refused with a clear error, and the session stays usable.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QStringList>
#include <QTcpSocket>

#include <memory>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

constexpr int kModel = 1;  // the generated town

class DevServerLimitsTest : public ::testing::Test {
protected:
  DevServerLimitsTest() : fServer(TDevServer::TOptions{5000, {QStringLiteral("--generate-town"), QStringLiteral("20")}}) {}
  void SetUp() override {
    ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
    fClient = fServer.Connect(QStringLiteral("admin"));
    ASSERT_EQ(TDevServer::Login(*fClient).Result, 1);
  }

  // Scheme rows with vertex lists of that many bytes, written behind the server's back; their ids.
  QStringList AddBigRows(int count, int bytes) {
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, XY, XYCount, IdKontur) "
                                             "VALUES (%1, 6, zeroblob(%2), 0, 1)")
                                  .arg(kModel)
                                  .arg(bytes)));
    return fServer.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE length(XY) = %1 ORDER BY Id").arg(bytes));
  }

  TDevServer fServer;
  std::unique_ptr<TSocketConnection> fClient;
};

TEST_F(DevServerLimitsTest, LargeVertexListsArePagedByBytes) {
  const QStringList big = AddBigRows(6, 20 * 1024 * 1024);
  ASSERT_EQ(big.size(), 6);
  const QStringList all = fServer.SqlRows(
      QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1 AND Tip NOT IN (5, 51)").arg(kModel));
  ASSERT_EQ(all.size(), 1);

  int last = 0, packets = 0, rows = 0;
  for (int guard = 0; guard < 100; ++guard) {
    int model = kModel, size = 15000, kontur = 0;
    fClient->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
    const TDataPacket p = fClient->OpenProvider(QStringLiteral("dspSchema"));
    if (p.Rows.isEmpty()) break;
    ++packets;
    rows += p.Rows.size();
    last = p.Rows.last().value(p.FieldIndex(QStringLiteral("Id"))).toInt();
  }
  EXPECT_EQ(rows, all[0].toInt()) << "every row once";
  EXPECT_GE(packets, 6 * 20 / 64 + 1) << "the vertex lists do not fit in one frame";
}

TEST_F(DevServerLimitsTest, AnAnswerAboveTheFrameLimitBecomesAnError) {
  const QStringList big = AddBigRows(4, 20 * 1024 * 1024);
  ASSERT_EQ(big.size(), 4);
  fClient->Call(QStringLiteral("LoadInfo"), {QStringLiteral("(%1)").arg(big.join(QLatin1Char(','))), 0});
  try {
    fClient->OpenProvider(QStringLiteral("dspDop"));
    ADD_FAILURE() << "the rows were sent";
  } catch (const EServerError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("предельного размера кадра"))) << S(e.Message());
  }
  EXPECT_EQ(fClient->Call(QStringLiteral("IamLive")).ToInt(), 1) << "the session goes on";
  // Two of them fit.
  fClient->Call(QStringLiteral("LoadInfo"), {QStringLiteral("(%1,%2)").arg(big[0], big[1]), 0});
  EXPECT_EQ(fClient->OpenProvider(QStringLiteral("dspDop")).Rows.size(), 2);
}

TEST_F(DevServerLimitsTest, ABlobAboveTheStatedSizeIsRefusedAtApply) {
  constexpr int kLimit = 16 * 1024 * 1024;
  const struct {
    int bytes;
    bool stored;
  } cases[] = {{kLimit, true}, {kLimit + 1, false}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.bytes);
    int id = -1, model = kModel;
    fClient->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, 6, 1});
    ASSERT_GT(id, 0);
    TClientDataSet ds(QStringLiteral("dspSchema"), fClient.get());
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("XY"))->SetAsBytes(QByteArray(tc.bytes, '\x01'));
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), tc.stored ? 0 : 1);
    if (!tc.stored) {
      ASSERT_EQ(ds.LastApplyErrors().size(), 1);
      EXPECT_TRUE(ds.LastApplyErrors()[0].Message.contains(QStringLiteral("XY"))) << S(ds.LastApplyErrors()[0].Message);
      EXPECT_TRUE(ds.LastApplyErrors()[0].Message.contains(QString::number(kLimit))) << S(ds.LastApplyErrors()[0].Message);
    }
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT length(XY) FROM scheme_rows WHERE Id = %1").arg(id)).value(0),
              tc.stored ? QString::number(tc.bytes) : QString());
  }
}

// ---------------------------------------------------------------------------
// Connections: caps in all and per address, hello within its time

QByteArray Hello(const QString& user) {
  QCborMap hello;
  hello.insert(QStringLiteral("k"), QStringLiteral("hello"));
  hello.insert(QStringLiteral("proto"), 1);
  hello.insert(QStringLiteral("user"), user);
  hello.insert(QStringLiteral("server"), QStringLiteral("VDserver.vdRDM"));
  hello.insert(QStringLiteral("guid"), TDevServer::kServerGuid);
  return EncodeFrame(hello);
}

// A raw connection from a loopback address of its own choice.
struct TRawClient {
  QTcpSocket Socket;
  QByteArray Got;

  bool Connect(const QString& from, int port, bool hello) {
    if (!Socket.bind(QHostAddress(from))) return false;
    Socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!Socket.waitForConnected(5000)) return false;
    if (hello) Socket.write(Hello(QStringLiteral("raw")));
    return Socket.flush() || !hello;
  }
  // The kind of the first frame the server sends (empty when it closes without one).
  QString FirstKind() {
    TFrameReader reader;
    for (int i = 0; i < 100; ++i) {
      reader.Append(Socket.readAll());
      QCborMap f;
      QString err;
      if (reader.Next(f, err) == TFrameReader::Status::Frame) {
        Reason = f.value(QStringLiteral("reason")).toString();
        return f.value(QStringLiteral("k")).toString();
      }
      if (Socket.state() != QAbstractSocket::ConnectedState && Socket.bytesAvailable() == 0) return {};
      Socket.waitForReadyRead(1000);
    }
    return {};
  }
  bool ClosedByServer() { return Socket.state() == QAbstractSocket::UnconnectedState || Socket.waitForDisconnected(30000); }
  QString Reason;
};

TEST(DevServerConnectionsTest, ConnectionsOverTheCapsAreRefusedWithTheReason) {
  const struct {
    const char* what;
    int total, perAddress;
    const char* refusedFrom;  // the third connection's address; the first two come from 127.0.0.1
    const char* reason;
  } cases[] = {
      {"per address", 10, 2, "127.0.0.1", "С адреса 127.0.0.1"},
      {"in all", 2, 10, "127.0.0.2", "Сервер перегружен"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    TDevServer server(TDevServer::TOptions{5000,
                                           {QStringLiteral("--max-connections"), QString::number(tc.total),
                                            QStringLiteral("--max-per-address"), QString::number(tc.perAddress)}});
    ASSERT_TRUE(server.Started()) << S(server.Error());
    TRawClient a, b, c;
    ASSERT_TRUE(a.Connect(QStringLiteral("127.0.0.1"), server.Port(), true));
    ASSERT_TRUE(b.Connect(QStringLiteral("127.0.0.1"), server.Port(), true));
    EXPECT_EQ(S(a.FirstKind()), "hello");
    EXPECT_EQ(S(b.FirstKind()), "hello");
    ASSERT_TRUE(c.Connect(QString::fromLatin1(tc.refusedFrom), server.Port(), true));
    EXPECT_EQ(S(c.FirstKind()), "bye");
    EXPECT_TRUE(c.Reason.contains(QString::fromUtf8(tc.reason))) << S(c.Reason);
    EXPECT_TRUE(c.ClosedByServer());

    // Another address still has room under the per-address cap; a freed place is taken again.
    if (tc.perAddress < tc.total) {
      TRawClient d;
      ASSERT_TRUE(d.Connect(QStringLiteral("127.0.0.2"), server.Port(), true));
      EXPECT_EQ(S(d.FirstKind()), "hello");
    }
    a.Socket.abort();
    bool admitted = false;
    for (int i = 0; i < 200 && !admitted; ++i) {
      TRawClient e;
      ASSERT_TRUE(e.Connect(QStringLiteral("127.0.0.1"), server.Port(), true));
      admitted = e.FirstKind() == QLatin1String("hello");
    }
    EXPECT_TRUE(admitted);
  }
}

TEST(DevServerConnectionsTest, AConnectionWithoutHelloIsClosed) {
  TDevServer server(TDevServer::TOptions{5000, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("50")}});
  ASSERT_TRUE(server.Started()) << S(server.Error());
  server.AddUser(QStringLiteral("ivanov"), 17, 1);
  auto client = server.Connect(QStringLiteral("ivanov"));
  TRawClient silent;
  ASSERT_TRUE(silent.Connect(QStringLiteral("127.0.0.1"), server.Port(), false));
  EXPECT_EQ(S(silent.FirstKind()), "bye");
  EXPECT_TRUE(silent.Reason.contains(QStringLiteral("приветствия"))) << S(silent.Reason);
  EXPECT_TRUE(silent.ClosedByServer());
  // The client that said hello, connected before it, lives on.
  EXPECT_EQ(TDevServer::Login(*client).Result, 1);
  EXPECT_EQ(client->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

}  // namespace
