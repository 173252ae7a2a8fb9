// The raster underlay against the stand-in server: the user's grid and files read, written and
// read back; a write the server refuses is reported and not kept; another user's rows are out
// of reach.

#include "BmpFiles.h"
#include "DevServer.h"
#include "DialogRecorder.h"
#include "SchemWorld.h"

#include "platform/remote/RemoteError.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/EditFileForm.h"
#include "scheme/view/RastrFilesGrid.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the process-wide BgndGrid, and the windows that edit it, through client sessions against
// a development server that the fixture starts anew for each test. A test opens a session for one
// of the users added in SetUp, changes the grid through its own methods or a form, then loads it
// again and compares, so that stored rows are checked and not just memory. BgndGrid and MsgForm
// are globals that outlive the fixture: SetUp puts a fresh grid and the fixture's own log in them,
// and TearDown restores the log pointer, closes the session and empties the grid. OpenDmSession
// has to come before the first load, because the grid talks to the server through that session.
class RasterUnderlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        // 17 is also the users.Id that the refused-writes test names in its UPDATE; the two
        // numbers must stay equal.
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        fServer.AddUser(QStringLiteral("petrov"), 18, 2);
        // The fourth argument sets this user apart: the refused-writes test counts on the server
        // turning its writes down.
        fServer.AddUser(QStringLiteral("reader"), 19, 2, true);
        BgndGrid = TBgndGrid();
        // Kept because fLog dies with the fixture, and the global must not go on pointing at it.
        fPrevLog = MsgForm;
        MsgForm = &fLog;
    }
    void TearDown() override
    {
        MsgForm = fPrevLog;
        // Done here, while fServer still runs; the fixture's members are destroyed only after
        // TearDown.
        CloseDmSession();
        BgndGrid.Files.clear();
        BgndGrid.Tiles.Clear();
    }
    // Compares the text with whole cells of the log's top-level rows. Part of a message does not
    // match, and child rows are not searched.
    bool Logged(const QString& text)
    {
        for (int r = 0; r < fLog.Model()->rowCount(); ++r)
            for (int c = 0; c < fLog.Model()->columnCount(); ++c)
                if (fLog.Model()->data(fLog.Model()->index(r, c)).toString() == text)
                    return true;
        return false;
    }
    TDevServer fServer {TDevServer::TOptions {}};
    TMsgForm fLog;
    TMsgForm* fPrevLog = nullptr;
    QTemporaryDir fDir;
};

