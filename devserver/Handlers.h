#pragma once
// Server methods: a table from method name to handler. Handlers are grouped
// by subsystem (handlers/*.cpp); each group registers its methods at start.

#include "Errors.h"
#include "Provider.h"

#include "platform/remote/RemoteValue.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TServer;
class TSession;
class TStorage;

// One expected argument of a method.
struct TParamSpec {
  TValueType Type;
  bool ByRef = false;
  bool Nullable = false;  // a null may stand for the value (a nil interface)
  bool EitherWay = false;  // callers pass it by value or by reference
  // A second type that callers may pass in this place (Null: none), as where
  // one caller passes a number and another a boolean.
  TValueType OrType = TValueType::Null;
};

inline TParamSpec In(TValueType t) { return {t, false}; }
inline TParamSpec Ref(TValueType t) { return {t, true}; }
inline TParamSpec InOrNull(TValueType t) { return {t, false, true}; }
inline TParamSpec InOrRef(TValueType t) { return {t, false, false, true}; }
inline TParamSpec InEither(TValueType t, TValueType other) { return {t, false, false, false, other}; }

// An answer that a handler gives later (it waits for something else, such as
// a call-back of another session). Until it is given the caller gets pings.
class TDeferredAnswer {
public:
  void Resolve(const TRemoteValue& v);
  void Reject(const QString& error);
  bool Done() const { return fDone; }

private:
  friend class TSession;
  friend class TCallContext;
  QPointer<TSession> fSession;
  qint64 fCallId = 0;
  QMap<int, TRemoteValue> fRefs;
  bool fDone = false;
};

class TCallContext {
public:
  TCallContext(TServer& server, TSession& session, qint64 callId, const QString& method,
               const QList<TRemoteValue>& args, const QList<int>& byRef);

  TServer& Server;
  TSession& Session;
  TStorage& Db;
  const QString Method;
  const QList<TRemoteValue> Args;

  int Int(int i) const { return Args.value(i).ToInt(); }
  QString Str(int i) const { return Args.value(i).ToString(); }
  bool Bool(int i) const { return Args.value(i).ToBool(); }
  bool IsByRef(int i) const { return fByRef.contains(i); }

  // New value of a by-reference argument, sent back with the answer in the
  // type the client passed. Ignored for arguments passed by value.
  void SetRef(int i, const QVariant& payload);
  const QMap<int, TRemoteValue>& Refs() const { return fRefs; }

  // Rows for the next `open` of the provider on this session.
  void Prepare(const QString& provider, TPreparedProvider p);

  // The answer is given later through the returned object (with the
  // by-reference values set so far); the handler's return value is ignored.
  std::shared_ptr<TDeferredAnswer> Defer();
  const std::shared_ptr<TDeferredAnswer>& Deferred() const { return fDeferred; }

  // The logged-in user of the session; throws EHandlerError when the session
  // has not been admitted by Login.
  int RequireUser() const;

private:
  qint64 fCallId;
  QList<int> fByRef;
  QMap<int, TRemoteValue> fRefs;
  std::shared_ptr<TDeferredAnswer> fDeferred;
};

using THandlerFn = std::function<TRemoteValue(TCallContext&)>;

struct TMethodDef {
  QString Name;
  QList<TParamSpec> Params;
  THandlerFn Fn;
};

class THandlerTable {
public:
  void Add(const QString& name, QList<TParamSpec> params, THandlerFn fn);
  const TMethodDef* Find(const QString& name) const;  // case-insensitive, as late binding by name is

  // Empty when the arguments fit the method, else the refusal.
  static QString CheckArgs(const TMethodDef& m, const QList<TRemoteValue>& args, const QList<int>& byRef);

private:
  QHash<QString, TMethodDef> fMethods;  // by lower-case name
};

// Method groups.
void RegisterSessionHandlers(THandlerTable& t);
void RegisterSettingsHandlers(THandlerTable& t);
void RegisterTestHooks(THandlerTable& t);  // only with --test-hooks
void RegisterRegimeHandlers(THandlerTable& t);
void RegisterSchemeHandlers(THandlerTable& t);
void RegisterViewHandlers(THandlerTable& t);
void RegisterModelHandlers(THandlerTable& t);
void RegisterLoadHandlers(THandlerTable& t);
void RegisterChamberHandlers(THandlerTable& t);
void RegisterEquipmentHandlers(THandlerTable& t);
void RegisterPipeHandlers(THandlerTable& t);  // after RegisterLoadHandlers: extends GetUchParams
void RegisterSourceHandlers(THandlerTable& t);
void RegisterPotrebHandlers(THandlerTable& t);
void RegisterPotrebTestHooks(THandlerTable& t);  // only with --test-hooks
void RegisterKanalHandlers(THandlerTable& t);  // last: extends DoQuery code 100 and CopyElement
void RegisterLayerHandlers(THandlerTable& t);
void RegisterGeomHandlers(THandlerTable& t);     // DoQuery codes 2 and 3, GeomTypes
void RegisterGeomTestHooks(THandlerTable& t);  // only with --test-hooks
void RegisterElemsHandlers(THandlerTable& t);    // SaveElements
// The base layer (id 1) of a new model, taking the model's elements that have
// no layer yet; the layers of a model copied into a variant.
int AddBaseLayer(TStorage& db, int model);
void CopyModelLayers(TStorage& db, int from, int to);
// GetUchParams code 16 of the section labels; the loader's code 15 stays with the
// load handlers, which hand every other code here.
TRemoteValue LabelUchParams(TCallContext& c);

// DoQuery(var id, var model, contour, tip, code) serves many subsystems by its
// code; each group adds the codes it answers (RegisterSchemeHandlers adds the
// method itself; codes may be added before or after it).
void AddDoQueryCode(int code, THandlerFn fn);

// SchemViewMode(kind, mode, var network, selector, ids) lists the objects of
// a view mode by its kind and mode; each group adds the pairs it answers
// (RegisterSourceHandlers adds the method itself; pairs may be added before or
// after it).
void AddSchemViewMode(int kind, int mode, THandlerFn fn);
