/*
 * Takes dimensions and pixel layout out of BMP, JPEG and EMF headers held in memory, without
 * decoding pixels. The three Parse functions reset their result first and check that the buffer
 * reaches far enough before they read a field. ParseBmp and ParseJpegHeader may leave a partly
 * filled result when they refuse, so it counts only on success.
 */
#include "platform/raster/ImageHeaders.h"

#include <QtEndian>

namespace {

// These readers need no alignment but check no bounds; the caller must know the bytes are there.
quint16 U16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}
qint32 I32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p);
}

constexpr qint64 kFileHeader = 14;
constexpr qint64 kInfoHeader = 40;

// The system's MulDiv: a * b / c rounded half away from zero, in 64 bits; false for c = 0 or a
// result outside 32 bits.
bool MulDiv(qint64 a, qint64 b, qint64 c, int& out)
{
    if (c == 0)
        return false;
    const __int128 num = __int128(a) * b;
    __int128 q = num / c;
    const __int128 r = num % c;
    const __int128 absR = r < 0 ? -r : r;
    const __int128 absC = c < 0 ? -__int128(c) : __int128(c);
    // Division truncates, so a remainder of half or more moves the quotient one step away from
    // zero: 5/2 gives 3 and -5/2 gives -3. The sign comes from the operands because the quotient
    // may be 0, as in -1/2, which gives -1.
    if (2 * absR >= absC)
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q < INT32_MIN || q > INT32_MAX)
        return false;
    out = int(q);
    return true;
}

} // namespace

// Passes the two fields on as stored, so zero or negative sizes reach the caller. The outputs stay
// untouched on false.
bool ReadBmpSize(const uchar* data, qint64 size, qint32& width, qint32& height)
{
    if (!data || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M')
        return false;
    width = I32(data + 18);
    height = I32(data + 22);
    return true;
}

// NotBmp means the signature is absent, Bad that it is there but the rest cannot be used.
TBmpCheck ParseBmp(const uchar* data, qint64 size, TBmpInfo& info)
{
    info = TBmpInfo();
    if (!data || size < 2 || data[0] != 'B' || data[1] != 'M')
        return TBmpCheck::NotBmp;
    if (size < kFileHeader + kInfoHeader)
        return TBmpCheck::Bad;
    const quint32 infoSize = U32(data + 14);
    if (infoSize < kInfoHeader || qint64(infoSize) > size - kFileHeader)
        return TBmpCheck::Bad;
    info.Width = I32(data + 18);
    info.Height = I32(data + 22);
    info.BitCount = U16(data + 28);
    info.Compression = U32(data + 30);
    info.PixelOffset = U32(data + 10);
    // INT32_MIN has no positive counterpart in 32 bits. Other negative heights pass; they mark
    // rows stored top down.
    if (U16(data + 26) != 1 || info.Width <= 0 || info.Height == 0 || info.Height == INT32_MIN)
        return TBmpCheck::Bad;
    const quint16 bits = info.BitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return TBmpCheck::Bad;
    // Run-length and embedded JPEG or PNG pixels are not read in place.
    const bool fields = info.Compression == 3;
    if (info.Compression != 0 && !(fields && (bits == 16 || bits == 32)))
        return TBmpCheck::Bad;

    qint64 after = kFileHeader + infoSize; // the first byte behind the information header
    if (fields) {
        // A 40-byte header keeps its masks behind it; the later headers inside.
        const qint64 at = infoSize == kInfoHeader ? after : kFileHeader + kInfoHeader;
        // Both cases come to offset 54, so 66 bytes must be present.
        if (at + 12 > size)
            return TBmpCheck::Bad;
        for (int i = 0; i < 3; ++i)
            info.Masks[i] = U32(data + at + 4 * i);
        if (infoSize == kInfoHeader)
            after += 12;
    } else if (bits == 16) {
        // Without masks in the file the format's defaults apply: five bits a channel here, eight
        // at 32 bits.
        info.Masks[0] = 0x7C00;
        info.Masks[1] = 0x03E0;
        info.Masks[2] = 0x001F;
    } else if (bits == 32) {
        info.Masks[0] = 0x00FF0000;
        info.Masks[1] = 0x0000FF00;
        info.Masks[2] = 0x000000FF;
    }
    if (bits <= 8) {
        const quint32 used = U32(data + 46);
        const quint32 full = 1u << bits;
        // 0 stands for a full table, and a larger count is cut to what an index can reach. At 8
        // bits, 16 used colours give 16 entries read and 240 black ones added.
        const quint32 count = used == 0 || used > full ? full : used;
        if (after + qint64(count) * 4 > size)
            return TBmpCheck::Bad;
        info.Palette.reserve(int(full));
        for (quint32 i = 0; i < count; ++i) {
            const uchar* e = data + after + 4 * i;
            // Entries are stored blue, green, red and a fourth byte that is ignored.
            info.Palette.append(qRgb(e[2], e[1], e[0]));
        }
        // An index past the table's end shows black, not memory behind it.
        while (info.Palette.size() < int(full))
            info.Palette.append(qRgb(0, 0, 0));
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. The
    // 64-bit product holds for any width.
    info.Stride = ((qint64(info.Width) * bits + 31) / 32) * 4;
    const qint64 rows = info.Rows();
    if (info.PixelOffset < kFileHeader + kInfoHeader || qint64(info.PixelOffset) > size)
        return TBmpCheck::Bad;
    // Dividing avoids overflow in stride times rows. With 100 bytes left and 3 rows the limit is
    // 33, so a stride of 32 fits and 36 does not.
    if (info.Stride > (size - info.PixelOffset) / rows)
        return TBmpCheck::Bad;
    return TBmpCheck::Ok;
}

// Steps from marker to marker until the first frame header, which holds the size.
bool ParseJpegHeader(const uchar* data, qint64 size, TJpegInfo& info)
{
    info = TJpegInfo();
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qint64 p = 2;
    while (p + 4 <= size) {
        if (data[p] != 0xFF)
            return false;
        uchar m = data[p + 1];
        if (m == 0xFF) { // fill byte
            // Moves a single byte, so the second 0xFF is looked at again as the possible start of
            // a marker.
            ++p;
            continue;
        }
        p += 2;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8))
            continue; // markers without a length
        if (m == 0xD9 || m == 0xDA)
            return false; // image end or scan before any frame header
        const qint64 len = (qint64(data[p]) << 8) | data[p + 1];
        // The big-endian length counts its own two bytes, so 2 is an empty segment and adding it
        // to `p` lands on the next marker.
        if (len < 2 || p + len > size)
            return false;
        // C4, C8 and CC lie within the range of frame markers but do not start a frame.
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            // The component count at p + 7 is the last byte needed, hence at least 8.
            if (len < 8)
                return false;
            info.Height = (int(data[p + 3]) << 8) | data[p + 4];
            info.Width = (int(data[p + 5]) << 8) | data[p + 6];
            info.Components = data[p + 7];
            return info.Width > 0 && info.Height > 0 && info.Components > 0;
        }
        p += len;
    }
    return false;
}

