/*
 * Turns calls that add entities into the text of a DXF drawing. Entity text gathers in a buffer
 * and spills to a temporary file, while layers, line types and extents stay in memory, because the
 * header and tables that stand before the entities depend on what is added last. Save builds that
 * head, copies the entities after it and closes with the objects. The parts refer to one another
 * by handle: the two block records have fixed ones, other structure handles are dealt out during
 * Save, and entities count upwards from a higher start. SetLayer has to come before the entities
 * meant for that layer.
 */
#include "platform/cad/DxfWriter.h"

#include "platform/ini/Cp1251.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// Structure handles lie below the entities' handles.
constexpr unsigned kModelSpaceRecord = 0x1F;
// The two block records have fixed handles below kFirstStructureHandle, so TStructure cannot deal
// them out again. Entities name the model space record long before Save writes it.
constexpr unsigned kPaperSpaceRecord = 0x1E;
constexpr unsigned kFirstStructureHandle = 0x20;
constexpr unsigned kFirstEntityHandle = 0x400;
// Characters a fixed-point double with six decimals may take.
constexpr std::size_t kNumberRoom = 340;
// Once the buffer holds this much, Begin moves it to the temporary file; Save copies the entities
// back in pieces of the same size.
constexpr int kFlushBytes = 1 << 16;

// The table is computed on the first call and shared afterwards. Indices 0 to 9 are listed, 10 to
// 249 follow a rule of hue and brightness, and 250 to 255 are greys.
const std::array<QRgb, 256>& AciPalette()
{
    static const std::array<QRgb, 256> palette = [] {
        std::array<QRgb, 256> p {};
        const QRgb fixed[10] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 0), qRgb(0, 255, 255),
            qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(192, 192, 192)};
        std::copy(std::begin(fixed), std::end(fixed), p.begin());
        const int values[5] = {255, 165, 127, 76, 38};
        for (int i = 10; i < 250; ++i) {
            // Each run of ten indices shares a hue, 15 degrees on from the run before. Within a
            // run, even places are fully saturated and odd ones half, and the brightness drops
            // every two places. Index 37 gives hue 30, j = 7, so saturation 127 and brightness 76.
            const int hue = (i - 10) / 10 * 15;
            const int j = (i - 10) % 10;
            p[std::size_t(i)] = QColor::fromHsv(hue, j % 2 == 0 ? 255 : 127, values[j / 2]).rgb();
        }
        const int greys[6] = {51, 91, 132, 173, 214, 255};
        for (int i = 0; i < 6; ++i)
            p[std::size_t(250 + i)] = qRgb(greys[i], greys[i], greys[i]);
        return p;
    }();
    return palette;
}

// A number with six decimals at most, into buf (room for any double); its length.
int FormatNumber(double v, char* buf, std::size_t size)
{
    // NaN and infinity have no spelling as a DXF number, so they are written as 0.
    if (!std::isfinite(v))
        v = 0;
    // The longest result is the largest negative double: a sign, 309 digits, the point and six
    // decimals, 317 characters in all, which fits kNumberRoom.
    const auto r = std::to_chars(buf, buf + size, v, std::chars_format::fixed, 6);
    int n = r.ec == std::errc() ? int(r.ptr - buf) : 0;
    // Trailing zeros say nothing.
    while (n > 0 && buf[n - 1] == '0')
        --n;
    // The zeros are stripped back to the point at most, so 100.000000 becomes "100." and then
    // "100", while 1.500000 stops at "1.5".
    if (n > 0 && buf[n - 1] == '.')
        --n;
    // An empty result means the conversion found no room. "-0" comes from a small negative value
    // such as -0.0000001 and is written as plain 0.
    if (n == 0 || (n == 2 && buf[0] == '-' && buf[1] == '0')) {
        buf[0] = '0';
        n = 1;
    }
    return n;
}

QByteArray Number(double v)
{
    char buf[kNumberRoom];
    return QByteArray(buf, FormatNumber(v, buf, sizeof buf));
}

// A group code right-justified in three columns and its line break, appended to out.
void AppendCode(QByteArray& out, int code)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, code);
    const int n = int(r.ptr - buf);
    // Code 0 becomes "  0" and 62 becomes " 62"; a code of three or four digits goes as it is.
    if (n < 3)
        out.append(3 - n, ' ');
    out.append(buf, n);
    out.append('\n');
}

