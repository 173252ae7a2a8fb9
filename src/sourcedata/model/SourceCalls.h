#pragma once
// The server calls of the source-data grids and the source-parameters window, one function per
// call shape. Each runs on the data module's connection and throws as any server call does;
// the rows come back in the data set named beside each call, which the caller closes before
// and opens after. Answered by devserver/handlers/SourceDataHandlers.cpp.

#include <QString>

namespace SourceCalls {

// SourceDat(var network, var group, area, var kind, 1, '', 0): the rows of the kind for a
// contour (area 0) or a source (area 1), in cdsDop.
void SourceList(int& network, int& group, int area, int& kind);
// SourceDat(var model, var group, var record, var kind, 2, descriptor, 0): the one record that
// a write of the described column edits, in cdsDop.
void SourceRecord(int& model, int& group, int& record, int& kind, const QString& descriptor);
// SourceUchDat(var network, var group, area, 1, network kind text, var diameter kind): the
// pipelines of the active network, in cdsDop.
void PipeList(int& network, int& group, int area, int networkBase, int& diamKind);
// SourceUchDat(var model, var group, var pipe, 2, descriptor, 0): the record a write edits.
void PipeRecord(int& model, int& group, int& pipe, const QString& descriptor);
// Istochniki(var source, var network): the source and the sources it feeds, in cdsSpisok.
void Istochniki(int& source, int& network);
// GetIstokChilds(var source, var network, 0): the sources it feeds, without it, in cdsSpisok.
void IstokChilds(int& source, int& network);
// CTPDat(var network, var source, 0, 0): one row per network of the source, in cdsDop.
void CtpList(int& network, int& source);
// CTPDat(var network, var object, var object, 1): the one record of the object on that network.
void CtpRecord(int& network, int& object);
// Konturs(var model, 0, var parent, '', var role, 5, 0): the contours right under the parent in
// cdsPotrSystem ("Id", "Caption").
void ChildKonturs(int& model, int& parent, int& role);
// ClientQuery(lookup text): the rows (Id, Caption) of a column's lookup, in cdsDop.
void Lookup(const QString& query);

} // namespace SourceCalls
