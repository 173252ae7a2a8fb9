#pragma once
// Values that an older file keeps in a second place, or in no place their readers can show, are
// brought into step as the server opens the file; the SQL that keeps them in step where the
// server makes rows is here too.

#include <QString>

class TStorage;

// A water well's kind lives in its scheme row ("Vid": 1 well, 2 with a fire hydrant, 3 a
// standpipe); its passport record's "Tip" is the kind less one. The record's kind for a well
// of the scheme row alias given.
QString WellRecordKindSql(const QString& row);
// The kind of network (the "TipSetei" directory) a source's record on a network gets when the
// server makes it: the first of the list, the one its window shows for no kind; 0 for none.
QString FirstNetworkKindSql();

// At the start: an older file's plots of buildings kept by consumer are moved into the building
// records of the consumers' addresses where those name no plot, and their table dropped; wells
// with no kind of their list become plain wells (their record's kind where it has one), and a
// well's record follows its scheme row's kind; a source's record on a network with a kind not
// in the list takes the first of the list.
void KeepKindsInStep(TStorage& db);
