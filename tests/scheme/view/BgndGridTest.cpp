// The raster underlay: where each file lands in its cell (offsets, clipping, the cells outside
// the grid), the press that picks a cell, painting of real files, a truncated file that is
// logged and hidden, and the adjustment panel's clamped values.

#include "BmpFiles.h"
#include "ParamNames.h"
#include "SchemWorld.h"
#include "platform/report/EmfPaintDevice.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"
#include "shell/ParamSet.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

namespace {

class BgndGridTest : public ::testing::Test
{
public:
    static TBgndFile File(int col, int row, double xo, double yo, int w, int h, double scale = 1.0)
    {
        TBgndFile f;
        f.FileCol = col;
        f.FileRow = row;
        f.Xo = xo;
        f.Yo = yo;
        f.ImgWidth = w;
        f.ImgHeight = h;
        f.Scale = scale;
        f.Grid = &BgndGrid;
        return f;
    }

    // The grid and its files painted at that zoom, unscrolled, over a black image of that size.
    static QImage Painted(int zoom, QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        BgndGrid.Paint(zoom, p, img.rect(), 0, 0);
        p.end();
        return img;
    }

protected:
    void SetUp() override
    {
        fSaved = std::move(BgndGrid.Files);
        Reset();
    }
    void TearDown() override
    {
        BgndGrid.Form = nullptr;
        Reset();
        BgndGrid.Files = std::move(fSaved);
    }
    static void Reset()
    {
        BgndGrid.Files.clear();
        BgndGrid.Tiles.Clear();
        BgndGrid.ViewScale = 100;
        BgndGrid.dX = 100;
        BgndGrid.dY = 50;
        BgndGrid.GridCols = 3;
        BgndGrid.GridRows = 2;
        BgndGrid.Width = 200;
        BgndGrid.Height = 100;
        BgndGrid.isVisibleBgnd = true;
        BgndGrid.isVisibleGrid = false;
        BgndGrid.isVisibleNumbers = false;
        BgndGrid.GridColor = 0x0000FF;
        BgndGrid.EditIndex = -1;
        BgndGrid.EditMode = false;
    }
    QString Write(const QString& name, const QByteArray& bytes) { return TestBmp::WriteFile(fDir, name, bytes); }
    QTemporaryDir fDir;
    QList<TBgndFile> fSaved;
};

struct TPlaceCase
{
    const char* Name;
    int Scale;
    TBgndFile File;
    QRect Clip;
    int H, V;
    bool PreCheck;
    QRect Cell, Image, Drawn;
};

class BgndPlaceTest : public BgndGridTest, public ::testing::WithParamInterface<TPlaceCase>
{};

// Grid origin (100, 50), cells 200 x 100 scheme units.
TEST_P(BgndPlaceTest, CellImageAndDrawnPart)
{
    const TPlaceCase& c = GetParam();
    BgndGrid.ViewScale = c.Scale;
    EXPECT_EQ(BgndGrid.GetPaintRect(c.File, c.Clip, c.H, c.V), c.PreCheck);
    const TBgndFilePlace p = BgndGrid.FilePlace(c.File, c.Clip, c.H, c.V);
    EXPECT_EQ(p.Cell, c.Cell);
    EXPECT_EQ(p.Image, c.Image);
    EXPECT_EQ(p.Drawn, c.Drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, BgndPlaceTest,
    ::testing::Values(
        // An image smaller than its cell, offset inside it: all of it is drawn.
        TPlaceCase {"inside", 100, BgndGridTest::File(1, 0, 20, 10, 150, 60), QRect(0, 0, 800, 600), 0, 0, true,
            QRect(300, 50, 200, 100), QRect(320, 60, 150, 60), QRect(320, 60, 150, 60)},
        // Larger than its cell: clipped at the cell's right and bottom edges.
        TPlaceCase {"clipped by the cell", 100, BgndGridTest::File(0, 1, 50, 50, 400, 400), QRect(0, 0, 800, 600), 0, 0,
            true, QRect(100, 150, 200, 100), QRect(150, 200, 400, 400), QRect(150, 200, 150, 50)},
        // Negative offsets shift the image left and up; the cell edge clips it.
        TPlaceCase {"negative offsets", 100, BgndGridTest::File(2, 0, -30, -20, 100, 100), QRect(0, 0, 800, 600), 0, 0,
            true, QRect(500, 50, 200, 100), QRect(470, 30, 100, 100), QRect(500, 50, 70, 80)},
        // Half zoom and scrolled: the repainted rectangle clips too.
        TPlaceCase {"zoom, scroll and clip", 50, BgndGridTest::File(1, 1, 0, 0, 400, 200, 0.5), QRect(0, 0, 120, 60),
            100, 20, true, QRect(50, 55, 100, 50), QRect(50, 55, 100, 50), QRect(50, 55, 70, 5)},
        // Less than two pixels of the image inside the cell: skipped without reading.
        TPlaceCase {"offset at the cell's edge", 100, BgndGridTest::File(0, 0, 199, 0, 50, 50), QRect(0, 0, 800, 600),
            0, 0, false, QRect(100, 50, 200, 100), QRect(299, 50, 50, 50), QRect(299, 50, 1, 50)},
        // Outside the repainted rectangle.
        TPlaceCase {"outside the clip", 100, BgndGridTest::File(2, 1, 0, 0, 200, 100), QRect(0, 0, 300, 100), 0, 0,
            false, QRect(500, 150, 200, 100), QRect(500, 150, 200, 100), QRect()}),
    [](const auto& info) { return ParamTestName(info.param.Name); });

TEST_F(BgndGridTest, PressPicksTheCellByRoundedCellSize)
{
    // Origin (100, 50), cells 200 x 100; window scrolled by (0, 0).
    EXPECT_EQ(BgndGrid.CellAt(0, 0, 350, 160), QPoint(1, 1));
    // Less than one cell left of and above the origin: column and row 0.
    EXPECT_EQ(BgndGrid.CellAt(0, 0, 0, 0), QPoint(0, 0));
    // Scrolled and zoomed to 50 %: cells of 100 x 50 pixels from (50, 25).
    BgndGrid.ViewScale = 50;
    EXPECT_EQ(BgndGrid.CellAt(200, 100, 60, 10), QPoint(2, 1));
    // A cell under a pixel counts as one pixel.
    BgndGrid.Width = 1;
    BgndGrid.ViewScale = 5;
    EXPECT_EQ(BgndGrid.CellAt(0, 0, 10, 0), QPoint(5, 0)); // rnd(10 - 100 * 0.05) / 1
}

TEST_F(BgndGridTest, FindVisibleFileTakesTheFirstVisibleOfTheCell)
{
    BgndGrid.Files = {File(1, 0, 0, 0, 10, 10), File(1, 0, 0, 0, 10, 10), File(1, 0, 0, 0, 10, 10)};
    BgndGrid.Files[0].IsVisible = false;
    BgndGrid.Files[0].Id = 5;
    BgndGrid.Files[1].Id = 6;
    EXPECT_EQ(BgndGrid.FindVisibleFile(1, 0), 1);
    EXPECT_EQ(BgndGrid.FindVisibleFile(0, 0), -1);
    EXPECT_TRUE(BgndGrid.IsCellTaken(6, 1, 0)) << "a hidden file of another id takes the cell";
    EXPECT_FALSE(BgndGrid.IsCellTaken(6, 2, 1));
}

TEST_F(BgndGridTest, PaintsFilesInTheirCellsUnderGridLines)
{
    TBgndFile f = File(1, 0, 20, 10, 0, 0);
    f.SetPath(Write(QStringLiteral("sheet.BMP"),
        TestBmp::Rgb24(160, 80, [](int x, int y) { return TestBmp::Quadrant(x, y, 160, 80); })));
    ASSERT_EQ(f.Kind, 1);
    f.ReadImageSize();
    ASSERT_EQ(f.ImgWidth, 160);
    // A file outside the grid stays in the list and is never drawn.
    TBgndFile outside = f;
    outside.FileCol = 3;
    BgndGrid.Files = {f, outside};
    BgndGrid.isVisibleGrid = true;

    QImage img = Painted(100, QSize(800, 400));
    // The cell (1, 0) spans x 300..500, y 50..150; the image 320..480, 60..140.
    EXPECT_EQ(img.pixelColor(330, 70), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(470, 70), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(330, 130), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(470, 130), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(310, 70), QColor(Qt::black));
    // Grid lines in the grid's colour (0x0000FF is red as the system stores colours).
    EXPECT_EQ(img.pixelColor(100, 80), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(200, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(710, 80), QColor(Qt::black)) << "nothing right of the last column";
    EXPECT_TRUE(BgndGrid.Files[0].IsVisible);
}

TEST_F(BgndGridTest, ValuesAtTheEndsOfTheirRangesPlaceNothingOutOfReach)
{
    // Whatever the server holds, the places stay whole rectangles and nothing wraps round.
    for (double scale : {1e300, -1e300, 0.0, 1e-300})
        for (int w : {INT_MAX, INT_MIN, 0}) {
            TBgndFile f = File(INT_MAX, INT_MIN, -1e15, 1e15, w, w, scale);
            BgndGrid.Width = INT_MAX;
            BgndGrid.Height = INT_MIN;
            const TBgndFilePlace p = BgndGrid.FilePlace(f, QRect(0, 0, 800, 600), INT_MAX, INT_MIN);
            EXPECT_TRUE(p.Drawn.isEmpty() || QRect(0, 0, 800, 600).contains(p.Drawn));
            (void)BgndGrid.GetPaintRect(f, QRect(0, 0, 800, 600), INT_MAX, INT_MIN);
        }
}

TEST_F(BgndGridTest, CellsTooSmallForANumberGetNone)
{
    // At 5 % cells of one unit are a twentieth of a pixel: a number in each would be millions
    // of texts in the window.
    BgndGrid.dX = 0;
    BgndGrid.dY = 0;
    BgndGrid.Width = 1;
    BgndGrid.Height = 1;
    BgndGrid.GridCols = 1'000'000;
    BgndGrid.GridRows = 1'000'000;
    BgndGrid.isVisibleNumbers = true;
    QImage img = Painted(5, QSize(1600, 1000));
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::black));
    // Cells of 40 pixels are numbered.
    BgndGrid.Width = 800;
    BgndGrid.Height = 800;
    img = Painted(5, img.size());
    bool numbered = false;
    for (int y = 0; y < 20 && !numbered; ++y)
        for (int x = 0; x < 20 && !numbered; ++x)
            numbered = img.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_TRUE(numbered);
}

TEST_F(BgndGridTest, TruncatedBitmapIsLoggedAndHiddenNotRead)
{
    TMsgForm log;
    TMsgForm* previous = MsgForm;
    MsgForm = &log;
    const QByteArray whole = TestBmp::Rgb24(160, 80, [](int, int) { return QColor(Qt::red); });
    TBgndFile f = File(0, 0, 0, 0, 0, 0);
    f.SetPath(Write(QStringLiteral("cut.bmp"), whole.left(whole.size() / 2)));
    f.ReadImageSize(); // the headers are whole: the size reads
    EXPECT_EQ(f.ImgWidth, 160);
    BgndGrid.Files = {f};
    QImage img = Painted(100, QSize(400, 200));
    MsgForm = previous;
    EXPECT_FALSE(BgndGrid.Files[0].IsVisible);
    EXPECT_EQ(img.pixelColor(150, 80), QColor(Qt::black));
    ASSERT_EQ(log.Model()->rowCount(), 1);
    bool found = false;
    for (int c = 0; c < log.Model()->columnCount(); ++c)
        found = found ||
            log.Model()->data(log.Model()->index(0, c)).toString() ==
                QStringLiteral("Ошибка чтения файла растровой подложки ") + BgndGrid.Files[0].FilePath;
    EXPECT_TRUE(found);
}

TEST_F(BgndGridTest, FitScaleAndCellLeaveUnmeasuredFilesAlone)
{
    TBgndFile f = File(0, 0, 0, 0, 400, 100, 1.0);
    f.FitScaleToCell(200, 100);
    EXPECT_DOUBLE_EQ(f.Scale, 0.5);
    TBgndFile unread = File(0, 0, 0, 0, 0, 0, 2.0);
    unread.FitScaleToCell(200, 100);
    EXPECT_DOUBLE_EQ(unread.Scale, 2.0);
    BgndGrid.Files = {f};
    BgndGrid.FitCellToFile(0, true);
    EXPECT_EQ(BgndGrid.Width, 200);
    EXPECT_EQ(BgndGrid.Height, 50);
}

class BgndPanelTest : public BgndGridTest
{
protected:
    void SetUp() override
    {
        BgndGridTest::SetUp();
        SetUpSchemWindowWorld(fDir.path(), 7, 2000);
        fForm = std::make_unique<TSchemForm>();
        fForm->resize(600, 400);
        fForm->show();
        BgndGrid.Width = 1000;
        BgndGrid.Height = 800;
        BgndGrid.Files = {File(0, 0, 30, 40, 510, 300, 1.5)};
    }
    void TearDown() override
    {
        fForm.reset();
        TearDownSchemWindowWorld();
        BgndGridTest::TearDown();
    }
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(BgndPanelTest, PressPicksTheFileAndShowsThePanelWithItsRanges)
{
    // Cell (0, 0) starts at (100, 50) in the window.
    BgndGrid.EditCellAt(fForm.get(), 150, 100);
    EXPECT_TRUE(BgndGrid.EditMode);
    EXPECT_EQ(BgndGrid.EditIndex, 0);
    EXPECT_FALSE(fForm->RastrEditPanel->isHidden());
    EXPECT_EQ(fForm->RastrCellLabel->text(), QStringLiteral("[1,1]"));
    EXPECT_EQ(fForm->XTrackBar->minimum(), -500);
    EXPECT_EQ(fForm->XTrackBar->maximum(), 990);
    EXPECT_EQ(fForm->XTrackEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(fForm->STrackEdit->text(), QStringLiteral("1.500"));
    // A press in a cell without a visible file leaves the editing.
    BgndGrid.EditCellAt(fForm.get(), 1150, 100);
    EXPECT_FALSE(BgndGrid.EditMode);
    EXPECT_TRUE(fForm->RastrEditPanel->isHidden());
}

// The scale box writes the file's scale with the decimal separator of the user's locale, the
// one its keys take: its own text typed back into it, key by key, is the same text and the
// same scale.
TEST_F(BgndPanelTest, TheScaleBoxWritesWhatItsKeysTake)
{
    const QLocale was;
    const struct
    {
        QLocale Locale;
        QString Scale;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("1.500")},
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("1,500")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        QLocale::setDefault(c.Locale);
        BgndGrid.Files[0].Scale = 1.5;
        BgndGrid.EditCellAt(fForm.get(), 150, 100);
        const QString shown = fForm->STrackEdit->text();
        EXPECT_EQ(shown, c.Scale);
        fForm->STrackEdit->setFocus();
        fForm->STrackEdit->clear();
        QTest::keyClicks(fForm->STrackEdit, shown);
        EXPECT_EQ(fForm->STrackEdit->text(), shown);
        fForm->TrackEditExit(2);
        EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 1.5);
        BgndGrid.EditCellAt(fForm.get(), 1150, 100);
    }
    QLocale::setDefault(was);
}

TEST_F(BgndPanelTest, TypedValuesAreClampedToTheBarsRange)
{
    BgndGrid.EditCellAt(fForm.get(), 150, 100);
    for (int start : {100, 990}) {
        fForm->XTrackBar->setValue(start);
        fForm->XTrackEdit->setText(QStringLiteral("20000"));
        fForm->TrackEditExit(0);
        EXPECT_EQ(BgndGrid.Files[0].Xo, 990) << "bar at " << start;
        EXPECT_EQ(fForm->XTrackEdit->text(), QStringLiteral("990"));
    }
    fForm->YTrackEdit->setText(QStringLiteral("abc"));
    fForm->TrackEditExit(1);
    EXPECT_EQ(BgndGrid.Files[0].Yo, 40);
    EXPECT_EQ(fForm->YTrackEdit->text(), QStringLiteral("40"));
    fForm->STrackEdit->setText(QStringLiteral("25"));
    fForm->TrackEditExit(2);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 10.0);
    fForm->STrackEdit->setText(QStringLiteral("0.0001"));
    fForm->TrackEditExit(2);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 0.001);
}

