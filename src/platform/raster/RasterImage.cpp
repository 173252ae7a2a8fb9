/*
 * Turns an underlay image file into painted pixels in two layers. A source opens one file, checks
 * its header and renders a rectangle of the image scaled to a given size; above the sources, the
 * tile cache cuts such renderings into squares and keeps them by path, file stamp, scaled size and
 * tile position. Painting goes from Paint through Source, which finds or opens the file, to Render
 * for the tiles not yet held, then draws from the cache and trims it. The byte count must follow
 * each tile put in, replaced or dropped, since trimming goes by it alone.
 */
#include "platform/raster/RasterImage.h"

#include "platform/raster/ImageHeaders.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Bytes read to convert one metafile; a larger one is not shown.
constexpr qint64 kMaxEmfBytes = 64ll << 20;

// A read-only mapping of the whole file, kept while the source lives.
class TMappedFile
{
public:
    // False means that the path is refused or the file cannot be opened or mapped. An empty file
    // counts as opened, with null data and size 0, so that the format's parser decides what to
    // report for it.
    bool Open(const QString& path)
    {
        if (!IsAcceptedRasterPath(path))
            return false;
        fFile.setFileName(path);
        if (!fFile.open(QIODevice::ReadOnly))
            return false;
        fSize = fFile.size();
        if (fSize <= 0)
            return true;
        // The mapping lasts as long as fFile does, so pointers taken from Data() must not outlive
        // this object.
        fData = fFile.map(0, fSize);
        return fData != nullptr;
    }
    const uchar* Data() const { return fData; }
    qint64 Size() const { return fData ? fSize : 0; }

private:
    QFile fFile;
    uchar* fData = nullptr;
    qint64 fSize = 0;
};

// Which source pixel each target pixel of [from, from + count) takes, for an image of n pixels
// scaled to `full`: the one under the target pixel's centre.
QList<qint32> SampleIndexes(int from, int count, int n, int full)
{
    // With integers, the centre (i + 0.5) * n / full becomes (2i + 1) * n / (2 * full). Four
    // pixels enlarged to 8 give 0, 0, 1, 1, 2, 2, 3, 3. The products are 64-bit because position
    // times image size can exceed 32 bits, and full must not be zero.
    QList<qint32> out(count);
    for (int i = 0; i < count; ++i) {
        const qint64 s = ((2ll * (from + i) + 1) * n) / (2ll * full);
        out[i] = qint32(std::clamp<qint64>(s, 0, n - 1));
    }
    return out;
}

// The value of one colour channel under its mask, spread to 0..255.
int MaskChannel(quint32 v, quint32 mask)
{
    // A zero mask means that the channel is absent; without this return the loop below would never
    // find a set bit and never end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    // After the shift the mask is also the channel's largest value, given adjacent mask bits. For
    // mask 0x7C00 and v = 0x4000 the shift is 10, the mask 31 and c 16, so the result is (16 * 255
    // + 15) / 31 = 132. Adding half the mask rounds to nearest, and a full channel gives exactly
    // 255.
    const quint32 c = (v >> shift) & mask;
    return int((quint64(c) * 255 + mask / 2) / mask);
}

