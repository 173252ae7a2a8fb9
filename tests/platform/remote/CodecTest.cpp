#include "platform/remote/DataPacket.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteValue.h"
#include "platform/remote/RowTable.h"

#include <QBuffer>
#include <QCborArray>
#include <QRegularExpression>
#include <QtEndian>

#include <optional>

#include <gtest/gtest.h>

namespace {
QByteArray Frame(const QByteArray& payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
    return out + payload;
}

QCborMap Sample(int id)
{
    QCborMap m;
    m.insert(QStringLiteral("k"), QStringLiteral("result"));
    m.insert(QStringLiteral("id"), id);
    return m;
}
} // namespace

TEST(RemoteValue, EveryTypeSurvivesTheWire)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::UTC);
    const QList<TRemoteValue> values = {
        TRemoteValue(),
        TRemoteValue::Int32(-2147483647 - 1),
        TRemoteValue::Int32(2147483647),
        TRemoteValue::WideString(QStringLiteral("Не выбран источник")),
        TRemoteValue::Bool16(true),
        TRemoteValue::Byte(255),
        TRemoteValue::Single(0.1f),
        TRemoteValue::Double(1.0 / 3.0),
        TRemoteValue::DateTime(when),
        TRemoteValue::Bytes(QByteArray("\x00\x01\xff", 3)),
        TRemoteValue::Int16(-32768),
        TRemoteValue::Dispatch(QStringLiteral("{915C3A80-E9E8-4CFD-9B69-5452E96B5213}")),
    };
    for (const TRemoteValue& v : values) {
        const QByteArray bytes = v.ToCbor().toCbor();
        TRemoteValue back;
        QString err;
        ASSERT_TRUE(TRemoteValue::FromCbor(QCborValue::fromCbor(bytes), back, &err)) << err.toStdString();
        EXPECT_EQ(back.Type(), v.Type()) << ValueTypeName(v.Type()).toStdString();
        EXPECT_EQ(back.Variant(), v.Variant()) << ValueTypeName(v.Type()).toStdString();
    }
}

TEST(RemoteValue, RejectsPayloadsThatDoNotFitTheirType)
{
    const QList<QCborArray> bad = {
        {9, 40000}, // int16 out of range
        {4, 256}, // byte out of range
        {4, -1}, {1, 4294967296LL}, // int32 out of range
        {1, QStringLiteral("5")}, {3, 1}, // bool16 must be a CBOR boolean
        {5, 1e300}, // beyond single precision
        {8, QStringLiteral("x")}, {11, 0}, // unknown type
        {0, 1}, // null with a payload
    };
    for (const QCborArray& a : bad) {
        TRemoteValue v;
        QString err;
        EXPECT_FALSE(TRemoteValue::FromCbor(a, v, &err)) << QCborValue(a).toDiagnosticNotation().toStdString();
    }
    TRemoteValue v;
    EXPECT_FALSE(TRemoteValue::FromCbor(QCborValue(5), v));
    EXPECT_FALSE(TRemoteValue::FromCbor(QCborArray {1}, v));
}

TEST(RemoteValue, ConversionsReadLikeVariants)
{
    EXPECT_EQ(TRemoteValue().ToInt(), 0);
    EXPECT_EQ(TRemoteValue().ToString(), QString());
    EXPECT_EQ(TRemoteValue::Double(2.9).ToInt(), 2);
    EXPECT_EQ(TRemoteValue::Double(1e20).ToInt(), 0); // out of range reads as 0, never UB
    EXPECT_TRUE(TRemoteValue::Int32(5).ToBool());
    EXPECT_FALSE(TRemoteValue::Int32(0).ToBool());
    EXPECT_EQ(TRemoteValue::Byte(7).ToString(), QStringLiteral("7"));
}