// The text in code page 1251; characters outside it as \U+XXXX; line breaks dropped.
QByteArray Encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A DXF value ends at its line break, so a break inside the text would make the reader
        // take the rest for a group code. CR and LF each give one space.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += ' ';
            continue;
        }
        // Characters go one UTF-16 unit at a time, so é gives \U+00E9, and a character beyond the
        // basic plane gives two escapes, one for each surrogate.
        if (const auto b = EncodeWindows1251(QStringView(&c, 1)))
            out += *b;
        else
            out += "\\U+" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

// Writes the head and the tail of the drawing into a byte array that the caller owns and that must
// outlive it. It also deals out the structure handles, so Save uses one instance for everything
// that needs new handles; the instance for the tail only writes handles reserved earlier.
class TStructure
{
public:
    explicit TStructure(QByteArray& out) : fOut(out) {}
    unsigned Handle() { return fNext++; }
    unsigned Next() const { return fNext; }
    void Code(int code, const QByteArray& v)
    {
        fOut += QByteArray::number(code).rightJustified(3, ' ');
        fOut += '\n';
        fOut += v;
        fOut += '\n';
    }
    void Code(int code, const char* v) { Code(code, QByteArray(v)); }
    void Code(int code, double v) { Code(code, Number(v)); }
    // Named apart from Code because a literal 0 would match the const char* and the double
    // overloads equally well and not compile.
    void Int(int code, long long v) { Code(code, QByteArray::number(v)); }
    // A point or a vector: its coordinates under code, code + 10 (and code + 20).
    void Xy(int code, double x, double y)
    {
        Code(code, x);
        Code(code + 10, y);
    }
    void Xyz(int code, double x, double y, double z)
    {
        Xy(code, x, y);
        Code(code + 20, z);
    }
    void Hex(int code, unsigned h) { Code(code, QByteArray::number(h, 16).toUpper()); }
    // Opens a table; its handle.
    unsigned Table(const char* name, int count)
    {
        const unsigned h = Handle();
        Code(0, "TABLE");
        Code(2, name);
        Hex(5, h);
        Hex(330, 0);
        Code(100, "AcDbSymbolTable");
        Int(70, count);
        return h;
    }
    // With handle 0 a new handle is dealt out; the block records pass their fixed ones. The
    // record's own fields follow the call, under the subclass marker written last here.
    void Record(const char* type, unsigned table, const char* subclass, unsigned handle = 0, int handleCode = 5)
    {
        Code(0, type);
        Hex(handleCode, handle ? handle : Handle());
        Hex(330, table);
        Code(100, "AcDbSymbolTableRecord");
        Code(100, subclass);
    }
    void EndTable() { Code(0, "ENDTAB"); }

private:
    QByteArray& fOut;
    unsigned fNext = kFirstStructureHandle;
};

// A LAYOUT object of an R2000 drawing: the plot settings of a drawing printed on no device as
// it stands, then the layout's own limits and coordinate system; record is its block record.
void Layout(TStructure& e, unsigned handle, unsigned owner, const char* name, unsigned record, int tab)
{
    e.Code(0, "LAYOUT");
    e.Hex(5, handle);
    e.Code(102, "{ACAD_REACTORS");
    e.Hex(330, owner);
    e.Code(102, "}");
    e.Hex(330, owner);
    e.Code(100, "AcDbPlotSettings");
    e.Code(1, "");
    e.Code(2, "none_device");
    e.Code(4, "");
    e.Code(6, "");
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141})
        e.Code(code, 0.0);
    e.Code(142, 1.0);
    e.Code(143, 1.0);
    e.Int(70, 688);
    e.Int(72, 0);
    e.Int(73, 0);
    e.Int(74, 5);
    e.Code(7, "");
    e.Int(75, 16);
    e.Code(147, 1.0);
    e.Code(148, 0.0);
    e.Code(149, 0.0);
    // The marker opens a second set of fields, so codes used above, such as 1 and 70, may return
    // here with another meaning.
    e.Code(100, "AcDbLayout");
    e.Code(1, name);
    e.Int(70, 1);
    e.Int(71, tab);
    e.Xy(10, 0, 0);
    e.Xy(11, 420, 297);
    for (int code : {12, 14, 15})
        e.Xyz(code, 0, 0, 0);
    e.Code(146, 0.0);
    e.Xyz(13, 0, 0, 0);
    e.Xyz(16, 1, 0, 0);
    e.Xyz(17, 0, 1, 0);
    e.Int(76, 0);
    e.Hex(330, record);
}

} // namespace

