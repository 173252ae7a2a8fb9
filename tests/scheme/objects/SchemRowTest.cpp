// The vertex list of a scheme row byte for byte, its reading from short and odd blobs, the
// re-basing of the origin before a write, and the whole-number reading of the origin.

#include "scheme/objects/SchemRow.h"

#include "platform/remote/ClientDataSet.h"

#include <gtest/gtest.h>

#include <QList>

#include <string>
#include <vector>

namespace {

// Checks how a row's vertex list becomes bytes and is read back, and how its origin is shifted and
// rounded. Tables drive the encoder, the decoder and the re-basing directly, and the last test
// sends vertices through a data set row. Expected blobs are written as hex text, and blobs are
// compared as spaced hex so that a mismatch can be read. The vertex values are exact in single
// precision, so they are compared without a tolerance.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

std::string Str(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

// Each vertex takes 8 bytes, X before Y, lowest byte first: 1.5f is 0x3fc00000 and appears as
// 0000c03f.
struct TEncodeCase
{
    const char* name;
    QList<TRealPoint> pix;
    const char* hex;
};

TEST(VertexBlob, EncodesLittleEndianSinglePairsWithNothingAround)
{
    const TEncodeCase cases[] = {
        {"empty list", {}, ""},
        {"one vertex", {{1.5f, -2.0f}}, "0000c03f000000c0"},
        {"two vertices in order", {{0, 0}, {100.25f, 1}},
            "0000000000000000"
            "0080c842"
            "0000803f"},
        {"negative zero keeps its sign bit", {{-0.0f, 3}},
            "00000080"
            "00004040"},
    };
    for (const TEncodeCase& c : cases) {
        const QByteArray blob = EncodeVertices(c.pix);
        EXPECT_EQ(Str(blob), Str(Hex(c.hex))) << c.name;
        EXPECT_EQ(blob.size(), c.pix.size() * 8) << c.name;
        // Starts false, so a decoder that does not report a match fails the check.
        bool matched = false;
        const QList<TRealPoint> back = DecodeVertices(blob, int(c.pix.size()), false, &matched);
        EXPECT_TRUE(matched) << c.name;
        ASSERT_EQ(back.size(), c.pix.size()) << c.name;
        for (qsizetype i = 0; i < back.size(); ++i) {
            // Negative zero equals zero in this comparison, so only the hex check above proves
            // that its sign bit was kept.
            EXPECT_EQ(back[i].X, c.pix[i].X) << c.name;
            EXPECT_EQ(back[i].Y, c.pix[i].Y) << c.name;
        }
    }
}

struct TDecodeCase
{
    const char* name;
    QByteArray blob;
    int count;
    // Selects pairs of signed 32-bit integers instead of floats: 0a000000 f6ffffff reads as (10,
    // -10).
    bool isInteger;
    std::vector<std::pair<float, float>> expected;
    // True only when the blob holds exactly count vertices and no spare bytes.
    bool matched;
};

TEST(VertexBlob, ReaderNeverReadsPastTheBlob)
{
    const QByteArray two = Hex("0000c03f000000c0"
                               "0000204100002041"); // (1.5, -2), (10, 10)
    // The result has the smaller of the count and the whole vertices present: 16 bytes with count
    // 5 give 2, and 20 bytes with count 3 also give 2, dropping 4 bytes.
    const TDecodeCase cases[] = {
        {"count and blob agree", two, 2, false, {{1.5f, -2.0f}, {10, 10}}, true},
        {"blob shorter than its count", two, 5, false, {{1.5f, -2.0f}, {10, 10}}, false},
        {"a partial vertex at the end is dropped", two + Hex("01020304"), 3, false, {{1.5f, -2.0f}, {10, 10}}, false},
        {"blob longer than its count: the count wins", two, 1, false, {{1.5f, -2.0f}}, false},
        {"count 0 reads nothing", two, 0, false, {}, false},
        {"count 0 of an empty blob", QByteArray(), 0, false, {}, true},
        {"a negative count reads nothing", two, -3, false, {}, false},
        {"four bytes are no vertex", Hex("0000c03f"), 1, false, {}, false},
        {"the integer form of shape templates", Hex("0a000000f6ffffff"), 1, true, {{10, -10}}, true},
    };
    for (const TDecodeCase& c : cases) {
        // Starts at the opposite of the expected value, so the check passes only if the decoder
        // writes it.
        bool matched = !c.matched;
        const QList<TRealPoint> pix = DecodeVertices(c.blob, c.count, c.isInteger, &matched);
        EXPECT_EQ(matched, c.matched) << c.name;
        ASSERT_EQ(pix.size(), qsizetype(c.expected.size())) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(pix[qsizetype(i)].X, c.expected[i].first) << c.name;
            EXPECT_EQ(pix[qsizetype(i)].Y, c.expected[i].second) << c.name;
        }
    }
}

struct TRebaseCase
{
    const char* name;
    QList<TRealPoint> pix;
    float xo, yo;
    bool rebased;
    QList<TRealPoint> stored;
    float storedXo, storedYo;
};

// What a line object does before it writes its vertices: re-base unless the first vertex is
// at (0, 0).
TEST(VertexBlob, OriginIsRebasedToTheBoundingBoxUnlessTheFirstVertexIsAtZero)
{
    // In the first row the smallest X is 0 and the smallest Y is 5, so each Y drops by 5 and the
    // origin goes from 100 to 105. In the third the minima are -4 and -8, taking the origin from
    // (10, 10) to (6, 2).
    const TRebaseCase cases[] = {
        {"smallest X and Y become 0", {{5, 5}, {10, 20}, {0, 8}}, 100, 100, true, {{5, 0}, {10, 15}, {0, 3}}, 100, 105},
        {"first vertex at (0, 0) is stored as it is", {{0, 0}, {-5, 3}}, 100, 100, false, {{0, 0}, {-5, 3}}, 100, 100},
        {"negative vertices move the origin back", {{-4, 2}, {6, -8}}, 10, 10, true, {{0, 10}, {10, 0}}, 6, 2},
        {"an empty list is stored as it is", {}, 7, 8, false, {}, 7, 8},
    };
    for (const TRebaseCase& c : cases) {
        // Re-basing changes the list and the origin in place, so it works on copies; the originals
        // are needed for the absolute positions below.
        QList<TRealPoint> pix = c.pix;
        float xo = c.xo;
        float yo = c.yo;
        EXPECT_EQ(NeedsRebase(pix), c.rebased) << c.name;
        if (NeedsRebase(pix))
            RebaseOrigin(xo, yo, pix);
        EXPECT_EQ(xo, c.storedXo) << c.name;
        EXPECT_EQ(yo, c.storedYo) << c.name;
        ASSERT_EQ(pix.size(), c.stored.size()) << c.name;
        for (qsizetype i = 0; i < pix.size(); ++i) {
            EXPECT_EQ(pix[i].X, c.stored[i].X) << c.name;
            EXPECT_EQ(pix[i].Y, c.stored[i].Y) << c.name;
            // Absolute positions do not change.
            EXPECT_EQ(xo + pix[i].X, c.xo + c.pix[i].X) << c.name;
        }
    }
}

TEST(SchemRowFields, VertexFieldsAndWholeOriginRoundTripThroughARow)
{
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    TDataPacket p;
    p.Fields = {{QStringLiteral("Xo"), TValueType::Double}, {QStringLiteral("Yo"), TValueType::Double},
        {QStringLiteral("XY"), TValueType::Bytes}, {QStringLiteral("XYCount"), TValueType::Int32}};
    // The row starts with a null XY and a count of 0, so the vertices read later can only come
    // from the write below.
    p.Rows = {{10.6, -2.5, QVariant(), 0}};
    ds.LoadPacket(p);

    // Written as floating values, read back as whole numbers, halves to the even neighbour.
    EXPECT_EQ(RowWhole(ds, QStringLiteral("Xo")), 11);
    EXPECT_EQ(RowWhole(ds, QStringLiteral("Yo")), -2);
    EXPECT_TRUE(ReadVertexFields(ds).isEmpty()) << "XYCount 0 reads nothing";

    // The write goes between Edit and Post, and sets both XY and XYCount, since the reader takes
    // the number of vertices from the count field.
    ds.Edit();
    WriteVertexFields(ds, {{1.5f, -2.0f}, {3, 4}});
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), 2);
    EXPECT_EQ(Str(ds.FieldByName(QStringLiteral("XY"))->AsBytes()),
        Str(Hex("0000c03f000000c0"
                "0000404000008040")));
    const QList<TRealPoint> back = ReadVertexFields(ds);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].X, 3.0f);
    EXPECT_EQ(back[1].Y, 4.0f);
}

} // namespace
