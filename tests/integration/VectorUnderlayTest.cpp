// The vector underlay in the whole client on the demo town: the start-up makes the settings'
// file current and shows it, a survey plan of the district drawn under the scheme (its
// picture kept in artefacts/vector-underlay.png), the caption search that brings a building
// to the middle of the window, and the pipes aligned to the section lines carrying their MUID.

#include "ExternalReaders.h"
#include "CraftedDrawings.h"
#include "DemoClientFixture.h"
#include "DxfText.h"
#include "SchemWorld.h"
#include "UserActions.h"

#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/PodlFindForm.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/VectorUnderlay.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// A survey plan in DXF as a surveyor's program would write it: every consumer of the contour
// as a building outline a little larger than the consumer, with its caption inside and its id
// as MUID; the pipes as section lines with MUIDs "P-<id>", shifted by (dx, dy); a street grid.
// Drawing units are scheme units with y upwards (Y = -y).
struct TPlan
{
    QString Path;
    int Buildings = 0;
    double MinX = 1e30, MinY = 1e30;
};

constexpr const char* kRoundBuilding = "Водонапорная башня";

TPlan WritePlan(const QString& path, int kontur, double dx, double dy)
{
    TPlan plan;
    plan.Path = path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return plan;
    QTextStream out(&f);
    TDxfText dxf(out, {{QStringLiteral("Строения"), 8}, {QStringLiteral("Участки"), 5}, {QStringLiteral("Дороги"), 9}});
    auto g = [&](int code, const QString& v) { dxf.G(code, v); };
    auto n = [&](int code, double v) { dxf.N(code, v); };
    double maxX = -1e30, maxY = -1e30;
    for (int i = 0; i < PotrebArr->Length(); ++i) {
        TSchemObject* c = PotrebArr->GetObj(i);
        // The houses shown in the network of the view: a building has one house in each network.
        if (!c || c->IdKontur() != kontur || !c->IsVisible())
            continue;
        const TIntRect r = c->GetRect();
        const double l = r.Left - 4, t = r.Top - 4, rr = r.Right + 4, b = r.Bottom + 4;
        plan.MinX = std::min(plan.MinX, l);
        plan.MinY = std::min(plan.MinY, t);
        maxX = std::max(maxX, rr);
        maxY = std::max(maxY, b);
        g(0, QStringLiteral("LWPOLYLINE"));
        g(8, QStringLiteral("Строения"));
        g(90, QStringLiteral("4"));
        g(70, QStringLiteral("1"));
        for (const auto& [x, y] : {std::pair {l, t}, {rr, t}, {rr, b}, {l, b}}) {
            n(10, x);
            n(20, -y);
        }
        g(1001, QStringLiteral("VDMUID"));
        g(1000, QStringLiteral("B-%1").arg(c->Id()));
        g(0, QStringLiteral("TEXT"));
        g(8, QStringLiteral("Строения"));
        n(10, l + 2);
        n(20, -(t + b) / 2);
        n(40, 3);
        g(1, QStringLiteral("Дом %1").arg(c->Id()));
        ++plan.Buildings;
    }
    for (int i = 0; i < PipeArr->Length(); ++i) {
        auto* p = dynamic_cast<TPolyPixObject*>(PipeArr->GetObj(i));
        if (!p || p->IdKontur() != kontur || p->PixCount() < 2)
            continue;
        g(0, QStringLiteral("LWPOLYLINE"));
        g(8, QStringLiteral("Участки"));
        g(90, QString::number(p->PixCount()));
        g(70, QStringLiteral("0"));
        for (int k = 0; k < p->PixCount(); ++k) {
            n(10, p->Xo() + p->GetRVertex(k).X + dx);
            n(20, -(p->Yo() + p->GetRVertex(k).Y + dy));
        }
        g(1001, QStringLiteral("VDMUID"));
        g(1000, QStringLiteral("P-%1").arg(p->Id()));
    }
    // Streets every 100 units over the district.
    for (double x = std::floor(plan.MinX / 100) * 100; x <= maxX; x += 100) {
        g(0, QStringLiteral("LINE"));
        g(8, QStringLiteral("Дороги"));
        n(10, x);
        n(20, -plan.MinY);
        n(11, x);
        n(21, -maxY);
    }
    for (double y = std::floor(plan.MinY / 100) * 100; y <= maxY; y += 100) {
        g(0, QStringLiteral("LINE"));
        g(8, QStringLiteral("Дороги"));
        n(10, plan.MinX);
        n(20, -y);
        n(11, maxX);
        n(21, -y);
    }
    // A round building right of the district, with its caption at its centre.
    g(0, QStringLiteral("CIRCLE"));
    g(8, QStringLiteral("Строения"));
    n(10, maxX + 30);
    n(20, -(plan.MinY + 30));
    n(40, 10);
    g(0, QStringLiteral("TEXT"));
    g(8, QStringLiteral("Строения"));
    n(10, maxX + 28);
    n(20, -(plan.MinY + 30));
    n(40, 3);
    g(1, QString::fromUtf8(kRoundBuilding));
    ++plan.Buildings;
    dxf.End();
    return plan;
}

