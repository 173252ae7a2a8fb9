// Cells of every field type as a data set keeps them: read back, edited, filtered, located
// and restored exactly as loaded, whether the rows came as a packet or straight from a
// rows frame.

#include "platform/remote/CborBytes.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"

#include <QCborArray>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
// Builds small data packets and checks that a client data set gives their cells back unchanged.
// The first tests load the same rows by LoadPacket and, through an encoded frame, by LoadTable,
// then run the same checks on both sets. Later tests write rows frames byte by byte and decode
// each one twice, streamed into columns and as a whole tree, and the two results must agree on
// values, types and refusals. The last tests cover repeated texts and tables joined from parts.
// The helpers move the data set's cursor, so a test that needs a certain record has to find it
// again after calling them.
const QDateTime kWhen = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);

// One field per type; row 1 all set, row 2 all null, row 3 set to other values.
TDataPacket EveryType()
{
    // Fields and Rows go by position: cell i of a row belongs to field i. Tests also count on Id
    // being field 0 and Name being field 6.
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Small"), TValueType::Int16, 0, false}, {QStringLiteral("Tiny"), TValueType::Byte, 0, false},
        {QStringLiteral("Flag"), TValueType::Bool16, 0, false}, {QStringLiteral("Half"), TValueType::Single, 0, false},
        {QStringLiteral("Real"), TValueType::Double, 0, false},
        {QStringLiteral("Name"), TValueType::WideString, 40, false},
        {QStringLiteral("Blob"), TValueType::Bytes, 0, false}, {QStringLiteral("At"), TValueType::DateTime, 0, false}};
    // The values are picked to show a wrong cell width: -300 does not fit a byte, 200 is above a
    // signed byte's 127, and 1e300 is beyond a float. The blob holds a zero byte, so its length 3
    // is given explicitly. QString() and QByteArray() in row 3 make valid variants holding empty
    // values, unlike the invalid QVariant() cells of row 2.
    p.Rows = {{1, QVariant::fromValue<short>(-300), QVariant::fromValue<uchar>(200), true, 1.25f, -2.5,
                  QStringLiteral("Узел"), QByteArray("\x00\x01\xff", 3), kWhen},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {3, QVariant::fromValue<short>(7), QVariant::fromValue<uchar>(0), false, -0.1f, 1e300, QString(), QByteArray(),
            kWhen.addDays(1)}};
    return p;
}

// The same rows as the connection decodes them from a rows frame.
TRowTable ThroughFrame(const TDataPacket& p)
{
    // Handing Next a table and a flag makes it decode the rows into columns. The checks here are
    // EXPECT, so a failed read still returns a table and the caller's row count check fails next.
    TFrameReader r;
    r.Append(EncodeRowsFrame(1, QStringLiteral("dspAll"), p));
    QCborMap f;
    QString err;
    TRowTable t;
    bool hasRows = false;
    EXPECT_EQ(r.Next(f, err, &t, &hasRows), TFrameReader::Status::Frame) << err.toStdString();
    EXPECT_TRUE(hasRows);
    return t;
}

// Collects the Ids in cursor order, seeing only the records that pass a filter in force. The
// cursor is left at Eof.
QList<int> Ids(TClientDataSet& ds)
{
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.append(ds.FieldByName(QStringLiteral("Id"))->AsInteger());
    return ids;
}

// Loads the rows one way or the other.
void Load(TClientDataSet& ds, const TDataPacket& p, bool fromFrame)
{
    // Both branches must leave the set in the same state, since callers run one list of checks
    // after either.
    if (fromFrame)
        ds.LoadTable(ThroughFrame(p));
    else
        ds.LoadPacket(p);
}

