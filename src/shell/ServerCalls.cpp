/*
 * Turns typed C++ calls into remote calls by method name on the connection the caller passes in,
 * and keeps no state of its own between calls. Arguments are matched by position, so the literal
 * zeros, empty strings and flags hold places that the server method expects. One server method
 * often serves several functions here, told apart by an operation number in the list. Functions
 * that return nothing drop the call's direct result; their callers read prepared rows or
 * by-reference variables instead. The keep-alive can also be split in two, where the number from
 * the posting half must be handed to the taking half.
 */
#include "shell/ServerCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/Client.h"

namespace ServerCalls {

namespace {

// The number of the server interface this client speaks, which the login
// states twice.
constexpr int kLoginInterface = 48;

// Model and layer come as TArg so that each caller chooses between a reference to its own variable
// and a plain 0. The text slot has two uses: EditLayer puts a caption there, MoveToLayer a list of
// ids.
TRemoteValue Layers(TSocketConnection& c, const TArg& model, const TArg& layer, int op, const QString& text,
    const TArg& locked, const TArg& visible)
{
    return c.Call(QStringLiteral("Layers"), {model, layer, op, text, 0, locked, visible, QString()});
}

// The two variant calls share this argument order and differ only in the method name and in what
// place refers to. With a contour numbered 7, MakeVariantByKontur sends 7 by reference as the
// sixth argument; MakeVariantByIstok sends its source in that same position.
int MakeVariant(TSocketConnection& c, const QString& method, int& parent, const QString& name, int access,
    const QString& note, int copyItem, int& place, bool noDelete, int town, QString& networks)
{
    return c
        .Call(method,
            {TArg::Ref(parent), name, access, note, copyItem, TArg::Ref(place), TRemoteValue::Bool16(noDelete), town,
                TArg::Ref(networks)})
        .ToInt();
}

} // namespace

void SetCallback(TSocketConnection& c, bool withCallbacks)
{
    // Null still fills the single argument, so the call has the same shape with and without
    // call-backs.
    c.Call(QStringLiteral("SetCallback"),
        {withCallbacks ? TRemoteValue::Dispatch(kCallbackInterfaceGuid) : TRemoteValue::Null()});
}

int Login(TSocketConnection& c, const QString& dbName, int& userId, int& roleId, bool& allKontursAllowed,
    bool& dynamicLoading, bool& canEditBase, int& pingInterval)
{
    // The three flags need RefBool16 rather than Ref, since they are C++ bool variables passed as
    // 16-bit booleans. The return value is only the result code, so the user, role and ping
    // interval must be read from the variables passed in.
    return c
        .Call(QStringLiteral("Login"),
            {dbName, kLoginInterface, kLoginInterface, TArg::Ref(userId), TArg::Ref(roleId),
                TArg::RefBool16(allKontursAllowed), TArg::RefBool16(dynamicLoading), TArg::RefBool16(canEditBase),
                TArg::Ref(pingInterval), 1, 1})
        .ToInt();
}

void EditUser(TSocketConnection& c, int& userId)
{
    // One empty string fills all eight text places; only the user goes by reference.
    const QString none;
    c.Call(QStringLiteral("EditUser"), {TArg::Ref(userId), none, none, none, none, none, 0, 0, 0, none, none, none});
}

void GetMyAccRules(TSocketConnection& c)
{
    c.Call(QStringLiteral("GetMyAccRules"), {1});
}

void IamLive(TSocketConnection& c)
{
    c.Call(QStringLiteral("IamLive"));
}

qint64 PostIamLive(TSocketConnection& c)
{
    // Returns without the answer; the number returned is the only link to it, so the caller has to
    // keep it for TakeIamLive.
    return c.PostCall(QStringLiteral("IamLive"), {});
}

void TakeIamLive(TSocketConnection& c, qint64 id)
{
    // The method name must match the one posted in PostIamLive.
    c.TakeCall(id, QStringLiteral("IamLive"));
}

void ShutDownClient(TSocketConnection& c)
{
    c.Call(QStringLiteral("ShutDownClient"));
}

void GetUserParams(TSocketConnection& c)
{
    c.Call(QStringLiteral("GetUserParams"), {0});
}

void SaveUserParams(TSocketConnection& c, int mode, int& value)
{
    c.Call(QStringLiteral("SaveUserParams"), {mode, TArg::Ref(value)});
}

void CaptionDeviders(TSocketConnection& c, QString& house, QString& block, QString& structure, QString& vvod)
{
    // All four strings go by reference, so the caller's variables may hold different text
    // afterwards.
    c.Call(QStringLiteral("CaptionDeviders"),
        {2, TArg::Ref(house), TArg::Ref(block), TArg::Ref(structure), TArg::Ref(vvod)});
}

void TipsInfo(TSocketConnection& c)
{
    c.Call(QStringLiteral("TipsInfo"), {0, 0});
}

void NetworkTypeParams(TSocketConnection& c, int& network, int op)
{
    c.Call(QStringLiteral("NetworkTypeParams"), {TArg::Ref(network), op});
}

void Isolations(TSocketConnection& c)
{
    c.Call(QStringLiteral("Isolations"), {0, 0});
}

void PipeMaterials(TSocketConnection& c)
{
    // The method is shared with other uses, and the closing 1 selects the materials; it must stay
    // twelfth, after seven zeros.
    c.Call(QStringLiteral("UchDiametrs"), {0, 0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 1});
}

void ModelList(TSocketConnection& c, const QString& role)
{
    c.Call(QStringLiteral("DB_Objects"), {0, 0, 0, QString(), role, TRemoteValue::Bool16(true), 0});
}

void ModelTree(TSocketConnection& c, const QString& role)
{
    // Differs from ModelList only in the last number, 10 instead of 0.
    c.Call(QStringLiteral("DB_Objects"), {0, 0, 0, QString(), role, TRemoteValue::Bool16(true), 10});
}

void ModelRow(TSocketConnection& c, int& id)
{
    c.Call(QStringLiteral("DB_Objects"), {TArg::Ref(id), 0, 0, QString(), QString(), TRemoteValue::Bool16(true), 3});
}

int NewBaseModel(TSocketConnection& c, int town, int access, const QString& name, const QString& note, bool noDelete)
{
    // The id place holds a plain 0 because no model exists yet, so the new id can come back only
    // as the result.
    return c.Call(QStringLiteral("DB_Objects"), {0, town, access, name, note, TRemoteValue::Bool16(noDelete), 1})
        .ToInt();
}

int EditModel(TSocketConnection& c, int& id, int town, const QString& name, const QString& note, bool noDelete)
{
    // The third place, which carries the access in NewBaseModel, is a fixed true here, so this
    // function offers no way to pass an access value.
    return c
        .Call(QStringLiteral("DB_Objects"),
            {TArg::Ref(id), town, TRemoteValue::Bool16(true), name, note, TRemoteValue::Bool16(noDelete), 4})
        .ToInt();
}

int MoveModel(TSocketConnection& c, int& id, const TArg& parent)
{
    // The parent takes the second place, where NewBaseModel and EditModel send the town; the final
    // 14 tells the server which meaning applies.
    return c
        .Call(QStringLiteral("DB_Objects"),
            {TArg::Ref(id), parent, 0, QString(), QString(), TRemoteValue::Bool16(true), 14})
        .ToInt();
}

int MakeVariantByKontur(TSocketConnection& c, int& parent, const QString& name, int access, const QString& note,
    int copyItem, int& kontur, bool noDelete, int town, QString& networks)
{
    return MakeVariant(c, QStringLiteral("MakeNewObjectByKontur"), parent, name, access, note, copyItem, kontur,
        noDelete, town, networks);
}

int MakeVariantByIstok(TSocketConnection& c, int& parent, const QString& name, int access, const QString& note,
    int copyItem, int& istok, bool noDelete, int town, QString& networks)
{
    return MakeVariant(c, QStringLiteral("MakeNewObjectByIstok"), parent, name, access, note, copyItem, istok, noDelete,
        town, networks);
}

int DeleteObject(TSocketConnection& c, int& id)
{
    return c.Call(QStringLiteral("DeleteObject"), {TArg::Ref(id)}).ToInt();
}

void NetWorkTypes(TSocketConnection& c)
{
    c.Call(QStringLiteral("NetWorkTypes"), {0, 0});
}

void Cities(TSocketConnection& c)
{
    c.Call(QStringLiteral("Cities"), {0, 0});
}

void KonturList(TSocketConnection& c, int& model, int& role, int mode)
{
    // The mode goes last and the sixth place stays 0; KonturRow does the reverse, with 20 in sixth
    // place and 0 last. Swapping the two numbers would turn one request into another.
    c.Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, 0, QString(), TArg::Ref(role), 0, mode});
}

