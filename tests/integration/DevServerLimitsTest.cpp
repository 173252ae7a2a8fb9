// What one client may cost the stand-in server, seen from the client side over
// loopback: answers never exceed the protocol's frame limit, large values are
// paged or refused with a clear error, and the session stays usable.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kModel = 1; // the generated town

class DevServerLimitsTest : public ::testing::Test
{
protected:
    DevServerLimitsTest()
        : fServer(TDevServer::TOptions {5000, {QStringLiteral("--generate-town"), QStringLiteral("20")}})
    {}
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fClient = fServer.Connect(QStringLiteral("admin"));
        ASSERT_EQ(TDevServer::Login(*fClient).Result, 1);
    }

    // Scheme rows with vertex lists of that many bytes, written behind the server's back; their ids.
    QStringList AddBigRows(int count, int bytes)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, XY, XYCount, IdKontur) "
                                                   "VALUES (%1, 6, zeroblob(%2), 0, 1)")
                                        .arg(kModel)
                                        .arg(bytes)));
        return fServer.SqlRows(
            QStringLiteral("SELECT Id FROM scheme_rows WHERE length(XY) = %1 ORDER BY Id").arg(bytes));
    }

    TDevServer fServer;
    std::unique_ptr<TSocketConnection> fClient;
};

TEST_F(DevServerLimitsTest, LargeVertexListsArePagedByBytes)
{
    const QStringList big = AddBigRows(6, 20 * 1024 * 1024);
    ASSERT_EQ(big.size(), 6);
    const QStringList all = fServer.SqlRows(
        QStringLiteral("SELECT count(*) FROM scheme_rows WHERE IdObject = %1 AND Tip NOT IN (5, 51)").arg(kModel));
    ASSERT_EQ(all.size(), 1);

    int last = 0, packets = 0, rows = 0;
    for (int guard = 0; guard < 100; ++guard) {
        int model = kModel, size = 15000, kontur = 0;
        fClient->Call(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
        const TDataPacket p = fClient->OpenProvider(QStringLiteral("dspSchema"));
        if (p.Rows.isEmpty())
            break;
        ++packets;
        rows += p.Rows.size();
        last = p.Rows.last().value(p.FieldIndex(QStringLiteral("Id"))).toInt();
    }
    EXPECT_EQ(rows, all[0].toInt()) << "every row once";
    EXPECT_GE(packets, 6 * 20 / 64 + 1) << "the vertex lists do not fit in one frame";
}

TEST_F(DevServerLimitsTest, AnAnswerAboveTheFrameLimitBecomesAnError)
{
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

TEST_F(DevServerLimitsTest, ABlobAboveTheStatedSizeIsRefusedAtApply)
{
    constexpr int kLimit = 16 * 1024 * 1024;
    const struct
    {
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
            EXPECT_TRUE(ds.LastApplyErrors()[0].Message.contains(QStringLiteral("XY")))
                << S(ds.LastApplyErrors()[0].Message);
            EXPECT_TRUE(ds.LastApplyErrors()[0].Message.contains(QString::number(kLimit)))
                << S(ds.LastApplyErrors()[0].Message);
        }
        EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT length(XY) FROM scheme_rows WHERE Id = %1").arg(id)).value(0),
            tc.stored ? QString::number(tc.bytes) : QString());
    }
}

// ---------------------------------------------------------------------------
// Connections: caps in all and per address, hello within its time

QByteArray Hello(const QString& user)
{
    QCborMap hello;
    hello.insert(QStringLiteral("k"), QStringLiteral("hello"));
    hello.insert(QStringLiteral("proto"), 1);
    hello.insert(QStringLiteral("client"), QStringLiteral("1.0.0"));
    hello.insert(QStringLiteral("user"), user);
    hello.insert(QStringLiteral("server"), QStringLiteral("VDserver.vdRDM"));
    hello.insert(QStringLiteral("guid"), TDevServer::kServerGuid);
    return EncodeFrame(hello);
}

