/*
 * Turns QPainter drawing into the bytes of an enhanced metafile. The painter reports state
 * changes, which the engine only remembers; each shape or text item then writes the pens, brushes
 * and fonts that changed, followed by its own drawing record. Records are built one at a time,
 * padded and sized, then appended to a body whose record count is kept alongside. The header needs
 * the totals of that body, so it is built last, when the data is asked for. The bytes are
 * therefore complete only after the painter has ended, which appends the closing record.
 */
#include "platform/report/EmfPaintDevice.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstring>

namespace {

// Device units per inch: a page 210 mm wide is 210 / 25.4 * 720 = 5953 units.
constexpr double kDpi = 720.0;

enum : quint32 {
    EMR_HEADER = 1,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84
};
// Stock objects have the high bit set, so they cannot collide with the slot numbers below and are
// selected without being created.
constexpr quint32 kNullBrush = 0x80000005, kNullPen = 0x80000008;
// Object slots: one each for the current pen, brush and font.
constexpr quint32 kPenSlot = 1, kBrushSlot = 2, kFontSlot = 3;

// One metafile record under construction: type, size, then the fields in the order they are
// appended. The setters return the record itself so that a layout can be written as one chain.
class TRecord
{
public:
    // The second word holds the place of the record's size, which Done fills in.
    explicit TRecord(quint32 type) { U32(type), U32(0); }
    TRecord& U32(quint32 v)
    {
        fData.append(reinterpret_cast<const char*>(&v), 4); // metafiles are little-endian, as is this machine
        return *this;
    }
    TRecord& I32(qint32 v) { return U32(quint32(v)); }
    TRecord& I16(qint16 v)
    {
        fData.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    TRecord& F32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // QRect's right and bottom are the last units inside, which suits the inclusive bounds of a
    // metafile. An empty QRect() comes out as 0, 0, -1, -1.
    TRecord& Rect(const QRect& r) { return I32(r.left()).I32(r.top()).I32(r.right()).I32(r.bottom()); }
    TRecord& Bytes(const QByteArray& b)
    {
        fData.append(b);
        return *this;
    }
    int Size() const { return int(fData.size()); }
    // Pads to a multiple of 4, as records must be, and only then stores the length at offset 4, so
    // that the size covers the padding: 42 bytes become 44.
    QByteArray Done()
    {
        while (fData.size() % 4)
            fData.append('\0');
        const quint32 size = quint32(fData.size());
        std::memcpy(fData.data() + 4, &size, 4);
        return fData;
    }

private:
    QByteArray fData;
};

// Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped.
quint32 ColorRef(const QColor& c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

} // namespace

class TEmfPaintEngine final : public QPaintEngine
{
public:
    // PrimitiveTransform tells QPainter that the engine applies the transform itself, so points
    // arrive untransformed and each drawing method has to map them.
    explicit TEmfPaintEngine(const QSizeF& paperMm)
        : QPaintEngine(PaintEngineFeatures(PrimitiveTransform | PainterPaths)), fPaperMm(paperMm)
    {}

    // Starts an empty metafile, so a second painter on the same device replaces the first one's
    // drawing. Objects belong to one metafile, hence nothing counts as created and all three are
    // due again.
    bool begin(QPaintDevice*) override
    {
        fBody.clear();
        fRecords = 0;
        fPenDirty = fBrushDirty = fFontDirty = true;
        std::fill(std::begin(fCreated), std::end(fCreated), false);
        Add(TRecord(EMR_SETBKMODE).U32(1)); // transparent text background
        Add(TRecord(EMR_SETTEXTALIGN).U32(24)); // reference point on the baseline
        setActive(true);
        return true;
    }

    bool end() override
    {
        // No palette entries; the last field repeats the record's own size, 8 + 3 * 4 = 20 bytes.
        Add(TRecord(EMR_EOF).U32(0).U32(16).U32(20));
        setActive(false);
        return true;
    }

    Type type() const override { return QPaintEngine::User; }

