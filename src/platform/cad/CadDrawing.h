#pragma once

// A drawing read from a drawing file (DXF, HPGL or SVG) and kept in memory for painting under
// the scheme. DXF and HPGL drawings become flat lists of primitives in drawing units (y grows
// upwards): arcs, circles and ellipses are kept as their centre and axes and flattened as they
// are painted, block references are expanded, hatches become filled loops. An SVG drawing is
// kept as a rendered document.
//
// Painting hands one source rectangle (drawing units) and one destination rectangle (pixels)
// to Draw, which walks only the primitives a grid index finds in the source rectangle.

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QSvgRenderer;
class QByteArray;

// The extents of a drawing: left, top, right, bottom in drawing units, y upwards (top >= bottom).
struct TCadExtents
{
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool IsEmpty() const { return Right < Left || Top < Bottom; }
    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
};

struct TCadLayer
{
    QString Name;
    QColor Color;
    bool Frozen = false;
    bool IsPlotting = true;
    bool Visible = true;
};

struct TCadPrim
{
    // An arc (a circle, an ellipse or a part of one) keeps three points rather than its
    // outline: the centre and the ends of two conjugate half-axes, Points[0] + U and
    // Points[0] + V. Its points are Points[0] + U cos t + V sin t for t from ArcStart through
    // ArcSweep (radians), so that a block's transform maps it as it maps any points. A drawing
    // of a million small circles takes a fifth of the memory and time it took as polylines.
    enum TKind { pkLine, pkText, pkFill, pkArc };
    TKind Kind = pkLine;
    int Layer = 0; // index into TCadDrawing::Layers
    QColor Color; // invalid: the layer's colour
    // Polyline: the points; Arc: centre and axes; Fill: Loops.
    QPolygonF Points;
    bool Closed = false;
    double ArcStart = 0, ArcSweep = 0;
    QList<QPolygonF> Loops;
    // Text: insertion point (Points[0]), height and angle (degrees, counter-clockwise).
    QString Text;
    double Height = 0;
    double Angle = 0;
    // Entities of the model space itself (not parts of an expanded block) carry what the
    // file gives them: the first string of their extended data.
    bool TopLevel = false;
    QString XData;
    QRectF Box; // bounding box in drawing units (y upwards; top() is the smaller y)

    // Makes this an arc around c with radii rx and ry, the axes turned by rot (radians), from
    // angle a through sweep; closed when it is a whole turn.
    void SetArc(QPointF c, double rx, double ry, double rot, double a, double sweep);
    // The points a line or an arc is drawn through (an arc in steps of about 5 degrees).
    QPolygonF Outline() const;
};

// A drawing that a reader refuses part way: what it is past, in words for the user.
struct TCadRefusal
{
    QString Why;
};

// What reading one drawing may take, counted by the readers as they go. Memory: the lists of
// primitives and block items at their capacity (and both lists while one grows), each
// primitive's points, loops and texts as allocated, and what a reader holds on the way (a DXF
// file's blocks, the numbers of an HPGL instruction). Work: items met and block copies placed
// while block references are expanded. A file that would take more is refused (TCadRefusal): a
// few hundred bytes of nested block arrays or repeated circles would otherwise take gigabytes
// and minutes. The file's text is not counted: a reader holds it about twice besides.
class TCadBudget
{
public:
    // The bounds of a drawing read as a vector underlay.
    static constexpr std::size_t kMaxBytes = std::size_t(512) << 20;
    static constexpr std::size_t kMaxSteps = 8'000'000;
    // Memory is bound by the file's size as well: a drawing may take 32 bytes for each byte of
    // its file, and 64 MB whatever its size. A town plan takes about 3 bytes a byte of its
    // file; a few hundred bytes of nested block arrays, or four bytes a circle, would otherwise
    // take the whole bound, seconds of filling memory before they are refused.
    static constexpr std::size_t kBytesPerFileByte = 32;
    static constexpr std::size_t kMinBytes = std::size_t(64) << 20;
    // The most primitives one drawing holds.
    static constexpr std::size_t kMaxPrims = 4'000'000;
    // The share of the drawing's index each primitive takes: its stamp and one entry.
    static constexpr std::size_t kIndexShare = 16;

    // The bounds of this reading.
    std::size_t MaxBytes = kMaxBytes;
    std::size_t MaxSteps = kMaxSteps;

    // Lowers MaxBytes to what a file of fileBytes may take (kBytesPerFileByte).
    void FitToFile(std::size_t fileBytes);
    // Counts bytes and steps taken; throws TCadRefusal once either is past its bound.
    void Take(std::size_t bytes, std::size_t steps = 0);
    // Gives back bytes no longer held.
    void Give(std::size_t bytes) { Bytes -= std::min(bytes, Bytes); }
    // Throws TCadRefusal when a drawing of prims primitives would hold one more.
    static void CheckPrims(std::size_t prims);
    // Appends to a list, counting the list's new room while it grows (the old room is held too
    // until the items have moved).
    template <class T> void Append(std::vector<T>& list, T&& item)
    {
        const std::size_t room = list.capacity();
        if (list.size() == room) {
            const std::size_t grown = std::max<std::size_t>(1, room * 2);
            Take(grown * sizeof(T));
            list.reserve(grown);
            Give(room * sizeof(T));
        }
        list.push_back(std::forward<T>(item));
    }
    // Appends to a list kept in blocks, counting each block as it is made. A list of a million
    // primitives grows without moving them: a growing array touched twice its memory again.
    template <class T> void Append(std::deque<T>& list, T&& item)
    {
        if (list.size() % DequeBlock<T>() == 0)
            Take(DequeBlockBytes<T>());
        list.push_back(std::forward<T>(item));
    }
    // What a list of n items kept in blocks takes as allocated.
    template <class T> static std::size_t BytesOf(const std::deque<T>& list)
    {
        return (list.size() + DequeBlock<T>() - 1) / DequeBlock<T>() * DequeBlockBytes<T>();
    }

