#pragma once
// The few FTP operations that the self-update relies on, over libcurl: log in
// (passive mode), change into a folder, ask a file's date and size, and fetch
// a file, keeping one connection for all of them until Disconnect.
//
// The password goes to the library only; no message of this class, nor any
// log line, carries it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class TFtpClient
{
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Logs in; false when the server cannot be reached or refuses the login.
    bool Connect(const QString& host, int port, const QString& user, const QString& password);
    // The folder that the names below are taken in; checked on the next call.
    bool ChangeDir(const QString& path);
    // Date (universal time) and size of a file of the folder.
    bool FileInfo(const QString& name, QDateTime& modifiedUtc, qint64& size);
    // The whole file, to sink piece by piece (a false answer of sink stops
    // the transfer); at most maxBytes, a longer file is a failure.
    // progress gets the bytes received so far.
    bool Download(const QString& name, qint64 maxBytes, const std::function<bool(const char*, qint64)>& sink,
        const std::function<void(qint64)>& progress = {});
    void Disconnect();

    // What went wrong last, without host, user or password.
    QString LastError() const { return fError; }

private:
    QByteArray Url(const QString& name) const;
    // Options of a file's request set, none of the last one's left.
    bool Prepare(const QString& name);
    bool Perform();
    void Reset();

    void* fCurl = nullptr;
    QString fHost;
    int fPort = 21;
    QString fDir;
    QString fError;
    char fErrorBuffer[256] = {};
};
