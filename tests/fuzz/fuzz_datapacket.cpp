// Feeds arbitrary CBOR to the data-set decoder, the way a "rows" frame
// reaches the client, and reads back every cell of an accepted packet.
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"

#include <QCborMap>
#include <QCborValue>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The packet arrives inside a frame, which is accepted only when it parsed whole.
    QCborParserError perr;
    const QCborValue v =
        QCborValue::fromCbor(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &perr);
    if (perr.error != QCborError::NoError)
        return 0;
    TDataPacket p;
    QString err;
    if (!DecodeDataPacket(v.toMap(), p, err))
        return 0;
    TClientDataSet ds(QStringLiteral("dspFuzz"), nullptr);
    ds.LoadPacket(p);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField* f = ds.Fields(i);
            (void)f->AsString();
            (void)f->AsBoolean();
            (void)f->AsBytes();
            try {
                (void)f->AsFloat(); // a text that is no number is refused with an error, as it should be
                (void)f->AsInteger();
            } catch (const EDataSetError&) {}
        }
    }
    return 0;
}