TEST_F(BgndPanelTest, VectorPanelWritesThroughItsBinding)
{
    int x = 0;
    double scale = 0;
    SetVectPanelBinding({[] { return true; }, [&](int v) { x = v; }, nullptr, [&](double v) { scale = v; }});
    fForm->VectXTrackBar->setRange(-100, 100);
    fForm->VectXTrackEdit->setText(QStringLiteral("500"));
    fForm->VectTrackEditExit(0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(fForm->VectXTrackEdit->text(), QStringLiteral("100"));
    fForm->VectSTrackEdit->setText(QStringLiteral("2.5"));
    fForm->VectTrackEditExit(2);
    EXPECT_DOUBLE_EQ(scale, 2.5);
    SetVectPanelBinding({});
}

} // namespace

namespace {

// An enhanced metafile (written by the client's own metafile device) drawn as a cell's image.
TEST_F(BgndGridTest, MetafileDrawnAsVectorPicture)
{
    TEmfPaintDevice device(QSizeF(100, 50));
    {
        QPainter p(&device);
        const QRect page(0, 0, device.width(), device.height());
        p.fillRect(page, Qt::white);
        p.fillRect(QRect(0, 0, page.width() / 2, page.height()), QColor(0, 0, 255));
    }
    TBgndFile f = File(0, 0, 0, 0, 0, 0);
    f.SetPath(Write(QStringLiteral("plan.EMF"), device.Data()));
    ASSERT_EQ(f.Kind, 2);
    f.ReadImageSize();
    ASSERT_GT(f.ImgWidth, 0);
    ASSERT_GT(f.ImgHeight, 0);
    // The picture fitted into a cell of 200 x 100 at the grid's origin (100, 50).
    f.FitScaleToCell(BgndGrid.Width, BgndGrid.Height);
    BgndGrid.Files = {f};
    QImage img = Painted(100, QSize(400, 200));
    EXPECT_TRUE(BgndGrid.Files[0].IsVisible);
    EXPECT_EQ(img.pixelColor(140, 100), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(260, 100), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 100), QColor(Qt::black));
}

} // namespace

