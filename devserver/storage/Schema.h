#pragma once
// The tables of the stand-in server. Every table is declared here with the
// wire type of each column, so that packets built from a query carry the
// types the client expects and apply knows which columns it may write.

#include "platform/remote/DataPacket.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TColumnDef
{
    QString Name;
    TValueType Type = TValueType::Int32;
    int Size = 0; // declared width of a text column (0: free)
    QString Constraint; // SQL after the type: "NOT NULL DEFAULT 0", "PRIMARY KEY", ...
};

struct TTableDef
{
    QString Name;
    QList<TColumnDef> Columns;
    QStringList TableConstraints; // "PRIMARY KEY (RoleId, ObjName)", ...

    const TColumnDef* Column(const QString& name) const; // case-insensitive; nullptr when absent
    QStringList ColumnNames() const;
};

// A view that a window edits as one row while each of its columns stays stored in one place:
// its INSTEAD OF triggers write each column the update sets to where it is kept, and nothing
// else. Made anew, with its triggers, every time the schema is made.
struct TViewDef
{
    TTableDef Table; // its columns with their wire types (no constraints)
    QString Select;
    QStringList Triggers;
};

// All tables, in creation order. Later subsystems append theirs.
const QList<TTableDef>& SchemaTables();
// The views, made after the tables.
const QList<TViewDef>& SchemaViews();
// A table or a view of the schema.
const TTableDef* FindTable(const QString& name); // case-insensitive
bool IsView(const QString& name); // case-insensitive

// The SQLite storage class of a wire type.
QString SqlTypeOf(TValueType t);

// Field definitions of the named columns of a table, in the order given; the
// columns in keys are flagged as key fields. An unknown column is a
// programming error and throws EStorageError.
QList<TFieldDef> TableFields(const QString& table, const QStringList& columns, const QStringList& keys = {});
// Every column of a table.
QList<TFieldDef> AllTableFields(const QString& table, const QStringList& keys = {});

// Identifiers come only from the declarations above, never from a client;
// quoting keeps names that are SQL words usable.
QString QuoteIdent(const QString& name);
// The quoted column names of the fields, joined by ", " for a SELECT list,
// each under the alias when one is given.
QString ColumnList(const QList<TFieldDef>& fields, const QString& alias = {});
// The same without one column (a key the database assigns to a copied row).
QString ColumnListWithout(const QList<TFieldDef>& fields, const QString& left);
