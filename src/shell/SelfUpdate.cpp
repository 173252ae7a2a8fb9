#include "shell/SelfUpdate.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/FtpClient.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/UpdateManifest.h"
#include "shell/WaitForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <functional>
#include <vector>

namespace {

const QString kTlbName = QStringLiteral("VDserverN.tlb");
const QString kImageLibName = QStringLiteral("ijl20.dll");
const QString kQuestionsHelp = QStringLiteral("Help/VD_Questions.chm");
const QString kProgramHelp = QStringLiteral("Help/VD_HELP_PROG.chm");

const QString kNoUpdateFile = QStringLiteral(
    "Не удалось произвести обновление (не найден файл обновления)! Пожалуйста, обратитесь к системному администратору");
const QString kNoInstalledFile = QStringLiteral("Не удалось произвести обновление (не найден существующий файл)! "
                                                "Пожалуйста, обратитесь к системному администратору");
const QString kUpdateFailed = QStringLiteral("Ошибка обновления программы!");
const QString kKeyPlace =
    QStringLiteral("(PublicKey в разделе [Update] файла VDclient.ini или ключ, заданный при сборке программы)");

// Why nothing of an update is installed, in the message log: the boxes say only that it failed.
void LogRefusal(const QString& why)
{
    const QString text = QStringLiteral("Обновление программы не установлено: ") + why;
    qWarning("Self-update: %s", qPrintable(text));
    if (MsgForm)
        MsgForm->AddMsg(text, QString(), QString(), QString(), false);
}

// No key named, or what is named is no key: nothing may be installed, whatever the folder holds,
// and nothing is asked. The message log says why.
bool RefusedForWantOfKey(const TIniFile& ini)
{
    const TUpdateKey key = UpdatePublicKey(ini);
    if (key.Named && !key.Key.isEmpty())
        return false;
    LogRefusal(key.Named ? QStringLiteral("ключ проверки подписи обновлений ") + kKeyPlace +
                QStringLiteral(" не является ключом: нужны его 32 байта в base64")
                         : QStringLiteral("не задан ключ проверки подписи обновлений ") + kKeyPlace);
    return true;
}

// A file that does not exist has no time and is older than any that does.
bool IsNewer(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.isFile())
        return false;
    if (!fb.isFile())
        return true;
    return fa.lastModified() > fb.lastModified();
}

// Reads a small file whole, refusing one longer than the limit.
bool ReadSmallFile(const QString& path, QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kUpdateManifestMaxSize)
        return false;
    data = f.read(kUpdateManifestMaxSize + 1);
    return data.size() <= kUpdateManifestMaxSize;
}

// Size and SHA-256 of the bytes of a file against what the list says.
bool MatchesEntry(const QString& path, const TUpdateManifestEntry& entry)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != entry.Size)
        return false;
    TSha256 hash;
    qint64 total = 0;
    QByteArray chunk;
    while (!(chunk = f.read(1 << 16)).isEmpty()) {
        total += chunk.size();
        if (total > entry.Size)
            return false;
        hash.Add(chunk.constData(), chunk.size());
    }
    return total == entry.Size && hash.Final() == entry.Sha256;
}

// The files of one update step: each written under a name of its own beside
// its place and checked, then all moved in together or none.
class TFileSwap
{
public:
    explicit TFileSwap(QString dir) : fDir(std::move(dir)) {}
    ~TFileSwap() { Discard(); }
    TFileSwap(const TFileSwap&) = delete;
    TFileSwap& operator=(const TFileSwap&) = delete;

    bool Empty() const { return fItems.empty(); }
    bool Has(const QString& relative) const
    {
        for (const auto& i : fItems)
            if (i.Target == Abs(relative))
                return true;
        return false;
    }

