// What one client may cost the stand-in server, seen from the client side over
// loopback: answers never exceed the protocol's frame limit, large values are
// paged or refused with a clear error, and the session stays usable.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QStringList>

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

}  // namespace
