// Route files "*.pmt" field by field: what the writer puts where, a long route read back
// whole, captions held to the short string's 200 characters, and files that do not hold
// together refused whole.

#include "pezo/graph/RouteFile.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Offsets here are often odd, and qFromLittleEndian on a raw pointer accepts unaligned data.
// Nothing checks the bounds, so four bytes must exist from the given offset on.
qint32 IntAt(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// The fixed five-letter model caption matters: the tests' constant offsets up to 22 hold only for
// that length.
TRouteFile Sample(int points)
{
    TRouteFile r;
    r.ModelId = 7;
    r.ModelCaption = QStringLiteral("Город");
    r.KonturId = 12;
    r.KonturPath = QStringLiteral("Город -> Район 1");
    // Ids run from 1000 and Tip alternates, 14 at even and 4 at odd indexes, so a lost or shifted
    // point shows. Point 299 has Id 1299 and Tip 4.
    for (int i = 0; i < points; ++i)
        r.Points.append({1000 + i, quint8(i % 2 ? 4 : 14), QStringLiteral("ТК-%1").arg(i)});
    return r;
}

TEST(RouteFileTest, TheWriterLaysOutEveryFieldAndTheReaderMirrorsIt)
{
    const QByteArray b = WriteRouteFile(Sample(1));
    // model id, caption length + 1, length byte, 5 bytes "Город" in Windows-1251
    EXPECT_EQ(IntAt(b, 0), 7);
    EXPECT_EQ(IntAt(b, 4), 6);
    EXPECT_EQ(quint8(b[8]), 5);
    EXPECT_EQ(b.mid(9, 5), QByteArray("\xC3\xEE\xF0\xEE\xE4"));
    EXPECT_EQ(IntAt(b, 14), 12);
    const qint32 pathSize = IntAt(b, 18);
    EXPECT_EQ(pathSize, QStringLiteral("Город -> Район 1").size() + 1);
    // 22 is the path's length byte, after 4 + 4 + 1 + 5 + 4 + 4 bytes. The length field already
    // counts that byte, so adding it lands on the point count: 22 + 17 = 39.
    const qsizetype count = 22 + pathSize;
    EXPECT_EQ(IntAt(b, count), 1);
    EXPECT_EQ(IntAt(b, count + 4), 1000);
    EXPECT_EQ(quint8(b[count + 8]), 14);
    EXPECT_EQ(IntAt(b, count + 9), 5); // "ТК-0"
    // After the count, one point takes id 4, Tip 1, length field 4 and caption 5 (length byte plus
    // four characters). The exact size rules out trailing bytes.
    EXPECT_EQ(b.size(), count + 4 + 4 + 1 + 4 + 5);

    const std::optional<TRouteFile> back = ReadRouteFile(WriteRouteFile(Sample(300)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ModelId, 7);
    EXPECT_EQ(back->ModelCaption, QStringLiteral("Город"));
    EXPECT_EQ(back->KonturId, 12);
    EXPECT_EQ(back->KonturPath, QStringLiteral("Город -> Район 1"));
    ASSERT_EQ(back->Points.size(), 300);
    EXPECT_EQ(back->Points[299].Id, 1299);
    EXPECT_EQ(back->Points[299].Tip, 4);
    EXPECT_EQ(back->Points[299].Cap, QStringLiteral("ТК-299"));
}

TEST(RouteFileTest, CaptionsAreHeldTo200CharactersAndAnEmptyPathIsAnEmptyShortString)
{
    TRouteFile r = Sample(1);
    r.ModelCaption = QString(250, QChar(0x0416)); // Ж
    r.KonturPath.clear();
    // The euro sign exists in Windows-1251 and survives the round trip; the check mark does not.
    r.Points[0].Cap = QStringLiteral("€ ✓"); // a character outside the code page becomes '?'
    const QByteArray b = WriteRouteFile(r);
    EXPECT_EQ(IntAt(b, 4), 201);
    EXPECT_EQ(quint8(b[8]), 200);
    // With 200 caption bytes the contour id sits at 209 and the path's length field at 213. An
    // empty path still stores its zero length byte, so the field is 1.
    EXPECT_EQ(IntAt(b, 9 + 200 + 4), 1) << "the path's length field";
    EXPECT_EQ(quint8(b[9 + 200 + 8]), 0) << "the path's length byte";
    const std::optional<TRouteFile> back = ReadRouteFile(b);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ModelCaption, QString(200, QChar(0x0416)));
    EXPECT_TRUE(back->KonturPath.isEmpty());
    EXPECT_EQ(back->Points[0].Cap, QStringLiteral("€ ?"));
}

TEST(RouteFileTest, AFileThatDoesNotHoldTogetherIsRefused)
{
    const QByteArray good = WriteRouteFile(Sample(3));
    // Only the path's length varies here, the model caption being Sample's five letters.
    const qsizetype countAt = 22 + IntAt(good, 18);
    struct TCase
    {
        const char* What;
        QByteArray Bytes;
    };
    // Each copy detaches from the shared data on its first write, so good stays intact for the
    // cases built later.
    QByteArray longByte = good;
    longByte[8] = char(201);
    QByteArray unequal = good;
    // The length byte is 5, so the matching field would be 6.
    qToLittleEndian<qint32>(7, unequal.data() + 4);
    QByteArray tooMany = good;
    qToLittleEndian<qint32>(4, tooMany.data() + countAt);
    QByteArray huge = good;
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + countAt);
    QByteArray negative = good;
    qToLittleEndian<qint32>(-1, negative.data() + countAt);
    const TCase cases[] = {
        {"empty", QByteArray()},
        {"truncated in the last point", good.left(good.size() - 2)},
        {"truncated in the header", good.left(10)},
        {"a length byte above 200", longByte},
        {"a length field unequal to its byte", unequal},
        {"more points than the file holds", tooMany},
        {"a count far beyond the file", huge},
        {"a negative count", negative},
        {"bytes after the last point", good + QByteArray("x")},
    };
    for (const TCase& c : cases)
        EXPECT_FALSE(ReadRouteFile(c.Bytes).has_value()) << c.What;
    // The unedited bytes must still be read, which ties the refusals above to the edits.
    EXPECT_TRUE(ReadRouteFile(good).has_value());
}

} // namespace
