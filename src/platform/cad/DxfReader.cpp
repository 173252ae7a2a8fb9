#include "platform/cad/DxfReader.h"

#include "platform/cad/CadDrawing.h"
#include "platform/core/TextReplace.h"
#include "platform/ini/Cp1251.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>
#include <string_view>

namespace {

constexpr int kMaxDepth = 16;
constexpr int kMaxArray = 10'000; // rows times columns of one block reference
// What a node of a map or a long name takes beside its own bytes, about.
constexpr std::size_t kNodeBytes = 64;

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
    return ReplaceMatches(t, esc,
        [](const QRegularExpressionMatch& m) { return QString(QChar(char16_t(m.captured(1).toUShort(nullptr, 16)))); });
}

// The sweep from a to b (radians) counter-clockwise, at most a full turn; not a number when
// either is not. Taken by remainder, not by adding turns: angles far apart (a file may hold any
// number) would never meet.
double SweepOf(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return NAN;
    double sweep = b - a;
    if (!std::isfinite(sweep))
        return NAN;
    if (sweep < 0) {
        sweep = std::fmod(sweep, 2 * M_PI);
        if (sweep < 0)
            sweep += 2 * M_PI;
    }
    return std::min(sweep, 2 * M_PI);
}

// Points of an arc from a to b (radians, counter-clockwise) around c; about 5 degrees a step.
void AppendArc(QPolygonF& out, QPointF c, double rx, double ry, double rot, double a, double b)
{
    const double sweep = SweepOf(a, b);
    if (!std::isfinite(sweep) || !std::isfinite(rx) || !std::isfinite(ry))
        return;
    AppendArcPoints(out, c, rx, ry, rot, a, sweep, ArcSteps(sweep));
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
    AppendArcPoints(out, c, r, r, 0, a0, theta, ArcSteps(theta), false);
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

// A primitive, or a block reference (the index of its reference, Prim left empty).
struct TItem
{
    TCadPrim Prim;
    int Insert = -1;
};

struct TBlock
{
    QPointF Base;
    std::deque<TItem> Items;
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
        const auto [at, made] = fBlocks.try_emplace(Key(data.name));
        if (made)
            B.Take(sizeof(TBlock) + at->first.capacity() + kNodeBytes);
        fBlock = &at->second;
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
        AddArc(QPointF(d.cx, d.cy), d.radius, d.radius, 0, d.angle1 * M_PI / 180, d.angle2 * M_PI / 180);
    }
    void addCircle(const DL_CircleData& d) override { AddArc(QPointF(d.cx, d.cy), d.radius, d.radius, 0, 0, 2 * M_PI); }
    void addEllipse(const DL_EllipseData& d) override
    {
        const double rx = std::hypot(d.mx, d.my);
        AddArc(QPointF(d.cx, d.cy), rx, rx * d.ratio, std::atan2(d.my, d.mx), d.angle1, d.angle2);
    }
    // An arc from a to b (radians, counter-clockwise); one that is not a number draws nothing.
    void AddArc(QPointF c, double rx, double ry, double rot, double a, double b)
    {
        TCadPrim p = Start(TCadPrim::pkArc);
        const double sweep = SweepOf(a, b);
        if (std::isfinite(sweep) && std::isfinite(rx) && std::isfinite(ry) && std::isfinite(rot))
            p.SetArc(c, rx, ry, rot, a, sweep);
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
        const qsizetype before = fPoly.Points.size();
        if (fPoly.Points.isEmpty())
            fPoly.Points << q;
        else
            AppendBulge(fPoly.Points, fPoly.Points.back(), q, fBulge);
        Grew(fPoly.Points.size() - before);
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
        if (!fInSpline)
            return;
        fSpline.Points << QPointF(d.x, d.y);
        Grew(1);
    }

    void addInsert(const DL_InsertData& d) override
    {
        Flush();
        TInsert ins;
        ins.Block = Key(d.name);
        ins.At = QPointF(d.ipx, d.ipy);
        ins.Sx = d.sx;
        ins.Sy = d.sy;
        ins.Angle = d.angle;
        ins.Cols = std::max(1, d.cols);
        ins.Rows = std::max(1, d.rows);
        ins.ColSp = d.colSp;
        ins.RowSp = d.rowSp;
        const TCadPrim p = Start(TCadPrim::pkLine);
        ins.Layer = p.Layer;
        ins.Color = p.Color;
        B.Take(ins.Block.capacity() > 15 ? ins.Block.capacity() + kNodeBytes : 0);
        B.Append(fInserts, std::move(ins));
        TItem it;
        it.Insert = int(fInserts.size()) - 1;
        B.Append(Target(), std::move(it));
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
        if (!fInFill)
            return;
        fFill.Loops.append(QPolygonF());
        Grew(2); // a loop's record is about two points
    }
    void addHatchEdge(const DL_HatchEdgeData& e) override
    {
        if (!fInFill || fFill.Loops.isEmpty())
            return;
        QPolygonF& l = fFill.Loops.back();
        const qsizetype before = l.size();
        AppendEdge(l, e);
        Grew(l.size() - before);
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

    std::deque<TItem>& Target() { return fBlock ? fBlock->Items : fModel; }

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
    // Keeps a primitive of the model or of a block, counted as it will stay: the points grown
    // one by one are trimmed to their number first.
    void AddNow(TCadPrim p)
    {
        p.Points.squeeze();
        for (QPolygonF& l : p.Loops)
            l.squeeze();
        B.Give(fPending);
        fPending = 0;
        B.Take(TCadBudget::BytesOf(p));
        TItem it;
        it.Prim = std::move(p);
        B.Append(Target(), std::move(it));
    }

    // Points added to a primitive still being read, counted at twice their size until it is
    // kept (its list grows by doubling).
    void Grew(qsizetype points)
    {
        const std::size_t bytes = 2 * sizeof(QPointF) * std::size_t(std::max<qsizetype>(points, 0));
        fPending += bytes;
        B.Take(bytes);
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

    static void AppendEdge(QPolygonF& l, const DL_HatchEdgeData& e)
    {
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

    // Puts the items into D.Prims through the transform t; entities of layer "0" and colour
    // "by block" inside a block take the reference's layer and colour.
    // Every item met and every copy of a block placed is a step of the budget, whether it draws
    // anything or not (an empty block or a missing one in nested arrays costs as much).
    void Emit(const std::deque<TItem>& items, const QTransform& t, int depth, int refLayer, const QColor& refColor)
    {
        if (depth > kMaxDepth)
            return;
        if (refLayer >= 0 && fZero < 0)
            fZero = D.LayerIndex(QStringLiteral("0"));
        const int zero = refLayer >= 0 ? fZero : -1;
        for (const TItem& it : items) {
            B.Take(0, 1);
            if (it.Insert < 0) {
                TCadBudget::CheckPrims(D.Prims.size());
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
                    // The mapped points are new; the model's own share the block item's.
                    B.Take(TCadBudget::BytesOf(p));
                }
                B.Take(TCadBudget::kIndexShare);
                B.Append(D.Prims, std::move(p));
                continue;
            }
            const TInsert& ins = fInserts[size_t(it.Insert)];
            const auto b = fBlocks.find(ins.Block);
            if (b == fBlocks.end())
                continue;
            // The product in 64 bits: columns and rows are each any int the file gives.
            if (std::int64_t(ins.Cols) * std::int64_t(ins.Rows) > kMaxArray)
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
                    B.Take(0, 1);
                    Emit(b->second.Items, local * t, depth + 1, layer, color);
                }
        }
    }

    TCadDrawing& D;
    TCadBudget& B = D.Budget;
    std::size_t fPending = 0; // what the points of the primitive being read are counted at
    int fZero = -1; // the index of layer "0", once asked
    std::map<std::string, TBlock> fBlocks;
    std::vector<TInsert> fInserts;
    std::deque<TItem> fModel;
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

// One line of the text as the DXF library takes it: without the line feed, the carriage return
// and the blanks at its end, and without the blanks at its start.
std::string_view Stripped(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

// The pairs of lines (group code, value) of a DXF text, as the library reads them.
class TGroups
{
public:
    explicit TGroups(const std::string& text, std::size_t at = 0) : fText(text), fAt(at) {}
    bool Next()
    {
        if (fAt >= fText.size())
            return false;
        const std::string_view code = Line();
        Value = Line();
        Code = Int(code);
        return true;
    }
    std::size_t At() const { return fAt; }
    // A number as the library takes it: a long made an int, whatever the line holds.
    static int Int(std::string_view line) { return int(std::strtol(std::string(line).c_str(), nullptr, 10)); }
    int Code = 0;
    std::string_view Value;

private:
    std::string_view Line()
    {
        if (fAt >= fText.size())
            return {};
        std::size_t end = fText.find('\n', fAt);
        if (end == std::string::npos)
            end = fText.size();
        std::string_view line(fText.data() + fAt, end - fAt);
        fAt = end + 1;
        // The library keeps a line as a C string: it ends at a zero byte.
        line = line.substr(0, line.find('\0'));
        return Stripped(line);
    }
    const std::string& fText;
    std::size_t fAt;
};

// The DXF library makes room for as many vertices, control points, knots or fit points as an
// entity says it has, before any of them is read: a count of 100 million in a file of a few
// hundred bytes takes gigabytes. Each count is checked against the points that follow it in
// its entity, with room for a file that counts a few more than it gives; false with the reason
// when a count is far past them.
bool CountsHold(const std::string& text, QString* why)
{
    struct TCount
    {
        const char* Entity;
        int Code; // the group of the count
        int Item; // the group that starts each item it counts
        const char* What;
    };
    static const TCount counts[] = {{"LWPOLYLINE", 90, 10, "вершин"}, {"SPLINE", 72, 40, "узлов"},
        {"SPLINE", 73, 10, "управляющих точек"}, {"SPLINE", 74, 11, "точек"}, {"LEADER", 76, 10, "вершин"}};
    constexpr long long kSlack = 4096;
    // The groups whose items are counted: 10, 11 and 40.
    auto Slot = [](int code) { return code == 10 ? 0 : code == 11 ? 1 : code == 40 ? 2 : -1; };
    std::string_view entity;
    long long items[3] = {}; // of the current entity
    TGroups g(text);
    while (g.Next()) {
        // Group 9 starts an object as group 0 does, whatever its name.
        if (g.Code == 0 || g.Code == 9) {
            entity = g.Value;
            if (entity != "LWPOLYLINE" && entity != "SPLINE" && entity != "LEADER")
                continue;
            // The items of the entity, up to the next entity.
            std::fill(std::begin(items), std::end(items), 0);
            TGroups ahead(text, g.At());
            while (ahead.Next() && ahead.Code != 0 && ahead.Code != 9)
                if (const int i = Slot(ahead.Code); i >= 0)
                    ++items[i];
            continue;
        }
        for (const TCount& c : counts) {
            if (g.Code != c.Code || entity != c.Entity)
                continue;
            const long long declared = TGroups::Int(g.Value);
            const long long present = items[Slot(c.Item)];
            if (declared > present + kSlack) {
                if (why)
                    *why = QStringLiteral("чертёж DXF повреждён: в объекте %1 указано %2 %3, а в файле их %4")
                               .arg(QLatin1String(c.Entity))
                               .arg(declared)
                               .arg(QString::fromUtf8(c.What))
                               .arg(present);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool ReadDxf(const QByteArray& data, TCadDrawing& drawing, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A DXF text starts with a group code; anything else is no drawing.
    const QByteArray head = data.left(64).trimmed();
    if (head.isEmpty() || !(std::isdigit(static_cast<unsigned char>(head[0]))))
        return fail(QStringLiteral("файл не является чертежом DXF"));
    gCp1251 = SaysCp1251(data.left(1 << 16));
    drawing.Budget.FitToFile(std::size_t(data.size()));
    try {
        TBuilder builder(drawing);
        {
            std::string text = ShortLines(data);
            QString why;
            if (!CountsHold(text, &why))
                return fail(why);
            std::istringstream in(std::move(text));
            DL_Dxf dxf;
            if (!dxf.in(in, &builder))
                return fail(QStringLiteral("ошибка чтения чертежа DXF"));
        }
        builder.Finish();
    } catch (const TCadRefusal& r) {
        // What was read up to the bound stays, for a caller that shows a part.
        drawing.Finish();
        return fail(r.Why);
    } catch (const std::bad_alloc&) {
        drawing.Drop();
        return fail(QStringLiteral("чертёж DXF слишком велик: для его чтения не хватило памяти"));
    } catch (const std::exception&) {
        drawing.Drop();
        return fail(QStringLiteral("ошибка чтения чертежа DXF"));
    }
    drawing.Finish();
    return true;
}
