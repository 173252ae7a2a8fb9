#pragma once
// Rows of a data set held by column: one typed array per field and a null flag per cell, so
// that a packet of many rows costs a few arrays rather than a variant per cell and a list
// per row. Values read back as the same variants the row form holds (DataPacket.h).

#include "platform/remote/DataPacket.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

class TColumn
{
public:
    // How the cells are stored: whole numbers (Int32, Int16, Byte, Bool16 as 0/1), reals
    // (Single and Double), texts, byte strings, or variants for the other types and for any
    // value not of the field's own payload type.
    enum class TKind : quint8 { Int, Real, Text, Blob, Any };

    explicit TColumn(TValueType type = TValueType::Null);

    TValueType Type() const { return fType; }
    TKind Kind() const { return fKind; }
    qsizetype Size() const { return static_cast<qsizetype>(fNull.size()); }

    bool IsNull(qsizetype row) const { return fNull[std::size_t(row)] != 0; }
    // The cell of its kind; only for a cell that is not null.
    qint32 Int(qsizetype row) const { return fInt[std::size_t(row)]; }
    double Real(qsizetype row) const { return fReal[std::size_t(row)]; }
    const QString& Text(qsizetype row) const { return fText[std::size_t(row)]; }
    const QByteArray& Blob(qsizetype row) const { return fBlob[std::size_t(row)]; }

    QVariant Value(qsizetype row) const; // an invalid variant for null
    void Set(qsizetype row, const QVariant& v);

    void Reserve(qsizetype n);
    void Append(const QVariant& v);
    void AppendNull();
    // Values already of the field's type: whole numbers in its range, a real already rounded
    // to a Single's precision for a Single field.
    void AppendInt(qint32 v)
    {
        fInt.push_back(v);
        fNull.push_back(0);
    }
    void AppendReal(double v)
    {
        fReal.push_back(v);
        fNull.push_back(0);
    }
    void AppendText(QString v);
    void AppendBlob(QByteArray v);
    // The cells of another column of the same field after these (its cells are taken).
    void AppendColumn(TColumn&& other);

private:
    bool HoldsOwnType(const QVariant& v) const;
    template <typename F> void OnCells(F f); // f on the array of the column's kind
    void MakeAny(); // stores every cell as a variant from now on
    void Store(qsizetype row, const QVariant& v); // v of the column's kind or the column is Any

    TValueType fType;
    TKind fKind;
    std::vector<quint8> fNull;
    std::vector<qint32> fInt;
    std::vector<double> fReal;
    std::vector<QString> fText;
    std::vector<QByteArray> fBlob;
    std::vector<QVariant> fAny;
};

class TRowTable
{
public:
    TRowTable() = default;
    explicit TRowTable(const QList<TFieldDef>& fields);
    static TRowTable FromPacket(const TDataPacket& p); // short rows get nulls, extra values are dropped
    TDataPacket ToPacket() const;

    const QList<TFieldDef>& Fields() const { return fFields; }
    int FieldCount() const { return static_cast<int>(fColumns.size()); }
    qsizetype RowCount() const { return fColumns.empty() ? fEmptyRows : fColumns.front().Size(); }
    const TColumn& Column(int field) const { return fColumns[std::size_t(field)]; }
    TColumn& Column(int field) { return fColumns[std::size_t(field)]; }

    void Reserve(qsizetype rows);
    TRow Row(qsizetype row) const;
    bool RowEquals(qsizetype row, const TRow& values) const;
    void SetRow(qsizetype row, const TRow& values); // missing values become null
    qsizetype AppendRow(const TRow& values); // returns the new row's number
    // A row appended cell by cell into the columns (the decoder); counted for a set without fields.
    void CountEmptyRow() { ++fEmptyRows; }
    // The rows of a table of the same fields after these (its rows are taken); false, and
    // nothing taken, when its fields differ.
    bool AppendRows(TRowTable&& other);
    // The fields of both are the same, in the same order.
    bool SameFields(const TRowTable& other) const;

private:
    QList<TFieldDef> fFields;
    std::vector<TColumn> fColumns;
    qsizetype fEmptyRows = 0;
};