namespace {

TEST_F(BgndPanelTest, MouseDragAndWheelMoveAndScaleThePickedFile)
{
    BgndGrid.EditCellAt(fForm.get(), 150, 100);
    RasterUnderlayDrag(*fForm, 5.5f, -2.0f);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Xo, 35.5) << "the drag keeps fractions until the release";
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Yo, 38.0);
    EXPECT_EQ(fForm->XTrackEdit->text(), QStringLiteral("36"));
    RasterUnderlayRelease(*fForm);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Xo, 36.0);

    EXPECT_TRUE(RasterUnderlayWheelScale(*fForm, -1));
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 1.49);
    EXPECT_EQ(fForm->STrackEdit->text(), QStringLiteral("1.490"));
    BgndGrid.Files[0].Scale = 0.1;
    EXPECT_FALSE(RasterUnderlayWheelScale(*fForm, -1)) << "at 0.1 the wheel scrolls instead";
    EXPECT_TRUE(RasterUnderlayWheelScale(*fForm, +1));
    EXPECT_NEAR(BgndGrid.Files[0].Scale, 0.11, 1e-9);
}

TEST_F(BgndPanelTest, EditKeysFilterAndArrowsStartTheNudging)
{
    BgndGrid.EditCellAt(fForm.get(), 150, 100);
    fForm->XTrackEdit->setFocus();
    fForm->XTrackEdit->clear();
    QTest::keyClicks(fForm->XTrackEdit, QStringLiteral("-1a2,"));
    EXPECT_EQ(fForm->XTrackEdit->text(), QStringLiteral("-12"));
    QTest::keyClick(fForm->XTrackEdit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Xo, -12);

    QTest::keyPress(fForm->XTrackEdit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(fForm->PodlTimer->isActive());
    EXPECT_EQ(fForm->PodlTimer->property("tag").toInt(), 1);
    EXPECT_EQ(fForm->PodlTimer->property("step").toInt(), 10);
    QTest::keyRelease(fForm->XTrackEdit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(fForm->PodlTimer->isActive());
    EXPECT_EQ(fForm->PodlTimer->property("tag").toInt(), 0);

    // The scale edit takes the decimal separator and no "-".
    fForm->STrackEdit->clear();
    QTest::keyClicks(fForm->STrackEdit, QStringLiteral("-2") + QLocale().decimalPoint() + QStringLiteral("5"));
    EXPECT_EQ(fForm->STrackEdit->text(), QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("5"));
}

} // namespace