void KonturRow(TSocketConnection& c, int& model, int& kontur, int& role)
{
    c.Call(QStringLiteral("Konturs"), {TArg::Ref(model), TArg::Ref(kontur), 0, QString(), TArg::Ref(role), 20, 0});
}

void TeploKoef(TSocketConnection& c, int& model)
{
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 0, 0});
}

void IstokRegimeRow(TSocketConnection& c, int& istok, int& network)
{
    c.Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), TArg::Ref(network), 2});
}

void LayerList(TSocketConnection& c, int& model)
{
    Layers(c, TArg::Ref(model), 0, 1, QString(), 0, 0);
}

void LayerSettings(TSocketConnection& c)
{
    Layers(c, 0, 0, 11, QString(), 0, 0);
}

TRemoteValue EditLayer(TSocketConnection& c, int& model, int& layer, int op, const QString& caption,
    const TRemoteValue& locked, const TRemoteValue& visible)
{
    // The result is passed on unconverted because its meaning depends on op: a new layer's id for
    // 2, a status code for 5.
    return Layers(c, TArg::Ref(model), TArg::Ref(layer), op, caption, locked, visible);
}

void MoveToLayer(TSocketConnection& c, int& model, int& layer, int op, const QString& ids)
{
    // The ids travel in the caption's place, and the result is dropped, so a caller learns of a
    // failure only if the call throws.
    Layers(c, TArg::Ref(model), TArg::Ref(layer), op, ids, 0, 0);
}

