#include "platform/cad/DxfReader.h"

#include "platform/cad/CadDrawing.h"
#include "platform/ini/Cp1251.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QRegularExpression>
#include <QTransform>

#include <cmath>
#include <map>
#include <sstream>

namespace {

constexpr int kMaxDepth = 16;
constexpr int kMaxArray = 10'000; // rows times columns of one block reference

// Whether the drawing being read says its texts are in code page 1251 ($DWGCODEPAGE).
bool gCp1251 = false;

// Whether the header names code page 1251 as the drawing's.
bool SaysCp1251(const QByteArray& data)
{
    const qsizetype at = data.indexOf("$DWGCODEPAGE");
    return at >= 0 && data.mid(at, 64).toUpper().contains("ANSI_1251");
}

// Strings of the file: UTF-8 (drawings from 2007 on), else one byte a character in the
// drawing's code page (1251 where it says so, else Latin-1); characters outside the file's
// code page are written "\U+XXXX".
QString Str(const std::string& s)
{
    const QByteArray bytes(s.data(), qsizetype(s.size()));
    QString t = QString::fromUtf8(bytes);
    if (t.contains(QChar::ReplacementCharacter))
        t = gCp1251 ? DecodeWindows1251(bytes) : QString::fromLatin1(bytes);
    if (!t.contains(QLatin1String("\\U+")))
        return t;
    static const QRegularExpression esc(QStringLiteral("\\\\U\\+([0-9A-Fa-f]{4})"));
    QString out;
    qsizetype at = 0;
    for (auto it = esc.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        out += t.mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + t.mid(at);
}

// Points of an arc from a to b (radians, counter-clockwise) around c; about 5 degrees a step.
void AppendArc(QPolygonF& out, QPointF c, double rx, double ry, double rot, double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(rx) || !std::isfinite(ry))
        return;
    // The sweep from a to b counter-clockwise, at most a full turn. Taken by remainder, not by
    // adding turns: angles far apart (a file may hold any number) would never meet.
    double sweep = b - a;
    if (!std::isfinite(sweep))
        return;
    if (sweep < 0) {
        sweep = std::fmod(sweep, 2 * M_PI);
        if (sweep < 0)
            sweep += 2 * M_PI;
    }
    sweep = std::min(sweep, 2 * M_PI);
    const int n = std::clamp(int(std::ceil(sweep / (M_PI / 36))), 1, 72);
    const double cr = std::cos(rot), sr = std::sin(rot);
    for (int i = 0; i <= n; ++i) {
        const double t = a + sweep * i / n;
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        out << QPointF(c.x() + x * cr - y * sr, c.y() + x * sr + y * cr);
    }
}

// The arc of a polyline segment with a bulge from p to q (bulge = tan of a quarter of the angle).
void AppendBulge(QPolygonF& out, QPointF p, QPointF q, double bulge)
{
    const double theta = 4 * std::atan(bulge);
    const double chord = std::hypot(q.x() - p.x(), q.y() - p.y());
    if (chord <= 0 || std::abs(bulge) < 1e-9 || !std::isfinite(theta)) {
        out << q;
        return;
    }
    const double r = chord / (2 * std::sin(std::abs(theta) / 2));
    const QPointF mid = (p + q) / 2;
    const double d = r * std::cos(std::abs(theta) / 2); // centre from the chord's middle
    const QPointF dir((q.x() - p.x()) / chord, (q.y() - p.y()) / chord);
    const QPointF left(-dir.y(), dir.x());
    const QPointF c = mid + left * (bulge > 0 ? d : -d);
    const double a0 = std::atan2(p.y() - c.y(), p.x() - c.x());
    const int n = std::clamp(int(std::ceil(std::abs(theta) / (M_PI / 36))), 1, 72);
    for (int i = 1; i <= n; ++i) {
        const double t = a0 + theta * i / n;
        out << QPointF(c.x() + r * std::cos(t), c.y() + r * std::sin(t));
    }
}

struct TInsert
{
    std::string Block;
    QPointF At;
    double Sx = 1, Sy = 1, Angle = 0;
    int Cols = 1, Rows = 1;
    double ColSp = 0, RowSp = 0;
    int Layer = 0;
    QColor Color;
};

struct TItem
{
    bool IsInsert = false;
    TCadPrim Prim;
    TInsert Insert;
};

struct TBlock
{
    QPointF Base;
    std::vector<TItem> Items;
};

class TBuilder : public DL_CreationAdapter
{
public:
    explicit TBuilder(TCadDrawing& d) : D(d) {}