    // Copies the file of the shared folder beside its place and checks it; it
    // keeps the shared file's time, so that it is not newer than the next run
    // finds it.
    bool StageCopy(const QString& source, const QString& relative, const TUpdateManifestEntry& entry)
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly) || in.size() != entry.Size)
            return false;
        const QString staged = PrepareStaged(relative);
        if (staged.isEmpty())
            return false;
        QSaveFile out(staged);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        qint64 total = 0;
        QByteArray chunk;
        while (!(chunk = in.read(1 << 16)).isEmpty()) {
            total += chunk.size();
            if (total > entry.Size || out.write(chunk) != chunk.size()) {
                out.cancelWriting();
                return false;
            }
        }
        if (in.error() != QFileDevice::NoError || !out.commit())
            return false;
        fItems.push_back({staged, Abs(relative)});
        QFile written(staged);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        return Finish(relative, entry, QFileInfo(source).permissions());
    }

    // Fetches the file through fetch (which writes the device it is given)
    // beside its place and checks it.
    bool StageFetched(
        const QString& relative, const TUpdateManifestEntry& entry, const std::function<bool(QIODevice&)>& fetch)
    {
        const QString staged = PrepareStaged(relative);
        if (staged.isEmpty())
            return false;
        QSaveFile out(staged);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        if (!fetch(out)) {
            out.cancelWriting();
            return false;
        }
        if (!out.commit())
            return false;
        fItems.push_back({staged, Abs(relative)});
        return Finish(relative, entry,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    // Moves every staged file in: the ".old" name cleared, the installed file
    // moved there, the new one put in its place. On a failure everything moved
    // is moved back.
    bool Commit()
    {
        std::vector<std::pair<QString, QString>> done; // renames made, undone backwards
        auto undo = [&] {
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                QFile::rename(it->second, it->first);
            return false;
        };
        std::vector<QString> cleared; // earlier ".old" files, deleted once all is in
        for (auto& item : fItems) {
            const QString old = SiblingWithSuffix(item.Target, QStringLiteral("old"));
            if (QFileInfo::exists(old)) {
                const QString aside = FreeName(old);
                if (!QFile::rename(old, aside))
                    return undo();
                done.emplace_back(old, aside);
                cleared.push_back(aside);
            }
            if (QFileInfo::exists(item.Target)) {
                if (!QFile::rename(item.Target, old))
                    return undo();
                done.emplace_back(item.Target, old);
            }
            if (!QFile::rename(item.Staged, item.Target))
                return undo();
            done.emplace_back(item.Staged, item.Target);
        }
        for (const QString& f : cleared)
            QFile::remove(f);
        fItems.clear();
        fCreatedDirs.clear();
        return true;
    }

    // Removes every staged file and the folders made for them.
    void Discard()
    {
        for (const auto& item : fItems)
            QFile::remove(item.Staged);
        fItems.clear();
        for (auto it = fCreatedDirs.rbegin(); it != fCreatedDirs.rend(); ++it)
            QDir().rmdir(*it);
        fCreatedDirs.clear();
    }

private:
    struct TItem
    {
        QString Staged;
        QString Target;
    };

    QString Abs(const QString& relative) const { return QDir(fDir).filePath(relative); }

    // The staged name: the target's with "new" for its suffix, in a folder
    // that exists.
    QString PrepareStaged(const QString& relative)
    {
        const QString target = Abs(relative);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            // Made one level at a time, so that a failure removes just these.
            QStringList missing;
            for (QString f = folder; !QFileInfo(f).exists(); f = QFileInfo(f).absolutePath())
                missing.prepend(f);
            for (const QString& f : missing) {
                if (!QDir().mkdir(f))
                    return {};
                fCreatedDirs.push_back(f);
            }
        }
        return SiblingWithSuffix(target, QStringLiteral("new"));
    }

    bool Finish(const QString& relative, const TUpdateManifestEntry& entry, QFileDevice::Permissions fallback)
    {
        const QString staged = fItems.back().Staged;
        if (!MatchesEntry(staged, entry))
            return false;
        const QString target = Abs(relative);
        QFile::setPermissions(staged, QFileInfo::exists(target) ? QFileInfo(target).permissions() : fallback);
        return true;
    }

    static QString FreeName(const QString& path)
    {
        for (int n = 1;; ++n) {
            const QString name = QStringLiteral("%1.%2").arg(path).arg(n);
            if (!QFileInfo::exists(name))
                return name;
        }
    }

    QString fDir;
    std::vector<TItem> fItems;
    std::vector<QString> fCreatedDirs;
};

// The signed list of files of the update, loaded once when a step needs it.
class TManifestSource
{
public:
    // read fetches a file of the update's folder, which where names for the message log.
    TManifestSource(std::function<bool(const QString&, QByteArray&)> read, QByteArray key, QString where)
        : fRead(std::move(read)), fKey(std::move(key)), fWhere(std::move(where))
    {}

    // False when the list cannot be read or does not verify; the message log says why.
    bool Ensure()
    {
        if (fLoaded)
            return fValid;
        fLoaded = true;
        QByteArray text, signature;
        QString error;
        for (const QString& name : {kUpdateManifestName, kUpdateSignatureName}) {
            if (!fRead(name, name == kUpdateManifestName ? text : signature)) {
                LogRefusal(QStringLiteral("%1 нет подписанного списка файлов (%2 и %3) или он длиннее %4 КБ")
                               .arg(fWhere, kUpdateManifestName, kUpdateSignatureName)
                               .arg(kUpdateManifestMaxSize >> 10));
                return false;
            }
        }
        fValid = fManifest.Load(text, signature, fKey, error);
        if (!fValid)
            LogRefusal(error);
        return fValid;
    }
    const TUpdateManifestEntry* Find(const QString& path) const { return fValid ? fManifest.Find(path) : nullptr; }

private:
    std::function<bool(const QString&, QByteArray&)> fRead;
    QByteArray fKey;
    QString fWhere;
    TUpdateManifest fManifest;
    bool fLoaded = false;
    bool fValid = false;
};

