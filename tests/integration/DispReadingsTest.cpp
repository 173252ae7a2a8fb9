// The dispatch readings windows of CTPs and consumers in the whole client on the demo town.
// Their commands stay off; the windows are reached through the commands' own rows. A contour
// tree of our own with readings on one day: nested contours with and without readings, a device
// that reads zeros, one contour whose dispatch link fails while the others fill, the marks of
// objects selected on the scheme, sorting, the feeding contour of a CTP and the spreadsheet.

#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "accidents/DispReadingsForm.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/KontursForm.h"
#include "shell/MainCForm.h"
#include "shell/MainCommands.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace ui_test;

namespace {

// The expectations compare std::string, so the narrow UTF-8 literals match directly and a failed
// check prints readable Cyrillic.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The hour matters as well as the day: the hourly cases of the last test expect a value at 11 and
// nothing at 12. Window() sets the picker to the same date.
const QString kDay = QStringLiteral("2026-03-10 11:00:00");

class DispReadingsTest : public TDemoClientTest
{
protected:
    // ParamSet is global and the tests write its aggregation, so the copy taken when the fixture
    // was constructed goes back before the base class tears the client down.
    void TearDown() override
    {
        ParamSet = fKept;
        TDemoClientTest::TearDown();
    }

    // An empty result gives 0, because value(0) of an empty list is an empty string and its
    // toInt() is 0. A count of 0 and no row at all therefore look the same here.
    int Number(const QString& sql) const { return fServer.SqlRows(sql).value(0).toInt(); }

