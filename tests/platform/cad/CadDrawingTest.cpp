// Drawing files of the vector underlay, read by our readers and checked against ezdxf's
// independent reading: drawings that another CAD program wrote (the part libraries Debian's
// librecad-data ships, read where they are installed), a drawing ezdxf writes, an HPGL plot
// and an SVG picture.
#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/cad/HpglReader.h"

#include "CraftedDrawings.h"
#include "DxfText.h"
#include "ExternalReaders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString kLibrary = QStringLiteral("/usr/share/librecad/library/");
const QString kFixtures = QStringLiteral(VD_SOURCE_DIR "/tests/platform/cad/fixtures/");

// ezdxf's reading of a DXF file through scripts/dxf_facts.py; empty when ezdxf is absent.
QJsonObject EzdxfFacts(const QString& path, const QString& mode = QStringLiteral("facts"))
{
    const QString py = PythonWith(QStringLiteral("ezdxf"));
    if (py.isEmpty())
        return {};
    QProcess p;
    p.start(py, {QStringLiteral(VD_SOURCE_DIR "/scripts/dxf_facts.py"), mode, path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (mode != QLatin1String("facts"))
        return QJsonObject {{QStringLiteral("written"), true}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A DXF text of layer "0" (colour 7) holding the entities that write adds.
QByteArray LayerZeroDxf(const std::function<void(TDxfText&)>& write)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes);
        TDxfText dxf(out, {{QStringLiteral("0"), 7}});
        write(dxf);
        dxf.End();
    }
    return bytes;
}

// The bounding box of the non-white pixels of an image.
QRect Inked(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

// The whole drawing scaled into a 400 x 400 image (its aspect kept).
QImage Render(const TCadDrawing& d, QRectF* dest = nullptr)
{
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    const TCadExtents& e = d.Extents();
    const double k = std::min(380 / std::max(e.Width(), 1e-9), 380 / std::max(e.Height(), 1e-9));
    const QRectF r(10, 10, e.Width() * k, e.Height() * k);
    QPainter p(&img);
    d.Draw(p, e, r);
    p.end();
    if (dest)
        *dest = r;
    return img;
}

void ExpectNear(const TCadExtents& ours, const QJsonArray& theirs, double tol)
{
    ASSERT_EQ(theirs.size(), 4);
    EXPECT_NEAR(ours.Left, theirs[0].toDouble(), tol);
    EXPECT_NEAR(ours.Bottom, theirs[1].toDouble(), tol);
    EXPECT_NEAR(ours.Right, theirs[2].toDouble(), tol);
    EXPECT_NEAR(ours.Top, theirs[3].toDouble(), tol);
}

QStringList Texts(const TCadDrawing& d)
{
    QStringList out;
    for (const TCadPrim& p : d.Prims)
        if (p.Kind == TCadPrim::pkText)
            out << p.Text;
    out.sort();
    return out;
}

QStringList Strings(const QJsonArray& a)
{
    QStringList out;
    for (const QJsonValue v : a)
        out << v.toString();
    out.sort();
    return out;
}

class ForeignDxf : public testing::TestWithParam<const char*>
{};

TEST_P(ForeignDxf, ExtentsLayersAndTextsAgreeWithAnIndependentReader)
{
    const QString path = kLibrary + QLatin1String(GetParam());
    if (!QFile::exists(path))
        GTEST_SKIP() << "librecad-data is not installed";
    const QJsonObject facts = EzdxfFacts(path);
    if (facts.isEmpty())
        GTEST_SKIP() << "python3-ezdxf is not installed";

    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadCadFile(path, d, &error)) << error.toStdString();
    const TCadExtents& g = d.GeometryExtents();
    // Arcs are drawn as chords of 5 degrees: the extents agree to a small part of their size.
    const double tol = 0.002 * std::max(g.Width(), g.Height());
    ExpectNear(g, facts.value(QStringLiteral("geometry")).toArray(), tol);
    // With the texts (whose widths only the fonts know) the extents still hold all the texts.
    const QJsonArray all = facts.value(QStringLiteral("extents")).toArray();
    EXPECT_LE(d.Extents().Left, all[0].toDouble() + tol);
    EXPECT_LE(d.Extents().Bottom, all[1].toDouble() + tol);

    QStringList layers;
    for (const TCadLayer& l : d.Layers)
        layers << l.Name;
    for (const QJsonValue v : facts.value(QStringLiteral("layers")).toArray()) {
        const QJsonObject l = v.toObject();
        const QString name = l.value(QStringLiteral("name")).toString();
        ASSERT_TRUE(layers.contains(name)) << name.toStdString();
        const TCadLayer& ours = d.Layers[size_t(layers.indexOf(name))];
        EXPECT_EQ(ours.Visible, !l.value(QStringLiteral("off")).toBool()) << name.toStdString();
        EXPECT_EQ(ours.Color, TCadDrawing::IndexColor(l.value(QStringLiteral("color")).toInt())) << name.toStdString();
    }
    EXPECT_EQ(Texts(d), Strings(facts.value(QStringLiteral("texts")).toArray()));

    // Drawn into a picture the drawing reaches the picture's frame on its long side.
    QRectF dest;
    const QImage img = Render(d, &dest);
    const QRect ink = Inked(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(dest.adjusted(-2, -2, 2, 2).contains(QRectF(ink)));
    EXPECT_GT(std::max(ink.width() / dest.width(), ink.height() / dest.height()), 0.95);
}

INSTANTIATE_TEST_SUITE_P(LibreCadParts, ForeignDxf,
    testing::Values("plan/architect/Complete-Lib-V.dxf", "plan/architect/Complete-Lib-E.dxf",
        "elektro/electronics/trig.dxf", "elektro/relay-iso/Relay-2p2w.dxf", "elektro/opto/ve14.dxf"));

TEST(EzdxfDxf, ADrawingEzdxfWroteReadsWithItsLayersTextsBlocksAndMuid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.dxf"));
    if (EzdxfFacts(path, QStringLiteral("write")).isEmpty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const QJsonObject facts = EzdxfFacts(path);

    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadCadFile(path, d, &error)) << error.toStdString();
    ExpectNear(d.GeometryExtents(), facts.value(QStringLiteral("geometry")).toArray(), 0.05);
    EXPECT_EQ(Texts(d), (QStringList {QStringLiteral("Дом 5"), QStringLiteral("Первая строка")}));

    const int buildings = d.LayerIndex(QStringLiteral("Строения"));
    EXPECT_EQ(d.Layers[size_t(buildings)].Color, QColor(Qt::red));
    EXPECT_FALSE(d.Layers[size_t(d.LayerIndex(QStringLiteral("Hidden")))].Visible);

    // The building with its MUID in the extended data, closed, with four corners.
    const auto muid = std::find_if(
        d.Prims.begin(), d.Prims.end(), [](const TCadPrim& p) { return p.XData == QLatin1String("muid-42"); });
    ASSERT_NE(muid, d.Prims.end());
    EXPECT_EQ(muid->Layer, buildings);
    EXPECT_TRUE(muid->Closed);
    EXPECT_EQ(muid->Box, QRectF(QPointF(40, 10), QPointF(60, 25)));

    // The block reference (scaled 2, turned 90 degrees about its base (1, 1)) puts the circle
    // of radius 1 around (90, 40) with radius 2, and its line upright through it.
    bool circle = false, line = false;
    for (const TCadPrim& p : d.Prims) {
        if (!p.TopLevel && p.Closed && p.Box.center().x() > 89.9 && p.Box.center().x() < 90.1 &&
            std::abs(p.Box.width() - 4) < 0.05)
            circle = true;
        if (!p.TopLevel && !p.Closed && std::abs(p.Box.width()) < 1e-6 && std::abs(p.Box.height() - 4) < 1e-6)
            line = true;
    }
    EXPECT_TRUE(circle);
    EXPECT_TRUE(line);

    // The polyline's bulge of 1 makes a half circle below its first side: y down to 0.
    const auto bulged = std::find_if(d.Prims.begin(), d.Prims.end(),
        [&](const TCadPrim& p) { return p.Layer == buildings && p.Closed && p.XData.isEmpty(); });
    ASSERT_NE(bulged, d.Prims.end());
    EXPECT_NEAR(bulged->Box.top(), 0, 0.05);
    // The hatch is one filled loop.
    EXPECT_EQ(
        std::count_if(d.Prims.begin(), d.Prims.end(), [](const TCadPrim& p) { return p.Kind == TCadPrim::pkFill; }), 1);
}

TEST(Hpgl, APlotDrawsInMillimetresWithItsPensAndLabel)
{
    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadCadFile(kFixtures + QStringLiteral("plan.plt"), d, &error)) << error.toStdString();
    // 4000 x 2000 plotter units are 100 x 50 mm.
    const TCadExtents& g = d.GeometryExtents();
    EXPECT_DOUBLE_EQ(g.Left, 0);
    EXPECT_DOUBLE_EQ(g.Bottom, 0);
    EXPECT_DOUBLE_EQ(g.Right, 100);
    EXPECT_DOUBLE_EQ(g.Top, 50);
    EXPECT_EQ(Texts(d), QStringList {QStringLiteral("House 12")});
    // Outline (pen 1, black), circle, relative polyline (pen 2, red), rectangle (pen 5, blue).
    int black = 0, red = 0, blue = 0;
    for (const TCadPrim& p : d.Prims) {
        if (p.Kind != TCadPrim::pkLine && p.Kind != TCadPrim::pkArc)
            continue;
        black += p.Color == QColor(Qt::black);
        red += p.Color == QColor(Qt::red);
        blue += p.Color == QColor(Qt::blue);
    }
    EXPECT_EQ(black, 2);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(blue, 1);
    const auto rel = std::find_if(d.Prims.begin(), d.Prims.end(),
        [](const TCadPrim& p) { return p.Color == QColor(Qt::red) && p.Kind == TCadPrim::pkLine; });
    EXPECT_EQ(rel->Points, (QPolygonF {QPointF(50, 10), QPointF(50, 30), QPointF(80, 30)}));
    // The circle of 400 units around (1000, 1000): 10 mm around (25, 25), closed.
    const auto circle =
        std::find_if(d.Prims.begin(), d.Prims.end(), [](const TCadPrim& p) { return p.Kind == TCadPrim::pkArc; });
    ASSERT_NE(circle, d.Prims.end());
    EXPECT_TRUE(circle->Closed);
    EXPECT_EQ(circle->Box, QRectF(15, 15, 20, 20));
    const QImage img = Render(d);
    EXPECT_FALSE(Inked(img).isEmpty());
}

// An arc of the pen ends where the pen goes on from: 90 degrees around (0, 100) from the origin
// reach (100, 100), 2.5 mm each way.
TEST(Hpgl, AnArcEndsWhereThePenGoesOn)
{
    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadHpgl(QByteArrayLiteral("IN;SP1;PU0,0;PD;AA0,100,90;PD100,200;PU;"), d, &error))
        << error.toStdString();
    ASSERT_EQ(d.Prims.size(), 2u);
    EXPECT_EQ(d.Prims[0].Kind, TCadPrim::pkArc);
    EXPECT_NEAR(d.Prims[0].Box.left(), 0, 1e-9);
    EXPECT_NEAR(d.Prims[0].Box.right(), 2.5, 1e-9);
    EXPECT_NEAR(d.Prims[0].Box.top(), 0, 1e-9);
    EXPECT_NEAR(d.Prims[0].Box.bottom(), 2.5, 1e-9);
    ASSERT_EQ(d.Prims[1].Kind, TCadPrim::pkLine);
    ASSERT_EQ(d.Prims[1].Points.size(), 2);
    EXPECT_NEAR(d.Prims[1].Points[0].x(), 2.5, 1e-9);
    EXPECT_NEAR(d.Prims[1].Points[0].y(), 2.5, 1e-9);
}

