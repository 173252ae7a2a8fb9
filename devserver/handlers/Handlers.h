#pragma once
// Server methods: a table of rows, one per method or per operation of a method
// (method name and operation code), each with its argument spec and handler.
// Handlers are grouped by subsystem (handlers/*.cpp); each group registers its
// rows at start, in any order.

#include "gate/Caller.h"
#include "handlers/Ports.h"
#include "storage/Errors.h"
#include "storage/Provider.h"

#include "platform/remote/RemoteValue.h"

#include <QHash>
#include <QCborMap>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TStorage;
enum class TSchemeWrite;

// One expected argument of a method.
struct TParamSpec
{
    TValueType Type;
    bool ByRef = false;
    bool Nullable = false; // a null may stand for the value (a nil interface)
    bool EitherWay = false; // callers pass it by value or by reference
    // A second type that callers may pass in this place (Null: none), as where
    // one caller passes a number and another a boolean.
    TValueType OrType = TValueType::Null;
};

inline TParamSpec In(TValueType t)
{
    return {t, false};
}
inline TParamSpec Ref(TValueType t)
{
    return {t, true};
}
inline TParamSpec InOrNull(TValueType t)
{
    return {t, false, true};
}
inline TParamSpec InOrRef(TValueType t)
{
    return {t, false, false, true};
}
inline TParamSpec InEither(TValueType t, TValueType other)
{
    return {t, false, false, false, other};
}

// An answer that a handler gives later (it waits for something else, such as
// a call-back of another session). Until it is given the caller gets pings.
class TDeferredAnswer
{
public:
    void Resolve(const TRemoteValue& v);
    void Reject(const QString& error);
    bool Done() const { return fDone; }
    // The call was answered otherwise (its handler failed after deferring): a later
    // Resolve or Reject does nothing.
    void Settle() { fDone = true; }

private:
    friend class TCallContext;
    QPointer<TSessionPort> fSession;
    qint64 fCallId = 0;
    QMap<int, TRemoteValue> fRefs;
    bool fDone = false;
};

// A call as the client made it, without its number.
struct TCallShape
{
    QString Name;
    QList<TRemoteValue> Args;
    QList<int> ByRef;

    bool operator==(const TCallShape& o) const { return Name == o.Name && Args == o.Args && ByRef == o.ByRef; }
};

class TCallContext : public TGateContext
{
public:
    TCallContext(TServerPort& server, TSessionPort& session, qint64 callId, const QString& method,
        const QList<TRemoteValue>& args, const QList<int>& byRef);
    // A call answered off the event loop: it reads through db, a connection of
    // its own thread, and its prepared rows wait in the context until the
    // session takes them (TakePrepared) back on the event loop.
    TCallContext(TServerPort& server, TSessionPort& session, TStorage& db, qint64 callId, const QString& method,
        const QList<TRemoteValue>& args, const QList<int>& byRef);

    TServerPort& Server;
    TSessionPort& Session;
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
    QList<QPair<QString, TPreparedProvider>> TakePrepared() { return std::exchange(fPrepared, {}); }

    // The answer is given later through the returned object (with the
    // by-reference values set so far); the handler's return value is ignored.
    std::shared_ptr<TDeferredAnswer> Defer();
    const std::shared_ptr<TDeferredAnswer>& Deferred() const { return fDeferred; }

    // The call goes on off the event loop once the handler, having made its
    // checks, returns: work runs on a thread of the server's pool with a
    // writing connection of its own (as Db) and its result answers the call.
    // Meanwhile the caller gets pings and other sessions are answered.
    void ContinueInBackground(std::function<TRemoteValue(TCallContext&)> work) { fBackgroundWork = std::move(work); }
    std::function<TRemoteValue(TCallContext&)> TakeBackgroundWork() { return std::exchange(fBackgroundWork, {}); }

