/*
 * Keeps the table that maps a remote method name, and for many methods an operation code taken
 * from the arguments, to the handler that serves it. RegisterAllHandlers fills the table through
 * Add, which checks a row's code against CodedMethods and passes it to Insert, where the write
 * gate and duplicates are checked. At call time Resolve reads the code out of the arguments and
 * returns a copy of the matching row with its guard and write gate, or a row that refuses the
 * unknown code; CheckArgs compares the arguments with that row. The handler works through a
 * TCallContext, which collects by-reference results, prepared providers and, if asked, a deferred
 * answer. Registration has to come first, since the flag setters and Resolve work on rows already
 * in the table.
 */
#include "handlers/Handlers.h"

#include "gate/Models.h"
#include "handlers/HookState.h"
#include "storage/Storage.h"

#include <QStringList>

#include <algorithm>
#include <csignal>

// Runs the call on the server's own storage. It does not set fKeepPrepared, which the overload
// below turns on.
TCallContext::TCallContext(TServerPort& server, TSessionPort& session, qint64 callId, const QString& method,
    const QList<TRemoteValue>& args, const QList<int>& byRef)
    : TGateContext(session, server.Db()),
      Server(server),
      Session(session),
      Method(method),
      Args(args),
      fCallId(callId),
      fByRef(byRef)
{}

// Runs the call on a storage given by the caller. With fKeepPrepared set, Prepare gathers the
// providers in this context and leaves the session untouched.
TCallContext::TCallContext(TServerPort& server, TSessionPort& session, TStorage& db, qint64 callId,
    const QString& method, const QList<TRemoteValue>& args, const QList<int>& byRef)
    : TGateContext(session, db),
      Server(server),
      Session(session),
      Method(method),
      Args(args),
      fCallId(callId),
      fByRef(byRef),
      fKeepPrepared(true)
{}

// Settles a deferred call with a value and the by-reference results copied into fRefs. Resolve and
// Reject share fDone, so whichever comes first decides the answer and later calls do nothing.
void TDeferredAnswer::Resolve(const TRemoteValue& v)
{
    if (fDone)
        return;
    // Set before the session is called, so that anything coming back here during the send finds
    // the answer already settled. With no session the answer counts as settled too, and nothing is
    // sent.
    fDone = true;
    if (fSession)
        fSession->AnswerLater(fCallId, v, fRefs);
}

// The refusing counterpart of Resolve; by-reference results are not sent with an error.
void TDeferredAnswer::Reject(const QString& error)
{
    if (fDone)
        return;
    fDone = true;
    if (fSession)
        fSession->RefuseLater(fCallId, error);
}

// Stores what goes back in argument i, counted from 0. For an argument passed by value it does
// nothing, so a handler whose parameter may come either way, such as the id of GeomTypes, can call
// it without asking first.
void TCallContext::SetRef(int i, const QVariant& payload)
{
    if (!IsByRef(i))
        return;
    // The client requires the type it passed.
    const TRemoteValue v = TRemoteValue::FromVariant(Args.value(i).Type(), payload);
    // A second SetRef for the same argument replaces the first.
    fRefs.insert(i, v);
    // The deferred answer holds its own copy of the results. Without this, a value set after Defer
    // would not reach the client.
    if (fDeferred)
        fDeferred->fRefs = fRefs;
}

// Hands a provider to the session at once, or appends it to fPrepared when the context keeps them.
// The list holds pairs in the order of the calls, and a repeated name is not merged here.
void TCallContext::Prepare(const QString& provider, TPreparedProvider p)
{
    if (fKeepPrepared)
        fPrepared.append({provider, std::move(p)});
    else
        Session.Prepare(provider, std::move(p));
}

// Creates the deferred answer on the first call and returns the same object afterwards, so all
// holders share one fDone and the call cannot be answered twice through separate objects. Results
// set before this point are copied in; SetRef passes on the later ones.
std::shared_ptr<TDeferredAnswer> TCallContext::Defer()
{
    if (!fDeferred) {
        fDeferred = std::make_shared<TDeferredAnswer>();
        fDeferred->fSession = &Session;
        fDeferred->fCallId = fCallId;
        fDeferred->fRefs = fRefs;
    }
    return fDeferred;
}

