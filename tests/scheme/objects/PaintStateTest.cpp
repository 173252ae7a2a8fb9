// The pens and brushes that the per-object paint paths keep follow every change of colour
// or shape.

#include "scheme/objects/PaintState.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

namespace {

TEST(PaintStateTest, KeptPensAndBrushesFollowEveryChange)
{
    TPenCache pens;
    const QPen& first = pens.Pen(QColor(Qt::red), 1);
    EXPECT_EQ(first, QPen(QColor(Qt::red), 1, Qt::SolidLine));
    struct TCase
    {
        const char* name;
        QColor color;
        int width;
        Qt::PenStyle style;
        Qt::PenJoinStyle join;
        qreal miter;
    } cases[] = {
        {"same again", Qt::red, 1, Qt::SolidLine, Qt::BevelJoin, 2},
        {"colour", Qt::blue, 1, Qt::SolidLine, Qt::BevelJoin, 2},
        {"width", Qt::blue, 3, Qt::SolidLine, Qt::BevelJoin, 2},
        {"style", Qt::blue, 3, Qt::DashLine, Qt::BevelJoin, 2},
        {"join and miter", Qt::blue, 3, Qt::DashLine, Qt::MiterJoin, 1},
        {"back to the first", Qt::red, 1, Qt::SolidLine, Qt::BevelJoin, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPen expected(QBrush(c.color), c.width, c.style, Qt::SquareCap, c.join);
        expected.setMiterLimit(c.miter);
        EXPECT_EQ(pens.Pen(c.color, c.width, c.style, Qt::SquareCap, c.join, c.miter), expected);
    }

    TBrushCache brushes;
    for (const QColor& c : {QColor(Qt::green), QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::green)})
        EXPECT_EQ(brushes.Brush(c), QBrush(c));
}

// Thin lines written straight into the picture set the very pixels drawPolyline sets with the
// same pen: along and across the axes, steep and shallow, with steps of a pixel or none, with
// turns back, at the picture's edges, under a clip; and they give way where they could not.
TEST(PaintStateTest, ThinPolylinesSetThePixelsThePainterSets)
{
    const QSize size(160, 120);
    struct TCase
    {
        const char* What;
        QImage::Format Format;
        int Points;
        int Step; // the largest step between two points, in pixels
        bool Axes; // every step along an axis
        QRect Clip; // none when empty
    };
    const TCase cases[] = {
        {"long lines", QImage::Format_RGB32, 2, 150, false, {}},
        {"branches of three", QImage::Format_RGB32, 3, 80, false, {}},
        {"short steps", QImage::Format_ARGB32_Premultiplied, 8, 3, false, {}},
        {"one-pixel steps and repeats", QImage::Format_RGB32, 10, 1, false, {}},
        {"along the axes", QImage::Format_RGB32, 6, 40, true, {}},
        {"small steps along the axes", QImage::Format_ARGB32_Premultiplied, 12, 2, true, {}},
        {"under a clip", QImage::Format_RGB32, 4, 60, false, QRect(30, 20, 70, 50)},
        {"on one pixel", QImage::Format_RGB32, 3, 0, false, {}},
    };
    std::mt19937 rng(11);
    int drawn = 0;
    for (const TCase& c : cases) {
        std::vector<QPolygon> lines;
        std::vector<QColor> colours;
        for (int k = 0; k < 400; ++k) {
            QPolygon line;
            // Some lines start on the picture's edges.
            QPoint at(int(rng() % 4 == 0 ? 0 : rng() % size.width()), int(rng() % size.height()));
            line << at;
            for (int i = 1; i < c.Points; ++i) {
                const int step = 2 * c.Step + 1;
                QPoint d(int(rng() % step) - c.Step, int(rng() % step) - c.Step);
                if (c.Axes)
                    (rng() % 2 ? d.rx() : d.ry()) = 0;
                at = QPoint(
                    std::clamp(at.x() + d.x(), 0, size.width() - 1), std::clamp(at.y() + d.y(), 0, size.height() - 1));
                line << at;
            }
            if (line.first() == line.last() && c.Step > 0)
                continue;
            lines.push_back(line);
            colours.push_back(QColor::fromRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
        }
        QImage byPainter(size, c.Format);
        QImage written(size, c.Format);
        byPainter.fill(Qt::white);
        written.fill(Qt::white);
        {
            QPainter p(&byPainter);
            if (!c.Clip.isEmpty())
                p.setClipRect(c.Clip);
            for (std::size_t k = 0; k < lines.size(); ++k) {
                p.setPen(QPen(QBrush(colours[k]), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.drawPolyline(lines[k]);
            }
        }
        {
            QPainter p(&written);
            if (!c.Clip.isEmpty())
                p.setClipRect(c.Clip);
            TPaintRun run(p);
            for (std::size_t k = 0; k < lines.size(); ++k)
                drawn += DrawThinPolyline(p, lines[k], colours[k]) ? 1 : 0;
        }
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (written.pixel(x, y) != byPainter.pixel(x, y)) {
                    ADD_FAILURE() << c.What << ": the pixel " << x << "," << y << " differs";
                    y = size.height();
                    break;
                }
            }
        }
    }
    EXPECT_GT(drawn, 2500);

    // Where the painter would draw otherwise, or the line leaves the picture, it draws.
    const QPolygon inside {QPoint(10, 10), QPoint(50, 30)};
    const struct
    {
        const char* What;
        QPolygon Line;
        QColor Colour;
        std::function<void(QPainter&)> Set;
    } giveWay[] = {
        {"an end outside", QPolygon {QPoint(10, 10), QPoint(170, 30)}, Qt::blue, [](QPainter&) {}},
        {"closed", QPolygon {QPoint(10, 10), QPoint(50, 30), QPoint(10, 10)}, Qt::blue, [](QPainter&) {}},
        {"one point", QPolygon {QPoint(10, 10)}, Qt::blue, [](QPainter&) {}},
        {"see-through", inside, QColor(0, 0, 255, 128), [](QPainter&) {}},
        {"shifted", inside, Qt::blue, [](QPainter& p) { p.translate(3, 2); }},
        {"smoothed", inside, Qt::blue, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"XOR", inside, Qt::blue, [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }},
    };
    for (const auto& g : giveWay) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TPaintRun run(p);
        g.Set(p);
        EXPECT_FALSE(DrawThinPolyline(p, g.Line, g.Colour)) << g.What;
        EXPECT_EQ(img.pixel(30, 20), QColor(Qt::white).rgb()) << g.What;
    }
    // Without a run nothing is written either.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    EXPECT_FALSE(DrawThinPolyline(p, inside, Qt::blue));
}

// Small axis rectangles, down to a line and a point, in every corner order, at the picture's
// edges and inside, with a run and without one: the fills set what drawPolygon sets with the
// same pen and brush.
TEST(PaintStateTest, OutlinedRectanglesOfEverySizeSetThePixelsOfThePolygon)
{
    const QSize size(24, 20);
    int drawn = 0;
    // Inside the picture, at its corners, and across its left and top edges, where the painter
    // draws what the fills would not.
    for (QPoint at : {QPoint(5, 6), QPoint(0, 0), QPoint(21, 17), QPoint(-2, 5), QPoint(7, -2), QPoint(-1, -3)}) {
        const bool across = at.x() < 0 || at.y() < 0;
        for (int dx = 0; dx <= 3; ++dx) {
            for (int dy = 0; dy <= 3; ++dy) {
                const QPoint c[4] = {at, at + QPoint(dx, 0), at + QPoint(dx, dy), at + QPoint(0, dy)};
                for (int order = 0; order < 4; ++order) {
                    for (bool sameColour : {false, true}) {
                        for (bool withRun : {false, true}) {
                            QPolygon poly;
                            for (int k = 0; k < 4; ++k)
                                poly << c[order % 2 ? (order + 4 - k) % 4 : (order + k) % 4];
                            const QColor pen(200, 0, 0);
                            const QColor brush = sameColour ? pen : QColor(0, 0, 200);
                            QImage byPainter(size, QImage::Format_RGB32);
                            QImage filled(size, QImage::Format_RGB32);
                            byPainter.fill(Qt::white);
                            filled.fill(Qt::white);
                            {
                                QPainter p(&byPainter);
                                p.setPen(QPen(QBrush(pen), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                                p.setBrush(brush);
                                p.drawPolygon(poly);
                            }
                            {
                                QPainter p(&filled);
                                std::optional<TPaintRun> run;
                                if (withRun)
                                    run.emplace(p);
                                if (DrawOutlinedRect(p, poly, pen, brush)) {
                                    EXPECT_FALSE(across);
                                    ++drawn;
                                } else {
                                    // As the callers do: the painter draws it.
                                    p.setPen(QPen(QBrush(pen), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                                    p.setBrush(brush);
                                    p.drawPolygon(poly);
                                }
                            }
                            ASSERT_EQ(filled, byPainter) << "at " << at.x() << "," << at.y() << " size " << dx << "x"
                                                         << dy << " order " << order << (withRun ? " in a run" : "");
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(drawn, 3 * 16 * 4 * 2 * 2);
}

} // namespace