// Nothing is decoded at opening: Render picks the nearest stored pixel for each target pixel
// straight from the mapping. It does no bounds checks of its own, because ParseBmp has already
// confirmed that the pixel rows lie inside the file and SampleIndexes clamps to the image.
class TBmpSource : public TRasterSource
{
public:
    TRasterResult Open(const QString& path)
    {
        if (!fMap.Open(path))
            return TRasterResult::OpenFailed;
        switch (ParseBmp(fMap.Data(), fMap.Size(), fInfo)) {
        case TBmpCheck::Ok:
            return TRasterResult::Ok;
        case TBmpCheck::NotBmp:
            return TRasterResult::NotBmp;
        case TBmpCheck::Bad:
            break;
        }
        return TRasterResult::ReadFailed;
    }
    QSize Size() const override { return {fInfo.Width, fInfo.Rows()}; }
    QImage Render(QSize full, QRect region) override
    {
        QImage out(region.size(), QImage::Format_RGB32);
        if (out.isNull())
            return out;
        // Source columns and rows are worked out once per render, so the pixel loop needs no
        // division for scaling.
        const QList<qint32> xs = SampleIndexes(region.left(), region.width(), fInfo.Width, full.width());
        const QList<qint32> ys = SampleIndexes(region.top(), region.height(), fInfo.Rows(), full.height());
        const uchar* base = fMap.Data() + fInfo.PixelOffset;
        const int bits = fInfo.BitCount;
        for (int y = 0; y < region.height(); ++y) {
            // Bottom-up files store the lowest row first: with 10 rows, image row 0 is stored row
            // 9.
            const qint64 row = fInfo.BottomUp() ? fInfo.Rows() - 1 - ys[y] : ys[y];
            const uchar* src = base + row * fInfo.Stride;
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < region.width(); ++x) {
                const qint32 sx = xs[x];
                switch (bits) {
                case 24: {
                    const uchar* px = src + 3 * qint64(sx);
                    // The file stores blue, green, red in that order.
                    dst[x] = qRgb(px[2], px[1], px[0]);
                    break;
                }
                case 32:
                case 16: {
                    // The endian helper also reads from unaligned addresses, which a mapped file
                    // may well give here.
                    const quint32 v = bits == 32 ? qFromLittleEndian<quint32>(src + 4 * qint64(sx))
                                                 : qFromLittleEndian<quint16>(src + 2 * qint64(sx));
                    dst[x] = qRgb(
                        MaskChannel(v, fInfo.Masks[0]), MaskChannel(v, fInfo.Masks[1]), MaskChannel(v, fInfo.Masks[2]));
                    break;
                }
                case 8:
                    dst[x] = fInfo.Palette[src[sx]];
                    break;
                case 4:
                    // Two pixels share a byte, the left one in the high half: sx = 5 reads the low
                    // half of byte 2.
                    dst[x] = fInfo.Palette[(src[sx / 2] >> (sx % 2 ? 0 : 4)) & 0x0F];
                    break;
                default:
                    // Eight pixels share a byte, the leftmost in the top bit: sx = 10 reads bit 5
                    // of byte 1.
                    dst[x] = fInfo.Palette[(src[sx / 8] >> (7 - sx % 8)) & 1];
                    break;
                }
            }
        }
        return out;
    }

private:
    TMappedFile fMap;
    TBmpInfo fInfo;
};

