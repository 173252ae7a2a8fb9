#pragma once
// CBOR written straight into a byte array: the shortest heads, doubles as
// 64-bit floats. Large packets are written with it, so that no value passes
// through a CBOR tree or a stream device on the way.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace CborBytes {

enum TMajor : std::uint8_t { Unsigned = 0, Negative = 1, ByteString = 2, TextString = 3, Array = 4, Map = 5 };

// The head of an item: its major type and its argument (a value, a length or a count).
void AppendHead(QByteArray& out, TMajor major, std::uint64_t argument);
void AppendInt(QByteArray& out, std::int64_t v);
void AppendDouble(QByteArray& out, double v);
inline void AppendBool(QByteArray& out, bool v)
{
    out.append(char(v ? 0xf5 : 0xf4));
}
inline void AppendNull(QByteArray& out)
{
    out.append(char(0xf6));
}
void AppendBytes(QByteArray& out, const void* data, qsizetype size);
// Text given as UTF-8; bytes that are not valid UTF-8 are replaced, so that the
// item is always a valid text string.
void AppendUtf8(QByteArray& out, const char* data, qsizetype size);
void AppendText(QByteArray& out, const QString& s);
void AppendLatin1(QByteArray& out, const char* s);

} // namespace CborBytes