// Every value of the current record against a row of the packet: same variant type and value.
void ExpectRow(TClientDataSet& ds, const TRow& want, const std::string& where)
{
    // The row has to hold a cell for every field of the set, because it is indexed up to
    // FieldCount.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField* f = ds.Fields(i);
        const QVariant v = f->Value();
        EXPECT_EQ(v.isValid(), want[i].isValid()) << where << " " << f->FieldName().toStdString();
        EXPECT_EQ(f->IsNull(), !want[i].isValid()) << where << " " << f->FieldName().toStdString();
        if (want[i].isValid()) {
            // The type is checked apart from the value because QVariant's == converts between
            // number types: a double 1.0 equals an int 1, so a cell that changed its type would
            // pass on value alone.
            EXPECT_EQ(v.typeId(), want[i].typeId()) << where << " " << f->FieldName().toStdString();
            EXPECT_EQ(v, want[i]) << where << " " << f->FieldName().toStdString();
        }
        // The same cell read by record number instead of through the field; both ways must give
        // one value, also while an edit is pending.
        EXPECT_EQ(ds.RecordValue(ds.RecNo(), i), v) << where << " " << f->FieldName().toStdString();
    }
}
} // namespace

// Reads are checked twice: as raw variants against the packet, then through the typed readers,
// which convert.
TEST(TypedCells, EveryTypeAndItsNullReadBackAsLoaded)
{
    const TDataPacket p = EveryType();
    for (const bool fromFrame : {false, true}) {
        const std::string how = fromFrame ? "frame" : "packet";
        TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
        Load(ds, p, fromFrame);
        // This has to be an ASSERT, as the loop below indexes p.Rows by a running count and a
        // fourth record would run past its end.
        ASSERT_EQ(ds.RecordCount(), 3) << how;
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            ExpectRow(ds, p.Rows[n++], how);

        struct TCase
        {
            const char* Field;
            // The fraction is dropped toward zero: 1.25 reads as 1 and -2.5 as -2.
            int Int;
            double Float;
            // A number other than zero reads as true, negative ones too, as -300 shows.
            bool Bool;
            // Flag reads as "True" although its integer is 1; the number fields give their plain
            // digits.
            QString Text;
        };
        // Row 1 through the typed readers; row 2 gives the readers' null values.
        const QList<TCase> cases = {{"Id", 1, 1.0, true, QStringLiteral("1")},
            {"Small", -300, -300.0, true, QStringLiteral("-300")}, {"Tiny", 200, 200.0, true, QStringLiteral("200")},
            {"Flag", 1, 1.0, true, QStringLiteral("True")}, {"Half", 1, 1.25, true, QStringLiteral("1.25")},
            {"Real", -2, -2.5, true, QStringLiteral("-2.5")}};
        ds.First();
        for (const TCase& c : cases) {
            const TField* f = ds.FieldByName(QLatin1String(c.Field));
            EXPECT_EQ(f->AsInteger(), c.Int) << how << " " << c.Field;
            EXPECT_DOUBLE_EQ(f->AsFloat(), c.Float) << how << " " << c.Field;
            EXPECT_EQ(f->AsBoolean(), c.Bool) << how << " " << c.Field;
            EXPECT_EQ(f->AsString(), c.Text) << how << " " << c.Field;
        }
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Узел"));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Blob"))->AsBytes(), QByteArray("\x00\x01\xff", 3));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("At"))->AsDateTime(), kWhen);
        ds.Next();
        // Starts at 1 because Id is set even in the null row.
        for (int i = 1; i < ds.FieldCount(); ++i) {
            const TField* f = ds.Fields(i);
            EXPECT_EQ(f->AsInteger(), 0) << how << " " << f->FieldName().toStdString();
            EXPECT_EQ(f->AsFloat(), 0.0) << how << " " << f->FieldName().toStdString();
            EXPECT_FALSE(f->AsBoolean()) << how << " " << f->FieldName().toStdString();
            // isNull is stricter than isEmpty: an empty but non-null string would fail, so a
            // caller can tell a null cell by the text alone.
            EXPECT_TRUE(f->AsString().isNull()) << how << " " << f->FieldName().toStdString();
            EXPECT_TRUE(f->AsBytes().isNull()) << how << " " << f->FieldName().toStdString();
        }
        EXPECT_FALSE(ds.FieldByName(QStringLiteral("At"))->AsDateTime().isValid());
        // An empty text is not a null cell.
        ds.Next();
        EXPECT_FALSE(ds.FieldByName(QStringLiteral("Name"))->IsNull()) << how;
        EXPECT_FALSE(ds.FieldByName(QStringLiteral("Blob"))->IsNull()) << how;
    }
}