class VectorUnderlayTest : public TDemoClientTest
{
protected:
    void TearDown() override
    {
        ParamSet.Bgnd.Vector = false;
        TDemoClientTest::TearDown();
        ClearUnderlayLists();
        VectPodl.Reset();
    }
    QTemporaryDir fDir;
};

TEST_F(VectorUnderlayTest, TheStartUpShowsTheFileTheSettingsName)
{
    TMainCForm* f = StartClient();
    ASSERT_NE(f, nullptr);
    const QString path = fDir.filePath(QStringLiteral("plan.dxf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VD_SOURCE_DIR "/tests/scheme/objects/fixtures/buildings.dxf"), path));
    const int id = VectPodl.AddFile(path, 1, 0, 0);
    ASSERT_GT(id, 0);
    {
        TIniFile ini(ActiveSettingsFileName());
        ini.WriteBool(QStringLiteral("Vector"), QStringLiteral("Visible"), true);
        ini.WriteInteger(QStringLiteral("Vector"), QStringLiteral("ActiveFile"), id);
        ASSERT_TRUE(ini.UpdateFile());
    }
    VectPodl.Reset();
    f->show();
    ASSERT_TRUE(f->FormShow());
    EXPECT_TRUE(f->Action(QStringLiteral("ShowVectorBtn"))->isChecked());
    EXPECT_TRUE(VectPodl.Visible);
    EXPECT_EQ(VectPodl.ActiveFileId, id);
    ASSERT_TRUE(VectPodl.Image);
    ASSERT_EQ(VectPodl.Files.size(), 1);
    EXPECT_EQ(S(VectPodl.Files[0].Path), S(path));
    // The lists were emptied at the start; the drawing fills them again when they are used.
    EnsureUnderlayLists();
    EXPECT_EQ(BgndObjs[kBgndBuildings].size(), 2);

    // The button hides it.
    f->Action(QStringLiteral("ShowVectorBtn"))->trigger();
    EXPECT_FALSE(VectPodl.Visible);
}

// A few hundred bytes of nested block arrays of circles chosen as the current drawing: refused at
// once at the least bound of memory, the load message in the message window with the reader's
// reason beneath it, and what was read up to the bound kept to show.
TEST_F(VectorUnderlayTest, ACraftedDrawingIsRefusedAtOnceWithItsReasonBeneathTheLoadMessage)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(MsgForm, nullptr);
    const QString path = fDir.filePath(QStringLiteral("crafted.dxf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(CraftedDxf::Chain(4, CraftedDxf::Circle(), "10"));
    file.close();
    const int id = VectPodl.AddFile(path, 1, 0, 0);
    ASSERT_GT(id, 0);
    MsgForm->ClearMsg();
    VectPodl.SetActiveFile(id);
    EXPECT_EQ(VectPodl.ActiveFileId, id);
    ASSERT_TRUE(VectPodl.Image);
    EXPECT_FALSE(VectPodl.Image->Prims.empty());
    EXPECT_LE(VectPodl.Image->MemoryBytes(), TCadBudget::kMinBytes);
    const QList<TMsgNode> log = MsgForm->Model()->Entries();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(S(log[0].Msg), S(QStringLiteral("Ошибка загрузки файла векторной подложки: ") + path));
    EXPECT_EQ(S(log[1].Msg), "Чертёж слишком велик: его элементы заняли бы более 64 МБ памяти");
    const QModelIndex top = MsgForm->Model()->index(0, 0);
    EXPECT_EQ(MsgForm->Model()->rowCount(top), 1) << "the reason stands beneath the load message";
}

TEST_F(VectorUnderlayTest, TheDistrictOverItsSurveyPlanFindsABuildingAndAlignsPipes)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveKontur.Id, 0);
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();

    // The plan's section lines lie 12 units right and 8 down of the pipes.
    const TPlan plan = WritePlan(fDir.filePath(QStringLiteral("survey.dxf")), ActiveKontur.Id, 12, 8);
    ASSERT_GT(plan.Buildings, 10);
    // Drawing (X, Y) = scheme (x, -y): placed at the extents' top-left corner.
    const int id = VectPodl.AddFile(plan.Path, 1, 0, 0);
    ASSERT_GT(id, 0);
    VectPodl.SetActiveFile(id);
    ASSERT_TRUE(VectPodl.Image);
    const TCadExtents& e = VectPodl.Image->Extents();
    ASSERT_TRUE(VectPodl.EditFile(id, int(std::lround(e.Left)), int(std::lround(-e.Top)), 1));
    VectPodl.Visible = true;
    f->Action(QStringLiteral("ShowVectorBtn"))->setChecked(true);
    ParamSet.Bgnd.Vector = true;
    EnsureUnderlayLists();
    ASSERT_EQ(BgndObjs[kBgndBuildings].size(), plan.Buildings);
    // The round building is a ring of points, with the caption that stands inside it.
    const auto round = std::find_if(BgndObjs[kBgndBuildings].begin(), BgndObjs[kBgndBuildings].end(),
        [](const TBgndObj* o) { return o->Cap() == QString::fromUtf8(kRoundBuilding); });
    ASSERT_NE(round, BgndObjs[kBgndBuildings].end());
    EXPECT_GE((*round)->PixCount(), 36);

    // The caption search brings a building to the middle of the scheme window.
    TPodlFindForm find(f);
    find.show();
    ASSERT_EQ(find.CapsArr.Caps.size(), plan.Buildings);
    const int pick = int(find.CapsArr.Caps.size()) / 2;
    find.CapsArr.SetItemIndex(pick);
    find.ShowBtn->click();
    ASSERT_TRUE(SchemForm);
    const TBgndObj* b = BgndObjs[kBgndBuildings][find.CapsArr.Caps[pick].Index];
    const QPointF at = SchemForm->WindowPointOf(b->Xo(), b->Yo());
    const QSize client = SchemForm->ClientSize();
    EXPECT_NEAR(at.x(), client.width() / 2.0, 2) << "unless the window reached the edge of the scheme";
    EXPECT_NEAR(at.y(), client.height() / 2.0, 2);
    find.close();

    // The picture: the district over its plan (the drawing itself, without the underlay
    // objects made of it).
    ParamSet.Bgnd.Vector = false;
    SchemForm->SetScale(60);
    SchemForm->UpdateNow();
    const QString dir = ArtefactsDir();
    QDir().mkpath(dir);
    QString name = qEnvironmentVariable("VD_VECTOR_PNG");
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("vector-underlay.png");
    EXPECT_TRUE(f->grab().save(QDir(dir).filePath(name)));
    ParamSet.Bgnd.Vector = true;

    // "Выровнять по MUID": a pipe that carries the MUID of a section line takes its geometry.
    TPolyPixObject* pipe = nullptr;
    for (int i = 0; i < PipeArr->Length() && !pipe; ++i) {
        auto* p = dynamic_cast<TPolyPixObject*>(PipeArr->GetObj(i));
        if (p && p->IdKontur() == ActiveKontur.Id && p->PixCount() >= 2)
            pipe = p;
    }
    ASSERT_NE(pipe, nullptr);
    pipe->SetMUID(QStringLiteral("P-%1").arg(pipe->Id()));
    const float x0 = pipe->Xo(), y0 = pipe->Yo();
    f->Action(QStringLiteral("ToolButton15"))->trigger();
    EXPECT_NEAR(pipe->Xo(), x0 + 12, 1);
    EXPECT_NEAR(pipe->Yo(), y0 + 8, 1);
    EXPECT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join('|'));
}

