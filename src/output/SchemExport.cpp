/*
 * Turns the loaded scheme into a DXF drawing and saves it. ExportScheme prepares the writer with
 * line types and a reference point, then hands each checked row to TExporter, which makes that
 * row's layer current, walks the array registered for the kind and writes each accepted object as
 * hatches, polylines, circles and text. Object points go through TPlacement, which flips Y and may
 * convert to underlay coordinates; captions are shifted by extents from TCaptionMeasure. Fonts,
 * the active contour, label settings and the underlay are read from program-wide state at the time
 * of the call. The target file is opened only once the drawing is complete.
 */
#include "output/SchemExport.h"

#include "platform/cad/DxfWriter.h"
#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/CapObject.h"
#include "scheme/objects/FixedObject.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/TextObject.h"
#include "scheme/objects/VectPodl.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QSaveFile>

#include <optional>

namespace {

// Width of outlines and inner marks; polygons of the obLine kind use 0.2 instead, and open lines
// and pipes take theirs from the object.
constexpr double kOutlineWidth = 0.1;

// Where a scheme point lands in the drawing.
class TPlacement
{
public:
    // The underlay's origin, scale and offsets are copied once here, so one export uses the same
    // mapping throughout.
    explicit TPlacement(bool underlay)
    {
        if (!underlay)
            return;
        long double left = 0;
        long double top = 0;
        VectPodl.GetOrigin(left, top);
        fUnderlay = true;
        fLeft = double(left);
        fTop = double(top);
        // The scale is a divisor in operator(), so zero or a negative value falls back to 1.
        fScale = VectPodl.Scale > 0 ? VectPodl.Scale : 1;
        fXOffset = VectPodl.XOffset;
        fYOffset = VectPodl.YOffset;
    }
    // Scheme Y grows downwards and drawing Y upwards, hence the negation at the end. With offsets
    // (10, 20), scale 2, left 100 and top 500, the scheme point (30, 60) gives x = 20 / 2 + 100 =
    // 110 and y = 40 / 2 - 500 = -480, returned as (110, 480). The top is subtracted because the
    // sign is turned afterwards.
    QPointF operator()(double x, double y) const
    {
        if (fUnderlay) {
            x = (x - fXOffset) / fScale + fLeft;
            y = (y - fYOffset) / fScale - fTop;
        }
        return QPointF(x, -y);
    }
    // The drawing point on which the scheme point at the underlay offsets lands; without an
    // underlay, the scheme's own zero.
    QPointF Origin() const { return fUnderlay ? QPointF(fLeft, fTop) : QPointF(0, 0); }

private:
    bool fUnderlay = false;
    double fLeft = 0;
    double fTop = 0;
    double fScale = 1;
    double fXOffset = 0;
    double fYOffset = 0;
};

// Caption fonts measured once per face and size.
class TCaptionMeasure
{
public:
    // The caption's height (rotation 0) or width in pixels of its font.
    int Extent(const QString& face, int size, const QString& text, bool straight)
    {
        const QString key = face + QLatin1Char('/') + QString::number(size);
        // find and insert are used because QFontMetrics has no default constructor, which QHash's
        // operator[] would need.
        auto it = fMetrics.find(key);
        if (it == fMetrics.end()) {
            QFont f(face.isEmpty() ? QStringLiteral("Arial") : face);
            // Qt rejects pixel sizes of zero or less, so the smallest size measured is 1.
            f.setPixelSize(std::max(1, size));
            it = fMetrics.insert(key, QFontMetrics(f));
        }
        return straight ? it->height() : it->horizontalAdvance(text);
    }

private:
    QHash<QString, QFontMetrics> fMetrics;
};

// Keeps references to the writer and the options, so both must outlive it. fRow and fLayerAci
// describe the row in progress and are set by Layer; the private drawing methods rely on that and
// run only from there.
class TExporter
{
public:
    TExporter(TDxfWriter& w, const TExportOptions& o) : fW(w), fO(o), fPlace(o.UnderlayCoords) {}