QString NotListed(const QString& file)
{
    return QStringLiteral("подписанный список файлов не называет файл %1").arg(file);
}
QString NotAsListed(const QString& file)
{
    return QStringLiteral("файл %1 не такой, каким его называет подписанный список файлов (размер или SHA-256)")
        .arg(file);
}

// The steps of the update from the shared folder; false when one failed.
class TFolderUpdate
{
public:
    TFolderUpdate(const QString& shared, const QString& dir, const QByteArray& key)
        : fShared(shared),
          fDir(dir),
          fSwap(dir),
          fManifest([shared](const QString& name, QByteArray& data) { return ReadSmallFile(shared + name, data); }, key,
              QStringLiteral("в папке обновления"))
    {}

    // Stages a file of the shared folder for its place in the program's folder.
    bool Stage(const QString& relative)
    {
        if (!fManifest.Ensure())
            return false;
        const TUpdateManifestEntry* entry = fManifest.Find(relative);
        if (entry && fSwap.StageCopy(fShared + relative, relative, *entry))
            return true;
        LogRefusal(entry ? NotAsListed(relative) : NotListed(relative));
        return false;
    }

    // The image library is copied only where the program's folder lacks it
    // and the signed list names it.
    bool StageImageLibrary()
    {
        if (QFileInfo::exists(Local(kImageLibName)) || fSwap.Has(kImageLibName) ||
            !QFileInfo::exists(fShared + kImageLibName))
            return true;
        if (!fManifest.Ensure())
            return false;
        return !fManifest.Find(kImageLibName) || Stage(kImageLibName);
    }

    QString Local(const QString& relative) const { return QDir(fDir).filePath(relative); }
    QString Shared(const QString& relative) const { return fShared + relative; }
    bool Commit() { return fSwap.Commit(); }

private:
    QString fShared;
    QString fDir;
    TFileSwap fSwap;
    TManifestSource fManifest;
};

} // namespace

QString ProgramFileSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

QString SiblingWithSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    if (info.suffix().size() == 3 && !info.completeBaseName().isEmpty())
        return path.left(path.size() - 3) + suffix;
    return path + QLatin1Char('.') + suffix;
}

TSelfUpdate::TSelfUpdate(QString programFile)
    : fProgramFile(std::move(programFile)), fDir(QFileInfo(fProgramFile).absolutePath())
{}

bool TSelfUpdate::UpdateFromFolder(TIniFile& ini)
{
    const QString section = QStringLiteral("Update");
    const bool doUpdate = ini.ReadBool(section, QStringLiteral("DoUpdate"), true);
    const QString shared = ini.ReadString(section, QStringLiteral("UpdatePath"));
    const QString name = ini.ReadString(section, QStringLiteral("UpdateName"));
    if (!doUpdate || shared.isEmpty() || name.isEmpty() || RefusedForWantOfKey(ini))
        return false;

    const QString programName = name + ProgramFileSuffix();
    TFolderUpdate update(shared, fDir, UpdatePublicKey(ini).Key);
    if (!QFileInfo::exists(update.Shared(programName))) {
        ShowMessageBox(kNoUpdateFile);
        return false;
    }
    if (!QFileInfo::exists(update.Local(programName))) {
        ShowMessageBox(kNoInstalledFile);
        return false;
    }
    auto failed = [] {
        ShowMessageBox(kUpdateFailed);
        return false;
    };

    bool replaced = false;
    if (IsNewer(update.Shared(programName), update.Local(programName))) {
        ShowMessageBox(QStringLiteral(
            "Внимание! Будет произведено обновление файлов \"Ведомир\". Это может занять несколько минут."));
        if (!update.Stage(programName) || !update.StageImageLibrary())
            return failed();
        if (QFileInfo::exists(update.Shared(kQuestionsHelp)) &&
            (!QFileInfo::exists(update.Local(kQuestionsHelp)) ||
                IsNewer(update.Shared(kQuestionsHelp), update.Local(kQuestionsHelp))) &&
            !update.Stage(kQuestionsHelp))
            return failed();
        replaced = true;
    }

    if (!QFileInfo::exists(update.Shared(kTlbName))) {
        // What the program step replaced stays replaced, and the start goes on.
        if (!update.Commit())
            return failed();
        ShowMessageBox(kNoUpdateFile);
        return false;
    }
    if (IsNewer(update.Shared(kTlbName), update.Local(kTlbName))) {
        if (!update.Stage(kTlbName) || !update.StageImageLibrary())
            return failed();
        replaced = true;
    }

    if (QFileInfo::exists(update.Shared(kProgramHelp)) &&
        IsNewer(update.Shared(kProgramHelp), update.Local(kProgramHelp))) {
        ShowMessageBox(QStringLiteral(
            "Внимание! Будет произведено обновление файлов помощи \"Ведомир\". Это может занять несколько минут."));
        if (!update.Stage(kProgramHelp))
            return failed();
    }

    if (!update.Commit())
        return failed();
    if (!replaced)
        return false;
    ShowMessageBox(QStringLiteral("Обновление завершено! Необходимо перезапустить \"Ведомир\""));
    return true;
}

