#pragma once
// The server calls of the result tables: one function per call shape, so that each call's
// argument list and by-reference flags live here only. Each runs on the given connection and
// throws as any server call does; the rows a call prepares are read through the data module's
// data sets. Answered by devserver/handlers/ResultHandlers.cpp.

#include <cstdint>

class TSocketConnection;

namespace ResultCalls {

// Istochniki(var source, var network): the source and the sources it feeds in dspSpisok
// ("Id", "Caption").
void Istochniki(TSocketConnection& c, int& source, int& network);

// DoQuery(internal, var network, var source, var diameter kind, code): the result rows of one
// source, in dspSchema for the pipe codes (1200, 1210), in dspPotrSystem for the consumers'.
void DoQuery(TSocketConnection& c, int internal, int& network, int& source, int& diamKind, int code);

// GetDiamProekt(0, var source, var lower, var upper, 0): the recommended inner diameters of the
// source's heating sections in dspDop, a row per line.
void GetDiamProekt(TSocketConnection& c, int& source, float& lower, float& upper);
// GetDiamProekt(0, var section, 0, 0, 1): the section's inner diameters become the recommended.
void ReplaceDiam(TSocketConnection& c, int& section);
// GetDiamProektHVS(var source, var lower, var upper): the same list of a cold-water network.
void GetDiamProektHVS(TSocketConnection& c, int& source, float& lower, float& upper);

// ResDrossel(var network, var source, code): codes 0 to 8 the throttle devices of the source's
// inputs with a system of that kind in dspSpisok; codes 100 to 108 write those of a kind into
// the consumers' source data. The code goes as an integer by value or by reference, or as a
// byte, as each caller passes it.
void ResDrossel(TSocketConnection& c, int& network, int& source, int code);
void ResDrosselRef(TSocketConnection& c, int& network, int& source, int& code);
void ResDrosselByte(TSocketConnection& c, int& network, int& source, std::uint8_t code);

} // namespace ResultCalls
