#pragma once
// Underlay images read for painting. A source renders any rectangle of its image scaled to
// any size, reading no more of the file than that needs: a bitmap's pixel rows straight from a
// read-only mapping of the file, a JPEG through the decoder's clipped and scaled reading, an
// enhanced metafile as vector drawing (converted to SVG once when opened). The tiles keep the
// last rendered pieces of the images at the sizes on screen, so that scrolling decodes only
// what comes into view.
//
// User-interface thread only.

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

enum class TRasterKind : quint8 { Jpeg = 0, Bmp = 1, Emf = 2 };

enum class TRasterResult {
    Ok,
    OpenFailed, // not an existing regular file of an accepted kind, or it does not open
    ReadFailed, // a header, size or offset that the file does not hold, or pixels that do not decode
    NotBmp, // a bitmap file without the "BM" signature: nothing to draw, nothing to say
};

// The kind of an underlay file by its extension (any letter case): ".bmp", ".jpg", ".jpe",
// ".jpeg", ".emf"; false for any other.
bool RasterKindOfPath(const QString& path, TRasterKind& kind);

// A path that came from outside names an existing regular file with an accepted extension.
bool IsAcceptedRasterPath(const QString& path);

// The image's size in pixels from its header.
TRasterResult ReadRasterSize(const QString& path, TRasterKind kind, QSize& size);

class TRasterSource
{
public:
    virtual ~TRasterSource() = default;
    // Opens the file of the kind; nullptr with the reason in result.
    static std::unique_ptr<TRasterSource> Open(const QString& path, TRasterKind kind, TRasterResult& result);
    virtual QSize Size() const = 0;
    // The rectangle `region` of the whole image scaled to `full` pixels, as an RGB32 image of
    // region's size; a null image when the pixels cannot be read.
    virtual QImage Render(QSize full, QRect region) = 0;
};

class TRasterTiles
{
public:
    static constexpr int TileSide = 256;
    explicit TRasterTiles(qint64 budgetBytes = 96ll << 20, int openSources = 4);
    ~TRasterTiles();
    TRasterTiles(TRasterTiles&&) noexcept = default;
    TRasterTiles& operator=(TRasterTiles&&) noexcept = default;

    // Paints the part `target` (painter coordinates) of the image of the file placed over
    // `imageRect` (its whole scaled size); the caller clips. Opens the file or takes it from
    // the sources kept open.
    TRasterResult Paint(
        QPainter& p, const QString& path, TRasterKind kind, const QRect& imageRect, const QRect& target);
    // Forgets every tile and closes every source (a file may have changed).
    void Clear();
    // Forgets what belongs to the file.
    void Forget(const QString& path);

    // Regions rendered from files since the start (tiles not found), and tiles kept.
    qint64 Renders() const { return fRenders; }
    int TileCount() const { return int(fTiles.size()); }

private:
    struct TOpen
    {
        QString Path;
        qint64 Stamp = 0;
        qint64 Bytes = 0;
        std::unique_ptr<TRasterSource> Source;
    };
    struct TTile
    {
        QImage Image;
        quint64 Used = 0;
    };
    TOpen* Source(const QString& path, TRasterKind kind, TRasterResult& result);
    void Trim();

    qint64 fBudget;
    int fOpenMax;
    qint64 fBytes = 0;
    quint64 fClock = 0;
    qint64 fRenders = 0;
    std::vector<std::unique_ptr<TOpen>> fOpen; // most recent first
    QHash<QString, TTile> fTiles;
};