// Takes each of the three rows through edit, clear, set again and cancel, so that values, nulls
// and empty values each serve as the loaded state to return to.
TEST(TypedCells, EditsOfEveryTypeAreKeptAndCancelledBackToTheLoadedValues)
{
    const TDataPacket p = EveryType();
    // New values as given to SetValue, and what the field then holds.
    const QList<std::pair<QVariant, QVariant>> edits = {{10, 10},
        {QStringLiteral("-2"), QVariant::fromValue<short>(-2)}, {255, QVariant::fromValue<uchar>(255)}, {0, false},
        {QStringLiteral("0,5"), 0.5f}, {7, 7.0}, {QStringLiteral("Камера"), QStringLiteral("Камера")},
        {QByteArray("xy"), QByteArray("xy")}, {kWhen.addSecs(60), kWhen.addSecs(60)}};
    for (const bool fromFrame : {false, true}) {
        const std::string how = fromFrame ? "frame" : "packet";
        for (int row = 0; row < 3; ++row) {
            // A new set for each row keeps ChangeCount down to the changes of this row.
            TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
            Load(ds, p, fromFrame);
            // Record numbers start at 1, packet rows at 0.
            ds.SetRecNo(row + 1);
            ds.Edit();
            TRow want;
            for (int i = 0; i < ds.FieldCount(); ++i) {
                // SetValue converts to the field's type: the text "-2" becomes a short, 255 the
                // largest byte, 0 in Flag false, and "0,5" with a decimal comma 0.5f.
                ds.Fields(i)->SetValue(edits[i].first);
                want.append(edits[i].second);
            }
            // Checked before Post, so the fields must already read the pending values.
            ExpectRow(ds, want, how + " edit buffer");
            ds.Post();
            ExpectRow(ds, want, how + " posted");
            EXPECT_EQ(ds.ChangeCount(), 1) << how;
            // Nulls written over values, then the values of another row.
            ds.Edit();
            // Id is left out and keeps its edited 10, which is why the expected row takes its
            // first cell from want.
            for (int i = 1; i < ds.FieldCount(); ++i)
                ds.Fields(i)->Clear();
            ds.Post();
            TRow nulls = p.Rows[1];
            nulls[0] = want[0];
            ExpectRow(ds, nulls, how + " cleared");
            ds.Edit();
            // 2 - row / 2 gives index 2 for rows 0 and 1, and index 1 for row 2, so no row is
            // handed its own loaded values. For row 2 the source is the null row, so SetValue with
            // an invalid variant must store a null.
            for (int i = 1; i < ds.FieldCount(); ++i)
                ds.Fields(i)->SetValue(p.Rows[2 - row / 2][i]);
            ds.Post();
            TRow other = p.Rows[2 - row / 2];
            other[0] = want[0];
            ExpectRow(ds, other, how + " set again");
            // Three posts of one record still count as one change: changes are counted by record,
            // not by post.
            EXPECT_EQ(ds.ChangeCount(), 1) << how;

            ds.CancelUpdates();
            EXPECT_EQ(ds.ChangeCount(), 0) << how;
            // The record is chosen again by number, so the check does not depend on where
            // CancelUpdates leaves the cursor.
            ds.SetRecNo(row + 1);
            // The expected row is the packet's own, Id included, and not any of the values posted
            // in between.
            ExpectRow(ds, p.Rows[row], how + " cancelled");
        }
    }
}