    // Writes no record: several changes before the next shape cost only one new object, made by
    // Objects.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags f = state.state();
        if (f & DirtyPen)
            fPen = state.pen(), fPenDirty = true;
        if (f & DirtyBrush)
            fBrush = state.brush(), fBrushDirty = true;
        if (f & DirtyFont)
            fFont = state.font(), fFontDirty = true;
        if (f & DirtyTransform)
            fTransform = state.transform(), fFontDirty = true;
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF poly;
        for (int i = 0; i < count; ++i)
            poly << points[i];
        Shape(fTransform.map(poly), mode != PolylineMode);
    }

    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF poly;
        for (int i = 0; i < count; ++i)
            poly << QPointF(points[i]);
        Shape(fTransform.map(poly), mode != PolylineMode);
    }

    void drawPath(const QPainterPath& path) override
    {
        // Mapping comes before the split into polygons, so curves are flattened at device
        // resolution.
        const QPainterPath mapped = fTransform.map(path);
        // Fill and outline are written apart because the fill polygons may join subpaths, for
        // holes, by lines that the pen must not draw.
        if (fBrush.style() != Qt::NoBrush) {
            const QPen pen = fPen;
            fPen = QPen(Qt::NoPen), fPenDirty = true;
            for (const QPolygonF& p : mapped.toFillPolygons())
                Shape(p, true);
            // The painter does not know of the swap and will not send the pen again, so it is put
            // back here and marked for reselection.
            fPen = pen, fPenDirty = true;
        }
        if (fPen.style() != Qt::NoPen) {
            const QBrush brush = fBrush;
            fBrush = QBrush(Qt::NoBrush), fBrushDirty = true;
            for (const QPolygonF& p : mapped.toSubpathPolygons())
                Shape(p, false);
            fBrush = brush, fBrushDirty = true;
        }
    }

    // The base class leaves this method pure, so it has to exist even though pictures write
    // nothing.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        // The item's font can differ from the painter's, so it takes over as the current font and
        // is selected before the text record.
        fFont = item.font();
        fFontDirty = true;
        Objects();
        const QPoint at = fTransform.map(p).toPoint();
        const QFontMetricsF fm(item.font());
        // The mean scale of the transform: doubling both axes gives a determinant of 4 and a scale
        // of 2.
        const double scale = std::sqrt(std::abs(fTransform.determinant()));
        QList<qint32> dx;
        // One advance for each UTF-16 unit, since the record's spacing array must have as many
        // entries as its character count.
        for (QChar c : text)
            dx << qint32(std::lround(fm.horizontalAdvance(c) * scale));
        const int width = std::accumulate(dx.cbegin(), dx.cend(), 0);
        const QRect bounds(at.x(), at.y() - int(fm.ascent() * scale), width, int(fm.height() * scale));
        Add(TRecord(EMR_SETTEXTCOLOR).U32(ColorRef(fPen.color())));
        TRecord r(EMR_EXTTEXTOUTW);
        r.Rect(bounds).U32(1).F32(1).F32(1);
        // Bytes before the string: 8 for type and size, 28 for bounds, mode and scales, 40 for the
        // text fields. The spacing array follows the padded string: 5 characters take 10 bytes,
        // padded to 12, so it starts at 88.
        const quint32 offString = 76;
        const quint32 stringBytes = quint32((text.size() * 2 + 3) / 4 * 4);
        r.I32(at.x())
            .I32(at.y())
            .U32(quint32(text.size()))
            .U32(offString)
            .U32(0)
            .Rect(QRect())
            .U32(offString + stringBytes);
        QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        utf16.resize(stringBytes, '\0');
        r.Bytes(utf16);
        for (qint32 d : dx)
            r.I32(d);
        Add(r);
    }

    QByteArray Data() const
    {
        const QSize device(
            int(std::lround(fPaperMm.width() / 25.4 * kDpi)), int(std::lround(fPaperMm.height() / 25.4 * kDpi)));
        TRecord h(EMR_HEADER);
        h.Rect(QRect(QPoint(0, 0), device));
        // The frame is in hundredths of a millimetre. The added 1 offsets QRect's inclusive edge:
        // 210 mm gives a right edge of 21000.
        h.Rect(QRect(0, 0, int(fPaperMm.width() * 100) + 1, int(fPaperMm.height() * 100) + 1));
        h.U32(0x464D4520).U32(0x10000);
        constexpr int kFieldsSize = 108;
        // The description after the header's fields: UTF-16, ended by two nulls, padded to 4 bytes.
        QByteArray description;
        if (!Description.isEmpty()) {
            const QString text = Description + QChar(0) + QChar(0);
            description = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            while (description.size() % 4)
                description.append('\0');
        }
        // Both parts are multiples of 4, so Done adds no padding and this equals the header's real
        // length.
        const int headerSize = kFieldsSize + int(description.size());
        // The header counts itself as a record, hence the added 1.
        h.U32(quint32(headerSize + fBody.size())).U32(quint32(fRecords + 1));
        h.I16(4).I16(0); // object handles (slot 0 is the metafile's own), reserved
        // The length is in characters with both nulls but without padding: a 5-character text
        // counts 7 and takes 14 bytes, padded to 16.
        h.U32(description.isEmpty() ? 0 : quint32(Description.size() + 2))
            .U32(description.isEmpty() ? 0 : quint32(kFieldsSize))
            .U32(0);
        h.I32(device.width()).I32(device.height());
        h.I32(int(std::lround(fPaperMm.width()))).I32(int(std::lround(fPaperMm.height())));
        h.U32(0).U32(0).U32(0);
        h.I32(int(std::lround(fPaperMm.width() * 1000))).I32(int(std::lround(fPaperMm.height() * 1000)));
        h.Bytes(description);
        return h.Done() + fBody;
    }