    void addLayer(const DL_LayerData& data) override
    {
        const int i = D.LayerIndex(Str(data.name));
        TCadLayer& l = D.Layers[size_t(i)];
        const int color = attributes.getColor();
        const int c24 = attributes.getColor24();
        l.Color = c24 >= 0 ? QColor(QRgb(c24)) : TCadDrawing::IndexColor(color);
        l.Visible = color >= 0 && !data.off;
        l.Frozen = (data.flags & 1) != 0;
    }

    void addBlock(const DL_BlockData& data) override
    {
        Flush();
        fBlock = &fBlocks[Key(data.name)];
        fBlock->Base = QPointF(data.bpx, data.bpy);
        fBlock->Items.clear();
    }
    void endBlock() override
    {
        Flush();
        fBlock = nullptr;
    }

    void addPoint(const DL_PointData&) override { Flush(); }

    void addLine(const DL_LineData& d) override
    {
        TCadPrim p = Start(TCadPrim::pkLine);
        p.Points << QPointF(d.x1, d.y1) << QPointF(d.x2, d.y2);
        Add(std::move(p));
    }
    void addArc(const DL_ArcData& d) override
    {
        TCadPrim p = Start(TCadPrim::pkLine);
        AppendArc(p.Points, QPointF(d.cx, d.cy), d.radius, d.radius, 0, d.angle1 * M_PI / 180, d.angle2 * M_PI / 180);
        Add(std::move(p));
    }
    void addCircle(const DL_CircleData& d) override
    {
        TCadPrim p = Start(TCadPrim::pkLine);
        AppendArc(p.Points, QPointF(d.cx, d.cy), d.radius, d.radius, 0, 0, 2 * M_PI);
        p.Closed = true;
        Add(std::move(p));
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        TCadPrim p = Start(TCadPrim::pkLine);
        const double rx = std::hypot(d.mx, d.my);
        AppendArc(p.Points, QPointF(d.cx, d.cy), rx, rx * d.ratio, std::atan2(d.my, d.mx), d.angle1, d.angle2);
        Add(std::move(p));
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        Flush();
        fPoly = Start(TCadPrim::pkLine);
        fPoly.Closed = (d.flags & 1) != 0;
        fInPoly = true;
        fBulge = 0;
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!fInPoly)
            return;
        const QPointF q(d.x, d.y);
        if (fPoly.Points.isEmpty())
            fPoly.Points << q;
        else
            AppendBulge(fPoly.Points, fPoly.Points.back(), q, fBulge);
        fBulge = d.bulge;
    }
    void endSequence() override { Flush(); }

    void addSpline(const DL_SplineData&) override
    {
        Flush();
        fSpline = Start(TCadPrim::pkLine);
        fInSpline = true;
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        if (fInSpline)
            fSpline.Points << QPointF(d.x, d.y);
    }

    void addInsert(const DL_InsertData& d) override
    {
        Flush();
        TItem it;
        it.IsInsert = true;
        it.Insert.Block = Key(d.name);
        it.Insert.At = QPointF(d.ipx, d.ipy);
        it.Insert.Sx = d.sx;
        it.Insert.Sy = d.sy;
        it.Insert.Angle = d.angle;
        it.Insert.Cols = std::max(1, d.cols);
        it.Insert.Rows = std::max(1, d.rows);
        it.Insert.ColSp = d.colSp;
        it.Insert.RowSp = d.rowSp;
        const TCadPrim p = Start(TCadPrim::pkLine);
        it.Insert.Layer = p.Layer;
        it.Insert.Color = p.Color;
        Target().push_back(std::move(it));
        fXData.clear();
    }