int NearestAciColor(const QColor& c)
{
    // The alpha byte is masked off, so black and white are recognised whatever their transparency.
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    if (rgb == 0)
        return 7;
    if (rgb == 0xFFFFFF)
        return 255;
    const auto& p = AciPalette();
    int best = 1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 1; i < 256; ++i) {
        // Index 7 is drawn in contrast to the background, so a near-white colour must not land on
        // it; 255 stands for white instead.
        if (i == 7)
            continue;
        const long dr = qRed(p[std::size_t(i)]) - c.red();
        const long dg = qGreen(p[std::size_t(i)]) - c.green();
        const long db = qBlue(p[std::size_t(i)]) - c.blue();
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie: pure red matches both 1 and 10
        // exactly and gives 1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

TDxfWriter::TDxfWriter(TDxfVersion version)
    : fVersion(version), fEntities(std::make_unique<QTemporaryFile>()), fNextHandle(kFirstEntityHandle)
{
    // A failure is remembered in fFailed, which IsOpen reports and which makes Save give up before
    // it writes a byte.
    if (!fEntities->open())
        fFailed = true;
    // Layer "0" exists from the start, so entities added before a SetLayer call have a layer to
    // name, as do the two block definitions.
    fLayers.push_back({QStringLiteral("0"), 7});
}

TDxfWriter::~TDxfWriter() = default;

bool TDxfWriter::IsOpen() const
{
    // A flush that fails later in Begin turns this false as well.
    return !fFailed;
}

void TDxfWriter::AddLineType(const QString& name, const std::vector<double>& pattern)
{
    for (TLineType& t : fLineTypes) {
        // Names are compared without regard to case, as DXF does for table entries. A repeated
        // name replaces the pattern and keeps the first spelling, so the table holds one record
        // for it.
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) {
            t.Pattern = pattern;
            return;
        }
    }
    fLineTypes.push_back({name, pattern});
}

// The colour belongs to the layer's table record, which Save writes, so the last call for a layer
// decides it for the whole drawing. SetLayer("a/b", 3) and then SetLayer("A_B", 5) leave one layer
// "a_b" with colour 5.
void TDxfWriter::SetLayer(const QString& layerName, int aci)
{
    // A layer name may not hold the characters that drawing programs keep for themselves (the
    // default name of lines and polygons has a '/'): each becomes '_', so that the file opens
    // elsewhere and its entities still name their layer.
    QString name = layerName.trimmed();
    for (QChar& c : name)
        if (QStringView(u"<>/\\\":;?*|=`,").contains(c))
            c = u'_';
    if (name.isEmpty())
        name = QStringLiteral("0");
    fCurrentLayer = name;
    // A null array tells Begin to encode the new name at the next entity.
    fCurrentLayerBytes = QByteArray();
    for (TLayer& l : fLayers) {
        if (l.Name.compare(name, Qt::CaseInsensitive) == 0) {
            l.Aci = aci;
            // The first spelling is used again, so that entities and the layer table write the
            // name alike.
            fCurrentLayer = l.Name;
            fCurrentLayerBytes = QByteArray();
            return;
        }
    }
    fLayers.push_back({name, aci});
}

void TDxfWriter::Code(int code, const QByteArray& value)
{
    AppendCode(fBuffer, code);
    fBuffer += value;
    fBuffer += '\n';
}

void TDxfWriter::Code(int code, const QString& value)
{
    Code(code, Encode(value));
}

void TDxfWriter::Code(int code, double value)
{
    // Formatted on the stack and appended directly, which spares an allocation for each coordinate
    // of a large drawing.
    char buf[kNumberRoom];
    AppendCode(fBuffer, code);
    fBuffer.append(buf, FormatNumber(value, buf, sizeof buf));
    fBuffer += '\n';
}

void TDxfWriter::CodeInt(int code, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    AppendCode(fBuffer, code);
    fBuffer.append(buf, int(r.ptr - buf));
    fBuffer += '\n';
}

// Writes a point with z = 0 and counts it in the extents. Places that list vertices without a z
// write the codes themselves and call Extend on their own.
void TDxfWriter::Point(int code, QPointF p)
{
    Code(code, p.x());
    Code(code + 10, p.y());
    Code(code + 20, 0.0);
    Extend(p);
}