// Opening reads only the header; each Render decodes anew from the mapped bytes, so the cost of a
// call is a decoder pass and callers gain by asking for one large region instead of many small
// ones.
class TJpegSource : public TRasterSource
{
public:
    TRasterResult Open(const QString& path)
    {
        if (!fMap.Open(path))
            return TRasterResult::OpenFailed;
        TJpegInfo info;
        // Four components (CMYK) are not shown.
        if (!ParseJpegHeader(fMap.Data(), fMap.Size(), info) || info.Components == 4)
            return TRasterResult::ReadFailed;
        fSize = QSize(info.Width, info.Height);
        // fromRawData does not copy: fBytes points into the mapping. fMap is declared before
        // fBytes and is therefore destroyed after it; keep that order.
        fBytes = QByteArray::fromRawData(reinterpret_cast<const char*>(fMap.Data()), qsizetype(fMap.Size()));
        return TRasterResult::Ok;
    }
    QSize Size() const override { return fSize; }
    QImage Render(QSize full, QRect region) override
    {
        // The part of the file's pixels under the region, decoded and scaled straight to it.
        const double kx = double(fSize.width()) / full.width();
        const double ky = double(fSize.height()) / full.height();
        // The clip is rounded outwards so that partly covered source pixels take part. For an
        // image 1000 wide shown at 400 (kx = 2.5), a region from 101 to 150 starts at int(252.5) =
        // 252 and ends before ceil(151 * 2.5) = 378. QRect::right() is the last column inside,
        // hence the + 1.
        const int x0 = int(region.left() * kx);
        const int y0 = int(region.top() * ky);
        const int x1 = std::min(fSize.width(), int(std::ceil((region.right() + 1) * kx)));
        const int y1 = std::min(fSize.height(), int(std::ceil((region.bottom() + 1) * ky)));
        if (x1 <= x0 || y1 <= y0)
            return {};
        QBuffer buffer(&fBytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // The clip is in the file's own pixels and is applied before scaling, so the clipped part
        // is stretched to exactly the region's size.
        reader.setClipRect(QRect(x0, y0, x1 - x0, y1 - y0));
        reader.setScaledSize(region.size());
        QImage img = reader.read();
        if (img.isNull())
            return img;
        return img.convertToFormat(QImage::Format_RGB32);
    }

private:
    TMappedFile fMap;
    QByteArray fBytes;
    QSize fSize;
};

// The metafile is converted to SVG once in Open and kept as a loaded renderer. The file's mapping
// is local to Open, so the file is not held open afterwards.
class TEmfSource : public TRasterSource
{
public:
    TRasterResult Open(const QString& path)
    {
        TMappedFile map;
        if (!map.Open(path))
            return TRasterResult::OpenFailed;
        TEmfInfo info;
        if (!ParseEmfHeader(map.Data(), map.Size(), info) || map.Size() > kMaxEmfBytes)
            return TRasterResult::ReadFailed;
        fSize = QSize(info.Width, info.Height);
        // The converter takes a pointer to writable bytes, while the mapping is read-only, so it
        // gets a copy.
        QByteArray bytes(reinterpret_cast<const char*>(map.Data()), qsizetype(map.Size()));
        generatorOptions options {};
        options.nameSpace = const_cast<char*>("");
        options.verbose = false;
        options.emfplus = true;
        options.svgDelimiter = true;
        options.imgWidth = info.Width;
        options.imgHeight = info.Height;
        char* svg = nullptr;
        size_t svgLength = 0;
        emf2svg(bytes.data(), size_t(bytes.size()), &svg, &svgLength, &options);
        if (!svg)
            return TRasterResult::ReadFailed;
        // The converter allocates the text with malloc and leaves it to the caller. It is copied
        // into a QByteArray and freed at once, so the returns below have nothing to release.
        const QByteArray text(svg, qsizetype(svgLength));
        std::free(svg);
        if (!fRenderer.load(text) || !fRenderer.isValid())
            return TRasterResult::ReadFailed;
        return TRasterResult::Ok;
    }
    QSize Size() const override { return fSize; }
    QImage Render(QSize full, QRect region) override
    {
        QImage out(region.size(), QImage::Format_RGB32);
        if (out.isNull())
            return out;
        // A new QImage holds undefined pixels, and the drawing need not cover all of them.
        out.fill(Qt::white);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        // The whole drawing is laid out at full size and shifted so that the region's corner falls
        // on the image's origin; the image's edges cut off the rest. Neighbouring regions
        // therefore join without a change of scale.
        p.translate(-region.topLeft());
        fRenderer.render(&p, QRectF(0, 0, full.width(), full.height()));
        return out;
    }

private:
    QSvgRenderer fRenderer;
    QSize fSize;
};

// The path comes first and ends with a bar, which Forget relies on to find a file's tiles by
// prefix. The stamp in the key keeps tiles of an earlier state of the file from being drawn.
QString TileKey(const QString& path, qint64 stamp, QSize full, int tx, int ty)
{
    return path + QLatin1Char('|') + QString::number(stamp) + QLatin1Char('|') + QString::number(full.width()) +
        QLatin1Char('x') + QString::number(full.height()) + QLatin1Char('|') + QString::number(tx) + QLatin1Char(',') +
        QString::number(ty);
}

// Mixes the modification time in milliseconds with the size, so a file rewritten within the
// clock's resolution still gets another stamp if its length differs: one byte more changes bit 20
// and up.
qint64 FileStamp(const QFileInfo& fi)
{
    return fi.lastModified().toMSecsSinceEpoch() ^ (fi.size() << 20);
}

} // namespace

bool RasterKindOfPath(const QString& path, TRasterKind& kind)
{
    // Only the part after the last dot counts: "plan.old.JpG" gives JPG. On false, kind is left as
    // it was.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("BMP"))
        kind = TRasterKind::Bmp;
    else if (ext == QLatin1String("JPG") || ext == QLatin1String("JPE") || ext == QLatin1String("JPEG"))
        kind = TRasterKind::Jpeg;
    else if (ext == QLatin1String("EMF"))
        kind = TRasterKind::Emf;
    else
        return false;
    return true;
}

bool IsAcceptedRasterPath(const QString& path)
{
    TRasterKind kind;
    if (path.isEmpty() || !RasterKindOfPath(path, kind))
        return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() && fi.isReadable();
}