TEST(FrameReader, ReassemblesFramesFromAnyChunking)
{
    // Short frames around a long one (a packet of rows), which the reader hands out in the buffer
    // it was read into, and the frames after it in the same read.
    const QByteArray blob(300 * 1024, 'x');
    QCborMap longFrame = Sample(2);
    longFrame.insert(QStringLiteral("b"), blob);
    const QByteArray stream =
        EncodeFrame(Sample(1)) + EncodeFrame(longFrame) + EncodeFrame(Sample(3)) + EncodeFrame(Sample(4));
    // Decoded by the reader, or taken out undecoded to be decoded elsewhere; the bytes given to
    // it, or read by it from a device.
    for (const bool undecoded : {false, true}) {
        for (const bool fromDevice : {false, true}) {
            for (int chunk : {1, 2, 3, 7, 1000, 100000, 1 << 20}) {
                TFrameReader r;
                QList<qint64> ids;
                for (int pos = 0; pos < stream.size(); pos += chunk) {
                    QByteArray bytes = stream.mid(pos, chunk);
                    if (fromDevice) {
                        QBuffer device(&bytes);
                        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
                        r.ReadFrom(device);
                    } else {
                        r.Append(bytes);
                    }
                    QCborMap f;
                    QByteArray payload;
                    QString err;
                    TFrameReader::Status st;
                    while ((st = undecoded ? r.NextPayload(payload, err) : r.Next(f, err)) ==
                        TFrameReader::Status::Frame) {
                        if (undecoded)
                            ASSERT_TRUE(DecodeFramePayload(payload, f, err)) << err.toStdString();
                        ids.append(f.value(QStringLiteral("id")).toInteger());
                        if (ids.last() == 2)
                            EXPECT_EQ(f.value(QStringLiteral("b")).toByteArray(), blob) << "chunk " << chunk;
                    }
                    ASSERT_NE(st, TFrameReader::Status::Error) << err.toStdString();
                }
                EXPECT_EQ(ids, (QList<qint64> {1, 2, 3, 4}))
                    << "chunk " << chunk << " undecoded " << undecoded << " from a device " << fromDevice;
                EXPECT_EQ(r.Buffered(), 0);
            }
        }
    }
}

TEST(FrameReader, RejectsBadFrames)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray huge(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(kMaxFrameSize + 1), huge.data());
    const QList<Case> cases = {
        {"zero length", QByteArray(4, '\0')},
        {"oversized length", huge},
        {"not CBOR", Frame(QByteArray("\xff\xff\xff", 3))},
        {"not a map", Frame(QCborValue(5).toCbor())},
        {"map without kind", Frame(QCborMap {{QStringLiteral("id"), 1}}.toCborValue().toCbor())},
        {"trailing bytes", Frame(Sample(1).toCborValue().toCbor() + QByteArray("\x01", 1))},
        // {"k": "r"} closed by a break although the map counts two entries.
        {"a break inside a map of two", Frame(QByteArray("\xa2\x61\x6b\x61\x72\xff", 6))},
        // {"k": five bytes of text}, of which two arrive.
        {"a text cut short", Frame(QByteArray("\xa1\x61\x6b\x65\x61\x62", 6))},
        {"a text not in UTF-8", Frame(QByteArray("\xa1\x61\x6b\x62\xc3\x28", 6))},
        {"a reserved value", Frame(QByteArray("\xa1\x61\x6b\x1c", 4))},
    };
    // The message goes to the user inside a Russian sentence: no English words of the reader's.
    const QRegularExpression latin(QStringLiteral("\\b(?!UTF\\b)[A-Za-z]{2,}"));
    for (const Case& c : cases) {
        TFrameReader r;
        r.Append(c.bytes);
        QCborMap f;
        QString err;
        EXPECT_EQ(r.Next(f, err), TFrameReader::Status::Error) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
        EXPECT_FALSE(latin.match(err).hasMatch()) << c.name << ": " << err.toStdString();
        // The stream cannot be trusted after an error.
        r.Append(EncodeFrame(Sample(2)));
        EXPECT_EQ(r.Next(f, err), TFrameReader::Status::Error) << c.name;
    }
}