    // A call answered in the background names the arguments of calls its
    // client will make next (the packet after the last row it sent, and the
    // one after that); the session reads them ahead (TReadAhead) once this
    // one is answered.
    void ReadAhead(QList<TRemoteValue> nextArgs) { fReadAhead.append({Method, std::move(nextArgs), fByRef}); }
    // A call of another method that the client makes later on (a load's last calls).
    void ReadAheadCall(TCallShape call) { fReadAhead.append(std::move(call)); }
    QList<TCallShape> TakeReadAhead() { return std::exchange(fReadAhead, {}); }

private:
    qint64 fCallId;
    QList<int> fByRef;
    QMap<int, TRemoteValue> fRefs;
    std::shared_ptr<TDeferredAnswer> fDeferred;
    bool fKeepPrepared = false;
    std::function<TRemoteValue(TCallContext&)> fBackgroundWork;
    QList<QPair<QString, TPreparedProvider>> fPrepared;
    QList<TCallShape> fReadAhead;
};

using THandlerFn = std::function<TRemoteValue(TCallContext&)>;

// What a row of the method table writes. For every kind but Nothing and TestHook the dispatcher
// runs the row's write gate before its handler (after the method's guard), so that no handler
// can forget it; the handler writes only what its gate let through.
enum class TWrites {
    // Reads only. A provider it opens for writing carries its own gate (GateProvider, or the
    // refusal of its rule), which its apply passes.
    Nothing,
    // Rows of a model, as the scheme editor, as a passport or under a rule of their own: the gate
    // passes GateWrite or GateModelWrite for every model the call writes (the model open to the
    // role, a writable session, the rule at full access, CanEditBase where the model is a base
    // object), or finds that this call of the row writes nothing; a gate that does neither is
    // refused.
    ModelRows,
    // Rows that lie in no model (a directory, the address book, a building and its tenants kept by
    // address, the users, the forum, a new model): the gate checks the rule that governs them
    // alone.
    OutsideModels,
    // Rows in no model that no rule of a role governs (the forum, the list of pipe materials): any
    // session that is not read-only writes them; the gate refuses a read-only one, or finds that
    // the call writes nothing for it.
    SharedRows,
    // The session user's own settings, files and layer flags: a logged-in session that is not
    // read-only, unless the row's gate finds that the call writes nothing.
    OwnSettings,
    // What a calculation derives from a model and stores beside it (results, adjustments): the
    // gate checks the session and the rule that may store them, or finds that the call stores
    // nothing.
    Results,
    // A test hook (devserver --test-hooks only): no client calls it.
    TestHook,
};
QString WritesName(TWrites w);
using TWriteGateFn = std::function<void(TCallContext&)>;

