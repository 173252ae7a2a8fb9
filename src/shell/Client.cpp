/*
 * Receives the server's calls by operation name and passes them to the host window, a message box
 * or a locked message queue. Create compares the type library with the operation table first, so a
 * client exists only if names, parameter types and results agree. Invoke then checks each call's
 * arguments against the same interface before it dispatches. Several handlers end by running
 * pending events, so other code of the program can run before they return.
 */
#include "shell/Client.h"

#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {
using VT = TValueType;
// The operations this client implements, with the parameter types the server sends.
const QList<TTypeLibMethod> kOperations = {
    {QStringLiteral("ShowProgress"), {VT::WideString, VT::WideString, VT::Int16}, VT::Null},
    {QStringLiteral("ShowMessageBox"), {VT::WideString, VT::Int32}, VT::Null},
    {QStringLiteral("AddToMessages"), {VT::WideString, VT::WideString, VT::WideString}, VT::Null},
    {QStringLiteral("QueueServerMsg"), {VT::Int32, VT::Int32, VT::Int32, VT::Int32, VT::Byte, VT::Int32}, VT::Null},
    {QStringLiteral("ShowServerMessage"), {VT::WideString, VT::Int32}, VT::Bool16},
    {QStringLiteral("ShutDownNotice"), {VT::WideString, VT::Int32}, VT::Null},
};

// Handlers run inside this call, so a caller must hold no lock and expect shared state to have
// changed afterwards.
void LetPendingMessagesRun()
{
    QCoreApplication::processEvents();
}
} // namespace

// On failure the result is null and error holds the reason; on success error is left untouched.
// Further methods in the library do no harm here, as only the table's operations are looked up.
std::unique_ptr<TClient> TClient::Create(const TTypeLibrary& lib, IClientHost* host, QString& error)
{
    const TTypeLibInterface* iface = lib.Interface(kCallbackInterfaceGuid);
    if (!iface || !iface->IsDispatch) {
        error = QStringLiteral("библиотека не содержит интерфейса обратных вызовов %1").arg(kCallbackInterfaceGuid);
        return nullptr;
    }
    for (const TTypeLibMethod& want : kOperations) {
        const TTypeLibMethod* have = iface->Method(want.Name);
        if (!have || have->Params != want.Params || have->Result != want.Result) {
            error = QStringLiteral("операция %1 библиотеки не совпадает с клиентом").arg(want.Name);
            return nullptr;
        }
    }
    return std::unique_ptr<TClient>(new TClient(*iface, host));
}

// Returns 0 when the operation was run, -3 for an unknown operation and -4 for a wrong number or
// type of arguments. Nothing is run unless all arguments pass.
int TClient::Invoke(const QString& op, const QList<TRemoteValue>& args)
{
    const TTypeLibMethod* m = fIface.Method(op);
    if (!m)
        return -3; // not an operation of this interface
    if (args.size() != m->Params.size())
        return -4;
    // A null argument is accepted for any parameter type and reaches the conversions below.
    for (int i = 0; i < args.size(); ++i)
        if (!args[i].IsNull() && args[i].Type() != m->Params[i])
            return -4;
    const auto s = [&](int i) { return args[i].ToString(); };
    const auto n = [&](int i) { return args[i].ToInt(); };
    // An operation added to kOperations needs a branch here too, or it passes the checks and still
    // ends in -3.
    if (op == QLatin1String("ShowProgress"))
        ShowProgress(s(0), s(1), static_cast<short>(n(2)));
    else if (op == QLatin1String("ShowMessageBox"))
        ShowMessageBox(s(0));
    else if (op == QLatin1String("AddToMessages"))
        AddToMessages(s(0), s(1), s(2));
    else if (op == QLatin1String("QueueServerMsg"))
        QueueServerMsg(n(0), n(1), n(2), n(3), static_cast<quint8>(n(4)));
    else if (op == QLatin1String("ShowServerMessage"))
        ShowServerMessage(s(0));
    else if (op == QLatin1String("ShutDownNotice"))
        ShutDownNotice(s(0), n(1));
    else
        return -3;
    return 0;
}

void TClient::ShowProgress(const QString& Text, const QString& DopText, short Show)
{
    if (fHost)
        fHost->ClientShowProgress(Text, DopText, Show != 0);
}

void TClient::ShowMessageBox(const QString& Text)
{
    ::ShowMessageBox(Text);
    LetPendingMessagesRun();
}

void TClient::AddToMessages(const QString& Msg, const QString& IdObj, const QString& ObjType)
{
    if (fHost)
        fHost->ClientAddToMessages(Msg, IdObj, ObjType);
}

void TClient::QueueServerMsg(int Msg, int IdUser, int IdObject, int ObjId, quint8 ObjType)
{
    {
        // The inner block releases the lock before events run. Held any longer, it could block a
        // handler that takes the same lock to read the queue.
        QMutexLocker lock(&ServerMsgLock);
        ServerMsgs.append(TServerMsg {Msg, IdUser, IdObject, ObjId, ObjType});
    }
    LetPendingMessagesRun();
}

bool TClient::ShowServerMessage(const QString& Text)
{
    if (fHost)
        fHost->ClientShowServerMessage(Text);
    LetPendingMessagesRun();
    // The answer is true even without a host to show the text.
    return true;
}

void TClient::ShutDownNotice(const QString& Text, int Seconds)
{
    if (fHost) {
        // The text goes to the host before the number of seconds, and without a host both are
        // dropped.
        fHost->ClientShowServerMessage(Text);
        fHost->ClientShutDownNotice(Seconds);
    }
    LetPendingMessagesRun();
}