namespace {

// A method whose operation code picks the row: the argument positions that
// hold the code, what every operation checks first (also before an unknown
// code is refused), and the refusal of an unknown code (%1… the code values).
struct TCodedMethod
{
    // Zero-based, in the order in which a row's Code lists its values: {0, 1} for SchemViewMode
    // means that code {7, 2} is matched against the first two arguments.
    QList<int> CodeArgs;
    void (*Guard)(TCallContext&);
    QString Unknown;
    // Calls of another number of arguments whose code sits elsewhere: by that number, the
    // code's positions. Their codes must differ in length from the usual ones, so that a call of
    // one arity never lands on a row of the other.
    QHash<int, QList<int>> CodeArgsByArity = {};

    // Any arity without an entry of its own uses CodeArgs. TKarm with three arguments reads
    // position 2, giving a code of one value; with five it reads positions 3 and 4, giving two
    // values such as -1, 1.
    const QList<int>& CodeArgsFor(qsizetype arity) const
    {
        const auto it = CodeArgsByArity.constFind(int(arity));
        return it == CodeArgsByArity.constEnd() ? CodeArgs : *it;
    }
};

void RequireUserGuard(TCallContext& c)
{
    c.RequireUser();
}
// Used where every operation of the method writes, so that a call with an unknown code passes the
// same two checks as a known one.
void RequireWritableUser(TCallContext& c)
{
    c.RequireUser();
    RequireWritable(c);
}

// Every operation on contours works in a model the role sees, which becomes
// the session's model.
void KontursGuard(TCallContext& c)
{
    c.RequireUser();
    const int model = c.Int(0);
    // Has to come before SetSessionModel: a model refused here must not become the session's
    // model.
    RequireModel(c, model);
    SetSessionModel(c.Session, model);
}

// The keys must be in lower case, because CodedMethod lowers the name before looking it up and a
// key with a capital would never be found. The table is built once and not changed afterwards, so
// pointers to its entries stay valid. A method listed here can be registered only with a code, and
// one not listed only without.
const QHash<QString, TCodedMethod>& CodedMethods()
{
    static const QHash<QString, TCodedMethod> methods = {
        {QStringLiteral("doquery"), {{4}, RequireUserGuard, QStringLiteral("DoQuery: неизвестный код запроса %1")}},
        {QStringLiteral("schemviewmode"),
            {{0, 1}, RequireUserGuard, QStringLiteral("SchemViewMode: неизвестный режим %1, %2")}},
        {QStringLiteral("getnsi_muid"),
            {{2}, RequireUserGuard, QStringLiteral("GetNSI_MUID: неизвестный код объектов %1")}},
        {QStringLiteral("getuchparams"), {{9}, RequireUserGuard, QStringLiteral("GetUchParams: неизвестный код %1")}},
        {QStringLiteral("uchprokladka"),
            {{3}, RequireUserGuard, QStringLiteral("UchProkladka: неизвестная операция %1")}},
        {QStringLiteral("getproblemelements"),
            {{3}, RequireUserGuard, QStringLiteral("GetProblemElements: неизвестная категория %1")}},
        {QStringLiteral("utochnenie"), {{2}, RequireUserGuard, QStringLiteral("Utochnenie: неизвестный список %1")}},
        {QStringLiteral("buildinginfo"),
            {{3}, RequireUserGuard, QStringLiteral("BuildingInfo: неизвестная операция %1")}},
        {QStringLiteral("addresses"), {{6}, RequireUserGuard, QStringLiteral("Addresses: неизвестная операция %1")}},
        {QStringLiteral("arendators"), {{2}, RequireUserGuard, QStringLiteral("Arendators: неизвестная операция %1")}},
        {QStringLiteral("uchdiametrs"),
            {{11}, RequireUserGuard, QStringLiteral("UchDiametrs: неизвестная операция %1")}},
        {QStringLiteral("teplopribor"),
            {{6}, RequireUserGuard, QStringLiteral("TeploPribor: неизвестная операция %1")}},
        {QStringLiteral("elevtypes"), {{3}, RequireUserGuard, QStringLiteral("ElevTypes: неизвестная операция %1")}},
        {QStringLiteral("kadastr"), {{3}, RequireUserGuard, QStringLiteral("Kadastr: неизвестная операция %1")}},
        {QStringLiteral("getuchpath"), {{6}, RequireUserGuard, QStringLiteral("GetUchPath: неизвестный режим %1")}},
        {QStringLiteral("uchdam"), {{3}, RequireUserGuard, QStringLiteral("UchDam: неизвестная операция %1")}},
        {QStringLiteral("copyelement"),
            {{6}, RequireWritableUser, QStringLiteral("CopyElement: вид %1 не поддерживается")}},
        {QStringLiteral("layers"), {{2}, RequireUserGuard, QStringLiteral("Layers: неизвестная операция %1")}},
        {QStringLiteral("konturs"), {{5}, KontursGuard, QStringLiteral("Konturs: неизвестная операция %1")}},
        {QStringLiteral("db_objects"), {{6}, RequireUserGuard, QStringLiteral("DB_Objects: неизвестная операция %1")}},
        {QStringLiteral("getnames"), {{2}, RequireUserGuard, QStringLiteral("GetNames: неизвестный код запроса %1")}},
        {QStringLiteral("edittxt"), {{2}, RequireUserGuard, QStringLiteral("EditTxt: неизвестная операция %1")}},
        {QStringLiteral("loadschem"), {{1}, LoadSchemGuard, QStringLiteral("LoadSchem: неизвестный вид строк %1")}},
        {QStringLiteral("loadinfo"), {{1}, LoadInfoGuard, QStringLiteral("LoadInfo: неизвестный режим %1")}},
        {QStringLiteral("getuchdata"), {{2}, GetUchDataGuard, QStringLiteral("GetUchData: неизвестный вид %1")}},
        {QStringLiteral("skms"), {{3}, RequireUserGuard, QStringLiteral("SKMS: неизвестная операция %1")}},
        {QStringLiteral("geomtypes"), {{1}, RequireUserGuard, QStringLiteral("GeomTypes: неизвестный режим %1")}},
        {QStringLiteral("konturviews"), {{6}, KonturViewsGuard, QStringLiteral("KonturViews: неизвестный режим %1")}},
        {QStringLiteral("getsumnagr"), {{3}, RequireUserGuard, QStringLiteral("GetSumNagr: неизвестный код %1")}},
        {QStringLiteral("istoktempers"),
            {{4}, RequireUserGuard, QStringLiteral("IstokTempers: неизвестная операция %1")}},
        {QStringLiteral("teplokoef"), {{1}, RequireUserGuard, QStringLiteral("TeploKoef: неизвестная операция %1")}},
        {QStringLiteral("normtempers"),
            {{14}, RequireUserGuard, QStringLiteral("NormTempers: неизвестная операция %1")}},
        {QStringLiteral("plotnostvoda"),
            {{3}, RequireUserGuard, QStringLiteral("PlotnostVoda: неизвестная операция %1")}},
        {QStringLiteral("sarz"), {{9}, RequireUserGuard, QStringLiteral("SARZ: неизвестная операция %1")}},
        {QStringLiteral("energycond"), {{9}, RequireUserGuard, QStringLiteral("EnergyCond: неизвестная операция %1")}},
        {QStringLiteral("istoknetworkparams"),
            {{2}, RequireUserGuard, QStringLiteral("IstokNetworkParams: неизвестный режим %1")}},
        {QStringLiteral("vectorfiles"),
            {{1}, RequireUserGuard, QStringLiteral("VectorFiles: неизвестная операция %1")}},
        {QStringLiteral("updategraph"),
            {{2}, RequireWritableUser, QStringLiteral("UpdateGraph: неизвестный вид объекта %1")}},
        {QStringLiteral("saveuserparams"),
            {{0}, RequireUserGuard, QStringLiteral("SaveUserParams: неизвестный режим %1")}},
        {QStringLiteral("sourcedat"), {{4}, RequireUserGuard, QStringLiteral("SourceDat: неизвестная операция %1")}},
        {QStringLiteral("sourceuchdat"),
            {{3}, RequireUserGuard, QStringLiteral("SourceUchDat: неизвестная операция %1")}},
        {QStringLiteral("ctpdat"), {{3}, RequireUserGuard, QStringLiteral("CTPDat: неизвестная операция %1")}},
        {QStringLiteral("userbgnd"), {{0}, RequireUserGuard, QStringLiteral("UserBgnd: неизвестная операция %1")}},
        {QStringLiteral("resdrossel"), {{2}, RequireUserGuard, QStringLiteral("ResDrossel: неизвестная система %1")}},
        {QStringLiteral("getdiamproekt"),
            {{4}, RequireUserGuard, QStringLiteral("GetDiamProekt: неизвестная операция %1")}},
        // TKarm(var model, contour, chamber, -1, 1) reads a chamber's fittings for print; it must
        // never be taken for the three-argument op 1, which creates a fitting record.
        {QStringLiteral("tkarm"),
            {{2}, RequireUserGuard, QStringLiteral("TKarm: неизвестная операция %1"), {{5, {3, 4}}}}},
        {QStringLiteral("armatura"), {{1}, RequireUserGuard, QStringLiteral("Armatura: неизвестный режим %1")}},
        {QStringLiteral("userbgndfiles"),
            {{1}, RequireUserGuard, QStringLiteral("UserBgndFiles: неизвестная операция %1")}},
        {QStringLiteral("kotel"), {{3}, RequireUserGuard, QStringLiteral("Kotel: неизвестная операция %1")}},
        {QStringLiteral("getistokinfo"), {{4}, RequireUserGuard, QStringLiteral("GetIstokInfo: неизвестный режим %1")}},
        {QStringLiteral("images"), {{1}, RequireUserGuard, QStringLiteral("Images: неизвестная операция %1")}},
        {QStringLiteral("networktypeparams"),
            {{1}, RequireUserGuard, QStringLiteral("NetworkTypeParams: неизвестный режим %1")}},
        {QStringLiteral("mater"), {{1}, RequireUserGuard, QStringLiteral("Mater: неизвестная операция %1")}},
        {QStringLiteral("cities"), {{1}, RequireUserGuard, QStringLiteral("Cities: неизвестная операция %1")}},
        {QStringLiteral("vdforum"), {{3}, RequireUserGuard, QStringLiteral("VDForum: неизвестная операция %1")}},
        {QStringLiteral("normuchteplopoterilist"),
            {{2}, RequireUserGuard, QStringLiteral("NormUchTeploPoteriList: неизвестная операция %1")}},
        {QStringLiteral("normuchteplopoteri"),
            {{3}, RequireUserGuard, QStringLiteral("NormUchTeploPoteri: неизвестная операция %1")}},
    };
    return methods;
}

// Null means that the method takes no operation code and has a single row.
const TCodedMethod* CodedMethod(const QString& name)
{
    const auto it = CodedMethods().constFind(name.toLower());
    return it == CodedMethods().constEnd() ? nullptr : &it.value();
}

// Shortens a source path to its part below devserver/: "/src/devserver/handlers/GeomHandlers.cpp"
// has the root at 5, its length is 10, and the text from 15 on is "handlers/GeomHandlers.cpp". The
// last occurrence is used, so an outer directory of the same name does no harm. A path without the
// root is returned whole, with forward slashes.
QString RelativeFile(const char* file)
{
    const QString f = QString::fromUtf8(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QStringLiteral("devserver/");
    const qsizetype at = f.lastIndexOf(root);
    return at < 0 ? f : f.mid(at + root.size());
}

// Ends the process, which is meant for mistakes in registration. The text goes in through %s so
// that a percent sign in it is not taken for a format.
void Fatal(const QString& what)
{
    qFatal("devserver: %s", qUtf8Printable(what));
}

// {7, 2} gives "7, 2"; the empty code of a plain method gives an empty string.
QString CodeText(const QList<int>& code)
{
    QStringList parts;
    for (int v : code)
        parts << QString::number(v);
    return parts.join(QStringLiteral(", "));
}

QString ParamText(const TParamSpec& p)
{
    QString t = ValueTypeName(p.Type);
    // A Null OrType stands for "no second type", here and in CheckArgs; whether null itself is
    // accepted is told by Nullable.
    if (p.OrType != TValueType::Null)
        t += QStringLiteral(" | ") + ValueTypeName(p.OrType);
    if (p.Nullable)
        t += QStringLiteral(" | null");
    // Tested before ByRef, because for such a parameter CheckArgs does not look at ByRef at all.
    if (p.EitherWay)
        return QStringLiteral("[var] ") + t;
    return p.ByRef ? QStringLiteral("var ") + t : t;
}

// A bare vertical bar would end the table cell, and ParamText writes one between alternative
// types. The text is taken by value because replace changes it in place.
QString Cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

} // namespace

// Has no gate, and Insert accepts that for this kind.
TRowWrites Reads()
{
    return {TWrites::Nothing, nullptr};
}
// The gate comes from the handler's own file, since it takes a handler's knowledge to find the
// model a call writes in, as DeleteGate does from the configuration's id.
TRowWrites WritesModelRows(TWriteGateFn gate)
{
    return {TWrites::ModelRows, std::move(gate)};
}
TRowWrites WritesOutsideModels(TWriteGateFn gate)
{
    return {TWrites::OutsideModels, std::move(gate)};
}
TRowWrites WritesSharedRows()
{
    return {TWrites::SharedRows, GateRefusedBy(ReadOnlyRefusalOf)};
}
// The same kind as WritesSharedRows but with another gate, for operations that must still open in
// a read-only session. Forum operation 10 is one: it shows the messages and, when WritesNothing is
// set, leaves out its read mark.
TRowWrites OpensSharedRow()
{
    return {TWrites::SharedRows, GateNewRowFor(ReadOnlyRefusalOf)};
}
// Carries no gate, and Insert does not ask for one, so a handler registered with it has to deal
// with a read-only session itself.
TRowWrites WritesOwnSettings()
{
    return {TWrites::OwnSettings, nullptr};
}
TRowWrites OpensOwnSettings()
{
    // Refuses nobody. It only sets WritesNothing for a read-only caller, and the handler is
    // expected to look at that before it stores anything.
    return {TWrites::OwnSettings, [](TCallContext& c) { c.WritesNothing = c.Caller.ReadOnly(); }};
}
TRowWrites WritesResults(TWriteGateFn gate)
{
    return {TWrites::Results, std::move(gate)};
}
TRowWrites ForTests()
{
    return {TWrites::TestHook, nullptr};
}

// Registers a method that has one row and no code. A name from CodedMethods is fatal here: Resolve
// would look for its row by a code of one or more values and never find the empty one.
void THandlerTable::Add(const QString& name, QList<TParamSpec> params, TRowWrites writes, THandlerFn fn,
    const QString& about, const char* file)
{
    if (CodedMethod(name))
        Fatal(QStringLiteral("%1 takes an operation code").arg(name));
    Insert({name, {}, std::move(params), std::move(fn), RelativeFile(file), about}, std::move(writes));
}

// Registers one operation of a coded method; the method must be in CodedMethods.
void THandlerTable::Add(const QString& name, QList<int> code, QList<TParamSpec> params, TRowWrites writes,
    THandlerFn fn, const QString& about, const char* file)
{
    const TCodedMethod* coded = CodedMethod(name);
    // The code must have as many values as there are code positions for this number of parameters.
    // A TKarm row with five parameters needs two values and one with three needs one; otherwise
    // Resolve could never build a code equal to the row's.
    if (!coded || coded->CodeArgsFor(params.size()).size() != code.size())
        Fatal(QStringLiteral("%1 %2: not the method's operation code").arg(name, CodeText(code)));
    Insert({name, std::move(code), std::move(params), std::move(fn), RelativeFile(file), about}, std::move(writes));
}

void THandlerTable::Insert(TMethodDef def, TRowWrites writes)
{
    // The factories of TRowWrites give the gated kinds their gate; a null one passed to them is a
    // row that would be refused at every call.
    const TWrites what = writes.What();
    // The kinds left out, Nothing, OwnSettings and TestHook, may come without a gate.
    const bool gated = what == TWrites::ModelRows || what == TWrites::OutsideModels || what == TWrites::SharedRows ||
        what == TWrites::Results;
    if (gated && !writes.Gate())
        Fatal(QStringLiteral("%1 %2: a writing row without its write gate").arg(def.Name, CodeText(def.Code)));
    def.Writes = writes.What();
    def.WriteGate = writes.Gate();
    // Two rows for one operation would leave one of them silently unused.
    QMap<QList<int>, TMethodDef>& rows = fMethods[def.Name.toLower()];
    // Rows are compared by lower-cased name and code alone, so two rows with the same code but
    // different parameters also count as duplicates.
    if (rows.contains(def.Code))
        Fatal(QStringLiteral("%1 %2 registered twice").arg(def.Name, CodeText(def.Code)));
    // Copied out first, so that the key does not refer into def while def is being moved from.
    const QList<int> code = def.Code;
    rows.insert(code, std::move(def));
}

// Finds the row for a call, ignoring the case of the name; nullopt means that no such method is
// registered. The arguments may still be wrong in number or type, as CheckArgs is what compares
// them with the row returned.
std::optional<TMethodDef> THandlerTable::Resolve(const QString& name, const QList<TRemoteValue>& args) const
{
    const auto it = fMethods.constFind(name.toLower());
    // An entry can exist without rows, since RunInBackground by name creates one for a name not
    // registered. It counts as unknown here, which also keeps first() below from being called on
    // an empty map.
    if (it == fMethods.constEnd() || it->isEmpty())
        return std::nullopt;
    const TCodedMethod* coded = CodedMethod(name);
    if (!coded) {
        TMethodDef def = it->first();
        // The gate is wrapped round the copy and the stored row keeps its bare function, so
        // repeated calls do not pile gate upon gate.
        def.Fn = WithWriteGate(def);
        return def;
    }

    QList<int> code;
    // value() gives a default value for a position past the end, so a call with too few arguments
    // still gets a row and can be refused for their number.
    for (int pos : coded->CodeArgsFor(args.size()))
        code << args.value(pos).ToInt();
    const auto row = it->constFind(code);
    const auto guard = coded->Guard;
    if (row != it->constEnd()) {
        TMethodDef def = *row;
        // Set on the copy alone: the rows from Rows() carry no guard from here.
        def.Guard = guard;
        def.Fn = WithWriteGate(def);
        return def;
    }
    // No row for the code: the arguments are checked as the method's first
    // operation of that arity takes them, and a call that fits is refused for its code.
    TMethodDef def = it->first();
    for (const TMethodDef& other : *it)
        if (other.Params.size() == args.size()) {
            // The first match in code order, whatever the order of registration.
            def = other;
            break;
        }
    // The copied row lends its parameters only. Its code, background flag, write kind and gate are
    // replaced, because this call does nothing but throw, and the borrowed row's gate must not run
    // for an operation that does not exist.
    def.Code = code;
    def.Guard = guard;
    def.Background = false;
    def.Writes = TWrites::Nothing;
    def.WriteGate = nullptr;
    // Captures copies, so the function does not depend on the locals of Resolve.
    def.Fn = [unknown = coded->Unknown, code](TCallContext&) -> TRemoteValue {
        QString text = unknown;
        // For a code of several values and a text with a single marker, the values are joined:
        // TKarm with five arguments and code 0, 7 ends in "0, 7". SchemViewMode has two markers,
        // so 9, 4 goes to the loop, where each arg() fills the lowest marker left: %1 becomes 9,
        // then %2 becomes 4.
        if (code.size() > 1 && !unknown.contains(QLatin1String("%2")))
            text = text.arg(CodeText(code));
        else
            for (int v : code)
                text = text.arg(v);
        throw EHandlerError(text);
    };
    return def;
}

// Marks the rows present at this moment, so it must be called after the method's rows are added; a
// row added later is not marked.
void THandlerTable::RunInBackground(const QString& name)
{
    for (TMethodDef& def : fMethods[name.toLower()])
        def.Background = true;
}

// Marks a single operation. A row that is not there trips the assertion in a debug build and is
// passed over in a release build.
void THandlerTable::RunInBackground(const QString& name, const QList<int>& code)
{
    const auto method = fMethods.find(name.toLower());
    Q_ASSERT(method != fMethods.end() && method->contains(code));
    if (method != fMethods.end() && method->contains(code))
        (*method)[code].Background = true;
}

// Needs the row to be registered already, like RunInBackground for one code.
void THandlerTable::KeepReadAheads(const QString& name, const QList<int>& code)
{
    const auto method = fMethods.find(name.toLower());
    Q_ASSERT(method != fMethods.end() && method->contains(code));
    if (method != fMethods.end() && method->contains(code))
        (*method)[code].KeepsReadAheads = true;
}

QList<TMethodDef> THandlerTable::Rows() const
{
    QList<TMethodDef> rows;
    for (const auto& method : fMethods)
        for (const TMethodDef& def : method)
            rows << def;
    // Sorted by name without regard to case, then by code compared as numbers, so operation 2
    // comes before 10.
    std::sort(rows.begin(), rows.end(), [](const TMethodDef& a, const TMethodDef& b) {
        const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.Code < b.Code;
    });
    return rows;
}

// Builds the reference table from the registered rows, preceded by a sentence that tells which
// arguments hold the operation code.
QString THandlerTable::Markdown() const
{
    QStringList lines;
    QStringList coded;
    for (const TMethodDef& def : Rows()) {
        const TCodedMethod* m = def.Code.isEmpty() ? nullptr : CodedMethod(def.Name);
        if (!m)
            continue;
        QStringList positions;
        // Counted from 1 for the reader: DoQuery's position 4 is printed as argument 5.
        for (int pos : m->CodeArgsFor(def.Params.size()))
            positions << QString::number(pos + 1);
        const QString entry = QStringLiteral("`%1` (argument%2 %3)")
                                  .arg(def.Name, positions.size() > 1 ? QStringLiteral("s") : QString(),
                                      positions.join(QStringLiteral(" and ")));
        // Rows of one method usually give the same entry, which is listed once. A method whose
        // code moves with the arity, like TKarm, gets an entry for each placing that has a row.
        if (!coded.contains(entry))
            coded << entry;
    }
    lines << QStringLiteral("The operation code picks the row of %1.").arg(coded.join(QStringLiteral(", ")));
    lines << QString();
    lines << QStringLiteral("| Method | Code | Arguments | Writes | File | What |");
    lines << QStringLiteral("|---|---|---|---|---|---|");
    for (const TMethodDef& def : Rows()) {
        QStringList params;
        for (const TParamSpec& p : def.Params)
            params << ParamText(p);
        // All six texts go in through one arg() call, so a percent marker inside a description is
        // not filled by a later value.
        lines << QStringLiteral("| `%1` | %2 | %3 | %4 | `%5` | %6 |")
                     .arg(def.Name, CodeText(def.Code), Cell(params.join(QStringLiteral(", "))),
                         def.Writes == TWrites::Nothing ? QString() : WritesName(def.Writes), def.File,
                         Cell(def.About));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Inserts a row for the client to fill later and lists it with the session under its table, both
// inside one InTransaction call. Returns the new id, or 0 when the insert gave none, in which case
// nothing is listed; callers such as AddNew of the geometric configurations test for that.
int InsertBlankRow(TCallContext& c, const QString& table, const QString& insertSql, const QVariantList& params)
{
    return InTransaction(c.Db, [&] {
        const int id = c.Db.Exec(insertSql, params).lastInsertId().toInt();
        if (id <= 0)
            return 0;
        // A test's crash between the row and its listing, where a kill would land.
        if (c.Server.Hooks().TakeCrashAfterBlankRow(table))
            std::raise(SIGKILL);
        c.Session.AddBlankRow(table, id);
        return id;
    });
}

// Adds every handler group to the table. The order of the groups does not affect which row a call
// gets, because rows are found by name and code, and two groups claiming the same operation end
// the process in Insert.
void RegisterAllHandlers(THandlerTable& t, bool testHooks)
{
    OpenCallLog();
    RegisterSessionHandlers(t);
    RegisterSettingsHandlers(t);
    RegisterVectorFileHandlers(t);
    RegisterRegimeHandlers(t);
    RegisterLossesHandlers(t);
    RegisterEnergyCondHandlers(t);
    RegisterSchemeHandlers(t);
    RegisterViewHandlers(t);
    RegisterNetworkParamsHandlers(t);
    RegisterModelHandlers(t);
    RegisterLoadHandlers(t);
    RegisterTextHandlers(t);
    RegisterSearchHandlers(t);
    RegisterChamberHandlers(t);
    RegisterEquipmentHandlers(t);
    RegisterSurveyHandlers(t);
    RegisterPipeHandlers(t);
    RegisterAccidentHandlers(t);
    RegisterSourceHandlers(t);
    RegisterViewModeHandlers(t);
    RegisterPotrebHandlers(t);
    RegisterConsumerHandlers(t);
    RegisterAddressHandlers(t);
    RegisterKanalHandlers(t);
    RegisterPipePassportHandlers(t);
    RegisterDirectoryHandlers(t);
    RegisterNormLossHandlers(t);
    RegisterForumHandlers(t);
    RegisterPasteHandlers(t);
    RegisterGraphHandlers(t);
    RegisterLayerHandlers(t);
    RegisterUnderlayHandlers(t);
    RegisterGeomHandlers(t);
    RegisterElemsHandlers(t);
    RegisterToolHandlers(t);
    RegisterStatHandlers(t);
    RegisterPassportHandlers(t);
    RegisterCalcHandlers(t);
    RegisterPezoHandlers(t);
    RegisterResultInfoHandlers(t);
    RegisterResultHandlers(t);
    RegisterDrosselHandlers(t);
    RegisterSourceDataHandlers(t);
    RegisterCtpHandlers(t);
    RegisterDispatchHandlers(t);
    RegisterKotelHandlers(t);
    RegisterImageHandlers(t);
    // Without the flag the test methods are not in the table at all, so a call to one resolves to
    // nothing, like any unknown name.
    if (!testHooks)
        return;
    RegisterTestHooks(t);
    RegisterPotrebTestHooks(t);
    RegisterGeomTestHooks(t);
    RegisterPassportTestHooks(t);
    RegisterDispatchTestHooks(t);
}

// Returns an empty string when the arguments fit the row, otherwise the message for the first one
// that does not. byRef holds zero-based positions, while the messages count from 1.
QString THandlerTable::CheckArgs(const TMethodDef& m, const QList<TRemoteValue>& args, const QList<int>& byRef)
{
    // Checked first, because the loop indexes Params by the position of the argument.
    if (args.size() != m.Params.size())
        return QStringLiteral("Метод %1: ожидается аргументов %2, передано %3")
            .arg(m.Name)
            .arg(m.Params.size())
            .arg(args.size());
    for (int i = 0; i < args.size(); ++i) {
        const TParamSpec& p = m.Params[i];
        // Fits if the type is the declared one, if the value is null and the parameter allows it,
        // or if the type is the declared alternative. There is no conversion between types.
        if (args[i].Type() != p.Type && !(p.Nullable && args[i].IsNull()) &&
            !(p.OrType != TValueType::Null && args[i].Type() == p.OrType))
            return QStringLiteral("Метод %1: аргумент %2 должен быть %3, передан %4")
                .arg(m.Name)
                .arg(i + 1)
                .arg(ValueTypeName(p.Type), ValueTypeName(args[i].Type()));
        // Strict in both directions: a by-reference parameter passed by value is refused, and so
        // is the reverse. For UpdateGraph the network must come by reference, while the id before
        // it may come either way.
        if (!p.EitherWay && p.ByRef != byRef.contains(i))
            return QStringLiteral("Метод %1: аргумент %2 должен передаваться %3")
                .arg(m.Name)
                .arg(i + 1)
                .arg(p.ByRef ? QStringLiteral("по ссылке") : QStringLiteral("по значению"));
    }
    return {};
}