// Pen numbers of any size read without a fault: pens beyond the carousel draw black.
TEST(Hpgl, PenNumbersOfAnySizeDrawBlack)
{
    TCadDrawing d;
    ReadHpgl(QByteArrayLiteral("IN;SP99999999999999999999;PD0,0,400,0;PU;SP-3;PD0,0,0,400;PU;"), d);
    int black = 0;
    for (const TCadPrim& p : d.Prims)
        black += p.Kind == TCadPrim::pkLine && p.Color == QColor(Qt::black);
    EXPECT_EQ(black, 2);
}

TEST(CadColours, WhiteIsShownBlackOnALightBackgroundOnly)
{
    // The greys of the index end in white.
    EXPECT_EQ(TCadDrawing::IndexColor(255), QColor(255, 255, 255));
    EXPECT_EQ(TCadDrawing::IndexColor(250), QColor(51, 51, 51));
    const QColor white(Qt::white), black(Qt::black), dark(20, 30, 60);
    struct
    {
        QColor c, background, shown;
    } const cases[] = {
        {white, white, black},
        {QColor(240, 240, 235), QColor(230, 230, 230), black}, // near-white on a light grey
        {white, dark, white}, // on a dark work place white stays as it is
        {QColor(255, 255, 0), white, QColor(255, 255, 0)}, // yellow is a colour, not white
        {QColor(192, 192, 192), white, QColor(192, 192, 192)}, // silver stays grey
        {black, white, black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCadDrawing::ShownColor(c.c, c.background), c.shown)
            << c.c.name().toStdString() << " on " << c.background.name().toStdString();
}

TEST(Svg, APictureTakesItsViewBoxAsExtentsAndDraws)
{
    TCadDrawing d;
    ASSERT_TRUE(ReadCadFile(kFixtures + QStringLiteral("square.svg"), d, nullptr));
    EXPECT_TRUE(d.IsSvg());
    EXPECT_DOUBLE_EQ(d.Extents().Left, 0);
    EXPECT_DOUBLE_EQ(d.Extents().Right, 200);
    EXPECT_DOUBLE_EQ(d.Extents().Top, 0);
    EXPECT_DOUBLE_EQ(d.Extents().Bottom, -100);
    // Only the right half asked for: the red circle comes, the black square does not.
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d.Draw(p, TCadExtents {100, 0, 200, -100}, QRectF(0, 0, 100, 100));
    p.end();
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(2, 50), QColor(Qt::white));
}

