// The self-update from a shared folder in a temporary directory and from a
// local FTP server, with update lists signed by scripts/sign-update under a
// key pair made for each test.
#include "DialogRecorder.h"
#include "MemorySecretStore.h"
#include "platform/ini/IniFile.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"
#include "shell/SecretStore.h"
#include "shell/SelfUpdate.h"
#include "shell/UpdateManifest.h"
#include "shell/WaitForm.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sodium.h>

namespace {

// The boxes met, one line each, readable in a failure.
std::string Lines(const QStringList& texts)
{
    return texts.join(QLatin1Char('\n')).toStdString();
}

// VD_SOURCE_DIR has to be a string literal set by the build, because it is joined to its
// neighbours at compile time.
const QString kScripts = QStringLiteral(VD_SOURCE_DIR "/scripts");
const QString kFtpServer = QStringLiteral(VD_SOURCE_DIR "/tests/support/ftpserver.py");

// The texts are compared whole, so a change of wording in the program has to be repeated here. The
// folder and FTP updates word their messages differently.
const QString kStarted =
    QStringLiteral("Внимание! Будет произведено обновление файлов \"Ведомир\". Это может занять несколько минут.");
const QString kHelpStarted = QStringLiteral(
    "Внимание! Будет произведено обновление файлов помощи \"Ведомир\". Это может занять несколько минут.");
const QString kNoUpdateFile = QStringLiteral(
    "Не удалось произвести обновление (не найден файл обновления)! Пожалуйста, обратитесь к системному администратору");
const QString kNoInstalledFile = QStringLiteral("Не удалось произвести обновление (не найден существующий файл)! "
                                                "Пожалуйста, обратитесь к системному администратору");
const QString kRestart = QStringLiteral("Обновление завершено! Необходимо перезапустить \"Ведомир\"");
const QString kFailed = QStringLiteral("Ошибка обновления программы!");
const QString kFtpStarted = QStringLiteral("Внимание будет производиться обновление программы!");
const QString kFtpRestart = QStringLiteral("Обновление завершено! Необходимо перезапустить программу!");
const QString kFtpNoConnection = QStringLiteral("Не удалось подключиться к FTP серверу!");

// The two times lie a day apart, so the minute and hour offsets used by the tests never turn their
// order round, and a file system with coarse time stamps still tells them apart.
const QDateTime kOld = QDateTime::currentDateTimeUtc().addDays(-2);
const QDateTime kNew = QDateTime::currentDateTimeUtc().addDays(-1);

// Every file under a folder with its bytes and time; the settings file is
// the test's to change.
using TSnapshot = std::map<QString, std::pair<QByteArray, qint64>>;

// Files are keyed by their path relative to the folder, so a file added, removed, rewritten or
// given another time makes two snapshots differ. Empty folders are not seen.
TSnapshot Snapshot(const QString& dir)
{
    TSnapshot s;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == QLatin1String("VDclient.ini"))
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        s[QDir(dir).relativeFilePath(path)] = {f.readAll(), QFileInfo(path).lastModified().toMSecsSinceEpoch()};
    }
    return s;
}

// The marker keeps a missing file apart from an empty one in comparisons.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the folder if needed and replaces the file. A failed ASSERT leaves only this function; the
// calling test goes on with the failure recorded.
void Write(const QString& path, const QByteArray& data, const QDateTime& time)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
    ASSERT_TRUE(f.flush()); // a later flush would stamp the file anew
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Runs a program of the source tree; its standard output.
QByteArray RunTool(const QString& program, const QStringList& args)
{
    // Waits up to a minute. A non-zero exit code is recorded as a failure together with the tool's
    // error output, and whatever it printed is still returned.
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// An FTP server on loopback serving one folder.
class TFtpServer
{
public:
    // No port is passed in: the server picks one and prints it as its first line, which the
    // constructor waits for. If the start fails, Port stays 0, so a test has to check it before
    // use.
    TFtpServer(const QString& root, const QString& user, const QString& password, const QStringList& extra = {})
    {
        fProcess.setStandardErrorFile(QProcess::nullDevice());
        fProcess.start(kFtpServer, QStringList {root, user, password} + extra);
        if (fProcess.waitForStarted(30000)) {
            // Data may arrive before the line is complete, hence the loop. A timeout or an early
            // exit ends it, and the missing line then converts to port 0.
            while (!fProcess.canReadLine() && fProcess.waitForReadyRead(30000)) {}
            Port = fProcess.readLine().trimmed().toInt();
        }
    }
    ~TFtpServer()
    {
        // The wait after the kill means the process has gone by the time the destructor returns.
        // The test that needs a port nobody listens on depends on this.
        fProcess.kill();
        fProcess.waitForFinished(30000);
    }
    int Port = 0;

private:
    QProcess fProcess;
};

// A key store that keeps secrets in memory.
class TMemoryStore : public ISecretStore
{
public:
    // The name is ignored, since the store holds a single secret. An empty secret stands for none,
    // so writing an empty string reads back as ssNotFound.
    TStatus Read(const QString&, QString& secret) override
    {
        if (Secret.isEmpty())
            return ssNotFound;
        secret = Secret;
        return ssOk;
    }
    TStatus Write(const QString&, const QString& secret) override
    {
        Secret = secret;
        return ssOk;
    }
    TStatus Remove(const QString&) override
    {
        Secret.clear();
        return ssOk;
    }
    QString Secret;
};

// Collects the client's log lines, to show what they never hold.
QStringList gLogLines;
// Qt takes a plain function pointer as its message handler, which cannot carry state, so the lines
// go to a global list.
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    gLogLines << text;
}