TEST(DataPacket, RoundTripAndStrictDecoding)
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Name"), TValueType::WideString, 50, false},
        {QStringLiteral("Pix"), TValueType::Bytes, 0, false}};
    p.Rows = {{5, QStringLiteral("Котельная"), QByteArray("\x00\x00\x80\x3f", 4)}, {6, QVariant(), QVariant()}};
    TDataPacket back;
    QString err;
    ASSERT_TRUE(DecodeDataPacket(EncodeDataPacket(p), back, err)) << err.toStdString();
    ASSERT_EQ(back.Rows.size(), 2);
    EXPECT_TRUE(back.Fields[0].Key);
    EXPECT_EQ(back.Fields[1].Size, 50);
    EXPECT_EQ(back.Rows[0][1].toString(), QStringLiteral("Котельная"));
    EXPECT_FALSE(back.Rows[1][1].isValid());
    EXPECT_EQ(back.FieldIndex(QStringLiteral("pix")), 2);

    auto decodeWith = [&](auto spoil) {
        QCborMap m = EncodeDataPacket(p);
        spoil(m);
        TDataPacket out;
        QString e;
        return DecodeDataPacket(m, out, e);
    };
    EXPECT_FALSE(decodeWith([](QCborMap& m) { m.remove(QStringLiteral("f")); }));
    EXPECT_FALSE(decodeWith([](QCborMap& m) { // a row one value short
        QCborArray d = m.value(QStringLiteral("d")).toArray();
        QCborArray r = d.at(0).toArray();
        r.removeLast();
        d[0] = r;
        m.insert(QStringLiteral("d"), d);
    }));
    EXPECT_FALSE(decodeWith([](QCborMap& m) { // text in an integer field
        QCborArray d = m.value(QStringLiteral("d")).toArray();
        QCborArray r = d.at(0).toArray();
        r[0] = QStringLiteral("x");
        d[0] = r;
        m.insert(QStringLiteral("d"), d);
    }));
    EXPECT_FALSE(decodeWith([](QCborMap& m) { // duplicate field name, other case
        QCborArray f = m.value(QStringLiteral("f")).toArray();
        f.append(QCborArray {QStringLiteral("ID"), 1, 0, 0});
        m.insert(QStringLiteral("f"), f);
    }));
    EXPECT_FALSE(decodeWith([](QCborMap& m) { // dispatch is no field type
        QCborArray f = m.value(QStringLiteral("f")).toArray();
        f[0] = QCborArray {QStringLiteral("Id"), 10, 0, 0};
        m.insert(QStringLiteral("f"), f);
    }));
}

TEST(DataPacket, RowsFramesAreStreamedBothWays)
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Cap"), TValueType::WideString, 20, false}, {QStringLiteral("X"), TValueType::Single, 0, false},
        {QStringLiteral("Pix"), TValueType::Bytes, 0, false}, {QStringLiteral("On"), TValueType::Bool16, 0, false}};
    p.Rows = {{-2147483647 - 1, QStringLiteral("ТК-1"), 1.5f, QByteArray("\x00\x00\xc0\x3f", 4), true},
        {7, QVariant(), QVariant(), QVariant(), QVariant()}};
    const QByteArray frame = EncodeRowsFrame(9, QStringLiteral("dspSchema"), p);
    for (bool stream : {true, false}) {
        TFrameReader r;
        r.Append(frame);
        QCborMap f;
        QString err;
        TDataPacket rows;
        bool hasRows = false;
        ASSERT_EQ(r.Next(f, err, stream ? &rows : nullptr, &hasRows), TFrameReader::Status::Frame) << err.toStdString();
        EXPECT_EQ(f.value(QStringLiteral("k")).toString(), QStringLiteral("rows"));
        EXPECT_EQ(f.value(QStringLiteral("id")).toInteger(), 9);
        EXPECT_EQ(hasRows, stream);
        if (!stream)
            ASSERT_TRUE(DecodeDataPacket(f, rows, err)) << err.toStdString();
        ASSERT_EQ(rows.Rows.size(), 2);
        EXPECT_EQ(rows.Rows[0], p.Rows[0]);
        EXPECT_FALSE(rows.Rows[1][1].isValid());
        EXPECT_TRUE(rows.Fields[0].Key);
    }
    // A provider that nothing prepared: no fields, no rows.
    {
        TFrameReader r;
        r.Append(EncodeRowsFrame(3, QStringLiteral("dspBuilding"), TDataPacket()));
        QCborMap f;
        QString err;
        TDataPacket rows;
        bool hasRows = false;
        ASSERT_EQ(r.Next(f, err, &rows, &hasRows), TFrameReader::Status::Frame) << err.toStdString();
        EXPECT_TRUE(hasRows);
        EXPECT_TRUE(rows.Fields.isEmpty());
    }
    // A cell of the wrong kind spoils the whole frame, streamed or not.
    QCborMap m;
    m.insert(QStringLiteral("k"), QStringLiteral("rows"));
    m.insert(QStringLiteral("id"), 9);
    m.insert(QStringLiteral("f"), QCborArray {QCborArray {QStringLiteral("Id"), 1, 0, 1}});
    m.insert(QStringLiteral("d"), QCborArray {QCborArray {QStringLiteral("пять")}});
    for (bool stream : {true, false}) {
        TFrameReader r;
        r.Append(EncodeFrame(m));
        QCborMap f;
        QString err;
        TDataPacket rows;
        bool hasRows = false;
        const auto st = r.Next(f, err, stream ? &rows : nullptr, &hasRows);
        if (stream) {
            EXPECT_EQ(st, TFrameReader::Status::Error);
        } else {
            ASSERT_EQ(st, TFrameReader::Status::Frame);
            EXPECT_FALSE(DecodeDataPacket(f, rows, err));
        }
    }
}