bool ParseEmfHeader(const uchar* data, qint64 size, TEmfInfo& info)
{
    info = TEmfInfo();
    constexpr qint64 kHeader = 88;
    if (!data || size < kHeader || U32(data) != 1 || U32(data + 40) != 0x464D4520)
        return false;
    const quint32 recordSize = U32(data + 4);
    const quint32 bytes = U32(data + 48);
    // The sizes must nest: header record within the metafile, metafile within the buffer. Bytes
    // after the metafile are allowed.
    if (recordSize < kHeader || qint64(recordSize) > size || bytes < recordSize || qint64(bytes) > size)
        return false;
    // Held in 64 bits so that the differences below cannot overflow.
    const qint64 left = I32(data + 24), top = I32(data + 28), right = I32(data + 32), bottom = I32(data + 36);
    const qint64 devW = I32(data + 72), devH = I32(data + 76), mmW = I32(data + 80), mmH = I32(data + 84);
    int w = 0, h = 0;
    // The frame is in hundredths of a millimetre, scaled by the device's pixels per millimetre. A
    // frame 21000 wide on a device of 1920 pixels and 480 mm gives 21000 * 1920 / 48000 = 840. A
    // device size of 0 mm makes MulDiv fail.
    if (!MulDiv(right - left, devW, mmW * 100, w) || !MulDiv(bottom - top, devH, mmH * 100, h))
        return false;
    // Refuses reversed frames and those too small to round up to one pixel.
    if (w <= 0 || h <= 0)
        return false;
    info.Width = w;
    info.Height = h;
    return true;
}