    // Needs fModel, so Open() must have set it first. Parent 0 makes a root contour. The caption
    // is pasted between quotes in the SQL and must not contain an apostrophe. The new Id is read
    // back as the largest in the table, which relies on Ids growing with each insert.
    int NewKontur(int parent, const QString& caption)
    {
        EXPECT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption) VALUES (%1, %2, '%3')")
                                    .arg(fModel)
                                    .arg(parent)
                                    .arg(caption)));
        return Number(QStringLiteral("SELECT max(Id) FROM konturs"));
    }

    // The first n objects of the type (without readings so far), moved into the contour, each with
    // a device that read `values` (the first value, the rest +1 each) on the test day.
    QList<int> Devices(int tip, int kontur, int n, double first, bool zeros = false)
    {
        // Objects taken by earlier calls are left out, so several calls in one test get different
        // objects, in order of Id. The "0" keeps the NOT IN list from being empty on the first
        // call. The result is shorter than n if too few objects of the type remain.
        const QStringList ids = fServer.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND "
                                                               "Tip = %2 AND Id NOT IN (%3) ORDER BY Id LIMIT %4")
                                                    .arg(fModel)
                                                    .arg(tip)
                                                    .arg(fUsed.isEmpty() ? QStringLiteral("0") : fUsed.join(','))
                                                    .arg(n));
        QList<int> r;
        for (const QString& id : ids) {
            fUsed << id;
            r << id.toInt();
            // The Id is already in r at this point, hence the -1: with first = 30 and n = 2 the
            // values are 30 and 31.
            const double v = zeros ? 0 : first + r.size() - 1;
            // The Muid 'T-<Id>' is the link between the object and its readings; the insert below
            // and the tests' own SQL build the same text.
            EXPECT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdKontur = %1, Muid = 'T-%2' WHERE Id = %2")
                                        .arg(kontur)
                                        .arg(id)));
            // Five reading columns get the same number, so a test can look at any one of them. The
            // first arg() call fills %1 and %2 together and the next one replaces each %3.
            EXPECT_TRUE(fServer.Sql(QStringLiteral("INSERT OR REPLACE INTO disp_values (Muid, Moment, p_Otop_pod, "
                                                   "p_Otop_obr, t_Otop_pod, g_Otop_pod, T_voz) VALUES ('T-%1', '%2', "
                                                   "%3, %3, %3, %3, %3)")
                                        .arg(id, kDay)
                                        .arg(v)));
        }
        return r;
    }

    // The client, the readings of the test day, contours A > B > C and A > D (D without readings).
    TMainCForm* Open()
    {
        // The order matters: the network is switched first, then ActiveObjectId is read into
        // fModel, and then the contours are made in that model. Read earlier, fModel could name
        // another network, and the contours and devices would land there. A null result means the
        // client did not open; callers assert on it.
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        // The heating network, where the houses are drawn and can be selected.
        f->NetworksCB->setCurrentIndex(1);
        f->NetworksCBChange();
        fModel = ActiveObjectId;
        A = NewKontur(0, QStringLiteral("Контур А"));
        B = NewKontur(A, QStringLiteral("Контур Б"));
        C = NewKontur(B, QStringLiteral("Контур В"));
        D = NewKontur(A, QStringLiteral("Контур Г"));
        // The windows fill from this global contour: A alone, or A with everything under it when
        // nested contours are asked for.
        ActiveKontur = {A, QStringLiteral("Контур А")};
        // Set before a window is shown, because the window takes the aggregation on showing. It
        // reports this setting as Agregat 2, one more than the value here.
        ParamSet.Disp.Agr = 1; // daily
        return f;
    }

    // The window of the command, through its own row as the command opens it; shown.
    TDispReadingsForm* Window(TMainCForm* f, const char* command)
    {
        const TCommandRow* row = FindMainCommand(QString::fromLatin1(command));
        EXPECT_TRUE(row);
        // The command has to be off in the client, so the test makes the window through the
        // factory with the class named in the command's row instead of triggering the action.
        EXPECT_FALSE(f->Action(QString::fromLatin1(command))->isEnabled()) << "switched off";
        auto* w = qobject_cast<TDispReadingsForm*>(
            Service<IMainWindowFactory>().CreateWindow(QString::fromLatin1(row->Window), f));
        if (!w)
            return nullptr;
        // Makes the form a window of its own instead of a child drawn inside the client. Changing
        // window flags hides a widget in Qt, so show() has to come after it.
        w->setWindowFlag(Qt::Window);
        w->show();
        // The day of kDay, so the first refill finds the rows written by Devices().
        w->CTPDatePic->setDate(QDate(2026, 3, 10));
        return w;
    }

    // Object rows: column 0 (contour headings as "# caption"), with the mark.
    static QStringList Rows(const TDispReadingsForm* w, int col = 0)
    {
        QStringList r;
        for (int i = 0; i < w->Grid->RowCount(); ++i) {
            const QString id = w->Grid->Cells(w->IdCol(), i);
            // A grid without data still holds one blank row. Skipping it makes the result an empty
            // list, which is how the tests recognise that nothing was found.
            if (id.isEmpty() && w->Grid->Cells(0, i).isEmpty())
                continue;
            r << (id.isEmpty() ? QStringLiteral("# ") + w->Grid->Cells(0, i) : w->Grid->Cells(col, i));
        }
        return r;
    }

    // Initialised with the fixture object, before the test body can change the settings.
    TParamSet fKept = ParamSet;
    // The model that the contours and devices are written to; 0 until Open() has run.
    int fModel = 0;
    int A = 0, B = 0, C = 0, D = 0;
    // Ids as text in the order they were taken. Devices() excludes them from later picks, and a
    // test can address the second object as fUsed[1].
    QStringList fUsed;
};

