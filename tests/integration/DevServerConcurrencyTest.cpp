// One session's long read does not stall the others: while a scheme load of one user is held
// inside its read (the server's test gate), another user's small read and small write are
// answered, and the load then answers with the state it read, its client kept alive by pings.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kModel = 1; // the generated town
constexpr int kPingMs = 50;

class DevServerConcurrencyTest : public ::testing::Test
{
protected:
    DevServerConcurrencyTest()
        : fServer(TDevServer::TOptions {kPingMs, {QStringLiteral("--generate-town"), QStringLiteral("3000")}})
    {}
    void SetUp() override { ASSERT_TRUE(fServer.Started()) << S(fServer.Error()); }
    void TearDown() override
    {
        if (fServer.Started())
            fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(false)});
    }

    int CountRows(const QString& where)
    {
        return fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1 AND %2")
                                   .arg(kModel)
                                   .arg(where))
            .value(0)
            .toInt();
    }

    // Posts one packet of the whole town's elements; the answer is taken later.
    static qint64 PostLoad(TSocketConnection& c)
    {
        int model = kModel, size = 15000, last = 0, kontur = 0;
        return c.PostCall(QStringLiteral("LoadSchem"),
            {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
    }

    // Waits (on the control connection) until that many background calls are held at the gate.
    void AwaitHeld(int count)
    {
        for (int tries = 0; tries < 100000; ++tries)
            if (fServer.Hook(QStringLiteral("Test_BackgroundWaiting")).ToInt() == count)
                return;
        FAIL() << "the load never reached the gate";
    }

    TDevServer fServer;
};

} // namespace

TEST_F(DevServerConcurrencyTest, AnotherSessionIsAnsweredWhileALoadReads)
{
    const int elements = CountRows(QStringLiteral("Tip NOT IN (5, 51)"));
    ASSERT_GT(elements, 1000);
    auto loader = fServer.Connect(QStringLiteral("engineer"));
    ASSERT_EQ(TDevServer::Login(*loader).Result, 1);
    auto writer = fServer.Connect(QStringLiteral("admin"));
    ASSERT_EQ(TDevServer::Login(*writer).Result, 1);

    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
    const qint64 load = PostLoad(*loader);
    AwaitHeld(1);

    // The loader's read is open and not answered; the other session reads …
    int models = 0, none = 0;
    writer->Call(QStringLiteral("DB_Objects"), {TArg::Ref(models), TArg::Ref(none), 0, QString(), QString(), TRemoteValue::Bool16(false), 0});
    EXPECT_GE(writer->OpenProvider(QStringLiteral("dspPotrSystem")).Rows.size(), 1);
    // … and writes: a new element, then its place through an apply.
    int id = -1, model = kModel;
    writer->Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, 6, 1});
    ASSERT_GT(id, 0);
    TClientDataSet ds(QStringLiteral("dspSchema"), writer.get());
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(1234.5);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Xo FROM scheme_rows WHERE Id = %1").arg(id)),
        QStringList {QStringLiteral("1234.5")})
        << "the write is committed while the load still reads";
    EXPECT_EQ(fServer.Hook(QStringLiteral("Test_BackgroundWaiting")).ToInt(), 1) << "the load is not answered yet";

    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(false)});
    loader->TakeCall(load, QStringLiteral("LoadSchem"));
    const TDataPacket rows = loader->OpenProvider(QStringLiteral("dspSchema"));
    EXPECT_EQ(rows.Rows.size(), elements) << "the load answers the state it read, without the new element";
    EXPECT_EQ(loader->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

// The answer of a load read in the background is the one the same read gives with nothing else
// going on: the same rows, in the same order, with the same values.
TEST_F(DevServerConcurrencyTest, ALoadAnswersTheSameRowsWhetherOrNotOthersWrite)
{
    auto loader = fServer.Connect(QStringLiteral("engineer"));
    ASSERT_EQ(TDevServer::Login(*loader).Result, 1);
    loader->TakeCall(PostLoad(*loader), QStringLiteral("LoadSchem"));
    const TDataPacket quiet = loader->OpenProvider(QStringLiteral("dspSchema"));

    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
    const qint64 load = PostLoad(*loader);
    AwaitHeld(1);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Xo = Xo + 1 WHERE IdObject = %1").arg(kModel)));
    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(false)});
    loader->TakeCall(load, QStringLiteral("LoadSchem"));
    const TDataPacket busy = loader->OpenProvider(QStringLiteral("dspSchema"));
    ASSERT_EQ(busy.Fields.size(), quiet.Fields.size());
    ASSERT_EQ(busy.Rows.size(), quiet.Rows.size());
    EXPECT_TRUE(busy.Rows == quiet.Rows) << "the rows read before the write, as one state";
}

// A session that goes while its load still reads is kept until the read is over; the server
// goes on serving the others.
TEST_F(DevServerConcurrencyTest, ASessionThatGoesDuringALoadLeavesTheServerServing)
{
    auto other = fServer.Connect(QStringLiteral("admin"));
    ASSERT_EQ(TDevServer::Login(*other).Result, 1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto loader = fServer.Connect(QStringLiteral("engineer"));
        ASSERT_EQ(TDevServer::Login(*loader).Result, 1);
        fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
        PostLoad(*loader);
        AwaitHeld(1);
        loader.reset(); // the connection closes with the load held
        EXPECT_EQ(other->Call(QStringLiteral("IamLive")).ToInt(), 1);
        fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(false)});
        AwaitHeld(0);
        EXPECT_EQ(other->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }
    // The user of the closed sessions logs in again: they are gone from the server.
    auto again = fServer.Connect(QStringLiteral("engineer"));
    EXPECT_EQ(TDevServer::Login(*again).Result, 1);
}
