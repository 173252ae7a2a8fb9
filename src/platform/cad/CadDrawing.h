#pragma once

// A drawing read from a drawing file (DXF, HPGL or SVG) and kept in memory for painting under
// the scheme. DXF and HPGL drawings become flat lists of primitives in drawing units (y grows
// upwards): arcs, circles and ellipses are flattened to polylines, block references are
// expanded, hatches become filled loops. An SVG drawing is kept as a rendered document.
//
// Painting hands one source rectangle (drawing units) and one destination rectangle (pixels)
// to Draw, which walks only the primitives a grid index finds in the source rectangle.

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>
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
    enum TKind { pkLine, pkText, pkFill };
    TKind Kind = pkLine;
    int Layer = 0; // index into TCadDrawing::Layers
    QColor Color; // invalid: the layer's colour
    // Polyline: the points; Fill: Loops.
    QPolygonF Points;
    bool Closed = false;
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
};

class TCadDrawing
{
public:
    // The most primitives a reader takes from one file: a larger drawing is cut there, so that
    // a hostile or broken file cannot exhaust memory.
    static constexpr size_t kMaxPrims = 4'000'000;

    TCadDrawing();
    ~TCadDrawing();
    TCadDrawing(const TCadDrawing&) = delete;
    TCadDrawing& operator=(const TCadDrawing&) = delete;

    std::vector<TCadLayer> Layers;
    std::vector<TCadPrim> Prims;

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

// The drawing readers by the lower-cased extension of a path.
enum class TCadFormat { None, Dxf, Dwg, Hpgl, Svg, Cgm };
TCadFormat CadFormatOf(const QString& path);

// Reads a drawing file of a format this program draws (DXF, HPGL, SVG); false with a reason in
// error for a file it could not read. Formats without a reader here give false too.
bool ReadCadFile(const QString& path, TCadDrawing& drawing, QString* error);
