#include "platform/cad/CadDrawing.h"

#include "platform/cad/DxfReader.h"
#include "platform/cad/HpglReader.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Files larger than this are not taken into memory.
constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;
// The grid index has at most this many cells a side; a primitive covering more cells than
// kHugeCells is kept in a list of its own and looked at on every paint.
constexpr int kMaxGrid = 256;
constexpr int kHugeCells = 256;

QRectF BoxOf(const QPolygonF& pts)
{
    if (pts.isEmpty())
        return {};
    double l = pts[0].x(), r = l, b = pts[0].y(), t = b;
    for (const QPointF& p : pts) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        b = std::min(b, p.y());
        t = std::max(t, p.y());
    }
    return QRectF(QPointF(l, b), QPointF(r, t));
}

// The box of an arc: its ends and, where the sweep passes them, the angles at which x or y is
// at its least or most (c + u cos t + v sin t is extreme in x where tan t = v.x / u.x).
QRectF ArcBox(const TCadPrim& p)
{
    if (p.Points.size() < 3)
        return {};
    const QPointF c = p.Points[0], u = p.Points[1] - c, v = p.Points[2] - c;
    if (p.Closed) {
        const double w = std::hypot(u.x(), v.x()), h = std::hypot(u.y(), v.y());
        return QRectF(c.x() - w, c.y() - h, 2 * w, 2 * h);
    }
    auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
    double from = p.ArcStart, sweep = p.ArcSweep;
    if (sweep < 0) {
        from += sweep;
        sweep = -sweep;
    }
    QPolygonF pts {at(from), at(from + sweep)};
    for (const double t0 : {std::atan2(v.x(), u.x()), std::atan2(v.y(), u.y())})
        for (const double t : {t0, t0 + M_PI}) {
            double past = std::fmod(t - from, 2 * M_PI);
            if (past < 0)
                past += 2 * M_PI;
            if (past <= sweep)
                pts << at(t);
        }
    return BoxOf(pts);
}

bool Finite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

constexpr std::size_t kBlockOverhead = TCadBudget::kBlockOverhead;

std::size_t StringBytes(const QString& s)
{
    return s.isEmpty() ? 0 : std::size_t(s.capacity()) * sizeof(QChar) + kBlockOverhead;
}

QString Megabytes(std::size_t bytes)
{
    return QString::number(bytes >> 20);
}

} // namespace

void TCadBudget::Take(std::size_t bytes, std::size_t steps)
{
    // Refused before it is counted (and before the caller allocates): what is held stays
    // within the bound.
    if (bytes > MaxBytes - std::min(Bytes, MaxBytes))
        throw TCadRefusal {
            QStringLiteral("чертёж слишком велик: его элементы заняли бы более %1 МБ памяти").arg(Megabytes(MaxBytes))};
    if (steps > MaxSteps - std::min(Steps, MaxSteps))
        throw TCadRefusal {QStringLiteral("чертёж слишком сложен: его вставки блоков разворачиваются более чем в %1 "
                                          "шагов")
                               .arg(MaxSteps)};
    Bytes += bytes;
    Steps += steps;
    PeakBytes = std::max(PeakBytes, Bytes);
}

void TCadBudget::FitToFile(std::size_t fileBytes)
{
    const std::size_t most = fileBytes > kMaxBytes / kBytesPerFileByte ? kMaxBytes : fileBytes * kBytesPerFileByte;
    MaxBytes = std::min(MaxBytes, std::max(kMinBytes, most));
}

void TCadBudget::CheckPrims(std::size_t prims)
{
    if (prims >= kMaxPrims)
        throw TCadRefusal {QStringLiteral("в чертеже более %1 элементов").arg(kMaxPrims)};
}

std::size_t TCadBudget::BytesOf(const QPolygonF& points)
{
    return points.isEmpty() ? 0 : std::size_t(points.capacity()) * sizeof(QPointF) + kBlockOverhead;
}

std::size_t TCadBudget::BytesOf(const TCadPrim& p)
{
    std::size_t bytes = BytesOf(p.Points) + StringBytes(p.Text) + StringBytes(p.XData);
    if (!p.Loops.isEmpty()) {
        bytes += std::size_t(p.Loops.capacity()) * sizeof(QPolygonF) + kBlockOverhead;
        for (const QPolygonF& l : p.Loops)
            bytes += BytesOf(l);
    }
    return bytes;
}