    void Layer(const TExpLayerRec& row)
    {
        fRow = &row;
        fLayerAci = NearestAciColor(row.Color);
        // The layer is set before the early returns below, so the writer is told of it even when
        // no object follows.
        fW.SetLayer(row.Name, fLayerAci);
        if (row.ObjType == obSchetchik)
            return;
        // In a contour export, texts are left out as a kind, before Takes could compare their
        // contour.
        if (row.ObjType == obTxt && fO.Area == TExportArea::CurrentKontur)
            return;
        const TSchemArrayAccess* a = RegisteredSchemArray(row.ObjType);
        if (!a)
            return;
        const int n = a->Length();
        for (int i = 0; i < n; ++i) {
            TSchemObject* o = a->ObjectAt(i);
            if (o && Takes(*o))
                Object(*o);
        }
    }

private:
    // Visibility comes first, so a hidden object is left out even when it is selected or belongs
    // to the active contour.
    bool Takes(TSchemObject& o) const
    {
        if (!o.IsVisible())
            return false;
        switch (fO.Area) {
        case TExportArea::CurrentKontur:
            return o.IdKontur() == ActiveKontur.Id;
        case TExportArea::Selected:
            return o.IsSelected();
        default:
            return true;
        }
    }
    int Outline(const TSchemObject& o) const
    {
        return fO.LayerColors ? fLayerAci : NearestAciColor(ColorToQColor(o.ColBorder()));
    }
    int Fill(TSchemObject& o) const
    {
        if (fO.LayerColors)
            return fLayerAci;
        // This kind supplies its fill through GetBgndColor, so it must be tested before the
        // general ColBgnd.
        if (auto* k = dynamic_cast<TTKam*>(&o))
            return NearestAciColor(ColorToQColor(k->GetBgndColor()));
        return NearestAciColor(ColorToQColor(o.ColBgnd()));
    }
    // Open lines and pipes have no interior and take the background colour as their stroke, unlike
    // Outline, which takes the border colour.
    int LineColour(const TSchemObject& o) const
    {
        return fO.LayerColors ? fLayerAci : NearestAciColor(ColorToQColor(o.ColBgnd()));
    }
    // dx and dy are scheme units from the object's own origin, with dy positive downwards; the
    // flip happens in fPlace, so callers must not negate Y themselves.
    QPointF At(const TSchemObject& o, double dx, double dy) const
    {
        return fPlace(double(o.Xo()) + dx, double(o.Yo()) + dy);
    }
    std::vector<QPointF> Vertices(const TPolyPixObject& o) const
    {
        std::vector<QPointF> pts;
        pts.reserve(std::size_t(std::max(0, o.PixCount())));
        for (int i = 0; i < o.PixCount(); ++i) {
            const TRealPoint v = o.GetRVertex(i);
            pts.push_back(At(o, v.X, v.Y));
        }
        return pts;
    }
    std::vector<QPointF> Rect(const TFixedObject& o) const
    {
        const double w = o.Width();
        const double h = o.Height();
        return {At(o, 0, 0), At(o, w, 0), At(o, w, h), At(o, 0, h)};
    }
    // Fill (when the row fills) then outline over a closed shape.
    void Area(TSchemObject& o, const std::vector<QPointF>& pts, double width)
    {
        // The hatch is written first so that the outline comes after it and is not covered by the
        // fill.
        if (fRow->isFill)
            fW.AddHatch(pts, Fill(o));
        fW.AddPolyline(pts, true, width, Outline(o));
    }
    void Caption(const TSchemObject& o, const ICapObject& cap, TObjType fontKind)
    {
        CaptionText(o, cap.GetCaption(), cap.GetxCap(), cap.GetyCap(), cap.GetCapAngle(), fontKind);
    }
    void CaptionText(const TSchemObject& o, const QString& text, double xCap, double yCap, int angle, TObjType fontKind)
    {
        // The font belongs to the kind, not to the single object.
        const TObjFont& font = ObjFonts[std::size_t(fontKind)];
        const int extent = fMeasure.Extent(font.fName, font.fSize, text, angle == 0);
        // The scheme gives the caption's upper edge, while the text is inserted at its lower end,
        // so the extent is added downwards: the font height for straight text, the text width for
        // turned text. With Yo 100, yCap 2 and a height of 12, the scheme Y is 114, which is -114
        // in the drawing when no underlay is used.
        const QPointF p = fPlace(double(o.Xo()) + RoundHalfEven(xCap), double(o.Yo()) + RoundHalfEven(yCap) + extent);
        fW.AddText(text, p, 0.7 * font.fSize, angle, false, false);
    }