private:
    // The body grows only here, which keeps the record count in step with it.
    void Add(TRecord r)
    {
        fBody.append(r.Done());
        ++fRecords;
    }

    // The create record must carry the same slot number, because the select that follows refers to
    // it.
    void Replace(quint32 slot, TRecord create)
    {
        // The slot's old object is deselected (a stock one takes its place) before it goes.
        if (fCreated[slot]) {
            Add(TRecord(EMR_SELECTOBJECT)
                    .U32(slot == kFontSlot     ? 0x8000000D /* system font */
                            : slot == kPenSlot ? kNullPen
                                               : kNullBrush));
            Add(TRecord(EMR_DELETEOBJECT).U32(slot));
        }
        fCreated[slot] = true;
        Add(std::move(create));
        Add(TRecord(EMR_SELECTOBJECT).U32(slot));
    }

    // Must run before a drawing record is added, as playback draws with whatever is selected then.
    // Choosing no pen or no brush selects a stock object and leaves the slot's old one until the
    // next Replace.
    void Objects()
    {
        if (fPenDirty) {
            fPenDirty = false;
            if (fPen.style() == Qt::NoPen) {
                Add(TRecord(EMR_SELECTOBJECT).U32(kNullPen));
            } else {
                const double scale = std::sqrt(std::abs(fTransform.determinant()));
                // The width is at least 1 unit, so a hairline of width 0 stays visible. The zero
                // after it is the unused second half of the width.
                Replace(kPenSlot,
                    std::move(TRecord(EMR_CREATEPEN)
                                  .U32(kPenSlot)
                                  .U32(0)
                                  .I32(std::max(1, int(std::lround(fPen.widthF() * scale))))
                                  .I32(0)
                                  .U32(ColorRef(fPen.color()))));
            }
        }
        if (fBrushDirty) {
            fBrushDirty = false;
            if (fBrush.style() == Qt::NoBrush)
                Add(TRecord(EMR_SELECTOBJECT).U32(kNullBrush));
            else
                Replace(kBrushSlot,
                    std::move(
                        TRecord(EMR_CREATEBRUSHINDIRECT).U32(kBrushSlot).U32(0).U32(ColorRef(fBrush.color())).U32(0)));
        }
        if (fFontDirty) {
            fFontDirty = false;
            const double scale = std::sqrt(std::abs(fTransform.determinant()));
            // A font set in points has no pixel size and is converted: 10 pt is 10 * 720 / 72 =
            // 100 units. The height is written negative, which asks for character height rather
            // than line height.
            const double pixels = fFont.pixelSize() > 0 ? fFont.pixelSize() : fFont.pointSizeF() * kDpi / 72.0;
            TRecord f(EMR_EXTCREATEFONTINDIRECTW);
            f.U32(kFontSlot).I32(-int(std::lround(pixels * scale))).I32(0).I32(0).I32(0);
            f.I32(fFont.bold() ? 700 : 400);
            QByteArray flags(8, '\0');
            flags[0] = fFont.italic() ? 1 : 0;
            flags[1] = fFont.underline() ? 1 : 0;
            flags[3] = char(204); // Cyrillic character set
            f.Bytes(flags);
            QByteArray face(64, '\0');
            // The field holds 32 UTF-16 units; cutting the name at 31 leaves a closing null.
            const QString family = fFont.family().left(31);
            std::memcpy(face.data(), family.utf16(), size_t(family.size()) * 2);
            f.Bytes(face);
            Replace(kFontSlot, std::move(f));
        }
    }

    // Expects points already in device units. Fewer than two draw nothing, and coordinates are
    // clamped to 16 bits, which reaches 32767 / 720 = 45.5 inches.
    void Shape(const QPolygonF& poly, bool closed)
    {
        if (poly.size() < 2)
            return;
        Objects();
        const QRect bounds = poly.boundingRect().toAlignedRect();
        TRecord r(closed ? EMR_POLYGON16 : EMR_POLYLINE16);
        r.Rect(bounds).U32(quint32(poly.size()));
        for (const QPointF& pt : poly)
            r.I16(qint16(std::clamp<long>(std::lround(pt.x()), -32768, 32767)))
                .I16(qint16(std::clamp<long>(std::lround(pt.y()), -32768, 32767)));
        Add(std::move(r));
    }

