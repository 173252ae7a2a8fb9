// The underlay image readers: header checks against the file's length, and painting regions of
// bitmaps and JPEG files scaled to the window through the tile cache.

#include "BmpFiles.h"
#include "ParamNames.h"
#include "platform/raster/ImageHeaders.h"
#include "platform/raster/RasterImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each quarter of the picture one colour; the paint tests expect red and green on top, blue
// and white beneath. A wrong crop, offset or flip then shows in a single sampled pixel.
QByteArray Quadrants(int w, int h)
{
    return TestBmp::Rgb24(w, h, [w, h](int x, int y) { return TestBmp::Quadrant(x, y, w, h); });
}

// The pointer goes into the array's own buffer, so it holds only while the array lives unchanged.
const uchar* U(const QByteArray& b)
{
    return reinterpret_cast<const uchar*>(b.constData());
}

// Change spoils a good bitmap in place. Name also becomes the test's name through ParamTestName,
// so two cases must not share one.
struct TBmpCase
{
    const char* Name;
    std::function<void(QByteArray&)> Change;
    TBmpCheck Expected;
};

class BmpHeaderTest : public ::testing::TestWithParam<TBmpCase>
{};

TEST_P(BmpHeaderTest, ChecksTheHeadersAgainstTheFile)
{
    // Built anew for each case. A row of 10 pixels takes 30 bytes padded to 32, so six rows take
    // 192 bytes.
    QByteArray b = Quadrants(10, 6);
    GetParam().Change(b);
    TBmpInfo info;
    EXPECT_EQ(ParseBmp(U(b), b.size(), info), GetParam().Expected) << GetParam().Name;
}

// Writes the lowest byte first, as bitmap and metafile headers store numbers. The offset is not
// checked: the array must already hold at + 4 bytes.
void Put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()) + at);
}

// A missing signature gives NotBmp; a file that has one but does not add up gives Bad. Sizes are
// weighed against the real length: 100000 rows of 32 bytes need 3200000 bytes. The huge width
// times 24 bits does not fit in 32 bits, so a check made in such arithmetic could wrap and pass.
INSTANTIATE_TEST_SUITE_P(Cases, BmpHeaderTest,
    ::testing::Values(TBmpCase {"whole", [](QByteArray&) {}, TBmpCheck::Ok},
        TBmpCase {"no signature", [](QByteArray& b) { b[0] = 'X'; }, TBmpCheck::NotBmp},
        TBmpCase {"last row cut", [](QByteArray& b) { b.chop(1); }, TBmpCheck::Bad},
        TBmpCase {"headers only", [](QByteArray& b) { b.truncate(54); }, TBmpCheck::Bad},
        TBmpCase {"short header", [](QByteArray& b) { b.truncate(30); }, TBmpCheck::Bad},
        TBmpCase {"offset past the end", [](QByteArray& b) { Put32(b, 10, 0x7FFFFFF0); }, TBmpCheck::Bad},
        TBmpCase {"height past the file", [](QByteArray& b) { Put32(b, 22, 100000); }, TBmpCheck::Bad},
        TBmpCase {"huge width", [](QByteArray& b) { Put32(b, 18, 0x7FFFFFFF); }, TBmpCheck::Bad},
        TBmpCase {"run-length pixels", [](QByteArray& b) { Put32(b, 30, 1); }, TBmpCheck::Bad},
        TBmpCase {"7 bits per pixel", [](QByteArray& b) { b[28] = 7; }, TBmpCheck::Bad},
        TBmpCase {"header size past the file", [](QByteArray& b) { Put32(b, 14, 0xFFFFFF00u); }, TBmpCheck::Bad}),
    [](const auto& info) { return ParamTestName(info.param.Name); });

TEST(ImageHeadersTest, JpegFrameHeaderGivesSizeAndComponents)
{
    // Unequal sides catch a swap of width and height, and neither is a multiple of 8, so a size
    // rounded up to whole blocks would fail too.
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "JPG"));
    TJpegInfo info;
    ASSERT_TRUE(ParseJpegHeader(U(bytes), bytes.size(), info));
    EXPECT_EQ(info.Width, 37);
    EXPECT_EQ(info.Height, 21);
    EXPECT_EQ(info.Components, 3);
    // Cut before the frame header: nothing is read.
    EXPECT_FALSE(ParseJpegHeader(U(bytes), 10, info));
}

TEST(ImageHeadersTest, MetafileSizeFromFrameAndReferenceDevice)
{
    // The zeros leave the frame's left and top at 0, so the right and bottom edges written below
    // are its width and height in hundredths of a millimetre.
    QByteArray h(108, '\0');
    Put32(h, 0, 1);
    Put32(h, 4, 108);
    // A frame of 200 x 100 mm on a device of 1024 x 768 pixels that is 320 x 240 mm.
    Put32(h, 32, 20000);
    Put32(h, 36, 10000);
    Put32(h, 40, 0x464D4520);
    Put32(h, 48, 108);
    Put32(h, 72, 1024);
    Put32(h, 76, 768);
    Put32(h, 80, 320);
    Put32(h, 84, 240);
    TEmfInfo info;
    ASSERT_TRUE(ParseEmfHeader(U(h), h.size(), info));
    EXPECT_EQ(info.Width, 640); // 20000 * 1024 / 32000
    EXPECT_EQ(info.Height, 320); // 10000 * 768 / 24000
    // A header claiming more bytes than the file has, or a device of 0 mm, is refused.
    Put32(h, 48, 4096);
    EXPECT_FALSE(ParseEmfHeader(U(h), h.size(), info));
    // The true length goes back first, so that the next refusal can come from the zero device
    // width alone.
    Put32(h, 48, 108);
    Put32(h, 80, 0);
    EXPECT_FALSE(ParseEmfHeader(U(h), h.size(), info));
}

class RasterTilesTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return TestBmp::WriteFile(fDir, name, bytes); }
    // Black is none of the four quadrant colours, so a pixel still black was not painted.
    QImage Canvas(QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::black);
        return img;
    }
    QTemporaryDir fDir;
};

TEST_F(RasterTilesTest, BitmapRegionsScaledFromTheMappingAndKeptAsTiles)
{
    const QString path = Write(QStringLiteral("sheet.bmp"), Quadrants(400, 300));
    TRasterTiles tiles;
    QImage out = Canvas(QSize(300, 200));
    {
        // The inner scope ends this painter before a second one opens on the same image, since Qt
        // allows one at a time.
        QPainter p(&out);
        // The image at half size, placed at (10, 20); the window shows all of it.
        ASSERT_EQ(tiles.Paint(p, path, TRasterKind::Bmp, QRect(10, 20, 200, 150), out.rect()), TRasterResult::Ok);
    }
    // The picture covers x 10 to 209 and y 20 to 169, so these points lie just inside its corners.
    EXPECT_EQ(out.pixelColor(15, 25), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(205, 25), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(15, 165), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(205, 165), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::black)); // outside the image
    const qint64 renders = tiles.Renders();
    {
        QPainter p(&out);
        tiles.Paint(p, path, TRasterKind::Bmp, QRect(10, 20, 200, 150), out.rect());
    }
    EXPECT_EQ(tiles.Renders(), renders) << "the second paint comes from the tiles";
}

TEST_F(RasterTilesTest, OnlyTheTargetIsRead)
{
    const QString path = Write(QStringLiteral("big.bmp"), Quadrants(1000, 1000));
    TRasterTiles tiles;
    QImage out = Canvas(QSize(100, 100));
    QPainter p(&out);
    // At four times the size the image is 4000 pixels wide; the window shows 100 of them,
    // from the green quadrant.
    ASSERT_EQ(tiles.Paint(p, path, TRasterKind::Bmp, QRect(-3000, -100, 4000, 4000), out.rect()), TRasterResult::Ok);
    p.end();
    // Window pixel (50, 50) is (3050, 150) in the enlarged image, about (762, 37) in the file: the
    // upper right quarter.
    EXPECT_EQ(out.pixelColor(50, 50), QColor(Qt::green));
    EXPECT_LE(tiles.TileCount(), 4);
}

TEST_F(RasterTilesTest, JpegRegionsDecodedClippedAndScaled)
{
    QImage src(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            src.setPixelColor(x, y, TestBmp::Quadrant(x, y, 400, 300));
    const QString path = fDir.filePath(QStringLiteral("sheet.JPG"));
    ASSERT_TRUE(src.save(path, "JPG", 95));
    TRasterTiles tiles;
    QImage out = Canvas(QSize(800, 600));
    QPainter p(&out);
    // Twice the size, the window on the lower right quarter of the picture.
    ASSERT_EQ(tiles.Paint(p, path, TRasterKind::Jpeg, QRect(-400, -300, 800, 600), out.rect()), TRasterResult::Ok);
    p.end();
    // JPEG is lossy, so colours are compared within 40 per channel, far less than the 255 that
    // separates the quadrants in at least one channel.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
            std::abs(a.blue() - b.blue()) < 40;
    };
    // Window (100, 100) is (500, 400) in the doubled picture and (250, 200) in the file, in the
    // white quarter. The picture ends at x 399 and y 299 of the window, so (500, 500) keeps the
    // canvas's black.
    EXPECT_TRUE(near(out.pixelColor(100, 100), Qt::white));
    EXPECT_TRUE(near(out.pixelColor(500, 500), Qt::black)) << "nothing beyond the image";
}

TEST_F(RasterTilesTest, BadFilesAreRefusedNotRead)
{
    TRasterTiles tiles;
    QImage out = Canvas(QSize(50, 50));
    QPainter p(&out);
    // The headers survive, but of 64 rows of 192 bytes little more than two remain.
    const QString cut = Write(QStringLiteral("cut.bmp"), Quadrants(64, 64).left(500));
    EXPECT_EQ(tiles.Paint(p, cut, TRasterKind::Bmp, QRect(0, 0, 64, 64), out.rect()), TRasterResult::ReadFailed);
    const QString unsigned_ = Write(QStringLiteral("plain.bmp"), QByteArray(200, 'x'));
    EXPECT_EQ(tiles.Paint(p, unsigned_, TRasterKind::Bmp, QRect(0, 0, 64, 64), out.rect()), TRasterResult::NotBmp);
    EXPECT_EQ(
        tiles.Paint(p, fDir.filePath(QStringLiteral("none.bmp")), TRasterKind::Bmp, QRect(0, 0, 64, 64), out.rect()),
        TRasterResult::OpenFailed);
    // A folder, and a file of a kind not accepted, are not opened.
    QDir(fDir.path()).mkdir(QStringLiteral("dir.bmp"));
    // The extension alone does not decide: this folder is named like a bitmap. Nor does the
    // content: the text file below starts with a bitmap's signature.
    EXPECT_FALSE(IsAcceptedRasterPath(fDir.filePath(QStringLiteral("dir.bmp"))));
    EXPECT_FALSE(IsAcceptedRasterPath(Write(QStringLiteral("notes.txt"), "BM")));
    const QString cmyk = Write(QStringLiteral("cmyk.jpg"), QByteArray::fromHex("FFD8FFC0000B08000400060400110000FFD9"));
    EXPECT_EQ(tiles.Paint(p, cmyk, TRasterKind::Jpeg, QRect(0, 0, 64, 64), out.rect()), TRasterResult::ReadFailed);
}

} // namespace
