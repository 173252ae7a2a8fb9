#pragma once
// The server calls of the heat-loss and regime windows: one function per call shape, so that
// each call's argument list lives here and nowhere else. Each throws as any server call does;
// the rows a call prepares are read through the data module's data sets. devserver answers
// them in devserver/handlers/LossesHandlers.cpp.

class TSocketConnection;

namespace LossesCalls {

// GetSumNagr('', var source, var network, code): code 3 the summed heating load of the
// consumers the source feeds on the network, code 4 their hot-water load, Mcal/h.
double GetSumNagr(TSocketConnection& c, int& istok, int& network, int code);
inline constexpr int kSumHeating = 3;
inline constexpr int kSumHotWater = 4;

// TeploKoef(var model, 0, set): set 0 lists the heat-use regimes of the model in dspSpisok;
// a set id prepares that one set there, writable.
void TeploKoefOpen(TSocketConnection& c, int& model, int set);
// TeploKoef(var model, 1, var set): a new set in the model; its id comes back in `set`.
void TeploKoefNew(TSocketConnection& c, int& model, int& set);
// TeploKoef(var model, 3, set): deletes the set.
void TeploKoefDelete(TSocketConnection& c, int& model, int set);

} // namespace LossesCalls
