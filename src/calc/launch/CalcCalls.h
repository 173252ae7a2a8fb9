#pragma once
// The server calls of the calculation launch and its parameters dialog: one function per call
// shape, so that each call's argument list and by-reference flags live here only. Each runs on
// the given connection and throws as any server call does; the rows a call prepares are read
// through the data module's data sets. Answered by devserver/handlers/CalcHandlers.cpp.

#include <QString>

class TSocketConnection;

namespace CalcCalls {

// FindDataErrors(var source, var network, var kind): true when the input check found faults,
// listed in dspDop ("ErrObjType", "ErrIdObj", "Msg").
bool FindDataErrors(TSocketConnection& c, int& source, int& network, int& kind);

// DoRaschetTeploSet(var source, var network, var mode, var parameters, ''): 0 calculated,
// 1 no heat-supply schedule, 2 a schedule that does not hold together, anything else failed.
int DoRaschetTeploSet(TSocketConnection& c, int& source, int& network, int& mode, QString& params);
// DoRaschetHVS(var source, var network, var mode): answered as DoRaschetTeploSet.
int DoRaschetHVS(TSocketConnection& c, int& source, int& network, int& mode);
// DoRaschetDrain(var source, var network, var parameters, var mode): 0 calculated.
int DoRaschetDrain(TSocketConnection& c, int& source, int& network, QString& params, int& mode);

// GetIstokChilds(var source, 0, 0): the sources the source feeds in dspSpisok ("Id", "Caption").
void GetIstokChilds(TSocketConnection& c, int& source);

// GetUchParams(var source selector, var network selector, 0 ×6, var source list, 1): the
// calculated flows of pipes in dspDop ("Id2d", "RashodP", "RashodO"). The selector is a
// source (its id), a source and the sources it feeds (its id negated) or the sources of the
// list (0, their ids joined by ","); the network selector a network type or 0 for all.
void GetUchFlows(TSocketConnection& c, int& sources, int& network, QString& sourceList);

} // namespace CalcCalls