TEST(DataPacket, TheLastRowOfARowsFrameIsReadAlone)
{
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Cap"), TValueType::WideString, 20, false}, {QStringLiteral("X"), TValueType::Double, 0, false},
        {QStringLiteral("XY"), TValueType::Bytes, 0, false}};
    const auto row = [](int id) {
        return TRow {id, QStringLiteral("Дом %1").arg(id), id * 0.5, QByteArray(8 * (id % 4), char(id))};
    };
    // The bytes of row 7 alone, as they stand in a frame.
    const QByteArray none = EncodeRowsFrame(5, QStringLiteral("dspSchema"), TDataPacket {fields, {}});
    const QByteArray row7 =
        EncodeRowsFrame(5, QStringLiteral("dspSchema"), TDataPacket {fields, {row(7)}}).mid(none.size());
    struct TCase
    {
        const char* Name;
        int Rows;
        bool More;
        TRow Last; // empty: the last row of the numbered ones
        TRow Told; // empty: the last row is told as it is
    };
    const TCase cases[] = {{"no rows", 0, false, {}, {}}, {"one row", 1, false, {}, {}},
        {"many rows, a part with more to come", 3000, true, {}, {}},
        {"a last row of nulls", 2, false, {QVariant(), QVariant(), QVariant(), QVariant()}, {}},
        // Found from the frame's end, the bytes of a row at the end of the last one read as the
        // last row: what is told before the whole decode is a forecast, checked by the caller.
        {"a last row ending with the bytes of another", 3000, false, {3000, QStringLiteral("Дом"), 1.5, row7}, row(7)}};
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        TDataPacket p;
        p.Fields = fields;
        for (int i = 1; i <= tc.Rows; ++i)
            p.Rows.append(row(i));
        if (!tc.Last.isEmpty())
            p.Rows.last() = tc.Last;
        QByteArray frame = EncodeRowsFrame(5, QStringLiteral("dspSchema"), p);
        if (tc.More) {
            // The same rows as a part with more to come, as a server that reads on sends them.
            const QByteArray rows =
                frame.mid(EncodeRowsFrameHead(5, QStringLiteral("dspSchema"), fields, tc.Rows, 0).size());
            frame = EncodeRowsFrameHead(5, QStringLiteral("dspSchema"), fields, tc.Rows, rows.size(), true) + rows;
        }
        const QByteArray payload = frame.mid(4);
        QCborMap full, alone;
        QString err;
        TRowTable all, last;
        bool hasAll = false, hasLast = false;
        ASSERT_TRUE(DecodeFramePayload(payload, full, err, &all, &hasAll)) << err.toStdString();
        ASSERT_TRUE(DecodeFramePayloadLastRow(payload, alone, err, &last, &hasLast)) << err.toStdString();
        EXPECT_TRUE(hasAll && hasLast);
        EXPECT_EQ(alone, full) << "the frame's other members read as in a whole decode";
        EXPECT_EQ(alone.value(QStringLiteral("more")).toBool(), tc.More);
        ASSERT_EQ(last.RowCount(), std::min<qsizetype>(all.RowCount(), 1));
        ASSERT_EQ(last.FieldCount(), all.FieldCount());
        for (int i = 0; i < all.FieldCount(); ++i)
            EXPECT_EQ(last.Fields()[i].Name, all.Fields()[i].Name);
        if (all.RowCount() > 0) {
            EXPECT_EQ(all.Row(all.RowCount() - 1), p.Rows.last());
            EXPECT_EQ(last.Row(0), tc.Told.isEmpty() ? p.Rows.last() : tc.Told);
        }
    }
    // Only a frame that says first it is something else is not looked at for a last row.
    {
        QCborMap result;
        result.insert(QStringLiteral("k"), QStringLiteral("result"));
        result.insert(QStringLiteral("id"), 7);
        QCborMap idFirst;
        idFirst.insert(QStringLiteral("id"), 7);
        idFirst.insert(QStringLiteral("k"), QStringLiteral("result"));
        EXPECT_TRUE(MayBeRowsFramePayload(
            EncodeRowsFrame(5, QStringLiteral("dspSchema"), TDataPacket {fields, {row(1)}}).mid(4)));
        EXPECT_FALSE(MayBeRowsFramePayload(result.toCborValue().toCbor()));
        EXPECT_TRUE(MayBeRowsFramePayload(idFirst.toCborValue().toCbor()));
    }
    // The last row told of a frame's payload alone, nullopt when it is refused.
    const auto lastRow = [](const QByteArray& payload, bool walk = true) -> std::optional<TRow> {
        QCborMap f;
        QString err;
        TRowTable last;
        bool hasLast = false;
        if (!DecodeFramePayloadLastRow(payload, f, err, &last, &hasLast, walk) || last.RowCount() != 1)
            return std::nullopt;
        return last.Row(0);
    };
    // Rows of 24 cells and more have a longer head.
    {
        TDataPacket wide;
        for (int i = 0; i < 30; ++i)
            wide.Fields.append({QStringLiteral("F%1").arg(i), TValueType::Int32, 0, i == 0});
        for (int r = 1; r <= 500; ++r) {
            TRow cells;
            for (int i = 0; i < 30; ++i)
                cells.append(r * 100 + i);
            wide.Rows.append(cells);
        }
        EXPECT_EQ(lastRow(EncodeRowsFrame(6, QStringLiteral("dspSchema"), wide).mid(4)), wide.Rows.last());
    }
    // A last row longer than the stretch looked through from the end is reached by walking the
    // rows, or not at all where walking is not wanted; a short one is found without walking.
    {
        const TDataPacket p {fields, {row(1), row(2), {3, QStringLiteral("Дом"), 1.5, QByteArray(100000, 'x')}}};
        const QByteArray payload = EncodeRowsFrame(5, QStringLiteral("dspSchema"), p).mid(4);
        EXPECT_EQ(lastRow(payload), p.Rows.last());
        EXPECT_EQ(lastRow(payload, false), std::nullopt);
        EXPECT_EQ(
            lastRow(
                EncodeRowsFrame(5, QStringLiteral("dspSchema"), TDataPacket {fields, {row(1), row(2)}}).mid(4), false),
            row(2));
    }
    // Rows cut short are refused, as a whole decode refuses them.
    const QByteArray cut = EncodeRowsFrame(5, QStringLiteral("dspSchema"), TDataPacket {fields, {row(1), row(2)}});
    EXPECT_EQ(lastRow(cut.mid(4, cut.size() - 10)), std::nullopt);
}
