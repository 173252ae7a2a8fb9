#pragma once
// The server calls of loading a model's scheme: one function per call shape, so
// that each call's argument list, types and by-reference flags live here. Each
// runs on the given connection and throws as any server call does; the rows go
// to the data module's data sets. Answered by devserver/handlers/LoadHandlers.cpp.

#include "platform/remote/RemoteValue.h"

#include <QString>
#include <QtGlobal>

class TSocketConnection;

namespace LoadCalls {

// LoadSchem(var model, kind, packet size, last id, var contour, flag): one
// packet of the scheme rows of a kind in dspSchema. The size and the last id go
// by value or by reference, as the kind's request does.
void LoadSchem(
    TSocketConnection& c, int& model, int kind, const TArg& packetSize, const TArg& lastId, int& kontur, int flag);

// The same calls sent ahead (TSocketConnection::PostCall): the answer is taken later, by the id
// returned, and by-reference values are not written back.
qint64 PostLoadSchem(
    TSocketConnection& c, int model, int kind, const TArg& packetSize, const TArg& lastId, int kontur, int flag);
qint64 PostListTexts(TSocketConnection& c, int network);
qint64 PostSectionLinks(TSocketConnection& c, int kontur);

// EditTxt(0, var network, 0): every text of the session's model for the network
// in dspPotrInfo.
void ListTexts(TSocketConnection& c, int& network);

// GetUchParams(0, var contour, 0 ×6, '', 15): the pipes laid in each channel
// section in dspDop.
void SectionLinks(TSocketConnection& c, int& kontur);

// TKarm(var chamber, 0, 6): the valve marks of the pipes joined at the chamber
// in dspSpisok.
void ChamberValves(TSocketConnection& c, int& chamber);

// LoadInfo(id list, 0): the stored graphics of the listed scheme rows
// ("(12,34)") in dspDop.
void ObjectsGraphics(TSocketConnection& c, const QString& ids);

} // namespace LoadCalls