// A raw connection from a loopback address of its own choice.
struct TRawClient
{
    QTcpSocket Socket;
    QByteArray Got;

    bool Connect(const QString& from, int port, bool hello)
    {
        if (!Socket.bind(QHostAddress(from)))
            return false;
        Socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (!Socket.waitForConnected(5000))
            return false;
        if (hello)
            Socket.write(Hello(QStringLiteral("raw")));
        return Socket.flush() || !hello;
    }
    // The kind of the first frame the server sends (empty when it closes without one).
    QString FirstKind()
    {
        TFrameReader reader;
        for (int i = 0; i < 100; ++i) {
            reader.Append(Socket.readAll());
            QCborMap f;
            QString err;
            if (reader.Next(f, err) == TFrameReader::Status::Frame) {
                Reason = f.value(QStringLiteral("reason")).toString();
                Error = f.value(QStringLiteral("e")).toString();
                return f.value(QStringLiteral("k")).toString();
            }
            if (Socket.state() != QAbstractSocket::ConnectedState && Socket.bytesAvailable() == 0)
                return {};
            Socket.waitForReadyRead(1000);
        }
        return {};
    }
    bool ClosedByServer()
    {
        return Socket.state() == QAbstractSocket::UnconnectedState || Socket.waitForDisconnected(30000);
    }
    QString Reason;
    QString Error;
};

