#pragma once
// The source-data tables as the client's grids name them, by table kind: each column's field,
// wire type, the access rule a write of it needs, and the table and key a write goes to (the
// descriptor "Table=..., IdField=..., Field=..." of a write must name one of these, else it is
// refused). Where the stand-in keeps a value: in the column of that name of the table the
// object's passport keeps (the systems' rows, the scheme rows, the building record of the
// consumer's address, the chamber's, the valve's and the section's records), so that the grid,
// the passports, the selection and the calculation read and write one value; a field that no
// such table has lives in a table "src_" + the grid's table name, keyed by "Id" (the system's id
// for the consumer and CTP system tables, else the element's).

#include "platform/remote/DataPacket.h"

#include <QDate>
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

// Where the stand-in keeps a column of a kind.
struct TSourcePlace
{
    enum class TKeyOf { Element, System, Address };
    QString Table;
    QString Key;
    QString Column;
    TKeyOf KeyOf = TKeyOf::Element; // the key holds the element's id, its system's or its address's
    TValueType Stored = TValueType::Double; // the stored column's type
    bool BySystem() const { return KeyOf == TKeyOf::System; }
    // A number or a date that the passport keeps as text (a building's area, a date typed).
    bool KeptAsText(const TSourceColumn& c) const { return Stored == TValueType::WideString && c.Type != Stored; }
};
TSourcePlace SourcePlace(const TSourceKind& kind, const TSourceColumn& column);
// The column of the kind with the field, or nullptr.
const TSourceColumn* FindSourceColumn(const TSourceKind& kind, const QString& field);

// The "src_" tables, for the schema: the columns that none of the tables declared before
// (`declared`) holds.
QList<TTableDef> SourceStorageTables(const QList<TTableDef>& declared);

// A number kept as text ("25", "12,5"), as a number; NULL when the text is no number (SQL).
QString TextAsNumberSql(const QString& sql);
// A date kept as text: "dd.MM.yyyy" as the passports keep it, "yyyy-MM-dd", or an instant in
// milliseconds, as "yyyy-MM-dd" (the instant's local day); NULL when the text is no date (SQL).
QString TextAsDateSql(const QString& sql);
// The one form a date kept as text is stored in.
QString StoredDateText(const QDate& date);
// The one form a number kept as text is stored in ("3800.25", "1244").
QString StoredNumberText(double v);

class TStorage;
// At the start: what an older file keeps in an "src_" column that a passport's table holds now
// is carried over where the passport's value is empty, and the column dropped; dates and numbers
// kept as text in another form are put into their one form; a date or number that anyone writes
// into such a text is stored in it.
void KeepSourcePlaces(TStorage& db);