TRasterResult ReadRasterSize(const QString& path, TRasterKind kind, QSize& size)
{
    if (kind == TRasterKind::Bmp) {
        // Only the two headers, as stored: a top-down bitmap keeps its negative height.
        if (!IsAcceptedRasterPath(path))
            return TRasterResult::OpenFailed;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return TRasterResult::OpenFailed;
        // These are the 14-byte file header and the 40-byte information header. A shorter read is
        // refused by ReadBmpSize, and here a missing signature is reported as ReadFailed, not as
        // NotBmp.
        const QByteArray head = f.read(54);
        qint32 w = 0, h = 0;
        if (!ReadBmpSize(reinterpret_cast<const uchar*>(head.constData()), head.size(), w, h))
            return TRasterResult::ReadFailed;
        size = QSize(w, h);
        return TRasterResult::Ok;
    }
    TRasterResult result = TRasterResult::Ok;
    if (kind == TRasterKind::Jpeg) {
        TJpegSource s;
        result = s.Open(path);
        if (result == TRasterResult::Ok)
            size = s.Size();
        return result;
    }
    // Only the metafile's header is examined, without conversion or the size limit, so a size may
    // be given for a file that TEmfSource then refuses to open.
    TMappedFile map;
    if (!map.Open(path))
        return TRasterResult::OpenFailed;
    TEmfInfo info;
    if (!ParseEmfHeader(map.Data(), map.Size(), info))
        return TRasterResult::ReadFailed;
    size = QSize(info.Width, info.Height);
    return TRasterResult::Ok;
}

