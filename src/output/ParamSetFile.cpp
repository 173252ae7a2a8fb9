/*
 * Turns the query parameters into a binary block and reads them back. ParamSetBytes and ReadEntry
 * mirror each other: both type switches must handle the same fields in the same order and width,
 * or the values after the difference are misread. The lists in memory decide how many entries a
 * block has and of which type; the file only has to agree. ReadParamSet works on copies and
 * SaveParamSet writes through a QSaveFile, so a failure on either side leaves the earlier state in
 * place.
 */
#include "output/ParamSetFile.h"

#include "platform/ini/Cp1251.h"

#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Day 0 of the stored dates: 1 January 1900 is written as 2.0.
const QDate kDateZero(1899, 12, 30);

void PutByte(QByteArray& b, int v)
{
    b.append(char(std::uint8_t(v)));
}

void PutInt(QByteArray& b, qint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

void PutDouble(QByteArray& b, double v)
{
    // Going through an integer of the same size lets the byte order be fixed without converting
    // the number.
    quint64 bits = 0;
    std::memcpy(&bits, &v, 8);
    char raw[8];
    qToLittleEndian(bits, raw);
    b.append(raw, 8);
}

// A text as the record holds it: Windows-1251, a character that code page lacks as '?', at
// most 51 characters.
QByteArray RecordText(const QString& s)
{
    QByteArray r;
    // Encoding one character at a time confines a failure to a single '?' and keeps one byte per
    // character, so the length limit holds for the bytes too.
    for (const QChar ch : s.left(kMaxParamText)) {
        const std::optional<QByteArray> b = EncodeWindows1251(QStringView(&ch, 1));
        r.append(b ? *b : QByteArray("?"));
    }
    return r;
}

void PutText(QByteArray& b, const QString& s)
{
    const QByteArray text = RecordText(s);
    // The leading integer counts the length byte as well: "abc" is stored as 4, then 3, then its
    // three bytes.
    PutInt(b, qint32(text.size() + 1));
    PutByte(b, int(text.size()));
    b.append(text);
}

// Reads forward through an array it does not own, which must outlive it. Sizes are checked before
// the bytes are touched. After a false the position may lie in the middle of a field, so callers
// stop reading there.
class TReader
{
public:
    explicit TReader(const QByteArray& b) : fB(b) {}
    bool Byte(std::uint8_t& v)
    {
        if (fPos + 1 > fB.size())
            return false;
        v = std::uint8_t(fB[fPos++]);
        return true;
    }
    bool Int(qint32& v)
    {
        if (fPos + 4 > fB.size())
            return false;
        v = qFromLittleEndian<qint32>(fB.constData() + fPos);
        fPos += 4;
        return true;
    }
    bool Double(double& v)
    {
        if (fPos + 8 > fB.size())
            return false;
        const quint64 bits = qFromLittleEndian<quint64>(fB.constData() + fPos);
        std::memcpy(&v, &bits, 8);
        fPos += 8;
        return true;
    }
    bool Date(QDate& d)
    {
        double v = 0;
        // Days far outside any calendar a user can pick make the file bad.
        if (!Double(v) || !std::isfinite(v) || std::fabs(v) > 3.0e6)
            return false;
        // Rounding down drops a time of day: 45000.75 gives day 45000.
        d = kDateZero.addDays(qint64(std::floor(v)));
        return d.isValid();
    }
    bool Text(QString& s)
    {
        qint32 len = 0;
        std::uint8_t n = 0;
        if (!Int(len) || len < 1 || len > kMaxParamText + 1 || !Byte(n) || n > len - 1 || fPos + len - 1 > fB.size())
            return false;
        s = DecodeWindows1251(QByteArrayView(fB.constData() + fPos, n));
        // The step follows the stored field size, not the text length: with len 5 and n 3, three
        // bytes are decoded and four are skipped, so the next field is still found.
        fPos += len - 1;
        return true;
    }

private:
    const QByteArray& fB;
    qsizetype fPos = 0;
};

bool ReadEntry(TReader& r, aValue& v)
{
    std::uint8_t included = 0;
    std::uint8_t type = 0;
    // The types must agree because v.aType, and not the byte from the file, selects the layout
    // read below.
    if (!r.Byte(included) || !r.Byte(type) || type != v.aType)
        return false;
    v.inZapr = included != 0;
    switch (v.aType) {
    case tpInt:
        return r.Int(v.aIntMin) && r.Int(v.aIntMax);
    case tpFloat:
        return r.Double(v.aFloatMin) && r.Double(v.aFloatMax);
    case tpBool: {
        std::uint8_t b = 0;
        if (!r.Byte(b))
            return false;
        v.aBool = b != 0;
        return true;
    }
    case tpDate:
        return r.Date(v.aDateMin) && r.Date(v.aDateMax);
    case tpStrId:
        return r.Text(v.aStrId.name) && r.Int(v.aStrId.Id);
    case tpString:
        return r.Text(v.aString);
    case tpArrStr: {
        qint32 n = 0;
        if (!r.Int(n))
            return false;
        // The low byte is the index; a choice past the list's end falls back to the first.
        const int index = n & 0xFF;
        v.aArrStr.N = std::uint8_t(index < v.aArrStr.StrValues.size() ? index : 0);
        return true;
    }
    }
    return false;
}

} // namespace