// Arcs are kept as their centre and axes. Through a block reference turned and scaled unevenly,
// mirrored, or both, each arc and half ellipse lies on the curve the reference makes of it, its
// box is that curve's, and it is painted along that curve.
TEST(DxfArcs, ArcsThroughTurnedScaledAndMirroredBlocksKeepTheirCurve)
{
    using CraftedDxf::G;
    auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
    const QByteArray arc = G(0, "ARC") + G(8, "0") + G(10, "0") + G(20, "0") + G(40, "10") + G(50, "0") + G(51, "90");
    const QByteArray ellipse = G(0, "ELLIPSE") + G(8, "0") + G(10, "0") + G(20, "0") + G(11, "8") + G(21, "0") +
        G(40, "0.5") + G(41, "0") + G(42, num(M_PI));
    struct
    {
        double X, Y, Sx, Sy, Angle;
    } const refs[] = {{100, 100, 2, 1, 30}, {200, 100, -1, 1, 0}, {300, 100, 1.5, -0.5, 120}};
    QByteArray inserts;
    for (const auto& r : refs)
        inserts += G(0, "INSERT") + G(8, "0") + G(2, "A") + G(10, num(r.X)) + G(20, num(r.Y)) + G(41, num(r.Sx)) +
            G(42, num(r.Sy)) + G(50, num(r.Angle));
    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadDxf(CraftedDxf::File(CraftedDxf::Block("A", arc + ellipse), inserts), d, &error))
        << error.toStdString();
    ASSERT_EQ(d.Prims.size(), 6u);

    QRectF dest;
    const QImage img = Render(d, &dest);
    QDir().mkpath(ArtefactsDir());
    EXPECT_TRUE(img.save(QDir(ArtefactsDir()).filePath(QStringLiteral("dxf-arcs-in-blocks.png"))));
    const TCadExtents& e = d.Extents();
    const double k = dest.width() / e.Width();
    auto pixel = [&](QPointF q) {
        return QPoint(int(dest.left() + (q.x() - e.Left) * k), int(dest.top() + (e.Top - q.y()) * k));
    };
    auto inkedNear = [&](QPoint at) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.valid(at.x() + dx, at.y() + dy) && img.pixel(at.x() + dx, at.y() + dy) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    for (size_t i = 0; i < d.Prims.size(); ++i) {
        const auto& r = refs[i / 2];
        const bool isArc = i % 2 == 0;
        const double a = r.Angle * M_PI / 180, sweep = isArc ? M_PI / 2 : M_PI;
        // The block's point at t, then scaled, turned and placed as the reference says.
        auto expected = [&](double t) {
            const QPointF b =
                isArc ? QPointF(10 * std::cos(t), 10 * std::sin(t)) : QPointF(8 * std::cos(t), 4 * std::sin(t));
            const double x = b.x() * r.Sx, y = b.y() * r.Sy;
            return QPointF(r.X + x * std::cos(a) - y * std::sin(a), r.Y + x * std::sin(a) + y * std::cos(a));
        };
        const TCadPrim& p = d.Prims[i];
        ASSERT_EQ(p.Kind, TCadPrim::pkArc) << i;
        EXPECT_FALSE(p.Closed) << i;
        // Its outline in steps of about 5 degrees, each point on the curve.
        const QPolygonF outline = p.Outline();
        const int steps = int(outline.size()) - 1;
        EXPECT_EQ(steps, isArc ? 18 : 36) << i;
        for (int s = 0; s <= steps; ++s) {
            const QPointF q = expected(sweep * s / steps);
            EXPECT_NEAR(outline[s].x(), q.x(), 1e-9) << i << " at " << s;
            EXPECT_NEAR(outline[s].y(), q.y(), 1e-9) << i << " at " << s;
        }
        // The curve itself, sampled finely: inside the box, touching its sides, painted along.
        constexpr int kSamples = 720;
        double l = 1e300, rr = -1e300, b = 1e300, t = -1e300;
        for (int s = 0; s <= kSamples; ++s) {
            const QPointF q = expected(sweep * s / kSamples);
            l = std::min(l, q.x());
            rr = std::max(rr, q.x());
            b = std::min(b, q.y());
            t = std::max(t, q.y());
            if (s % 8 == 0)
                EXPECT_TRUE(inkedNear(pixel(q))) << i << " at " << s;
        }
        // The box is the curve's own, its extremes between the ends included.
        EXPECT_NEAR(p.Box.left(), l, 1e-3) << i;
        EXPECT_NEAR(p.Box.right(), rr, 1e-3) << i;
        EXPECT_NEAR(p.Box.top(), b, 1e-3) << i;
        EXPECT_NEAR(p.Box.bottom(), t, 1e-3) << i;
        // Nothing is painted at the reference's point, the centre of both curves.
        EXPECT_FALSE(inkedNear(pixel(QPointF(r.X, r.Y)))) << i;
    }
}

