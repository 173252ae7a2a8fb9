/*
 * Holds the provider names a client may open and cuts answers down before they are sent.
 * WantedFields and WithFields cut by column, TrimToBytes by size, adding up the estimates that
 * RowWireBytes makes for each row.
 */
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

QList<TFieldDef> WantedFields(const QList<TFieldDef>& all, const QStringList& wanted)
{
    if (wanted.isEmpty())
        return all;
    QList<TFieldDef> r;
    for (const TFieldDef& f : all)
        if (wanted.contains(f.Name, Qt::CaseInsensitive))
            r.append(f);
    return r;
}

TDataPacket WithFields(const TDataPacket& p, const QStringList& wanted)
{
    if (wanted.isEmpty())
        return p;
    TDataPacket r;
    // The kept indexes follow the packet's own field order, not that of wanted, so that every cut
    // row lines up with r.Fields. A wanted name that matches no field is passed over.
    QList<int> keep;
    for (int i = 0; i < p.Fields.size(); ++i)
        if (wanted.contains(p.Fields[i].Name, Qt::CaseInsensitive)) {
            keep.append(i);
            r.Fields.append(p.Fields[i]);
        }
    r.Rows.reserve(p.Rows.size());
    for (const TRow& row : p.Rows) {
        TRow cut;
        cut.reserve(keep.size());
        for (int i : keep)
            cut.append(row.value(i));
        r.Rows.append(std::move(cut));
    }
    return r;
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
            // One UTF-16 unit takes at most three bytes, so a text of 10 units counts as 39.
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
        // The first row stays even when it alone exceeds the limit. With rows of 40 bytes and a
        // limit of 100, the sum reaches 120 at i = 2 and two rows remain.
        if (sum > bytes && i > 0) {
            p.Rows.resize(i);
            return;
        }
    }
}
