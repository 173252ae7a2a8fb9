/*
 * Appends CBOR items to the end of a byte array. Values go through AppendHead, except doubles,
 * whose head is fixed; strings add their bytes after the head. For an array or a map the caller
 * writes the head with the count and must then append exactly that many items or pairs.
 */
#include "platform/remote/CborBytes.h"

#include <QByteArrayView>
#include <QtEndian>

#include <cstring>

namespace CborBytes {

// Arguments below 24 sit in the low five bits of the first byte; above that, 24 to 27 there
// announce 1, 2, 4 or 8 big-endian bytes. Unsigned 500 becomes 19 01 F4.
void AppendHead(QByteArray& out, TMajor major, std::uint64_t argument)
{
    const char m = char(major << 5);
    if (argument < 24) {
        out.append(char(m | char(argument)));
    } else if (argument <= 0xff) {
        const char b[2] = {char(m | 24), char(argument)};
        out.append(b, 2);
    } else if (argument <= 0xffff) {
        char b[3] = {char(m | 25)};
        qToBigEndian<quint16>(quint16(argument), b + 1);
        out.append(b, 3);
    } else if (argument <= 0xffffffffu) {
        char b[5] = {char(m | 26)};
        qToBigEndian<quint32>(quint32(argument), b + 1);
        out.append(b, 5);
    } else {
        char b[9] = {char(m | 27)};
        qToBigEndian<quint64>(quint64(argument), b + 1);
        out.append(b, 9);
    }
}

void AppendInt(QByteArray& out, std::int64_t v)
{
    if (v >= 0)
        AppendHead(out, Unsigned, std::uint64_t(v));
    else
        AppendHead(out, Negative, ~std::uint64_t(v)); // -1 - v without overflow
}

void AppendDouble(QByteArray& out, double v)
{
    char b[9] = {char(0xfb)};
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    qToBigEndian<quint64>(bits, b + 1);
    out.append(b, 9);
}

void AppendBytes(QByteArray& out, const void* data, qsizetype size)
{
    AppendHead(out, ByteString, std::uint64_t(size));
    out.append(static_cast<const char*>(data), size);
}

void AppendUtf8(QByteArray& out, const char* data, qsizetype size)
{
    // Valid UTF-8 (Cyrillic names as well as ASCII) goes as it stands.
    if (QByteArrayView(data, size).isValidUtf8()) {
        AppendHead(out, TextString, std::uint64_t(size));
        out.append(data, size);
        return;
    }
    // The round trip through UTF-16 replaces what is not UTF-8.
    AppendText(out, QString::fromUtf8(data, size));
}

void AppendText(QByteArray& out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    AppendHead(out, TextString, std::uint64_t(u.size()));
    out.append(u);
}

// The bytes are not converted, so s must be plain ASCII to make a valid text item.
void AppendLatin1(QByteArray& out, const char* s)
{
    const qsizetype n = qsizetype(std::strlen(s));
    AppendHead(out, TextString, std::uint64_t(n));
    out.append(s, n);
}

} // namespace CborBytes