QString PipePath(TSocketConnection& c, int& model, int& network, int& istok, const QString& ids, int mode)
{
    // The ids come sixth, after two empty strings. Unlike the list calls, the answer is the
    // returned text itself, not rows in a data set.
    return c
        .Call(QStringLiteral("GetUchPath"),
            {TArg::Ref(model), TArg::Ref(network), TArg::Ref(istok), QString(), QString(), ids, mode})
        .ToString();
}

void AddToStatTable(TSocketConnection& c, int code)
{
    c.Call(QStringLiteral("AddToStatTable"), {code});
}

void ClientQuery(TSocketConnection& c, const QString& statements)
{
    c.Call(QStringLiteral("ClientQuery"), {statements});
}

void ProblemElements(TSocketConnection& c, int& network, int& istok, int& kontur, int category)
{
    // The three references come before the category, in the order network, source, contour; all
    // are int, so the compiler would not notice a swap.
    c.Call(QStringLiteral("GetProblemElements"), {TArg::Ref(network), TArg::Ref(istok), TArg::Ref(kontur), category});
}

void Unrefined(TSocketConnection& c, int& model, int& kontur, int list)
{
    c.Call(QStringLiteral("Utochnenie"), {TArg::Ref(model), TArg::Ref(kontur), list});
}

void Kadastr(TSocketConnection& c, int op)
{
    c.Call(QStringLiteral("Kadastr"), {0, 0, QString(), op});
}

} // namespace ServerCalls
