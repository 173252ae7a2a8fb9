// SQL text for the server is made only of constants and formatted values.
#include "shell/SqlFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks how typed text and numbers become SQL, and how whole batches of UPDATE statements are
// built from drawing coordinates. The value functions return an optional that is empty when the
// input cannot be used, and the geodesy batch then leaves that object out. Both batch builders
// pair items by nearness, pass over Ids of -1 and end each statement with \r.
TEST(SqlFormatTest, TypedNumbersBecomeNumbersOrNothing)
{
    const struct
    {
        const char* typed;
        const char* sql; // nullptr: no statement
    } cases[] = {
        {"12,5", "12.5"},
        {" 12.5 ", "12.5"},
        {"-3", "-3"},
        {"1e3", "1000"},
        {"0", "0"},
        {"1; DROP TABLE x", nullptr},
        {"", nullptr},
        {"12,5,1", nullptr},
        {"abc", nullptr},
        {"12.5' OR '1'='1", nullptr},
        {"inf", nullptr},
        {"nan", nullptr},
        {"1e999", nullptr},
        {"0x1A", nullptr},
        {"١٢", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> sql = SqlNumberFromText(QString::fromUtf8(c.typed));
        if (c.sql) {
            ASSERT_TRUE(sql.has_value()) << c.typed;
            EXPECT_EQ(sql->toStdString(), c.sql) << c.typed;
        } else {
            // The message is built only when the check fails, which means sql holds a value, so
            // reading it here is valid.
            EXPECT_FALSE(sql.has_value()) << c.typed << " gave " << sql->toStdString();
        }
    }
    EXPECT_FALSE(SqlNumber(std::numeric_limits<double>::infinity()));
    // The shortest digits that give the same double back are expected, not 0.1000000000000000055.
    EXPECT_EQ(*SqlNumber(0.1), QStringLiteral("0.1"));
}

TEST(SqlFormatTest, TextsAreOneLiteralOrNothing)
{
    EXPECT_EQ(*SqlText(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(*SqlText(QStringLiteral("Улица")), QStringLiteral("'Улица'"));
    // \r ends a statement in the batches below, so a text containing one gives no literal at all.
    EXPECT_FALSE(SqlText(QStringLiteral("a\rUPDATE x")));
}

TEST(SqlFormatTest, GeodesyTakesTheNearestMarkAndSkipsCaptionsThatAreNoNumbers)
{
    // Object 8 lies nearest to the mark at 99,99, whose caption is no number. It gets no statement
    // and does not fall back to the next nearest mark; the caption is reported in skipped instead.
    const QList<TGeoTarget> objects = {{7, 0, 0}, {8, 100, 100}, {9, 50, 50}, {10, 300, 300}};
    const QList<TGeoMark> marks = {
        {1, 1, QStringLiteral("12,5")},
        {99, 99, QStringLiteral("1; DROP TABLE x")},
        {49, 49, QStringLiteral("7")},
        {51, 51, QStringLiteral("8")}, // as near to object 9 as the mark before: the first wins
        {301, 301, QStringLiteral(" 130.25 ")},
    };
    QStringList skipped;
    const TSqlBatch batch = BuildGeodesyBatch(objects, marks, 3, &skipped);
    EXPECT_EQ(batch.Text(),
        QStringLiteral("UPDATE Schem SET Geo=12.5 WHERE Geo=0 and IdObject=3 AND Id=7\r"
                       "UPDATE Schem SET Geo=7 WHERE Geo=0 and IdObject=3 AND Id=9\r"
                       "UPDATE Schem SET Geo=130.25 WHERE Geo=0 and IdObject=3 AND Id=10\r"));
    EXPECT_EQ(skipped, QStringList {QStringLiteral("1; DROP TABLE x")});
    EXPECT_TRUE(BuildGeodesyBatch(objects, {}, 3).IsEmpty());
    // The target sits exactly on the mark with "12,5", so only its Id of -1 can keep it out.
    EXPECT_TRUE(BuildGeodesyBatch({{-1, 1, 1}}, marks, 3).IsEmpty()) << "an unsaved object";
}

TEST(SqlFormatTest, ChannelBatchTakesTheNearestSectionEitherWayWithin100Units)
{
    const QList<TLineEnds> channels = {
        {20, 0, 0, 1000, 0},
        {21, 0, 10, 1000, 10}, // nearer to pipe 1 at both ends
        {24, 700, 700, 700, 700}, // nearer to pipe 2 than 22 taken the same way round
        {22, 500, 500, 900, 900}, // pipe 2 runs the other way
        {23, 0, 0, 0, 0},
        {-1, 2000, 2000, 2100, 2100},
    };
    // The limit holds for each end separately, in whichever direction fits better. Pipe 4 is 100
    // from channel 21 at both ends and is taken. Pipe 3 meets channel 23 at one end but is 101
    // away at the other, so it gets nothing, although the average is far below 100.
    struct TCase
    {
        const char* what;
        TLineEnds pipe;
        QString statement;
    } cases[] = {
        {"the nearer of two", {1, 0, 11, 1000, 11},
            QStringLiteral("UPDATE Pipes SET IdUch=21 WHERE IdObject=3 AND Id2d=1\r")},
        {"reversed", {2, 900, 900, 500, 500},
            QStringLiteral("UPDATE Pipes SET IdUch=22 WHERE IdObject=3 AND Id2d=2\r")},
        {"100 units exactly", {4, 0, 110, 1000, 110},
            QStringLiteral("UPDATE Pipes SET IdUch=21 WHERE IdObject=3 AND Id2d=4\r")},
        {"the first section, drawn the other way", {6, 1000, 0, 0, 0},
            QStringLiteral("UPDATE Pipes SET IdUch=20 WHERE IdObject=3 AND Id2d=6\r")},
        {"one end beyond 100 units", {3, 0, 0, 0, 101}, QString()},
        {"unsaved channel", {5, 2000, 2000, 2100, 2100}, QString()},
        {"unsaved pipe", {-1, 0, 11, 1000, 11}, QString()},
    };
    // Each pipe goes in alone, so a batch holds at most its one statement; a null QString compares
    // equal to an empty text.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildChannelBatch({c.pipe}, channels, 3).Text(), c.statement);
    }
}

} // namespace
