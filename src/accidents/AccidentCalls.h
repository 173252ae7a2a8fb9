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

} // namespace AccidentCalls
