/*
 * Finds server methods by name, checks a call's arguments against the declared parameters, and
 * gives the handler a context to work in. CheckArgs compares count, type and passing mode and
 * converts nothing. A handler reads its arguments from TCallContext, sets by-reference results
 * there, and may turn the call into a deferred answer that carries those results.
 */
#include "Handlers.h"

#include "Server.h"
#include "Session.h"

TCallContext::TCallContext(TServer& server, TSession& session, qint64 callId, const QString& method,
                           const QList<TRemoteValue>& args, const QList<int>& byRef)
    : Server(server), Session(session), Db(server.Db()), Method(method), Args(args), fCallId(callId), fByRef(byRef) {}

void TCallContext::SetRef(int i, const QVariant& payload) {
  if (!IsByRef(i)) return;
  // The client requires the type it passed.
  const TRemoteValue v = TRemoteValue::FromVariant(Args.value(i).Type(), payload);
  fRefs.insert(i, v);
  // The deferred answer holds its own copy of the by-reference values, so a value set after
  // Defer() has to be copied over again.
  if (fDeferred) fDeferred->fRefs = fRefs;
}

void TCallContext::Prepare(const QString& provider, TPreparedProvider p) { Session.Prepare(provider, std::move(p)); }

std::shared_ptr<TDeferredAnswer> TCallContext::Defer() {
  if (!fDeferred) {
    fDeferred = std::make_shared<TDeferredAnswer>();
    fDeferred->fSession = &Session;
    fDeferred->fCallId = fCallId;
    fDeferred->fRefs = fRefs;
  }
  return fDeferred;
}

int TCallContext::RequireUser() const {
  if (!Session.LoggedIn()) throw EHandlerError(QStringLiteral("Сеанс не прошёл регистрацию (Login)"));
  return Session.UserId();
}

// A second Add under the same name, in whatever letter case, replaces the earlier definition. A
// pointer got from Find must not be kept across an Add.
void THandlerTable::Add(const QString& name, QList<TParamSpec> params, THandlerFn fn) {
  fMethods.insert(name.toLower(), {name, std::move(params), std::move(fn)});
}

const TMethodDef* THandlerTable::Find(const QString& name) const {
  const auto it = fMethods.constFind(name.toLower());
  return it == fMethods.constEnd() ? nullptr : &it.value();
}

QString THandlerTable::CheckArgs(const TMethodDef& m, const QList<TRemoteValue>& args, const QList<int>& byRef) {
  if (args.size() != m.Params.size())
    return QStringLiteral("Метод %1: ожидается аргументов %2, передано %3").arg(m.Name).arg(m.Params.size()).arg(args.size());
  for (int i = 0; i < args.size(); ++i) {
    const TParamSpec& p = m.Params[i];
    // A null fits a Nullable parameter whatever its declared type; OrType counts only when it is
    // not Null.
    if (args[i].Type() != p.Type && !(p.Nullable && args[i].IsNull()) &&
        !(p.OrType != TValueType::Null && args[i].Type() == p.OrType))
      return QStringLiteral("Метод %1: аргумент %2 должен быть %3, передан %4")
          .arg(m.Name)
          .arg(i + 1)
          .arg(ValueTypeName(p.Type), ValueTypeName(args[i].Type()));
    if (!p.EitherWay && p.ByRef != byRef.contains(i))
      return QStringLiteral("Метод %1: аргумент %2 должен передаваться %3")
          .arg(m.Name)
          .arg(i + 1)
          .arg(p.ByRef ? QStringLiteral("по ссылке") : QStringLiteral("по значению"));
  }
  return {};
}
