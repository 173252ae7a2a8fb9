// The vector underlay: the placement of a drawing on the scheme and the part of it each paint
// draws, the choice of the current file (missing files, formats without a reader, no reload),
// the user's file list against the stand-in server (a refused write keeps nothing), and the
// underlay objects that a drawing's layers make, with their MUIDs and captions.

#include "DevServer.h"

#include "platform/cad/CadDrawing.h"
#include "platform/remote/RemoteError.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/VectPodl.h"
#include "shell/ClientDataModul.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kBuildings = QStringLiteral(VD_SOURCE_DIR "/tests/scheme/objects/fixtures/buildings.dxf");

std::string S(const QString& s)
{
    return s.toStdString();
}

// Whether column x of the image has a pixel that is not white between rows y0 and y1.
bool InkInColumn(const QImage& img, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        if (img.pixelColor(x, y) != QColor(Qt::white))
            return true;
    return false;
}

class VectPodlTest : public testing::Test
{
protected:
    void SetUp() override { VectPodl.Reset(); }
    void TearDown() override
    {
        ClearUnderlayLists();
        VectPodl.Reset();
    }

    // A drawing of one line from (10, 20) to (110, 70): extents left 10, top 70.
    static std::unique_ptr<TCadDrawing> Line()
    {
        auto d = std::make_unique<TCadDrawing>();
        d->LayerIndex(QStringLiteral("0"));
        TCadPrim p;
        p.Points << QPointF(10, 20) << QPointF(110, 70);
        p.TopLevel = true;
        d->Prims.push_back(p);
        d->Finish();
        return d;
    }

    // Files on disk for the current-file cases, known to VectPodl with ids 1, 2, ...
    void AddLocal(const QString& path, double scale = 1, int x = 0, int y = 0)
    {
        VectPodl.Files.append(TVectFile {int(VectPodl.Files.size()) + 1, path, scale, x, y});
    }
};

TEST_F(VectPodlTest, ADrawingPointLiesWhereThePlacementSaysAndComesBack)
{
    VectPodl.Image = Line();
    VectPodl.Scale = 2.5;
    VectPodl.XOffset = 300;
    VectPodl.YOffset = -40;
    struct
    {
        double X, Y, x, y;
    } cases[] = {{10, 70, 300, -40}, {110, 20, 550, 85}, {50, 45, 400, 22.5}, {0, 0, 275, 135}};
    for (const auto& c : cases) {
        const QPointF s = VectPodl.ToScheme(c.X, c.Y);
        EXPECT_DOUBLE_EQ(s.x(), c.x);
        EXPECT_DOUBLE_EQ(s.y(), c.y);
        const QPointF back = VectPodl.FromScheme(s.x(), s.y());
        EXPECT_DOUBLE_EQ(back.x(), c.X);
        EXPECT_DOUBLE_EQ(back.y(), c.Y);
    }
    long double ox = -1, oy = -1;
    VectPodl.GetOrigin(ox, oy);
    EXPECT_EQ(double(ox), 10);
    EXPECT_EQ(double(oy), 70);
}

TEST_F(VectPodlTest, PaintPlacesTheDrawingWithHalvesToEvenAndDrawsOnlyTheClip)
{
    VectPodl.Image = Line();
    VectPodl.ActiveFileId = 1;
    VectPodl.Visible = true;
    VectPodl.Scale = 1;
    // L = rnd(5 * 50 / 100) - 0 = rnd(2.5) = 2; T = rnd(15 * 50 / 100) = rnd(7.5) = 8;
    // R = L + rnd(100 * 0.5) = 52; B = T + rnd(50 * 0.5) = 33.
    VectPodl.XOffset = 5;
    VectPodl.YOffset = 15;
    EXPECT_EQ(VectPodl.DestRect(50, 0, 0), QRect(QPoint(2, 8), QPoint(52, 33)));
    // Scrolled: the scroll positions come off.
    EXPECT_EQ(VectPodl.DestRect(100, 3, 4), QRect(QPoint(2, 11), QPoint(102, 61)));

    // At 100 % the line runs from (5, 65) to (105, 15) on the window; a clip rectangle over
    // its left half draws only there.
    VectPodl.XOffset = 5;
    VectPodl.YOffset = 15;
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setBrush(Qt::green);
        VectPodl.Paint(100, p, QRect(0, 0, 55, 100), 0, 0);
        EXPECT_EQ(p.brush().color(), QColor(Qt::green));
    }
    EXPECT_TRUE(InkInColumn(img, 10, 58, 62));
    EXPECT_TRUE(InkInColumn(img, 30, 50, 55));
    EXPECT_FALSE(InkInColumn(img, 80, 0, 99));

    // Hidden, nothing is drawn although the drawing is open.
    VectPodl.Visible = false;
    img.fill(Qt::white);
    {
        QPainter p(&img);
        VectPodl.Paint(100, p, img.rect(), 0, 0);
    }
    EXPECT_FALSE(InkInColumn(img, 30, 0, 99));
}