TEST(DevServerConnectionsTest, ConnectionsOverTheCapsAreRefusedWithTheReason)
{
    const struct
    {
        const char* what;
        int total, perAddress;
        const char* refusedFrom; // the third connection's address; the first two come from 127.0.0.1
        const char* reason;
    } cases[] = {
        {"per address", 10, 2, "127.0.0.1", "С адреса 127.0.0.1"},
        {"in all", 2, 10, "127.0.0.2", "Сервер перегружен"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        TDevServer server(TDevServer::TOptions {5000,
            {QStringLiteral("--max-connections"), QString::number(tc.total), QStringLiteral("--max-per-address"),
                QString::number(tc.perAddress)}});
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

TEST(DevServerConnectionsTest, AConnectionWithoutHelloIsClosed)
{
    TDevServer server(TDevServer::TOptions {5000, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("50")}});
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

// ---------------------------------------------------------------------------
// Descriptors: what dropped connections held is given back, and a server out of descriptors
// waits idle instead of trying to accept again and again. The clients here are made with the
// system's own calls, so that the test's event loop plays no part between their steps; the
// server's descriptors and processor time are read from /proc.

// A connection from a loopback address of its own choice; -1 when it could not be made.
// Without waiting, the connect goes on in the background and the socket is returned at once.
int RawConnect(const char* from, int port, bool wait = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &a.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<quint16>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && (wait || errno != EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Closes with a reset rather than a farewell.
void CloseWithReset(int fd)
{
    const linger now {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

int DescriptorsOf(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Waits (at most 20 s) until the process holds at most `count` descriptors, or at least
// `count` when `atLeast`; what it holds then.
int AwaitDescriptors(qint64 pid, int count, bool atLeast = false)
{
    int now = DescriptorsOf(pid);
    for (int tries = 0; tries < 400 && (atLeast ? now < count : now > count); ++tries) {
        QThread::msleep(50);
        now = DescriptorsOf(pid);
    }
    return now;
}

// The processor time the process has used, in seconds.
double ProcessorSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's name (in parentheses): utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12
        ? double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK))
        : -1;
}

QByteArray IamLive(int id)
{
    QCborMap call;
    call.insert(QStringLiteral("k"), QStringLiteral("call"));
    call.insert(QStringLiteral("id"), id);
    call.insert(QStringLiteral("m"), QStringLiteral("IamLive"));
    call.insert(QStringLiteral("a"), QCborArray());
    return EncodeFrame(call);
}

// Whatever came before on the same server (a sender of its hello a byte at a time, two hundred
// connections at once from four addresses, each with a hello and two calls), a hundred
// connections that go, every second one with a reset, half-way through a call give their
// descriptors back; over and over, as the checks of a resource watch would run them.
TEST(DevServerConnectionsTest, DroppedConnectionsGiveTheirDescriptorsBackWhateverCameBefore)
{
    // The hello's time-out is longer than the wait below: a connection the server never read
    // from keeps its descriptor through the wait instead of being closed by the time-out.
    TDevServer server(TDevServer::TOptions {5000, {QStringLiteral("--hello-timeout-ms"), QStringLiteral("60000")}});
    ASSERT_TRUE(server.Started()) << S(server.Error());
    const qint64 pid = server.ProcessId();
    const int idle = DescriptorsOf(pid);
    const QByteArray hello = Hello(QStringLiteral("raw"));
    QByteArray halfCall(4, '\0');
    qToBigEndian<quint32>(1024, halfCall.data());
    halfCall += QByteArray(508, '\xa0');
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> stop = false;
        std::thread slow([&] {
            const int fd = RawConnect("127.0.0.1", server.Port());
            for (qsizetype i = 0; fd >= 0 && i < hello.size() && !stop; ++i) {
                if (!SendAll(fd, hello.mid(i, 1)))
                    break;
                QThread::msleep(100);
            }
            if (fd >= 0)
                ::close(fd);
        });
        std::vector<int> many;
        for (int i = 0; i < 200; ++i) {
            const QByteArray from = QStringLiteral("127.0.0.%1").arg(1 + i % 4).toLatin1();
            const int fd = RawConnect(from.constData(), server.Port());
            ASSERT_GE(fd, 0) << i;
            EXPECT_TRUE(SendAll(fd, hello + IamLive(1) + IamLive(2)));
            many.push_back(fd);
        }
        for (int fd : many)
            ::close(fd);
        std::vector<int> dropped;
        for (int i = 0; i < 100; ++i) {
            const int fd = RawConnect("127.0.0.1", server.Port());
            ASSERT_GE(fd, 0) << i;
            EXPECT_TRUE(SendAll(fd, hello + halfCall));
            dropped.push_back(fd);
        }
        for (size_t i = 0; i < dropped.size(); ++i)
            if (i % 2)
                CloseWithReset(dropped[i]);
            else
                ::close(dropped[i]);
        stop = true;
        slow.join();
        EXPECT_EQ(AwaitDescriptors(pid, idle), idle);
    }
}

// With its descriptors limited to 256 and three hundred idle connections from one address
// (no cap per address in the way), the server does not spin on the connection that waits from
// another address: it refuses what it has no room for and otherwise waits, nearly idle; once
// the idle ones go it serves again. Twenty times over on one server.
TEST(DevServerConnectionsTest, OutOfDescriptorsTheServerWaitsIdleAndServesAgain)
{
    TDevServer server(TDevServer::TOptions {5000, {QStringLiteral("--max-per-address"), QStringLiteral("1000")}});
    ASSERT_TRUE(server.Started()) << S(server.Error());
    const qint64 pid = server.ProcessId();
    const rlimit limit {256, 256};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &limit, nullptr), 0);
    const int idle = DescriptorsOf(pid);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> held;
        for (int i = 0; i < 300; ++i) {
            const int fd = RawConnect("127.0.0.1", server.Port(), false);
            ASSERT_GE(fd, 0) << i;
            held.push_back(fd);
            if (i % 25 == 24)
                QThread::msleep(100); // the server takes them as fast as it can, not faster
        }
        const int other = RawConnect("127.0.0.2", server.Port(), false);
        ASSERT_GE(other, 0);
        // The server takes connections until little is left of its 256 descriptors.
        EXPECT_GE(AwaitDescriptors(pid, 215, true), 215);
        const double before = ProcessorSeconds(pid);
        QElapsedTimer wall;
        wall.start();
        QThread::msleep(700);
        const double share = (ProcessorSeconds(pid) - before) / (double(wall.elapsed()) / 1000.0);
        EXPECT_LT(share, 0.25) << "of a core, while nothing but waiting connections is there";
        for (int fd : held)
            ::close(fd);
        ::close(other);
        EXPECT_EQ(AwaitDescriptors(pid, idle), idle);
        TRawClient again;
        ASSERT_TRUE(again.Connect(QStringLiteral("127.0.0.2"), server.Port(), true));
        EXPECT_EQ(S(again.FirstKind()), "hello");
    }
}

// ---------------------------------------------------------------------------
// Memory: values per frame, arguments, rows, unsent answers, the call log

QByteArray Frame(const QByteArray& payload)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), b.data());
    return b + payload;
}

