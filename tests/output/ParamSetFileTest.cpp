// Parameter-set files: written byte for byte, read back whole, and a bad file changes nothing.

#include "output/ParamSetFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The bytes an entry of the initial state takes: included, type and the payload.
int InitialEntrySize(const aValue& v)
{
    // Valid only for untouched values, since chosen texts change the length. The leading 2 is the
    // included flag and the type byte; numbers and dates then store a minimum and a maximum, 4
    // bytes each for integers and 8 for the others.
    switch (v.aType) {
    case tpInt:
        return 2 + 8;
    case tpFloat:
    case tpDate:
        return 2 + 16;
    case tpBool:
        return 2 + 1;
    case tpStrId:
        return 2 + 4 + 4 + 4; // L = 4: "Нет"
    case tpString:
        return 2 + 4 + 4;
    case tpArrStr:
        return 2 + 4;
    }
    return 0;
}

// Where entry i of kind k starts in the bytes of a set.
qsizetype EntryOffset(const QByteArray& bytes, const TElemsArr& elems, int k, int i)
{
    // The walk starts after the 4-byte kind count and skips 6 bytes per block: kind, included flag
    // and a 4-byte entry count. The elements must be the ones the bytes were written from, because
    // their types decide each step.
    qsizetype pos = 4;
    for (int kk = 0; kk <= k; ++kk) {
        pos += 6;
        for (int ii = 0; ii < int(elems[std::size_t(kk)]->Values.size()); ++ii) {
            if (kk == k && ii == i)
                return pos;
            const aValue& v = elems[std::size_t(kk)]->Values[std::size_t(ii)];
            // Text lengths come from the bytes, not from the initial sizes, so offsets stay right
            // after a text was changed. The 2 skips the flag and the type.
            const int textLen =
                v.aType == tpStrId || v.aType == tpString ? qFromLittleEndian<qint32>(bytes.constData() + pos + 2) : 0;
            pos += v.aType == tpStrId ? 2 + 4 + textLen + 4
                : v.aType == tpString ? 2 + 4 + textLen
                                      : InitialEntrySize(v);
        }
    }
    // Reached when kind k has no entry i; callers use the result as an offset without checking it.
    return -1;
}

TEST(ParamSetFileTest, TheInitialStateHasItsSizeAndNoInclusions)
{
    const TElemsArr elems = CreateElements(0);
    const QByteArray b = ParamSetBytes(elems);
    // The fixed part is 4 + 18 · 6 = 112 bytes; the entries are added to it.
    qsizetype expected = 4 + 18 * 6;
    for (const auto& e : elems)
        for (const aValue& v : e->Values)
            expected += InitialEntrySize(v);
    EXPECT_EQ(b.size(), expected);
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData()), 18);
    for (int k = 0; k < kElemTypeCount; ++k) {
        // The first entry follows its block header directly, so 6 bytes back is the kind byte.
        const qsizetype block = EntryOffset(b, elems, k, 0) - 6;
        EXPECT_EQ(int(b[block]), k);
        EXPECT_EQ(int(b[block + 1]), 0) << "kind " << k << " not included";
        EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + block + 2), ParamCount(TElemType(k)));
    }
}

