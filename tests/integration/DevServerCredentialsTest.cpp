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

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

const QString kUser = QStringLiteral("ivanov");
const QString kSecret = QStringLiteral("Сосна-42 липа");
const QString kRefused = QStringLiteral("не подтверждён");
const QString kSecretTitle = QStringLiteral("Пароль пользователя");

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

    // The store becomes the client's key store, holding the stored secret (empty: none) for this
    // server and user; the key of that secret.
    QString UseStore(TMemorySecretStore& store, const QString& stored)
    {
        const QString key = ServerCredentialKey(kDefaultServerHost, fServer.Port(), kUser);
        if (!stored.isEmpty())
            store.Secrets.insert(key, stored);
        fSecrets.Use(&store);
        return key;
    }

    TDevServer fServer;
    TSecretStoreInUse fSecrets;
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
// without the right one the server turns it away, the client asks for the password, and a
// cancelled question ends the start-up with its message, as a failed start does.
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
        const QString key = UseStore(store, tc.stored);
        {
            TClientStart client(fServer, kUser);
            client.Boxes.Script.push_back(TDialogAnswer::Reject()); // the password is not given
            const std::optional<int> end = client.Start();
            EXPECT_EQ(end, tc.admitted ? std::nullopt : std::optional<int>(kExitCouldNotStart));
            EXPECT_EQ(client.Boxes.Titles.contains(kSecretTitle), !tc.admitted) << "asked only when refused";
            if (tc.admitted)
                EXPECT_TRUE(Dm && Dm->SConnection1->Connected());
            else
                EXPECT_TRUE(client.Boxes.Texts.join(QLatin1Char('|'))
                                .contains(QStringLiteral("Не удалось установить соединение")))
                    << S(client.Boxes.Texts.join(QLatin1Char('|')));
            EXPECT_EQ(store.Secrets.value(key), tc.stored) << "the store is as it was";
            client.Stop();
        }
        fSecrets.Use(nullptr);
    }
}

namespace {

// Every message the client logs while it lives.
class TLogRecorder
{
public:
    TLogRecorder() { fPrevious = qInstallMessageHandler(&TLogRecorder::Record); }
    ~TLogRecorder()
    {
        qInstallMessageHandler(fPrevious);
        Lines().clear();
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& msg) { Lines().append(msg); }
    QtMessageHandler fPrevious = nullptr;
};

} // namespace

// Turned away for its password, the start-up asks for it masked, reports a wrong one and asks
// again; the password the server took is kept in the key store, a wrong one never. No password
// reaches the log.
TEST_F(DevServerCredentialsTest, TheClientAsksForThePasswordUntilTheServerTakesIt)
{
    const QString wrong = QStringLiteral("берёза-7");
    const struct
    {
        const char* what;
        QString stored;
        QStringList typed; // one per question; the question after the last is cancelled
        bool admitted;
    } cases[] = {
        {"nothing stored, right at once", QString(), {kSecret}, true},
        {"nothing stored, wrong then right", QString(), {wrong, kSecret}, true},
        {"outdated, then right", QStringLiteral("старый"), {kSecret}, true},
        {"wrong, then cancelled", QString(), {wrong}, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        TMemorySecretStore store;
        const QString key = UseStore(store, tc.stored);
        TLogRecorder log;
        {
            TClientStart client(fServer, kUser);
            QStringList reports; // what each question said, in order
            qsizetype asked = 0;
            client.Boxes.OnModal = [&](QDialog& d) {
                auto* edit = d.findChild<QLineEdit*>(QStringLiteral("SecretEdit"));
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                auto* error = d.findChild<QLabel*>(QStringLiteral("ErrorLab"));
                ASSERT_NE(error, nullptr);
                reports.append(error->isVisibleTo(&d) ? error->text() : QString());
                if (asked < tc.typed.size())
                    edit->setText(tc.typed[asked]);
                else
                    d.reject();
                ++asked;
            };
            const std::optional<int> end = client.Start();
            EXPECT_EQ(end, tc.admitted ? std::nullopt : std::optional<int>(kExitCouldNotStart));
            EXPECT_EQ(asked, tc.typed.size() + (tc.admitted ? 0 : 1));
            ASSERT_EQ(reports.size(), asked);
            for (qsizetype i = 0; i < reports.size(); ++i) {
                SCOPED_TRACE(i);
                const bool refusedBefore = i > 0 || !tc.stored.isEmpty();
                EXPECT_EQ(reports[i].contains(QStringLiteral("Пароль не принят сервером")), refusedBefore)
                    << S(reports[i]);
            }
            if (tc.admitted) {
                EXPECT_TRUE(Dm && Dm->SConnection1->Connected());
                EXPECT_EQ(S(store.Secrets.value(key)), S(kSecret)) << "kept once the server took it";
            } else {
                EXPECT_EQ(store.Secrets.value(key), tc.stored) << "a refused password is not kept";
            }
            client.Stop();
        }
        EXPECT_TRUE(TLogRecorder::Lines().join(QLatin1Char('|')).contains(kRefused)) << "the refusals are logged";
        for (const QString& line : TLogRecorder::Lines())
            for (const QString& secret : tc.typed)
                EXPECT_FALSE(line.contains(secret)) << S(line);
        fSecrets.Use(nullptr);
    }
}