    void Object(TSchemObject& o)
    {
        const TObjType kind = fRow->ObjType;
        // Cases that return write no caption here, while those that break go on to the caption
        // step below. A new kind with an ICapObject caption must therefore break.
        switch (kind) {
        case obLine:
            return Line(o);
        case obTxt:
            return Text(o);
        case obTruba:
            // A pipe's Tol counts in tenths of a drawing unit, so 5 gives a width of 0.5; Line
            // below passes Tol undivided.
            if (auto* p = dynamic_cast<TPolyPixObject*>(&o))
                fW.AddPolyline(Vertices(*p), false, p->Tol() / 10.0, LineColour(o));
            return;
        case obPipeLab:
            if (auto* l = dynamic_cast<TPipeLab*>(&o))
                PipeLabel(*l);
            return;
        case obUsel:
            Node(o);
            break;
        default:
            Shape(o, kind);
            break;
        }
        if (const auto* cap = dynamic_cast<const ICapObject*>(&o))
            Caption(o, *cap, kind);
    }

    void Line(TSchemObject& o)
    {
        auto* p = dynamic_cast<TPolyPixObject*>(&o);
        if (!p)
            return;
        // A polygon gets fill and border colours with a fixed width; an open line gets the
        // background colour with its own width.
        if (p->IsPolygon())
            Area(o, Vertices(*p), 0.2);
        else
            fW.AddPolyline(Vertices(*p), false, p->Tol(), LineColour(o));
    }

    void Text(TSchemObject& o)
    {
        auto* t = dynamic_cast<TTextObject*>(&o);
        if (!t)
            return;
        // A text without vertices is placed at the object's origin.
        const TRealPoint v = t->PixCount() > 0 ? t->GetRVertex(0) : TRealPoint {};
        // The insertion point moves down by the full font height and the size passed is 0.7 of it:
        // a height of 20 gives a shift of 20 and a size of 14.
        fW.AddText(t->Caption(), At(o, v.X, v.Y + t->FontHeight()), t->FontHeight() * 0.7, t->Angle(), t->FontIsBold(),
            t->FontIsItalic());
    }

    void Node(TSchemObject& o)
    {
        // Centre and radius are both 3.5, so the circle fills the 7 by 7 square that starts at the
        // object's origin.
        const QPointF c = At(o, 3.5, 3.5);
        if (fRow->isFill)
            fW.AddCircleHatch(c, 3.5, Fill(o));
        fW.AddCircle(c, 3.5, Outline(o), kOutlineWidth, QStringLiteral("_SOLID"));
    }

    void Shape(TSchemObject& o, TObjType kind)
    {
        // Objects with vertices are drawn as their polygon and get no inner marks; the marks below
        // need a width and height, which come from TFixedObject.
        if (auto* p = dynamic_cast<TPolyPixObject*>(&o)) {
            Area(o, Vertices(*p), kOutlineWidth);
            return;
        }
        auto* f = dynamic_cast<TFixedObject*>(&o);
        if (!f)
            return;
        Area(o, Rect(*f), kOutlineWidth);
        const double w = f->Width();
        const double h = f->Height();
        const int out = Outline(o);
        switch (kind) {
        case obTKam:
            // One closed polyline draws both diagonals and the left and right sides, 3 units
            // inside the rectangle. The order of the points makes the cross; going round the
            // corners would give a plain frame.
            fW.AddPolyline(
                {At(o, 3, 3), At(o, w - 3, h - 3), At(o, w - 3, 3), At(o, 3, h - 3)}, true, kOutlineWidth, out);
            break;
        case obRegul:
            fW.AddText(QStringLiteral("РД"), At(o, 1, h - 3), 7, 0, false, false);
            break;
        // Two triangles point at each other from the lower and upper edges, their tips a tenth of
        // the height from the middle. For a height of 20 the tips are at 12 and 8, leaving a gap
        // of 4.
        case obShaiba: {
            const double cx = w / 2;
            fW.AddPolyline({At(o, cx, h / 2 + h / 10), At(o, cx - 3, h), At(o, cx + 3, h)}, true, kOutlineWidth, out);
            fW.AddPolyline({At(o, cx, h / 2 - h / 10), At(o, cx - 3, 0), At(o, cx + 3, 0)}, true, kOutlineWidth, out);
            break;
        }
        case obPeremuchka:
            fW.AddLine(At(o, 3, 3), At(o, w - 3, 3), out, kOutlineWidth, QStringLiteral("_SOLID"));
            fW.AddLine(At(o, 3, h - 3), At(o, w - 3, h - 3), out, kOutlineWidth, QStringLiteral("_SOLID"));
            break;
        default:
            break;
        }
    }