// What a row writes and the gate the dispatcher runs before its handler, as every row says where
// it is added (THandlerTable::Add). Made only by the functions below: a row cannot leave it out,
// and a row that writes a model's rows, rows in no model or results cannot leave out its gate.
class TRowWrites
{
public:
    TWrites What() const { return fWhat; }
    const TWriteGateFn& Gate() const { return fGate; }

private:
    TRowWrites(TWrites what, TWriteGateFn gate) : fWhat(what), fGate(std::move(gate)) {}
    friend TRowWrites Reads();
    friend TRowWrites WritesModelRows(TWriteGateFn gate);
    friend TRowWrites WritesOutsideModels(TWriteGateFn gate);
    friend TRowWrites WritesSharedRows();
    friend TRowWrites OpensSharedRow();
    friend TRowWrites WritesOwnSettings();
    friend TRowWrites OpensOwnSettings();
    friend TRowWrites WritesResults(TWriteGateFn gate);
    friend TRowWrites ForTests();
    TWrites fWhat;
    TWriteGateFn fGate;
};
// Reads only (a provider it opens for writing carries its own gate).
TRowWrites Reads();
TRowWrites WritesModelRows(TWriteGateFn gate);
TRowWrites WritesOutsideModels(TWriteGateFn gate);
// Shared rows, refused to a read-only session; and an open that makes a new shared row only for a
// session that is not read-only (the handler makes none where the call writes nothing).
TRowWrites WritesSharedRows();
TRowWrites OpensSharedRow();
// The user's own settings: refused to a read-only session.
TRowWrites WritesOwnSettings();
// An open of the user's own settings row that makes the row for the apply to find: a read-only
// session reads it, and the call writes nothing (c.WritesNothing).
TRowWrites OpensOwnSettings();
TRowWrites WritesResults(TWriteGateFn gate);
// A test hook (devserver --test-hooks): it may set rows up for a test; no session needs to log in.
TRowWrites ForTests();
struct TMethodDef;
// The row's handler behind its write gate (WriteGate.cpp), as the dispatcher runs it.
THandlerFn WithWriteGate(const TMethodDef& def);
// Opens the log of writing calls when VD_DEVSERVER_CALLS asks for one (WriteGate.cpp): as the
// table is made, not at the first write, so that a server holds the same descriptors when idle
// before and after its first call.
void OpenCallLog();
// Whether the log of writing calls is kept.
bool CallLogKept();
// The rows the connection has changed so far (its triggers' changes too).
qint64 RowsChangedSoFar(TStorage& db);
// The call as made (method, arguments, the session's model), as the log names the open that
// prepared a provider an apply writes through.
QJsonObject MadeCallLine(const QString& method, const QList<TRemoteValue>& args, const QList<int>& byRef, int model);
// Logs an apply that reached the provider's rows: the open that prepared the provider (empty when
// none is known), the model whose gate the provider carries (0: rows in no model), the rows of
// the apply frame ("ins", "upd", "del"), the rows it changed and its refusal (the first row's
// refusal where rows were refused).
void LogApply(const QJsonObject& open, const QString& provider, int providerModel, const QCborMap& frame,
    qint64 changed, const QString& error, int model);
// The refusal of a write of rows in no model: the rule that governs them, or a read-only session
// where nothing but a writable session does; empty when the session may write.
using TRefusalFn = std::function<QString(TCallContext&)>;
QString ReadOnlyRefusalOf(TCallContext& c);
// The gate of a row whose refusal, when there is one, refuses the call.
TWriteGateFn GateRefusedBy(TRefusalFn refusal);
// The gate of an open that makes a new row in no model only for a session that may write it: for
// any other it marks the call as one that writes nothing, and the handler makes no row.
TWriteGateFn GateNewRowFor(TRefusalFn refusal);

// One row of the method table: a method, or one operation of a method whose
// operation-code arguments pick the row (the positions are fixed per method in
// Handlers.cpp). Each row carries its own argument spec and what the method
// list says of it.
struct TMethodDef
{
    QString Name;
    QList<int> Code; // the values of the operation-code arguments; empty: the method has none
    QList<TParamSpec> Params;
    THandlerFn Fn;
    QString File; // the handler file, relative to devserver/
    QString About; // one line for the method list
    // What every operation of the method checks first, on the event loop; runs before Fn.
    void (*Guard)(TCallContext&) = nullptr;
    // Fn only reads and may take long: it runs on a thread and a database
    // connection of its own, so that other sessions are answered meanwhile.
    bool Background = false;
    // A read that belongs with the calls read ahead (the counts of a load, asked for while its
    // first packets are read): it neither gives them up when it comes nor when it is answered.
    bool KeepsReadAheads = false;
    // What the row writes, and the gate the dispatcher runs before Fn (the row's write gate;
    // required for ModelRows and OutsideModels): as the row was added.
    TWrites Writes = TWrites::Nothing;
    TWriteGateFn WriteGate = nullptr;
};

class THandlerTable
{
public:
    // A method without an operation code. The file defaults to the caller's.
    void Add(const QString& name, QList<TParamSpec> params, TRowWrites writes, THandlerFn fn, const QString& about,
        const char* file = __builtin_FILE());
    // One operation of a method with an operation code.
    void Add(const QString& name, QList<int> code, QList<TParamSpec> params, TRowWrites writes, THandlerFn fn,
        const QString& about, const char* file = __builtin_FILE());

