/*
 * Wraps the server methods used in loading, turning typed parameters into positional argument
 * lists. A method offered both as a direct and as a posted call takes its list from one helper, so
 * the two forms cannot drift apart.
 */
#include "scheme/arrays/LoadCalls.h"

#include "platform/remote/SocketConnection.h"

namespace {

// The model and contour go by reference, so the helper needs variables, not temporaries.
TArgs LoadSchemArgs(int& model, int kind, const TArg& packetSize, const TArg& lastId, int& kontur, int flag)
{
    return {TArg::Ref(model), kind, packetSize, lastId, TArg::Ref(kontur), flag};
}

TArgs ListTextsArgs(int& network)
{
    return {0, TArg::Ref(network), 0};
}

// Only the contour varies; the other nine values are fixed, and their order matters.
TArgs SectionLinksArgs(int& kontur)
{
    return {0, TArg::Ref(kontur), 0, 0, 0, 0, 0, 0, QString(), 15};
}

} // namespace

namespace LoadCalls {

void LoadSchem(
    TSocketConnection& c, int& model, int kind, const TArg& packetSize, const TArg& lastId, int& kontur, int flag)
{
    c.Call(QStringLiteral("LoadSchem"), LoadSchemArgs(model, kind, packetSize, lastId, kontur, flag));
}

// Takes the model and contour by value, so the caller's variables stay unchanged; returns what
// PostCall gives.
qint64 PostLoadSchem(
    TSocketConnection& c, int model, int kind, const TArg& packetSize, const TArg& lastId, int kontur, int flag)
{
    return c.PostCall(QStringLiteral("LoadSchem"), LoadSchemArgs(model, kind, packetSize, lastId, kontur, flag));
}

void ListTexts(TSocketConnection& c, int& network)
{
    c.Call(QStringLiteral("EditTxt"), ListTextsArgs(network));
}

qint64 PostListTexts(TSocketConnection& c, int network)
{
    return c.PostCall(QStringLiteral("EditTxt"), ListTextsArgs(network));
}

void SectionLinks(TSocketConnection& c, int& kontur)
{
    c.Call(QStringLiteral("GetUchParams"), SectionLinksArgs(kontur));
}

qint64 PostSectionLinks(TSocketConnection& c, int kontur)
{
    return c.PostCall(QStringLiteral("GetUchParams"), SectionLinksArgs(kontur));
}

void ChamberValves(TSocketConnection& c, int& chamber)
{
    c.Call(QStringLiteral("TKarm"), {TArg::Ref(chamber), 0, 6});
}

// All ids travel in a single string, so one call covers many objects.
void ObjectsGraphics(TSocketConnection& c, const QString& ids)
{
    c.Call(QStringLiteral("LoadInfo"), {ids, 0});
}

} // namespace LoadCalls
