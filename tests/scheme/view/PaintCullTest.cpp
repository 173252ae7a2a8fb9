// The scheme window over a generated town: a repaint that visits only the objects near the
// area it draws gives the same pixels as a repaint that visits every object.
#include "SchemWorld.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/model/EditorState.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <memory>
#include <random>

namespace {

constexpr int kNetwork = 3;

template <class T> T* Place(TSchemObjectsArr<T>* arr, int id, float x, float y)
{
    T* o = arr->Add(-1);
    o->SetId(id);
    o->SetXo(x);
    o->SetYo(y);
    o->SetIdNetwork(kNetwork);
    o->SetIdKontur(ActiveKontur.Id);
    o->SetIdLayer(0);
    return o;
}

// A town of blocks on a 600-unit pitch: chambers with captions set off and turned, pipes of
// several widths, consumers with captions far from their outlines, nodes, pipe labels, texts;
// some objects on the piezometric route (their flags stand above them).
void BuildBlocks(int side)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> jitter(-30, 30);
    int id = 0;
    for (int bx = 0; bx < side; ++bx) {
        for (int by = 0; by < side; ++by) {
            const float x0 = 200 + bx * 600.0f;
            const float y0 = 200 + by * 600.0f;
            TTKam* tk = Place(TKamArr, ++id, x0, y0);
            tk->SetSign(QStringLiteral("ТК"));
            tk->SetFillColor(0xC0C0C0);
            tk->SetCaption(QStringLiteral("ТК-%1").arg(id));
            tk->SetxCap(-60 + jitter(rng));
            tk->SetyCap(-40);
            tk->SetCapAngle(qint16(by % 3 == 0 ? 90 : 0));
            tk->SetOnWay(bx % 2 == 0);
            tk->SetIsReady(true);
            for (int k = 0; k < 2; ++k) {
                TPipe* p = Place(PipeArr, ++id, x0, y0 + 8 * k);
                p->SetVertexArray({{0, 0}, {600, float(jitter(rng))}});
                p->SetTol(1 + 2 * k);
                p->SetIsReady(true);
            }
            for (int c = 0; c < 4; ++c) {
                TPotreb* pt = Place(PotrebArr, ++id, x0 + 60 + c * 120, y0 + 120 + jitter(rng));
                pt->SetVertexArray({{0, 0}, {70, 0}, {70, 40}, {0, 40}});
                pt->SetCaption(QStringLiteral("ул. Садовая, дом %1").arg(id));
                pt->SetxCap(c == 3 ? 180 : 0);
                pt->SetyCap(c == 2 ? -90 : 45);
                pt->SetOnWay(c == 1);
                pt->SetIsReady(true);
            }
            TUsel* u = Place(UselArr, ++id, x0 + 300 + jitter(rng), y0 + 300);
            u->SetCaption(QStringLiteral("У-%1").arg(id));
            u->SetIsReady(true);
            TPipeLab* l = Place(PipeLabArr, ++id, x0 + 200, y0);
            l->SetVertexArray({{0, 0}, {40, -60}});
            l->SetCapDiam(QStringLiteral("219"));
            l->SetCapDlina(QStringLiteral("%1").arg(250 + id % 7));
            l->SetIsReady(true);
            TTextObject* t = Place(TextObjectArr, ++id, x0 + 20, y0 + 400);
            t->SetCaption(QStringLiteral("Квартал %1").arg(id));
            t->SetFontHeight(12);
            t->UpdateTxt();
            t->SetIsReady(true);
        }
    }
    SortAll();
}

class PaintCullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSchemWorld();
        RegisterService<ISchemAppearance>(&SchemTablesAppearance());
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emInfo});
        fGrid = ParamSet.Grid;
        ParamSet.Grid = TGridParams {};
        ParamSet.Grid.HorzRange = 8000;
        ParamSet.Grid.VertRange = 8000;
        ParamSet.Bgnd.Schema = true;
        ParamSet.ViewObj.TkUzCap = true;
        ParamSet.ViewObj.UchLab = true;
        fNetwork = ActiveNetwork;
        ActiveNetwork.Id = kNetwork;
        ActiveNetwork.Base = 0;
        for (TObjType kind : {obPotr, obTKam, obUsel, obPipeLab}) {
            ObjFonts[kind].fSize = 13;
            ObjFonts[kind].fMaxSize = 16;
            ObjFonts[kind].fName = QStringLiteral("DejaVu Sans");
            ObjFonts[kind].isUsed = true;
        }
        SchemPaintOn = true;
        BuildBlocks(12);
        fForm = std::make_unique<TSchemForm>();
        fForm->resize(520, 380);
        fForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    }

    void TearDown() override
    {
        fForm.reset();
        SetSpatialIndexEnabled(true);
        EditorState.Init();
        ActiveNetwork = fNetwork;
        ParamSet.Grid = fGrid;
        RegisterService<ISchemAppearance>(nullptr);
        TearDownSchemWorld();
    }

    // The window's picture after a whole repaint, visiting every object or only those near.
    QImage Repainted(bool culled)
    {
        SetSpatialIndexEnabled(culled);
        fForm->RepaintAll();
        SetSpatialIndexEnabled(true);
        return fForm->BackBuffer()->copy();
    }

    void ExpectSame(const QImage& got, const QImage& want, const QString& what)
    {
        ASSERT_EQ(got.size(), want.size()) << qPrintable(what);
        int differ = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                if (got.pixel(x, y) != want.pixel(x, y)) {
                    if (differ++ == 0)
                        first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differ, 0) << qPrintable(what) << ": first at " << first.x() << "," << first.y();
    }

    TGridParams fGrid;
    TActiveNetworkRec fNetwork;
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(PaintCullTest, RepaintOfTheObjectsInViewPaintsWhatTheWholeWalkPaints)
{
    // Small zooms (captions off, most of the town in view), the caption threshold, and large
    // zooms (captions capped), each at a few places.
    for (int scale : {5, 20, 60, 61, 100, 150, 300}) {
        fForm->SetScaleAt(scale, QPoint(0, 0));
        for (QPoint at : {QPoint(0, 0), QPoint(333, 517), QPoint(1210, 905)}) {
            fForm->SetHorzPos(int(at.x() * scale / 100.0));
            fForm->SetVertPos(int(at.y() * scale / 100.0));
            const QImage full = Repainted(false);
            const QImage culled = Repainted(true);
            ExpectSame(culled, full, QStringLiteral("zoom %1 at %2,%3").arg(scale).arg(at.x()).arg(at.y()));
            // Something of the town is in the picture.
            EXPECT_NE(full, QImage(full.size(), full.format())) << scale;
        }
    }
}

TEST_F(PaintCullTest, ACaptionMovedOrLengthenedStillCounts)
{
    fForm->SetScaleAt(100, QPoint(0, 0));
    fForm->SetHorzPos(400);
    fForm->SetVertPos(400);
    Repainted(true);
    // A consumer out of view gets a caption that reaches into it.
    TPotreb* far = nullptr;
    for (int i = 0; i < PotrebArr->Length() && !far; ++i) {
        TPotreb* p = PotrebArr->GetObj(i);
        if (p->Xo() > 1300 && p->Yo() > 1300 && p->Yo() < 1500)
            far = p;
    }
    ASSERT_NE(far, nullptr);
    EditorState.ObjId = far->Id();
    far->SetCaption(QStringLiteral("ул. Садовая, очень длинный адрес дома номер %1").arg(far->Id()));
    EditorState.ObjId = -1;
    Repainted(true);
    far->SetxCap(600 - far->Xo());
    far->SetyCap(500 - far->Yo());
    const QImage culled = Repainted(true);
    const QImage full = Repainted(false);
    ExpectSame(culled, full, QStringLiteral("moved caption"));
    // The caption is in the picture: without it the picture differs.
    far->SetCapVis(false);
    EXPECT_NE(Repainted(false), full);
    far->SetCapVis(true);
}

} // namespace