// The phases share one window, and the check boxes, date and selection carry over from one to the
// next. A phase moved or added must set the boxes it depends on.
TEST_F(DispReadingsTest, ConsumersOfNestedContoursWithEmptyAndZeroRows)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    // The tree for the cases below: A holds 10, 11 and a zero device, B holds 20, C holds 30 and
    // 31, and D has nothing.
    const QList<int> a = Devices(1, A, 2, 10);
    const QList<int> zero = Devices(1, A, 1, 0, true);
    const QList<int> b = Devices(1, B, 1, 20);
    const QList<int> c = Devices(1, C, 2, 30);
    // Readings of another day are not averaged in.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO disp_values (Muid, Moment, p_Otop_pod) VALUES ('T-%1', "
                                           "'2026-03-11 11:00:00', 500)")
                                .arg(a[0])));
    TDispReadingsForm* w = Window(f, "acPotrDisp");
    ASSERT_TRUE(w);
    // A failed ASSERT returns from the test at once; the guard closes the window on that path too.
    const auto close = qScopeGuard([w] { w->close(); });
    EXPECT_EQ(S(w->windowTitle()), "Ведомир - Исходные данные - Потребители - показания приборов");
    EXPECT_EQ(S(w->CTPDatePic->displayFormat()), "dd_MM_yyyy");
    EXPECT_EQ(w->Agregat, 2);

    // The active contour alone.
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_EQ(S(w->sDate), "10_03_2026");
    // Two devices with readings and the one with zeros. Without nested contours there is no
    // heading row, so the objects start at grid row 0.
    ASSERT_EQ(Rows(w).size(), 3) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_EQ(S(w->Grid->Cells(2, 0)), "Ср. суточное");
    // The 500 read on 11 March is left out; averaged in, it would give (10 + 500) / 2 = 255.
    EXPECT_EQ(S(w->Grid->Cells(3, 0)), "10");
    EXPECT_EQ(S(w->Grid->Cells(1, 0)), "Контур А");
    EXPECT_EQ(S(w->StatusPanels[2]->text()), "Выделено: 0");

    // "nested" brings in the contours below the active one, each under a heading; "empty" adds
    // headings for contours without readings, here D; "zeros" drops the devices that read zeros.
    // With all three set, the "0" under A goes and "# Контур Г" appears at the end.
    struct
    {
        bool nested, empty, zeros;
        QStringList rows; // contour headings as "# caption", objects by their heating supply head
    } cases[] = {
        {true, false, false, {"# Контур А", "10", "11", "0", "# Контур Б", "20", "# Контур В", "30", "31"}},
        {true, true, false,
            {"# Контур А", "10", "11", "0", "# Контур Б", "20", "# Контур В", "30", "31", "# Контур Г"}},
        {true, true, true, {"# Контур А", "10", "11", "# Контур Б", "20", "# Контур В", "30", "31", "# Контур Г"}},
        {false, false, true, {"10", "11"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(S(k.rows.join(' ')));
        w->NestedCB->setChecked(k.nested);
        w->EmptyCB->setChecked(k.empty);
        w->ZerosCB->setChecked(k.zeros);
        ASSERT_TRUE(Click(FindButton(w, "Обновить")));
        EXPECT_EQ(S(Rows(w, 3).join(' ')), S(k.rows.join(' ')));
        EXPECT_EQ(w->SortBtns[0]->isEnabled(), !k.nested) << "sorting only without nested contours";
    }
    EXPECT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join('|'));

    // The spreadsheet in either format: contour headings bold, large and shaded, the readings as text.
    w->NestedCB->setChecked(true);
    w->EmptyCB->setChecked(true);
    w->ZerosCB->setChecked(false);
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    for (const char* kind : {"xlsx", "xls"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("potr.") + QLatin1String(kind));
        // The path is passed straight in, so no file dialog has to be answered here.
        ASSERT_TRUE(w->ExportTo(path));
        const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QLatin1String(kind));
        // With no outside reader for this format its content stays unchecked, and the loop goes on
        // to the other one.
        if (!sheet)
            continue;
        ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
        // One caption row, four contour headings (A, B, C and the empty D) and six objects: 1 + 4
        // + 6 = 11.
        EXPECT_EQ(sheet->RowCount(), 11);
        EXPECT_EQ(S(sheet->Cell(0, 7).value(QStringLiteral("v")).toString()), "Температура - отопление на входе(°С):");
        // Sheet rows count from 0 and row 0 holds the captions, so row 1 is the heading of A and
        // row 2 its first object.
        const QJsonObject heading = sheet->Cell(1, 0);
        EXPECT_EQ(S(heading.value(QStringLiteral("v")).toString()), "Контур А");
        EXPECT_TRUE(heading.value(QStringLiteral("bold")).toBool());
        EXPECT_EQ(heading.value(QStringLiteral("size")).toDouble(), 14);
        EXPECT_FALSE(heading.value(QStringLiteral("fill")).isNull());
        EXPECT_EQ(S(sheet->Cell(2, 3).value(QStringLiteral("v")).toString()), "10");
        // Type "s" is a string cell: the reading is written as text, not as a number.
        EXPECT_EQ(S(sheet->Cell(2, 3).value(QStringLiteral("t")).toString()), "s");
        EXPECT_FALSE(sheet->Cell(2, 0).value(QStringLiteral("bold")).toBool());
    }

    // A consumer selected on the scheme is marked; with the toggle down only it stays.
    w->EmptyCB->setChecked(false);
    w->NestedCB->setChecked(true);
    w->ZerosCB->setChecked(false);
    // The lookup goes by database Id among the consumers on the scheme, which is why Open()
    // switches to the network where they are drawn.
    TSchemObject* selected = SchemArrayFind(obPotr, b[0]);
    ASSERT_TRUE(selected);
    selected->SetIsSelected(true);
    ASSERT_TRUE(selected->IsSelected());
    ASSERT_TRUE(Click(FindButton(w, "Выделенные")));
    // Headings of A and C stay although the selection filter removed their rows: these contours do
    // have readings. D has none, and with EmptyCB off it gets no heading.
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "# Контур А # Контур Б 20 # Контур В");
    EXPECT_EQ(S(w->StatusPanels[2]->text()), "Выделено: 1");
    SaveArtefact(Picture(w), QStringLiteral("disp-consumers.png"));
    selected->SetIsSelected(false);
    ASSERT_TRUE(Click(FindButton(w, "Выделенные")));
    EXPECT_EQ(S(w->StatusPanels[2]->text()), "Выделено: 0");
    w->SelectedOnlyBtn->setChecked(true);
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "# Контур А # Контур Б # Контур В") << "nothing selected: no object rows";
    EXPECT_EQ(S(w->StatusPanels[2]->text()), "Выделено: 0");
    w->SelectedOnlyBtn->setChecked(false);
    // A day without readings: the one empty row, nothing to write or print.
    w->NestedCB->setChecked(false);
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    // Earlier messages are dropped so that the comparison below sees just the one raised by
    // printing.
    fClient.Boxes.Texts.clear();
    w->CTPDatePic->setDate(QDate(2026, 3, 9));
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_TRUE(Rows(w).isEmpty());
    EXPECT_FALSE(w->ExcelBtn->isEnabled());
    // The handler is called directly, so its own check for data is tested apart from the state of
    // any button.
    w->PrintBtnClick();
    EXPECT_EQ(S(fClient.Boxes.Texts.join('|')), "Отсутствуют данные для печати");
    (void)zero;
    (void)c;
}