    // The row that answers a call, by name (case-insensitive, as late binding by
    // name is) and the values of the operation-code arguments; nothing for an
    // unknown method. A code without a row gets a row that checks the arguments
    // as the method's other rows do and then refuses the code.
    std::optional<TMethodDef> Resolve(const QString& name, const QList<TRemoteValue>& args) const;

    // Every row of the method runs in the background (TMethodDef::Background).
    void RunInBackground(const QString& name);
    // The row of that operation code only.
    void RunInBackground(const QString& name, const QList<int>& code);
    // The row of that operation code keeps the reads ahead (TMethodDef::KeepsReadAheads).
    void KeepReadAheads(const QString& name, const QList<int>& code);

    // Every row, ordered by name and code.
    QList<TMethodDef> Rows() const;
    // The method list as a markdown table (the section of devserver/README.md).
    QString Markdown() const;

    // Empty when the arguments fit the method, else the refusal.
    static QString CheckArgs(const TMethodDef& m, const QList<TRemoteValue>& args, const QList<int>& byRef);

private:
    void Insert(TMethodDef def, TRowWrites writes);
    QHash<QString, QMap<QList<int>, TMethodDef>> fMethods; // by lower-case name, then code
};

// Stores a new row for the client to fill (insertSql with params; its id) and lists it as blank
// (TSessionPort::AddBlankRow) in one transaction: a server stopped in between leaves neither a
// blank row that is not listed, to survive every start, nor a listing without its row. The row's
// id; 0 when none was made.
int InsertBlankRow(TCallContext& c, const QString& table, const QString& insertSql, const QVariantList& params);

// Every method group; the test hooks only when asked for.
void RegisterAllHandlers(THandlerTable& t, bool testHooks);

// Method groups.
// The further fields of a directory kind's records (devserver/handlers/DirectoryHandlers.cpp):
// the select-list tail (", (...) AS Adres, ...") for the record id idExpr, and their fields;
// nothing for a kind without any.
QString DirectoryExtraColumns(const QString& kind, const QString& idExpr);
QList<TFieldDef> DirectoryExtraFields(const QString& kind);
// A directory kept in the directories table: Id, Cap under capName, Color where asked, the
// further fields; ordered by caption.
TDataPacket DirectoryRecords(TCallContext& c, const QString& kind, const QString& capName, bool color = false);
void RegisterDirectoryHandlers(THandlerTable& t); // the directory windows' own lists
void RegisterNormLossHandlers(THandlerTable& t); // the normative heat-loss tables
void RegisterForumHandlers(THandlerTable& t); // the forum