// Gives each test its own folder tree: an installed program and type library dated kOld, an empty
// shared folder, an empty FTP folder, a fresh signing key, and settings holding its public half.
// The members are public because the spoil functions reach them through a SelfUpdateTest
// reference, which protected access would not allow from a test's derived class.
class SelfUpdateTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(fRoot.isValid());
        App = fRoot.filePath(QStringLiteral("app"));
        Shared = fRoot.filePath(QStringLiteral("shared"));
        Ftp = fRoot.filePath(QStringLiteral("ftp"));
        ASSERT_TRUE(QDir().mkpath(App) && QDir().mkpath(Shared) && QDir().mkpath(Ftp + "/upd"));
        Program = App + "/VDclient" + ProgramFileSuffix();
        Write(Program, "old program", kOld);
        Write(App + "/VDserverN.tlb", "old library", kOld);
        Key = fRoot.filePath(QStringLiteral("update.key"));
        // genkey writes the secret key to the file and prints the public one. The line end is
        // trimmed because the text becomes a setting value.
        const QByteArray publicKey = RunTool(kScripts + "/sign-update", {QStringLiteral("genkey"), Key}).trimmed();
        Ini = std::make_unique<TIniFile>(App + "/VDclient.ini");
        ASSERT_TRUE(Ini->WriteString("Update", "PublicKey", QString::fromLatin1(publicKey)));
        // Tests begin without a key store; UseFtp switches to fStore only when asked to.
        fSecrets.Use(nullptr);
    }
    void TearDown() override
    {
        // Clears a wait window that a failed update left open, so that later tests start without
        // one.
        while (WaitForm)
            HideWait();
    }

    // DoUpdate is left unset on purpose, as the folder update is on by default.
    void UseSharedFolder(const QString& name = QStringLiteral("VDclient"))
    {
        ASSERT_TRUE(Ini->WriteString("Update", "UpdatePath", Shared + "/"));
        ASSERT_TRUE(Ini->WriteString("Update", "UpdateName", name));
    }

    // Call this after writing the files: the list records their sizes and hashes at that moment,
    // so a later change to a listed file makes the update fail.
    void Sign(const QString& folder, const QStringList& files)
    {
        RunTool(kScripts + "/sign-update", QStringList {QStringLiteral("sign"), Key, folder} + files);
    }

    // Signs a list written by hand with the test's key.
    void SignText(const QString& folder, const QByteArray& text)
    {
        // Unlike Sign, this signs any text as it stands, so a test can list paths, sizes and
        // hashes that do not agree with the folder while the signature is still valid.
        QFile keyFile(Key);
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        // The key file holds the base64 of the 32-byte seed. libsodium derives the same key pair
        // from the same seed, so the result verifies with the public key that SetUp put in the
        // settings.
        const QByteArray seed = QByteArray::fromBase64(keyFile.readAll().trimmed());
        ASSERT_EQ(seed.size(), int(crypto_sign_SEEDBYTES));
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
        // sodium_init returns 0 the first time, 1 when it was already done and -1 on failure, so
        // anything from 0 up is good.
        ASSERT_EQ(sodium_init() >= 0, true);
        crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
        // The signature covers the exact bytes of the text, so the list has to be written
        // unchanged.
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.constData()), text.size(), sk);
        Write(folder + "/" + kUpdateManifestName, text, kOld);
        Write(folder + "/" + kUpdateSignatureName,
            QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toBase64() + "\n", kOld);
    }

    // One entry of the list: the hash in hex, the size in bytes and the path, parted by spaces.
    // For the data "new library" the size is 11.
    static QByteArray Line(const QByteArray& data, const QByteArray& path)
    {
        return Sha256(data).toHex() + " " + QByteArray::number(data.size()) + " " + path + "\n";
    }

    // With inStore the password goes only to the key store and the settings get none, so a login
    // that succeeds proves that the store was read.
    void UseFtp(int port, const QString& password, bool inStore = false)
    {
        ASSERT_TRUE(Ini->WriteBool("FTPUpdate", "DoUpdate", true));
        ASSERT_TRUE(Ini->WriteString("FTPUpdate", "host", QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(Ini->WriteInteger("FTPUpdate", "port", port));
        ASSERT_TRUE(Ini->WriteString("FTPUpdate", "user", QStringLiteral("updater")));
        ASSERT_TRUE(Ini->WriteString("FTPUpdate", "path", QStringLiteral("upd")));
        ASSERT_TRUE(Ini->WriteString("FTPUpdate", "fileName", QStringLiteral("VDclient.bin")));
        if (inStore) {
            fStore.Secret = password;
            fSecrets.Use(&fStore);
        } else {
            ASSERT_TRUE(Ini->WriteString("FTPUpdate", "password", password));
        }
    }

    // A newer program and type library in the FTP folder, signed.
    void PublishOverFtp(const QByteArray& program)
    {
        // The program is published and listed under the name from the fileName setting, not under
        // the name it is installed as.
        Write(Ftp + "/upd/VDclient.bin", program, kNew);
        Write(Ftp + "/upd/VDserverN.tlb", "new library", kNew);
        Sign(Ftp + "/upd", {QStringLiteral("VDclient.bin"), QStringLiteral("VDserverN.tlb")});
    }

    QString App, Shared, Ftp, Program, Key;
    std::unique_ptr<TIniFile> Ini;
    TDialogRecorder Boxes;

private:
    QTemporaryDir fRoot;
    TMemoryStore fStore;
    // Declared after fStore and so destroyed before it, which means it never outlives the store it
    // was given.
    TSecretStoreInUse fSecrets;
};

// ---------------------------------------------------------------------------
// The shared folder

TEST_F(SelfUpdateTest, DoesNothingWithoutAFolderOrAName)
{
    const TSnapshot before = Snapshot(App);
    TSelfUpdate update(Program);
    EXPECT_FALSE(update.UpdateFromFolder(*Ini)) << "no key of [Update] set: on by default, but no folder";
    ASSERT_TRUE(Ini->WriteString("Update", "UpdatePath", Shared + "/"));
    EXPECT_FALSE(update.UpdateFromFolder(*Ini)) << "no name";
    // From here the folder, the name and a newer program are all in place. Without the switch the
    // update would at least show a box, so the empty list of boxes proves that DoUpdate stopped
    // it.
    UseSharedFolder();
    ASSERT_TRUE(Ini->WriteBool("Update", "DoUpdate", false));
    Write(Shared + "/VDclient", "new program", kNew);
    EXPECT_FALSE(update.UpdateFromFolder(*Ini)) << "switched off";
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_EQ(Snapshot(App), before);
}

TEST_F(SelfUpdateTest, MissingFilesAreReportedAndTheStartGoesOn)
{
    // The second case removes the installed program and nothing puts it back, so a case that needs
    // the program has to come before it.
    struct TCase
    {
        const char* name;
        bool sharedProgram;
        bool localProgram;
        QString box;
    } cases[] = {
        {"no shared program", false, true, kNoUpdateFile},
        {"no installed program", true, false, kNoInstalledFile},
    };
    UseSharedFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Shared + "/VDclient");
        if (c.sharedProgram)
            Write(Shared + "/VDclient", "new program", kNew);
        if (!c.localProgram)
            QFile::remove(Program);
        // Taken after the case has removed its files, so that only what the update does can show
        // as a difference.
        const TSnapshot before = Snapshot(App);
        Boxes.Texts.clear();
        EXPECT_FALSE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
        EXPECT_EQ(Lines(Boxes.Texts), Lines(QStringList {c.box}));
        EXPECT_EQ(Snapshot(App), before);
    }
}