// Arcs whose angles lie any distance apart draw at most one turn around their centre.
TEST(DxfArcs, AnglesFarApartDrawAtMostOneTurn)
{
    const double angles[][2] = {{1e300, -1e300}, {-1e300, 1e300}, {0, 3600}, {350, 10}, {90, 90}};
    for (const auto& a : angles) {
        const QByteArray bytes = LayerZeroDxf([&](TDxfText& dxf) {
            dxf.G(0, QStringLiteral("ARC"));
            dxf.G(8, QStringLiteral("0"));
            dxf.N(10, 100);
            dxf.N(20, 200);
            dxf.N(40, 10);
            dxf.G(50, QString::number(a[0], 'g', 17));
            dxf.G(51, QString::number(a[1], 'g', 17));
        });
        TCadDrawing d;
        QString error;
        ASSERT_TRUE(ReadDxf(bytes, d, &error)) << a[0] << " " << a[1] << ": " << error.toStdString();
        const TCadExtents& g = d.GeometryExtents();
        EXPECT_GE(g.Left, 90 - 1e-6) << a[0];
        EXPECT_LE(g.Right, 110 + 1e-6) << a[0];
        EXPECT_GE(g.Bottom, 190 - 1e-6) << a[0];
        EXPECT_LE(g.Top, 210 + 1e-6) << a[0];
    }
}