TEST_F(VectPodlTest, TheCurrentFileIsChosenOnceAndOnlyWhenItExists)
{
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("plan.DXF"));
    ASSERT_TRUE(QFile::copy(kBuildings, dxf));
    const QString jpg = dir.filePath(QStringLiteral("photo.jpg"));
    QFile(jpg).open(QIODevice::WriteOnly);
    AddLocal(dxf, 2, 100, 200); // 1
    AddLocal(dir.filePath(QStringLiteral("gone.dxf"))); // 2
    AddLocal(jpg, 3, 7, 8); // 3
    AddLocal(dir.path()); // 4: a folder

    VectPodl.SetActiveFile(1);
    EXPECT_EQ(VectPodl.ActiveFileId, 1);
    ASSERT_TRUE(VectPodl.Image);
    EXPECT_EQ(VectPodl.Scale, 2);
    EXPECT_EQ(VectPodl.XOffset, 100);
    EXPECT_EQ(VectPodl.YOffset, 200);
    QList<TLayers> layers;
    VectPodl.GetLayers(layers);
    ASSERT_EQ(layers.size(), 3);
    EXPECT_EQ(S(layers[1].Name), "Строения");
    EXPECT_EQ(layers[1].Color, QColor(Qt::red));

    // Choosing it again reads nothing again: the working values stay as they were changed.
    const TCadDrawing* first = VectPodl.Image.get();
    VectPodl.XOffset = 5;
    VectPodl.SetActiveFile(1);
    EXPECT_EQ(VectPodl.Image.get(), first);
    EXPECT_EQ(VectPodl.XOffset, 5);

    for (int missing : {2, 4, 99}) {
        VectPodl.SetActiveFile(missing);
        EXPECT_EQ(VectPodl.ActiveFileId, -1) << missing;
        EXPECT_FALSE(VectPodl.Image) << missing;
    }
    // A format without a reader: current, without a drawing.
    VectPodl.SetActiveFile(3);
    EXPECT_EQ(VectPodl.ActiveFileId, 3);
    EXPECT_FALSE(VectPodl.Image);
    EXPECT_EQ(VectPodl.XOffset, 7);

    double scale = -5;
    int x = -6, y = -7;
    EXPECT_EQ(VectPodl.GetFileParams(42, scale, x, y), -1);
    EXPECT_EQ(scale, -5);
    EXPECT_EQ(x, -6);
    EXPECT_EQ(y, -7);
    EXPECT_EQ(VectPodl.GetFileParams(3, scale, x, y), 2);
    EXPECT_EQ(scale, 3);
}

