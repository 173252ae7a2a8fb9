#include "scheme/arrays/PaintBands.h"

#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/PolyPixObject.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Below this many objects one painter is as quick (a pan at 5 % lists a few thousand in the
// strip it uncovers, and bands halve its time).
constexpr std::size_t kDefaultMinimum = 2000;
// Up to this zoom every object of the kinds painted in bands paints within kReachUp pixels
// above its filed rectangle and kReachDown below it, and no caption is drawn: the route's flag
// stands 20 pixels over a first vertex; a pipe's line, its width a quarter of its thickness or
// less, spreads half its width beside its vertices, as do the flow arrows and vertex marks. (A
// band reached by less repaints fewer objects that only pass near it.) Where some line is
// thicker than these reaches allow at the zoom, the reaches grow to half its width.
constexpr float kMaxScale = 0.25f;
constexpr int kReachUp = 24;
constexpr int kReachDown = 12;

int gBands = 0;
std::size_t gMinimum = kDefaultMinimum;
quint64 gListsInBands = 0;

// A thread for each processor but one, which the user-interface thread keeps busy listing the
// next kinds while the bands are painted.
QThreadPool& Pool()
{
    struct TPool : QThreadPool
    {
        TPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
    };
    static TPool pool;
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
    static constexpr TObjTypeSet kSafe = {obTruba, obPotr, obTKam, obUsel, obKotel, obCTP, obPNS, obReservuar, obZad,
        obRegul, obShaiba, obPeremuchka, obSchetchik, obPozhGidr};
    return kSafe.Contains(kind) && scale > 0 && scale <= kMaxScale && Bands() > 1;
}

// One kind's list painted band by band: a task per band, each after the same band of the kind
// before (a band's pixels are its own, so the bands of one kind need not wait for the others of
// the kind before).
struct TBandPainter::TJob
{
    const TSchemArrayAccess* Arr;
    TPainterState State;
    TPaintView View;
    float Scale;
    // How far above and below its filed rectangle an object's painting may reach, in pixels.
    int ReachUp;
    int ReachDown;
    uchar* Bits;
    QSize Size;
    qsizetype Stride;
    QImage::Format Format;
    qreal Ratio;
    std::vector<QRect> Bands;
    std::vector<int> Indexes;
    std::vector<char> InView;
    std::vector<TFiledRows> Rows;
    // Released once for each band painted.
    std::unique_ptr<QSemaphore[]> Painted;
    std::shared_ptr<TJob> Before;

    void PaintBand(std::size_t b);
};

void TBandPainter::TJob::PaintBand(std::size_t b)
{
    const QRect band = Bands[b];
    if (Before)
        Before->Painted[b].acquire();
    // The band's share of the list: an object known to be in view where its rectangle with the
    // reach of its painting can meet the band's rows (tested on whole scheme units, a unit or two
    // wide of the mark); any other wherever it is.
    const double s = Scale;
    const int vert = View.VertPos();
    const double lowest = std::floor((band.top() + vert - ReachDown - 1) / s) - 1;
    const double highest = std::ceil((band.bottom() + 1 + vert + ReachUp + 1) / s) + 1;
    const int bottomMin = int(std::clamp(lowest, double(INT_MIN), double(INT_MAX)));
    const int topMax = int(std::clamp(highest, double(INT_MIN), double(INT_MAX)));
    std::vector<int> listed;
    std::vector<char> known;
    listed.reserve(Indexes.size() / Bands.size() * 2);
    known.reserve(listed.capacity());
    for (std::size_t k = 0; k < Indexes.size(); ++k) {
        if (InView[k] && (Rows[k].Bottom < bottomMin || Rows[k].Top > topMax))
            continue;
        listed.push_back(Indexes[k]);
        known.push_back(InView[k]);
    }
    // A picture over the same pixels, the whole of it, so that the painter cuts shapes at its
    // edges as the caller's does; its clip keeps it to the band.
    QImage over(Bits, Size.width(), Size.height(), Stride, Format);
    over.setDevicePixelRatio(Ratio);
    {
        QPainter p(&over);
        State.Apply(p);
        p.setClipRect(band);
        TPaintRun run(p);
        TPaintView view = View;
        Arr->PaintListed(view, p, Scale, listed, known);
    }
    Painted[b].release();
}

TBandPainter::~TBandPainter()
{
    Wait();
}

void TBandPainter::Wait()
{
    if (fRunning > 0)
        fDone.acquire(std::exchange(fRunning, 0));
    fLast.reset();
}

bool TBandPainter::Start(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, QPainter& cnv, float scale,
    std::vector<int>& indexes, std::vector<char>& inView, std::vector<TFiledRows>& rows)
{
    const std::size_t n = indexes.size();
    // A short list follows the bands under way rather than wait for them all.
    if (!BandsMayPaint(kind, scale) || (n < gMinimum && !fLast) || inView.size() != n || rows.size() != n)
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
    if (clip.isEmpty())
        return true;

    const int count = std::min(Bands(), clip.height());
    std::vector<QRect> bands;
    for (int b = 0; b < count; ++b) {
        const int y0 = clip.top() + int(qint64(clip.height()) * b / count);
        const int y1 = clip.top() + int(qint64(clip.height()) * (b + 1) / count);
        bands.push_back(QRect(clip.left(), y0, clip.width(), y1 - y0));
    }
    const uchar* bits = image->constBits();
    if (fLast && (fLast->Bands != bands || fLast->Bits != bits))
        Wait();
    // Half the widest line at this zoom, and a pixel for its rounding.
    const int spread = int(std::ceil(double(TPolyPixObject::LargestTol()) * scale / 2)) + 1;
    auto job = std::make_shared<TJob>(
        TJob {&arr, TPainterState(cnv), TPaintView(scale, window.HorzPos(), window.VertPos(), window.ClipR()), scale,
            std::max(kReachUp, spread), std::max(kReachDown, spread), image->bits(), image->size(),
            image->bytesPerLine(), image->format(), image->devicePixelRatio(), std::move(bands), std::move(indexes),
            std::move(inView), std::move(rows), std::make_unique<QSemaphore[]>(std::size_t(count)), fLast});
    indexes.clear();
    inView.clear();
    rows.clear();
    ++gListsInBands;
    for (std::size_t b = 0; b < job->Bands.size(); ++b) {
        ++fRunning;
        Pool().start([this, job, b] {
            job->PaintBand(b);
            fDone.release();
        });
    }
    fLast = std::move(job);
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
