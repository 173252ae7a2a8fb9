#include "scheme/arrays/PaintBands.h"

#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/PaintState.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Below this many objects one painter is as quick: a view at 100 % lists a few thousand.
constexpr std::size_t kDefaultMinimum = 20000;
// Up to this zoom: every object of the kinds painted in bands paints within kReach pixels of
// its filed rectangle there (a pipe's line, its width a quarter of its thickness or less, the
// flow arrows beside it, the route's flag 20 pixels over a first vertex, the vertex marks), and
// no caption is drawn.
constexpr float kMaxScale = 0.25f;
constexpr int kReach = 32;

int gBands = 0;
std::size_t gMinimum = kDefaultMinimum;
quint64 gListsInBands = 0;

QThreadPool& Pool()
{
    static QThreadPool pool;
    return pool;
}

int Bands()
{
    return gBands > 0 ? gBands : std::max(1, Pool().maxThreadCount());
}

bool Is32Bit(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// What a band's painter takes over from the caller's at the start of the kind.
struct TPainterState
{
    QPainter::RenderHints Hints;
    QPen Pen;
    QBrush Brush;
    QFont Font;
    QBrush Background;
    Qt::BGMode BackgroundMode;
    QPoint BrushOrigin;
    Qt::LayoutDirection Direction;

    explicit TPainterState(const QPainter& p)
        : Hints(p.renderHints()),
          Pen(p.pen()),
          Brush(p.brush()),
          Font(p.font()),
          Background(p.background()),
          BackgroundMode(p.backgroundMode()),
          BrushOrigin(p.brushOrigin()),
          Direction(p.layoutDirection())
    {}

    void Apply(QPainter& p) const
    {
        p.setRenderHints(Hints);
        p.setPen(Pen);
        p.setBrush(Brush);
        p.setFont(Font);
        p.setBackground(Background);
        p.setBackgroundMode(BackgroundMode);
        p.setBrushOrigin(BrushOrigin);
        p.setLayoutDirection(Direction);
    }
};

} // namespace

bool BandsMayPaint(TObjType kind, float scale)
{
    const bool safe = kind == obTruba || kind == obPotr || kind == obTKam || kind == obUsel;
    return safe && scale > 0 && scale <= kMaxScale && Bands() > 1;
}

TBandPainter::~TBandPainter()
{
    Wait();
}

void TBandPainter::Wait()
{
    if (fRunning > 0)
        fDone.acquire(std::exchange(fRunning, 0));
}

bool TBandPainter::Start(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, QPainter& cnv, float scale,
    std::vector<int>& indexes, std::vector<char>& inView, std::vector<TFiledRows>& rows)
{
    const std::size_t n = indexes.size();
    if (!BandsMayPaint(kind, scale) || n < gMinimum || inView.size() != n || rows.size() != n)
        return false;
    QPaintDevice* device = cnv.device();
    if (!device || device->devType() != QInternal::Image || !cnv.isActive())
        return false;
    auto* image = static_cast<QImage*>(device);
    // The run on cnv is plain: no transform, no blending, at most one clip rectangle, a 32-bit
    // picture of its own.
    const TPaintRun* run = TPaintRun::On(cnv);
    if (!run || !run->Plain() || !image->isDetached() || !Is32Bit(image->format()))
        return false;
    QRect clip = image->rect();
    if (cnv.hasClipping())
        clip &= cnv.clipRegion().boundingRect();
    Wait();
    fIndexes.swap(indexes);
    fInView.swap(inView);
    fRows.swap(rows);
    if (clip.isEmpty())
        return true;

    const int bands = std::min(Bands(), clip.height());
    ++gListsInBands;
    struct TJob
    {
        const TSchemArrayAccess& Arr;
        TPainterState State;
        TPaintView View;
        float Scale;
        uchar* Bits;
        QSize Size;
        qsizetype Stride;
        QImage::Format Format;
        qreal Ratio;
        QRect Clip;
    };
    auto job = std::make_shared<const TJob>(
        TJob {arr, TPainterState(cnv), TPaintView(scale, window.HorzPos(), window.VertPos(), window.ClipR()), scale,
            image->bits(), image->size(), image->bytesPerLine(), image->format(), image->devicePixelRatio(), clip});
    for (int b = 0; b < bands; ++b) {
        const int y0 = clip.top() + int(qint64(clip.height()) * b / bands);
        const int y1 = clip.top() + int(qint64(clip.height()) * (b + 1) / bands);
        ++fRunning;
        Pool().start([this, job, y0, y1] {
            const TJob& j = *job;
            const double s = j.Scale;
            const int vert = j.View.VertPos();
            // The band's share of the list: an object known to be in view where its rectangle
            // with the reach of its painting meets the band's rows; any other wherever it is.
            std::vector<int> listed;
            std::vector<char> known;
            for (std::size_t k = 0; k < fIndexes.size(); ++k) {
                if (fInView[k]) {
                    const double top = std::floor(fRows[k].Top * s) - vert - kReach;
                    const double bottom = std::ceil(fRows[k].Bottom * s) - vert + kReach;
                    if (bottom < y0 || top >= y1)
                        continue;
                }
                listed.push_back(fIndexes[k]);
                known.push_back(fInView[k]);
            }
            // A picture over the same pixels, the whole of it, so that the painter cuts shapes
            // at its edges as the caller's does; its clip keeps it to the band.
            QImage over(j.Bits, j.Size.width(), j.Size.height(), j.Stride, j.Format);
            over.setDevicePixelRatio(j.Ratio);
            {
                QPainter p(&over);
                j.State.Apply(p);
                p.setClipRect(QRect(j.Clip.left(), y0, j.Clip.width(), y1 - y0));
                TPaintRun bandRun(p);
                TPaintView view = j.View;
                j.Arr.PaintListed(view, p, j.Scale, listed, known);
            }
            fDone.release();
        });
    }
    return true;
}

void SetPaintBands(int n)
{
    gBands = std::max(0, n);
}

void SetBandPaintMinimum(std::size_t n)
{
    gMinimum = n > 0 ? n : kDefaultMinimum;
}

quint64 ListsPaintedInBands()
{
    return gListsInBands;
}