// The head of a CBOR array of n items.
QByteArray ArrayHead(quint32 n)
{
    QByteArray b(1, '\x9a');
    b.resize(5);
    qToBigEndian<quint32>(n, b.data() + 1);
    return b;
}

// A call frame of IamLive whose "a" member is the given CBOR.
QByteArray CallWithArgs(const QByteArray& args)
{
    QCborMap head;
    head.insert(QStringLiteral("k"), QStringLiteral("call"));
    head.insert(QStringLiteral("id"), 1);
    head.insert(QStringLiteral("m"), QStringLiteral("IamLive"));
    QByteArray map = head.toCborValue().toCbor();
    map[0] = static_cast<char>(0xa4); // the same map with a fourth member
    return Frame(map + QCborValue(QStringLiteral("a")).toCbor() + args);
}

TEST_F(DevServerLimitsTest, FramesThatWouldCostFarMoreThanTheirSizeAreRefused)
{
    QByteArray many = ArrayHead(2000000);
    for (int i = 0; i < 2000000; ++i)
        many += QByteArray::fromHex("820100"); // [1, 0]
    const struct
    {
        const char* what;
        QByteArray frame;
        const char* reason; // in the bye; empty: an error answer and the session goes on
    } cases[] = {
        {"an array announcing more than the frame holds", CallWithArgs(ArrayHead(0x7fffffff)), "объявлено"},
        {"millions of small values", CallWithArgs(many), "значений"},
        {"too many arguments", QByteArray(), ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        TRawClient raw;
        ASSERT_TRUE(raw.Connect(QStringLiteral("127.0.0.1"), fServer.Port(), true));
        ASSERT_EQ(S(raw.FirstKind()), "hello");
        if (tc.frame.isEmpty()) {
            QCborArray args;
            for (int i = 0; i < 65; ++i)
                args.append(QCborArray {1, i});
            raw.Socket.write(CallWithArgs(QCborValue(args).toCbor()));
            EXPECT_EQ(S(raw.FirstKind()), "result");
            EXPECT_TRUE(raw.Error.contains(QStringLiteral("больше 64 аргументов"))) << S(raw.Error);
            EXPECT_EQ(raw.Socket.state(), QAbstractSocket::ConnectedState);
            continue;
        }
        raw.Socket.write(tc.frame);
        EXPECT_EQ(S(raw.FirstKind()), "bye");
        EXPECT_TRUE(raw.Reason.contains(QString::fromUtf8(tc.reason))) << S(raw.Reason);
        EXPECT_TRUE(raw.ClosedByServer());
    }
    EXPECT_EQ(fClient->Call(QStringLiteral("IamLive")).ToInt(), 1) << "everybody else is served";
}

TEST_F(DevServerLimitsTest, AnApplyOfTooManyRowsIsRefusedWhole)
{
    const struct
    {
        int rows;
        const char* error;
    } cases[] = {{50000, "только для чтения"}, {50001, "не более 50000"}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.rows);
        int model = kModel, kontur = 0;
        fClient->Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), 10, 0, 0, TArg::Ref(kontur), 0});
        TClientDataSet ds(QStringLiteral("dspSchema"), fClient.get());
        ds.Open();
        for (int i = 0; i < tc.rows; ++i) {
            ds.Append();
            ds.FieldByName(QStringLiteral("elTip"))->SetAsInteger(i);
            ds.Post();
        }
        try {
            ds.ApplyUpdates(-1);
            ADD_FAILURE() << "applied";
        } catch (const EServerError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(tc.error))) << S(e.Message());
        }
        EXPECT_EQ(fClient->Call(QStringLiteral("IamLive")).ToInt(), 1);
    }
}

