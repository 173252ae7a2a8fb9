// Who the user is, over loopback against the stand-in server: started as it runs beyond this
// machine (--require-credentials), a hello counts only with its user's secret; the secret is
// kept as a password hash; an unproven hello cannot lock the real user out; test controls are
// refused on an address beyond loopback.

#include "ClientStart.h"
#include "DevServer.h"
#include "MemorySecretStore.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/SecretStore.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

const QString kUser = QStringLiteral("ivanov");
const QString kSecret = QStringLiteral("Сосна-42 липа");
const QString kRefused = QStringLiteral("не подтверждён");

class DevServerCredentialsTest : public ::testing::Test
{
protected:
    DevServerCredentialsTest()
        : fServer(TDevServer::TOptions {5000, {QStringLiteral("--require-credentials")}},
              {{TDevServer::kControlUser, QStringLiteral("контроль")}, {kUser, kSecret}})
    {}

    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(kUser, 17, 2);
    }

    // A connection of the user with the secret given (none: empty); the refusal of its hello,
    // empty when it was admitted and logged in.
    QString Hello(const QString& secret, std::unique_ptr<TSocketConnection>* kept = nullptr, int login = 1)
    {
        auto c = fServer.NewConnection(kUser);
        c->Credential = secret;
        try {
            c->Open();
        } catch (const EConnectionError& e) {
            return e.Message();
        }
        EXPECT_EQ(TDevServer::Login(*c).Result, login);
        if (kept)
            *kept = std::move(c);
        return {};
    }

    TDevServer fServer;
};

} // namespace

TEST_F(DevServerCredentialsTest, OnlyTheRightSecretAdmitsTheUser)
{
    const struct
    {
        const char* what;
        QString secret;
        bool admitted;
    } cases[] = {
        {"right secret", kSecret, true},
        {"wrong secret", QStringLiteral("Сосна-43 липа"), false},
        {"another user's secret", QStringLiteral("контроль"), false},
        {"no secret", QString(), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        const QString refusal = Hello(tc.secret);
        if (tc.admitted)
            EXPECT_EQ(S(refusal), "");
        else
            EXPECT_TRUE(refusal.contains(kRefused)) << S(refusal);
    }
}

TEST_F(DevServerCredentialsTest, AnUnprovenHelloCannotLockTheRealUserOut)
{
    // Before the real user: the impostor does not get in, so the real user logs in.
    EXPECT_TRUE(Hello(QStringLiteral("угадал?")).contains(kRefused));
    std::unique_ptr<TSocketConnection> real;
    ASSERT_EQ(S(Hello(kSecret, &real)), "");

    // While the real user works: the impostor is turned away and the real session goes on.
    EXPECT_TRUE(Hello(QString()).contains(kRefused));
    EXPECT_NO_THROW(real->Call(QStringLiteral("IamLive")));
    // Who proves to be the user still gets the answer for a second login.
    EXPECT_EQ(S(Hello(kSecret, nullptr, -2)), "");
}

TEST_F(DevServerCredentialsTest, TheServerKeepsOnlyAPasswordHash)
{
    const QStringList rows =
        fServer.SqlRows(QStringLiteral("SELECT Hash FROM user_secrets WHERE OsLogin = '%1'").arg(kUser));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("$argon2"))) << S(rows[0]);
    EXPECT_FALSE(rows[0].contains(kSecret));
    // The user's own record, which the client reads, carries nothing of it.
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT * FROM users WHERE OsLogin = '%1'").arg(kUser))
                    .value(0)
                    .indexOf(QStringLiteral("argon2")) < 0);
}

// A loopback server that does not ask for secrets takes the user name of the hello as it is.
TEST(DevServerLoopbackIdentity, WithoutRequiredCredentialsTheNameIsEnough)
{
    TDevServer server;
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(kUser, 17, 2);
    auto c = server.Connect(kUser);
    EXPECT_EQ(TDevServer::Login(*c).Result, 1);
}

TEST(DevServerStart, TestHooksAreRefusedBeyondLoopback)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* what;
        QStringList args;
    } cases[] = {
        {"any address", {QStringLiteral("--listen"), QStringLiteral("0.0.0.0"), QStringLiteral("--test-hooks")}},
        {"a network address",
            {QStringLiteral("--listen"), QStringLiteral("192.0.2.7"), QStringLiteral("--test-hooks")}},
        {"IPv6 any", {QStringLiteral("--listen"), QStringLiteral("::"), QStringLiteral("--test-hooks")}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        QProcess p;
        p.start(qEnvironmentVariable("VD_DEVSERVER"),
            QStringList {QStringLiteral("--db"), dir.filePath(QStringLiteral("d.db")), QStringLiteral("--port"),
                QStringLiteral("0")} +
                tc.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("--test-hooks")));
        EXPECT_FALSE(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("listening")));
    }
}

// The client's start-up sends the secret that the key store keeps for this server and user;
// without one the server turns it away and the start-up ends with its message.
TEST_F(DevServerCredentialsTest, TheClientSendsTheSecretOfItsKeyStore)
{
    const struct
    {
        const char* what;
        QString stored; // empty: nothing in the key store
        bool admitted;
    } cases[] = {
        {"stored secret", kSecret, true},
        {"outdated secret", QStringLiteral("старый"), false},
        {"nothing stored", QString(), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        TMemorySecretStore store;
        if (!tc.stored.isEmpty())
            store.Secrets.insert(ServerCredentialKey(kDefaultServerHost, fServer.Port(), kUser), tc.stored);
        SetSecretStore(&store);
        {
            TClientStart client(fServer, kUser);
            const std::optional<int> end = client.Start();
            EXPECT_EQ(end.has_value(), !tc.admitted);
            if (tc.admitted)
                EXPECT_TRUE(Dm && Dm->SConnection1->Connected());
            else
                EXPECT_TRUE(client.Boxes.Texts.join(QLatin1Char('|'))
                                .contains(QStringLiteral("Не удалось установить соединение")))
                    << S(client.Boxes.Texts.join(QLatin1Char('|')));
            client.Stop();
        }
        ResetSecretStore();
    }
}