// The status bar's "row/count" follows the current row, moved by a click or by the arrows.
TEST_F(DispReadingsTest, TheRowInTheStatusFollowsTheArrowKeys)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    Devices(1, A, 3, 10);
    TDispReadingsForm* w = Window(f, "acPotrDisp");
    ASSERT_TRUE(w);
    const auto close = qScopeGuard([w] { w->close(); });
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    ASSERT_EQ(w->Grid->RowCount(), 3);
    // Mouse events of a Qt item view are handled by its viewport, so the click goes there. The
    // keys below go to the view itself.
    QTest::mouseClick(w->Grid->Grid->viewport(), Qt::LeftButton, {}, w->Grid->CellRect(3, 0).center());
    EXPECT_EQ(S(w->StatusPanels[0]->text()), "1/3");
    w->Grid->Grid->setFocus();
    QTest::keyClick(w->Grid->Grid, Qt::Key_Down);
    EXPECT_EQ(S(w->StatusPanels[0]->text()), "2/3");
    QTest::keyClick(w->Grid->Grid, Qt::Key_Down);
    EXPECT_EQ(S(w->StatusPanels[0]->text()), "3/3");
    QTest::keyClick(w->Grid->Grid, Qt::Key_Up);
    EXPECT_EQ(S(w->StatusPanels[0]->text()), "2/3");
}