void TDxfWriter::Extend(QPointF p)
{
    // An infinite coordinate would stay in the bounds for good, and so would a NaN taken as the
    // first point.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return;
    // The first point sets both corners; starting from the zero defaults would draw the origin
    // into every drawing's extents.
    if (!fHaveExtents) {
        fMinX = fMaxX = p.x();
        fMinY = fMaxY = p.y();
        fHaveExtents = true;
        return;
    }
    fMinX = std::min(fMinX, p.x());
    fMaxX = std::max(fMaxX, p.x());
    fMinY = std::min(fMinY, p.y());
    fMaxY = std::max(fMaxY, p.y());
}

// Writes what the entity kinds have in common; the caller goes on with the subclass marker and its
// own fields. It counts the entity and uses up a handle, so callers reject unusable input before
// calling it.
void TDxfWriter::Begin(const char* type, int aci, const QString& lineType)
{
    // Flushing happens between entities, so one large polyline may take the buffer well past the
    // limit until the next Begin.
    if (fBuffer.size() >= kFlushBytes && !fFailed) {
        if (fEntities->write(fBuffer) != fBuffer.size())
            fFailed = true;
        // Emptied, the buffer keeps its room for the next entities.
        fBuffer.resize(0);
    }
    ++fEntityCount;
    static const QByteArray modelSpace = QByteArray::number(kModelSpaceRecord, 16).toUpper();
    char handle[16];
    const auto r = std::to_chars(handle, handle + sizeof handle, fNextHandle++, 16);
    std::transform(handle, r.ptr, handle, [](char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; });
    // The raw arrays borrow their bytes without a copy. That holds because Code appends them to
    // the buffer before it returns, while the handle's characters are still on the stack.
    Code(0, QByteArray::fromRawData(type, qsizetype(std::strlen(type))));
    Code(5, QByteArray::fromRawData(handle, r.ptr - handle));
    Code(330, modelSpace);
    Code(100, QByteArray::fromRawData("AcDbEntity", 10));
    // The layer's name is encoded once, not for every entity.
    if (fCurrentLayerBytes.isNull())
        fCurrentLayerBytes = Encode(fCurrentLayer);
    Code(8, fCurrentLayerBytes);
    // Without code 6 an entity takes the line type of its layer, which Save writes as Continuous.
    if (!lineType.isEmpty())
        Code(6, lineType);
    CodeInt(62, aci);
}

void TDxfWriter::AddPoint(QPointF p, int aci)
{
    Begin("POINT", aci);
    Code(100, QByteArray("AcDbPoint"));
    Point(10, p);
}

// An empty list adds nothing. The width applies to the whole polyline, and the vertices carry no
// z.
void TDxfWriter::AddPolyline(const std::vector<QPointF>& points, bool closed, double width, int aci)
{
    if (points.empty())
        return;
    Begin("LWPOLYLINE", aci);
    Code(100, QByteArray("AcDbPolyline"));
    CodeInt(90, qint64(points.size()));
    CodeInt(70, closed ? 1 : 0);
    Code(43, width);
    for (const QPointF& p : points) {
        Code(10, p.x());
        Code(20, p.y());
        Extend(p);
    }
    // A wide polyline reaches half its width either side of each segment.
    const double half = width / 2;
    // Written as a negation so that a NaN width stops here too.
    if (!(half > 0))
        return;
    const std::size_t n = points.size();
    // The last round joins the end to the start of a closed polyline: four points give i = 0 to 3,
    // and i = 3 runs from the last point to the first. With two points that segment would only
    // repeat the first one backwards.
    for (std::size_t i = 0; i + 1 < n || (closed && i < n && n > 2); ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % n];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Repeated points have no direction, and the division below would fail on a zero length.
        if (!(length > 0))
            continue;
        // The segment's normal, half the width long. From (0,0) to (10,0) with width 2 it is
        // (0,1), so the extents take in y from -1 to 1.
        const QPointF side((a.y() - b.y()) / length * half, (b.x() - a.x()) / length * half);
        for (const QPointF& p : {a + side, a - side, b + side, b - side})
            Extend(p);
    }
}