// A line longer than the DXF library reads is cut, and the rest of the drawing still reads.
TEST(DxfArcs, ALineLongerThanTheLibraryReadsIsCut)
{
    const QByteArray bytes = LayerZeroDxf([](TDxfText& dxf) {
        dxf.G(0, QStringLiteral("TEXT"));
        dxf.G(8, QStringLiteral("0"));
        dxf.N(10, 1);
        dxf.N(20, 2);
        dxf.N(40, 3);
        dxf.G(1, QString(3000, QLatin1Char('x')));
        dxf.G(0, QStringLiteral("LINE"));
        dxf.G(8, QStringLiteral("0"));
        dxf.N(10, 0);
        dxf.N(20, 0);
        dxf.N(11, 50);
        dxf.N(21, 60);
    });
    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadDxf(bytes, d, &error)) << error.toStdString();
    const QStringList texts = Texts(d);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_LT(texts[0].size(), 1024);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("xxxx")));
    EXPECT_DOUBLE_EQ(d.GeometryExtents().Right, 50);
    EXPECT_DOUBLE_EQ(d.GeometryExtents().Top, 60);
}

// A few hundred bytes of block arrays nested in each other would expand to a hundred million
// circles: the reading stops at its bound of memory, which for so small a file is the least one
// (not the 512 MB of a large plan), and is refused, keeping the circles up to it.
TEST(DxfBlocks, NestedArraysStopAtTheBoundOfMemory)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes);
        auto g = [&out](int code, const char* value) { out << code << "\r\n" << value << "\r\n"; };
        auto block = [&](const char* name) {
            g(0, "BLOCK");
            g(8, "0");
            g(2, name);
            g(70, "0");
            g(10, "0");
            g(20, "0");
            g(30, "0");
            g(3, name);
        };
        auto array = [&](const char* name, const char* step) {
            g(0, "INSERT");
            g(8, "0");
            g(2, name);
            g(10, "0");
            g(20, "0");
            g(70, "100");
            g(71, "100");
            g(44, step);
            g(45, step);
        };
        g(0, "SECTION");
        g(2, "BLOCKS");
        block("RING");
        g(0, "CIRCLE");
        g(8, "0");
        g(10, "0");
        g(20, "0");
        g(40, "1");
        g(0, "ENDBLK");
        block("FIELD");
        array("RING", "3");
        g(0, "ENDBLK");
        g(0, "ENDSEC");
        g(0, "SECTION");
        g(2, "ENTITIES");
        array("FIELD", "400");
        g(0, "ENDSEC");
        g(0, "EOF");
    }
    TCadDrawing d;
    QString error;
    ASSERT_FALSE(ReadDxf(bytes, d, &error));
    EXPECT_EQ(error, QStringLiteral("чертёж слишком велик: его элементы заняли бы более 64 МБ памяти"));
    ASSERT_EQ(d.Budget.MaxBytes, TCadBudget::kMinBytes);
    EXPECT_LE(d.MemoryBytes(), TCadBudget::kMinBytes);
    std::size_t taken = 0;
    for (const TCadPrim& p : d.Prims)
        taken += sizeof(TCadPrim) + std::size_t(p.Points.size()) * sizeof(QPointF);
    EXPECT_LE(taken, TCadBudget::kMinBytes);
    // Up to the bound the circles are there, each in its place.
    EXPECT_GT(taken, TCadBudget::kMinBytes / 2);
    ASSERT_FALSE(d.Prims.empty());
    EXPECT_EQ(d.Prims.front().Kind, TCadPrim::pkArc);
    EXPECT_NEAR(d.Prims.front().Box.width(), 2, 1e-6);
}