// The failing contour B lies between A and C in the tree. The test shows that its failure stops
// neither its parent nor its own child C from filling.
TEST_F(DispReadingsTest, OneContourFailingWhileTheOthersFill)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    Devices(1, A, 1, 10);
    Devices(1, B, 1, 20);
    Devices(1, C, 1, 30);
    TDispReadingsForm* w = Window(f, "acPotrDisp");
    ASSERT_TRUE(w);
    const auto close = qScopeGuard([w] { w->close(); });
    w->NestedCB->setChecked(true);
    // Each kind of fault is matched with the text the user sees. The texts are joined with '|', so
    // equality also proves that exactly one box appeared per refill.
    const struct
    {
        int kind;
        const char* message;
    } faults[] = {{1, "Ошибка выполнения запроса на интеграционной шине"}, {2, "Не удается подключиться к Веб Сервису"},
        {3, "Ошибка обработки данных \"Ведомир\""}};
    for (const auto& k : faults) {
        SCOPED_TRACE(k.kind);
        // The server is told which contour fails and how. The fault stays until the hook is called
        // again, hence the call with kind 0 after the loop.
        fServer.Hook(QStringLiteral("Test_DispFault"), {B, k.kind});
        fClient.Boxes.Texts.clear();
        ASSERT_TRUE(Click(FindButton(w, "Обновить")));
        EXPECT_EQ(S(fClient.Boxes.Texts.join('|')), k.message);
        // B vanishes as a whole, heading included, while 10 and 30 stay in their places.
        EXPECT_EQ(S(Rows(w, 3).join(' ')), "# Контур А 10 # Контур В 30");
    }
    fServer.Hook(QStringLiteral("Test_DispFault"), {B, 0});
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_TRUE(fClient.Boxes.Texts.isEmpty());
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "# Контур А 10 # Контур Б 20 # Контур В 30");
}

TEST_F(DispReadingsTest, SortingSurvivesARefillAndCtrlHSearches)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    Devices(1, A, 3, 10);
    // The middle one's reading is the largest.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE disp_values SET p_Otop_pod = 99 WHERE Muid = 'T-%1'").arg(fUsed[1])));
    TDispReadingsForm* w = Window(f, "acPotrDisp");
    ASSERT_TRUE(w);
    const auto close = qScopeGuard([w] { w->close(); });
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "10 99 12");
    // The button's index is the column number: 3 is the column where the value was just changed.
    ASSERT_TRUE(Click(w->SortBtns[3]));
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "10 12 99");
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_EQ(S(Rows(w, 3).join(' ')), "10 12 99") << "the order kept by the refill";
    // Column 2 holds the same text in each row, so this checks that equal sort keys lose no rows
    // on a refill.
    ASSERT_TRUE(Click(w->SortBtns[2]));
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    EXPECT_EQ(Rows(w, 2), QStringList(3, QStringLiteral("Ср. суточное")));

    QTest::keyClick(w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(w->SearchFrame->isVisible());
}

// As a child window of the frame, minimised and restored: the date the user picked stays.
TEST_F(DispReadingsTest, ARestoredWindowKeepsThePickedDate)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    for (const char* command : {"acPotrDisp", "acCTPDisp"}) {
        SCOPED_TRACE(command);
        const TCommandRow* row = FindMainCommand(QString::fromLatin1(command));
        ASSERT_TRUE(row);
        auto* w = qobject_cast<TDispReadingsForm*>(
            Service<IMainWindowFactory>().CreateWindow(QString::fromLatin1(row->Window), f));
        ASSERT_TRUE(w);
        QMdiSubWindow* frame = f->MdiArea->addSubWindow(w);
        // The subwindow owns the form placed in it, so deleting the frame removes both before the
        // next command's pass.
        const auto close = qScopeGuard([frame] { delete frame; });
        frame->show();
        // The year a step back with the keys, the picker's latest date being yesterday.
        const QDate picked = w->CTPDatePic->date().addYears(-1);
        w->CTPDatePic->setFocus();
        // End puts the cursor into the last section of the date, the year, and Down takes one off
        // it.
        QTest::keyClick(w->CTPDatePic, Qt::Key_End);
        QTest::keyClick(w->CTPDatePic, Qt::Key_Down);
        // Without this check a key press that did nothing would leave the default date, and the
        // comparison after restoring would prove nothing.
        ASSERT_EQ(w->CTPDatePic->date(), picked);
        ASSERT_TRUE(MinimiseAndRestore(w));
        EXPECT_EQ(w->CTPDatePic->date(), picked);
    }
}