// A drawing made on a dark screen: its frame, on a layer whose true colour is white, runs along
// the drawing's extents; a line of colour index 255 (white too) crosses it. On the demo's white
// scheme both show dark, and the frame's right and bottom lines are drawn as its left and top.
TEST_F(VectorUnderlayTest, AWhiteLayerAndAFrameOnTheExtentsShowOnTheWhiteScheme)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(SchemForm);
    TSchemForm& w = *SchemForm;
    const QString path = fDir.filePath(QStringLiteral("white.dxf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        TDxfText dxf(
            out, {{QStringLiteral("Рамка"), 7}, {QStringLiteral("Оси"), 1}}, {{QStringLiteral("Рамка"), 0xFFFFFF}});
        dxf.G(0, QStringLiteral("LWPOLYLINE"));
        dxf.G(8, QStringLiteral("Рамка"));
        dxf.G(90, QStringLiteral("4"));
        dxf.G(70, QStringLiteral("1"));
        for (const auto& [x, y] : {std::pair {0, 0}, {300, 0}, {300, 150}, {0, 150}}) {
            dxf.N(10, x);
            dxf.N(20, y);
        }
        dxf.G(0, QStringLiteral("LINE"));
        dxf.G(8, QStringLiteral("Оси"));
        dxf.G(62, QStringLiteral("255"));
        for (const auto& [code, v] : {std::pair {10, 50}, {20, 75}, {11, 250}, {21, 75}})
            dxf.N(code, v);
        dxf.End();
    }
    // The drawing's top-left corner at scheme point (40, 30), one unit per drawing unit.
    const int id = VectPodl.AddFile(path, 1, 40, 30);
    ASSERT_GT(id, 0);
    VectPodl.SetActiveFile(id);
    ASSERT_TRUE(VectPodl.Image);

    // The user shows the underlay and hides the scheme over it.
    QAction* vector = f->Action(QStringLiteral("ShowVectorBtn"));
    QAction* scheme = f->Action(QStringLiteral("SchemTB"));
    if (!vector->isChecked())
        ASSERT_TRUE(ui_test::Trigger(vector));
    if (scheme->isChecked())
        ASSERT_TRUE(ui_test::Trigger(scheme));
    ASSERT_TRUE(VectPodl.Visible);
    ASSERT_FALSE(ParamSet.Bgnd.Schema);
    struct TShowScheme
    {
        ~TShowScheme() { ParamSet.Bgnd.Schema = true; }
    } showScheme;

    // The frame's lines on the window: from (40, 30) to (340, 180) at 100 %, half at 50 %.
    const std::pair<int, QRect> views[] = {
        {100, QRect(QPoint(40, 30), QPoint(340, 180))}, {50, QRect(QPoint(20, 15), QPoint(170, 90))}};
    for (const auto& [zoom, frame] : views) {
        SCOPED_TRACE(zoom);
        w.SetScale(zoom);
        w.SetHorzPos(0);
        w.SetVertPos(0);
        w.RepaintAll();
        w.UpdateNow();
        const QImage shot = ui_test::Picture(w.SBox->viewport());
        ASSERT_TRUE(shot.rect().contains(frame)) << "the frame lies inside the view";
        const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 64; };
        // Each side of the frame is dark along its whole length (its corners aside).
        const auto darkShare = [&](QPoint from, QPoint step, int n) {
            int count = 0;
            for (int i = 0; i < n; ++i)
                count += dark(from.x() + step.x() * i, from.y() + step.y() * i) ? 1 : 0;
            return double(count) / n;
        };
        const int wide = frame.width() - 4, high = frame.height() - 4;
        EXPECT_GT(darkShare(frame.topLeft() + QPoint(2, 0), {1, 0}, wide), 0.95) << "top";
        EXPECT_GT(darkShare(frame.topLeft() + QPoint(0, 2), {0, 1}, high), 0.95) << "left";
        EXPECT_GT(darkShare(frame.topRight() + QPoint(0, 2), {0, 1}, high), 0.95) << "right";
        EXPECT_GT(darkShare(frame.bottomLeft() + QPoint(2, 0), {1, 0}, wide), 0.95) << "bottom";
        // The white axis line across the middle.
        const int mid = frame.top() + (frame.bottom() - frame.top()) / 2;
        int axis = 0;
        for (int y = mid - 1; y <= mid + 1; ++y)
            axis += dark(frame.left() + frame.width() / 2, y) ? 1 : 0;
        EXPECT_GE(axis, 1) << "the white axis line";
        // Nothing is drawn outside the frame.
        EXPECT_FALSE(dark(frame.right() + 2, frame.top() + 5));
        EXPECT_FALSE(dark(frame.left() + 5, frame.bottom() + 2));
        ui_test::SaveArtefact(shot, QStringLiteral("vector-white-layer-%1.png").arg(zoom));
    }
}