    void addTrace(const DL_TraceData& d) override { Quad(d.x, d.y); }
    void addSolid(const DL_SolidData& d) override { Quad(d.x, d.y); }
    void add3dFace(const DL_3dFaceData& d) override
    {
        TCadPrim p = Start(TCadPrim::pkLine);
        for (int i = 0; i < 4; ++i)
            p.Points << QPointF(d.x[i], d.y[i]);
        p.Closed = true;
        Add(std::move(p));
    }

    void addText(const DL_TextData& d) override
    {
        // Justified texts are placed by their alignment point.
        const bool aligned = d.hJustification != 0 || d.vJustification != 0;
        AddText(Str(d.text), aligned ? QPointF(d.apx, d.apy) : QPointF(d.ipx, d.ipy), d.height, d.angle * 180 / M_PI);
    }
    void addAttribute(const DL_AttributeData& d) override { addText(d); }
    void addMText(const DL_MTextData& d) override
    {
        QString t = fMTextChunks + Str(d.text);
        fMTextChunks.clear();
        // Paragraph breaks start a new line; formatting codes and groups are dropped.
        t.replace(QLatin1String("\\P"), QLatin1String("\n"));
        static const QRegularExpression codes(QStringLiteral("\\\\[ACcFfHhQTWp][^;]*;|\\\\[LlOoKkNn]|[{}]"));
        t.remove(codes);
        // The first line stands at the top of the text's frame.
        const QString first = t.section(QLatin1Char('\n'), 0, 0);
        AddText(first, QPointF(d.ipx, d.ipy - d.height), d.height, d.angle * 180 / M_PI);
    }
    void addMTextChunk(const std::string& text) override { fMTextChunks += Str(text); }

    void addHatch(const DL_HatchData&) override
    {
        Flush();
        fFill = Start(TCadPrim::pkFill);
        fInFill = true;
    }
    void addHatchLoop(const DL_HatchLoopData&) override
    {
        if (fInFill)
            fFill.Loops.append(QPolygonF());
    }
    void addHatchEdge(const DL_HatchEdgeData& e) override
    {
        if (!fInFill || fFill.Loops.isEmpty())
            return;
        QPolygonF& l = fFill.Loops.back();
        switch (e.type) {
        case 1:
            if (l.isEmpty() || l.back() != QPointF(e.x1, e.y1))
                l << QPointF(e.x1, e.y1);
            l << QPointF(e.x2, e.y2);
            break;
        case 2:
            if (e.ccw)
                AppendArc(l, QPointF(e.cx, e.cy), e.radius, e.radius, 0, e.angle1, e.angle2);
            else
                AppendArc(l, QPointF(e.cx, e.cy), e.radius, e.radius, 0, -e.angle1, -e.angle2);
            break;
        case 3: {
            const double rx = std::hypot(e.mx, e.my);
            AppendArc(l, QPointF(e.cx, e.cy), rx, rx * e.ratio, std::atan2(e.my, e.mx), e.angle1, e.angle2);
            break;
        }
        case 4:
            for (const auto& c : e.controlPoints)
                if (c.size() >= 2)
                    l << QPointF(c[0], c[1]);
            break;
        default:
            // Polyline boundaries come as vertices.
            for (const auto& v : e.vertices)
                if (v.size() >= 2)
                    l << QPointF(v[0], v[1]);
            break;
        }
    }

    void addXDataApp(const std::string&) override {}
    void addXDataString(int code, const std::string& value) override
    {
        if (code == 1000 && fXData.isEmpty())
            fXData = Str(value);
    }

    void endEntity() override
    {
        // Polylines end with their sequence (or the next entity); hatches and splines here.
        if (fInFill || fInSpline)
            Flush();
    }