void RegisterSessionHandlers(THandlerTable& t);
void RegisterSettingsHandlers(THandlerTable& t);
void RegisterVectorFileHandlers(THandlerTable& t);
void RegisterTestHooks(THandlerTable& t); // only with --test-hooks
void RegisterRegimeHandlers(THandlerTable& t);
void RegisterLossesHandlers(THandlerTable& t); // regimes' loads, heat-use regimes, monthly temperatures
// The consumers that the source feeds on the network (reached along its pipes), in its model.
QList<int> FedConsumers(TCallContext& c, int source, int network);
void RegisterEnergyCondHandlers(THandlerTable& t); // saved operating conditions
// The monthly source temperatures' batch of ClientQuery: whether the text is one, and applying
// it (the caller checked the session and the rule); the rows changed.
bool IsIstokTempersBatch(const QString& batch);
int IstokTempersBatch(TCallContext& c, const QString& batch);
// The model the batch names (0: none it could be read from).
int IstokTempersBatchModel(const QString& batch);
void RegisterSchemeHandlers(THandlerTable& t);
void RegisterViewHandlers(THandlerTable& t);
void RegisterNetworkParamsHandlers(THandlerTable& t);
void RegisterModelHandlers(THandlerTable& t);
void RegisterLoadHandlers(THandlerTable& t);
void RegisterTextHandlers(THandlerTable& t);
void RegisterSearchHandlers(THandlerTable& t);
void RegisterChamberHandlers(THandlerTable& t);
void RegisterEquipmentHandlers(THandlerTable& t);
void RegisterSurveyHandlers(THandlerTable& t); // DoQuery codes 500 and 600
void RegisterPipeHandlers(THandlerTable& t);
void RegisterAccidentHandlers(THandlerTable& t);
void RegisterDispatchHandlers(THandlerTable& t);
void RegisterSourceHandlers(THandlerTable& t);
void RegisterViewModeHandlers(THandlerTable& t); // SchemViewMode of the view modes, GetNSI_MUID
void RegisterPotrebHandlers(THandlerTable& t);
// The heat-network consumer passport: its address, building, tenants and heat-use systems.
void RegisterConsumerHandlers(THandlerTable& t);
void RegisterAddressHandlers(THandlerTable& t); // the address book: cities, addresses, street types
void RegisterPotrebTestHooks(THandlerTable& t); // only with --test-hooks
void RegisterKanalHandlers(THandlerTable& t);
// The pipe and channel passports: their rows, lists, losses and the local-resistance directory.
void RegisterPipePassportHandlers(THandlerTable& t);
// DoQuery code 100 kinds 10 to 12 (the pipe passport), the diameters of the kind's columns.
TRemoteValue PipePassportRows(TCallContext& c, const QString& diamP, const QString& diamO);
// CalcUchTeploPoteri of one pipe (its first argument above 0).
TRemoteValue PipeLosses(TCallContext& c);
void RegisterPasteHandlers(THandlerTable& t); // CopyElement of the kinds only a paste copies
void RegisterGraphHandlers(THandlerTable& t); // UpdateGraph
void RegisterLayerHandlers(THandlerTable& t);
void RegisterUnderlayHandlers(THandlerTable& t); // the user's raster underlay
void RegisterGeomHandlers(THandlerTable& t);
void RegisterToolHandlers(THandlerTable& t); // ClientQuery of the maintenance tools
void RegisterStatHandlers(THandlerTable& t); // Stat: the summary figures of the scheme
// Stat code 200: the pipes the source reaches on the network with their owner, whether they work
// all year, diameters and lengths, in dspDop (the heat-loss run with flows).
TRemoteValue SourcePipeVolumes(TCallContext& c);
void RegisterGeomTestHooks(THandlerTable& t); // only with --test-hooks
void RegisterElemsHandlers(THandlerTable& t);
void RegisterPassportHandlers(THandlerTable& t); // element passports and their lists
void RegisterCalcHandlers(THandlerTable& t); // the calculation of a source's network
void RegisterPezoHandlers(THandlerTable& t); // the piezometric graph's points and route
// What the information windows of calculated results read.
void RegisterResultInfoHandlers(THandlerTable& t);
// GetDiamProekt(var section, var source, var loss from, var loss to, 0) of a pipe's information
// window: the catalogue pipes whose specific loss at the section's flows lies in the range, per
// line, in `dspDop` (the list form with section 0 is the result tables').
TRemoteValue SectionDiamCandidates(TCallContext& c);
void RegisterResultHandlers(THandlerTable& t); // result tables and recommended diameters
// ResDrossel: the throttle devices of the last adjustment run, listed and written into the source data.
void RegisterDrosselHandlers(THandlerTable& t);
void RegisterSourceDataHandlers(THandlerTable& t); // the source-data grids and the sources' heads
void RegisterCtpHandlers(THandlerTable& t); // the CTP passport: its rows, SARZ devices, schemes, names
void RegisterKotelHandlers(THandlerTable& t); // the boiler house passport: its rows, boilers, pump groups
void RegisterImageHandlers(THandlerTable& t); // the images of scheme objects with their previews
// ClientQuery of one of the source-data grids' lookup texts: prepares its rows and gives true;
// false for any other text.
bool SourceLookupQuery(TCallContext& c);
// ClientQuery of the selection window's statement: prepares its rows and gives true; false
// for any other text (SelectionHandlers.cpp).
bool SelectionQuery(TCallContext& c);
// ClientQuery of a spreadsheet import's statement: applies it and gives true with its result
// (whether a row was found); false for any other text (ImportHandlers.cpp).
bool SpreadsheetImportQuery(TCallContext& c, TRemoteValue& result);
// Whether the text of ClientQuery is a spreadsheet import's statement (written under its rule).
bool IsSpreadsheetImportStatement(TCallContext& c);
void RegisterPassportTestHooks(THandlerTable& t);
void RegisterDispatchTestHooks(THandlerTable& t);
// BuildingInfo op 6 and Streets op 1, answered beside the passports.
TRemoteValue StreetList(TCallContext& c); // SaveElements
// The base layer (id 1) of a new model, taking the model's elements that have
// no layer yet; the layers of a model copied into a variant.
int AddBaseLayer(TStorage& db, int model);
void CopyModelLayers(TStorage& db, int from, int to);