    // What a primitive's points, loops and texts take as allocated (not its record).
    static std::size_t BytesOf(const TCadPrim& p);
    // What the points of a polygon take as allocated.
    static std::size_t BytesOf(const QPolygonF& points);

    // The items of one block of a std::deque (the standard library's 512 bytes, or one item
    // when larger) and what a block takes with its place in the map.
    template <class T> static constexpr std::size_t DequeBlock() { return sizeof(T) < 512 ? 512 / sizeof(T) : 1; }
    template <class T> static constexpr std::size_t DequeBlockBytes()
    {
        return DequeBlock<T>() * sizeof(T) + kBlockOverhead + 2 * sizeof(void*);
    }
    // What one heap block takes besides its bytes: its header and the allocator's own.
    static constexpr std::size_t kBlockOverhead = 32;

    std::size_t Bytes = 0; // held now
    std::size_t PeakBytes = 0; // the most held at once
    std::size_t Steps = 0;
};

class TCadDrawing
{
public:
    // The most primitives a reader takes from one file.
    static constexpr size_t kMaxPrims = TCadBudget::kMaxPrims;

    TCadDrawing();
    ~TCadDrawing();
    TCadDrawing(const TCadDrawing&) = delete;
    TCadDrawing& operator=(const TCadDrawing&) = delete;

    std::vector<TCadLayer> Layers;
    std::deque<TCadPrim> Prims;
    // The bounds of the reading (set before it) and what the reader counted.
    TCadBudget Budget;

    // What the drawing holds now, as allocated: the list of primitives, their
    // points, loops and texts, and the index.
    std::size_t MemoryBytes() const;
    // Empties the drawing of its primitives and gives their memory back (a refused reading).
    void Drop();

    // The index of a layer by name (case-insensitive), appended when unknown.
    int LayerIndex(const QString& name);
    // Computes the boxes, the extents and the grid index; called once the reader is done.
    void Finish();
    const TCadExtents& Extents() const { return fExtents; }
    // The extents without the texts, whose widths are only estimated here.
    const TCadExtents& GeometryExtents() const { return fGeometry; }

    // An SVG document takes the place of the primitives; false when it is not valid.
    bool SetSvg(const QByteArray& data);
    bool IsSvg() const { return fSvg != nullptr; }

    // Draws the part Source (drawing units) of the drawing scaled into Dest (pixels) on p, whose
    // picture there has the colour background.
    void Draw(QPainter& p, const TCadExtents& Source, const QRectF& Dest, const QColor& background = Qt::white) const;
    // The primitives whose boxes meet r (drawing units), each once, in file order. The bounds
    // are kept apart rather than as a rectangle's width, which far-off points would round away.
    std::vector<int> PrimsIn(const TCadExtents& r) const;
    std::vector<int> PrimsIn(const QRectF& box) const;

    // Colours of the drawing index of DXF (1..255); 7 is black on the white underlay.
    static QColor IndexColor(int index);
    // The colour a primitive of colour c is drawn in over background. Drawing programs show
    // white and near-white (the pen of a drawing made on a dark screen) black on a light
    // background, so that a layer whose colour is white is not lost on a white scheme.
    static QColor ShownColor(const QColor& c, const QColor& background);

private:
    // The layers by their case-folded names.
    std::unordered_map<QString, int> fLayerIndex;
    TCadExtents fExtents;
    TCadExtents fGeometry;
    std::unique_ptr<QSvgRenderer> fSvg;
    // Grid index: fCols x fRows cells over the extents, each with its primitives.
    int fCols = 0, fRows = 0;
    double fCellW = 1, fCellH = 1;
    std::vector<std::vector<int>> fCells;
    std::vector<int> fHuge; // primitives that cover too many cells
    mutable std::vector<unsigned> fStamp;
    mutable unsigned fStampNow = 0;
};

// Appends to out the points c + u cos t + v sin t of an arc, t from a through sweep (radians,
// counter-clockwise when positive) in n equal steps, the first point included when withStart.
// One turn by the step's sine and cosine a point rather than a sine and a cosine each.
void AppendArcPoints(
    QPolygonF& out, QPointF c, QPointF u, QPointF v, double a, double sweep, int n, bool withStart = true);
// The same for radii rx and ry with the axes turned by rot.
void AppendArcPoints(
    QPolygonF& out, QPointF c, double rx, double ry, double rot, double a, double sweep, int n, bool withStart = true);
// The steps of about 5 degrees an arc of sweep is flattened in, 1 to 72.
int ArcSteps(double sweep);

// The drawing readers by the lower-cased extension of a path.
enum class TCadFormat { None, Dxf, Dwg, Hpgl, Svg, Cgm };
TCadFormat CadFormatOf(const QString& path);

// Reads a drawing file of a format this program draws (DXF, HPGL, SVG); false with a reason in
// error for a file it could not read. Formats without a reader here give false too.
bool ReadCadFile(const QString& path, TCadDrawing& drawing, QString* error);