std::size_t TCadDrawing::MemoryBytes() const
{
    std::size_t bytes = TCadBudget::BytesOf(Prims);
    for (const TCadPrim& p : Prims)
        bytes += TCadBudget::BytesOf(p);
    bytes += fCells.capacity() * sizeof(std::vector<int>) + fHuge.capacity() * sizeof(int) +
        fStamp.capacity() * sizeof(unsigned);
    for (const std::vector<int>& c : fCells)
        bytes += c.capacity() * sizeof(int);
    return bytes;
}

void TCadDrawing::Drop()
{
    std::deque<TCadPrim>().swap(Prims);
    Finish();
}

void AppendArcPoints(QPolygonF& out, QPointF c, QPointF u, QPointF v, double a, double sweep, int n, bool withStart)
{
    n = std::max(1, n);
    out.reserve(out.size() + n + 1);
    const double step = sweep / n, cs = std::cos(step), ss = std::sin(step);
    double co = std::cos(a), si = std::sin(a); // at the angle reached
    for (int i = 0; i <= n; ++i) {
        if (i > 0) {
            const double next = co * cs - si * ss;
            si = co * ss + si * cs;
            co = next;
        }
        if (i > 0 || withStart)
            out << c + u * co + v * si;
    }
}

void AppendArcPoints(
    QPolygonF& out, QPointF c, double rx, double ry, double rot, double a, double sweep, int n, bool withStart)
{
    const double cr = std::cos(rot), sr = std::sin(rot);
    AppendArcPoints(out, c, QPointF(rx * cr, rx * sr), QPointF(-ry * sr, ry * cr), a, sweep, n, withStart);
}

int ArcSteps(double sweep)
{
    return std::clamp(int(std::ceil(std::abs(sweep) / (M_PI / 36))), 1, 72);
}

void TCadPrim::SetArc(QPointF c, double rx, double ry, double rot, double a, double sweep)
{
    Kind = pkArc;
    const double cr = std::cos(rot), sr = std::sin(rot);
    Points = QPolygonF {c, c + QPointF(rx * cr, rx * sr), c + QPointF(-ry * sr, ry * cr)};
    ArcStart = a;
    ArcSweep = std::clamp(sweep, -2 * M_PI, 2 * M_PI);
    Closed = std::abs(ArcSweep) >= 2 * M_PI;
}

QPolygonF TCadPrim::Outline() const
{
    if (Kind != pkArc || Points.size() < 3)
        return Points;
    QPolygonF out;
    AppendArcPoints(
        out, Points[0], Points[1] - Points[0], Points[2] - Points[0], ArcStart, ArcSweep, ArcSteps(ArcSweep));
    return out;
}

TCadDrawing::TCadDrawing() = default;
TCadDrawing::~TCadDrawing()
{
    // The primitives are small heap blocks that the allocator keeps for reuse once freed: after
    // a large drawing (or one refused at its bound) they go back to the system at once.
    const bool large = Budget.PeakBytes > (std::size_t(16) << 20);
    std::deque<TCadPrim>().swap(Prims);
#if defined(__GLIBC__)
    if (large)
        malloc_trim(0);
#endif
}

int TCadDrawing::LayerIndex(const QString& name)
{
    // Found by a map, not by a walk over the layers: a file may name a new layer at every
    // entity, and a reader asks at every one.
    if (fLayerIndex.size() != Layers.size()) {
        fLayerIndex.clear();
        for (size_t i = 0; i < Layers.size(); ++i)
            fLayerIndex.try_emplace(Layers[i].Name.toCaseFolded(), int(i));
    }
    const auto [at, made] = fLayerIndex.try_emplace(name.toCaseFolded(), int(Layers.size()));
    if (made) {
        TCadLayer l;
        l.Name = name;
        l.Color = Qt::black;
        Layers.push_back(l);
    }
    return at->second;
}