// A client that sends requests and never reads its answers is not read either
// until it takes them; then it is served to the end.
TEST_F(DevServerLimitsTest, AClientThatDoesNotReadIsNotServedFurther)
{
    const QStringList big = AddBigRows(1, 1536 * 1024);
    ASSERT_EQ(big.size(), 1);
    fServer.AddUser(QStringLiteral("raw"), 40, 1);
    auto call = [](int id, const QString& method, const QCborArray& args, const QCborArray& byRef = {}) {
        QCborMap f;
        f.insert(QStringLiteral("k"), QStringLiteral("call"));
        f.insert(QStringLiteral("id"), id);
        f.insert(QStringLiteral("m"), method);
        f.insert(QStringLiteral("a"), args);
        if (!byRef.isEmpty())
            f.insert(QStringLiteral("r"), byRef);
        return EncodeFrame(f);
    };
    QByteArray requests = call(1, QStringLiteral("Login"),
        {QCborArray {2, QStringLiteral("vedomir")}, QCborArray {1, 48}, QCborArray {1, 48}, QCborArray {1, 0},
            QCborArray {1, 0}, QCborArray {3, false}, QCborArray {3, false}, QCborArray {3, false}, QCborArray {1, 0},
            QCborArray {1, 1}, QCborArray {1, 1}},
        {3, 4, 5, 6, 7, 8});
    constexpr int kRequests = 40;
    for (int i = 0; i < kRequests; ++i) {
        requests += call(10 + 2 * i, QStringLiteral("LoadInfo"),
            {QCborArray {2, QStringLiteral("(%1)").arg(big[0])}, QCborArray {1, 0}});
        QCborMap open;
        open.insert(QStringLiteral("k"), QStringLiteral("open"));
        open.insert(QStringLiteral("id"), 11 + 2 * i);
        open.insert(QStringLiteral("p"), QStringLiteral("dspDop"));
        requests += EncodeFrame(open);
    }
    TRawClient raw;
    raw.Socket.setReadBufferSize(64 * 1024); // what it does not read stays with the system
    ASSERT_TRUE(raw.Connect(QStringLiteral("127.0.0.1"), fServer.Port(), true));
    ASSERT_EQ(S(raw.FirstKind()), "hello");
    raw.Socket.write(requests);
    raw.Socket.flush();
    auto taken = [&] { return fServer.CallLog(QStringLiteral("raw")).count(QStringLiteral("LoadInfo")); };

    // Asked many times, the server has not taken every request.
    int before = 0;
    for (int i = 0; i < 100 && before < kRequests; ++i)
        before = taken();
    EXPECT_LT(before, kRequests);

    // Once the client reads, every answer comes.
    TFrameReader reader;
    int rows = 0;
    for (int i = 0; i < 100000 && rows < kRequests; ++i) {
        if (!raw.Socket.waitForReadyRead(1000) && raw.Socket.state() != QAbstractSocket::ConnectedState)
            break;
        reader.Append(raw.Socket.readAll());
        QCborMap f;
        QString err;
        while (reader.Next(f, err) == TFrameReader::Status::Frame)
            rows += f.value(QStringLiteral("k")).toString() == QLatin1String("rows");
    }
    EXPECT_EQ(rows, kRequests);
    EXPECT_EQ(taken(), kRequests);
}

TEST_F(DevServerLimitsTest, TheCallLogKeepsTheLastThousandCalls)
{
    for (int i = 0; i < 1100; ++i)
        fClient->Call(QStringLiteral("IamLive"));
    fClient->Call(QStringLiteral("GetMyAccRules"), {1});
    const QStringList log = fServer.CallLog(QStringLiteral("admin")).split(QLatin1Char(','));
    EXPECT_EQ(log.size(), 1000);
    EXPECT_EQ(S(log.value(998)), "IamLive");
    EXPECT_EQ(S(log.value(999)), "GetMyAccRules");
}

} // namespace
