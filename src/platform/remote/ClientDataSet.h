#pragma once
// A client data set bound to a server provider: rows fetched with Open, read
// and edited by field name, changes sent back with ApplyUpdates.

#include "platform/remote/DataPacket.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/RowTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TSocketConnection;
class TClientDataSet;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A field of the data set; reads and writes the current record.
class TField
{
public:
    const QString& FieldName() const { return fDef.Name; }
    TValueType DataType() const { return fDef.Type; }
    int Size() const { return fDef.Size; }
    int Index() const { return fIndex; }

    bool IsNull() const;
    QVariant Value() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const; // blob fields

    void SetValue(const QVariant& v); // converted to the field's type
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    void SetAsBytes(const QByteArray& v) { SetValue(v); }
    void Clear() { SetValue(QVariant()); }

private:
    friend class TClientDataSet;
    // A number of the current record: a typed cell read directly, anything else through its variant.
    template <typename T, typename FInt, typename FReal, typename FVariant>
    T ReadNumber(T null, FInt fromInt, FReal fromReal, FVariant fromVariant) const;
    TField(TClientDataSet* ds, TFieldDef def, int index) : fDs(ds), fDef(std::move(def)), fIndex(index) {}
    TClientDataSet* fDs;
    TFieldDef fDef;
    int fIndex;
};

class TClientDataSet : public QObject
{
    Q_OBJECT
public:
    TClientDataSet(const QString& providerName, TSocketConnection* connection, QObject* parent = nullptr);
    ~TClientDataSet() override;

    QString ProviderName;
    TSocketConnection* RemoteServer;

    void Open(); // fetches the rows that the server prepared
    void Close(); // drops rows and pending changes
    bool Active() const { return fState != TDataSetState::dsInactive; }
    TDataSetState State() const { return fState; }

    int FieldCount() const { return static_cast<int>(fFields.size()); }
    TField* Fields(int i) const;
    TField* FindField(const QString& name) const; // nullptr when absent
    TField* FieldByName(const QString& name) const; // throws EDataSetError when absent
    // The same for names given as Latin-1 literals.
    TField* FindField(QLatin1String name) const;
    TField* FieldByName(QLatin1String name) const;

    // Navigation over the visible (filtered) records; RecNo is 1-based, 0 when empty.
    int RecordCount() const;
    int RecNo() const;
    void SetRecNo(int n);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Locate(const QString& fieldName, const QVariant& value);

    // Filter texts: comparisons "Field op Value" (op: = <> < > <= >=) joined by
    // "and"/"or" (and binds tighter); values are numbers or quoted texts.
    QString Filter;
    void SetFiltered(bool on);
    bool Filtered() const { return fFiltered; }
    void SetFilter(const QString& f); // re-applies when filtered

    void Edit();
    void Append();
    void Insert() { Append(); }
    void Post();
    void Cancel();
    void Delete();
    int ChangeCount() const;
    // Sends the pending changes; returns the number of rows the server refused
    // (they stay pending). maxErrors -1: no limit.
    int ApplyUpdates(int maxErrors);
    void CancelUpdates();
    const QList<TApplyError>& LastApplyErrors() const { return fLastErrors; }

    // Loads a packet directly (used by tests and by code that builds data sets locally).
    void LoadPacket(const TDataPacket& p);
    // Takes rows already held by column (as the connection decodes them).
    void LoadTable(TRowTable t);
    // Browses the records of another open data set with a cursor of its own, so that several
    // threads can read one answer at once, each through a view of its own; only the order of
    // the records is copied. Read-only: the source stays open and unchanged while it is read,
    // and an edit is refused.
    void BrowseRowsOf(const TClientDataSet& source);

    // A value of a visible record without moving the cursor (recNo 1-based, as RecNo), so that
    // views can read any row on demand; the record being edited shows its edit buffer. Null
    // outside the records or fields.
    QVariant RecordValue(int recNo, int field) const;

signals:
    // The records or the fields changed as a whole (open, close, filter, insert, delete, apply).
    void RecordsChanged();
    // The values of one visible record changed (an edit or its post); recNo as RecNo.
    void RecordChanged(int recNo);

private:
    friend class TField;
    enum class RowStatus : quint8 { Unmodified, Modified, Inserted };

    QVariant CurrentValue(int field) const;
    // The column and row of a cell of the current record while browsing; nullptr while an
    // edit buffer stands for the record, without a record, or when inactive.
    const TColumn* BrowseCell(int field, qsizetype& row) const
    {
        if (fState != TDataSetState::dsBrowse || fCursor < 0 || fCursor >= static_cast<int>(fView.size()))
            return nullptr;
        row = fOrder[std::size_t(fView[std::size_t(fCursor)])];
        return &fRows->Column(field);
    }
    void SetCurrentValue(int field, const QVariant& v);
    void CheckActive() const;
    void CheckBrowse();
    void CheckWritable() const;
    // The fields of defs, reading and writing this data set; the names found before are forgotten.
    void MakeFields(const QList<TFieldDef>& defs);
    void Refilter();
    bool Matches(qsizetype row) const;
    void RebuildView();
    qsizetype CurrentRow() const; // -1 without a current record
    qsizetype AppendRecord(const TRow& values, RowStatus status);

    void ForgetNames();

    // Names found by FindField, by where their characters lie: rows are read by the same
    // literal names over and over, and a hit costs no comparison of names. An entry keeps
    // its name, so that no other string can take its place in memory while it is cached.
    struct TNameHit
    {
        QString Name;
        TField* Field = nullptr;
    };
    static constexpr int kNameCache = 64;
    mutable std::array<TNameHit, kNameCache> fNameHits;
    // Latin-1 names by where they lie; a hit also compares the bytes, since such a name need
    // not outlive the call.
    struct TLatin1Hit
    {
        const char* At = nullptr;
        QByteArray Name;
        TField* Field = nullptr;
    };
    mutable std::array<TLatin1Hit, kNameCache> fLatin1Hits;

    TDataSetState fState = TDataSetState::dsInactive;
    QList<TFieldDef> fDefs;
    std::vector<std::unique_ptr<TField>> fFields;
    // The records: their cells by column in fTable, their order in fOrder (rows of fTable;
    // a deleted record leaves its row unused), their state by row, and the values a
    // modified record had when it was loaded or last applied.
    TRowTable fTable;
    // The cells read: fTable, or the table of the data set this one browses (BrowseRowsOf).
    const TRowTable* fRows = &fTable;
    std::vector<int> fOrder;
    std::vector<RowStatus> fStatus;
    std::unordered_map<int, TRow> fOriginal;
    std::vector<int> fView; // indices into fOrder of visible records
    std::vector<TRow> fDeleted;
    int fCursor = -1; // index into fView
    bool fEofFlag = true;
    bool fBofFlag = true;
    bool fFiltered = false;
    std::shared_ptr<const struct TFilterExpr> fCompiled; // compiled filter
    TRow fEditBuffer;
    int fEditRecord = -1; // record being edited (index into fOrder), -1 when appended anew
    QList<TApplyError> fLastErrors;
};
