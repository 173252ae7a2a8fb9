// The demo town over a raster underlay, as the whole client shows it: two sheets (a bitmap and
// a JPEG) in a grid of cells laid where the scheme window looks, with the grid lines and the
// cell numbers. The picture is kept in artefacts/ for whoever reviews it; the run under a real
// X server names its own (VD_RASTER_PNG).

#include "ExternalReaders.h"
#include "BmpFiles.h"
#include "DemoClientFixture.h"

#include "scheme/view/BgndGrid.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A sheet of a town plan: blocks between streets, a river across, a lettered frame.
QImage Sheet(int w, int h, QColor paper, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(paper);
    QPainter p(&img);
    p.setPen(QPen(QColor(180, 170, 150), 2));
    for (int x = 40 + seed * 7; x < w; x += 90)
        for (int y = 30 + seed * 5; y < h; y += 70) {
            p.fillRect(QRect(x, y, 60, 45), QColor(225, 215, 190));
            p.drawRect(QRect(x, y, 60, 45));
        }
    p.setPen(QPen(QColor(120, 170, 230), 14));
    p.drawLine(0, h * 2 / 3, w, h / 3 + seed * 20);
    p.setPen(QPen(Qt::darkGray, 3));
    p.drawRect(img.rect().adjusted(2, 2, -3, -3));
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(QRect(10, 10, w - 20, 40), Qt::AlignRight, QStringLiteral("Лист %1").arg(seed + 1));
    return img;
}

class RasterUnderlayScreenTest : public TDemoClientTest
{};

TEST_F(RasterUnderlayScreenTest, DemoTownOverARasterUnderlay)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(SchemForm);
    TSchemForm& w = *SchemForm;

    // Two sheets side by side over what the window shows.
    QTemporaryDir dir;
    const QImage a = Sheet(900, 700, QColor(250, 246, 232), 0);
    const QString bmp = TestBmp::WriteFile(dir, QStringLiteral("sheet1.bmp"),
        TestBmp::Rgb24(a.width(), a.height(), [&](int x, int y) { return a.pixelColor(x, y); }));
    const QString jpg = dir.filePath(QStringLiteral("sheet2.jpg"));
    ASSERT_TRUE(Sheet(900, 700, QColor(240, 248, 236), 1).save(jpg, "JPG", 90));

    const QSize client = w.ClientSize();
    const TRealPoint origin = w.SchemPointOf(client.width() / 10, client.height() / 10);
    const TRealPoint far = w.SchemPointOf(client.width() * 9 / 10, client.height() * 9 / 10);
    const int cellW = int((far.X - origin.X) / 2);
    const int cellH = int(far.Y - origin.Y);
    BgndGrid.SetParams(int(origin.X), int(origin.Y), 2, 1, cellW, cellH, true, true, true, 0x7F7F00);
    ASSERT_TRUE(BgndGrid.AddFile(bmp, 0, 0, 0, 0, double(cellW) / 900, true));
    ASSERT_TRUE(BgndGrid.AddFile(jpg, 1, 0, 0, 0, double(cellW) / 900, true));
    for (const char* name : {"ShowRastrBtn", "ShowRastrGridBtn", "ShowRastrNumbersBtn"})
        f->Action(QLatin1String(name))->setChecked(true);
    w.RepaintAll();

    const QImage shot = w.grab().toImage();
    // The sheets' paper shows between the scheme's objects, inside the grid.
    const auto paperShare = [&](QColor paper, int fromX, int toX) {
        int hits = 0, all = 0;
        for (int y = client.height() / 10 + 5; y < client.height() * 9 / 10 - 5; y += 7)
            for (int x = fromX; x < toX; x += 7) {
                const QColor c = shot.pixelColor(w.SBox->mapTo(&w, QPoint(x, y)));
                hits += std::abs(c.red() - paper.red()) < 12 && std::abs(c.green() - paper.green()) < 12 &&
                    std::abs(c.blue() - paper.blue()) < 12;
                ++all;
            }
        return double(hits) / std::max(1, all);
    };
    const int mid = client.width() / 2;
    EXPECT_GT(paperShare(QColor(250, 246, 232), client.width() / 10 + 5, mid - 5), 0.3);
    EXPECT_GT(paperShare(QColor(240, 248, 236), mid + 5, client.width() * 9 / 10 - 5), 0.3);
    EXPECT_TRUE(BgndGrid.Files[0].IsVisible);
    EXPECT_TRUE(BgndGrid.Files[1].IsVisible);

    const QString out = ArtefactsDir();
    QDir().mkpath(out);
    QString name = qEnvironmentVariable("VD_RASTER_PNG");
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("raster-underlay.png");
    EXPECT_TRUE(f->grab().save(QDir(out).filePath(name)));

    // The first sheet picked in the underlay editing: its panel at the bottom of the window.
    BgndGrid.EditCellAt(&w, client.width() / 4, client.height() / 2);
    EXPECT_FALSE(w.RastrEditPanel->isHidden());
    EXPECT_TRUE(f->grab().save(QDir(out).filePath(QFileInfo(name).completeBaseName() + QStringLiteral("-edit.png"))));
    BgndGrid.EndEdit();
    BgndGrid.DeleteAllFiles();
}

} // namespace