    // MNumCaps chooses the layout of one, two or three lines. Frame, leader and captions share the
    // vertical shift u, so they must all apply it to stay together. It stays 0 for two lines and
    // for tips 4 to 7.
    void PipeLabel(TPipeLab& l)
    {
        const int colour = fO.LayerColors ? fLayerAci : NearestAciColor(ColorToQColor(l.ColBorder()));
        const TIntRect r = l.GetLabRect();
        const int L = r.Left;
        const int T = r.Top;
        const int R = r.Right;
        const int B = r.Bottom;
        const int h = B - T;
        const int tip = l.nTip();
        const bool sideways = tip >= 4 && tip <= 7;
        const TViewObj& v = ParamSet.ViewObj;
        const int lines = v.MNumCaps;
        const QString solid = QStringLiteral("_SOLID");
        auto at = [&](double x, double y) { return At(l, x, y); };
        int u = 0;
        if (lines == 2) {
            fW.AddPolyline({at(L, T), at(L, B), at(R, B)}, false, kOutlineWidth, colour);
            const int mid = T + RoundHalfEven(h / 2.0);
            fW.AddLine(at(L, mid), at(R, mid), colour, kOutlineWidth, solid);
        } else if (lines >= 3) {
            // With T = 0 and B = 30, u is -10 and the frame runs from -10 to 20, with its dividing
            // lines at 0 and 10.
            u = sideways ? 0 : -RoundHalfEven((T + B) / 3.0);
            fW.AddPolyline({at(L, T + u), at(L, B + u), at(R, B + u)}, false, kOutlineWidth, colour);
            const int third = RoundHalfEven(h / 3.0);
            fW.AddLine(at(L, T + third + u), at(R, T + third + u), colour, kOutlineWidth, solid);
            fW.AddLine(at(L, T + 2 * third + u), at(R, T + 2 * third + u), colour, kOutlineWidth, solid);
        } else {
            // A one-line label moves down by its own height: T = 0 and B = 12 become 12 and 24.
            u = sideways ? 0 : h;
            fW.AddPolyline({at(L, T + u), at(L, B + u), at(R, B + u)}, false, kOutlineWidth, colour);
        }
        // The leader through the label's vertices, its start moved to the label's corner.
        std::vector<QPointF> leader;
        for (int i = 0; i < l.PixCount(); ++i) {
            QPoint p = l.GetVertex(i);
            if (i == 0) {
                // The tip number decides where the leader meets the frame; for numbers outside 1
                // to 8 the stored vertex is kept.
                if (tip == 1 || tip == 8)
                    p = QPoint(R, B + u);
                else if (tip == 2 || tip == 3)
                    p = QPoint(0, B + u);
                else if (sideways)
                    p = QPoint(0, 0);
            } else if (i == 1 && (tip == 6 || tip == 7)) {
                // For these tips the leader first runs from (0, 0) to the label's right end and
                // only then on to the remaining vertices.
                p = QPoint(R, 0);
            }
            leader.push_back(at(p.x(), p.y()));
        }
        // Fewer than two points make no line, so nothing is written.
        if (leader.size() >= 2)
            fW.AddPolyline(leader, false, kOutlineWidth, colour);
        // The captions.
        const QString caps[3] = {l.CapDiam(), l.CapDlina(), l.CapRashod()};
        const bool shown[3] = {v.MDiam, v.MDlina, v.MRashod};
        // Three lines show all the captions whatever the flags say; the other layouts write only
        // those whose flag is set.
        if (lines >= 3) {
            const int third = RoundHalfEven(h / 3.0);
            for (int i = 0; i < 3; ++i)
                CaptionText(l, caps[i], L + 2, T + i * third + u, 0, obPipeLab);
        } else if (lines == 2) {
            const int half = RoundHalfEven(h / 2.0);
            int place = 0;
            for (int i = 0; i < 3; ++i) {
                if (shown[i])
                    CaptionText(l, caps[i], L + 2, T + place++ * half, 0, obPipeLab);
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                if (shown[i])
                    CaptionText(l, caps[i], L + 2, T + u, 0, obPipeLab);
            }
        }
    }

