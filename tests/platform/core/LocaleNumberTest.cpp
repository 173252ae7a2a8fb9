#include "platform/core/LocaleMessage.h"
#include "platform/core/LocaleNumber.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The default locale set for one case and put back after it.
class LocaleNumberTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(fKept); }
    static QString Ru(const char* point)
    {
        return QString::fromLatin1(point).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    QLocale fKept;
};

struct TRounded
{
    double Value;
    int Significant, Decimals;
    const char* Shown; // under en_US; ru_RU the same with a comma
};

TEST_F(LocaleNumberTest, ARoundedValueShowsItsQuantitysDigitsWithoutAnExponentOrTrailingZeros)
{
    const TRounded cases[] = {
        {5741.20215047548, 6, 1, "5741.2"}, // a sum of lengths, to a tenth of a metre
        {24435.312345678, 6, -1, "24435.3"},
        {153.594412345, 6, -1, "153.594"},
        {4.41588043316392, 6, 2, "4.42"}, // a nozzle to the settings' decimals
        {4.4, 6, 2, "4.4"},
        {2e-05, 6, -1, "0.00002"},
        {-0.000123456789, 6, -1, "-0.000123457"},
        {1234567.89, 6, -1, "1234568"}, // never fewer digits than the whole number has
        {0.0, 6, -1, "0"},
        {-0.04, 6, 1, "0"}, // no "-0"
        {12.0, 6, 3, "12"},
    };
    for (const char* name : {"en_US", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
        for (const TRounded& c : cases)
            EXPECT_EQ(
                LocaleRounded(c.Value, c.Significant, c.Decimals), comma ? Ru(c.Shown) : QString::fromLatin1(c.Shown))
                << name << " " << c.Value;
    }
}

TEST_F(LocaleNumberTest, AnEditedValueShowsItsFifteenDigitsAndNeverAnExponent)
{
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(LocaleGeneralFixed(2e-05), QStringLiteral("0,00002"));
    EXPECT_EQ(LocaleGeneralFixed(0.1 + 0.2), QStringLiteral("0,3")) << "fifteen digits, not the binary tail";
    EXPECT_EQ(LocaleGeneralFixed(123456.789012345678), QStringLiteral("123456,789012346"));
    EXPECT_EQ(LocaleGeneralFixed(1e20), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(LocaleGeneralFixed(std::numeric_limits<double>::infinity()),
        QLocale().toString(std::numeric_limits<double>::infinity()));
}

// A server's message with figures written with a point reads with the user's separator; dates,
// versions, times and the figures of an en_US user stay as they came.
TEST_F(LocaleNumberTest, AComposedMessageTakesTheUsersSeparatorForItsDecimals)
{
    const struct
    {
        const char* Text;
        const char* Ru;
    } cases[] = {
        {"Qп = 70.1865 Мкал/ч, Qо = 41.0141 Мкал/ч", "Qп = 70,1865 Мкал/ч, Qо = 41,0141 Мкал/ч"},
        {"Q = k / δ · π · (d + δ)\nL = 0.5.", "Q = k / δ · π · (d + δ)\nL = 0,5."},
        {"на 18.12.2026 06:07, версия 1.2.3", "на 18.12.2026 06:07, версия 1.2.3"},
        {"-3.25 и 12,5 и 7", "-3,25 и 12,5 и 7"},
        {"", ""},
    };
    for (const char* name : {"en_US", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
        for (const auto& c : cases)
            EXPECT_EQ(LocaliseDecimalPoints(QString::fromUtf8(c.Text)), QString::fromUtf8(comma ? c.Ru : c.Text))
                << name << " " << c.Text;
    }
}

} // namespace