TEST(ParamSetFileTest, ChoicesAreWrittenByteForByte)
{
    TElemsArr elems = CreateElements(0);
    aValue& street = elems[etPotr]->Values[0];
    street.aStrId = {QStringLiteral("Нет"), -1, siStreets};
    street.inZapr = true;
    elems[etPipe]->Values[15].aArrStr.N = 2;
    QByteArray b = ParamSetBytes(elems);

    const qsizetype s = EntryOffset(b, elems, etPotr, 0);
    // Flag 1 and type 4, then the length 4, which counts the leading character count 3 as well as
    // the three one-byte Cyrillic letters, then the identifier -1 as four ff bytes.
    const QByteArray expectedStreet = QByteArray::fromHex("0104"
                                                          "04000000"
                                                          "03cde5f2"
                                                          "ffffffff");
    EXPECT_EQ(b.mid(s, expectedStreet.size()).toHex(), expectedStreet.toHex());
    const qsizetype a = EntryOffset(b, elems, etPipe, 15);
    // Flag 0, type 6 and the number 2 as a little-endian 32-bit integer: this kind of value stores
    // its N and no text.
    EXPECT_EQ(b.mid(a, 6).toHex(), QByteArray("000602000000"));
    // A date: days since 1899-12-30; 5 March 2014 is day 41703.
    TElemsArr dated = CreateElements(0);
    dated[etPipe]->Values[16].aDateMin = QDate(2014, 3, 5);
    const QByteArray db = ParamSetBytes(dated);
    double day = 0;
    // The minimum comes first, right after the flag and the type. The eight bytes are put in order
    // as an integer and then copied into the double, which keeps the bit pattern; a numeric
    // conversion would change it.
    const quint64 bits = qFromLittleEndian<quint64>(db.constData() + EntryOffset(db, dated, etPipe, 16) + 2);
    std::memcpy(&day, &bits, 8);
    EXPECT_EQ(day, 41703.0);
}