TEST_F(VectPodlTest, TheDrawingsLayersMakeUnderlayObjectsWithMuidAndCaption)
{
    AddLocal(kBuildings, 0.5, 1000, 2000);
    VectPodl.SetActiveFile(1);
    ASSERT_TRUE(VectPodl.Image);
    EnsureUnderlayLists();
    ASSERT_EQ(BgndObjs[kBgndBuildings].size(), 2);
    ASSERT_EQ(BgndObjs[kBgndSections].size(), 1);
    TBgndObj* school = BgndObjs[kBgndBuildings][0];
    EXPECT_EQ(school->Tip(), TBgndObj::bkBuilding);
    EXPECT_EQ(S(school->MUID), "B-1001");
    EXPECT_EQ(S(school->Cap()), "Школа № 5");
    EXPECT_EQ(school->ArrayId(), 0);
    // Extents: left 0, top 500. (100, 100) -> (1000 + 100 * 0.5, 2000 + (500 - 100) * 0.5).
    EXPECT_EQ(school->Xo(), 1050);
    EXPECT_EQ(school->Yo(), 2200);
    EXPECT_EQ(school->GetRVertex(2).X, 50); // (200, 180) relative to the first corner
    EXPECT_EQ(school->GetRVertex(2).Y, -40);
    EXPECT_EQ(S(BgndObjs[kBgndBuildings][1]->Cap()), "Дом");
    EXPECT_EQ(S(BgndObjs[kBgndSections][0]->MUID), "P-77");
    EXPECT_EQ(BgndObjs[kBgndSections][0]->Tip(), TBgndObj::bkSection);

    // Emptied before a scheme load, they come back from the open drawing when next used.
    ClearUnderlayLists();
    EXPECT_TRUE(BgndObjs[kBgndBuildings].isEmpty());
    EnsureUnderlayLists();
    EXPECT_EQ(BgndObjs[kBgndBuildings].size(), 2);
    // Without a current file there are none.
    VectPodl.SetActiveFile(-1);
    EnsureUnderlayLists();
    EXPECT_TRUE(BgndObjs[kBgndBuildings].isEmpty());
}

TEST_F(VectPodlTest, ThePanelClampsTypedValuesAndMovesTheDrawing)
{
    VectPodl.Image = Line();
    VectPodl.ActiveFileId = 1;
    QWidget window;
    TVectPanel p;
    p.VectPanel = new QWidget(&window);
    p.VectXTrackBar = new QSlider(&window);
    p.VectYTrackBar = new QSlider(&window);
    p.VectXTrackEdit = new QLineEdit(&window);
    p.VectYTrackEdit = new QLineEdit(&window);
    p.VectSTrackEdit = new QLineEdit(&window);
    p.VectPanel->hide();
    VectPodl.XOffset = 30;
    VectPodl.YOffset = -20;
    VectPodl.Scale = 1.5;
    ASSERT_TRUE(VectPodl.BeginEdit(p, 1000, 500));
    EXPECT_TRUE(VectPodl.EditMode);
    EXPECT_FALSE(p.VectPanel->isHidden());
    EXPECT_EQ(p.VectXTrackBar->minimum(), -999);
    EXPECT_EQ(p.VectXTrackBar->maximum(), 999);
    EXPECT_EQ(p.VectYTrackBar->minimum(), -499);
    EXPECT_EQ(p.VectXTrackBar->value(), 30);
    EXPECT_EQ(S(p.VectYTrackEdit->text()), "-20");

    QObject::connect(p.VectXTrackBar, &QSlider::valueChanged, [&] { VectXTrackBarChange(p); });
    p.VectXTrackEdit->setText(QStringLiteral("5000"));
    VectTrackEditExit(p, 0);
    EXPECT_EQ(VectPodl.XOffset, 999);
    EXPECT_EQ(S(p.VectXTrackEdit->text()), "999");
    p.VectXTrackEdit->setText(QStringLiteral("abc"));
    VectTrackEditExit(p, 0);
    EXPECT_EQ(VectPodl.XOffset, 999);
    EXPECT_EQ(S(p.VectXTrackEdit->text()), "999");
    p.VectSTrackEdit->setText(QStringLiteral("-3"));
    VectTrackEditExit(p, 2);
    EXPECT_GT(VectPodl.Scale, 0);
    p.VectSTrackEdit->setText(QStringLiteral("x"));
    VectTrackEditExit(p, 2);
    EXPECT_GT(VectPodl.Scale, 0);
    EXPECT_EQ(S(p.VectSTrackEdit->text()), "x");

    VectPodl.EndEdit(p);
    EXPECT_TRUE(p.VectPanel->isHidden());
    EXPECT_FALSE(VectPodl.EditMode);
    VectPodl.ActiveFileId = -1;
    EXPECT_FALSE(VectPodl.BeginEdit(p, 1000, 500));
}