    TDxfWriter& fW;
    const TExportOptions& fO;
    TPlacement fPlace;
    const TExpLayerRec* fRow = nullptr;
    int fLayerAci = 7;
    TCaptionMeasure fMeasure;

public:
    QPointF ReferencePoint() const { return fPlace.Origin(); }
};

} // namespace

// The order of the rows is the order in which ExportScheme writes the layers. The obSchetchik row
// yields a layer without objects, because Layer returns early for it.
std::vector<TExpLayerRec> DefaultExportLayers()
{
    const std::pair<TObjType, const char*> rows[] = {{obLine, "Линия/Полигон"}, {obTxt, "Надпись"},
        {obPotr, "Потребитель"}, {obKotel, "Котельная"}, {obCTP, "ЦТП"}, {obPNS, "ПНС"}, {obTruba, "Трубопровод"},
        {obTKam, "Тепловая камера"}, {obUsel, "Узел"}, {obZad, "Задвижка"}, {obRegul, "Регулятор"}, {obShaiba, "Шайба"},
        {obPeremuchka, "Перемычка"}, {obSchetchik, "Счетчик"}, {obPipeLab, "Метка трубопровода"}};
    std::vector<TExpLayerRec> layers;
    for (const auto& [kind, name] : rows) {
        TExpLayerRec r;
        r.Name = QString::fromUtf8(name);
        r.ObjType = kind;
        layers.push_back(r);
    }
    return layers;
}

bool ExportScheme(
    const QString& fileName, const std::vector<TExpLayerRec>& layers, const TExportOptions& options, QString* error)
{
    // Lets each failure store its reason and return false in one statement; error may be null, and
    // it is left untouched on success.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    TDxfWriter w(options.R14 ? TDxfVersion::R14 : TDxfVersion::R2000);
    if (!w.IsOpen())
        return fail(QStringLiteral("no temporary file"));
    // In a DXF pattern a positive number is a dash, a negative one a gap and zero a dot.
    // ACADISO06W100 is thus a dash of 24 and three dots, separated by four gaps of 3, repeating
    // every 36 units. _SOLID must be defined because the entities written by TExporter name it.
    w.AddLineType(QStringLiteral("_SOLID"), {5, 0});
    w.AddLineType(QStringLiteral("_DASH"), {5, -2});
    w.AddLineType(QStringLiteral("_DOT"), {2, -2});
    w.AddLineType(QStringLiteral("_DASHDOT"), {5, -2, 2, -2});
    w.AddLineType(QStringLiteral("_DASHDOTDOT"), {5, -2, 2, -2, 2, -2});
    w.AddLineType(QStringLiteral("ACADISO06W100"), {24, -3, 0, -3, 0, -3, 0, -3});
    TExporter e(w, options);
    w.SetLayer(QStringLiteral("0"));
    // The point goes on layer 0, apart from the exported kinds, and marks the underlay's left and
    // top, or (0, 0) in scheme coordinates.
    w.AddPoint(e.ReferencePoint(), NearestAciColor(Qt::black));
    for (const TExpLayerRec& row : layers) {
        if (row.Check)
            e.Layer(row);
    }
    // QSaveFile collects the output in a temporary file and replaces the target only on commit, so
    // an existing drawing survives a failure before that.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    if (!w.Save(f)) {
        f.cancelWriting();
        return fail(f.errorString());
    }
    // Only a successful commit puts the drawing under its final name, so its result has to be
    // checked like the write itself.
    if (!f.commit())
        return fail(f.errorString());
    return true;
}
