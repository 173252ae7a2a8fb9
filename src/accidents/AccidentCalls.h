#pragma once
// The server calls of the accident windows.

#include <QDate>
#include <QString>

namespace AccidentCalls {

// CommunTasks(var pipe, var network, var source, start node, var Tnv, var text, mode): the
// collection of an accident; mode 0 from the damaged pipe, 1 for the valves the text lists.
// 0 or a failure code from -1 to -6; the cut-off area in cdsSpisok on 0.
int CommunTasks(int& pipe, int& network, int& source, const QString& startNode, double& tnv, QString& text, int mode);

// UchDam(var model, var pipe, var record, code, 0, 0): the accident records of a pipe in
// cdsPotrSystem (2 the list, 1 a new record whose id comes back, 3 a registered accident,
// 30 a record to write, 4 deletes the record).
void UchDam(int& model, int& pipe, int& record, int code);

// UchDam(var network, var source, 0, 10, start, end): the accidents on the pipes of the source
// within the period in cdsPotrSystem; a null date is no bound (sent as 0).
void AccidentSummary(int& network, int& source, const QDate& from, const QDate& to);

// Istochniki(var source, var network): the source and the sources it feeds in cdsSpisok.
void Istochniki(int& source, int& network);

// GetDispValuesTable(kind, var model, var contour, var aggregation, date text): the dispatch
// readings of the CTPs (7) or consumers (1) of the contour in cdsDop.
void GetDispValuesTable(int kind, int contour, int aggregation, const QString& date);

// Konturs(var model, 0, var contour, '', var role, 5, 0): the contours nested directly in the
// contour in cdsPotrSystem ("Id", "Caption").
void ChildKonturs(int contour);

// IstokCTP(CTP id as text, var model, var contour, code): 1 gives the CTP the contour its source
// feeds, 2 changes it.
void IstokCTP(int ctp, int contour, int code);

} // namespace AccidentCalls