bool TSelfUpdate::UpdateOverFtp(TIniFile& ini)
{
    const TFtpUpdateParams p = ReadFtpUpdateParams(ini, TFtpDefaults::SelfUpdate);
    if (!p.DoUpdate || p.FileName.isEmpty() || RefusedForWantOfKey(ini))
        return false;

    TFtpClient ftp;
    if (!ftp.Connect(p.Host, p.Port, p.User, p.Password)) {
        qWarning("Self-update: no FTP connection: %s", qPrintable(ftp.LastError()));
        ShowMessageBox(QStringLiteral("Не удалось подключиться к FTP серверу!"));
        ftp.Disconnect();
        return false;
    }

    bool waiting = false;
    auto failed = [&](const QString& why) {
        qWarning("Self-update over FTP failed: %s", qPrintable(why));
        if (waiting)
            HideWait();
        ftp.Disconnect();
        ShowMessageBox(kUpdateFailed);
        return false;
    };

    QDateTime remoteTime;
    qint64 remoteSize = -1;
    if (!ftp.ChangeDir(p.Path) || !ftp.FileInfo(p.FileName, remoteTime, remoteSize))
        return failed(ftp.LastError());
    if (!(remoteTime > QFileInfo(fProgramFile).lastModified())) {
        ftp.Disconnect();
        return false;
    }

    ShowMessageBox(QStringLiteral("Внимание будет производиться обновление программы!"));
    ShowWait();
    waiting = true;

    TManifestSource manifest(
        [&ftp](const QString& name, QByteArray& data) {
            data.clear();
            return ftp.Download(name, kUpdateManifestMaxSize, [&data](const char* d, qint64 n) {
                data.append(d, n);
                return true;
            });
        },
        UpdatePublicKey(ini).Key, QStringLiteral("в папке обновления на FTP сервере"));
    if (!manifest.Ensure())
        return failed(QStringLiteral("no signed list of files"));

    // The program under the running program's own name, the type library under
    // its fixed name beside it, whatever the settings name as the library.
    TFileSwap swap(fDir);
    const QString programName = QFileInfo(fProgramFile).fileName();
    const std::pair<QString, QString> files[] = {{p.FileName, programName}, {kTlbName, kTlbName}};
    for (const auto& file : files) {
        const QString& remote = file.first;
        const QString& local = file.second;
        const TUpdateManifestEntry* entry = manifest.Find(remote);
        if (!entry) {
            LogRefusal(NotListed(remote));
            return failed(QStringLiteral("the list of files does not name ") + remote);
        }
        const bool ok = swap.StageFetched(local, *entry, [&](QIODevice& out) {
            SetWaitMax(static_cast<int>(qMin<qint64>(entry->Size, INT_MAX)));
            return ftp.Download(
                remote, entry->Size, [&out](const char* d, qint64 n) { return out.write(d, n) == n; },
                [](qint64 received) { SetWaitPos(static_cast<int>(qMin<qint64>(received, INT_MAX))); });
        });
        if (!ok && ftp.LastError().isEmpty())
            LogRefusal(NotAsListed(remote));
        if (!ok)
            return failed(remote + QStringLiteral(": ") +
                (ftp.LastError().isEmpty() ? QStringLiteral("does not match the list of files") : ftp.LastError()));
    }
    ftp.Disconnect();
    if (!swap.Commit())
        return failed(QStringLiteral("the files could not be moved in"));

    HideWait();
    ShowMessageBox(QStringLiteral("Обновление завершено! Необходимо перезапустить программу!"));
    return true;
}