// Follows the change count as an edited row is deleted and a new row is added and deleted again,
// then cancels all of it.
TEST(TypedCells, DeletedAndInsertedRowsComeBackAsLoadedOnCancel)
{
    const TDataPacket p = EveryType();
    for (const bool fromFrame : {false, true}) {
        TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
        Load(ds, p, fromFrame);
        // A modified row deleted: its loaded values are what comes back.
        ds.SetRecNo(1);
        ds.Edit();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("другое"));
        ds.FieldByName(QStringLiteral("Half"))->Clear();
        ds.Post();
        ds.Delete();
        ds.Append();
        ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(4);
        ds.FieldByName(QStringLiteral("Real"))->SetAsFloat(0.25);
        ds.Post();
        // Ids leaves the cursor at the end, so the Locate that follows is needed before any field
        // is read.
        EXPECT_EQ(Ids(ds), (QList<int> {2, 3, 4}));
        ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 4));
        EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Real"))->AsFloat(), 0.25);
        // A field not set in an appended record is null, not zero.
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("Small"))->IsNull());
        // One change for the deleted row 1 and one for the added row 4. The edit posted before the
        // deletion adds no third.
        EXPECT_EQ(ds.ChangeCount(), 2);
        // The inserted row deleted again leaves no change behind.
        ds.Delete();
        // The change left is the deletion of row 1.
        EXPECT_EQ(ds.ChangeCount(), 1);

        ds.CancelUpdates();
        EXPECT_EQ(ds.ChangeCount(), 0);
        EXPECT_EQ(ds.RecordCount(), 3);
        // Looked up by Id, so the place where the restored row stands among the others is not part
        // of the check.
        ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 1));
        ExpectRow(ds, p.Rows[0], fromFrame ? "frame" : "packet");
    }
}

TEST(TypedCells, FiltersAndLocateCompareTypedCellsAsValues)
{
    TDataPacket p = EveryType();
    // The fourth row repeats Small from row 3 and Name from row 1, so filters have more than one
    // match and Locate has to choose the first. Its Real of 0.0 sits on the boundary of "Real <=
    // 0".
    p.Rows.append({4, QVariant::fromValue<short>(7), QVariant::fromValue<uchar>(9), true, 2.5f, 0.0,
        QStringLiteral("Узел"), QVariant(), QVariant()});
    for (const bool fromFrame : {false, true}) {
        const std::string how = fromFrame ? "frame" : "packet";
        TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
        Load(ds, p, fromFrame);
        // Row 2 is null in all fields but Id, so it turns up only in the filter on Id. In
        // particular "Name = ''" finds the empty text of row 3 and not the null of row 2.
        const QList<std::pair<QString, QList<int>>> cases = {
            {QStringLiteral("Small = 7"), {3, 4}},
            {QStringLiteral("Small < 0"), {1}},
            {QStringLiteral("Tiny >= 9"), {1, 4}},
            {QStringLiteral("Flag = true"), {1, 4}},
            {QStringLiteral("Flag <> true"), {3}}, // null never matches
            {QStringLiteral("Half > 1"), {1, 4}},
            {QStringLiteral("Half = 1.25"), {1}},
            {QStringLiteral("Half < 0"), {3}},
            {QStringLiteral("Real <= 0"), {1, 4}},
            {QStringLiteral("Name = 'Узел' and Tiny < 100"), {4}},
            {QStringLiteral("Name = '' or Small = -300"), {1, 3}},
            {QStringLiteral("Id > 1 and Id < 4"), {2, 3}},
        };
        for (const auto& [filter, want] : cases) {
            ds.SetFilter(filter);
            ds.SetFiltered(true);
            EXPECT_EQ(Ids(ds), want) << how << " " << filter.toStdString();
            // Switched off after each case so that the next filter starts from the whole set.
            ds.SetFiltered(false);
        }
        // A filtered set takes an edit that leaves the filter only when it is refiltered.
        ds.SetFilter(QStringLiteral("Small = 7"));
        ds.SetFiltered(true);
        // The current record is Id 3, the first with Small = 7; this is why only Id 4 is left
        // after the refilter below.
        ds.Edit();
        ds.FieldByName(QStringLiteral("Small"))->SetAsInteger(8);
        ds.Post();
        // The posted record stays current and readable although 8 no longer passes the filter.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Small"))->AsInteger(), 8) << how;
        // Setting the same text again is enough to have the records tested anew.
        ds.SetFilter(QStringLiteral("Small = 7"));
        EXPECT_EQ(Ids(ds), (QList<int> {4})) << how;
        ds.SetFiltered(false);

        // The first entry relies on the edit above, which changed Small of Id 3 from 7 to 8. The
        // others show a text "9" finding the byte 9, a double finding a float, and an invalid
        // variant finding the first null cell.
        const QList<std::tuple<QString, QVariant, int>> locates = {
            {QStringLiteral("Small"), 8, 3},
            {QStringLiteral("Tiny"), QStringLiteral("9"), 4},
            {QStringLiteral("Flag"), false, 3},
            {QStringLiteral("Half"), 2.5, 4},
            {QStringLiteral("Real"), 1e300, 3},
            {QStringLiteral("Name"), QStringLiteral("Узел"), 1},
            {QStringLiteral("Blob"), QByteArray("\x00\x01\xff", 3), 1},
            {QStringLiteral("At"), kWhen.addDays(1), 3},
            {QStringLiteral("Small"), QVariant(), 2},
        };
        for (const auto& [field, value, id] : locates) {
            // Each search covers the whole set and does not start from the current record: after
            // Id 4 is found by Tiny, Flag = false must still find Id 3.
            ASSERT_TRUE(ds.Locate(field, value)) << how << " " << field.toStdString();
            EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), id) << how << " " << field.toStdString();
        }
        EXPECT_FALSE(ds.Locate(QStringLiteral("Tiny"), 10)) << how;
        // Locate tells upper from lower case, so the lower-case name has no match.
        EXPECT_FALSE(ds.Locate(QStringLiteral("Name"), QStringLiteral("узел"))) << how;
    }
}

