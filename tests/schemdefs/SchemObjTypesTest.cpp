/*
 * Pins down the scheme's basic types: object kinds with their server codes and captions, the set
 * of editor modes and its status text, integer and real rectangles, and the caption limit of
 * TPezoWay. The checks are mostly tables of input and expected result run through one loop, with a
 * trace naming the failing row. The functions under test are called directly and the tests share
 * no changing state, so their order does not matter. Edges get the closest attention: rectangles
 * include all their borders, and text is cut by UTF-16 units without splitting a character.
 */
#include "schemdefs/SchemObjTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One expected row per kind. The enumeration value and the server code are separate numberings:
// obTKam is 4 in the enumeration but 3 on the server, and obPipeLab is 3 and 5.
struct TTypeRow
{
    TObjType type;
    int value;
    int tip;
    const char* caption;
};

// Every kind with its place in the enumeration, its server code and its caption.
const TTypeRow kTypes[] = {
    {obNil, 0, 0, ""},
    {obPotr, 1, 1, "Потребитель"},
    {obTruba, 2, 2, "Трубопровод"},
    {obPipeLab, 3, 5, "Метка трубопровода"},
    {obTKam, 4, 3, "Тепловая камера"},
    {obKotel, 5, 71, "Котельная"},
    {obLine, 6, 6, "Линия/Полигон"},
    {obTxt, 7, 1000, "Надпись"},
    {obShaiba, 8, 12, "Шайба"},
    {obRegul, 9, 11, "Регулятор"},
    {obZad, 10, 10, "Задвижка"},
    {obPeremuchka, 11, 13, "Перемычка"},
    {obSchetchik, 12, 14, "Счетчик"},
    {obPozhGidr, 13, 15, "Водопроводный колодец"},
    {obUsel, 14, 4, "Узел"},
    {obKanal, 15, 20, "Участок"},
    {obGeoLab, 16, 50, "Геодезическая отметка"},
    {obUchLab, 17, 51, "Метка участка"},
    {obKadastr, 18, 60, "Кадастровый участок"},
    {obDrKolodec, 19, 101, "Перепадный колодец"},
    {obDrClear, 20, 102, "Очистное сооружение"},
    {obCTP, 21, 72, "ЦТП"},
    {obPNS, 22, 73, "ПНС"},
    {obReservuar, 23, 74, "Резервуар чистой воды"},
};

TEST(SchemObjTypes, EveryKindConvertsToItsServerCodeAndBack)
{
    // A kind added to the enumeration's count without a row in the table stops the build here.
    static_assert(std::size(kTypes) == ObjTypeCount);
    for (const TTypeRow& row : kTypes) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(static_cast<int>(row.type), row.value);
        // The code table is indexed by the enumeration value, so its order has to follow the
        // enumeration.
        EXPECT_EQ(ObjTypeTips[row.type], row.tip);
        EXPECT_EQ(ObjTypeCaption(row.type), QString::fromUtf8(row.caption));
        // Starts as the opposite of the expected answer, so the function has to write it. For code
        // 0 the flag matters most: obNil is returned for it as a known code, and for unknown codes
        // as well.
        bool ok = false;
        EXPECT_EQ(ObjTypeFromTip(row.tip, &ok), row.type);
        EXPECT_TRUE(ok);
    }
}

