// One session's long read or long copy does not stall the others: while a scheme load of one
// user is held inside its read (the server's test gate), another user's small read and small
// write are answered, and the load then answers with the state it read, its client kept alive by
// pings. A variant copy held between its steps stays unseen until it ends, then equals a copy
// made with nothing else going on; one that fails or whose server stops leaves nothing behind.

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
        return fServer
            .SqlRows(
                QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1 AND %2").arg(kModel).arg(where))
            .value(0)
            .toInt();
    }

    // Posts one packet of the whole town's elements; the answer is taken later.
    static qint64 PostLoad(TSocketConnection& c)
    {
        int model = kModel, size = 15000, last = 0, kontur = 0;
        return c.PostCall(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
    }

    // Posts a copy of the whole town into a new variant; the answer is taken later.
    static qint64 PostCopy(TSocketConnection& c, const QString& name)
    {
        int parent = kModel, kontur = -1;
        QString networks = QStringLiteral("1,2,3");
        return c.PostCall(QStringLiteral("MakeNewObjectByKontur"),
            {TArg::Ref(parent), name, 0, QString(), 0, TArg::Ref(kontur), TRemoteValue::Bool16(false), 1,
                TArg::Ref(networks)});
    }

    // The captions of the models the session lists.
    static QStringList ListedModels(TSocketConnection& c)
    {
        int models = 0, none = 0;
        c.Call(QStringLiteral("DB_Objects"),
            {TArg::Ref(models), TArg::Ref(none), 0, QString(), QString(), TRemoteValue::Bool16(false), 0});
        TClientDataSet ds(QStringLiteral("dspPotrSystem"), &c);
        ds.Open();
        QStringList captions;
        for (ds.First(); !ds.Eof(); ds.Next())
            captions.append(ds.FieldByName(QStringLiteral("Caption"))->AsString());
        return captions;
    }

    // A new element in the town, placed through an apply; false when a step failed.
    bool WriteElement(TSocketConnection& c, double x)
    {
        int id = -1, model = kModel;
        c.Call(QStringLiteral("DoQuery"), {TArg::Ref(id), TArg::Ref(model), 1, 6, 1});
        if (id <= 0)
            return false;
        TClientDataSet ds(QStringLiteral("dspSchema"), &c);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(x);
        ds.Post();
        return ds.ApplyUpdates(-1) == 0 &&
            fServer.SqlRows(QStringLiteral("SELECT Xo FROM scheme_rows WHERE Id = %1").arg(id)) ==
            QStringList {QString::number(x)};
    }

    // What a variant holds, its own ids replaced by their places in it, so that two copies of
    // one model compare equal: every scheme row's columns in id order, with the rows and
    // contours it refers to by place, and how many parameter rows, texts, contours and layers
    // it has.
    static QStringList VariantContent(const TDevServer& server, int variant)
    {
        static const QStringList kRefs = {
            QStringLiteral("Nusel"), QStringLiteral("Kusel"), QStringLiteral("UNusel"), QStringLiteral("UKusel")};
        QStringList cols;
        for (const QString& c : server.SqlRows(QStringLiteral("SELECT name FROM pragma_table_info('scheme_rows')"))) {
            if (c == QLatin1String("Id") || c == QLatin1String("IdObject") || c == QLatin1String("IdKontur") ||
                c == QLatin1String("Cod") || kRefs.contains(c))
                continue;
            cols.append(QStringLiteral("quote(r.\"%1\")").arg(c));
        }
        QString joins;
        for (const QString& ref : kRefs) {
            cols.append(QStringLiteral("CASE WHEN r.%1 < 0 THEN -p%1.n ELSE COALESCE(p%1.n, 0) END").arg(ref));
            joins += QStringLiteral(" LEFT JOIN p p%1 ON p%1.Id = abs(r.%1)").arg(ref);
        }
        cols.append(QStringLiteral("CASE WHEN r.Tip IN (5, 51) THEN pc.n ELSE r.Cod END"));
        joins += QStringLiteral(" LEFT JOIN p pc ON r.Tip IN (5, 51) AND pc.Id = CAST(r.Cod AS INTEGER)");
        cols.append(QStringLiteral("COALESCE(k.n, r.IdKontur)"));
        joins += QStringLiteral(" LEFT JOIN k ON k.Id = r.IdKontur");
        QStringList content = server.SqlRows(QStringLiteral(
            "WITH p AS (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) AS n FROM scheme_rows WHERE IdObject = "
            "%1), k AS (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) AS n FROM konturs WHERE IdObject = %1) "
            "SELECT %2 FROM scheme_rows r%3 WHERE r.IdObject = %1 ORDER BY r.Id")
                                                 .arg(variant)
                                                 .arg(cols.join(QStringLiteral(", ")), joins));
        const QString rowsOf = QStringLiteral("(SELECT Id FROM scheme_rows WHERE IdObject = %1)").arg(variant);
        const QList<QPair<QString, QString>> counts = {
            {QStringLiteral("section_params"), QStringLiteral("IdSection IN ") + rowsOf},
            {QStringLiteral("valve_params"), QStringLiteral("IdValve IN ") + rowsOf},
            {QStringLiteral("kanal_pipes"), QStringLiteral("IdKanal IN ") + rowsOf},
            {QStringLiteral("texts"), QStringLiteral("IdObject = %1").arg(variant)},
            {QStringLiteral("konturs"), QStringLiteral("IdObject = %1").arg(variant)},
            {QStringLiteral("layers"), QStringLiteral("IdObject = %1").arg(variant)}};
        for (const auto& [table, where] : counts)
            content += server.SqlRows(QStringLiteral("SELECT '%1', count(*) FROM %1 WHERE %2").arg(table, where));
        return content;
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
    writer->Call(QStringLiteral("DB_Objects"),
        {TArg::Ref(models), TArg::Ref(none), 0, QString(), QString(), TRemoteValue::Bool16(false), 0});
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

// The packets of a load, each asked for after the last row of the one before, are read ahead
// by the server while the client takes the last; they are the packets the same calls answer
// when asked for in another order, where no read ahead fits: the same rows, values and order.
TEST_F(DevServerConcurrencyTest, PacketsReadAheadEqualPacketsReadWhenAskedFor)
{
    auto loader = fServer.Connect(QStringLiteral("engineer"));
    ASSERT_EQ(TDevServer::Login(*loader).Result, 1);
    // The whole town (kind 0, about 8 000 rows) in packets of 100, the 112 rows of one kind in
    // packets of 10: each read needs several packets.
    const auto packet = [&](int kind, int last) {
        int model = kModel, size = kind == 0 ? 100 : 10, from = last, kontur = 0;
        loader->Call(QStringLiteral("LoadSchem"),
            {TArg::Ref(model), kind, TArg::Ref(size), TArg::Ref(from), TArg::Ref(kontur), 0});
        return loader->OpenProvider(QStringLiteral("dspSchema"));
    };
    for (const int kind : {0, 5, 51}) {
        SCOPED_TRACE(kind);
        // In order: each packet after the last row of the one before.
        QList<int> starts = {0};
        QList<TDataPacket> inOrder;
        for (;;) {
            const TDataPacket p = packet(kind, starts.last());
            if (p.Rows.isEmpty())
                break;
            inOrder.append(p);
            starts.append(p.Rows.last().value(p.FieldIndex(QStringLiteral("Id"))).toInt());
        }
        ASSERT_GT(inOrder.size(), 2) << "the town must need several packets";
        // Backwards: the packet read ahead is never the one asked for.
        for (int i = int(inOrder.size()) - 1; i >= 0; --i) {
            const TDataPacket p = packet(kind, starts[i]);
            ASSERT_EQ(p.Fields.size(), inOrder[i].Fields.size());
            EXPECT_TRUE(p.Rows == inOrder[i].Rows) << "packet " << i;
        }
    }
}

// After a load's elements the server reads ahead what the client asks for next: the first
// packet of each label kind, the valve marks of the pipes' ends and the pipes of the channel
// sections, each asked for as the loader asks, the texts asked for between the last two. Taken
// from those reads, the answers are those of the same calls where nothing was read ahead.
TEST_F(DevServerConcurrencyTest, TheKindsAfterTheElementsAreReadAheadAndAnswerAsWhenAskedAlone)
{
    const auto kind = [](int kind) {
        return [kind](TSocketConnection& c) {
            int model = kModel, size = kind == 15 ? 0 : 15000, last = 0, kontur = 0;
            c.Call(QStringLiteral("LoadSchem"),
                {TArg::Ref(model), kind, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
            return c.OpenProvider(QStringLiteral("dspSchema"));
        };
    };
    const auto texts = [](TSocketConnection& c) {
        int network = 0;
        c.Call(QStringLiteral("EditTxt"), {0, TArg::Ref(network), 0});
        return c.OpenProvider(QStringLiteral("dspPotrInfo"));
    };
    const auto links = [](TSocketConnection& c) {
        int kontur = 0;
        c.Call(QStringLiteral("GetUchParams"), {0, TArg::Ref(kontur), 0, 0, 0, 0, 0, 0, QString(), 15});
        return c.OpenProvider(QStringLiteral("dspDop"));
    };
    const struct
    {
        const char* what;
        std::function<TDataPacket(TSocketConnection&)> ask;
        bool readAhead;
    } following[] = {{"pipe labels", kind(5), true}, {"section labels", kind(51), true}, {"valves", kind(15), true},
        {"texts", texts, false}, {"channel sections' pipes", links, true}};
    const auto open = [&] {
        auto c = fServer.Connect(QStringLiteral("engineer"));
        EXPECT_EQ(TDevServer::Login(*c).Result, 1);
        return c;
    };
    QList<TDataPacket> alone;
    for (const auto& f : following) {
        alone.append(f.ask(*open()));
        ASSERT_FALSE(alone.last().Rows.isEmpty()) << f.what;
    }

    auto loader = open();
    ASSERT_FALSE(kind(0)(*loader).Rows.isEmpty());
    const auto count = [&](bool waiting) {
        return fServer.Hook(QStringLiteral("Test_ReadAheads"), {TRemoteValue::Bool16(waiting)}).ToInt();
    };
    // The empty packet after the elements and the calls that follow them.
    const int reads =
        1 + int(std::count_if(std::begin(following), std::end(following), [](const auto& f) { return f.readAhead; }));
    bool readAhead = false;
    for (int tries = 0; tries < 100000 && !readAhead; ++tries)
        readAhead = count(false) == 0 && count(true) == reads;
    ASSERT_TRUE(readAhead) << "the calls after the elements were not read ahead";
    const auto taken = [&] { return fServer.Hook(QStringLiteral("Test_ReadAheadsTaken")).ToInt(); };
    for (int i = 0; i < int(std::size(following)); ++i) {
        SCOPED_TRACE(following[i].what);
        const int before = taken();
        const TDataPacket p = following[i].ask(*loader);
        EXPECT_EQ(taken() - before, following[i].readAhead ? 1 : 0);
        ASSERT_EQ(p.Fields.size(), alone[i].Fields.size());
        EXPECT_TRUE(p.Rows == alone[i].Rows);
    }
    EXPECT_EQ(count(true), 0) << "each was taken as it was asked for";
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

// While one session's copy of the whole town is held between its steps, another session lists
// the models without the half-made variant and writes an element; the copy then answers with a
// variant equal to one made with nothing else going on, without the element written meanwhile.
TEST_F(DevServerConcurrencyTest, AnotherSessionIsAnsweredWhileACopyWrites)
{
    auto copier = fServer.Connect(QStringLiteral("engineer"));
    ASSERT_EQ(TDevServer::Login(*copier).Result, 1);
    auto other = fServer.Connect(QStringLiteral("admin"));
    ASSERT_EQ(TDevServer::Login(*other).Result, 1);
    const int quiet =
        copier->TakeCall(PostCopy(*copier, QStringLiteral("Тихая копия")), QStringLiteral("MakeNewObjectByKontur"))
            .ToInt();
    ASSERT_GT(quiet, 0);
    const QStringList expected = VariantContent(fServer, quiet);
    ASSERT_GT(expected.size(), 2000);

    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
    const qint64 copy = PostCopy(*copier, QStringLiteral("Копия под нагрузкой"));
    AwaitHeld(1);
    const QStringList made = fServer.SqlRows(QStringLiteral("SELECT Id FROM models WHERE Making = 1"));
    ASSERT_EQ(made.size(), 1) << "the copy is half made";
    EXPECT_GT(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1").arg(made[0]))
                  .value(0)
                  .toInt(),
        0);

    const QStringList listed = ListedModels(*other);
    EXPECT_TRUE(listed.contains(QStringLiteral("Тихая копия")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Копия под нагрузкой"))) << "the half-made variant is not listed";
    int kontur = 0, parent = 0, role = 0, half = made[0].toInt();
    EXPECT_THROW(other->Call(QStringLiteral("Konturs"),
                     {TArg::Ref(half), TArg::Ref(kontur), TArg::Ref(parent), QString(), TArg::Ref(role), 0, 0}),
        EServerError)
        << "nor open to any call";
    EXPECT_TRUE(WriteElement(*other, 4321.5)) << "a write is committed while the copy is held";
    EXPECT_EQ(fServer.Hook(QStringLiteral("Test_BackgroundWaiting")).ToInt(), 1) << "the copy is not answered yet";

    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(false)});
    const int variant = copier->TakeCall(copy, QStringLiteral("MakeNewObjectByKontur")).ToInt();
    EXPECT_EQ(variant, half);
    EXPECT_TRUE(VariantContent(fServer, variant) == expected) << "the same rows as the quiet copy";
    EXPECT_TRUE(ListedModels(*other).contains(QStringLiteral("Копия под нагрузкой")));
    EXPECT_EQ(copier->Call(QStringLiteral("IamLive")).ToInt(), 1);
}

// A copy that fails between its steps answers the error and leaves no variant and no rows.
TEST_F(DevServerConcurrencyTest, AFailedCopyLeavesNoVariant)
{
    auto copier = fServer.Connect(QStringLiteral("admin"));
    ASSERT_EQ(TDevServer::Login(*copier).Result, 1);
    const QStringList before = fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows"));
    fServer.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
    const qint64 copy = PostCopy(*copier, QStringLiteral("Прерванная копия"));
    AwaitHeld(1);
    ASSERT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM models WHERE Making = 1")),
        QStringList {QStringLiteral("1")});
    fServer.Hook(QStringLiteral("Test_FailHeld"));
    EXPECT_THROW(copier->TakeCall(copy, QStringLiteral("MakeNewObjectByKontur")), EServerError);
    EXPECT_EQ(fServer.SqlRows(
                  QStringLiteral("SELECT count(*) FROM models WHERE Caption = 'Прерванная копия' OR Making <> 0")),
        QStringList {QStringLiteral("0")});
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows")), before);
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT count(*) FROM konturs WHERE IdObject NOT IN (SELECT Id FROM models)")),
        QStringList {QStringLiteral("0")});
    EXPECT_FALSE(ListedModels(*copier).contains(QStringLiteral("Прерванная копия")));
    // The name is free again.
    EXPECT_GT(
        copier->TakeCall(PostCopy(*copier, QStringLiteral("Прерванная копия")), QStringLiteral("MakeNewObjectByKontur"))
            .ToInt(),
        0);
}

// A server killed in the middle of a copy leaves a half-made variant in its file; the next start
// removes it with its rows.
TEST_F(DevServerConcurrencyTest, ACopyCutShortByAStoppedServerIsGoneAtTheNextStart)
{
    int half = 0;
    QStringList rowsBefore;
    {
        TDevServer killed(TDevServer::TOptions {kPingMs, {QStringLiteral("--generate-town"), QStringLiteral("3000")}});
        ASSERT_TRUE(killed.Started()) << S(killed.Error());
        rowsBefore = killed.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows"));
        auto copier = killed.Connect(QStringLiteral("admin"));
        ASSERT_EQ(TDevServer::Login(*copier).Result, 1);
        killed.Hook(QStringLiteral("Test_HoldBackground"), {TRemoteValue::Bool16(true)});
        PostCopy(*copier, QStringLiteral("Копия до остановки"));
        for (int tries = 0; tries < 100000 && killed.Hook(QStringLiteral("Test_BackgroundWaiting")).ToInt() != 1;
             ++tries) {}
        ASSERT_EQ(killed.Hook(QStringLiteral("Test_BackgroundWaiting")).ToInt(), 1);
        ASSERT_TRUE(killed.Kill());
        copier.reset();
        half = killed.SqlRows(QStringLiteral("SELECT Id FROM models WHERE Making = 1")).value(0).toInt();
        ASSERT_GT(half, 0) << "the file holds the half-made variant";
        ASSERT_GT(killed.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1").arg(half))
                      .value(0)
                      .toInt(),
            0);
        TDevServer next(TDevServer::TOptions {kPingMs, {}}, killed.DbPath());
        ASSERT_TRUE(next.Started()) << S(next.Error());
        EXPECT_EQ(next.SqlRows(QStringLiteral("SELECT count(*) FROM models WHERE Id = %1 OR Making <> 0").arg(half)),
            QStringList {QStringLiteral("0")});
        EXPECT_EQ(next.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows")), rowsBefore);
        EXPECT_EQ(next.SqlRows(QStringLiteral("SELECT count(*) FROM konturs WHERE IdObject = %1").arg(half)),
            QStringList {QStringLiteral("0")});
    }
}
