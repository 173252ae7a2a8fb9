#pragma once
// The call-back object that the server calls: progress window, message box,
// message-log entry, queued server message, message window, shutdown notice.

#include "platform/remote/SocketConnection.h"
#include "shell/TypeLibrary.h"

#include <QString>

#include <memory>

inline const QString kCallbackInterfaceGuid = QStringLiteral("{915C3A80-E9E8-4CFD-9B69-5452E96B5213}");

// What the call-backs act upon; the main window provides it.
class IClientHost
{
public:
    virtual ~IClientHost() = default;
    // Show other than 0: opens the progress window when there is none, then sets
    // its labels ("-1" leaves a label as it is). Show 0: closes it, if open.
    virtual void ClientShowProgress(const QString& text, const QString& dopText, bool show) = 0;
    virtual void ClientAddToMessages(const QString& msg, const QString& idObj, const QString& objType) = 0;
    // Opens a new server message window with the text, without waiting for it.
    virtual void ClientShowServerMessage(const QString& text) = 0;
    // Seconds other than 0 start the countdown; 0 lets the client close without asking.
    virtual void ClientShutDownNotice(int seconds) = 0;
};

class TClient : public ICallbackHandler
{
public:
    // Builds the call-back object on the type library's call-back interface.
    // Gives nullptr with a reason when the library lacks that interface or its
    // operations differ from the ones this client implements.
    static std::unique_ptr<TClient> Create(const TTypeLibrary& lib, IClientHost* host, QString& error);

    int Invoke(const QString& op, const QList<TRemoteValue>& args) override;

    void ShowProgress(const QString& Text, const QString& DopText, short Show);
    void ShowMessageBox(const QString& Text);
    void AddToMessages(const QString& Msg, const QString& IdObj, const QString& ObjType);
    void QueueServerMsg(int Msg, int IdUser, int IdObject, int ObjId, quint8 ObjType);
    bool ShowServerMessage(const QString& Text);
    void ShutDownNotice(const QString& Text, int Seconds);

private:
    TClient(TTypeLibInterface iface, IClientHost* host) : fIface(std::move(iface)), fHost(host) {}
    TTypeLibInterface fIface;
    IClientHost* fHost;
};