TEST_F(SelfUpdateTest, NothingNewerChangesNothingAndAsksNothing)
{
    UseSharedFolder();
    // The bytes differ from the installed program but the time is the same, which shows that the
    // time decides whether a file is newer, not the contents.
    Write(Shared + "/VDclient", "same program", kOld);
    Write(Shared + "/VDserverN.tlb", "older library", kOld.addSecs(-60));
    Sign(Shared, {QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb")});
    const TSnapshot before = Snapshot(App);
    EXPECT_FALSE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
    EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join(" | ").toStdString();
    EXPECT_EQ(Snapshot(App), before);
}

// The missing type library is reported after the program has been replaced, and it does not undo
// that. The result is false because no library was replaced, so the start goes on.
TEST_F(SelfUpdateTest, NewerProgramWithoutTypeLibraryIsInstalledAndTheStartGoesOn)
{
    UseSharedFolder();
    Write(Shared + "/VDclient", "new program", kNew);
    Sign(Shared, {QStringLiteral("VDclient")});
    EXPECT_FALSE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
    EXPECT_EQ(Lines(Boxes.Texts), Lines((QStringList {kStarted, kNoUpdateFile})));
    EXPECT_EQ(Read(Program), "new program");
    EXPECT_EQ(Read(App + "/VDclient.old"), "old program");
    EXPECT_EQ(QFileInfo(Program).lastModified(), QFileInfo(Shared + "/VDclient").lastModified())
        << "the copy keeps the shared file's time, so that the next start finds nothing newer";
    EXPECT_TRUE(QFileInfo(Program).permissions() & QFileDevice::ReadOwner);
    EXPECT_EQ(Read(App + "/VDserverN.tlb"), "old library");
}

// The result true tells the caller to end the program. The shared program has the same time as the
// installed one, so it is neither announced nor replaced, and no .old copy of it appears.
TEST_F(SelfUpdateTest, NewerTypeLibraryAloneEndsTheProgramAfterReplacingIt)
{
    UseSharedFolder();
    Write(Shared + "/VDclient", "old program", kOld);
    Write(Shared + "/VDserverN.tlb", "new library", kNew);
    Sign(Shared, {QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb")});
    EXPECT_TRUE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
    EXPECT_EQ(Lines(Boxes.Texts), Lines(QStringList {kRestart}));
    EXPECT_EQ(Read(App + "/VDserverN.tlb"), "new library");
    EXPECT_EQ(Read(App + "/VDserverN.old"), "old library");
    EXPECT_EQ(Read(Program), "old program");
    EXPECT_FALSE(QFileInfo::exists(App + "/VDclient.old"));
}

TEST_F(SelfUpdateTest, ProgramLibraryAndHelpTogetherAndASecondUpdateReplacesTheOldFiles)
{
    UseSharedFolder();
    // Only one of the two help files is installed beforehand, so the first round covers both a
    // help file that is replaced and one that is new.
    Write(App + "/Help/VD_HELP_PROG.chm", "old help", kOld);
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(version);
        // Each round is a minute newer than the one before: version 1 is dated kNew plus 60
        // seconds and version 2 kNew plus 120, so the second round finds newer files again.
        const QDateTime time = kNew.addSecs(QByteArray(version).toInt() * 60);
        Write(Shared + "/VDclient", QByteArray("program ") + version, time);
        Write(Shared + "/VDserverN.tlb", QByteArray("library ") + version, time);
        Write(Shared + "/ijl20.dll", "image library", time);
        Write(Shared + "/Help/VD_Questions.chm", QByteArray("questions ") + version, time);
        Write(Shared + "/Help/VD_HELP_PROG.chm", QByteArray("help ") + version, time);
        Sign(Shared,
            {QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb"), QStringLiteral("ijl20.dll"),
                QStringLiteral("Help/VD_Questions.chm"), QStringLiteral("Help/VD_HELP_PROG.chm")});
        const QByteArray before = version == QByteArray("1") ? "old" : "1";
        // Holds what the .old files must contain afterwards. In round one VDclient.old becomes
        // "old program"; in round two it has to be overwritten with "program 1".
        const TSnapshot installed = Snapshot(App);
        Boxes.Texts.clear();
        EXPECT_TRUE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
        EXPECT_EQ(Lines(Boxes.Texts), Lines((QStringList {kStarted, kHelpStarted, kRestart})));
        EXPECT_EQ(Read(Program), QByteArray("program ") + version);
        EXPECT_EQ(Read(App + "/VDclient.old"), installed.at("VDclient").first);
        EXPECT_EQ(Read(App + "/VDserverN.tlb"), QByteArray("library ") + version);
        EXPECT_EQ(Read(App + "/VDserverN.old"), installed.at("VDserverN.tlb").first);
        EXPECT_EQ(Read(App + "/ijl20.dll"), "image library");
        EXPECT_EQ(Read(App + "/Help/VD_Questions.chm"), QByteArray("questions ") + version);
        EXPECT_EQ(Read(App + "/Help/VD_HELP_PROG.chm"), QByteArray("help ") + version);
        EXPECT_EQ(Read(App + "/Help/VD_HELP_PROG.old"), installed.at("Help/VD_HELP_PROG.chm").first);
        const QStringList left = QDir(App).entryList(QDir::Files);
        EXPECT_EQ(left.filter(QStringLiteral(".new")), QStringList {}) << "no staged file stays behind";
        // The six are the program, the type library, an .old copy of both, ijl20.dll and the
        // settings file. The listing does not enter Help, and ijl20.dll leaves no .old copy, so
        // the count is the same in both rounds.
        EXPECT_EQ(left.size(), 6) << left.join(' ').toStdString();
    }
}

// An extra library missing from the list is passed over and the rest is installed. A program
// missing from the list is treated differently: the whole update is refused, as the cases further
// down show.
TEST_F(SelfUpdateTest, ALibraryThatTheListDoesNotNameIsNotCopied)
{
    UseSharedFolder();
    Write(Shared + "/VDclient", "new program", kNew);
    Write(Shared + "/VDserverN.tlb", "new library", kNew);
    Write(Shared + "/ijl20.dll", "unlisted library", kNew);
    Sign(Shared, {QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb")});
    EXPECT_TRUE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
    EXPECT_EQ(Read(Program), "new program");
    EXPECT_FALSE(QFileInfo::exists(App + "/ijl20.dll"));
}

// The message log's texts, one a line.
std::string LogLines(TMsgForm& log)
{
    QStringList lines;
    for (const TMsgNode& n : log.Model()->Entries())
        lines << n.Msg;
    return Lines(lines);
}

// Start of the log line for a refused update; the reason follows it.
const QString kRefused = QStringLiteral("Обновление программы не установлено: ");

// Each bad update leaves the installed files exactly as they were, says so,
// puts why in the message log and lets the program start.
TEST_F(SelfUpdateTest, AnUpdateThatDoesNotVerifyLeavesTheProgramAsItWas)
{
    // Every case starts from a valid signed update and spoils one thing, so the reason logged can
    // come only from that. "NEW program" has the same 11 bytes in length as "new program", so only
    // the hash tells them apart.
    struct TCase
    {
        const char* name;
        std::function<void(SelfUpdateTest&)> spoil;
        QString why;
    } cases[] = {
        {"a file changed after signing", [](SelfUpdateTest& t) { Write(t.Shared + "/VDclient", "NEW program", kNew); },
            QStringLiteral(
                "файл VDclient не такой, каким его называет подписанный список файлов (размер или SHA-256)")},
        {"a file the list does not name",
            [](SelfUpdateTest& t) { t.Sign(t.Shared, {QStringLiteral("VDserverN.tlb")}); },
            QStringLiteral("подписанный список файлов не называет файл VDclient")},
        {"signed with another key",
            [](SelfUpdateTest& t) {
                const QString other = t.Key + ".other";
                QFile::remove(other);
                RunTool(kScripts + "/sign-update", {QStringLiteral("genkey"), other});
                // The list made here is right for the files in the folder; only the key differs
                // from the one in the settings.
                RunTool(kScripts + "/sign-update",
                    {QStringLiteral("sign"), other, t.Shared, QStringLiteral("VDclient"),
                        QStringLiteral("VDserverN.tlb")});
            },
            QStringLiteral("подпись списка файлов не сходится с ключом проверки подписи обновлений")},
        {"a signature that is not one",
            [](SelfUpdateTest& t) { Write(t.Shared + "/" + kUpdateSignatureName, "bm90IGEgc2lnbmF0dXJl\n", kOld); },
            QStringLiteral("подпись списка файлов не сходится с ключом проверки подписи обновлений")},
        {"no list at all", [](SelfUpdateTest& t) { QFile::remove(t.Shared + "/" + kUpdateManifestName); },
            QStringLiteral("в папке обновления нет подписанного списка файлов (VDupdate.manifest и "
                           "VDupdate.manifest.sig) или он длиннее 1024 КБ")},
        {"no signature", [](SelfUpdateTest& t) { QFile::remove(t.Shared + "/" + kUpdateSignatureName); },
            QStringLiteral("в папке обновления нет подписанного списка файлов (VDupdate.manifest и "
                           "VDupdate.manifest.sig) или он длиннее 1024 КБ")},
        {"a list naming a path outside the program's folder",
            [](SelfUpdateTest& t) {
                t.SignText(t.Shared,
                    Line("new program", "VDclient") + Line("new library", "VDserverN.tlb") +
                        Line("new program", "../VDclient"));
            },
            QStringLiteral("строка 3 списка файлов неверна или называет путь вне папки программы")},
        {"a list naming an absolute path",
            [](SelfUpdateTest& t) {
                t.SignText(t.Shared, Line("new program", "VDclient") + Line("new library", "/etc/VDserverN.tlb"));
            },
            QStringLiteral("строка 2 списка файлов неверна или называет путь вне папки программы")},
        {"a list changed after signing",
            [](SelfUpdateTest& t) {
                // The added line is well formed, but the signature covers the whole list, so any
                // appended byte breaks it.
                QFile f(t.Shared + "/" + kUpdateManifestName);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write(Line("other", "ijl20.dll"));
            },
            QStringLiteral("подпись списка файлов не сходится с ключом проверки подписи обновлений")},
        {"a file longer than listed",
            [](SelfUpdateTest& t) {
                // The entry gives the size and hash of the first 10 bytes of an 11-byte file.
                // Reading only as far as the listed size would find a matching hash, so the extra
                // byte has to be noticed too.
                t.SignText(t.Shared, Line("new progra", "VDclient") + Line("new library", "VDserverN.tlb"));
            },
            QStringLiteral(
                "файл VDclient не такой, каким его называет подписанный список файлов (размер или SHA-256)")},
    };
    TMsgForm log(nullptr);
    log.Init();
    UseSharedFolder();
    // A refused update must also spare the backup left by an earlier one, and the snapshot
    // includes it.
    Write(App + "/VDclient.old", "older program", kOld.addDays(-1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files, list and signature are written anew in each round, which undoes whatever the
        // previous case spoiled or removed.
        Write(Shared + "/VDclient", "new program", kNew);
        Write(Shared + "/VDserverN.tlb", "new library", kNew);
        Sign(Shared, {QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb")});
        // Has to come after signing, or Sign would make a valid list of the changed files.
        c.spoil(*this);
        const TSnapshot before = Snapshot(App);
        Boxes.Texts.clear();
        log.Model()->Clear();
        EXPECT_FALSE(TSelfUpdate(Program).UpdateFromFolder(*Ini));
        // The start is announced before the files are verified, so a refusal shows two boxes.
        EXPECT_EQ(Lines(Boxes.Texts), Lines((QStringList {kStarted, kFailed})));
        EXPECT_EQ(LogLines(log), Lines(QStringList {kRefused + c.why}));
        EXPECT_EQ(Snapshot(App), before);
    }
}

// A key setting that holds no key (not base64, or not 32 bytes) is refused as a missing key is:
// nothing is installed from the folder or over FTP, nothing is asked, and the message log says
// what is wrong with the setting, once for each way.
TEST_F(SelfUpdateTest, AKeySettingThatHoldsNoKeyInstallsNothingAndTheMessageLogSaysWhy)
{
    TMsgForm log(nullptr);
    log.Init();
    UseSharedFolder();
    Write(Shared + "/VDclient", "new program", kNew);
    Sign(Shared, {QStringLiteral("VDclient")});
    UseFtp(1, QStringLiteral("secret")); // nothing listens there: the update must not even try
    const QString noKey = kRefused +
        QStringLiteral("ключ проверки подписи обновлений (PublicKey в разделе [Update] файла VDclient.ini или ключ, "
                       "заданный при сборке программы) не является ключом: нужны его 32 байта в base64");
    // The second value is proper base64 but decodes to 31 bytes, one short of a key.
    for (const QString& key : {QStringLiteral("not a key"), QString::fromLatin1(QByteArray(31, 'k').toBase64())}) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(Ini->WriteString("Update", "PublicKey", key));
        const TSnapshot before = Snapshot(App);
        Boxes.Texts.clear();
        log.Model()->Clear();
        TSelfUpdate update(Program);
        EXPECT_FALSE(update.UpdateFromFolder(*Ini));
        EXPECT_FALSE(update.UpdateOverFtp(*Ini));
        // No box at all means that the key is checked before the update is announced and before
        // any connection is tried, since a failed connection would show a box of its own.
        EXPECT_EQ(Lines(Boxes.Texts), "");
        EXPECT_EQ(LogLines(log), Lines(QStringList {noKey, noKey}));
        EXPECT_EQ(Snapshot(App), before);
    }
}

// Neither the settings nor the build name a key: nothing is installed from the folder or over
// FTP, whatever signed list the folder holds; no box warns of an update, and the message log
// says why, once for each way.
TEST_F(SelfUpdateTest, WithoutAKeyNothingIsInstalledAndTheMessageLogSaysWhy)
{
    // Blanks the key that SetUp stored. If a key is still named after that, it was built into the
    // program, and the state this test needs cannot be reached.
    ASSERT_TRUE(Ini->WriteString("Update", "PublicKey", QString()));
    if (UpdatePublicKey(*Ini).Named)
        GTEST_SKIP() << "this build was given a key of its own";
    TMsgForm log(nullptr);
    log.Init();
    UseSharedFolder();
    Write(Shared + "/VDclient", "new program", kNew);
    Sign(Shared, {QStringLiteral("VDclient")});
    UseFtp(1, QStringLiteral("secret")); // nothing listens there: the update must not even try
    const TSnapshot before = Snapshot(App);
    TSelfUpdate update(Program);
    EXPECT_FALSE(update.UpdateFromFolder(*Ini));
    EXPECT_FALSE(update.UpdateOverFtp(*Ini));
    EXPECT_EQ(Boxes.Texts, QStringList {});
    EXPECT_EQ(Snapshot(App), before);
    TMsgTreeModel* m = log.Model();
    // Stops the test here if the count is wrong, because the loop below reads both rows.
    ASSERT_EQ(m->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(
            m->Node(m->index(row, 0))->Msg.contains(QStringLiteral("не задан ключ проверки подписи обновлений")))
            << m->Node(m->index(row, 0))->Msg.toStdString();
}

TEST(UpdateManifestTest, PathsThatLeaveTheFolderAreRefused)
{
    // Besides ".." the check refuses ".", empty parts, a slash at either end, backslashes and
    // drive letters, the last two on every platform. A line break is refused too, as the list
    // holds one entry a line.
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {
        {"VDclient", true},
        {"Help/VD_HELP_PROG.chm", true},
        {"../VDclient", false},
        {"Help/../../x", false},
        {"/etc/passwd", false},
        {"C:/Windows/x.dll", false},
        {"Help\\..\\x", false},
        {"./VDclient", false},
        {"Help//x", false},
        {"", false},
        {"a\nb", false},
        {"Help/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRelativePath(QString::fromUtf8(c.path)), c.safe) << c.path;
}

TEST(UpdateManifestTest, SiblingNamesTakeTheGivenSuffix)
{
    // The suffix takes the place of an extension, as in VDserverN.tlb to VDserverN.old, and is
    // added where the name has none, as in VDclient to VDclient.old. The folder stays as it is.
    EXPECT_EQ(SiblingWithSuffix(QStringLiteral("/a/VDserverN.tlb"), QStringLiteral("old")),
        QStringLiteral("/a/VDserverN.old"));
    EXPECT_EQ(
        SiblingWithSuffix(QStringLiteral("/a/VDclient.exe"), QStringLiteral("new")), QStringLiteral("/a/VDclient.new"));
    EXPECT_EQ(
        SiblingWithSuffix(QStringLiteral("/a/VDclient"), QStringLiteral("old")), QStringLiteral("/a/VDclient.old"));
    EXPECT_EQ(SiblingWithSuffix(QStringLiteral("/a/Help/VD_HELP_PROG.chm"), QStringLiteral("old")),
        QStringLiteral("/a/Help/VD_HELP_PROG.old"));
}

// ---------------------------------------------------------------------------
// The FTP folder

TEST_F(SelfUpdateTest, FtpNewerProgramBringsProgramAndTypeLibrary)
{
    // The password mixes dollar signs with Cyrillic letters, so it also has to pass from the key
    // store through the login unaltered.
    TFtpServer server(Ftp, QStringLiteral("updater"), QStringLiteral("pa$$-Пароль"));
    ASSERT_GT(server.Port, 0);
    UseFtp(server.Port, QStringLiteral("pa$$-Пароль"), true);
    ASSERT_TRUE(Ini->WriteString("Connection", "Server_TLB_Path", App + "/elsewhere.tlb"));
    const QByteArray program(300000, 'p'); // more than one piece of the transfer
    PublishOverFtp(program);
    EXPECT_TRUE(TSelfUpdate(Program).UpdateOverFtp(*Ini));
    EXPECT_EQ(Lines(Boxes.Texts), Lines((QStringList {kFtpStarted, kFtpRestart})));
    EXPECT_EQ(Read(Program), program);
    EXPECT_EQ(Read(App + "/VDclient.old"), "old program");
    EXPECT_EQ(Read(App + "/VDserverN.tlb"), "new library")
        << "the type library beside the program, whatever the setting";
    EXPECT_EQ(Read(App + "/VDserverN.old"), "old library");
    EXPECT_FALSE(QFileInfo::exists(App + "/elsewhere.tlb"));
    EXPECT_FALSE(QFileInfo::exists(App + "/VDclient.new"));
    EXPECT_FALSE(QFileInfo::exists(App + "/VDserverN.new"));
    EXPECT_FALSE(WaitForm) << "the wait window is gone";
}

TEST_F(SelfUpdateTest, FtpOlderProgramChangesNothing)
{
    TFtpServer server(Ftp, QStringLiteral("updater"), QStringLiteral("pw"));
    ASSERT_GT(server.Port, 0);
    UseFtp(server.Port, QStringLiteral("pw"));
    PublishOverFtp("new program");
    QFile f(Program);
    // Opened for reading and writing because setting the time needs an open file, and write-only
    // mode would empty it.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The installed program becomes an hour newer than the published one. The published type
    // library is still newer than the installed one and yet is not fetched: over FTP the program's
    // time decides for both, unlike in the folder update.
    ASSERT_TRUE(f.setFileTime(kNew.addSecs(3600), QFileDevice::FileModificationTime));
    f.close();
    const TSnapshot before = Snapshot(App);
    EXPECT_FALSE(TSelfUpdate(Program).UpdateOverFtp(*Ini));
    EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join(" | ").toStdString();
    EXPECT_EQ(Snapshot(App), before);
}

TEST_F(SelfUpdateTest, FtpThatCannotConnectLetsTheStartGoOnAndLogsNoPassword)
{
    TFtpServer server(Ftp, QStringLiteral("updater"), QStringLiteral("right"));
    ASSERT_GT(server.Port, 0);
    int closedPort = 0;
    {
        // Started only to learn a free port. The end of the block stops the server, so nobody
        // listens on that port afterwards.
        TFtpServer gone(Ftp, QStringLiteral("updater"), QStringLiteral("right"));
        closedPort = gone.Port;
    }
    const struct
    {
        const char* name;
        int port;
        QString password;
    } cases[] = {
        {"nobody listens", closedPort, QStringLiteral("wrong-Секрет1")},
        {"the login is refused", server.Port, QStringLiteral("wrong-Секрет2")},
    };
    PublishOverFtp("new program");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFtp(c.port, c.password);
        const TSnapshot before = Snapshot(App);
        Boxes.Texts.clear();
        gLogLines.clear();
        // The handler is in place only around the update and is put back before the checks, so the
        // collected lines are those of the update alone.
        const QtMessageHandler previous = qInstallMessageHandler(CollectLog);
        const bool ended = TSelfUpdate(Program).UpdateOverFtp(*Ini);
        qInstallMessageHandler(previous);
        EXPECT_FALSE(ended);
        EXPECT_EQ(Lines(Boxes.Texts), Lines(QStringList {kFtpNoConnection}));
        EXPECT_EQ(Snapshot(App), before);
        // Without this check an empty log would pass the password test below while proving
        // nothing.
        EXPECT_FALSE(gLogLines.isEmpty()) << "the reason is logged";
        for (const QString& line : gLogLines)
            EXPECT_FALSE(line.contains(c.password)) << line.toStdString();
    }
}

TEST_F(SelfUpdateTest, FtpUpdateThatFailsLeavesTheProgramAsItWas)
{
    struct TCase
    {
        const char* name;
        // The --cut option takes a file name and the number of bytes after which the transfer
        // breaks off: 100000 of the program's 300000, or 5 of the library's 11. Whichever file
        // fails, neither may be replaced, so both have to be complete and verified before anything
        // is installed.
        QStringList serverOptions;
        std::function<void(SelfUpdateTest&)> spoil;
    } cases[] = {
        {"the line is cut half-way through the program",
            {QStringLiteral("--cut"), QStringLiteral("VDclient.bin:100000")}, [](SelfUpdateTest&) {}},
        {"the line is cut half-way through the type library",
            {QStringLiteral("--cut"), QStringLiteral("VDserverN.tlb:5")}, [](SelfUpdateTest&) {}},
        {"a file changed after signing", {},
            [](SelfUpdateTest& t) { Write(t.Ftp + "/upd/VDserverN.tlb", "NEW library", kNew); }},
        {"signed with another key", {},
            [](SelfUpdateTest& t) {
                // This key has the proper 32 bytes, so the setting is accepted and the failure
                // comes from the signature.
                ASSERT_TRUE(
                    t.Ini->WriteString("Update", "PublicKey", QString::fromLatin1(QByteArray(32, 'k').toBase64())));
            }},
        {"a list naming a path outside the program's folder", {},
            [](SelfUpdateTest& t) {
                // The entries for the two real files are correct; only the extra path is bad.
                t.SignText(t.Ftp + "/upd",
                    Line(QByteArray(300000, 'p'), "VDclient.bin") + Line("new library", "VDserverN.tlb") +
                        Line("x", "../../x"));
            }},
        {"no signed list", {}, [](SelfUpdateTest& t) { QFile::remove(t.Ftp + "/upd/" + kUpdateManifestName); }},
        {"no such folder", {},
            [](SelfUpdateTest& t) { ASSERT_TRUE(t.Ini->WriteString("FTPUpdate", "path", QStringLiteral("none"))); }},
        {"no such file", {},
            [](SelfUpdateTest& t) {
                ASSERT_TRUE(t.Ini->WriteString("FTPUpdate", "fileName", QStringLiteral("none")));
            }},
    };
    TMsgForm log(nullptr);
    log.Init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Model()->Clear();
        TFtpServer server(Ftp, QStringLiteral("updater"), QStringLiteral("pw"), c.serverOptions);
        ASSERT_GT(server.Port, 0);
        // Writes the path and fileName settings again, and the next statement derives the public
        // key from the key file. Together they undo the settings that an earlier case spoiled.
        UseFtp(server.Port, QStringLiteral("pw"));
        ASSERT_TRUE(Ini->WriteString(
            "Update", "PublicKey", RunTool(kScripts + "/sign-update", {QStringLiteral("pubkey"), Key}).trimmed()));
        PublishOverFtp(QByteArray(300000, 'p'));
        c.spoil(*this);
        const TSnapshot before = Snapshot(App);
        Boxes.Texts.clear();
        EXPECT_FALSE(TSelfUpdate(Program).UpdateOverFtp(*Ini));
        // A missing folder or program is found before the update is announced, so only the failure
        // box appears. The choice hangs on the case name, so renaming a "no such" case changes
        // what is expected.
        const bool early = QByteArray(c.name).startsWith("no such");
        EXPECT_EQ(Lines(Boxes.Texts), Lines(early ? QStringList {kFailed} : (QStringList {kFtpStarted, kFailed})));
        if (c.name == std::string("no signed list"))
            EXPECT_EQ(LogLines(log),
                Lines(QStringList {kRefused +
                    QStringLiteral("в папке обновления на FTP сервере нет подписанного списка файлов "
                                   "(VDupdate.manifest и VDupdate.manifest.sig) или он длиннее 1024 КБ")}));
        EXPECT_EQ(Snapshot(App), before);
        EXPECT_FALSE(WaitForm) << "the wait window is gone";
    }
}

} // namespace