// The scheme window's vector panel moves the current drawing: a typed offset on Enter, the
// arrow keys' nudging once Enter takes it, a typed scale; the save stores the placement.
TEST(VectorPanelTest, TypedAndNudgedOffsetsMoveTheCurrentDrawing)
{
    TDevServer server {TDevServer::TOptions {}};
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("ivanov"), 17, 2);
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(server, QStringLiteral("ivanov")));
    SetUpSchemWindowWorld(dir.path(), 17, 5000);
    struct TAfter
    {
        ~TAfter()
        {
            VectPodl.Reset();
            TearDownSchemWindowWorld();
            CloseDmSession();
        }
    } after;
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VD_SOURCE_DIR "/tests/scheme/objects/fixtures/buildings.dxf"), path));
    const int id = VectPodl.AddFile(path, 1, 100, 200);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(StartVectorUnderlay(true, id));
    ASSERT_TRUE(VectPodl.Image);

    auto form = std::make_unique<TSchemForm>();
    form->resize(600, 400);
    form->show();
    ASSERT_TRUE(BeginVectorUnderlayEdit(form.get()));
    EXPECT_TRUE(form->VectPanel->isVisible());
    EXPECT_EQ(S(form->VectXTrackEdit->text()), "100");
    const QRect start = VectPodl.DestRect(100, 0, 0);

    form->VectXTrackEdit->setText(QStringLiteral("250"));
    QTest::keyClick(form->VectXTrackEdit, Qt::Key_Return);
    EXPECT_EQ(VectPodl.XOffset, 250);
    EXPECT_EQ(form->VectXTrackBar->value(), 250);
    EXPECT_EQ(VectPodl.DestRect(100, 0, 0).topLeft(), start.topLeft() + QPoint(150, 0));

    // Shift+Down: each tick adds 10 to the Y edit; the drawing moves when Enter takes it.
    QTest::keyPress(form->VectYTrackEdit, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(form->VectorTimer->isActive());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(form->VectorTimer, "timeout", Qt::DirectConnection));
    QTest::keyRelease(form->VectYTrackEdit, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(form->VectorTimer->isActive());
    EXPECT_EQ(S(form->VectYTrackEdit->text()), "230");
    EXPECT_EQ(VectPodl.YOffset, 200) << "not before Enter";
    QTest::keyClick(form->VectYTrackEdit, Qt::Key_Return);
    EXPECT_EQ(VectPodl.YOffset, 230);
    EXPECT_EQ(VectPodl.DestRect(100, 0, 0).topLeft(), start.topLeft() + QPoint(150, 30));

    // Left: one step back on X.
    QTest::keyPress(form->VectXTrackEdit, Qt::Key_Left);
    ASSERT_TRUE(QMetaObject::invokeMethod(form->VectorTimer, "timeout", Qt::DirectConnection));
    QTest::keyRelease(form->VectXTrackEdit, Qt::Key_Left);
    QTest::keyClick(form->VectXTrackEdit, Qt::Key_Return);
    EXPECT_EQ(VectPodl.XOffset, 249);

    form->VectSTrackEdit->setText(QStringLiteral("2"));
    QTest::keyClick(form->VectSTrackEdit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(VectPodl.Scale, 2);
    EXPECT_NEAR(VectPodl.DestRect(100, 0, 0).width(), 2 * start.width(), 2);

    ASSERT_TRUE(SaveCurrentVectorUnderlayFile());
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT XOffset, YOffset, CAST(Scale AS INTEGER) FROM vector_files "
                                            "WHERE Id = %1")
                                 .arg(id)),
        QStringList {QStringLiteral("249|230|2")});
    EndVectorUnderlayEdit(form.get());
    EXPECT_FALSE(form->VectPanel->isVisible());
    form.reset();
}

} // namespace
