// The scheme window's mouse tools against the stand-in server: fast placement saves one
// chamber per click and stays in the creation state; the delete mode asks and deletes the
// chamber under the cursor only when the user agrees.

#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

const QString kUser = QStringLiteral("petrov");

class TStateHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString&) override {}
    void RefreshPalette() override {}
};

class SchemFormServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        ASSERT_TRUE(fDir.isValid());
        fServer.AddUser(kUser, 21, 2);
        ASSERT_TRUE(fServer.AllowEditing(2));
        IniOnServer = true;
        IniPath = fDir.path() + "/";
        UserId = 21;
        ActiveObjectId = 1;
        ActiveNetwork = {2, 0, {}};
        ActiveKontur.Id = 4;
        ParamSet = TParamSet {};
        // A chamber's delete asks no more than its one question: the check for pipes of
        // other networks bound to it is tested with the scheme objects.
        ParamSet.SafeDelete = false;
        ParamSet.Grid = TGridParams {};
        ParamSet.Grid.HorzRange = 5000;
        ParamSet.Grid.VertRange = 5000;
        ParamSet.Bgnd.Schema = true;
        ParamSet.DefParams.TKname = QStringLiteral("ТК");
        // A whole client read earlier leaves the check of pipes in other networks on.
        ParamSet.SafeDelete = false;
        SetUpSchemWorld();
        RegisterService<IEditorStateHost>(&fStateHost);
        EditorState.Init();

        OpenDmSession(fServer, kUser);

        ASSERT_TRUE(ShowSchemWindow(fForm, 400, 300));
        fForm->SetScaleAt(100, QPoint(0, 0));
        fForm->SetHorzPos(0);
        fForm->SetVertPos(0);
    }

    void TearDown() override
    {
        fForm.reset();
        EditorState.Init();
        RegisterService<IEditorStateHost>(nullptr);
        TearDownSchemWorld();
        CloseDmSession();
        IniOnServer = false;
        ActiveObjectId = -1;
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
        ParamSet = TParamSet {};
    }

    QWidget* Area() { return fForm->SBox->viewport(); }

    // The server still holds a row for the id.
    bool Stored(int id)
    {
        int model = ActiveObjectId;
        TClientDataSet& ds = *Dm->cdsSchema;
        ds.Close();
        TSchemObject::DoQuery(id, model, 4, 0, 1);
        ds.Open();
        const bool stored = !ds.IsEmpty();
        ds.Close();
        return stored;
    }

    int DoQueryCalls() { return int(fServer.CallLog(kUser).split(QLatin1Char(',')).count(QStringLiteral("DoQuery"))); }

    TDevServer fServer;
    QTemporaryDir fDir;
    TDialogRecorder fBoxes;
    TStateHost fStateHost;
    TSchemWindowsRegistration fWindows;
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(SchemFormServerTest, FastPlacementSavesOneChamberPerClick)
{
    EditorState.SetModeFlags({emEditor});
    EditorState.SetOperation(opFastElems);
    EditorState.SetObjType(obTKam);
    EditorState.ObjId = -101;

    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    ASSERT_EQ(TKamArr->Length(), 1);
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(140, 150));
    ASSERT_EQ(TKamArr->Length(), 2);
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));

    TTKam* first = TKamArr->GetObj(0);
    TTKam* second = TKamArr->GetObj(1);
    EXPECT_GT(first->Id(), 0);
    EXPECT_GT(second->Id(), first->Id());
    EXPECT_FLOAT_EQ(second->Xo(), 140);
    EXPECT_FLOAT_EQ(second->Yo(), 150);
    EXPECT_FALSE(second->InEdit());
    // Still creating: the next press places the next chamber.
    EXPECT_EQ(EditorState.ObjId, -101);
    EXPECT_EQ(EditorState.ObjType(), obTKam);
    EXPECT_EQ(EditorState.Obj(), nullptr);
}

TEST_F(SchemFormServerTest, DeleteModeAsksAndDeletesTheChamberUnderTheCursor)
{
    EditorState.SetModeFlags({emEditor});
    EditorState.SetOperation(opFastElems);
    EditorState.SetObjType(obTKam);
    EditorState.ObjId = -101;
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_EQ(TKamArr->Length(), 1);
    TTKam* kam = TKamArr->GetObj(0);
    kam->SetIsReady(true);
    const int id = kam->Id();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Stored(id));

    EditorState.Init();
    EditorState.SetModeFlags({emDelete});
    const QRect r = kam->GetRect().ToQRect();
    const QPoint inside = r.center();

    // "No" keeps it and calls nothing.
    const int calls = DoQueryCalls();
    fBoxes.Script.push_back(TDialogAnswer::No());
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_FALSE(fBoxes.Texts.isEmpty());
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Удаление \"Тепловая камера\". Продолжить?"));
    EXPECT_EQ(TKamArr->Length(), 1);
    EXPECT_EQ(DoQueryCalls(), calls);

    // "Yes" deletes it on the server and it leaves its array.
    fBoxes.Script.push_back(TDialogAnswer::Yes());
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(TKamArr->Length(), 0);
    EXPECT_EQ(SchemArrayFind(obTKam, id), nullptr);
    EXPECT_EQ(DoQueryCalls(), calls + 1);
    EXPECT_FALSE(Stored(id));
}

} // namespace
