#pragma once
// Windows bitmaps made byte by byte for the tests of the underlay images: rows bottom-up,
// each padded to four bytes, as the format stores them.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace TestBmp {

// A 24-bit bitmap of w x h whose pixel (x, y) (y from the top) has the colour given.
inline QByteArray Rgb24(int w, int h, const std::function<QColor(int, int)>& color)
{
    const int stride = ((w * 24 + 31) / 32) * 4;
    const int offset = 14 + 40;
    QByteArray b(offset + stride * h, '\0');
    auto* p = reinterpret_cast<uchar*>(b.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(b.size()), p + 2);
    qToLittleEndian<quint32>(quint32(offset), p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(w, p + 18);
    qToLittleEndian<qint32>(h, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = color(x, y);
            uchar* px = p + offset + qint64(h - 1 - y) * stride + 3 * x;
            px[0] = uchar(c.blue());
            px[1] = uchar(c.green());
            px[2] = uchar(c.red());
        }
    return b;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
inline QColor Quadrant(int x, int y, int w, int h)
{
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom)
        return Qt::red;
    if (right && !bottom)
        return Qt::green;
    return right ? QColor(Qt::white) : QColor(Qt::blue);
}

// Writes the bytes as the file of that name in the folder; its path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace TestBmp