// Writes a grid and two files, throws the object in memory away, and expects a fresh one to load
// the same values.
TEST_F(RasterUnderlayTest, GridAndFilesGoToTheServerAndComeBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    BgndGrid.LoadFromBase();
    EXPECT_TRUE(BgndGrid.Files.isEmpty());
    // The numbers all differ, so two swapped columns would show. No SaveToBase call follows, yet
    // the reload expects these values. The height of 0 is there to test the lower limit applied on
    // loading.
    BgndGrid.SetParams(-500, 250, 4, 3, 1200, 0, true, true, false, 0x00FF00);
    const QString path = fDir.filePath(QStringLiteral("list.bmp"));
    // After the path come column, row, X and Y offset, scale and visibility.
    ASSERT_TRUE(BgndGrid.AddFile(path, 2, 1, 15, -7, 0.25, true));
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("photo.jpeg")), 0, 0, 0, 0, 1.0, false));
    const int first = BgndGrid.Files[0].Id;
    // The id is the key for the later edit and delete calls.
    ASSERT_GT(first, 0);
    // Changes every value given to AddFile except the path, so a value the edit failed to write
    // would show after the reload.
    ASSERT_TRUE(BgndGrid.EditFile(first, path, 3, 2, 40, 41, 0.5, false));
    BgndGrid.Files[1].Xo = 12.6; // moved by the mouse, saved with the files
    BgndGrid.SaveFiles();

    // Without a fresh object the checks below could pass on values left in memory.
    BgndGrid = TBgndGrid();
    BgndGrid.LoadFromBase();
    EXPECT_EQ(BgndGrid.dX, -500);
    EXPECT_EQ(BgndGrid.dY, 250);
    EXPECT_EQ(BgndGrid.GridCols, 4);
    EXPECT_EQ(BgndGrid.GridRows, 3);
    EXPECT_EQ(BgndGrid.Width, 1200);
    EXPECT_EQ(BgndGrid.Height, 1) << "a height of 0 loads as 1";
    EXPECT_TRUE(BgndGrid.isVisibleGrid);
    EXPECT_FALSE(BgndGrid.isVisibleNumbers);
    EXPECT_EQ(BgndGrid.GridColor, TColor(0x00FF00));
    ASSERT_EQ(BgndGrid.FileCount(), 2);
    // The reference is used only before DeleteFile changes the list.
    const TBgndFile& f = BgndGrid.Files[0];
    EXPECT_EQ(f.Id, first);
    EXPECT_EQ(f.FilePath, path);
    // No call was given a kind: the .bmp file comes back as 1 and the .jpeg file as 0.
    EXPECT_EQ(f.Kind, 1);
    EXPECT_EQ(f.FileCol, 3);
    EXPECT_EQ(f.FileRow, 2);
    EXPECT_EQ(f.Xo, 40);
    EXPECT_EQ(f.Yo, 41);
    EXPECT_DOUBLE_EQ(f.Scale, 0.5);
    EXPECT_FALSE(f.IsVisible);
    EXPECT_EQ(BgndGrid.Files[1].Kind, 0);
    // The 12.6 set above is stored rounded to 13, not cut to 12.
    EXPECT_EQ(BgndGrid.Files[1].Xo, 13);
    // The files are not on this disk: their sizes could not be read, which the log says.
    EXPECT_TRUE(Logged(QStringLiteral("Ошибка открытия файла растровой подложки") + path));

    BgndGrid.DeleteFile(first);
    EXPECT_EQ(BgndGrid.FileCount(), 1);
    // DeleteFile has already changed the list in memory; loading again shows that the row is gone
    // from the server too.
    BgndGrid.LoadFiles();
    EXPECT_EQ(BgndGrid.FileCount(), 1);
    BgndGrid.DeleteAllFiles();
    BgndGrid.LoadFiles();
    EXPECT_EQ(BgndGrid.FileCount(), 0);
}

TEST_F(RasterUnderlayTest, DefaultsKeptAndTakenBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    BgndGrid.LoadFromBase();
    BgndGrid.SetParams(10, 20, 2, 2, 300, 300, true, true, true, 0);
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("a.bmp")), 0, 0, 0, 0, 1.0, true));
    // TArg::Ref needs a variable to refer to; the test does not look at its value.
    int none = 0;
    // What the settings dialog does with its buttons: keep as the defaults, then take them back.
    Dm->SConnection1->Call(QStringLiteral("UserBgnd"), {1});
    // The files have their own modes: 4 keeps them as 1 keeps the grid, and 5 takes them back as 2
    // does.
    Dm->SConnection1->Call(QStringLiteral("UserBgndFiles"), {TArg::Ref(none), 4});
    // Overwrites the grid and drops the file, so that the 10 and 300 found at the end can come
    // only from the kept defaults.
    BgndGrid.SetParams(99, 99, 9, 9, 9, 9, false, false, false, 5);
    BgndGrid.DeleteAllFiles();
    Dm->SConnection1->Call(QStringLiteral("UserBgnd"), {2});
    Dm->SConnection1->Call(QStringLiteral("UserBgndFiles"), {TArg::Ref(none), 5});
    // The two calls went past BgndGrid, which holds the 99s until it loads again.
    BgndGrid.LoadFromBase();
    EXPECT_EQ(BgndGrid.dX, 10);
    EXPECT_EQ(BgndGrid.Width, 300);
    ASSERT_EQ(BgndGrid.FileCount(), 1);
    EXPECT_TRUE(BgndGrid.Files[0].FilePath.endsWith(QStringLiteral("a.bmp")));
}

