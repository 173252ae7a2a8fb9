#pragma once
// The server calls of the information windows of calculated results: one function per call
// shape, so that each call's argument list and by-reference flags live here only. Each runs on
// the data module's connection and throws as any server call does; the rows come through
// cdsPotrSystem (the results) and cdsDop (address, recommended diameters), which the caller
// closes before and opens after. Answered by devserver/handlers/ResultInfoHandlers.cpp.

namespace InfoCalls {

// GetPotrCod(var consumer, var model): the consumer's address parts in cdsDop.
void GetPotrCod(int& consumer, int& model);

// DoQuery(var id, var network, var source, 1, system code): one heat-use system of a consumer
// or CTP under the source; no row when it has none of that code.
void SystemResults(int& id, int& network, int& source, int code);

// DoQuery(var section, var network, 0, var diameter kind, 1201): a two-pipe section's results.
void TwoPipeSection(int& section, int& network, int& diamKind);
// DoQuery(var section, var network, var source, var diameter kind, 1211): a single-pipe one's.
void SinglePipeSection(int& section, int& network, int& source, int& diamKind);

// DoQuery(var source, var model, var network, 1, 7001): the source's set and established values.
void SourceResults(int& source, int& model, int& network);

// DoQuery(var id, var network, var source, 0, 4001): the heads at a chamber or node.
void NodeHeads(int& id, int& network, int& source);

// GetDiamProekt(var section, var source, var loss from, var loss to, 0): the recommended
// diameters of the section in cdsDop.
void GetDiamProekt(int& section, int& source, float& lossFrom, float& lossTo);

} // namespace InfoCalls