// The hatch fields have a set order: this head, one boundary loop written by the caller, then
// EndSolidHatch. Code 91 announces that single loop.
void TDxfWriter::BeginSolidHatch(int aci)
{
    Begin("HATCH", aci);
    Code(100, QByteArray("AcDbHatch"));
    Point(10, QPointF(0, 0));
    Code(210, 0.0);
    Code(220, 0.0);
    Code(230, 1.0);
    Code(2, QByteArray("SOLID"));
    CodeInt(70, 1);
    CodeInt(71, 0);
    CodeInt(91, 1);
}

void TDxfWriter::EndSolidHatch()
{
    CodeInt(97, 0);
    CodeInt(75, 0);
    CodeInt(76, 1);
    CodeInt(98, 0);
}

void TDxfWriter::AddHatch(const std::vector<QPointF>& boundary, int aci)
{
    // Fewer than three points enclose no area, so nothing is written and no handle is used.
    if (boundary.size() < 3)
        return;
    BeginSolidHatch(aci);
    // One polyline loop, external.
    CodeInt(92, 3);
    CodeInt(72, 0);
    CodeInt(73, 1);
    CodeInt(93, qint64(boundary.size()));
    for (const QPointF& p : boundary) {
        Code(10, p.x());
        Code(20, p.y());
        Extend(p);
    }
    EndSolidHatch();
}

void TDxfWriter::AddCircleHatch(QPointF centre, double radius, int aci)
{
    // The centre is written without a z, as edge data has two dimensions, and the extents are
    // enlarged by two opposite corners of the square around the circle.
    BeginSolidHatch(aci);
    // One edge loop, external, of one full arc.
    CodeInt(92, 1);
    CodeInt(93, 1);
    CodeInt(72, 2);
    Code(10, centre.x());
    Code(20, centre.y());
    Code(40, radius);
    Code(50, 0.0);
    Code(51, 360.0);
    CodeInt(73, 1);
    EndSolidHatch();
    Extend(centre - QPointF(radius, radius));
    Extend(centre + QPointF(radius, radius));
}

void TDxfWriter::AddLine(QPointF a, QPointF b, int aci, double thickness, const QString& lineType)
{
    Begin("LINE", aci, lineType);
    Code(100, QByteArray("AcDbLine"));
    Code(39, thickness);
    Point(10, a);
    Point(11, b);
}

void TDxfWriter::AddCircle(QPointF centre, double radius, int aci, double thickness, const QString& lineType)
{
    Begin("CIRCLE", aci, lineType);
    Code(100, QByteArray("AcDbCircle"));
    Code(39, thickness);
    Point(10, centre);
    Code(40, radius);
    Extend(centre - QPointF(radius, radius));
    Extend(centre + QPointF(radius, radius));
}

// The insertion point alone enters the extents, since the width of the text is not known here. The
// rotation goes out unchanged, in degrees as DXF has it.
void TDxfWriter::AddText(const QString& text, QPointF at, double height, double rotation, bool bold, bool italic)
{
    Begin("TEXT", 0);
    Code(100, QByteArray("AcDbText"));
    Point(10, at);
    // A height of zero, a negative one or NaN becomes 1.
    Code(40, height > 0 ? height : 1.0);
    Code(1, text);
    Code(50, rotation);
    // Bold adds 1 and italic adds 2 to the index, so both give 3. The names must match the records
    // of the STYLE table in Save.
    static const char* const styles[4] = {"Standard", "VD_Bold", "VD_Italic", "VD_BoldItalic"};
    Code(7, QByteArray(styles[(bold ? 1 : 0) + (italic ? 2 : 0)]));
    // The TEXT entity repeats its subclass marker before the alignment fields, even when none
    // follow.
    Code(100, QByteArray("AcDbText"));
}

