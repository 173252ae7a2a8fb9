/*
 * Checks the Windows-1251 decoder and encoder against a table of known pairs, then against each
 * other over all 256 byte values, and last with text that has no place in the code page.
 */
#include "platform/ini/Cp1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251Test, KnownCharactersMapBothWays)
{
    const struct
    {
        unsigned char byte;
        char16_t ch;
    } cases[] = {
        {0x41, u'A'},
        {0xC0, u'А'},
        {0xDF, u'Я'},
        {0xE0, u'а'},
        {0xFF, u'я'},
        {0xA8, u'Ё'},
        {0xB8, u'ё'},
        {0xB9, u'№'},
        {0x88, u'€'},
        {0x96, u'–'},
        {0xAB, u'«'},
        {0xBB, u'»'},
        {0xB0, u'°'},
        {0xA0, 0x00A0},
        {0x80, u'Ђ'},
        {0xA5, u'Ґ'},
        {0xB4, u'ґ'},
        {0xB2, u'І'},
        {0xB3, u'і'},
        {0xAF, u'Ї'},
    };
    for (const auto& c : cases) {
        const char b = char(c.byte);
        EXPECT_EQ(DecodeWindows1251(QByteArrayView(&b, 1)), QString(QChar(c.ch))) << int(c.byte);
        EXPECT_EQ(EncodeWindows1251(QStringView(&c.ch, 1)), QByteArray(1, b)) << int(c.byte);
    }
}

TEST(Cp1251Test, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // The size check comes first, so a byte that decodes to nothing or to two characters fails
    // here. 0x98, unassigned in the code page, must survive as well.
    const QString text = DecodeWindows1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeWindows1251(text), all);
    EXPECT_TRUE(FitsWindows1251(text));
}

TEST(Cp1251Test, CharactersOutsideTheCodePageAreReported)
{
    for (const QString& text : {QStringLiteral("Привет ∑"), QStringLiteral("日本"), QStringLiteral("x\U0001F600")}) {
        EXPECT_FALSE(EncodeWindows1251(text).has_value()) << text.toStdString();
        EXPECT_FALSE(FitsWindows1251(text));
    }
    // Empty text must encode to an empty result that holds a value; nullopt would not compare
    // equal.
    EXPECT_EQ(EncodeWindows1251(u""), QByteArray());
}

} // namespace