    // Expands the block references of the model space into D.Prims.
    void Finish()
    {
        Flush();
        Emit(fModel, QTransform(), 0, -1, QColor());
    }

private:
    static std::string Key(const std::string& name) { return Str(name).toUpper().toStdString(); }

    std::vector<TItem>& Target() { return fBlock ? fBlock->Items : fModel; }

    TCadPrim Start(TCadPrim::TKind kind)
    {
        TCadPrim p;
        p.Kind = kind;
        p.Layer = D.LayerIndex(Str(attributes.getLayer()));
        const int c24 = attributes.getColor24();
        const int color = attributes.getColor();
        if (c24 >= 0)
            p.Color = QColor(QRgb(c24));
        else if (color == 0)
            p.Color = QColor(); // by block: taken from the reference
        else if (color >= 1 && color <= 255)
            p.Color = TCadDrawing::IndexColor(color);
        p.TopLevel = fBlock == nullptr;
        // The extended data came with the entity's own groups, before this call.
        if (p.TopLevel)
            p.XData = fXData;
        fXData.clear();
        return p;
    }

    void Add(TCadPrim p)
    {
        Flush();
        AddNow(std::move(p));
    }
    void AddNow(TCadPrim p)
    {
        TItem it;
        it.Prim = std::move(p);
        Target().push_back(std::move(it));
    }

    void AddText(const QString& text, QPointF at, double height, double angle)
    {
        if (text.trimmed().isEmpty())
            return;
        TCadPrim p = Start(TCadPrim::pkText);
        p.Text = text;
        p.Points << at;
        p.Height = height;
        p.Angle = angle;
        Add(std::move(p));
    }

    void Quad(const double* x, const double* y)
    {
        // Solids list their corners crosswise: 1, 2, 4, 3 go round.
        TCadPrim p = Start(TCadPrim::pkFill);
        p.Loops.append(QPolygonF {QPointF(x[0], y[0]), QPointF(x[1], y[1]), QPointF(x[3], y[3]), QPointF(x[2], y[2])});
        Add(std::move(p));
    }

    void Flush()
    {
        if (fInPoly) {
            fInPoly = false;
            if (fPoly.Closed && fPoly.Points.size() > 1)
                AppendBulge(fPoly.Points, fPoly.Points.back(), fPoly.Points.front(), fBulge);
            AddNow(std::move(fPoly));
            fPoly = TCadPrim();
        }
        if (fInSpline) {
            fInSpline = false;
            AddNow(std::move(fSpline));
            fSpline = TCadPrim();
        }
        if (fInFill) {
            fInFill = false;
            AddNow(std::move(fFill));
            fFill = TCadPrim();
        }
    }

    // What a primitive takes in memory, about: its record, points and texts.
    static std::size_t PrimBytes(const TCadPrim& p)
    {
        qsizetype points = p.Points.size();
        for (const QPolygonF& l : p.Loops)
            points += l.size();
        return sizeof(TCadPrim) + std::size_t(points) * sizeof(QPointF) +
            std::size_t(p.Text.size() + p.XData.size()) * sizeof(QChar);
    }

