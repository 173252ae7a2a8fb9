#include "storage/Provider.h"

const QStringList& KnownProviders()
{
    static const QStringList names = {
        QStringLiteral("dspSchema"),
        QStringLiteral("dspUchastki"),
        QStringLiteral("dspUchInfo"),
        QStringLiteral("dspPotrInfo"),
        QStringLiteral("dspPotrSystem"),
        QStringLiteral("dspDop"),
        QStringLiteral("dspSpisok"),
        QStringLiteral("dspUpdateObj"),
        QStringLiteral("dspIst_Spisok"),
        QStringLiteral("dspIst_Dop"),
        QStringLiteral("dspMySQL"),
        QStringLiteral("dspBuilding"),
    };
    return names;
}

bool IsKnownProvider(const QString& name)
{
    return KnownProviders().contains(name, Qt::CaseInsensitive);
}

qint64 RowWireBytes(const TRow& row)
{
    qint64 n = 1;
    for (const QVariant& v : row) {
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            n += 9 + v.toByteArray().size();
            break;
        case QMetaType::QString:
            n += 9 + 3 * v.toString().size();
            break; // UTF-8 at worst
        default:
            n += 9;
        }
    }
    return n;
}

void TrimToBytes(TDataPacket& p, qint64 bytes)
{
    qint64 sum = 0;
    for (qsizetype i = 0; i < p.Rows.size(); ++i) {
        sum += RowWireBytes(p.Rows[i]);
        if (sum > bytes && i > 0) {
            p.Rows.resize(i);
            return;
        }
    }
}
