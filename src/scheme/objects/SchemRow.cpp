/*
 * Converts vertex lists to and from the byte blob of a row, and moves caption, text and identifier
 * fields between variables and the dataset's current row. WriteVertexFields encodes and
 * ReadVertexFields decodes; the vertex count travels in its own field, so that reading can check
 * the blob against it. Re-basing is a separate step that a caller runs before writing. Nothing is
 * kept between calls: each function works on the row where the dataset stands.
 */
#include "scheme/objects/SchemRow.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"

#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int kVertexBytes = 8;

// The bit pattern is stored, not a converted number: 1.0f is 0x3F800000 and becomes the bytes 00
// 00 80 3F.
void PutFloat(char* out, float v)
{
    qToLittleEndian(std::bit_cast<quint32>(v), out);
}

float GetFloat(const char* in)
{
    return std::bit_cast<float>(qFromLittleEndian<quint32>(in));
}

// A float holds whole numbers exactly only up to 2^24, so 16777217 comes back as 16777216.
float GetIntAsFloat(const char* in)
{
    return static_cast<float>(qFromLittleEndian<qint32>(in));
}

} // namespace

QByteArray EncodeVertices(std::span<const TRealPoint> pix)
{
    // The buffer starts uninitialized, so the loop must fill all 8 bytes of each vertex.
    QByteArray blob(qsizetype(pix.size()) * kVertexBytes, Qt::Uninitialized);
    char* out = blob.data();
    for (const TRealPoint& p : pix) {
        PutFloat(out, p.X);
        PutFloat(out + 4, p.Y);
        out += kVertexBytes;
    }
    return blob;
}

TPixList DecodeVertices(const QByteArray& blob, int count, bool isInteger, bool* matched)
{
    const qsizetype whole = blob.size() / kVertexBytes;
    // The count is widened before multiplying, so a large one cannot overflow int. With 20 bytes
    // and a count of 3, 24 differs from 20, a warning is logged and 2 whole vertices are read.
    const bool match = count >= 0 && blob.size() == qsizetype(count) * kVertexBytes;
    if (matched)
        *matched = match;
    if (!match)
        qWarning("Vertex list: the count %d does not match the blob of %lld bytes; %lld whole vertices are read", count,
            static_cast<long long>(blob.size()), static_cast<long long>(std::clamp<qsizetype>(count, 0, whole)));
    const qsizetype n = std::clamp<qsizetype>(count, 0, whole);
    TPixList pix;
    pix.resize(n);
    TRealPoint* out = pix.data();
    const char* in = blob.constData();
    for (qsizetype i = 0; i < n; ++i, in += kVertexBytes) {
        if (isInteger)
            out[i] = {GetIntAsFloat(in), GetIntAsFloat(in + 4)};
        else
            out[i] = {GetFloat(in), GetFloat(in + 4)};
    }
    return pix;
}

bool NeedsRebase(std::span<const TRealPoint> pix)
{
    return !pix.empty() && (pix.front().X != 0 || pix.front().Y != 0);
}

TRealPoint RebaseOrigin(float& xo, float& yo, std::span<TRealPoint> pix)
{
    if (pix.empty())
        return {};
    // Starting from a real vertex instead of zero lets an all-positive list move too. Origin (10,
    // 10) with (3, 4), (1, 6) gives the shift (1, 4), vertices (2, 0), (0, 2) and origin (11, 14).
    TRealPoint m = pix.front();
    for (const TRealPoint& p : pix) {
        m.X = std::min(m.X, p.X);
        m.Y = std::min(m.Y, p.Y);
    }
    for (TRealPoint& p : pix) {
        p.X -= m.X;
        p.Y -= m.Y;
    }
    xo += m.X;
    yo += m.Y;
    return m;
}

void WriteVertexFields(TClientDataSet& ds, std::span<const TRealPoint> pix)
{
    TField* xy = ds.FieldByName(QStringLiteral("XY"));
    xy->Clear();
    xy->SetAsBytes(EncodeVertices(pix));
    ds.FieldByName(QStringLiteral("XYCount"))->SetAsInteger(static_cast<int>(pix.size()));
}

TPixList ReadVertexFields(TClientDataSet& ds, bool isInteger)
{
    const QByteArray blob = ds.FieldByName(QStringLiteral("XY"))->AsBytes();
    const int count = ds.FieldByName(QStringLiteral("XYCount"))->AsInteger();
    // The match flag is not requested here, so a mismatch shows only in the log.
    return DecodeVertices(blob, count, isInteger);
}

int RowWhole(TClientDataSet& ds, const QString& field)
{
    TField* f = ds.FieldByName(field);
    // Half to even turns 2.5 into 2 and 3.5 into 4; a null float field gives 0.
    if (f->DataType() == TValueType::Single || f->DataType() == TValueType::Double)
        return f->IsNull() ? 0 : RoundHalfEven(f->AsFloat());
    return f->AsInteger();
}

QString FieldText(TClientDataSet& ds, const QString& name)
{
    const TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

void ReadCaptionPlace(TClientDataSet& ds, double& xCap, double& yCap, qint16& angle, bool& vis)
{
    xCap = ds.FieldByName(QStringLiteral("Xcap"))->AsFloat();
    yCap = ds.FieldByName(QStringLiteral("Ycap"))->AsFloat();
    angle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
    vis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
}

void WriteCaptionRow(TClientDataSet& ds, const QString& cap, double xCap, double yCap, qint16 angle, bool noVertices)
{
    ds.FieldByName(QStringLiteral("Cod"))->SetAsString(cap);
    // Only the count is reset and "XY" stays untouched; DecodeVertices then reads no vertices
    // whatever the blob holds.
    if (noVertices)
        ds.FieldByName(QStringLiteral("XYCount"))->SetAsInteger(0);
    ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(xCap);
    ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(yCap);
    ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(angle);
}

QString ReadMuidField(TClientDataSet& ds)
{
    const TField* f = ds.FindField(QStringLiteral("Muid"));
    const QString v = f && !f->IsNull() ? f->AsString() : QString();
    return v.isEmpty() ? QStringLiteral("0") : v;
}

void WriteMuidField(TClientDataSet& ds, const QString& muid)
{
    if (TField* f = ds.FindField(QStringLiteral("Muid")))
        f->SetAsString(muid);
}
