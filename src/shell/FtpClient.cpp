/*
 * Talks to an FTP server through a single libcurl handle, with the library itself loaded on the
 * first Connect. Connect has to come first: it creates the handle, sets the options that last for
 * the whole session and logs in. Each later operation resets the options of the previous request,
 * builds a full URL from the stored host, port and folder, adds its own options and runs Perform,
 * which turns a failure into the text for LastError. Keeping the handle lets libcurl reuse the
 * connection until Disconnect frees it.
 */
#include "shell/FtpClient.h"

#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <type_traits>

namespace {

// The library, opened at the first connection rather than with the program (its own libraries
// would cost every start); its functions as the header declares them.
struct TCurl
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    // This function is variadic and called through a pointer, so the compiler does not convert its
    // arguments. Numeric options need a long (hence 0L, 1L) and the _LARGE ones a curl_off_t; a
    // plain int could be read with the wrong width.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
};

// Gives back either a complete table or an empty one, so a test of one pointer is enough to know
// whether the library is usable.
TCurl OpenCurl()
{
    void* lib = dlopen(VD_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return {};
    TCurl c;
    // Looks a function up by name and casts it to the type of the member it fills; a name the
    // library lacks leaves a null pointer.
    auto take = [lib](auto& f, const char* name) {
        f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
    };
    take(c.global_init, "curl_global_init");
    take(c.easy_init, "curl_easy_init");
    take(c.easy_setopt, "curl_easy_setopt");
    take(c.easy_perform, "curl_easy_perform");
    take(c.easy_getinfo, "curl_easy_getinfo");
    take(c.easy_strerror, "curl_easy_strerror");
    take(c.easy_cleanup, "curl_easy_cleanup");
    // The order matters: global_init is called last, after the tests before it have shown that the
    // pointers are there.
    if (!c.global_init || !c.easy_init || !c.easy_setopt || !c.easy_perform || !c.easy_getinfo || !c.easy_strerror ||
        !c.easy_cleanup || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return {};
    return c; // kept open for the rest of the run
}

// The library ready for use, or nullptr where it cannot be opened.
const TCurl* Curl()
{
    // Opened once per run. A failure is remembered as well, so later connections do not try again.
    static const TCurl curl = OpenCurl();
    return curl.easy_init ? &curl : nullptr;
}

// Only a client that has connected holds a handle, so the library is open wherever one is used.
const TCurl& Lib()
{
    return *Curl();
}

// The class keeps the handle as void*, which spares users of its header the curl header.
CURL* Handle(void* p)
{
    return static_cast<CURL*>(p);
}

// FTP commands are lines ended by CR and LF, so a name or password with a line break cannot be
// sent as one command. Tab, other codes below 0x20 and 0x7f are refused too.
bool HasControl(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// State of one download, which libcurl hands back to WriteToSink through its user pointer. It
// borrows the caller's functions and lives on the stack of Download.
struct TTransfer
{
    const std::function<bool(const char*, qint64)>* Sink = nullptr;
    const std::function<void(qint64)>* Progress = nullptr;
    qint64 MaxBytes = 0;
    qint64 Received = 0;
    bool TooLong = false;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer with an error. With
// MaxBytes 1000 and 900 received, a piece of 100 still passes; a piece of 200 would make 1100, so
// it sets TooLong and none of it reaches the sink.
size_t WriteToSink(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (t->Received + n > t->MaxBytes) {
        t->TooLong = true;
        return 0; // stops the transfer
    }
    if (!(*t->Sink)(data, n))
        return 0;
    t->Received += n;
    if (t->Progress && *t->Progress)
        (*t->Progress)(t->Received);
    return size * count;
}

// Swallows the data of requests that want none. Without a write function libcurl would print it to
// standard output, and any count but the full one would fail the request.
size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

TFtpClient::TFtpClient() = default;

TFtpClient::~TFtpClient()
{
    Disconnect();
}

// Can be called repeatedly, since the handle is cleared after it is freed.
void TFtpClient::Disconnect()
{
    if (fCurl)
        Lib().easy_cleanup(Handle(fCurl));
    fCurl = nullptr;
}

// With folder "/upd/new/" and name "a b.zip" the trailing slash is cut and the path becomes
// "/%2Fupd/new/a%20b.zip". An empty folder means the login folder, and an empty name leaves a URL
// that ends in '/', which addresses the folder itself.
QByteArray TFtpClient::Url(const QString& name) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(fHost);
    url.setPort(fPort);
    QByteArray path = "/";
    QString dir = fDir;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (!dir.isEmpty()) {
        // One CWD with the folder as it stands; a leading '/' must reach the
        // server, so it goes encoded.
        if (dir.startsWith(QLatin1Char('/')))
            path += "%2F" + QUrl::toPercentEncoding(dir.mid(1), "/");
        else
            path += QUrl::toPercentEncoding(dir, "/");
        if (dir != QLatin1String("/"))
            path += '/';
    }
    path += QUrl::toPercentEncoding(name);
    // The path is appended already encoded, so that QUrl does not get to change the "%2F".
    return url.toEncoded(QUrl::RemovePath) + path;
}

// Returns the per-request options to neutral; login, timeouts and protocol stay. Clearing the
// error buffer matters to Perform, which prefers its text to the general one.
void TFtpClient::Reset()
{
    CURL* c = Handle(fCurl);
    Lib().easy_setopt(c, CURLOPT_NOBODY, 0L);
    Lib().easy_setopt(c, CURLOPT_FILETIME, 0L);
    Lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, &Discard);
    Lib().easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    Lib().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
    fErrorBuffer[0] = 0;
}

bool TFtpClient::Perform()
{
    fError.clear();
    const CURLcode rc = Lib().easy_perform(Handle(fCurl));
    if (rc == CURLE_OK)
        return true;
    // The library's own text names no password; the URL is not part of it.
    fError = QString::fromLatin1(fErrorBuffer[0] ? fErrorBuffer : Lib().easy_strerror(rc));
    return false;
}

bool TFtpClient::Connect(const QString& host, int port, const QString& user, const QString& password)
{
    Disconnect();
    fError.clear();
    // Curl() is tested first because Lib() dereferences its result.
    if (!Curl() || !(fCurl = Lib().easy_init())) {
        fError = QStringLiteral("no FTP library");
        return false;
    }
    if (host.isEmpty() || HasControl(host) || HasControl(user) || HasControl(password) || port <= 0 || port > 65535) {
        fError = QStringLiteral("the FTP settings are not usable");
        return false;
    }
    fHost = host;
    fPort = port;
    fDir.clear();
    CURL* c = Handle(fCurl);
    // libcurl writes up to CURL_ERROR_SIZE (256) bytes here whenever a request fails, so the
    // buffer is a member and lives as long as the handle.
    Lib().easy_setopt(c, CURLOPT_ERRORBUFFER, fErrorBuffer);
    Lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Lib().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // The whole folder goes in one CWD command instead of one per path level, which is what Url
    // prepares the path for.
    Lib().easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    Lib().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    Lib().easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // A transfer that stalls for a minute is a broken one.
    Lib().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Lib().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    const QByteArray u = user.toUtf8();
    QByteArray p = password.toUtf8();
    Lib().easy_setopt(c, CURLOPT_USERNAME, u.constData()); // the library keeps its own copies
    Lib().easy_setopt(c, CURLOPT_PASSWORD, p.constData());
    p.fill('\0');
    Reset();
    // A request without a body on the login folder: it connects and logs in but fetches no
    // listing.
    Lib().easy_setopt(c, CURLOPT_NOBODY, 1L);
    const QByteArray url = Url(QString());
    Lib().easy_setopt(c, CURLOPT_URL, url.constData());
    return Perform();
}

// Tries the folder at once with a request that has no body. The folder is stored first because Url
// reads it from fDir.
bool TFtpClient::ChangeDir(const QString& path)
{
    if (!fCurl)
        return false;
    if (HasControl(path)) {
        fError = QStringLiteral("the FTP folder is not usable");
        return false;
    }
    fDir = path;
    Reset();
    Lib().easy_setopt(Handle(fCurl), CURLOPT_NOBODY, 1L);
    const QByteArray url = Url(QString());
    Lib().easy_setopt(Handle(fCurl), CURLOPT_URL, url.constData());
    return Perform();
}

// Callers set their own options after this call, since Reset in here would undo them.
bool TFtpClient::Prepare(const QString& name)
{
    if (!fCurl)
        return false;
    if (name.isEmpty() || HasControl(name)) {
        fError = QStringLiteral("the FTP file name is not usable");
        return false;
    }
    Reset();
    const QByteArray url = Url(name);
    Lib().easy_setopt(Handle(fCurl), CURLOPT_URL, url.constData()); // the library keeps its own copy
    return true;
}

// The outputs are written only on success. A missing date is a failure, but a missing size is not:
// size is then -1, libcurl's value for an unknown length.
bool TFtpClient::FileInfo(const QString& name, QDateTime& modifiedUtc, qint64& size)
{
    if (!Prepare(name))
        return false;
    CURL* c = Handle(fCurl);
    Lib().easy_setopt(c, CURLOPT_NOBODY, 1L);
    Lib().easy_setopt(c, CURLOPT_FILETIME, 1L);
    if (!Perform())
        return false;
    curl_off_t time = -1;
    curl_off_t length = -1;
    Lib().easy_getinfo(c, CURLINFO_FILETIME_T, &time);
    Lib().easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (time < 0) {
        fError = QStringLiteral("the server gives no date of the file");
        return false;
    }
    modifiedUtc = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time), Qt::UTC);
    size = static_cast<qint64>(length);
    return true;
}

bool TFtpClient::Download(const QString& name, qint64 maxBytes, const std::function<bool(const char*, qint64)>& sink,
    const std::function<void(qint64)>& progress)
{
    if (!Prepare(name))
        return false;
    CURL* c = Handle(fCurl);
    TTransfer t;
    t.Sink = &sink;
    t.Progress = &progress;
    t.MaxBytes = maxBytes;
    Lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToSink);
    Lib().easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Lets libcurl refuse a file whose announced size is over the limit before data flows;
    // WriteToSink enforces the limit when the size is not known in advance. Zero means no limit to
    // libcurl, but the sink check still stops at the first byte.
    Lib().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    const bool ok = Perform();
    // Takes the pointer to the local t out of the handle before t goes out of scope.
    Reset();
    if (t.TooLong)
        fError = QStringLiteral("the file is longer than expected");
    // After a failure the sink may already have received part of the file, which the caller has to
    // discard.
    return ok && !t.TooLong;
}
