#pragma once
// The server's SQLite file. Every statement is parameterised; identifiers come
// only from the declared schema (Schema.h).

#include "storage/Errors.h"
#include "storage/Schema.h"

#include "platform/remote/DataPacket.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

class TStorage
{
public:
    TStorage();
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // Sets up the SQLite library for connections on many threads at once; before any opens.
    static void ConfigureLibrary();

    // Opens (creating when missing) the file and brings its tables up to the
    // declared schema. False with a message when the file cannot be used.
    bool Open(const QString& file, QString& error);
    // Opens another connection to a file that Open has set up, for reading
    // only, to be used by the thread that opens it. Reads there see the
    // last committed state and never wait for a writer (write-ahead log).
    bool OpenReader(const QString& file, QString& error);
    // Opens another writing connection to a file that Open has set up, for a
    // long write made of short transactions on the thread that opens it.
    bool OpenWriter(const QString& file, QString& error);
    const QString& File() const { return fFile; }
    // The file had no tables of ours before Open.
    bool IsNew() const { return fIsNew; }

    // Runs one statement with positional parameters; throws EStorageError.
    QSqlQuery Exec(const QString& sql, const QVariantList& params = {});
    // Runs a query and builds a packet: each field is read from the result
    // column of the same name and converted to the field's wire type.
    TDataPacket Select(const QString& sql, const QVariantList& params, const QList<TFieldDef>& fields);

    // The rows of a query as the CBOR of a rows frame (one array per row, see
    // EncodeRowsFrame), read column by column from the SQLite statement: a large
    // answer never becomes variants. Fields and conversions as Select. The rows
    // stop before the one that takes the encoded bytes past maxBytes, keeping at
    // least one row.
    // With keyField, LastKey is the whole number of that field in the last row kept.
    struct TEncodedRows
    {
        QByteArray Bytes;
        qsizetype Count = 0;
        qint64 LastKey = 0;
    };
    // With part, the rows go to it as they are read, in parts of about partBytes (the bytes
    // and the rows of the part); the answer holds the rows after the last part.
    TEncodedRows SelectEncoded(const QString& sql, const QVariantList& params, const QList<TFieldDef>& fields,
        qint64 maxBytes, int keyField = -1, const std::function<void(const QByteArray&, qsizetype)>& part = {},
        qint64 partBytes = 0);
    // A statement with a column of this name gives there a row's encoding where one is kept
    // (scheme_rows_wire): SelectEncoded answers such a row with those bytes.
    static constexpr const char* kWireRowColumn = "WireRow";

    // The fields of a scheme load's element rows, in the order they are answered.
    static QList<TFieldDef> SchemeElementFields();
    // Encodes the element rows that have no encoding kept (made before it was kept, or changed
    // since): one read of the whole scheme at a million rows, once.
    void FillSchemeRowsWire();

    // One statement prepared once on this connection and run with new values by SQLite itself:
    // many rows written without the query layer's round trip per value. Lives no longer than
    // the storage.
    class TBulkStatement
    {
    public:
        TBulkStatement(TStorage& db, const QString& sql);
        ~TBulkStatement();
        TBulkStatement(const TBulkStatement&) = delete;
        TBulkStatement& operator=(const TBulkStatement&) = delete;
        void Run(const QVariantList& params);

    private:
        sqlite3* fDb = nullptr;
        sqlite3_stmt* fStatement = nullptr;
    };

    // On a writing connection the transaction takes the write lock at once:
    // another connection's commit between its reads and writes would otherwise
    // fail it. Begun within a transaction, it is a savepoint of it: its commit
    // keeps its changes for the transaction around it, its rollback undoes
    // only them.
    void Begin();
    void Commit();
    void Rollback();

    // A mark of the rows the file holds as this connection sees them: it differs from any
    // earlier mark of the connection once the connection or another one has changed a row since,
    // and from every other connection's marks.
    QString ChangeMark();
    // Changes whenever another connection has committed since this connection's last read
    // transaction began; read inside a transaction, it is that transaction's state.
    qint64 DataVersion();

    QString Setting(const QString& name, const QString& defaultValue = {});
    void SetSetting(const QString& name, const QString& value);

    // Conversions between a database value and the payload of a wire type.
    static QVariant ToPayload(TValueType t, const QVariant& sqlValue);
    static QVariant ToSql(TValueType t, const QVariant& payload);

private:
    bool OpenConnection(const QString& file, QString& error);
    // Another connection to a file set up by Open, with one pragma of its kind.
    bool OpenAnother(const QString& file, const QString& pragma, QString& error);
    void CreateSchema();
    // A file of an older build kept the year of the heat-loss run apart from the groups of
    // periods; its rows become a group of their own.
    void MoveYearPeriodsIntoGroups();
    // A scheme load sizes the client's arrays from the count of a model's rows by kind, and
    // every answer after it waits for it: counted from the rows, that reads the whole model (a
    // third of a second at a million). Triggers keep the count of each model's kind as rows
    // come, go or change model or kind, so that it is read at once.
    void KeepSchemeRowCounts();
    void WidenPrimaryKey(
        const TTableDef& t, const QStringList& definition, const QList<std::pair<int, QString>>& present);
    // A scheme load answers every element row with all of its fields. Read from the table and
    // encoded, a row costs some forty column reads; its encoding is kept beside it instead
    // (scheme_rows_wire) and answered as it is. Triggers drop a row's encoding as the row is
    // written, so that it is encoded anew from the table until the next fill; a change of the
    // fields drops them all.
    void KeepSchemeRowsWire();
    sqlite3* Handle() const;

    QString fFile;

    QString fConnectionName;
    QSqlDatabase fDb;
    bool fIsNew = false;
    bool fReader = false;
    int fSavepoints = 0; // open savepoints of Begin within a transaction
};

// Runs f inside one transaction: committed when f returns, rolled back when it throws.
template <typename F> auto InTransaction(TStorage& db, F&& f)
{
    db.Begin();
    try {
        auto r = f();
        db.Commit();
        return r;
    } catch (...) {
        db.Rollback();
        throw;
    }
}