TEST(ParamSetFileTest, ASavedSetReadsBackWholeAndTheFileIsTheSame)
{
    QTemporaryDir dir;
    TElemsArr elems = CreateElements(0);
    elems[etZSO]->InZapr = true;
    aValue& load = elems[etZSO]->Values[0];
    load.inZapr = true;
    load.aFloatMin = 0.25;
    load.aFloatMax = 1.5e3;
    elems[etPotr]->Values[5].aString = QStringLiteral("Договор №5 'A'");
    elems[etPotr]->Values[2].aIntMin = -7;
    elems[etPNS]->Values[6].aBool = true;
    elems[etZad]->Values[7].aDateMax = QDate(2020, 2, 29);
    elems[etPipe]->Values[18].aStrId = {QStringLiteral("МУП \"Теплосеть\""), 1, siPrin};
    elems[etZad]->Values[5].aArrStr.N = 3;
    // The name is given without an extension, and the file is then looked for under the name with
    // .pfz added.
    const QString chosen = dir.filePath(QStringLiteral("набор"));
    ASSERT_TRUE(SaveParamSet(chosen, elems));
    QFile f(chosen + QStringLiteral(".pfz"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_EQ(saved, ParamSetBytes(elems));

    TElemsArr loaded = CreateElements(0);
    // NoValue is not part of the bytes: the comparison below holds although it is set here.
    // Reading therefore has to fill the fields of an existing value and not replace the value as a
    // whole.
    loaded[etPotr]->Values[3].NoValue = true; // the flags of the window stay
    ASSERT_TRUE(ReadParamSet(saved, loaded));
    EXPECT_EQ(ParamSetBytes(loaded), saved) << "byte for byte";
    EXPECT_TRUE(loaded[etZSO]->InZapr);
    EXPECT_EQ(loaded[etZSO]->Values[0].aFloatMin, 0.25);
    EXPECT_EQ(loaded[etPotr]->Values[5].aString, QStringLiteral("Договор №5 'A'"));
    EXPECT_EQ(loaded[etZad]->Values[7].aDateMax, QDate(2020, 2, 29));
    EXPECT_EQ(loaded[etPipe]->Values[18].aStrId.Id, 1);
    EXPECT_EQ(loaded[etZad]->Values[5].aArrStr.N, 3);
    EXPECT_TRUE(loaded[etPotr]->Values[3].NoValue);
}

// The comparison is case-sensitive, so a name ending in .PFZ gets a second extension.
TEST(ParamSetFileTest, NamesGetTheExtensionOnlyWhenTheyLackItExactly)
{
    EXPECT_EQ(ParamSetFileName(QStringLiteral("/t/a")), QStringLiteral("/t/a.pfz"));
    EXPECT_EQ(ParamSetFileName(QStringLiteral("/t/a.pfz")), QStringLiteral("/t/a.pfz"));
    EXPECT_EQ(ParamSetFileName(QStringLiteral("/t/a.PFZ")), QStringLiteral("/t/a.PFZ.pfz"));
}

TEST(ParamSetFileTest, TheHeaderIsNotReadAndBlocksComeInAnyOrder)
{
    TElemsArr source = CreateElements(0);
    source[etPerem]->InZapr = true;
    source[etPerem]->Values[1].inZapr = true;
    QByteArray b = ParamSetBytes(source);
    // The count becomes 5 while all 18 blocks remain; reading still succeeds, so the count does
    // not limit it.
    qToLittleEndian<qint32>(5, b.data());
    TElemsArr loaded = CreateElements(0);
    ASSERT_TRUE(ReadParamSet(b, loaded));
    EXPECT_TRUE(loaded[etPerem]->Values[1].inZapr);

    // Only the shaiba block (kind 17) ends the reading: the rest stays as it was.
    const qsizetype last = EntryOffset(b, source, etShaiba, 0) - 6;
    // The 4 header bytes are kept and the last block is joined directly to them, so its kind is at
    // byte 4 and its included flag at byte 5.
    QByteArray onlyLast = b.left(4) + b.mid(last);
    onlyLast[last - last + 4 + 1] = 1; // the shaiba kind included
    TElemsArr partly = CreateElements(0);
    // Set beforehand to show that a kind absent from the file keeps its state and is not reset.
    partly[etPerem]->InZapr = true;
    ASSERT_TRUE(ReadParamSet(onlyLast, partly));
    EXPECT_TRUE(partly[etShaiba]->InZapr);
    EXPECT_TRUE(partly[etPerem]->InZapr);
}

TEST(ParamSetFileTest, ABadFileChangesNothing)
{
    TElemsArr source = CreateElements(0);
    source[etPotr]->InZapr = true;
    source[etPotr]->Values[0].inZapr = true;
    const QByteArray good = ParamSetBytes(source);
    const qsizetype street = EntryOffset(good, source, etPotr, 0);
    const qsizetype firstBlock = 4;
    struct TBad
    {
        const char* Name;
        QByteArray Bytes;
    };
    std::vector<TBad> bad;
    // The missing byte is the very last one, so everything before it reads well. Values written
    // straight into the target would already have changed it when the failure shows.
    bad.push_back({"cut short", good.left(good.size() - 1)});
    bad.push_back({"empty", QByteArray()});
    QByteArray kind = good;
    // Kinds run from 0 to 17, so 18 is the first one outside the range.
    kind[firstBlock] = char(18);
    bad.push_back({"kind 18", kind});
    QByteArray type = good;
    type[street + 1] = char(tpInt);
    // The first entry of this kind is a text with an identifier, type 4, so an integer type byte
    // contradicts the element it would be read into.
    bad.push_back({"another type", type});
    QByteArray longText = good;
    qToLittleEndian<qint32>(53, longText.data() + street + 2);
    bad.push_back({"L 53", longText});
    QByteArray zeroText = good;
    // The length includes the leading count byte, so even an empty text needs at least 1.
    qToLittleEndian<qint32>(0, zeroText.data() + street + 2);
    bad.push_back({"L 0", zeroText});
    QByteArray date = good;
    const qsizetype d = EntryOffset(good, source, etPotr, 4) + 2;
    // A finite number, but far beyond any calendar day, so it must be refused before it is turned
    // into a date.
    const double huge = 1e300;
    std::memcpy(date.data() + d, &huge, 8);
    bad.push_back({"no date", date});
    for (const TBad& c : bad) {
        SCOPED_TRACE(c.Name);
        TElemsArr loaded = CreateElements(0);
        // The target gets choices that differ from both the initial state and the source, so a
        // reset to defaults would show up as well as a partial load.
        loaded[etPipe]->InZapr = true;
        loaded[etPipe]->Values[3].inZapr = true;
        const QByteArray before = ParamSetBytes(loaded);
        EXPECT_FALSE(ReadParamSet(c.Bytes, loaded));
        EXPECT_EQ(ParamSetBytes(loaded), before);
    }
}

} // namespace