// The arguments that every operation of a method shares, where its groups
// answer one client call shape: DoQuery(var id, var model, contour, tip, code),
// GetUchParams(id, var network, six numbers, var text, code),
// CopyElement(var id, var model, var old network, var new network, var contour,
// options, kind).
QList<TParamSpec> DoQueryArgs();
// The write gate of a DoQuery open of an object of that kind, DoQuery(var Id, var model, ...),
// that makes the object's empty rows only for a session that may write them as how says
// (GateWriteIfAllowed): the handler makes them when the call passed the model gate.
TWriteGateFn DoQueryOpenGate(int tip, TSchemeWrite how);
QList<TParamSpec> UchParamsArgs();
QList<TParamSpec> CopyElementArgs();
// SchemViewMode(kind, mode, var network, selector, ids).
QList<TParamSpec> SchemViewModeArgs();

// What every operation of a method checks before its own row runs, and before
// a code without a row is refused, where that is more than a logged-in user:
// LoadSchem's model and contour, LoadInfo's id list, GetUchData's channel,
// KonturViews' user.
void LoadSchemGuard(TCallContext& c);
void LoadInfoGuard(TCallContext& c);
void GetUchDataGuard(TCallContext& c);
void KonturViewsGuard(TCallContext& c);

// SchemViewMode(kind, mode, var network, selector, ids) rows of one network
// reached from the object named by ids (one decimal id; anything else is
// refused with badIdMessage, %1 the text): every pipe of that network
// reachable through pipe ends and every object at their ends, the object
// itself left out, as ("Tip", "Id") in dspSpisok in the order reached.
TRemoteValue NetworkReachedFrom(TCallContext& c, const QString& badIdMessage);

// DoQuery code 100 kind 0: a pipe's end binding with its lengths and channel
// (the channel handlers); the other kinds stay with the pipe handlers.
TRemoteValue PipeEndRows(TCallContext& c);

// The section_params columns of the supply and return diameters of a kind: 10 inner, 11 nominal,
// 12 outer; nothing for another.
std::optional<QPair<QString, QString>> DiamColumns(int kind);

// The section rows of a pipe (its ends, lengths and channel) and of a channel (its ends,
// length and the names of its end objects) in dspUchastki, writable where the session may.
TPreparedProvider PipeSectionProvider(TCallContext& c, int id, int model);
TPreparedProvider KanalSectionProvider(TCallContext& c, int id, int model, TSchemeWrite how);

// CopyElement with the option text of a paste ("BaseNew=..."), for every kind it copies.
bool IsPasteOptions(const QString& options);
TRemoteValue PasteElement(TCallContext& c);
// The write gate of every CopyElement row: the scheme editor in the model the copy goes into (a
// paste's contour's, else the original's), the model copied from open to the role.
void CopyElementGate(TCallContext& c);
