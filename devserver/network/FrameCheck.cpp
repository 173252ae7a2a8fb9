/*
 * Walks a payload with a streaming CBOR reader, building no values, and returns the reason for the
 * first limit it breaks. One recursive walk shares the reader, the item count and the reason text.
 * A stop on malformed CBOR leaves the reason empty, which the caller reads as a pass.
 */
#include "network/FrameCheck.h"

#include <QCborStreamReader>

namespace {

// Bounds the recursion of Walk: the outermost value is at depth 0, so depth 64 still passes and 65
// is refused.
constexpr int kMaxDepth = 64;

class TShapeWalk
{
public:
    TShapeWalk(const QByteArray& payload, qint64 maxItems) : fReader(payload), fSize(payload.size()), fMax(maxItems) {}

    QString Run()
    {
        if (fReader.lastError() == QCborError::NoError && fReader.isValid())
            Walk(0);
        return fWhy;
    }

private:
    qint64 Left() const { return fSize - fReader.currentOffset(); }

    // False when the walk stops (a refusal, or CBOR the decoder will refuse).
    bool Walk(int depth)
    {
        // Containers count too, and a map's keys and values count one each.
        if (++fItems > fMax) {
            fWhy = QStringLiteral("в кадре больше %1 значений").arg(fMax);
            return false;
        }
        if (depth > kMaxDepth) {
            fWhy = QStringLiteral("вложенность кадра больше %1").arg(kMaxDepth);
            return false;
        }
        if (fReader.isArray() || fReader.isMap()) {
            const bool map = fReader.isMap();
            if (fReader.isLengthKnown()) {
                // Every value takes at least one byte.
                const quint64 n = fReader.length();
                // The first test also keeps 2 * n from wrapping. A map of 3 pairs with 5 bytes
                // left passes it, but its 6 values do not fit.
                if (n > static_cast<quint64>(Left()) || (map && 2 * n > static_cast<quint64>(Left()))) {
                    fWhy = QStringLiteral("объявлено %1 значений, а в кадре осталось %2 байт").arg(n).arg(Left());
                    return false;
                }
            }
            if (!fReader.enterContainer())
                return false;
            while (fReader.lastError() == QCborError::NoError && fReader.hasNext())
                if (!Walk(depth + 1))
                    return false;
            // The loop also ends on a read error; fWhy then stays empty.
            if (fReader.lastError() != QCborError::NoError)
                return false;
            return fReader.leaveContainer();
        }
        if ((fReader.isString() || fReader.isByteArray()) && fReader.isLengthKnown() &&
            fReader.length() > static_cast<quint64>(Left())) {
            fWhy = QStringLiteral("объявлена строка в %1 байт, а в кадре осталось %2 байт")
                       .arg(fReader.length())
                       .arg(Left());
            return false;
        }
        return fReader.next();
    }

    QCborStreamReader fReader;
    qint64 fSize;
    qint64 fMax;
    qint64 fItems = 0;
    QString fWhy;
};

} // namespace

QString CheckFrameShape(const QByteArray& payload, qint64 maxItems)
{
    return TShapeWalk(payload, maxItems).Run();
}
