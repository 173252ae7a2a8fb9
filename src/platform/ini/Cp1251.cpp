/*
 * Converts between Windows-1251 bytes and UTF-16 text, one byte to one code unit in both
 * directions. Decoding accepts every byte, while encoding and the fit check share one reverse
 * lookup and so agree on which characters have a byte.
 */
#include "platform/ini/Cp1251.h"

#include <array>

namespace {

// Characters of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

std::optional<char> byteOf(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    // U+0451 sits at index 56, which gives 0x80 + 56 = 0xB8. Surrogate halves match no entry, so
    // characters outside the BMP end up as nullopt.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (const char ch : bytes) {
        // Plain char may be signed: without the cast, bytes from 0x80 up could be negative and
        // take the ASCII branch.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            *dst++ = QChar(char16_t(b));
        else if (b < 0xC0)
            *dst++ = QChar(kHigh[b - 0x80]);
        else
            *dst++ = QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return out;
}

// A single character with no byte fails the whole text and drops the partial result; empty text
// gives an empty array, not nullopt.
std::optional<QByteArray> EncodeWindows1251(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto b = byteOf(c.unicode());
        if (!b)
            return std::nullopt;
        out.append(*b);
    }
    return out;
}

bool FitsWindows1251(QStringView text)
{
    for (const QChar c : text) {
        if (!byteOf(c.unicode()))
            return false;
    }
    return true;
}