public:
    // Read only when the header is built and untouched by begin, so it may be set before or after
    // painting.
    QString Description;

private:
    QSizeF fPaperMm;
    QByteArray fBody;
    int fRecords = 0;
    QPen fPen;
    QBrush fBrush;
    QFont fFont;
    QTransform fTransform;
    bool fPenDirty = true, fBrushDirty = true, fFontDirty = true;
    // Whether a slot holds an object, indexed by slot number; entry 0 stays unused.
    bool fCreated[4] = {};
};

TEmfPaintDevice::TEmfPaintDevice(const QSizeF& paperMm)
    : fPaperMm(paperMm), fEngine(std::make_unique<TEmfPaintEngine>(paperMm))
{}

// Defined here because deleting the engine needs its full type, which the header only declares.
TEmfPaintDevice::~TEmfPaintDevice() = default;

QPaintEngine* TEmfPaintDevice::paintEngine() const
{
    return fEngine.get();
}

void TEmfPaintDevice::SetDescription(const QString& text)
{
    fEngine->Description = text;
}

QByteArray TEmfPaintDevice::Data() const
{
    return fEngine->Data();
}

// Width and height use the same rounding as the metafile header, so the painter's page and the
// recorded one agree.
int TEmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return int(std::lround(fPaperMm.width() / 25.4 * kDpi));
    case PdmHeight:
        return int(std::lround(fPaperMm.height() / 25.4 * kDpi));
    case PdmWidthMM:
        return int(std::lround(fPaperMm.width()));
    case PdmHeightMM:
        return int(std::lround(fPaperMm.height()));
    case PdmNumColors:
        return 0x7FFFFFFF;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return int(kDpi);
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