// A packet cell whose type differs from its field's type is not converted on loading; only the
// typed readers convert it.
TEST(TypedCells, AValueOfAnotherTypeInAPacketIsKeptAsGiven)
{
    TDataPacket p;
    p.Fields = {
        {QStringLiteral("Id"), TValueType::Int32, 0, true}, {QStringLiteral("V"), TValueType::Single, 0, false}};
    // The first row puts a double into a Single field and the second a text into an Int32 field,
    // so each column mixes a matching cell with a foreign one.
    p.Rows = {{1, 2.75}, {QStringLiteral("12"), 0.5f}};
    TClientDataSet ds(QStringLiteral("dspDop"), nullptr);
    ds.LoadPacket(p);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("V"))->Value().typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("V"))->AsFloat(), 2.75);
    // LoadPacket leaves the cursor on the first record, so one Next reaches the second.
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->Value(), QVariant(QStringLiteral("12")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 12);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("V"))->Value(), QVariant(0.5f));
    // The search must work in a column that holds both a number and a text.
    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 1));
    EXPECT_EQ(ds.RecNo(), 1);
}

namespace {
// A rows frame written byte by byte: the head of the frame's map (count -1: of unknown
// length), its fields, then the rows as given and whatever follows them.
QByteArray RowsPayload(int mapCount, const QByteArray& rowsAndRest)
{
    using namespace CborBytes;
    QByteArray out;
    // 0xbf opens a CBOR map of unknown length, and the caller must then close it with 0xff at the
    // end of rowsAndRest. A count given instead is the number of key and value pairs: k, id, f and
    // d make 4.
    if (mapCount < 0)
        out.append(char(0xbf));
    else
        AppendHead(out, Map, quint64(mapCount));
    AppendLatin1(out, "k");
    AppendLatin1(out, "rows");
    AppendLatin1(out, "id");
    AppendInt(out, 4);
    AppendLatin1(out, "f");
    const QList<std::pair<const char*, TValueType>> fields = {{"Id", TValueType::Int32}, {"X", TValueType::Double},
        {"Name", TValueType::WideString}, {"Pix", TValueType::Bytes}, {"On", TValueType::Bool16}};
    // Each field is itself an array of four items, the name, the type number and two zeros.
    AppendHead(out, Array, quint64(fields.size()));
    for (const auto& [name, type] : fields) {
        AppendHead(out, Array, 4);
        AppendLatin1(out, name);
        AppendInt(out, qint64(type));
        AppendInt(out, 0);
        AppendInt(out, 0);
    }
    // Only the key is written here; the caller's bytes must begin with its value.
    AppendLatin1(out, "d");
    out.append(rowsAndRest);
    return out;
}

// Puts a four-byte big-endian length before the payload. The length does not count itself, so five
// bytes of payload are preceded by 00 00 00 05.
QByteArray Framed(const QByteArray& payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// Takes ints so that values above 0x7f and characters such as 'a' can stand in one braced list
// without a narrowing error.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

// The frame read with its rows into columns, and read whole and decoded as a tree.
struct TBothWays
{
    // True only if a whole frame was read and its rows went into the table.
    bool StreamedOk = false;
    TRowTable Streamed;
    // The frame's other keys, which the streamed read must still deliver.
    QCborMap StreamedFrame;
    // True only if the frame was read and DecodeDataPacket accepted it.
    bool TreeOk = false;
    TDataPacket Tree;
};

// Each way gets a reader of its own holding the same bytes. Failures are reported through the two
// flags, so the caller can expect either outcome.
TBothWays ReadBothWays(const QByteArray& payload)
{
    TBothWays r;
    QString err;
    {
        TFrameReader reader;
        reader.Append(Framed(payload));
        bool hasRows = false;
        r.StreamedOk =
            reader.Next(r.StreamedFrame, err, &r.Streamed, &hasRows) == TFrameReader::Status::Frame && hasRows;
    }
    TFrameReader reader;
    reader.Append(Framed(payload));
    QCborMap f;
    r.TreeOk = reader.Next(f, err) == TFrameReader::Status::Frame && DecodeDataPacket(f, r.Tree, err);
    return r;
}
} // namespace

// CBOR allows several encodings of one value. The tree decoder serves as the reference here: the
// streamed result must match it cell by cell in value and type.
TEST(TypedCells, RowsInAnyWellFormedEncodingDecodeAsTheTreeDoes)
{
    using namespace CborBytes;
    QByteArray rows;
    rows.append(char(0x9f)); // rows of unknown count
    // Shortest heads; a single-precision float; a text in chunks; a byte string.
    AppendHead(rows, Array, 5);
    AppendInt(rows, -5);
    rows.append(Bytes({0xfa, 0x3f, 0xc0, 0x00, 0x00})); // 1.5f
    // 0x7f opens a text of unknown length, 0x62 starts each chunk of two bytes, and 0xff ends the
    // text. The decoder has to join the chunks into one cell.
    rows.append(Bytes({0x7f, 0x62, 'a', 'b', 0x62, 0xd0, 0x96, 0xff})); // "abЖ" in two chunks
    AppendBytes(rows, "\x01\x02", 2);
    AppendBool(rows, true);
    // A row of unknown length; a half float, an empty text and an empty byte string.
    rows.append(char(0x9f));
    // 7 would fit in the head byte itself; the longer form is still well formed and must give the
    // same number.
    rows.append(Bytes({0x18, 0x07})); // 7 with a one-byte argument
    rows.append(Bytes({0xf9, 0x3c, 0x00})); // 1.0 as a half float
    AppendText(rows, QString());
    AppendBytes(rows, "", 0);
    AppendBool(rows, false);
    // This ends the inner row only. The array of rows stays open for one more row.
    rows.append(char(0xff));
    // Nulls, a whole number in a real field, a long text.
    AppendHead(rows, Array, 5);
    // The largest Int32 in an eight-byte argument: the value has to decide whether it fits, not
    // the width it is written in.
    rows.append(Bytes({0x1b, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff})); // 2147483647 with an eight-byte argument
    AppendInt(rows, -3);
    // 300 letters of two bytes each make 600 bytes, so the length no longer fits a one-byte
    // argument.
    AppendText(rows, QString(300, QChar(0x416)));
    AppendNull(rows);
    AppendNull(rows);
    rows.append(char(0xff));
    // A further key after the rows shows that streaming stops exactly at their end and goes on
    // with the map.
    QByteArray tail = rows;
    AppendLatin1(tail, "x");
    AppendInt(tail, 1);

    // Three shapes of one frame: five pairs, a map of unknown length closed by the added 0xff, and
    // four pairs with the rows last and no "x".
    for (const auto& [count, payload] : {std::pair {5, RowsPayload(5, tail)},
             std::pair {-1, RowsPayload(-1, tail + char(0xff))}, std::pair {4, RowsPayload(4, rows)}}) {
        const TBothWays r = ReadBothWays(payload);
        ASSERT_TRUE(r.StreamedOk) << count;
        ASSERT_TRUE(r.TreeOk) << count;
        const TDataPacket streamed = r.Streamed.ToPacket();
        ASSERT_EQ(streamed.Rows.size(), 3) << count;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < streamed.Fields.size(); ++j) {
                EXPECT_EQ(streamed.Rows[i][j], r.Tree.Rows[i][j]) << count << " row " << i << " field " << j;
                EXPECT_EQ(streamed.Rows[i][j].typeId(), r.Tree.Rows[i][j].typeId()) << count << " " << i << " " << j;
            }
        EXPECT_EQ(streamed.Rows[0][2].toString(), QStringLiteral("abЖ"));
        EXPECT_EQ(streamed.Rows[1][1].toDouble(), 1.0);
        EXPECT_EQ(r.StreamedFrame.value(QStringLiteral("k")).toString(), QStringLiteral("rows"));
        // With four pairs the key "x" is absent, and toInteger on an undefined value gives 0.
        EXPECT_EQ(r.StreamedFrame.value(QStringLiteral("x")).toInteger(), count == 4 ? 0 : 1) << count;
    }
}