TEST(CadFiles, ReadersAreChosenByExtensionAndBadFilesAreRefused)
{
    struct
    {
        const char* Path;
        TCadFormat Format;
    } cases[] = {{"a.DXF", TCadFormat::Dxf}, {"a.dwg", TCadFormat::Dwg}, {"a.hpgl2", TCadFormat::Hpgl},
        {"a.prn", TCadFormat::Hpgl}, {"a.spl", TCadFormat::Hpgl}, {"a.Svg", TCadFormat::Svg},
        {"a.cgm", TCadFormat::Cgm}, {"a.svgz", TCadFormat::None}, {"a.jpg", TCadFormat::None},
        {"noext", TCadFormat::None}};
    for (const auto& c : cases)
        EXPECT_EQ(CadFormatOf(QLatin1String(c.Path)), c.Format) << c.Path;

    QTemporaryDir dir;
    TCadDrawing d;
    QString error;
    EXPECT_FALSE(ReadCadFile(dir.filePath(QStringLiteral("missing.dxf")), d, &error));
    EXPECT_FALSE(ReadCadFile(dir.path() + QStringLiteral("/"), d, &error));
    QFile bad(dir.filePath(QStringLiteral("bad.dxf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x89PNG not a drawing");
    bad.close();
    EXPECT_FALSE(ReadCadFile(bad.fileName(), d, &error));
    EXPECT_FALSE(error.isEmpty());
    // A truncated drawing reads what it has without a fault.
    QFile part(kLibrary + QStringLiteral("elektro/electronics/trig.dxf"));
    if (part.open(QIODevice::ReadOnly)) {
        TCadDrawing t;
        ReadDxf(part.readAll().left(5000), t, &error);
    }
}

} // namespace