// ---------------------------------------------------------------------------------------
// Against the stand-in server

TEST_F(VectPodlTest, TheFileListLivesOnTheServerAndARefusedWriteKeepsNothing)
{
    TDevServer server;
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("ivanov"), 17, 2);
    std::unique_ptr<TDm> dm = server.OpenDm(QStringLiteral("ivanov"));

    VectPodl.LoadFiles();
    EXPECT_TRUE(VectPodl.Files.isEmpty());
    const int a = VectPodl.AddFile(QStringLiteral("/plans/город.dxf"), 0.25, 10, -20);
    const int b = VectPodl.AddFile(QStringLiteral("/plans/b.plt"), 2, 0, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);

    // A row the server refuses to write is no file: not in memory, not on the server.
    Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspDop"), 1});
    EXPECT_EQ(VectPodl.AddFile(QStringLiteral("/plans/c.svg"), 1, 0, 0), -1);
    EXPECT_EQ(VectPodl.Files.size(), 2);

    EXPECT_TRUE(VectPodl.EditFile(a, 5, 6, 0.5));
    EXPECT_EQ(VectPodl.XOffset, 5);
    Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspDop"), 1});
    EXPECT_FALSE(VectPodl.EditFile(b, 9, 9, 9));
    EXPECT_EQ(VectPodl.XOffset, 5);

    VectPodl.Files.clear();
    VectPodl.LoadFiles();
    ASSERT_EQ(VectPodl.Files.size(), 2);
    EXPECT_EQ(VectPodl.Files[0].Id, a);
    EXPECT_EQ(S(VectPodl.Files[0].Path), "/plans/город.dxf");
    EXPECT_EQ(VectPodl.Files[0].Scale, 0.5);
    EXPECT_EQ(VectPodl.Files[0].XOffSet, 5);
    EXPECT_EQ(VectPodl.Files[0].YOffSet, 6);
    EXPECT_EQ(VectPodl.Files[1].Scale, 2);

    EXPECT_TRUE(VectPodl.DeleteFile(a));
    ASSERT_EQ(VectPodl.Files.size(), 1);
    VectPodl.LoadFiles();
    ASSERT_EQ(VectPodl.Files.size(), 1);
    EXPECT_EQ(VectPodl.Files[0].Id, b);

    // Another user sees none of them.
    dm.reset();
    server.AddUser(QStringLiteral("petrov"), 18, 2);
    dm = server.OpenDm(QStringLiteral("petrov"));
    VectPodl.LoadFiles();
    EXPECT_TRUE(VectPodl.Files.isEmpty());
    dm.reset();
    Dm = nullptr;
}

TEST_F(VectPodlTest, AReadOnlySessionReadsTheFileListButAddsAndDeletesNone)
{
    TDevServer server;
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("ivanov"), 17, 2);
    std::unique_ptr<TDm> dm = server.OpenDm(QStringLiteral("ivanov"));
    const int a = VectPodl.AddFile(QStringLiteral("/plans/a.dxf"), 1, 0, 0);
    ASSERT_GT(a, 0);
    dm.reset();

    ASSERT_TRUE(server.Sql(QStringLiteral("UPDATE users SET ReadOnly = 1 WHERE Id = 17")));
    TDevServer::TLogin login;
    dm = server.OpenDm(QStringLiteral("ivanov"), &login);
    ASSERT_EQ(login.Result, 10);
    VectPodl.Files.clear();
    VectPodl.LoadFiles();
    ASSERT_EQ(VectPodl.Files.size(), 1);
    EXPECT_THROW(VectPodl.AddFile(QStringLiteral("/plans/b.dxf"), 1, 0, 0), EServerError);
    EXPECT_THROW(VectPodl.DeleteFile(a), EServerError);
    EXPECT_EQ(VectPodl.Files.size(), 1);
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Id, Path FROM vector_files")),
        QStringList {QStringLiteral("%1|/plans/a.dxf").arg(a)});
    dm.reset();
    Dm = nullptr;
}

} // namespace