// Damages one good row in a different way for each case; both decoders must turn it down.
TEST(TypedCells, RowsThatTheTreeRefusesAreRefusedWhenStreamed)
{
    using namespace CborBytes;
    // Wraps the cells into an array of one row. count is the number of cells the row claims, which
    // may differ from the five fields.
    const auto row = [](const QByteArray& cells, int count = 5) {
        QByteArray r;
        AppendHead(r, Array, 1);
        AppendHead(r, Array, quint64(count));
        return r + cells;
    };
    // The cases cut this by byte offset: Id is byte 0, the double bytes 1 to 9, the text "a" bytes
    // 10 and 11, and the null byte 12. Changing a cell here moves the offsets used in left and mid
    // below.
    QByteArray plain; // a good row of four cells
    AppendInt(plain, 1);
    AppendDouble(plain, 0.5);
    AppendText(plain, QStringLiteral("a"));
    AppendNull(plain);
    QByteArray extra = plain;
    AppendBool(extra, true);
    AppendNull(extra);
    // 0xf6 is a CBOR null and fills the fifth cell. 0x1a 80 00 00 00 is 2147483648, one more than
    // an Int32 holds. In c3 28 the second byte cannot continue a UTF-8 character. Chopping three
    // bytes takes the two nulls and the letter of the text, while the frame's length still matches
    // what is left.
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"a tagged whole number", row(Bytes({0xc1, 0x01}) + plain.mid(1) + char(0xf6))},
        {"a text in a whole-number field", row(QByteArray("\x61x", 2) + plain.mid(1) + char(0xf6))},
        {"a whole number beyond the field", row(Bytes({0x1a, 0x80, 0, 0, 0}) + plain.mid(1) + char(0xf6))},
        {"a number in a text field", row(plain.left(1 + 9) + char(0x01) + plain.mid(12) + char(0xf6))},
        {"text that is not UTF-8", row(plain.left(10) + Bytes({0x62, 0xc3, 0x28}) + plain.mid(12) + char(0xf6))},
        {"a cell too many", row(extra, 6)},
        {"a cell too few", row(plain, 4)},
        {"cut short", row(plain + char(0xf6)).chopped(3)},
        {"rows that are no array", QByteArray(1, char(0x05))},
    };
    for (const auto& [what, rows] : cases) {
        const TBothWays r = ReadBothWays(RowsPayload(4, rows));
        EXPECT_FALSE(r.StreamedOk) << what;
        EXPECT_FALSE(r.TreeOk) << what;
    }
    // The same row well formed is taken both ways.
    const TBothWays good = ReadBothWays(RowsPayload(4, row(plain + char(0xf6))));
    // Shows that the refusals above come from the damage and not from the way the helpers build a
    // frame.
    EXPECT_TRUE(good.StreamedOk);
    EXPECT_TRUE(good.TreeOk);
}