TEST_F(DispReadingsTest, CtpFeedingContourByDoubleClickAndTheSpreadsheet)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    // Objects of type 72 are the ones this window lists; they read 40, 41 and 42.
    const QList<int> ctps = Devices(72, A, 3, 40);
    ASSERT_EQ(ctps.size(), 3);
    // The column of the feeding contour shows for read access; it is taken at the window's making.
    fServer.SetAccess(1, QStringLiteral("Dat_CTP_Kontur"), 1);
    // Brings the right just set on the server into the client. It has to come before the window is
    // made, or the column would follow the old right.
    LoadAccessRules();
    TDispReadingsForm* w = Window(f, "acCTPDisp");
    ASSERT_TRUE(w);
    const auto close = qScopeGuard([w] { w->close(); });
    EXPECT_EQ(S(w->windowTitle()), "Ведомир - Исходные данные - ЦТП - показания приборов");
    EXPECT_FALSE(w->NestedCB->isVisible());
    EXPECT_TRUE(w->SortBtns.isEmpty());
    ASSERT_TRUE(Click(FindButton(w, "Обновить")));
    ASSERT_EQ(Rows(w).size(), 3);
    EXPECT_EQ(S(w->Grid->Cells(0, 0)),
        S(fServer.SqlRows(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(ctps[0])).value(0)));
    EXPECT_EQ(S(w->Grid->Cells(13, 0)), "40") << "the outdoor temperature";
    EXPECT_EQ(S(w->Grid->Cells(1, 0)), "");
    SaveArtefact(Picture(w), QStringLiteral("disp-ctp.png"));

    // Read access to the feeding contour: a double click on column 1 does nothing.
    const auto dblClick = [&](int row) {
        w->Grid->SetRow(row);
        w->Grid->SetCol(1);
        const QRect cell = w->Grid->CellRect(1, row);
        QTest::mouseDClick(w->Grid->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    int pickers = 0;
    // Runs for a modal dialog in place of the user: the contour picker gets contour C and is
    // confirmed, other dialogs are passed over.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* picker = qobject_cast<TKontursForm*>(&d);
        if (!picker)
            return;
        ++pickers;
        picker->KontTree->setCurrentItem(picker->ItemOf(C));
        picker->SelectBtnClick();
    };
    // The handler refers to the local counter, so it must be detached before the test's variables
    // go away, also after a failed ASSERT.
    const auto restore = qScopeGuard([&] { fClient.Boxes.OnModal = nullptr; });
    dblClick(0);
    EXPECT_EQ(pickers, 0);
    fServer.SetAccess(1, QStringLiteral("Dat_CTP_Kontur"), 2);
    LoadAccessRules();
    // The picking is tested if the client really received full access; otherwise this block is
    // skipped and the test goes on to printing.
    if (GetAccess(QStringLiteral("Dat_CTP_Kontur")) == 2) {
        dblClick(0);
        EXPECT_EQ(pickers, 1);
        EXPECT_EQ(S(w->Grid->Cells(1, 0)), "Контур В");
        EXPECT_EQ(Number(QStringLiteral("SELECT IdKontur FROM ctp_kontur_istok WHERE Id = %1").arg(ctps[0])), C);
        // The refill replaces what the pick wrote into the cell, so the next check reads the name
        // as it comes back from the server.
        ASSERT_TRUE(Click(FindButton(w, "Обновить")));
        EXPECT_EQ(S(w->Grid->Cells(1, 0)), "Контур В") << "kept by the server";
        // A second pick changes it (code 2).
        fClient.Boxes.OnModal = [&](QDialog& d) {
            // Same as the first handler, but it picks B and counts nothing; the stored row has to
            // change from C to B.
            if (auto* picker = qobject_cast<TKontursForm*>(&d)) {
                picker->KontTree->setCurrentItem(picker->ItemOf(B));
                picker->SelectBtnClick();
            }
        };
        dblClick(0);
        EXPECT_EQ(Number(QStringLiteral("SELECT IdKontur FROM ctp_kontur_istok WHERE Id = %1").arg(ctps[0])), B);
    }

    // The hidden print previews the grid as it stands.
    w->PrintBtnClick();
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(S(PreviewForm->windowTitle()), "Исходные данные - ЦТП");
    delete PreviewForm;

    // Three object rows go to sheet rows 2, 3 and 4 under the captions.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ctp.xlsx"));
    // The answer for the file dialog is queued before the click, because the dialog opens inside
    // it.
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, "Excel")));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    // Skipping is left until here, so the checks above have run even where no reader is installed.
    if (!sheet)
        GTEST_SKIP() << "no reader of .xlsx";
    ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
    EXPECT_EQ(sheet->RowCount(), 4);
    EXPECT_EQ(S(sheet->Cell(0, 0).value(QStringLiteral("v")).toString()), "Наименование");
    EXPECT_EQ(S(sheet->Cell(0, 13).value(QStringLiteral("v")).toString()), "Температура наружного воздуха(°С):");
    EXPECT_TRUE(sheet->Cell(0, 0).value(QStringLiteral("bold")).toBool());
    EXPECT_EQ(S(sheet->Cell(3, 2).value(QStringLiteral("v")).toString()), "Ср. суточное");
    // Sheet row 3 is the third object, with the reading 40 + 2 = 42.
    EXPECT_EQ(S(sheet->Cell(3, 3).value(QStringLiteral("v")).toString()), "42");
}