void TCadDrawing::Finish()
{
    // Boxes; a primitive with a coordinate that is not a number is left out. The list is
    // compacted in place: a second list would double what a large drawing takes.
    std::size_t kept = 0;
    for (TCadPrim& p : Prims) {
        if (p.Kind == TCadPrim::pkText) {
            if (p.Points.isEmpty())
                continue;
            // Without the font's measures a text is taken as 0.6 of its height per character.
            const double w = 0.6 * p.Height * std::max<qsizetype>(1, p.Text.size());
            const double a = p.Angle * M_PI / 180.0;
            const QPointF o = p.Points[0];
            const QPointF dx(std::cos(a) * w, std::sin(a) * w), dy(-std::sin(a) * p.Height, std::cos(a) * p.Height);
            p.Box = BoxOf(QPolygonF {o, o + dx, o + dy, o + dx + dy});
        } else if (p.Kind == TCadPrim::pkFill) {
            QPolygonF all;
            for (const QPolygonF& l : p.Loops)
                all += l;
            p.Box = BoxOf(all);
        } else if (p.Kind == TCadPrim::pkArc) {
            p.Box = ArcBox(p);
        } else {
            p.Box = BoxOf(p.Points);
        }
        if (!Finite(p.Box) || (p.Kind != TCadPrim::pkText && p.Points.isEmpty() && p.Loops.isEmpty()))
            continue;
        if (&Prims[kept] != &p)
            Prims[kept] = std::move(p);
        ++kept;
    }
    Prims.erase(Prims.begin() + std::ptrdiff_t(kept), Prims.end());

    if (fSvg)
        return;
    fExtents = fGeometry = TCadExtents {0, -1, -1, 0};
    auto grow = [](TCadExtents& e, const QRectF& b) {
        if (e.IsEmpty()) {
            e = {b.left(), b.bottom(), b.right(), b.top()};
            return;
        }
        e.Left = std::min(e.Left, b.left());
        e.Right = std::max(e.Right, b.right());
        e.Bottom = std::min(e.Bottom, b.top());
        e.Top = std::max(e.Top, b.bottom());
    };
    for (const TCadPrim& p : Prims) {
        grow(fExtents, p.Box);
        if (p.Kind != TCadPrim::pkText)
            grow(fGeometry, p.Box);
    }

    // The grid index over the extents.
    fCells.clear();
    fHuge.clear();
    fStamp.assign(Prims.size(), 0);
    fStampNow = 0;
    if (Prims.empty() || fExtents.IsEmpty()) {
        fCols = fRows = 0;
        return;
    }
    // The index is paid from what the reading left of the budget: each primitive's share (its
    // stamp and one entry, here or in the list of its own) was counted as it was read; the
    // cells and the further entries of a primitive over several cells only while the budget
    // lasts, past it the primitive joins the list of its own.
    std::size_t left = Budget.MaxBytes - std::min(Budget.Bytes, Budget.MaxBytes);
    constexpr std::size_t kCellBytes = sizeof(std::vector<int>) + 32;
    int side = std::clamp(int(std::sqrt(double(Prims.size()) / 4.0)), 1, kMaxGrid);
    while (side > 1 && std::size_t(side) * std::size_t(side) * kCellBytes > left / 2)
        side /= 2;
    const std::size_t grid = std::min(left, std::size_t(side) * std::size_t(side) * kCellBytes);
    left -= grid;
    Budget.Bytes += grid;
    fCols = fRows = side;
    fCellW = std::max(fExtents.Width() / fCols, 1e-9);
    fCellH = std::max(fExtents.Height() / fRows, 1e-9);
    fCells.assign(size_t(fCols) * size_t(fRows), {});
    for (size_t i = 0; i < Prims.size(); ++i) {
        const QRectF& b = Prims[i].Box;
        const int c0 = std::clamp(int((b.left() - fExtents.Left) / fCellW), 0, fCols - 1);
        const int c1 = std::clamp(int((b.right() - fExtents.Left) / fCellW), 0, fCols - 1);
        const int r0 = std::clamp(int((b.top() - fExtents.Bottom) / fCellH), 0, fRows - 1);
        const int r1 = std::clamp(int((b.bottom() - fExtents.Bottom) / fCellH), 0, fRows - 1);
        const int cells = (c1 - c0 + 1) * (r1 - r0 + 1);
        // Each entry at twice its size: the cells' lists grow by doubling.
        const std::size_t further = std::size_t(cells - 1) * 2 * sizeof(int);
        if (cells > kHugeCells || further > left) {
            fHuge.push_back(int(i));
            continue;
        }
        left -= further;
        Budget.Bytes += further;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                fCells[size_t(r) * size_t(fCols) + size_t(c)].push_back(int(i));
    }
    Budget.PeakBytes = std::max(Budget.PeakBytes, Budget.Bytes);
}

std::vector<int> TCadDrawing::PrimsIn(const QRectF& box) const
{
    return PrimsIn(TCadExtents {box.left(), box.bottom(), box.right(), box.top()});
}