TEST(TypedCells, RepeatedTextsInARowsFrameKeepTheirOwnValues)
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("A"), TValueType::WideString, 0, false},
        {QStringLiteral("B"), TValueType::WideString, 0, false}};
    // "Arian" has the length of "Arial" and differs in the last letter, "Ari" is its beginning,
    // and a null text stands between repeats. A decoder that reuses an earlier text on a partial
    // match would fail here.
    const QStringList a = {QStringLiteral("Arial"), QStringLiteral("Arial"), QStringLiteral("Arian"),
        QStringLiteral("Arial"), QString(), QStringLiteral("Arial"), QStringLiteral("Ari")};
    // Column B holds the text doubled, so a value taken from the other column shows up. For the
    // null text A gets an empty text and B a null cell.
    for (const QString& s : a)
        p.Rows.append({s, s.isNull() ? QVariant() : QVariant(s + s)});
    TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
    ds.LoadTable(ThroughFrame(p));
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        EXPECT_EQ(ds.Fields(0)->AsString(), a[i]) << i;
        EXPECT_EQ(ds.Fields(1)->IsNull(), a[i].isNull()) << i;
        EXPECT_EQ(ds.Fields(1)->AsString(), a[i] + a[i]) << i;
    }
    // Guards against a loop that ends early or never runs, in which case no comparison would have
    // failed.
    EXPECT_EQ(i, a.size());
}