// Output goes in three steps: the head, the copied entities, the tail. A failure after the first
// write returns false and leaves the part already written in out.
bool TDxfWriter::Save(QIODevice& out)
{
    if (fFailed)
        return false;
    if (!fBuffer.isEmpty()) {
        if (fEntities->write(fBuffer) != fBuffer.size())
            return false;
        // Emptied so that a second Save does not add the same entities to the temporary file
        // again.
        fBuffer.clear();
    }
    QByteArray head;
    TStructure s(head);
    const bool r2000 = fVersion == TDxfVersion::R2000;
    // The objects: the named-object dictionary with its groups; from R2000 on also the
    // layouts of the model and of the paper, and the plot style names with their one style
    // "Normal", to which the block records and the layers point from the tables.
    struct
    {
        // These handles are reserved before the tables because block records and layers name
        // objects that are written last, in the tail. For R14 the five later ones stay 0 and are
        // not written.
        unsigned Root, Groups, Layouts, PlotStyles, Normal, ModelLayout, PaperLayout;
    } o {s.Handle(), s.Handle(), 0, 0, 0, 0, 0};
    if (r2000) {
        o.Layouts = s.Handle();
        o.PlotStyles = s.Handle();
        o.Normal = s.Handle();
        o.ModelLayout = s.Handle();
        o.PaperLayout = s.Handle();
    }
    // -- header
    s.Code(0, "SECTION");
    s.Code(2, "HEADER");
    s.Code(9, "$ACADVER");
    s.Code(1, fVersion == TDxfVersion::R14 ? "AC1014" : "AC1015");
    s.Code(9, "$DWGCODEPAGE");
    s.Code(3, "ANSI_1251");
    s.Code(9, "$INSBASE");
    s.Code(10, 0.0);
    s.Code(20, 0.0);
    s.Code(30, 0.0);
    s.Code(9, "$EXTMIN");
    s.Code(10, fHaveExtents ? fMinX : 0.0);
    s.Code(20, fHaveExtents ? fMinY : 0.0);
    s.Code(30, 0.0);
    s.Code(9, "$EXTMAX");
    s.Code(10, fHaveExtents ? fMaxX : 0.0);
    s.Code(20, fHaveExtents ? fMaxY : 0.0);
    s.Code(30, 0.0);
    s.Code(9, "$HANDSEED");
    // The next free handle lies above those in use: with three entities added it is 403 in
    // hexadecimal.
    s.Hex(5, fNextHandle);
    s.Code(0, "ENDSEC");
    // The classes of the R2000 objects that are not built into the format.
    s.Code(0, "SECTION");
    s.Code(2, "CLASSES");
    if (r2000) {
        for (const auto& [name, cpp] : {std::pair {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"},
                 std::pair {"ACDBPLACEHOLDER", "AcDbPlaceHolder"}, std::pair {"LAYOUT", "AcDbLayout"}}) {
            s.Code(0, "CLASS");
            s.Code(1, name);
            s.Code(2, cpp);
            s.Code(3, "ObjectDBX Classes");
            s.Int(90, 0);
            s.Int(280, 0);
            s.Int(281, 0);
        }
    }
    s.Code(0, "ENDSEC");
    // -- tables
    s.Code(0, "SECTION");
    s.Code(2, "TABLES");
    // The active viewport, which every drawing from R13 on has: it shows the whole drawing.
    unsigned t = s.Table("VPORT", 1);
    {
        const double x0 = fHaveExtents ? fMinX : 0.0;
        const double y0 = fHaveExtents ? fMinY : 0.0;
        const double w = fHaveExtents ? fMaxX - fMinX : 0.0;
        const double h = fHaveExtents ? fMaxY - fMinY : 0.0;
        s.Record("VPORT", t, "AcDbViewportTableRecord");
        s.Code(2, "*ACTIVE");
        s.Int(70, 0);
        s.Xy(10, 0, 0);
        s.Xy(11, 1, 1);
        s.Xy(12, x0 + w / 2, y0 + h / 2);
        s.Xy(13, 0, 0);
        s.Xy(14, 10, 10);
        s.Xy(15, 10, 10);
        s.Xyz(16, 0, 0, 1);
        s.Xyz(17, 0, 0, 0);
        // The view height has to fit the width as well, at the aspect ratio of 1.5. Extents of 300
        // by 100 give max(100, 200, 1) * 1.1 = 220, which shows a width of 330. The 1 keeps the
        // height above zero for an empty drawing.
        s.Code(40, std::max({h, w / 1.5, 1.0}) * 1.1);
        s.Code(41, 1.5);
        s.Code(42, 50.0);
        s.Code(43, 0.0);
        s.Code(44, 0.0);
        s.Code(50, 0.0);
        s.Code(51, 0.0);
        s.Int(71, 0);
        s.Int(72, 100);
        s.Int(73, 1);
        s.Int(74, 3);
        s.Int(75, 0);
        s.Int(76, 0);
        s.Int(77, 0);
        s.Int(78, 0);
    }
    s.EndTable();

    // Three line types are written besides the added ones, so the count is raised by 3.
    t = s.Table("LTYPE", int(fLineTypes.size()) + 3);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
        s.Record("LTYPE", t, "AcDbLinetypeTableRecord");
        s.Code(2, name);
        s.Int(70, 0);
        s.Code(3, "");
        s.Int(72, 65);
        s.Int(73, 0);
        s.Code(40, 0.0);
    }
    for (const TLineType& l : fLineTypes) {
        s.Record("LTYPE", t, "AcDbLinetypeTableRecord");
        s.Code(2, Encode(l.Name));
        s.Int(70, 0);
        s.Code(3, "");
        s.Int(72, 65);
        s.Int(73, qint64(l.Pattern.size()));
        // The total length counts dashes and gaps alike, while the elements keep their signs: {5,
        // -2} gives 7.
        double total = 0;
        for (double d : l.Pattern)
            total += std::abs(d);
        s.Code(40, total);
        for (double d : l.Pattern) {
            s.Code(49, d);
            s.Int(74, 0);
        }
    }
    s.EndTable();

    t = s.Table("LAYER", int(fLayers.size()));
    for (const TLayer& l : fLayers) {
        s.Record("LAYER", t, "AcDbLayerTableRecord");
        s.Code(2, Encode(l.Name));
        s.Int(70, 0);
        s.Int(62, l.Aci);
        s.Code(6, "Continuous");
        // The link to the plot style goes out only for R2000, as o.Normal is 0 and has no object
        // behind it in R14.
        if (r2000) {
            s.Int(370, -3);
            s.Hex(390, o.Normal);
        }
    }
    s.EndTable();

    t = s.Table("STYLE", 4);
    const struct
    {
        const char* Name;
        int Flags; // the TrueType font's style bits kept in the ACAD extended data
    } styles[4] = {{"Standard", 0}, {"VD_Bold", 0x2000000}, {"VD_Italic", 0x1000000}, {"VD_BoldItalic", 0x3000000}};
    // The extended data under code 1001 names the application "ACAD", which has to be registered
    // in the APPID table below.
    for (const auto& st : styles) {
        s.Record("STYLE", t, "AcDbTextStyleTableRecord");
        s.Code(2, st.Name);
        s.Int(70, 0);
        s.Code(40, 0.0);
        s.Code(41, 1.0);
        s.Code(50, 0.0);
        s.Int(71, 0);
        s.Code(42, 2.5);
        s.Code(3, "arial.ttf");
        s.Code(4, "");
        s.Code(1001, "ACAD");
        s.Code(1000, "Arial");
        s.Int(1071, st.Flags);
    }
    s.EndTable();

    s.Table("VIEW", 0);
    s.EndTable();
    s.Table("UCS", 0);
    s.EndTable();

    t = s.Table("APPID", 1);
    s.Record("APPID", t, "AcDbRegAppTableRecord");
    s.Code(2, "ACAD");
    s.Int(70, 0);
    s.EndTable();

    t = s.Table("DIMSTYLE", 1);
    s.Code(100, "AcDbDimStyleTable");
    s.Int(71, 0);
    // A dimension style carries its handle under code 105 instead of 5.
    s.Record("DIMSTYLE", t, "AcDbDimStyleTableRecord", 0, 105);
    s.Code(2, "Standard");
    s.Int(70, 0);
    s.EndTable();

    t = s.Table("BLOCK_RECORD", 2);
    // Takes the fixed handle that Begin writes as the owner of the entities; a new one would leave
    // them without an owner.
    s.Record("BLOCK_RECORD", t, "AcDbBlockTableRecord", kModelSpaceRecord);
    s.Code(2, "*Model_Space");
    if (r2000)
        s.Hex(340, o.ModelLayout);
    s.Record("BLOCK_RECORD", t, "AcDbBlockTableRecord", kPaperSpaceRecord);
    s.Code(2, "*Paper_Space");
    if (r2000)
        s.Hex(340, o.PaperLayout);
    s.EndTable();
    s.Code(0, "ENDSEC");

    // -- blocks
    s.Code(0, "SECTION");
    s.Code(2, "BLOCKS");
    // Both blocks are written empty: the entities of the model space stand in the ENTITIES section
    // and find their block through its record.
    for (const auto& [record, name] :
        {std::pair {kModelSpaceRecord, "*Model_Space"}, std::pair {kPaperSpaceRecord, "*Paper_Space"}}) {
        s.Code(0, "BLOCK");
        s.Hex(5, s.Handle());
        s.Hex(330, record);
        s.Code(100, "AcDbEntity");
        if (record == kPaperSpaceRecord)
            s.Int(67, 1);
        s.Code(8, "0");
        s.Code(100, "AcDbBlockBegin");
        s.Code(2, name);
        s.Int(70, 0);
        s.Code(10, 0.0);
        s.Code(20, 0.0);
        s.Code(30, 0.0);
        s.Code(3, name);
        s.Code(1, "");
        s.Code(0, "ENDBLK");
        s.Hex(5, s.Handle());
        s.Hex(330, record);
        s.Code(100, "AcDbEntity");
        if (record == kPaperSpaceRecord)
            s.Int(67, 1);
        s.Code(8, "0");
        s.Code(100, "AcDbBlockEnd");
    }
    s.Code(0, "ENDSEC");
    s.Code(0, "SECTION");
    s.Code(2, "ENTITIES");
    // Structure handles must stay below the entities' handles, or two objects would share one. An
    // R2000 head uses 30 besides one for each layer and line type, so up to 961 of those fit
    // together. The check stands before the first write, so a refused drawing leaves out
    // untouched.
    if (s.Next() >= kFirstEntityHandle)
        return false;
    if (out.write(head) != head.size())
        return false;

    // -- the entities, copied from the temporary file
    if (!fEntities->seek(0))
        return false;
    QByteArray chunk;
    while (!(chunk = fEntities->read(kFlushBytes)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return false;
    }

    QByteArray tail;
    TStructure e(tail);
    e.Code(0, "ENDSEC");
    e.Code(0, "SECTION");
    e.Code(2, "OBJECTS");
    // Writes a dictionary of names and the handles they lead to. Reactor adds the owner as an
    // object to be notified of changes. The entries end the output, so a caller can append the
    // fields of a derived class directly.
    const auto dictionary = [&e](const char* type, unsigned handle, unsigned owner,
                                std::initializer_list<std::pair<const char*, unsigned>> entries, bool reactor) {
        e.Code(0, type);
        e.Hex(5, handle);
        if (reactor) {
            e.Code(102, "{ACAD_REACTORS");
            e.Hex(330, owner);
            e.Code(102, "}");
        }
        e.Hex(330, owner);
        e.Code(100, "AcDbDictionary");
        e.Int(281, 1);
        for (const auto& [name, entry] : entries) {
            e.Code(3, name);
            e.Hex(350, entry);
        }
    };
    if (!r2000) {
        dictionary("DICTIONARY", o.Root, 0, {{"ACAD_GROUP", o.Groups}}, false);
        dictionary("DICTIONARY", o.Groups, o.Root, {}, false);
    } else {
        dictionary("DICTIONARY", o.Root, 0,
            {{"ACAD_GROUP", o.Groups}, {"ACAD_LAYOUT", o.Layouts}, {"ACAD_PLOTSTYLENAME", o.PlotStyles}}, false);
        dictionary("DICTIONARY", o.Groups, o.Root, {}, false);
        dictionary("DICTIONARY", o.Layouts, o.Root, {{"Layout1", o.PaperLayout}, {"Model", o.ModelLayout}}, false);
        dictionary("ACDBDICTIONARYWDFLT", o.PlotStyles, o.Root, {{"Normal", o.Normal}}, true);
        // Continues the dictionary just written: a name it does not hold falls back to the style
        // "Normal".
        e.Code(100, "AcDbDictionaryWithDefault");
        e.Hex(340, o.Normal);
        e.Code(0, "ACDBPLACEHOLDER");
        e.Hex(5, o.Normal);
        e.Code(102, "{ACAD_REACTORS");
        e.Hex(330, o.PlotStyles);
        e.Code(102, "}");
        e.Hex(330, o.PlotStyles);
        for (const auto& [handle, name, record, tab] : {std::tuple {o.ModelLayout, "Model", kModelSpaceRecord, 0},
                 std::tuple {o.PaperLayout, "Layout1", kPaperSpaceRecord, 1}})
            Layout(e, handle, o.Layouts, name, record, tab);
    }
    e.Code(0, "ENDSEC");
    e.Code(0, "EOF");
    return out.write(tail) == tail.size();
}