std::vector<int> TCadDrawing::PrimsIn(const TCadExtents& r) const
{
    std::vector<int> out;
    if (fCols == 0)
        return out;
    if (++fStampNow == 0) {
        std::fill(fStamp.begin(), fStamp.end(), 0);
        fStampNow = 1;
    }
    // q's top() is the smaller y, as in the boxes.
    struct
    {
        double l, t, r, b;
        double left() const { return l; }
        double top() const { return t; }
        double right() const { return r; }
        double bottom() const { return b; }
    } const q {
        std::min(r.Left, r.Right), std::min(r.Bottom, r.Top), std::max(r.Left, r.Right), std::max(r.Bottom, r.Top)};
    auto take = [&](int i) {
        if (fStamp[size_t(i)] == fStampNow)
            return;
        fStamp[size_t(i)] = fStampNow;
        // Closed comparisons: a horizontal or vertical line has a box without area.
        const QRectF& b = Prims[size_t(i)].Box;
        if (b.right() >= q.left() && b.left() <= q.right() && b.bottom() >= q.top() && b.top() <= q.bottom())
            out.push_back(i);
    };
    for (int i : fHuge)
        take(i);
    if (q.right() >= fExtents.Left && q.left() <= fExtents.Right && q.bottom() >= fExtents.Bottom &&
        q.top() <= fExtents.Top) {
        // Clamped before the conversion: a query far beyond a drawing without width or height
        // (cells of 1e-9 units) is more cells away than an int holds.
        auto cell = [](double v, int n) { return int(std::clamp(v, 0.0, double(n - 1))); };
        const int c0 = cell((q.left() - fExtents.Left) / fCellW, fCols);
        const int c1 = cell((q.right() - fExtents.Left) / fCellW, fCols);
        const int r0 = cell((q.top() - fExtents.Bottom) / fCellH, fRows);
        const int r1 = cell((q.bottom() - fExtents.Bottom) / fCellH, fRows);
        for (int rr = r0; rr <= r1; ++rr)
            for (int c = c0; c <= c1; ++c)
                for (int i : fCells[size_t(rr) * size_t(fCols) + size_t(c)])
                    take(i);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool TCadDrawing::SetSvg(const QByteArray& data)
{
    auto r = std::make_unique<QSvgRenderer>(data);
    if (!r->isValid())
        return false;
    QRectF vb = r->viewBoxF();
    if (vb.isEmpty())
        vb = QRectF(QPointF(0, 0), QSizeF(r->defaultSize()));
    if (vb.isEmpty())
        return false;
    fSvg = std::move(r);
    Prims.clear();
    // SVG y grows downwards; drawing units here grow upwards, so y is turned round.
    fExtents = fGeometry = {vb.left(), -vb.top(), vb.right(), -vb.bottom()};
    return true;
}

void TCadDrawing::Draw(QPainter& p, const TCadExtents& Source, const QRectF& Dest, const QColor& background) const
{
    if (Dest.isEmpty() || Source.Width() <= 0 || Source.Height() <= 0)
        return;
    const double kx = Dest.width() / Source.Width();
    const double ky = Dest.height() / Source.Height();
    p.save();
    p.setClipRect(Dest, Qt::IntersectClip);
    if (fSvg) {
        // The whole document laid out at this scale; the clip keeps the part asked for.
        const QRectF whole(Dest.left() + (fExtents.Left - Source.Left) * kx,
            Dest.top() + (Source.Top - fExtents.Top) * ky, fExtents.Width() * kx, fExtents.Height() * ky);
        fSvg->render(&p, whole);
        p.restore();
        return;
    }
    const QTransform toPix(kx, 0, 0, -ky, Dest.left() - Source.Left * kx, Dest.top() + Source.Top * ky);
    p.setRenderHint(QPainter::Antialiasing, false);
    const std::vector<int> list = PrimsIn(Source);
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    for (int i : list) {
        const TCadPrim& pr = Prims[size_t(i)];
        const TCadLayer* layer =
            pr.Layer >= 0 && size_t(pr.Layer) < Layers.size() ? &Layers[size_t(pr.Layer)] : nullptr;
        if (layer && (!layer->Visible || layer->Frozen))
            continue;
        const QColor color = ShownColor(pr.Color.isValid() ? pr.Color
                : layer                                    ? layer->Color
                                                           : QColor(Qt::black),
            background);
        switch (pr.Kind) {
        case TCadPrim::pkLine: {
            pen.setColor(color);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QPolygonF px = toPix.map(pr.Points);
            if (pr.Closed)
                p.drawPolygon(px);
            else
                p.drawPolyline(px);
            break;
        }
        case TCadPrim::pkArc: {
            if (pr.Points.size() < 3)
                break;
            pen.setColor(color);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // As many steps as keep each chord within a quarter of a pixel of the curve.
            const QPointF c = toPix.map(pr.Points[0]), u = toPix.map(pr.Points[1]) - c, v = toPix.map(pr.Points[2]) - c;
            const double r = std::max(std::hypot(u.x(), u.y()), std::hypot(v.x(), v.y()));
            const double chord = r > 0.25 ? 2 * std::acos(std::max(-1.0, 1 - 0.25 / r)) : M_PI / 2;
            const int steps = std::clamp(int(std::ceil(std::abs(pr.ArcSweep) / chord)), 4, 1440);
            QPolygonF px;
            AppendArcPoints(px, c, u, v, pr.ArcStart, pr.ArcSweep, steps);
            if (pr.Closed)
                p.drawPolygon(px);
            else
                p.drawPolyline(px);
            break;
        }
        case TCadPrim::pkFill: {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (const QPolygonF& l : pr.Loops)
                path.addPolygon(toPix.map(l));
            p.fillPath(path, color);
            break;
        }
        case TCadPrim::pkText: {
            const double h = pr.Height * ky;
            if (h < 2 || h > 100000)
                break; // too small to read, or a mistake of the file
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(std::max(1, int(std::lround(h))));
            p.setFont(f);
            p.setPen(color);
            p.save();
            p.translate(toPix.map(pr.Points[0]));
            p.rotate(-pr.Angle);
            p.drawText(QPointF(0, 0), pr.Text);
            p.restore();
            break;
        }
        }
    }
    p.restore();
}

QColor TCadDrawing::IndexColor(int index)
{
    static const QRgb base[10] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 0), qRgb(0, 255, 255),
        qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192)};
    index = std::abs(index);
    if (index >= 1 && index <= 9)
        return QColor(base[index]);
    if (index >= 250 && index <= 255) {
        // Six greys from 51 to white.
        const int g = 51 + int(std::lround((index - 250) * 40.8));
        return QColor(g, g, g);
    }
    if (index >= 10 && index <= 249) {
        // Hue in steps of 15 degrees; within a hue, five brightnesses, each full and pale.
        const int hue = ((index / 10) - 1) * 15;
        const int step = index % 10;
        static const double value[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
        const double v = value[step / 2];
        const double s = (step % 2) ? 0.5 : 1.0;
        return QColor::fromHsvF(hue / 360.0, s, v);
    }
    return QColor(Qt::black);
}

