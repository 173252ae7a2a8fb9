// Stored pictures and drawings decoded from their bytes: each reader by its list position, the
// drawings painted where their lines are, and bytes that are not what their type says give no
// picture.
#include "platform/drawing/DrawingDecoder.h"

#include "BmpFiles.h"
#include "DxfText.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Decodes small pictures and drawings made in memory and looks at the pixels that come out. A list
// position, not the content of the bytes, picks the reader, so the tests pair each sample with a
// position and also try samples under the wrong one. Pictures are checked by the colours of their
// halves, and drawings by where dark pixels appear once the result is fitted into a square. Bytes
// that cannot be read have to give a null picture.
constexpr int kDxf = 0, kDwg = 1, kPlt = 2, kSpl = 15, kSvg = 16, kCgm = 18, kJpg = 19, kBmp = 20, kJpeg = 21;

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // High quality keeps the JPEG's red and blue close enough to pure for the colour thresholds in
    // the tests.
    image.save(&buffer, format, 95);
    return bytes;
}

QImage RedLeftBlueRight()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The painter is a temporary, so it has finished with the image before the image is returned.
    QPainter(&image).fillRect(20, 0, 20, 20, Qt::blue);
    return image;
}

// A diagonal line of 1000 x 500 drawing units.
QByteArray DiagonalDxf()
{
    return LineDxf(0, 0, 1000, 500);
}

// Adds one for each pixel darker than mid-grey. The bounds are inclusive because QRect's bottom()
// and right() are the last row and column inside it; the area has to lie within the image.
int DarkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST(DrawingDecoder, KindsByListPosition)
{
    const struct
    {
        int Position;
        TDrawingKind Kind;
        bool Drawing;
    } cases[] = {{kDxf, TDrawingKind::Dxf, true}, {kDwg, TDrawingKind::Dwg, true}, {kPlt, TDrawingKind::Hpgl, true},
        {kSpl, TDrawingKind::Hpgl, true}, {kSvg, TDrawingKind::Svg, true}, {17, TDrawingKind::Svg, true},
        {kCgm, TDrawingKind::Cgm, true}, {kJpg, TDrawingKind::Jpeg, false}, {kBmp, TDrawingKind::Bmp, false},
        {kJpeg, TDrawingKind::Jpeg, false}, {-1, TDrawingKind::None, false}, {22, TDrawingKind::None, false}};
    // The positions -1 and 22 lie just outside the list and have to map to None, which does not
    // count as a drawing.
    for (const auto& c : cases) {
        EXPECT_EQ(DrawingKindAt(c.Position), c.Kind) << c.Position;
        EXPECT_EQ(IsDrawingKind(DrawingKindAt(c.Position)), c.Drawing) << c.Position;
    }
}

TEST(DrawingDecoder, PicturesKeepTheirPixels)
{
    const QImage source = RedLeftBlueRight();
    for (const auto& [position, bytes] : {std::pair {kBmp, Encoded(source, "BMP")},
             std::pair {kJpg, Encoded(source, "JPEG")}, std::pair {kJpeg, Encoded(source, "JPEG")}}) {
        QString error;
        const auto picture = TDecodedPicture::Decode(bytes, position, &error);
        // Stops the test here on a null picture, since the lines below dereference it.
        ASSERT_TRUE(picture) << position << error.toStdString();
        EXPECT_EQ(picture->Size(), QSize(40, 20));
        // Stretched over a square: red on the left half, blue on the right.
        const QImage preview = picture->Stretched(QSize(70, 70));
        EXPECT_EQ(preview.size(), QSize(70, 70));
        EXPECT_GT(qRed(preview.pixel(10, 60)), 200);
        EXPECT_GT(qBlue(preview.pixel(60, 10)), 200);
        // Fitted: proportions kept, white above and below.
        const QImage fitted = picture->Fitted(QSize(70, 70));
        // The 40 x 20 picture becomes 70 x 35 in the square, which leaves about 17 white rows
        // above and below. Row 5 is therefore margin and row 35 is inside the picture.
        EXPECT_EQ(fitted.pixel(35, 5), qRgb(255, 255, 255));
        EXPECT_GT(qRed(fitted.pixel(10, 35)), 200);
    }
}

