// The editor palette's save and cancel against the stand-in server, over the real object
// arrays: a consumer of three vertices is stored and the edit ends; a cancelled edit of a
// stored consumer reloads it and keeps it; after the save the palette closes into the
// information mode.

#include "PaletteEditorHost.h"
#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "SchemeServerFixture.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Potreb.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/EditorForm.h"
#include "shell/Layers.h"
#include "shell/MainServices.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolButton>

#include <optional>
#include <vector>

namespace {

const QString kUser = QStringLiteral("kuznetsov");
const QString kReader = QStringLiteral("orlov");

class TPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport&) override { return false; }
    bool ShowConsumerPassport(TConsumerPassport& p) override
    {
        Shown.push_back(p.CurrObjId);
        return false;
    }
    std::vector<int> Shown;
};

class EditorFormServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        IniOnServer = true;
        IniPath = fDir.path() + "/";
        UserId = 17;
        SetUpSchemWorld();
        RegisterService<IEditorStateHost>(&fHost);
        fPalette.emplace();
        ParamSet.ViewObj.PotrNameType = 0;
        // A model of the user's own, so that the palette's stored outlines can be read.
        OpenInNewModel(kUser, kReader, 5);
        ActiveNetwork = {2, 0, {}};
        ActiveKontur.Id = kRowKontur;
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emEditor});
        FindService<IEditorPaletteService>()->ShowPalette();
        ASSERT_TRUE(EditorForm);
    }

    void TearDown() override
    {
        fPalette.reset();
        CloseAndReset();
        RegisterService<IEditorStateHost>(nullptr);
        TearDownSchemWorld();
        IniOnServer = false;
    }

    // A new consumer with the outline put into edit as the scheme window does.
    TPotreb* NewConsumer(const QList<TRealPoint>& outline)
    {
        auto* p = dynamic_cast<TPotreb*>(SchemArraysServiceInstance().AddObject(obPotr));
        EXPECT_TRUE(p);
        p->SetXo(100);
        p->SetYo(100);
        p->SetIdKontur(kRowKontur);
        p->SetIdNetwork(2);
        p->SetVertexArray(outline);
        EditorState.SetObjType(obPotr);
        EditorState.ObjId = -1;
        EditorState.SetCurIndex(p->ArrayId());
        p->SetInEdit(true);
        return p;
    }

    QTemporaryDir fDir;
    TPaletteEditorHost fHost;
    std::optional<TEditorPaletteRegistration> fPalette;
    TPassports fPassports;
};

TEST_F(EditorFormServerTest, ConsumerOfThreeVerticesIsStoredAndThePaletteClosesIntoInfoMode)
{
    TEditorForm& f = *EditorForm;
    TPotreb* p = NewConsumer({{0, 0}, {40, 0}, {40, 40}});
    ASSERT_TRUE(f.acSaveObj->isEnabled());
    f.SaveBtn->click();
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_GT(p->Id(), 0);
    EXPECT_EQ(fPassports.Shown, std::vector<int> {p->Id()});
    EXPECT_FALSE(p->InEdit());
    EXPECT_EQ(SchemArrayLength(obPotr), 1);
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_EQ(EditorState.ObjId, -2);
    EXPECT_FALSE(f.acCancelObj->isEnabled());
    EXPECT_TRUE(f.MoveBtn->isChecked());

    TClientDataSet& ds = Row(p->Id());
    ASSERT_FALSE(ds.IsEmpty());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), 3);
    ds.Close();

    EXPECT_TRUE(f.close());
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    EXPECT_FALSE(EditorForm);
}

TEST_F(EditorFormServerTest, CancelledEditOfAStoredConsumerReloadsAndKeepsIt)
{
    TEditorForm& f = *EditorForm;
    TPotreb* p = NewConsumer({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    f.SaveBtn->click();
    const int id = p->Id();
    ASSERT_GT(id, 0);

    // The stored consumer taken into edit and moved, then cancelled.
    EditorState.SetObjType(obPotr);
    EditorState.ObjId = id;
    EditorState.SetCurIndex(p->ArrayId());
    p->SetInEdit(true);
    ASSERT_TRUE(f.acCancelObj->isEnabled());
    p->SetXo(500);
    f.CancelBtn->click();

    ASSERT_EQ(SchemArrayLength(obPotr), 1);
    TSchemObject* kept = SchemArrayObjectAt(obPotr, 0);
    ASSERT_EQ(kept, p);
    EXPECT_EQ(kept->Id(), id);
    EXPECT_FLOAT_EQ(kept->Xo(), 100);
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_FALSE(f.acCancelObj->isEnabled());
}

} // namespace
