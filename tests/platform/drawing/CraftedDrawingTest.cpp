// Crafted drawings through the readers the client uses: the stored pictures' decoder (a
// passport decodes as it opens) and the drawing readers of the vector underlay. Each is read or
// refused within a second, within the reader's budget of memory and work, and a refusal says in
// Russian what is wrong with the file.
#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/cad/HpglReader.h"
#include "platform/drawing/DrawingDecoder.h"

#include "CraftedDrawings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VD_SLOW_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
#define VD_SLOW_BUILD 1
#endif

// The bounds of the work are checked by their counts (ExpectWithinBudget); the clock only
// stands against work without a bound (hours for the three levels of empty arrays), and so is
// generous: what each kind takes, all under a second in an optimised build, the readers' bench
// prints (bench_vector_underlay, BM_ReadCrafted). The checked builds (sanitizers, no
// optimiser) run the same work tens of times slower.
#ifdef VD_SLOW_BUILD
constexpr qint64 kGuardMs = 120'000;
#else
constexpr qint64 kGuardMs = 10'000;
#endif

// A reason the user reads: Russian words, no library's own English, and the bound named.
void ExpectReason(const QString& why, TCraftedDrawing::TBound bound, const char* name)
{
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]{3}"));
    EXPECT_TRUE(why.contains(cyrillic)) << name << ": " << why.toStdString();
    EXPECT_FALSE(why.contains(QLatin1String("std::")) || why.contains(QLatin1String("alloc"))) << name;
    const char* word = bound == TCraftedDrawing::Steps ? "сложен"
        : bound == TCraftedDrawing::Count              ? "повреждён"
                                                       : "велик";
    EXPECT_TRUE(why.contains(QString::fromUtf8(word))) << name << ": " << why.toStdString();
}

bool ReadKind(const TCraftedDrawing& c, TCadDrawing& d, QString* error)
{
    return c.Position == 0 ? ReadDxf(c.Bytes, d, error) : ReadHpgl(c.Bytes, d, error);
}

// The drawing holds no more than its budget allows, as the reader counted it and as it is
// allocated now; the work stayed within its steps.
void ExpectWithinBudget(const TCadDrawing& d, const char* name)
{
    EXPECT_LE(d.Budget.PeakBytes, d.Budget.MaxBytes) << name;
    EXPECT_LE(d.Budget.Steps, d.Budget.MaxSteps) << name;
    EXPECT_LE(d.MemoryBytes(), d.Budget.MaxBytes) << name;
    EXPECT_LE(d.Prims.size(), TCadBudget::kMaxPrims) << name;
}

// A stored picture: the passport's decoder reads or refuses each kind within its budget, the
// refusal in Russian naming what the file is past.
TEST(CraftedDrawings, StoredPicturesAreReadOrRefusedWithinTheirBudget)
{
    for (const TCraftedDrawing& c : CraftedDrawings()) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        const auto picture = TDecodedPicture::Decode(c.Bytes, c.Position, &error);
        EXPECT_LT(clock.elapsed(), kGuardMs) << c.Name;
        EXPECT_EQ(picture != nullptr, c.Read()) << c.Name << ": " << error.toStdString();
        if (!picture)
            ExpectReason(error, c.Bound, c.Name);

        // The same reading as the decoder's, to look at what it took.
        TCadDrawing d;
        d.Budget.MaxBytes = kMaxPictureDrawingBytes;
        d.Budget.MaxSteps = kMaxPictureDrawingSteps;
        EXPECT_EQ(ReadKind(c, d, nullptr), c.Read()) << c.Name;
        ExpectWithinBudget(d, c.Name);
    }
}

// The vector underlay reads its file with the larger budget of a drawing chosen from disk, its
// memory bound by the file's size: the few hundred bytes of nested circles are refused at the
// least bound, the 4 MB of circles read, the million HPGL circles refused.
TEST(CraftedDrawings, UnderlayFilesAreReadOrRefusedWithinTheirBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TCraftedDrawing& c : CraftedDrawings()) {
        const QString path = dir.filePath(QLatin1String(c.Position == 0 ? "crafted.dxf" : "crafted.plt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        QElapsedTimer clock;
        clock.start();
        TCadDrawing d;
        QString error;
        const bool read = ReadCadFile(path, d, &error);
        EXPECT_LT(clock.elapsed(), kGuardMs) << c.Name;
        EXPECT_EQ(read, c.ReadAsUnderlay()) << c.Name << ": " << error.toStdString();
        if (read)
            EXPECT_FALSE(d.Prims.empty()) << c.Name;
        else
            ExpectReason(error, c.UnderlayBound, c.Name);
        ExpectWithinBudget(d, c.Name);
    }
}

// Counts of points are checked before the DXF library makes room for them; a count a little
// past the points given (a careless writer) still reads, with the points there are.
TEST(CraftedDrawings, CountsOfPointsAreCheckedAgainstThePointsGiven)
{
    using namespace CraftedDxf;
    auto lwpolyline = [](const QByteArray& count, int points, const QByteArray& start = G(0, "LWPOLYLINE"),
                          const QByteArray& code = "90") {
        QByteArray body = start + G(8, "0") + code + '\n' + count + '\n' + G(70, "0");
        for (int i = 0; i < points; ++i)
            body += G(10, QByteArray::number(i * 10)) + G(20, QByteArray::number(i));
        return File({}, body);
    };
    struct
    {
        QByteArray Count;
        int Points;
        bool Read;
    } const cases[] = {{"3", 3, true}, {"5", 3, true}, {"4099", 3, true}, {"4100", 3, false}, {"100000000", 3, false},
        {"-5", 3, true}, {"4294967299", 3, true}, {"6442450943", 3, false}};
    // The count written as dxflib still reads it: the code or the count after many zeros, the
    // entity's name before a zero byte, the entity started by group 9.
    const QByteArray zeros(40, '0');
    const QByteArray disguised[] = {lwpolyline("100000000", 3, G(0, "LWPOLYLINE"), zeros + "90"),
        lwpolyline(zeros + "100000000", 3), lwpolyline("100000000", 3, G(0, QByteArray("LWPOLYLINE\0x", 12))),
        lwpolyline("100000000", 3, G(9, "LWPOLYLINE"))};
    for (const QByteArray& bytes : disguised) {
        TCadDrawing d;
        QString error;
        EXPECT_FALSE(ReadDxf(bytes, d, &error)) << bytes.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("чертёж DXF повреждён"))) << error.toStdString();
    }
    for (const auto& c : cases) {
        TCadDrawing d;
        QString error;
        EXPECT_EQ(ReadDxf(lwpolyline(c.Count, c.Points), d, &error), c.Read) << c.Count.constData();
        if (!c.Read) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("чертёж DXF повреждён: в объекте LWPOLYLINE указано ")))
                << error.toStdString();
        } else if (c.Count.toLongLong() > 0 && c.Count.toLongLong() < 5000) {
            ASSERT_EQ(d.Prims.size(), 1u) << c.Count.constData();
            EXPECT_EQ(d.Prims[0].Points.size(), c.Points) << c.Count.constData();
        }
    }
}

} // namespace
