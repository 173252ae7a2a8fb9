#pragma once
// The source-data tables as the client's grids name them, by table kind: each column's field,
// wire type, the access rule a write of it needs, and the table and key a write goes to (the
// descriptor "Table=..., IdField=..., Field=..." of a write must name one of these, else it is
// refused). Where the stand-in keeps a value: a field that a table of its own already holds
// (the systems' loads in potr_systems, the sections' lengths in section_params, the heights of
// scheme rows, the regulators' heads in equip_params) is kept there, so that the calculation
// and the passports see the same value; every other field in a table "src_" + the table name,
// keyed by "Id" (the system's id for the consumer and CTP system tables, else the element's).

#include "platform/remote/DataPacket.h"

#include <QList>
#include <QString>

struct TTableDef;

struct TSourceColumn
{
    QString Field;
    TValueType Type = TValueType::Double;
    QString Rule; // empty: read only
    QString Table;
    QString IdField;
    QString FieldCap; // link columns: the caption field
    QString Lookup; // link columns: the lookup text
    int ListSize = 0; // list columns: the number of values
};

struct TSourceKind
{
    int Kind = 0;
    QString Table;
    QString IdField;
    // The scheme type of the rows (1 consumer, 72 CTP, 2 pipe, 3 chamber, 10 valve, 11
    // regulator) and, for the system tables, the system type of potr_systems (-1: none).
    int Tip = 0;
    int SysType = -1;
    QList<TSourceColumn> Columns; // without the name columns
};

// nullptr for a kind without a table.
const TSourceKind* FindSourceKind(int kind);
const QList<TSourceKind>& SourceKinds();

// Where the stand-in keeps a field of a source table.
struct TSourcePlace
{
    QString Table;
    QString Key;
    QString Column;
    bool BySystem = false; // keyed by the system's id, not the element's
};
TSourcePlace SourcePlace(const QString& table, const QString& field);

// The "src_" tables, for the schema.
QList<TTableDef> SourceStorageTables();