std::unique_ptr<TRasterSource> TRasterSource::Open(const QString& path, TRasterKind kind, TRasterResult& result)
{
    switch (kind) {
    case TRasterKind::Bmp: {
        auto s = std::make_unique<TBmpSource>();
        // The one-argument Open of the concrete class hides the static one of the base; it fills
        // the source in place, and a source that fails is destroyed here.
        result = s->Open(path);
        return result == TRasterResult::Ok ? std::move(s) : nullptr;
    }
    case TRasterKind::Jpeg: {
        auto s = std::make_unique<TJpegSource>();
        result = s->Open(path);
        return result == TRasterResult::Ok ? std::move(s) : nullptr;
    }
    case TRasterKind::Emf: {
        auto s = std::make_unique<TEmfSource>();
        result = s->Open(path);
        return result == TRasterResult::Ok ? std::move(s) : nullptr;
    }
    }
    result = TRasterResult::OpenFailed;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Tiles

TRasterTiles::TRasterTiles(qint64 budgetBytes, int openSources) : fBudget(budgetBytes), fOpenMax(openSources) {}

TRasterTiles::~TRasterTiles() = default;

void TRasterTiles::Clear()
{
    fTiles.clear();
    fOpen.clear();
    fBytes = 0;
}

// Also destroys the open source of the path, so a TOpen pointer obtained from Source for it must
// not be used afterwards.
void TRasterTiles::Forget(const QString& path)
{
    const QString prefix = path + QLatin1Char('|');
    for (auto it = fTiles.begin(); it != fTiles.end();) {
        if (it.key().startsWith(prefix)) {
            fBytes -= it->Image.sizeInBytes();
            it = fTiles.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(fOpen, [&](const std::unique_ptr<TOpen>& o) { return o->Path == path; });
}

// Returns the open source of the file, moved to the front of fOpen, or null with the reason in
// result. The pointer holds until the entry is dropped by a later Source, Forget or Clear;
// reordering the vector does not move the TOpen itself.
TRasterTiles::TOpen* TRasterTiles::Source(const QString& path, TRasterKind kind, TRasterResult& result)
{
    const QFileInfo fi(path);
    const qint64 stamp = FileStamp(fi);
    for (std::size_t i = 0; i < fOpen.size(); ++i) {
        if (fOpen[i]->Path != path)
            continue;
        // The file has changed since it was opened, so it is opened again below. Its old tiles no
        // longer match any key asked for and stay until Trim or Forget removes them.
        if (fOpen[i]->Stamp != stamp) {
            fOpen.erase(fOpen.begin() + qsizetype(i));
            break;
        }
        // Moves entry i to the front and keeps the others in order: {A, B, C} with i = 2 becomes
        // {C, A, B}. The back is thus the least recently used, which is what the loop below
        // closes.
        std::rotate(fOpen.begin(), fOpen.begin() + qsizetype(i), fOpen.begin() + qsizetype(i) + 1);
        result = TRasterResult::Ok;
        return fOpen.front().get();
    }
    auto source = TRasterSource::Open(path, kind, result);
    if (!source)
        return nullptr;
    auto o = std::make_unique<TOpen>();
    o->Path = path;
    o->Stamp = stamp;
    o->Source = std::move(source);
    fOpen.insert(fOpen.begin(), std::move(o));
    while (int(fOpen.size()) > fOpenMax)
        fOpen.pop_back();
    return fOpen.front().get();
}

TRasterResult TRasterTiles::Paint(
    QPainter& p, const QString& path, TRasterKind kind, const QRect& imageRect, const QRect& target)
{
    const QSize full = imageRect.size();
    if (full.isEmpty())
        return TRasterResult::Ok;
    // From here on coordinates are relative to the scaled image. The intersection keeps them from
    // being negative, so the divisions below give true tile numbers: 300 to 700 covers tiles 1 and
    // 2.
    const QRect local = target.translated(-imageRect.topLeft()) & QRect(QPoint(0, 0), full);
    if (local.isEmpty())
        return TRasterResult::Ok;
    TRasterResult result = TRasterResult::Ok;
    TOpen* open = Source(path, kind, result);
    if (!open)
        return result;
    const int t = TileSide;
    const int tx0 = local.left() / t, tx1 = local.right() / t;
    const int ty0 = local.top() / t, ty1 = local.bottom() / t;
    // The missing tiles are rendered in one pass over their bounding rectangle, so that a JPEG
    // is decoded once per paint however many tiles came into view.
    QRect missing;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            if (!fTiles.contains(TileKey(path, open->Stamp, full, tx, ty)))
                missing |= QRect(tx * t, ty * t, t, t);
    if (!missing.isEmpty()) {
        // Tiles at the right and bottom edges are cut to the image. The left and top stay
        // multiples of the tile side, as the tile loops below need.
        missing &= QRect(QPoint(0, 0), full);
        const QImage region = open->Source->Render(full, missing);
        ++fRenders;
        if (region.isNull() || region.size() != missing.size()) {
            // Closes the source as well, so the next Paint opens the file afresh; open is dangling
            // after this call.
            Forget(path);
            return TRasterResult::ReadFailed;
        }
        for (int ty = missing.top() / t; ty <= missing.bottom() / t; ++ty)
            for (int tx = missing.left() / t; tx <= missing.right() / t; ++tx) {
                const QRect tile = QRect(tx * t, ty * t, t, t) & QRect(QPoint(0, 0), full);
                TTile& slot = fTiles[TileKey(path, open->Stamp, full, tx, ty)];
                // The bounding rectangle may include tiles already held. Their old bytes are taken
                // off before replacement; a new slot holds a null image and takes off 0.
                fBytes -= slot.Image.sizeInBytes();
                // copy() makes the tile own its pixels, so the large region image is freed at the
                // end of the block.
                slot.Image = region.copy(tile.translated(-missing.topLeft()));
                fBytes += slot.Image.sizeInBytes();
            }
    }
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            auto it = fTiles.find(TileKey(path, open->Stamp, full, tx, ty));
            if (it == fTiles.end())
                continue;
            it->Used = ++fClock;
            p.drawImage(imageRect.topLeft() + QPoint(tx * t, ty * t), it->Image);
        }
    // Trimming comes after drawing: done earlier, it could drop tiles this paint still has to
    // show.
    Trim();
    return TRasterResult::Ok;
}

// Works only above the budget and then goes down to three quarters of it, so that the sorting is
// not repeated at every paint. A full tile takes 256 * 256 * 4 bytes = 256 KB, so 96 MB hold 384
// tiles and trimming leaves 288.
void TRasterTiles::Trim()
{
    if (fBytes <= fBudget)
        return;
    // Keys are collected instead of iterators because erasing from the hash may invalidate
    // iterators. The clock value comes first in the pair, so the oldest tiles go first.
    QList<QPair<quint64, QString>> order;
    order.reserve(fTiles.size());
    for (auto it = fTiles.cbegin(); it != fTiles.cend(); ++it)
        order.append({it->Used, it.key()});
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        if (fBytes <= fBudget * 3 / 4)
            break;
        auto it = fTiles.find(key);
        fBytes -= it->Image.sizeInBytes();
        fTiles.erase(it);
    }
}