// A long answer's parts appended one after another read back as the one packet, a part whose
// column holds a value of another type included; a part of other fields is refused.
TEST(TypedCells, PartsAppendedReadBackAsTheWholePacket)
{
    TDataPacket whole = EveryType();
    TRow odd = whole.Rows[0];
    odd[0] = QStringLiteral("12"); // an Id of another type
    whole.Rows.append(odd);
    // The rows are split 1 + 3, 2 + 2 and 3 + 1. The odd row is always in the second part, and
    // with the last cut it is alone there.
    for (const int cut : {1, 2, 3}) {
        TDataPacket first = whole, second = whole;
        first.Rows = whole.Rows.mid(0, cut);
        second.Rows = whole.Rows.mid(cut);
        TRowTable parts = ThroughFrame(first);
        ASSERT_TRUE(parts.AppendRows(ThroughFrame(second))) << cut;
        TClientDataSet ds(QStringLiteral("dspAll"), nullptr);
        ds.LoadTable(std::move(parts));
        ASSERT_EQ(ds.RecordCount(), whole.Rows.size()) << cut;
        TClientDataSet want(QStringLiteral("dspAll"), nullptr);
        want.LoadPacket(whole);
        // Both sets step together, so each record is compared with the one at the same place in
        // the whole packet.
        for (ds.First(), want.First(); !ds.Eof(); ds.Next(), want.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                EXPECT_EQ(ds.Fields(i)->Value(), want.Fields(i)->Value()) << cut << " " << ds.RecNo() << " " << i;
    }
    TDataPacket other = EveryType();
    // Only the name of field 6 changes; its type and size stay, so the name alone must be enough
    // for a refusal.
    other.Fields[6].Name = QStringLiteral("Caption");
    TRowTable parts = ThroughFrame(EveryType());
    EXPECT_FALSE(parts.AppendRows(ThroughFrame(other)));
    // A refused append leaves the number of rows as it was.
    EXPECT_EQ(parts.RowCount(), 3);
}