    // Puts the items into D.Prims through the transform t; entities of layer "0" and colour
    // "by block" inside a block take the reference's layer and colour.
    void Emit(const std::vector<TItem>& items, const QTransform& t, int depth, int refLayer, const QColor& refColor)
    {
        if (depth > kMaxDepth)
            return;
        const int zero = refLayer >= 0 ? D.LayerIndex(QStringLiteral("0")) : -1;
        for (const TItem& it : items) {
            if (D.Prims.size() >= TCadDrawing::kMaxPrims || fFull)
                return;
            if (!it.IsInsert) {
                const std::size_t bytes = PrimBytes(it.Prim);
                if (fBytes + bytes > kDxfMaxBytes) {
                    fFull = true;
                    return;
                }
                fBytes += bytes;
                TCadPrim p = it.Prim;
                if (refLayer >= 0 && p.Layer == zero)
                    p.Layer = refLayer;
                if (!p.Color.isValid() && refColor.isValid())
                    p.Color = refColor;
                if (depth > 0) {
                    p.Points = t.map(p.Points);
                    for (QPolygonF& l : p.Loops)
                        l = t.map(l);
                    if (p.Kind == TCadPrim::pkText) {
                        const QLineF up = t.map(QLineF(QPointF(0, 0), QPointF(0, 1)));
                        const QLineF along = t.map(QLineF(
                            QPointF(0, 0), QPointF(std::cos(p.Angle * M_PI / 180), std::sin(p.Angle * M_PI / 180))));
                        p.Height *= up.length();
                        p.Angle = std::atan2(along.dy(), along.dx()) * 180 / M_PI;
                    }
                }
                D.Prims.push_back(std::move(p));
                continue;
            }
            const TInsert& ins = it.Insert;
            const auto b = fBlocks.find(ins.Block);
            if (b == fBlocks.end())
                continue;
            if (ins.Cols * ins.Rows > kMaxArray)
                continue;
            const int layer = refLayer >= 0 && ins.Layer == zero ? refLayer : ins.Layer;
            const QColor color = ins.Color.isValid() ? ins.Color : refColor;
            for (int r = 0; r < ins.Rows; ++r)
                for (int c = 0; c < ins.Cols; ++c) {
                    // Block point -> reference: move the base to the origin, scale, turn, place.
                    QTransform local;
                    local.translate(ins.At.x(), ins.At.y());
                    local.rotate(ins.Angle);
                    local.translate(c * ins.ColSp, r * ins.RowSp);
                    local.scale(ins.Sx, ins.Sy);
                    local.translate(-b->second.Base.x(), -b->second.Base.y());
                    Emit(b->second.Items, local * t, depth + 1, layer, color);
                }
        }
    }

    TCadDrawing& D;
    std::size_t fBytes = 0; // what the primitives emitted so far take
    bool fFull = false;
    std::map<std::string, TBlock> fBlocks;
    std::vector<TItem> fModel;
    TBlock* fBlock = nullptr;
    TCadPrim fPoly, fSpline, fFill;
    bool fInPoly = false, fInSpline = false, fInFill = false;
    double fBulge = 0;
    QString fXData;
    QString fMTextChunks;
};

// The text with every line cut to what the DXF library reads: a longer line leaves its stream
// failed short of the end, and it would then read on for ever.
std::string ShortLines(const QByteArray& data)
{
    constexpr qsizetype kMaxLine = DL_DXF_MAXLINE - 2; // room for a carriage return and the end
    std::string out;
    out.reserve(size_t(data.size()));
    qsizetype at = 0;
    while (at < data.size()) {
        qsizetype end = data.indexOf('\n', at);
        const bool last = end < 0;
        if (last)
            end = data.size();
        out.append(data.constData() + at, size_t(std::min(end - at, kMaxLine)));
        if (!last)
            out.push_back('\n');
        at = end + 1;
    }
    return out;
}

} // namespace

bool ReadDxf(const QByteArray& data, TCadDrawing& drawing, QString* error)
{
    // A DXF text starts with a group code; anything else is no drawing.
    const QByteArray head = data.left(64).trimmed();
    if (head.isEmpty() || !(std::isdigit(static_cast<unsigned char>(head[0])))) {
        if (error)
            *error = QStringLiteral("файл не является чертежом DXF");
        return false;
    }
    TBuilder builder(drawing);
    gCp1251 = SaysCp1251(data.left(1 << 16));
    try {
        std::istringstream in(ShortLines(data));
        DL_Dxf dxf;
        if (!dxf.in(in, &builder)) {
            if (error)
                *error = QStringLiteral("ошибка чтения чертежа DXF");
            return false;
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    builder.Finish();
    drawing.Finish();
    return true;
}
