// Feeds arbitrary bytes to the frame reader as a server stream would arrive,
// and every decoded frame's values to the typed-value decoder.
#include "platform/remote/DataPacket.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteValue.h"

#include <QCborArray>
#include <QCborMap>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFrameReader reader;
    reader.SetMaxFrameSize(1 << 20);
    // Split the input in two so partial frames are exercised too.
    const size_t half = size / 2;
    reader.Append(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(half)));
    for (int pass = 0; pass < 2; ++pass) {
        QCborMap frame;
        QString err;
        TDataPacket rows; // "rows" frames are decoded while they stream by
        bool hasRows = false;
        while (reader.Next(frame, err, &rows, &hasRows) == TFrameReader::Status::Frame) {
            for (const QString& key : {QStringLiteral("v"), QStringLiteral("a"), QStringLiteral("r")}) {
                const QCborValue v = frame.value(key);
                TRemoteValue out;
                TRemoteValue::FromCbor(v, out, &err);
                for (const QCborValue& item : v.toArray()) {
                    TRemoteValue::FromCbor(item, out, &err);
                    (void)out.ToString();
                    (void)out.ToInt();
                }
            }
        }
        if (pass == 0)
            reader.Append(QByteArray(reinterpret_cast<const char*>(data) + half, static_cast<qsizetype>(size - half)));
    }
    return 0;
}