// Tries the same storage from three sides: a stranger, a read-only user, and the owner after being
// made read-only.
TEST_F(RasterUnderlayTest, RefusedWritesAreReportedAndNotKept)
{
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    BgndGrid.LoadFromBase();
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("mine.bmp")), 0, 0, 0, 0, 1.0, true));
    const int mine = BgndGrid.Files[0].Id;

    // Another user neither sees nor reaches the file.
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("petrov")));
    BgndGrid = TBgndGrid();
    BgndGrid.LoadFromBase();
    EXPECT_EQ(BgndGrid.FileCount(), 0);
    // A copy, because the call takes the id by reference and mine is const.
    int id = mine;
    // Goes straight to the server with a known id, since the grid's own list is empty here; the
    // refusal has to be the server's.
    EXPECT_THROW(Dm->SConnection1->Call(QStringLiteral("UserBgndFiles"), {TArg::Ref(id), 3}), ERemoteError);

    // A read-only session reads its grid, but adds, edits and deletes nothing.
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("reader"), 10));
    BgndGrid = TBgndGrid();
    BgndGrid.LoadFromBase();
    // This user has stored no grid, so 1000 is the width a grid starts with.
    EXPECT_EQ(BgndGrid.Width, 1000);
    // A refused add throws, while a refused save or edit returns false and writes to the log.
    // Callers have to handle both ways.
    EXPECT_THROW(BgndGrid.AddFile(fDir.filePath(QStringLiteral("x.bmp")), 0, 0, 0, 0, 1.0, true), ERemoteError);
    EXPECT_EQ(BgndGrid.FileCount(), 0);
    // Set directly in the object, so that SaveToBase has an unsaved change to be refused.
    BgndGrid.dX = 777;
    EXPECT_FALSE(BgndGrid.SaveToBase());
    EXPECT_TRUE(Logged(QStringLiteral("Ошибка записи параметров растровой подложки!")));
    BgndGrid.LoadFromBase();
    EXPECT_EQ(BgndGrid.dX, 0);

    // The owner's file, edited while the server refuses the row, keeps its values.
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    BgndGrid = TBgndGrid();
    BgndGrid.LoadFromBase();
    ASSERT_EQ(BgndGrid.FileCount(), 1);
    // The list is loaded before this and the session opened again after it, so the edit below has
    // a file to work on but no right to write it.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE users SET ReadOnly = 1 WHERE Id = 17")));
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov"), 10));
    EXPECT_FALSE(BgndGrid.EditFile(mine, fDir.filePath(QStringLiteral("other.jpg")), 1, 1, 5, 5, 2.0, false));
    EXPECT_TRUE(Logged(QStringLiteral("Ошибка редактирования файла растровой подложки в базе!")));
    // The grid was not loaded again, so this checks that the entry in memory was left alone when
    // the write failed.
    EXPECT_TRUE(BgndGrid.Files[0].FilePath.endsWith(QStringLiteral("mine.bmp")));
    EXPECT_EQ(BgndGrid.Files[0].FileCol, 0);
    EXPECT_TRUE(BgndGrid.Files[0].IsVisible);
}