QString ParamSetFileName(const QString& chosen)
{
    // The comparison is exact, so "a.PFZ" becomes "a.PFZ.pfz".
    return chosen.right(4) == QStringLiteral(".pfz") ? chosen : chosen + QStringLiteral(".pfz");
}

QByteArray ParamSetBytes(const TElemsArr& elems)
{
    QByteArray b;
    PutInt(b, kElemTypeCount);
    for (int k = 0; k < kElemTypeCount; ++k) {
        // The pointer is dereferenced unchecked: the array must hold an element for every kind.
        const TElement& e = *elems[std::size_t(k)];
        PutByte(b, k);
        PutByte(b, e.InZapr ? 1 : 0);
        PutInt(b, qint32(e.Values.size()));
        for (const aValue& v : e.Values) {
            PutByte(b, v.inZapr ? 1 : 0);
            PutByte(b, v.aType);
            switch (v.aType) {
            case tpInt:
                PutInt(b, v.aIntMin);
                PutInt(b, v.aIntMax);
                break;
            case tpFloat:
                PutDouble(b, v.aFloatMin);
                PutDouble(b, v.aFloatMax);
                break;
            case tpBool:
                PutByte(b, v.aBool ? 1 : 0);
                break;
            case tpDate:
                // Qt returns 0 days for an invalid date, so an unset bound is stored as day zero
                // itself.
                PutDouble(b, double(kDateZero.daysTo(v.aDateMin)));
                PutDouble(b, double(kDateZero.daysTo(v.aDateMax)));
                break;
            case tpStrId:
                PutText(b, v.aStrId.name);
                PutInt(b, v.aStrId.Id);
                break;
            case tpString:
                PutText(b, v.aString);
                break;
            case tpArrStr:
                PutInt(b, v.aArrStr.N);
                break;
            }
        }
    }
    return b;
}

bool SaveParamSet(const QString& chosen, const TElemsArr& elems, QString* error)
{
    QSaveFile f(ParamSetFileName(chosen));
    // The chain stops at the first failure, so commit, which puts the new file in place of the old
    // one, runs only after a successful write.
    if (!f.open(QIODevice::WriteOnly) || f.write(ParamSetBytes(elems)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool ReadParamSet(const QByteArray& bytes, TElemsArr& elems)
{
    // The kinds' state as the file leaves it, put in place only when the whole file reads.
    std::array<std::pair<bool, std::vector<aValue>>, kElemTypeCount> staged;
    // The copies also carry what the file does not store, such as the string lists and the NoValue
    // flags; ReadEntry then overwrites only the stored fields.
    for (int k = 0; k < kElemTypeCount; ++k)
        staged[std::size_t(k)] = {elems[std::size_t(k)]->InZapr, elems[std::size_t(k)]->Values};
    TReader r(bytes);
    qint32 header = 0;
    if (!r.Int(header))
        return false;
    for (;;) {
        std::uint8_t kind = 0;
        std::uint8_t included = 0;
        qint32 count = 0;
        if (!r.Byte(kind) || kind >= kElemTypeCount || !r.Byte(included) || !r.Int(count))
            return false;
        // A kind that occurs twice overwrites its earlier staged block, so the later one wins.
        auto& [inZapr, values] = staged[kind];
        inZapr = included != 0;
        for (aValue& v : values) {
            if (!ReadEntry(r, v))
                return false;
        }
        // The range check above leaves only the last kind here. Kinds that had no block before it
        // keep the state they had in memory.
        if (kind >= kElemTypeCount - 1)
            break;
    }
    for (int k = 0; k < kElemTypeCount; ++k) {
        TElement& e = *elems[std::size_t(k)];
        e.InZapr = staged[std::size_t(k)].first;
        e.Values = std::move(staged[std::size_t(k)].second);
    }
    return true;
}
