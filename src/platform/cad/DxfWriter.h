#pragma once

// Writing DXF drawings (text DXF, versions R14 "AC1014" and R2000 "AC1015"): layers with
// their colours, line types with their dash patterns, and the entities the scheme's export
// needs (points, light-weight polylines, solid hatches over a polygon or a circle, lines,
// circles and texts). Texts and names are written in code page 1251 ($DWGCODEPAGE ANSI_1251);
// a character outside it goes as \U+XXXX.
//
// The entities go to a temporary file as they are added, so that a large drawing takes
// little memory; Save writes the header, the tables and the blocks, then copies them.

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <vector>

class QIODevice;

enum class TDxfVersion { R14, R2000 };

// The colour index of the drawing palette (ACI) nearest to a colour; black gives 7 (drawn in
// the background's contrast colour), white 255.
int NearestAciColor(const QColor& c);

class TDxfWriter
{
public:
    explicit TDxfWriter(TDxfVersion version);
    ~TDxfWriter();
    TDxfWriter(const TDxfWriter&) = delete;
    TDxfWriter& operator=(const TDxfWriter&) = delete;

    // False when the temporary file for the entities could not be made.
    bool IsOpen() const;

    // A line type: dashes (positive) and gaps (negative) in drawing units.
    void AddLineType(const QString& name, const std::vector<double>& pattern);
    // Adds the layer (or sets its colour again) and makes it current. Layer "0" always exists;
    // characters a layer name may not hold become '_', and an empty name is layer "0".
    void SetLayer(const QString& name, int aci = 7);

    void AddPoint(QPointF p, int aci);
    void AddPolyline(const std::vector<QPointF>& points, bool closed, double width, int aci);
    void AddHatch(const std::vector<QPointF>& boundary, int aci);
    void AddCircleHatch(QPointF centre, double radius, int aci);
    void AddLine(QPointF a, QPointF b, int aci, double thickness, const QString& lineType);
    void AddCircle(QPointF centre, double radius, int aci, double thickness, const QString& lineType);
    // Colour 0 (by block).
    void AddText(const QString& text, QPointF at, double height, double rotation, bool bold, bool italic);

    // The whole drawing; false when writing failed.
    bool Save(QIODevice& out);
    qint64 EntityCount() const { return fEntityCount; }

private:
    struct TLayer
    {
        QString Name;
        int Aci = 7;
    };
    struct TLineType
    {
        QString Name;
        std::vector<double> Pattern;
    };

    void Begin(const char* type, int aci, const QString& lineType = QString());
    void Extend(QPointF p);
    // A solid hatch of one boundary loop: what stands before the loop and after it.
    void BeginSolidHatch(int aci);
    void EndSolidHatch();
    void Code(int code, const QByteArray& value);
    void Code(int code, const QString& value);
    void Code(int code, double value);
    void CodeInt(int code, long long value);
    void Point(int code, QPointF p);

    TDxfVersion fVersion;
    std::unique_ptr<QTemporaryFile> fEntities;
    QByteArray fBuffer; // entity text not yet flushed to the file
    std::vector<TLayer> fLayers;
    std::vector<TLineType> fLineTypes;
    QString fCurrentLayer = QStringLiteral("0");
    QByteArray fCurrentLayerBytes; // fCurrentLayer in the file's code page; null: not yet
    unsigned fNextHandle;
    qint64 fEntityCount = 0;
    bool fHaveExtents = false;
    double fMinX = 0;
    double fMinY = 0;
    double fMaxX = 0;
    double fMaxY = 0;
    bool fFailed = false;
};