TEST(SchemObjTypes, UnknownServerCodeGivesNoKind)
{
    // These lie in the gaps next to real codes: 70 and 75 on either side of 71 to 74, and 999 and
    // 1001 around 1000.
    for (int tip : {-1, 7, 16, 70, 75, 100, 999, 1001}) {
        SCOPED_TRACE(tip);
        bool ok = true;
        EXPECT_EQ(ObjTypeFromTip(tip, &ok), obNil);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(ObjTypeFromTip(999), obNil); // the flag is optional
    // ObjTypeCount is one past the last kind; the caption must come back empty instead of being
    // read from beyond the table.
    EXPECT_TRUE(ObjTypeCaption(static_cast<TObjType>(ObjTypeCount)).isEmpty());
}

TEST(SchemObjTypes, ModeWordsInBitOrder)
{
    struct
    {
        // Words follow the order of the bits, each with a leading space. Bit 4 has no word, so
        // 0x01FF sets nine bits and gives eight captions.
        quint16 bits;
        const char* text;
    } const cases[] = {
        {(1u << 1) | (1u << 8), " РЕДАКТОР ЛИНЕЙКА"},
        {1u << 4, ""},
        {0, ""},
        {1u << 0, " ИНФО"},
        {1u << 2, " УДАЛЕНИЕ"},
        {1u << 3, " ВЫДЕЛЕНИЕ"},
        {1u << 5, " ПОДЛОЖКА"},
        {1u << 6, " ГРУППОВОЕ РЕДАКТИРОВАНИЕ"},
        {1u << 7, " НАЗНАЧЕНИЕ MUID"},
        {0x01FF, " ИНФО РЕДАКТОР УДАЛЕНИЕ ВЫДЕЛЕНИЕ ПОДЛОЖКА ГРУППОВОЕ РЕДАКТИРОВАНИЕ НАЗНАЧЕНИЕ MUID ЛИНЕЙКА"},
        // Bits above the ruler name no mode and add nothing.
        {0xFE00 | (1u << 3), " ВЫДЕЛЕНИЕ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(EditModesText(TEditModes::FromBits(c.bits)), QString::fromUtf8(c.text));
    }
    // Ties the mode names to the raw bits used above: emEditor is bit 1 and emRuler bit 8.
    EXPECT_EQ((TEditModes {emEditor, emRuler}).Bits(), quint16((1u << 1) | (1u << 8)));
}

TEST(SchemObjTypes, ModeSetIncludeAndExclude)
{
    TEditModes modes {emEditor};
    modes.Include(emSelect);
    // Including a mode twice is the same as once: the single Exclude further down must leave the
    // set empty.
    modes.Include(emSelect);
    EXPECT_EQ(modes, (TEditModes {emEditor, emSelect}));
    modes.Exclude(emEditor);
    modes.Exclude(emRuler); // not in the set: no change
    EXPECT_EQ(modes, TEditModes {emSelect});
    EXPECT_FALSE(modes.Contains(emEditor));
    modes.Exclude(emSelect);
    EXPECT_TRUE(modes.IsEmpty());
}

TEST(SchemObjTypes, RectsOverlapEdgesIncluded)
{
    const TIntRect a {0, 0, 10, 10};
    struct
    {
        // Compared with a, which spans 0 to 10 both ways. A shared border counts, so a left edge
        // at 10 overlaps and one at 11 does not.
        TIntRect b;
        bool overlap;
        const char* what;
    } const cases[] = {
        {{10, 0, 20, 10}, true, "touches the right edge"},
        {{-10, 0, 0, 10}, true, "touches the left edge"},
        {{0, 10, 10, 20}, true, "touches the bottom edge"},
        {{0, -10, 10, 0}, true, "touches the top edge"},
        {{10, 10, 20, 20}, true, "touches one corner"},
        {{2, 2, 5, 5}, true, "inside"},
        {{-5, -5, 15, 15}, true, "around"},
        {{11, 0, 20, 10}, false, "one to the right"},
        {{0, 11, 10, 20}, false, "one below"},
        {{-10, -10, -1, -1}, false, "one up and left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RectsOverlap(a, c.b), c.overlap);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(RectsOverlap(c.b, a), c.overlap);
    }
}

TEST(SchemObjTypes, IntRectEdgesFromQRect)
{
    // Right and Bottom are the edges, not QRect's last pixel.
    const TIntRect r = TIntRect::FromQRect(QRect(5, 7, 10, 20));
    // 5 + 10 = 15 and 7 + 20 = 27, whereas QRect::right() and bottom() would give 14 and 26.
    EXPECT_EQ(r, (TIntRect {5, 7, 15, 27}));
    EXPECT_EQ(r.ToQRect(), QRect(5, 7, 10, 20));
    // Windows that touch as QRects (next to each other) overlap as scheme rectangles.
    EXPECT_TRUE(RectsOverlap(TIntRect::FromQRect(QRect(0, 0, 10, 10)), TIntRect::FromQRect(QRect(10, 0, 10, 10))));
}

TEST(SchemObjTypes, PtInRealRectEdgesIncluded)
{
    // The order of the fields differs from TIntRect, which takes left, top, right, bottom.
    const TRealRect r {1.0f, 3.0f, 2.0f, 4.0f}; // Left, Right, Top, Bottom
    // The nearest float below 1, so even the smallest step outside the border counts as outside.
    const float below = std::nextafter(1.0f, 0.0f);
    const float above = std::nextafter(4.0f, 5.0f);
    struct
    {
        TRealPoint p;
        // NaN compares false with everything, so the point has to be accepted by comparisons that
        // hold, not by the absence of ones that fail.
        bool in;
    } const cases[] = {
        {{1.0f, 2.0f}, true},
        {{3.0f, 4.0f}, true},
        {{1.0f, 4.0f}, true},
        {{3.0f, 2.0f}, true},
        {{2.0f, 3.0f}, true},
        {{below, 3.0f}, false},
        {{2.0f, above}, false},
        {{2.0f, 1.5f}, false},
        {{3.5f, 3.0f}, false},
        {{std::numeric_limits<float>::quiet_NaN(), 3.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        EXPECT_EQ(PtInRealRect(r, c.p), c.in);
    }
}

TEST(SchemObjTypes, PezoWayCaptionIsCutTo200Characters)
{
    const QString pair = QString::fromUcs4(U"\U0001F525"); // two UTF-16 units
    struct
    {
        QString cap;
        // The limit of 200 counts UTF-16 units. With 199 letters the pair would end at 201, so it
        // is dropped whole and 199 units remain, not half a pair. With 198 letters the pair ends
        // exactly at 200 and stays, and the letter after it goes.
        QString kept;
    } const cases[] = {
        {QString(), QString()},
        {QString(200, QChar(0x0416)), QString(200, QChar(0x0416))},
        {QString(250, QChar(0x0416)), QString(200, QChar(0x0416))},
        {QString(199, u'a') + pair, QString(199, u'a')},
        {QString(198, u'a') + pair + u'b', QString(198, u'a') + pair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap.size());
        // The constructor and the setter are separate ways in, and both have to apply the limit.
        TPezoWay built(7, 3, c.cap, obTKam);
        EXPECT_EQ(built.Cap(), c.kept);
        TPezoWay set;
        set.SetCap(c.cap);
        EXPECT_EQ(set.Cap(), c.kept);
    }
}

} // namespace
