#pragma once
// The server calls of the piezometric graph: one function per call, so that each call's
// argument list lives here only. Each throws as any server call does; the rows go to cdsSpisok.
// Answered by devserver/handlers/PezoHandlers.cpp.

#include <QString>

class TSocketConnection;

namespace PezoCalls {

// PezoCods(var source, var network, kind): 1 start points ("Nusel" and the start caption
// fields), 2 end points ("Kusel" and the caption fields), 3 the sources ("Id", "Cod").
void PezoCods(TSocketConnection& c, int& source, int& network, int kind);

// Pezometr(var source, var network, mode, ids): one row per point of the route ("Cod", "Id2D",
// "RashodP", "RashodO", "PoteriP", "PoteriO", "DlinaP", "DlinaO", "DiamP", "DiamO", "Geo",
// "Visota", "NaporP", "NaporO"). mode: 0 supply and return, 1 supply or return, 2 supply,
// 3 return; ids: the start and end code joined by ",", or every route point's id.
void Pezometr(TSocketConnection& c, int& source, int& network, int mode, const QString& ids);

} // namespace PezoCalls
