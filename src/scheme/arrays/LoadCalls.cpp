#include "scheme/arrays/LoadCalls.h"

#include "platform/remote/SocketConnection.h"

namespace LoadCalls {

void LoadSchem(
    TSocketConnection& c, int& model, int kind, const TArg& packetSize, const TArg& lastId, int& kontur, int flag)
{
    c.Call(QStringLiteral("LoadSchem"), {TArg::Ref(model), kind, packetSize, lastId, TArg::Ref(kontur), flag});
}

void ListTexts(TSocketConnection& c, int& network)
{
    c.Call(QStringLiteral("EditTxt"), {0, TArg::Ref(network), 0});
}

void SectionLinks(TSocketConnection& c, int& kontur)
{
    c.Call(QStringLiteral("GetUchParams"), {0, TArg::Ref(kontur), 0, 0, 0, 0, 0, 0, QString(), 15});
}

void ChamberValves(TSocketConnection& c, int& chamber)
{
    c.Call(QStringLiteral("TKarm"), {TArg::Ref(chamber), 0, 6});
}

void ObjectsGraphics(TSocketConnection& c, const QString& ids)
{
    c.Call(QStringLiteral("LoadInfo"), {ids, 0});
}

} // namespace LoadCalls
