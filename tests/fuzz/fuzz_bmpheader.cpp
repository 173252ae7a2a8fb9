// Feeds arbitrary bytes to the bitmap, JPEG and metafile header readers as whole files, and
// reads every pixel row that the bitmap check accepted, so that an offset or size it let
// through past the end of the bytes shows at once.
#include "platform/raster/ImageHeaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qint64 n = qint64(size);
    qint32 w = 0, h = 0;
    (void)ReadBmpSize(data, n, w, h);
    TBmpInfo info;
    if (ParseBmp(data, n, info) == TBmpCheck::Ok) {
        const qint64 rowBytes = (qint64(info.Width) * info.BitCount + 7) / 8;
        unsigned sum = 0;
        for (qint64 r = 0; r < info.Rows(); ++r) {
            const uint8_t* row = data + info.PixelOffset + r * info.Stride;
            sum += row[0] + row[rowBytes - 1];
        }
        if (info.BitCount <= 8 && info.Palette.size() != (1 << info.BitCount))
            __builtin_trap();
        (void)sum;
    }
    TJpegInfo jpeg;
    (void)ParseJpegHeader(data, n, jpeg);
    TEmfInfo emf;
    (void)ParseEmfHeader(data, n, emf);
    return 0;
}