TEST(DrawingDecoder, DrawingsShowTheirLines)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 200 100'>"
                           "<line x1='0' y1='100' x2='200' y2='0' stroke='black' stroke-width='4'/></svg>";
    // The samples describe the same 2:1 diagonal in their own units. SVG counts y downwards, so
    // its line starts at y 100 to rise from the lower left like the others.
    const struct
    {
        int Position;
        QByteArray Bytes;
    } cases[] = {{kDxf, DiagonalDxf()}, {kPlt, "IN;SP1;PU0,0;PD40000,20000;"}, {kSpl, "IN;SP1;PU0,0;PD40000,20000;"},
        {kSvg, svg}};
    for (const auto& c : cases) {
        QString error;
        const auto picture = TDecodedPicture::Decode(c.Bytes, c.Position, &error);
        ASSERT_TRUE(picture) << c.Position << error.toStdString();
        // Twice as wide as high, at a usable size.
        const QSize size = picture->Size();
        EXPECT_NEAR(double(size.width()) / size.height(), 2.0, 0.05) << c.Position;
        EXPECT_GE(std::max(size.width(), size.height()), 256);
        EXPECT_LE(std::max(size.width(), size.height()), 4096);
        // The line rises from the lower left to the upper right of the fitted picture.
        const QImage image = picture->Fitted(QSize(200, 200));
        // Fitted into 200 x 200, the drawing takes rows 50 to 149. The line runs from the lower
        // left corner to the upper right one, so it crosses the first 40 columns near rows 130 to
        // 149 and the last 40 near rows 50 to 70.
        EXPECT_GT(DarkPixels(image, QRect(0, 100, 40, 50)), 0) << c.Position;
        EXPECT_GT(DarkPixels(image, QRect(160, 50, 40, 50)), 0) << c.Position;
        // The upper left of the drawing stays empty; a picture painted upside down would put the
        // line here.
        EXPECT_EQ(DarkPixels(image, QRect(0, 50, 40, 40)), 0) << c.Position;
        EXPECT_EQ(DarkPixels(image, QRect(0, 0, 200, 45)), 0) << c.Position;
    }
}

TEST(DrawingDecoder, WhatDoesNotDecodeGivesNothing)
{
    const QByteArray bmp = Encoded(RedLeftBlueRight(), "BMP");
    const QByteArray jpeg = Encoded(RedLeftBlueRight(), "JPEG");
    // A bitmap that claims 100000 x 100000 pixels.
    QByteArray huge = TestBmp::Rgb24(2, 2, [](int, int) { return QColor(Qt::green); });
    // Width and height are little-endian fields at offsets 18 and 22 of a BMP file. The product,
    // 10,000,000,000 pixels, does not fit in 32 bits, while the file holds data for only 2 x 2.
    qToLittleEndian<qint32>(100000, huge.data() + 18);
    qToLittleEndian<qint32>(100000, huge.data() + 22);
    // Besides cut and mislabelled files, the table has a well-formed DXF whose ENTITIES section is
    // empty and a plot whose pen never goes down: having nothing to draw counts as a failure too.
    const struct
    {
        int Position;
        QByteArray Bytes;
    } cases[] = {{kDwg, "AC1015 and the rest of a drawing"}, {kCgm, "BEGMF 'x';"}, {-1, bmp}, {22, bmp}, {kBmp, {}},
        {kBmp, bmp.left(bmp.size() / 2)}, {kBmp, jpeg}, {kBmp, huge}, {kJpg, jpeg.left(30)}, {kJpg, bmp},
        {kJpeg, "\xff\xd8\xff"}, {kDxf, "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n"},
        {kDxf, "not a drawing"}, {kPlt, "no pen ever goes down"}, {kSvg, "<svg"}, {kSvg, bmp}};
    for (const auto& c : cases)
        EXPECT_FALSE(TDecodedPicture::Decode(c.Bytes, c.Position))
            << c.Position << " " << c.Bytes.left(20).toStdString();
}

TEST(DrawingDecoder, PlaceholderIsADrawing)
{
    const QImage image = DrawingPlaceholder(QSize(70, 70));
    ASSERT_EQ(image.size(), QSize(70, 70));
    // The threshold only asks that something is drawn, while the white corner pixel pins the
    // background.
    EXPECT_GT(DarkPixels(image, image.rect()), 50);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

} // namespace
