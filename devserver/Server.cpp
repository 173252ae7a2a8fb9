#include "Server.h"

#include "Session.h"
#include "Storage.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

std::optional<int> TTestHooks::TakeNextLogin() { return std::exchange(fNextLogin, std::nullopt); }

TTestHooks::TTaken TTestHooks::Take(const QString& method) {
  const QString m = method.toLower();
  TTaken t;
  t.Drop = fDrop.remove(m);
  t.Silence = fSilence.remove(m);
  t.DelayMs = fDelay.take(m);
  if (fCallback.contains(m)) t.Callback = fCallback.take(m);
  return t;
}

TServer::TServer(TStorage& db, const TServerOptions& options, QObject* parent)
    : QObject(parent), fDb(db), fOptions(options), fListener(new QTcpServer(this)) {
  RegisterSessionHandlers(fHandlers);
  RegisterSettingsHandlers(fHandlers);
  RegisterRegimeHandlers(fHandlers);
  RegisterSchemeHandlers(fHandlers);
  RegisterViewHandlers(fHandlers);
  RegisterModelHandlers(fHandlers);
  RegisterLoadHandlers(fHandlers);
  RegisterChamberHandlers(fHandlers);
  RegisterEquipmentHandlers(fHandlers);
  RegisterPipeHandlers(fHandlers);
  RegisterSourceHandlers(fHandlers);
  RegisterPotrebHandlers(fHandlers);
  RegisterKanalHandlers(fHandlers);
  RegisterLayerHandlers(fHandlers);
  RegisterGeomHandlers(fHandlers);
  RegisterElemsHandlers(fHandlers);
  if (fOptions.TestHooks) RegisterTestHooks(fHandlers);
  if (fOptions.TestHooks) RegisterPotrebTestHooks(fHandlers);
  if (fOptions.TestHooks) RegisterGeomTestHooks(fHandlers);
  connect(fListener, &QTcpServer::newConnection, this, &TServer::OnNewConnection);
}

TServer::~TServer() = default;

bool TServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  if (!fListener->listen(address, port)) {
    error = fListener->errorString();
    return false;
  }
  return true;
}

quint16 TServer::Port() const { return fListener->serverPort(); }

void TServer::OnNewConnection() {
  while (QTcpSocket* socket = fListener->nextPendingConnection()) {
    auto* s = new TSession(socket, *this);
    fSessions.append(s);
    connect(s, &TSession::Finished, this, [this](TSession* done) {
      fSessions.removeOne(done);
      done->deleteLater();
    });
  }
}

TSession* TServer::LoggedInSession(int userId, const TSession* except) const {
  for (TSession* s : fSessions)
    if (s != except && s->Open() && s->LoggedIn() && s->UserId() == userId) return s;
  return nullptr;
}

TSession* TServer::CallbackSession(const QString& osUser) const {
  for (auto it = fSessions.crbegin(); it != fSessions.crend(); ++it)
    if ((*it)->Open() && (*it)->AcceptsCallbacks() && (*it)->OsUser() == osUser) return *it;
  return nullptr;
}

void TServer::LogCall(const QString& osUser, const QString& method) { fCallLog[osUser].append(method); }