TEST_F(RasterUnderlayTest, AssignmentWindowShowsTheCellsAndHidesARange)
{
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    BgndGrid.LoadFromBase();
    BgndGrid.SetParams(0, 0, 7, 12, 100, 100, true, true, true, 0);
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("a.bmp")), 1, 2, 3, 4, 0.5, true));
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("b.bmp")), 4, 9, 0, 0, 1.0, true));
    // Column 20 lies outside the grid's seven columns.
    ASSERT_TRUE(BgndGrid.AddFile(fDir.filePath(QStringLiteral("far.bmp")), 20, 0, 0, 0, 1.0, true));

    TRastrFilesGrid w;
    w.show();
    // The smaller side has 7 cells: squares of 75 pixels.
    EXPECT_EQ(w.DefColW, 75);
    ASSERT_EQ(w.GridFiles.size(), 12);
    // GridFiles is indexed by row, then column: the file added at column 1, row 2 is
    // GridFiles[2][1].
    ASSERT_EQ(w.GridFiles[0].size(), 7);
    EXPECT_EQ(w.GridFiles[2][1].Cap, fDir.filePath(QStringLiteral("a.bmp")));
    EXPECT_EQ(w.GridFiles[2][1].Xo, 3);
    EXPECT_TRUE(w.GridFiles[2][1].CShape.Hint.startsWith(QStringLiteral("Файл: ")));
    EXPECT_EQ(w.RangeLabel->text(), QStringLiteral("Диапазон: [1,1] - [12,7]"));
    // The file of a cell outside the grid is not on the board but stays in the list.
    EXPECT_EQ(BgndGrid.FileCount(), 3);

    // Ctrl with the left button sets the range's start, with the right one its end only.
    w.CellMouseDown(1, 2, Qt::LeftButton, Qt::ControlModifier);
    w.CellMouseDown(3, 5, Qt::RightButton, Qt::ControlModifier);
    // Mouse cells are column and row from 0; the label shows row and column from 1. So (1, 2) and
    // (3, 5) read as [3,2] and [6,4].
    EXPECT_EQ(w.RangeLabel->text(), QStringLiteral("Диапазон: [3,2] - [6,4]"));
    w.RangeVisible(false);
    EXPECT_FALSE(w.GridFiles[2][1].Vis);
    EXPECT_TRUE(w.GridFiles[9][4].Vis) << "outside the range";
    w.hide();

    // Read from the server again, so the hidden state must have been stored and not only shown in
    // the window.
    BgndGrid.LoadFiles();
    ASSERT_EQ(BgndGrid.FileCount(), 3);
    EXPECT_FALSE(BgndGrid.Files[0].IsVisible);
    EXPECT_TRUE(BgndGrid.Files[1].IsVisible);
}