QColor TCadDrawing::ShownColor(const QColor& c, const QColor& background)
{
    // Near-white: every component within a tenth of white. Light: the background is nearer
    // white than black.
    constexpr int kNearWhite = 230;
    const bool nearWhite = c.red() >= kNearWhite && c.green() >= kNearWhite && c.blue() >= kNearWhite;
    if (nearWhite && background.lightness() >= 128)
        return QColor(Qt::black);
    return c;
}

TCadFormat CadFormatOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("dxf"))
        return TCadFormat::Dxf;
    if (ext == QLatin1String("dwg"))
        return TCadFormat::Dwg;
    static const char* const hpgl[] = {
        "plt", "hgl", "rtl", "hg", "plo", "hp", "hp1", "hp2", "hpg", "hpgl", "hpgl2", "gl2", "prn", "spl"};
    for (const char* e : hpgl)
        if (ext == QLatin1String(e))
            return TCadFormat::Hpgl;
    if (ext == QLatin1String("svg"))
        return TCadFormat::Svg;
    if (ext == QLatin1String("cgm"))
        return TCadFormat::Cgm;
    return TCadFormat::None;
}

bool ReadCadFile(const QString& path, TCadDrawing& drawing, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        return fail(QStringLiteral("нет такого файла"));
    const TCadFormat format = CadFormatOf(path);
    if (format != TCadFormat::Dxf && format != TCadFormat::Hpgl && format != TCadFormat::Svg)
        return fail(QStringLiteral("формат файла не читается"));
    if (fi.size() > kMaxFileSize)
        return fail(QStringLiteral("файл слишком велик"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    const QByteArray data = f.readAll();
    switch (format) {
    case TCadFormat::Dxf:
        return ReadDxf(data, drawing, error);
    case TCadFormat::Hpgl:
        return ReadHpgl(data, drawing, error);
    case TCadFormat::Svg:
        if (!drawing.SetSvg(data))
            return fail(QStringLiteral("ошибка в файле SVG"));
        return true;
    default:
        return false;
    }
}
