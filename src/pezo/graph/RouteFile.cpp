/*
 * Turns a route into the bytes of a route file and back. WriteRouteFile puts the fields out
 * through PutInt and PutShortString, and ReadRouteFile takes them in the same order through
 * TReader, so a change to one needs the same change in the other. A reader method returns false
 * when its field does not fit, and the whole read then gives nothing. ShortStringText shows a text
 * as it will be after such a round trip.
 */
#include "pezo/graph/RouteFile.h"

#include "platform/ini/Cp1251.h"

#include <QtEndian>

namespace {

QByteArray ShortStringBytes(const QString& text)
{
    QString fitted = text;
    // Replaced before encoding, because an encoding that yields no value would turn the whole text
    // into an empty one below.
    for (QChar& ch : fitted)
        if (!FitsWindows1251(QStringView(&ch, 1)))
            ch = QLatin1Char('?');
    const QByteArray bytes = EncodeWindows1251(fitted).value_or(QByteArray()).left(TRouteFile::ShortStringMax);
    return bytes;
}

void PutInt(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The length field and the short string after it.
void PutShortString(QByteArray& out, const QString& text)
{
    const QByteArray bytes = ShortStringBytes(text);
    // The length field counts the length byte too: "abc" gives 4 here, then the byte 3, then three
    // characters, eight bytes in all.
    PutInt(out, qint32(bytes.size() + 1));
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
}

class TReader
{
public:
    explicit TReader(const QByteArray& b) : fBytes(b) {}
    bool Int(qint32& v)
    {
        if (fBytes.size() - fAt < 4)
            return false;
        v = qFromLittleEndian<qint32>(fBytes.constData() + fAt);
        fAt += 4;
        return true;
    }
    bool Byte(quint8& v)
    {
        if (fAt >= fBytes.size())
            return false;
        v = quint8(fBytes[fAt++]);
        return true;
    }
    // A length field, then a short string whose length byte agrees with it.
    bool ShortString(QString& text)
    {
        qint32 size = 0;
        quint8 len = 0;
        if (!Int(size) || !Byte(len) || len > TRouteFile::ShortStringMax || size != qint32(len) + 1)
            return false;
        if (fBytes.size() - fAt < len)
            return false;
        text = DecodeWindows1251(QByteArrayView(fBytes.constData() + fAt, len));
        fAt += len;
        return true;
    }
    qsizetype Left() const { return fBytes.size() - fAt; }

private:
    // A reference, so the bytes must outlive the reader.
    const QByteArray& fBytes;
    qsizetype fAt = 0;
};

// The fewest bytes a point record takes: id, type, length field, length byte.
constexpr qsizetype kMinPointBytes = 4 + 1 + 4 + 1;

} // namespace

QString ShortStringText(const QString& text)
{
    return DecodeWindows1251(ShortStringBytes(text));
}

QByteArray WriteRouteFile(const TRouteFile& route)
{
    QByteArray out;
    PutInt(out, route.ModelId);
    PutShortString(out, route.ModelCaption);
    PutInt(out, route.KonturId);
    PutShortString(out, route.KonturPath);
    PutInt(out, qint32(route.Points.size()));
    for (const TRoutePoint& p : route.Points) {
        PutInt(out, p.Id);
        out.append(char(p.Tip));
        PutShortString(out, p.Cap);
    }
    return out;
}

std::optional<TRouteFile> ReadRouteFile(const QByteArray& bytes)
{
    TReader r(bytes);
    TRouteFile route;
    qint32 model = 0, kontur = 0, count = 0;
    if (!r.Int(model) || !r.ShortString(route.ModelCaption) || !r.Int(kontur) || !r.ShortString(route.KonturPath) ||
        !r.Int(count))
        return std::nullopt;
    // Bounds the count before reserve allocates for it; dividing avoids an overflow that
    // multiplying the count could bring. With 25 bytes left at most 2 points can follow, so a
    // count of 3 is refused.
    if (count < 0 || qsizetype(count) > r.Left() / kMinPointBytes)
        return std::nullopt;
    route.ModelId = model;
    route.KonturId = kontur;
    route.Points.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        TRoutePoint p;
        qint32 id = 0;
        if (!r.Int(id) || !r.Byte(p.Tip) || !r.ShortString(p.Cap))
            return std::nullopt;
        p.Id = id;
        route.Points.append(p);
    }
    // Bytes after the last point mean the count and the contents disagree.
    if (r.Left() != 0)
        return std::nullopt;
    return route;
}