TEST_F(RasterUnderlayTest, MenuAddsEditsAndDeletesTheFileOfTheCell)
{
    ASSERT_NO_FATAL_FAILURE(OpenDmSession(fServer, QStringLiteral("ivanov")));
    SetUpSchemWindowWorld(fDir.path(), 17, 5000);
    // Its destructor runs on every way out, including the early return of a failed ASSERT. It is
    // declared before the form, so the form is destroyed first, while its world still stands.
    struct TAfter
    {
        ~TAfter() { TearDownSchemWindowWorld(); }
    } after;
    auto form = std::make_unique<TSchemForm>();
    form->resize(600, 400);
    form->show();
    BgndGrid.LoadFromBase();
    BgndGrid.SetParams(0, 0, 3, 3, 500, 500, true, true, true, 0);
    // A real picture is needed here, because ImgWidth is checked against its 50 pixels.
    const QString path = TestBmp::WriteFile(
        fDir, QStringLiteral("sheet.bmp"), TestBmp::Rgb24(50, 40, [](int, int) { return QColor(Qt::gray); }));
    TDialogRecorder boxes;
    const auto fill = [&](const QString& file, const QString& x, const QString& scale) {
        boxes.OnModal = [=](QDialog& d) {
            // The cast takes for granted that the dialog is the edit form, so the handler is
            // removed before the delete questions are asked.
            auto& dlg = static_cast<TEditFileForm&>(d);
            dlg.PathFileEd->setText(file);
            dlg.FileXEd->setText(x);
            dlg.FileScaleEd->setText(scale);
            dlg.OkBtnClick();
        };
    };

    // A right press in the underlay editing names the cell (1, 2) under it: no file there.
    RasterUnderlayPress(*form, false, 550 - form->HorzPos(), 1100 - form->VertPos());
    form->RastrBgndPopMenu->hide();
    // With cells of 500, x 550 falls in column 1 (500 to 999) and y 1100 in row 2 (1000 to 1499).
    EXPECT_EQ(BgndGrid.MenuCol, 1);
    EXPECT_EQ(BgndGrid.MenuRow, 2);
    // The tag is -1 with no file under the press and 0 once Files[0] lies there.
    EXPECT_EQ(form->RastrBgndPopMenu->property("tag").toInt(), -1);
    fill(path, QStringLiteral("7"), QStringLiteral("2"));
    // Calls the menu item's handler directly; the new file goes to the cell the press left in
    // MenuCol and MenuRow.
    form->AddRastrItemClick();
    ASSERT_EQ(BgndGrid.FileCount(), 1);
    EXPECT_EQ(BgndGrid.Files[0].FileCol, 1);
    EXPECT_EQ(BgndGrid.Files[0].FileRow, 2);
    EXPECT_EQ(BgndGrid.Files[0].Xo, 7);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 2.0);
    EXPECT_EQ(BgndGrid.Files[0].ImgWidth, 50);

    // The same cell again: taken, the dialog says so and is cancelled.
    fill(path, QStringLiteral("0"), QStringLiteral("1"));
    // OK answers the message about the taken cell; Reject then closes the edit dialog, which stays
    // open after it.
    boxes.Script = {TDialogAnswer::OK(), TDialogAnswer::Reject()};
    form->AddRastrItemClick();
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("В ячейке уже присутствует файл!")));
    EXPECT_EQ(BgndGrid.FileCount(), 1);
    // A dialog closed with no file adds nothing and says so.
    boxes.OnModal = [](QDialog& d) { d.accept(); };
    // Moves to the free cell (0, 2), so that the missing path is what gets reported and not a
    // taken cell.
    BgndGrid.MenuCol = 0;
    form->AddRastrItemClick();
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Файл не добавлен! Не указано место расположения файла!")));
    EXPECT_EQ(BgndGrid.FileCount(), 1);

    // Now the press finds the file; the edit writes its new scale.
    RasterUnderlayPress(*form, false, 550 - form->HorzPos(), 1100 - form->VertPos());
    form->RastrBgndPopMenu->hide();
    EXPECT_EQ(form->RastrBgndPopMenu->property("tag").toInt(), 0);
    // The scale is typed with a decimal comma and must be read as 0.5.
    fill(path, QStringLiteral("-3"), QStringLiteral("0,5"));
    form->EditRastrItemClick();
    BgndGrid.LoadFiles();
    ASSERT_EQ(BgndGrid.FileCount(), 1);
    EXPECT_EQ(BgndGrid.Files[0].Xo, -3);
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 0.5);

    // Deleting asks first; "No" keeps the file, "Yes" deletes it.
    boxes.OnModal = nullptr;
    boxes.Script = {TDialogAnswer::No()};
    form->DelRastrItemClick();
    EXPECT_EQ(BgndGrid.FileCount(), 1);
    boxes.Script = {TDialogAnswer::Yes()};
    form->DelRastrItemClick();
    EXPECT_EQ(BgndGrid.FileCount(), 0);
    BgndGrid.LoadFiles();
    EXPECT_EQ(BgndGrid.FileCount(), 0);

    // In a read-only session the menu's commands are off.
    EXPECT_TRUE(form->AddRastrItem->isEnabled());
    ReadOnlyMode = true;
    RasterUnderlayPress(*form, false, 10, 10);
    form->RastrBgndPopMenu->hide();
    // The press has already set the state of the menu's items, so the flag can be put back before
    // they are checked.
    ReadOnlyMode = false;
    EXPECT_FALSE(form->AddRastrItem->isEnabled());
    EXPECT_FALSE(form->EditRastrItem->isEnabled());
    EXPECT_FALSE(form->DelRastrItem->isEnabled());
    // Destroyed by hand while the dialog recorder, declared after the form, still exists.
    form.reset();
}

} // namespace