TEST_F(DispReadingsTest, TheServerAveragesByThePeriodAndRefusesTheFeedingContourWithoutTheRight)
{
    TMainCForm* f = Open();
    ASSERT_TRUE(f);
    const QList<int> ctp = Devices(72, A, 1, 10);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO disp_values (Muid, Moment, p_Otop_pod) VALUES ('T-%1', "
                                           "'2026-03-10 15:00:00', 20), ('T-%1', '2026-03-25 01:00:00', 60)")
                                .arg(ctp[0])));
    // The readings are 10 at 11:00 and 20 at 15:00 on 10 March, and 60 on 25 March. The day gives
    // (10 + 20) / 2 = 15, the month and the year (10 + 20 + 60) / 3 = 30. The mean runs over
    // single readings: a mean of daily means would be (15 + 60) / 2 = 37.5.
    const struct
    {
        int agregat;
        const char* date;
        const char* value; // "" no row
    } cases[] = {{0, "10_03_2026 11", "10"}, {0, "10_03_2026 12", ""}, {2, "10_03_2026", "15"}, {3, "03_2026", "30"},
        {4, "2026", "30"}, {4, "2025", ""}};
    TDispReadingsForm* w = Window(f, "acCTPDisp");
    ASSERT_TRUE(w);
    const auto close = qScopeGuard([w] { w->close(); });
    for (const auto& k : cases) {
        SCOPED_TRACE(k.date);
        // The aggregation is taken from the setting at each showing.
        ParamSet.Disp.Agr = std::uint8_t(k.agregat == 0 ? 0 : k.agregat - 1);
        // The window is already visible, and show() alone would change nothing; hiding it first
        // makes it a new showing.
        w->hide();
        w->show();
        EXPECT_EQ(w->Agregat, k.agregat);
        // The text is parsed with the picker's own format, which follows the aggregation, so this
        // comes after showing. Parts absent from the format take their defaults: "03_2026" becomes
        // 1 March 2026.
        w->CTPDatePic->setDateTime(QDateTime::fromString(QString::fromLatin1(k.date), w->CTPDatePic->displayFormat()));
        ASSERT_TRUE(Click(FindButton(w, "Обновить")));
        EXPECT_EQ(S(w->sDate), k.date);
        // Where no reading falls into the period, the cell of the blank row is read and gives an
        // empty text.
        EXPECT_EQ(S(w->Grid->Cells(3, 0)), k.value);
    }
    // The server refuses the feeding contour without full access to it.
    fServer.SetAccess(1, QStringLiteral("Dat_CTP_Kontur"), 1);
    int model = ActiveObjectId;
    int kontur = B;
    // The call goes past the window straight to the server, so it is the server's own check of the
    // right that refuses. The client's rules need no reloading for this.
    EXPECT_THROW(RequireDataModule()->SConnection1->Call(
                     QStringLiteral("IstokCTP"), {QString::number(ctp[0]), TArg::Ref(model), TArg::Ref(kontur), 1}),
        EServerError);
    // The refusal must come before any write, so the table stays empty.
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM ctp_kontur_istok")), 0);
}

} // namespace
