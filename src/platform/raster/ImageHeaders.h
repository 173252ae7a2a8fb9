#pragma once
// Readers of the headers of the underlay image files (Windows bitmaps, JPEG, enhanced
// metafiles). They take the file's bytes as they are on disk and check every size, count and
// offset against the length given, so that a truncated or forged file is refused and never
// read past its end. No allocation beyond the palette; safe for any input.

#include <QList>
#include <QRgb>
#include <QtGlobal>

// A Windows bitmap whose pixels may be read in place.
struct TBmpInfo
{
    qint32 Width = 0;
    qint32 Height = 0; // as stored: positive rows bottom-up, negative top-down
    quint16 BitCount = 0; // 1, 4, 8, 16, 24 or 32
    quint32 Compression = 0; // 0 plain RGB, 3 bit fields
    quint32 PixelOffset = 0; // from the start of the file
    qint64 Stride = 0; // bytes per row, a multiple of 4
    quint32 Masks[3] = {0, 0, 0}; // red, green, blue of 16 and 32 bits per pixel
    QList<QRgb> Palette; // 1, 4 and 8 bits per pixel
    bool BottomUp() const { return Height > 0; }
    qint32 Rows() const { return Height < 0 ? -Height : Height; }
};

enum class TBmpCheck {
    Ok,
    NotBmp, // no "BM" at the start
    Bad, // a header, size or offset that the file does not hold, or a kind not read here
};

// The width and height from the information header (bytes 18 to 25), as stored; false when the
// file is shorter than the two headers or does not start with "BM".
bool ReadBmpSize(const uchar* data, qint64 size, qint32& width, qint32& height);

// The whole check: signature, header size, planes, bits per pixel, compression, the colour
// table and every pixel row inside the file.
TBmpCheck ParseBmp(const uchar* data, qint64 size, TBmpInfo& info);

// A JPEG's frame header: size and number of colour components.
struct TJpegInfo
{
    int Width = 0;
    int Height = 0;
    int Components = 0;
};
// False when the bytes hold no JPEG start and frame header inside them.
bool ParseJpegHeader(const uchar* data, qint64 size, TJpegInfo& info);

// An enhanced metafile's header: the size in pixels of the reference device, from the frame
// (in 0.01 mm) and the device's size in pixels and millimetres.
struct TEmfInfo
{
    int Width = 0;
    int Height = 0;
};
// False when the header is missing, short, claims more bytes than there are, or its device
// sizes give no picture.
bool ParseEmfHeader(const uchar* data, qint64 size, TEmfInfo& info);
