// The demo town printed and exported the user's way: the print window opened by its command,
// printed to a PDF file (the printer of a machine without one) and into metafiles; the export
// window opened by its button, written in both DXF versions and read back by ezdxf and by our
// own reader.

#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "output/ExportSchemForm.h"
#include "output/PrintSchemForm.h"
#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/core/Rounding.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ParamSet.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using namespace ui_test;

// ezdxf's reading of an exported drawing (scripts/dxf_facts.py export), or the reading of its
// own group codes (raw); empty without ezdxf.
QJsonObject ExportFacts(const QString& path, const QString& command = QStringLiteral("export"))
{
    // The script is run through the Python that PythonWith returns. When it returns an empty path
    // the caller gets an empty object, which the export test takes as its cue to skip.
    const QString py = PythonWith(QStringLiteral("ezdxf"));
    if (py.isEmpty())
        return {};
    QProcess p;
    // VD_SOURCE_DIR has to be a macro holding a string literal, because it is joined to the
    // script's path at compile time.
    p.start(py, {QStringLiteral(VD_SOURCE_DIR "/scripts/dxf_facts.py"), command, path});
    // Waits up to two minutes. The exit code and both output streams are read only after this,
    // when the process has nothing more to write.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not a JSON object comes back as an empty object too, because a failed parse
    // gives a null document.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// ParamSet outlives a single test, so the print options are copied before a test and put back
// after it; a test may change any of them freely. The tests reach the print window through
// WithPrintWindow, which hands the open window to a callback. A failed ASSERT inside such a
// callback leaves only the callback, not the test, so results needed later are copied to variables
// of the test and checked again outside.
class SchemOutputTest : public TDemoClientTest
{
protected:
    // The options are copied before the directory is checked. A failed ASSERT returns from here at
    // once, and TearDown still runs, so it must already have a real copy to put back.
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fPrintOpt = ParamSet.PrintOpt;
        ASSERT_TRUE(fDir.isValid());
    }
    // The options go back before the base class takes the client down, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        ParamSet.PrintOpt = fPrintOpt;
        TDemoClientTest::TearDown();
    }
    // The shown client with the print area the whole scheme, on the printer or into files.
    TMainCForm* ShowForWholeSchemePrint(bool toFiles = false)
    {
        // The client pointer is passed on unchecked; each caller asserts it before use. The four
        // options below together select the area, so a test that wants another area has to change
        // them after this call.
        TMainCForm* f = ShowActiveClient();
        ParamSet.PrintOpt.PrintFile = toFiles;
        ParamSet.PrintOpt.PrintSel = false;
        ParamSet.PrintOpt.PrintCurrentKontur = false;
        ParamSet.PrintOpt.Schem = true;
        return f;
    }
    // The print window's command run with the window handled by use.
    void WithPrintWindow(TMainCForm* f, TDialogRecorder& rec, const std::function<void(TPrintSchemForm&)>& use)
    {
        // The callback runs from within Trigger, while the modal window is open. The handler holds
        // seen and use by reference, so it is good only for the length of this method; a further
        // call with the same recorder puts a new handler in its place.
        bool seen = false;
        rec.OnModal = [&](QDialog& d) {
            // Other dialogs, such as the questions the print window itself asks, fall through here
            // untouched. The flag is set before use runs, so use is not entered a second time for
            // the same window.
            if (auto* form = dynamic_cast<TPrintSchemForm*>(&d); form && !seen) {
                seen = true;
                use(*form);
            }
        };
        ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("acPrintSchem"))));
        EXPECT_TRUE(seen) << "the print window opened";
    }
    // The print window of the whole scheme, made large, handled by use.
    void WithLargePrintWindow(TDialogRecorder& rec, const std::function<void(TPrintSchemForm&)>& use)
    {
        TMainCForm* f = ShowForWholeSchemePrint();
        ASSERT_TRUE(f);
        // The short wait lets the event loop deliver the resize, so that the scroll bars have
        // their ranges for the new size before the callback sets or reads them.
        WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
            form.resize(900, 700);
            QTest::qWait(20);
            use(form);
        });
    }
    // The live position of every loaded object, to see that nothing moved.
    static std::vector<std::pair<float, float>> Positions()
    {
        // The list runs by kind and then by index, so comparing two lists also catches an object
        // added, removed or reordered. Kind 0 is left out and empty slots are skipped. The floats
        // are compared exactly: even the smallest shift counts as a move.
        std::vector<std::pair<float, float>> out;
        for (int k = 1; k < ObjTypeCount; ++k) {
            for (int i = 0; i < SchemArrayLength(TObjType(k)); ++i) {
                if (TSchemObject* o = SchemArrayObjectAt(TObjType(k), i))
                    out.emplace_back(o->Xo(), o->Yo());
            }
        }
        return out;
    }

    // The print options as they stood before the test, written back by TearDown.
    TPrintOpt fPrintOpt;
    // Removed with everything in it when the fixture goes, so pictures meant to be looked at
    // afterwards are copied to ArtefactsDir instead.
    QTemporaryDir fDir;
};

TEST_F(SchemOutputTest, TheDemoTownPrintsOnePdfPagePerSheetEachWithItsNumber)
{
    TMainCForm* f = ShowForWholeSchemePrint();
    ASSERT_TRUE(f);
    ParamSet.PrintOpt.BW = false;
    const auto before = Positions();
    // With no objects the comparisons of positions below would hold for nothing.
    ASSERT_FALSE(before.empty());
    const QString pdf = fDir.filePath(QStringLiteral("town.pdf"));
    TDialogRecorder rec;
    int cols = 0;
    int rows = 0;
    // The sheet numbers start at 1 and both ends count. Should the callback never run, 0 - 1 + 1
    // gives 0 sheets, and the checks below fail instead of passing by chance.
    int firstCol = 1;
    int firstRow = 1;
    QImage preview;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        EXPECT_TRUE(form.Layout().Found());
        // A smaller print scale, typed: fewer sheets.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("25")));
        EXPECT_EQ(form.PrnScale(), 25);
        cols = form.Layout().SheetCols();
        rows = form.Layout().SheetRows();
        firstCol = form.Layout().FirstSheetCol();
        firstRow = form.Layout().FirstSheetRow();
        // Both ends of each range are printed: columns 2 to 4 and rows 1 to 2 make 3 * 2 = 6
        // sheets. There must be more than one, or the order of the pages below would prove
        // nothing.
        EXPECT_GT((cols - firstCol + 1) * (rows - firstRow + 1), 1);
        EXPECT_LT((cols - firstCol + 1) * (rows - firstRow + 1), 30);
        form.resize(900, 700);
        QTest::qWait(50);
        preview = Picture(&form);
        SaveArtefact(preview, QStringLiteral("print-window.png"));
        // Printing on the PDF printer: the question, then the file.
        rec.Script = {TDialogAnswer::Yes(), TDialogAnswer::File(pdf)};
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Печать"))));
        // The live scheme stays where it is while the window is open.
        EXPECT_EQ(Positions(), before);
    });
    // The form can be reached only inside the callback, so the count is worked out again from the
    // numbers copied there.
    const int sheets = (cols - firstCol + 1) * (rows - firstRow + 1);
    // The whole text has to match, so the number of sheets in the question must be the one the
    // layout gives.
    ASSERT_TRUE(rec.Texts.contains(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(sheets)))
        << rec.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Positions(), before) << "closing the window leaves every object where it was";
    ASSERT_TRUE(QFile::exists(pdf));
    const auto text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends each page with a form feed, which would leave an empty part after the last
    // one. A page without any text would be dropped here as well and show up as a wrong page
    // count.
    const QStringList pages = text->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    EXPECT_EQ(pages.size(), sheets);
    // The pages run row by row. With rows 1 to 2 and columns 1 to 3, page 0 must carry "1, 1",
    // page 2 "1, 3" and page 3 "2, 1". The test on the index keeps a file with too few pages from
    // being read past its end.
    int page = 0;
    for (int r = firstRow; r <= rows; ++r) {
        for (int c = firstCol; c <= cols; ++c, ++page) {
            if (page < pages.size())
                EXPECT_TRUE(pages[page].contains(QStringLiteral("%1, %2").arg(r).arg(c))) << "sheet " << r << "," << c;
        }
    }
    const QString png = ArtefactsDir() + QStringLiteral("/print-sheet-1.png");
    ASSERT_TRUE(PdfPageToPng(pdf, 1, png));
    QImage sheet(png);
    ASSERT_FALSE(sheet.isNull());
    int inked = 0;
    // Every second pixel both ways is looked at, a quarter of the sheet. Anything darker than
    // nearly white counts as ink, so pale lines and smoothed edges count too.
    for (int y = 0; y < sheet.height(); y += 2)
        for (int x = 0; x < sheet.width(); x += 2)
            inked += qGray(sheet.pixel(x, y)) < 250;
    EXPECT_GT(inked, 50) << "the first sheet shows the town";
}

TEST_F(SchemOutputTest, MetafilesComeOnePerSheetInRowMajorOrderAndShowTheObjects)
{
    TMainCForm* f = ShowForWholeSchemePrint(true);
    ASSERT_TRUE(f);
    // Asks for a file per sheet. The name chosen in the dialog then serves only as the stem:
    // plan.emf becomes plan_1.EMF, plan_2.EMF and so on, and plan.emf itself must not appear.
    ParamSet.PrintOpt.OnPages = true;
    const QString name = fDir.filePath(QStringLiteral("plan.emf"));
    TDialogRecorder rec;
    int sheets = 0;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("25")));
        const TPrintLayout& l = form.Layout();
        sheets = (l.SheetCols() - l.FirstSheetCol() + 1) * (l.SheetRows() - l.FirstSheetRow() + 1);
        // The file name is answered first and the question second, the other way round from
        // printing to the printer.
        rec.Script = {TDialogAnswer::File(name), TDialogAnswer::Yes()};
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Печать"))));
    });
    // One sheet alone would not show that the files are numbered through.
    ASSERT_GT(sheets, 1);
    for (int i = 1; i <= sheets; ++i)
        EXPECT_TRUE(QFile::exists(fDir.filePath(QStringLiteral("plan_%1.EMF").arg(i)))) << i;
    // One past the last number: the sheets that are not printed must leave no file either.
    EXPECT_FALSE(QFile::exists(fDir.filePath(QStringLiteral("plan_%1.EMF").arg(sheets + 1))));
    EXPECT_FALSE(QFile::exists(name));
    QProcess conv;
    const QString svg = fDir.filePath(QStringLiteral("plan_1.svg"));
    conv.start(QStringLiteral("emf2svg-conv"),
        {QStringLiteral("-i"), fDir.filePath(QStringLiteral("plan_1.EMF")), QStringLiteral("-o"), svg});
    // The checks of the files themselves stand above, so they run also on a machine without the
    // converter; only the look inside the first file is skipped.
    if (!conv.waitForStarted())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    ASSERT_TRUE(conv.waitForFinished(60000));
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    // QFile::copy does not overwrite, so a picture left from an earlier run has to go first.
    QFile::remove(ArtefactsDir() + QStringLiteral("/print-sheet-1.svg"));
    QFile::copy(svg, ArtefactsDir() + QStringLiteral("/print-sheet-1.svg"));
    const QByteArray body = s.readAll();
    // The sheet's marks and the objects: far more than the frame's few shapes.
    EXPECT_GT(body.count("<path") + body.count("<polygon") + body.count("<polyline") + body.count("<rect"), 20);
    // The mark of the first sheet, its row and column. It holds while the layout at this scale
    // starts at row 1 and column 1.
    EXPECT_TRUE(body.contains("1, 1"));
}

TEST_F(SchemOutputTest, WrongTextsSayWhatIsWrongAndChangeNothing)
{
    TMainCForm* f = ShowForWholeSchemePrint();
    ASSERT_TRUE(f);
    // Edit is the object name of the field, Text what is typed into it. Message is the complaint
    // expected, or null where the text must be ignored in silence.
    struct TCase
    {
        const char* Edit;
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        {"XEdit", "ж12", "Некорректное значение смещения по Х координате!"},
        {"YEdit", "y7", "Некорректное значение смещения по Y координате!"},
        {"PrnScaleEdit", "abc", "Некорректное значение масштаба печати!"},
        {"PrnScaleEdit", "0", "Некорректное значение масштаба печати!"},
        {"ScrScaleEdit", "x", "Некорректное значение масштаба отображения!"},
        // Outside 5..500 the screen scale is ignored without a word.
        {"ScrScaleEdit", "4", nullptr},
        {"ScrScaleEdit", "501", nullptr},
    };
    TDialogRecorder rec;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        // A valid offset and scales first, so that "nothing changed" means something.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("XEdit")), QStringLiteral("12")));
        // The offset and the two scales are set to values of their own here. If a refused text put
        // back a default instead of keeping the value, the comparison below would notice it.
        EXPECT_EQ(form.Layout().OriginX(), 12);
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("50")));
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit")), QStringLiteral("50")));
        ASSERT_EQ(form.Scale(), 50);
        rec.Texts.clear();
        // Taken after the valid values are in and before the first wrong text. It is compared once
        // at the end, when all the cases have gone over the same window.
        const QImage before = Picture(Find<QAbstractScrollArea>(&form, QStringLiteral("SBox"))->viewport());
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Edit) + " " + c.Text);
            const TPrintLayout& l = form.Layout();
            // make_tuple stores copies, so state keeps the values from before the typing while the
            // second tuple is built from those after it. A field added to the layout that a wrong
            // text might disturb belongs in both.
            const auto state = std::make_tuple(l.OriginX(), l.OriginY(), l.Factor(), l.FirstSheetCol(),
                l.FirstSheetRow(), l.SheetCols(), l.SheetRows(), form.Scale(), form.PrnScale());
            ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QString::fromUtf8(c.Edit)), QString::fromUtf8(c.Text)));
            if (c.Message)
                EXPECT_TRUE(rec.Texts.contains(QString::fromUtf8(c.Message))) << rec.Texts.join(u'|').toStdString();
            else
                EXPECT_TRUE(rec.Texts.isEmpty()) << rec.Texts.join(u'|').toStdString();
            EXPECT_EQ(std::make_tuple(l.OriginX(), l.OriginY(), l.Factor(), l.FirstSheetCol(), l.FirstSheetRow(),
                          l.SheetCols(), l.SheetRows(), form.Scale(), form.PrnScale()),
                state);
            // Cleared after each case, or a message from one case would make a following silent
            // case fail and could satisfy a later case that expects the same words.
            rec.Texts.clear();
        }
        EXPECT_EQ(
            DifferingPixels(Picture(Find<QAbstractScrollArea>(&form, QStringLiteral("SBox"))->viewport()), before), 0)
            << "the preview shows what it showed";
    });
}

TEST_F(SchemOutputTest, ArrowKeysMoveTheOffsetsRepeatingFasterAndStopWhenLetGo)
{
    TMainCForm* f = ShowForWholeSchemePrint();
    ASSERT_TRUE(f);
    TDialogRecorder rec;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        QLineEdit* xEdit = Find<QLineEdit>(&form, QStringLiteral("XEdit"));
        QLineEdit* yEdit = Find<QLineEdit>(&form, QStringLiteral("YEdit"));
        ASSERT_TRUE(TypeInto(xEdit, QStringLiteral("100")));
        ASSERT_TRUE(TypeInto(yEdit, QStringLiteral("200")));
        // The arrows act on both offsets whichever edit has the focus.
        struct TCase
        {
            // The field that has the focus when Key is pressed with Modifiers; Dx and Dy are the
            // change expected for each step. Exactly one of the two is nonzero in each case, which
            // the division below relies on.
            QLineEdit* In;
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            int Dx;
            int Dy;
        };
        // The signs run against the arrows: Right lowers the X offset and Up raises the Y offset.
        // Shift makes the step ten units.
        const TCase cases[] = {
            {yEdit, Qt::Key_Right, Qt::NoModifier, -1, 0},
            {xEdit, Qt::Key_Left, Qt::NoModifier, 1, 0},
            {xEdit, Qt::Key_Up, Qt::NoModifier, 0, 1},
            {yEdit, Qt::Key_Down, Qt::NoModifier, 0, -1},
            {xEdit, Qt::Key_Left, Qt::ShiftModifier, 10, 0},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(QKeySequence(c.Key | c.Modifiers).toString().toStdString());
            const double x0 = form.Layout().OriginX();
            const double y0 = form.Layout().OriginY();
            c.In->setFocus();
            QTest::keyPress(c.In, c.Key, c.Modifiers);
            // Polls for the first step for up to 250 * 10 ms, leaving as soon as either offset has
            // changed. Several steps may have passed by then, so their number is worked out below
            // and not assumed.
            for (int i = 0; i < 250 && form.Layout().OriginX() == x0 && form.Layout().OriginY() == y0; ++i)
                QTest::qWait(10);
            // The platform's own repeats of a held key change nothing by themselves.
            QKeyEvent repeat(QEvent::KeyPress, c.Key, c.Modifiers, QString(), true);
            // sendEvent delivers the event before it returns, so the repeat has been handled while
            // the key still counts as held.
            QApplication::sendEvent(c.In, &repeat);
            QTest::keyRelease(c.In, c.Key, c.Modifiers);
            const double x1 = form.Layout().OriginX();
            const double y1 = form.Layout().OriginY();
            // Counts the steps on the axis that should move, then multiplies them back. With Dx =
            // 10, going from 100 to 130 gives 3 steps and fits; going to 125 gives int(2.5) = 2,
            // and 120 is not 125. The other axis has a factor of 0, so it must not move at all.
            const int steps = int(c.Dx != 0 ? (x1 - x0) / c.Dx : (y1 - y0) / c.Dy);
            EXPECT_GE(steps, 1);
            EXPECT_EQ(x1, x0 + steps * c.Dx);
            EXPECT_EQ(y1, y0 + steps * c.Dy);
            // Longer than two ticks of the slow repeat, whose interval is 50 ms, so a timer left
            // running would show as a changed offset.
            QTest::qWait(120);
            EXPECT_EQ(form.Layout().OriginX(), x1) << "the release stops the repeat";
            EXPECT_EQ(form.Layout().OriginY(), y1);
            EXPECT_EQ(xEdit->text().toInt(), int(x1));
            EXPECT_EQ(yEdit->text().toInt(), int(y1));
        }
        // Held long, the repeat quickens after twenty steps; a new press starts slowly again.
        auto* timer = form.findChild<QTimer*>(QStringLiteral("BtnTimer"));
        // The timer is looked up by its object name, so renaming it in the form breaks the test
        // here.
        ASSERT_TRUE(timer);
        const double x0 = form.Layout().OriginX();
        xEdit->setFocus();
        QTest::keyPress(xEdit, Qt::Key_Left);
        EXPECT_EQ(timer->interval(), 50);
        // Left without Shift adds one unit a step, so 25 units mean 25 steps, safely past the
        // twenty at which the repeat quickens. The wait ends after ten seconds at the latest.
        for (int i = 0; i < 1000 && form.Layout().OriginX() < x0 + 25; ++i)
            QTest::qWait(10);
        EXPECT_EQ(timer->interval(), 20);
        QTest::keyRelease(xEdit, Qt::Key_Left);
        // The interval is already slow again at the release, not first at the next press.
        EXPECT_EQ(timer->interval(), 50);
        EXPECT_FALSE(timer->isActive());
        // The focus leaving while a key is held (its release then goes elsewhere) stops it too.
        QTest::keyPress(xEdit, Qt::Key_Left);
        EXPECT_TRUE(timer->isActive());
        // Typing into another field takes the focus away from xEdit, and no release is sent to it.
        // The offset must then stand still for three slow ticks.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit")), QStringLiteral("50")));
        const double x2 = form.Layout().OriginX();
        QTest::qWait(150);
        EXPECT_EQ(form.Layout().OriginX(), x2);
        EXPECT_FALSE(timer->isActive());
    });
}

// The preview's scroll area and where it is scrolled to.
QAbstractScrollArea* PreviewOf(TPrintSchemForm& form)
{
    return Find<QAbstractScrollArea>(&form, QStringLiteral("SBox"));
}

// The scroll bar values are the preview pixel shown at the top left corner of the viewport, so
// adding a point of the viewport gives the point of the preview under it.
QPoint ScrolledTo(TPrintSchemForm& form)
{
    QAbstractScrollArea* a = PreviewOf(form);
    return {a->horizontalScrollBar()->value(), a->verticalScrollBar()->value()};
}

// One notch of the mouse wheel over the preview at `at`, the mouse cursor there.
void Wheel(TPrintSchemForm& form, QPoint at, bool up, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event goes to the viewport, and the real cursor is put on the same spot. Code that asks
    // for the cursor's position and code that reads it from the event thus get the same answer.
    QWidget* v = PreviewOf(form)->viewport();
    QCursor::setPos(v->mapToGlobal(at));
    // An angle of 120 is one notch of an ordinary wheel, positive when turned away from the user.
    // The pixel delta stays empty, as with a mouse that reports only notches.
    QWheelEvent e(QPointF(at), QPointF(v->mapToGlobal(at)), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
}

// In Qt, button is the one whose change caused the event and buttons are those held after it. A
// left drag is therefore Left with Left for the press, none with Left for a move, and Left with
// none for the release.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

TEST_F(SchemOutputTest, TheWheelZoomsAboutTheMouseAndWithShiftChangesThePrintScale)
{
    TDialogRecorder rec;
    WithLargePrintWindow(rec, [&](TPrintSchemForm& form) {
        PreviewOf(form)->horizontalScrollBar()->setValue(200);
        PreviewOf(form)->verticalScrollBar()->setValue(100);
        // setValue cuts a value off at the end of the range, so this also proves that the preview
        // is large enough to scroll that far.
        ASSERT_EQ(ScrolledTo(form), QPoint(200, 100));
        const QPoint at(300, 200);
        // The scheme point under the mouse, in units of the preview at 100 %.
        auto pointUnderMouse = [&] { return QPointF(ScrolledTo(form) + at) * 100.0 / form.Scale(); };
        // At 100 % the point is (200 + 300, 100 + 200) = (500, 300). At 105 % it lies at (525,
        // 315) in the preview, so the bars must go to (225, 115) to keep it under the mouse.
        const QPointF p0 = pointUnderMouse();
        struct TStep
        {
            bool Up;
            int Scale;
        };
        // The steps go up past 100 %, back, and below it. Each result is held against p0 and not
        // against the step before, so small errors that add up would show. The tolerance of one
        // unit leaves room for scroll bars that hold whole pixels.
        for (const TStep step :
            {TStep {true, 105}, TStep {true, 110}, TStep {false, 105}, TStep {false, 100}, TStep {false, 95}}) {
            Wheel(form, at, step.Up);
            EXPECT_EQ(form.Scale(), step.Scale);
            EXPECT_EQ(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit"))->text(), QString::number(step.Scale));
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Схема -> Масштаб отображения: %1").arg(step.Scale));
            const QPointF p = pointUnderMouse();
            EXPECT_NEAR(p.x(), p0.x(), 1.0) << step.Scale;
            EXPECT_NEAR(p.y(), p0.y(), 1.0) << step.Scale;
        }
        // Shift with another key held: nothing.
        const double factor = form.Layout().Factor();
        Wheel(form, at, true, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(form.Scale(), 95);
        EXPECT_EQ(form.PrnScale(), 100);
        // Shift alone: the print scale, and with it the printer pixels a unit and the sheets.
        const int sheets = form.Layout().SheetCols() * form.Layout().SheetRows();
        // Each notch takes off five, 100 to 95 to 90, so the factor ends at 0.9 of what it was.
        Wheel(form, at, false, Qt::ShiftModifier);
        Wheel(form, at, false, Qt::ShiftModifier);
        EXPECT_EQ(form.Scale(), 95);
        EXPECT_EQ(form.PrnScale(), 90);
        EXPECT_EQ(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit"))->text(), QStringLiteral("90"));
        EXPECT_NEAR(form.Layout().Factor(), factor * 0.9, 1e-9);
        // Not necessarily fewer: the sheets are whole, and a slightly smaller scheme may still
        // need the same number.
        EXPECT_LE(form.Layout().SheetCols() * form.Layout().SheetRows(), sheets);
        // On a geographic scale the print scale is not the user's to turn.
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Гео-масштаб"))));
        EXPECT_FALSE(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit"))->isEnabled());
        // The geographic scale sets the factor itself. The notch after this must change neither
        // this factor nor the print scale of 90 it leaves aside.
        const double geoFactor = form.Layout().Factor();
        EXPECT_NE(geoFactor, factor * 0.9);
        Wheel(form, at, true, Qt::ShiftModifier);
        EXPECT_EQ(form.PrnScale(), 90);
        EXPECT_EQ(form.Layout().Factor(), geoFactor);
        // The texts are joined before the check, so an entry without words does not count as a
        // message.
        EXPECT_TRUE(rec.Texts.join(QString()).isEmpty()) << "no message: " << rec.Texts.join(u'|').toStdString();
    });
}

TEST_F(SchemOutputTest, ShiftDragPansThePreview)
{
    TDialogRecorder rec;
    WithLargePrintWindow(rec, [&](TPrintSchemForm& form) {
        QWidget* v = PreviewOf(form)->viewport();
        ASSERT_EQ(ScrolledTo(form), QPoint(0, 0));
        const QImage before = Picture(v);
        // Without Shift the left button drags nothing.
        Mouse(v, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The same path as the drag with Shift below, so the modifier is the only difference.
        Mouse(v, QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        Mouse(v, QEvent::MouseButtonRelease, {300, 250}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        EXPECT_EQ(ScrolledTo(form), QPoint(0, 0));
        // With it the scheme follows the mouse, in two steps.
        Mouse(v, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(v->cursor().shape(), Qt::SizeAllCursor);
        // The first move covers (50, 20) and the second (50, 30). Together they must scroll by
        // exactly (100, 50), so no part of the way may be lost or counted twice.
        Mouse(v, QEvent::MouseMove, {350, 280}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(v, QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(v, QEvent::MouseButtonRelease, {300, 250}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(ScrolledTo(form), QPoint(100, 50));
        // What stood at (100, 50) now stands at the corner.
        const QImage after = Picture(v);
        // The part visible both before and after. It lies at (100, 50) in the old picture and at
        // the corner in the new one, and is smaller than the viewport by just that much.
        const QRect kept(0, 0, before.width() - 100, before.height() - 50);
        const QImage shifted = before.copy(kept.translated(100, 50));
        // A blank or even preview would look the same wherever it was scrolled to, and the
        // comparison after this one would prove nothing.
        EXPECT_GT(DifferingPixels(before.copy(kept), shifted), 100) << "the preview shows something to move";
        // The same picture moved, but for a stray corner pixel of an outline clipped elsewhere.
        EXPECT_LE(DifferingPixels(after.copy(kept), shifted), kept.width() * kept.height() / 10000);
        SaveArtefact(after, QStringLiteral("print-preview-panned.png"));
    });
}

TEST_F(SchemOutputTest, ThePrinterSetupOpensFromItsButtonAndItsChoiceLaysTheSheetsAgain)
{
    TMainCForm* f = ShowForWholeSchemePrint();
    ASSERT_TRUE(f);
    TDialogRecorder rec;
    bool setupSeen = false;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        const int w = form.Layout().SheetWidth();
        const int h = form.Layout().SheetHeight();
        ASSERT_GT(h, w) << "portrait at first";
        // The user turns the page to landscape in the setup; cancelled, that changes nothing,
        // taken, it turns the sheets.
        rec.OnModal = [&](QDialog& d) {
            // From here on the recorder's handler looks for the printer setup instead of the print
            // window. It turns the page in both rounds, so only the answer decides whether the
            // layout follows.
            if (auto* setup = dynamic_cast<QPrintDialog*>(&d)) {
                setupSeen = true;
                setup->printer()->setPageOrientation(QPageLayout::Landscape);
            }
        };
        for (const TDialogAnswer answer : {TDialogAnswer::Cancel(), TDialogAnswer::OK()}) {
            // This runs at the start of the second round and so checks what the cancelled first
            // round left behind.
            if (answer.IsPositive())
                EXPECT_EQ(form.Layout().SheetWidth(), w) << "the cancelled setup left the sheets";
            // Reset each round, so that the second click has to open the setup by itself.
            setupSeen = false;
            rec.Script = {answer};
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Принтер"))));
            EXPECT_TRUE(setupSeen);
        }
        EXPECT_GT(form.Layout().SheetWidth(), form.Layout().SheetHeight());
        // The new width is only roughly the old height; an exact swap is not asked for.
        EXPECT_NEAR(form.Layout().SheetWidth(), h, 400);
        // The total in the status line is the full grid, columns times rows, without taking off
        // what lies before the first sheet.
        const QString status = Find<QLabel>(&form, QStringLiteral("SBar1Panel2"))->text();
        EXPECT_TRUE(
            status.contains(QStringLiteral("Всего: %1").arg(form.Layout().SheetCols() * form.Layout().SheetRows())))
            << status.toStdString();
    });
}

TEST_F(SchemOutputTest, OneSheetModePrintsTheChosenSheetAlone)
{
    TMainCForm* f = ShowForWholeSchemePrint();
    ASSERT_TRUE(f);
    const QString pdf = fDir.filePath(QStringLiteral("sheet.pdf"));
    TDialogRecorder rec;
    int row = 0;
    int col = 0;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("25")));
        auto* rows = Find<QComboBox>(&form, QStringLiteral("RowCBox"));
        auto* cols = Find<QComboBox>(&form, QStringLiteral("ColCBox"));
        EXPECT_FALSE(rows->isEnabled());
        EXPECT_FALSE(cols->isEnabled());
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Один лист"))));
        EXPECT_TRUE(rows->isEnabled());
        EXPECT_TRUE(cols->isEnabled());
        // The lists offer every row and column from 1 up to the last, so an index is one less than
        // the sheet's number.
        ASSERT_EQ(rows->count(), form.Layout().SheetRows());
        ASSERT_EQ(cols->count(), form.Layout().SheetCols());
        ASSERT_GT(rows->count() * cols->count(), 1);
        // The last sheet is taken, at the far end of both lists. As there is more than one sheet,
        // printing the first one instead would fail the check of the page's mark.
        row = rows->count();
        col = cols->count();
        rows->setCurrentIndex(row - 1);
        cols->setCurrentIndex(col - 1);
        // No question about the whole scheme: only the file.
        rec.Script = {TDialogAnswer::File(pdf)};
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Печать"))));
        EXPECT_FALSE(rec.Texts.join(u'|').contains(QStringLiteral("Распечатать всю схему?")));
    });
    const auto text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QStringList pages = text->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // Exactly one page: the chosen sheet must not bring the others with it.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("%1, %2").arg(row).arg(col))) << pages[0].toStdString();
}

TEST_F(SchemOutputTest, TheContourButtonsStepThroughTheContoursAndStopAtEitherEnd)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    ParamSet.PrintOpt.PrintSel = false;
    // Without the current contour as the area the buttons are not there.
    ParamSet.PrintOpt.PrintCurrentKontur = false;
    TDialogRecorder rec;
    WithPrintWindow(f, rec,
        [&](TPrintSchemForm& form) { EXPECT_FALSE(FindButton(&form, QStringLiteral("След. контур"))->isVisible()); });
    // Changed only after the first window has closed. The window opened next is the one that must
    // show the buttons, and it gets a recorder of its own.
    ParamSet.PrintOpt.PrintCurrentKontur = true;
    ParamSet.PrintOpt.IsKontCap = true;
    const int start = ActiveKontur.Id;
    ASSERT_GT(start, 0);
    TDialogRecorder rec2;
    WithPrintWindow(f, rec2, [&](TPrintSchemForm& form) {
        EXPECT_EQ(form.CurrKontur(), start);
        // Scales of 50 and 40 are set so that the loop forward can tell scales kept from step to
        // step from ones set afresh for each contour.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit")), QStringLiteral("50")));
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("40")));
        // Back to the first contour, then once more: the message, and the contour stays.
        const QString first = QStringLiteral("Текущий контур является начальным!");
        const QString last = QStringLiteral("Текущий контур является последним!");
        // The contours passed on the way back, with the starting one first. Only steps that were
        // really taken are added, so after the refused click the last entry is still where the
        // window must stand.
        std::vector<int> seen = {form.CurrKontur()};
        // The limit of 50 keeps a message that never comes from turning into an endless loop; the
        // assertion after the loop then reports it.
        for (int i = 0; i < 50 && !rec2.Texts.contains(first); ++i) {
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Пред. контур"))));
            if (!rec2.Texts.contains(first)) {
                // Stepping back goes by falling id and stepping forward by rising id, so each step
                // must change the id in one direction.
                EXPECT_LT(form.CurrKontur(), seen.back());
                seen.push_back(form.CurrKontur());
            }
        }
        ASSERT_TRUE(rec2.Texts.contains(first));
        EXPECT_EQ(form.CurrKontur(), seen.back());
        // Forward to the last one: each step lays the contour out at the scales in force.
        rec2.Texts.clear();
        for (int i = 0; i < 50 && !rec2.Texts.contains(last); ++i) {
            const int before = form.CurrKontur();
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("След. контур"))));
            if (rec2.Texts.contains(last)) {
                EXPECT_EQ(form.CurrKontur(), before);
                break;
            }
            EXPECT_GT(form.CurrKontur(), before);
            EXPECT_EQ(form.Scale(), 50);
            EXPECT_EQ(form.PrnScale(), 40);
            EXPECT_EQ(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit"))->text(), QStringLiteral("40"));
        }
        ASSERT_TRUE(rec2.Texts.contains(last));
        EXPECT_FALSE(rec2.Texts.contains(first));
        // The way forward must end past the contour it started from, so the demo needs at least
        // one contour with a higher id than the active one.
        EXPECT_GT(form.CurrKontur(), start);
    });
    EXPECT_EQ(ActiveKontur.Id, start) << "the print's stepping leaves the scheme's contour";
}

// The export dialog sent to the task bar the moment it is up, and brought back: under a window
// manager it leaves the screen and comes back, the manager's doing, as the user sees it.
TEST_F(SchemOutputTest, TheDemoTownExportDialogGoesDownAndComesBackFromTheMomentItIsUp)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    f->NetworksCB->setCurrentIndex(1);
    // The change handler is called by hand, so the test does not depend on the box reporting an
    // index set by code.
    f->NetworksCBChange();
    TDialogRecorder rec;
    bool seen = false;
    rec.OnModal = [&](QDialog& d) {
        auto* form = dynamic_cast<TExportSchemForm*>(&d);
        // Other dialogs are left alone, and the export window is handled once, even if the handler
        // is called for it again.
        if (!form || seen)
            return;
        seen = true;
        EXPECT_TRUE(MinimiseAndRestore(form));
        EXPECT_TRUE(form->isVisible());
        // Closes the modal window without exporting, so that Trigger can return.
        d.reject();
    };
    ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("ExportVectorBtn"))));
    EXPECT_TRUE(seen);
}

TEST_F(SchemOutputTest, TheDemoTownExportsInBothVersionsWithItsLayersAndCyrillicCaptions)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    // The demo starts on all networks; the export needs one network: the heating one.
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();
    ASSERT_EQ(ActiveNetwork.Id, 1);
    for (const bool r14 : {true, false}) {
        SCOPED_TRACE(r14 ? "R14" : "R2000");
        // One name is given without an extension and one with it. town14 must be written as
        // town14.dxf, and town2000.dxf must not get a second ending.
        const QString chosen = fDir.filePath(r14 ? QStringLiteral("town14") : QStringLiteral("town2000.dxf"));
        const QString written = r14 ? chosen + QStringLiteral(".dxf") : chosen;
        TDialogRecorder rec;
        bool seen = false;
        std::vector<TExpLayerRec> rows;
        rec.OnModal = [&](QDialog& d) {
            auto* form = dynamic_cast<TExportSchemForm*>(&d);
            if (!form || seen)
                return;
            seen = true;
            QPushButton* exportBtn = Find<QPushButton>(form, QStringLiteral("ExportBtn"));
            EXPECT_FALSE(exportBtn->isEnabled()) << "no file chosen yet";
            EXPECT_FALSE(Find<QCheckBox>(form, QStringLiteral("CurrVectFileCB"))->isEnabled());
            QListWidget* layers = Find<QListWidget>(form, QStringLiteral("LayersCLB"));
            EXPECT_EQ(layers->count(), 15);
            // No fill for chambers.
            layers->setCurrentRow(7);
            EXPECT_EQ(layers->currentItem()->text(), QStringLiteral("Тепловая камера"));
            ASSERT_TRUE(Click(Find<QCheckBox>(form, QStringLiteral("FillCB"))));
            EXPECT_FALSE(form->Layers()[7].isFill);
            // Minimised and restored, the window keeps the layer settings.
            ASSERT_TRUE(MinimiseAndRestore(form));
            EXPECT_FALSE(form->Layers()[7].isFill);
            EXPECT_EQ(layers->currentRow(), 7);
            if (r14)
                ASSERT_TRUE(Click(Find<QCheckBox>(form, QStringLiteral("cbAutoCADVer"))));
            if (!r14)
                SaveArtefact(Picture(form), QStringLiteral("export-window.png"));
            rec.Script = {TDialogAnswer::File(chosen)};
            ASSERT_TRUE(Click(Find<QWidget>(form, QStringLiteral("FileBroseSB"))));
            EXPECT_EQ(form->ExportFileName(), written);
            // Copied just before the export, because the checks of the file run after the window
            // is done with. These are the settings the file has to reflect.
            rows = form->Layers();
            ASSERT_TRUE(Click(exportBtn));
        };
        ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("ExportVectorBtn"))));
        // A failed ASSERT in the handler only ends the handler; this makes sure that the window
        // came up at all.
        ASSERT_TRUE(seen);
        EXPECT_FALSE(rec.Texts.contains(QStringLiteral("Экспорт данных не удался!")));
        ASSERT_TRUE(QFile::exists(written)) << rec.Texts.join(QLatin1Char('|')).toStdString();

        // Our own reader.
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TCadDrawing drawing;
        QString error;
        ASSERT_TRUE(ReadDxf(file.readAll(), drawing, &error)) << error.toStdString();
        EXPECT_FALSE(drawing.Prims.empty());

        const QJsonObject facts = ExportFacts(written);
        // The check with our own reader stands before this, so it runs without ezdxf too.
        // GTEST_SKIP leaves the whole test at once.
        if (facts.isEmpty())
            GTEST_SKIP() << "python3-ezdxf is not installed";
        // AC1014 is the version mark of R14 and AC1015 that of R2000. Both versions store text in
        // the code page named in the header, so Cyrillic depends on the right one being stated.
        EXPECT_EQ(
            facts[QStringLiteral("acadver")].toString(), r14 ? QStringLiteral("AC1014") : QStringLiteral("AC1015"));
        EXPECT_EQ(facts[QStringLiteral("codepage")].toString(), QStringLiteral("ANSI_1251"));
        EXPECT_TRUE(facts[QStringLiteral("errors")].toArray().isEmpty())
            << QJsonDocument(facts[QStringLiteral("errors")].toArray()).toJson().toStdString();
        QStringList layerNames;
        for (const auto& l : facts[QStringLiteral("layers")].toArray()) {
            layerNames << l.toObject()[QStringLiteral("name")].toString();
            // Colour 7 is drawn black on a light background and white on a dark one.
            EXPECT_EQ(l.toObject()[QStringLiteral("color")].toInt(), 7) << "every layer black";
        }
        for (const char* n : {"0", "Линия_Полигон", "Надпись", "Потребитель", "Трубопровод", "Тепловая камера",
                 "Счетчик", "Метка трубопровода"})
            EXPECT_TRUE(layerNames.contains(QString::fromUtf8(n))) << n;
        const QJsonObject entities = facts[QStringLiteral("entities")].toObject();
        EXPECT_EQ(entities[QStringLiteral("0")].toObject()[QStringLiteral("POINT")].toInt(), 1);
        const QJsonObject chambers = entities[QStringLiteral("Тепловая камера")].toObject();
        EXPECT_GT(chambers[QStringLiteral("LWPOLYLINE")].toInt(), 0);
        EXPECT_FALSE(chambers.contains(QStringLiteral("HATCH"))) << "fill switched off";
        const QJsonObject consumers = entities[QStringLiteral("Потребитель")].toObject();
        EXPECT_GT(consumers[QStringLiteral("HATCH")].toInt(), 0);
        EXPECT_EQ(consumers[QStringLiteral("HATCH")].toInt(), consumers[QStringLiteral("LWPOLYLINE")].toInt());
        EXPECT_GT(entities[QStringLiteral("Трубопровод")].toObject()[QStringLiteral("LWPOLYLINE")].toInt(), 0);
        // The layer is declared, as the list of names above requires, but nothing is drawn on it.
        EXPECT_FALSE(entities.contains(QStringLiteral("Счетчик")));
        // Captions in Cyrillic, intact.
        bool cyrillic = false;
        for (const auto& t : facts[QStringLiteral("texts")].toArray()) {
            const QString s = t.toString();
            // The range covers the capital and small Russian letters except Ё and ё. One such
            // letter in any text is enough.
            cyrillic = cyrillic ||
                std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x410 && c.unicode() <= 0x44F; });
        }
        EXPECT_TRUE(cyrillic);
        // Hatches on the layers that fill and nowhere else.
        for (const TExpLayerRec& row : rows) {
            // A slash is not allowed in a layer name, so the exported name has an underscore in
            // its place. The names of the rows have to be changed in the same way before they are
            // looked up.
            const QString name = QString(row.Name).replace(u'/', u'_');
            const QJsonObject kinds = entities[name].toObject();
            if (!row.Check || !row.isFill)
                EXPECT_FALSE(kinds.contains(QStringLiteral("HATCH"))) << name.toStdString();
        }
        // The other direction from the loop above: this one also catches a hatch on a layer that
        // belongs to no row at all, such as layer 0.
        for (auto it = entities.begin(); it != entities.end(); ++it) {
            if (!it.value().toObject().contains(QStringLiteral("HATCH")))
                continue;
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const TExpLayerRec& r) {
                return r.isFill && QString(r.Name).replace(u'/', u'_') == it.key();
            })) << it.key().toStdString();
        }
        // The file's own group codes: what the version requires is there, not repaired by a
        // reader; a hatch for each closed shape of a kind whose fill is on (a chamber's cross
        // and a washer's two triangles are drawn over its box), and no shape that encloses
        // nothing.
        const QJsonObject raw = ExportFacts(written, QStringLiteral("raw"));
        EXPECT_EQ(raw[QStringLiteral("problems")].toArray(), QJsonArray())
            << QJsonDocument(raw[QStringLiteral("problems")].toArray()).toJson().toStdString();
        EXPECT_TRUE(raw[QStringLiteral("vport_active")].toBool());
        // R14 has no layout objects, so the list must be empty there; R2000 needs the model and
        // one paper layout, in this order.
        EXPECT_EQ(raw[QStringLiteral("layouts")].toArray(),
            r14 ? QJsonArray() : QJsonArray({QStringLiteral("Layout1"), QStringLiteral("Model")}));
        const QJsonObject rawLayers = raw[QStringLiteral("layers")].toObject();
        for (const TExpLayerRec& row : rows) {
            const QString name = QString(row.Name).replace(u'/', u'_');
            SCOPED_TRACE(name.toStdString());
            const QJsonObject kinds = rawLayers[name].toObject();
            EXPECT_FALSE(kinds.contains(QStringLiteral("degenerate")));
            // A kind that is absent from the file reads as 0, so a layer without objects passes
            // the comparisons below as 0 = 0.
            const int hatches = kinds[QStringLiteral("HATCH")].toInt();
            const int closed = kinds[QStringLiteral("closed")].toInt();
            if (!row.Check || !row.isFill) {
                EXPECT_EQ(hatches, 0);
                continue;
            }
            switch (row.ObjType) {
            case obUsel:
                // Drawn as circles, which are not among the closed outlines, so the hatches are
                // held against the circles.
                EXPECT_EQ(hatches, kinds[QStringLiteral("CIRCLE")].toInt());
                break;
            case obTKam:
                // Two closed shapes for each object, the box and the cross, but only the box is
                // filled: 5 chambers give 10 closed shapes and 5 hatches.
                EXPECT_EQ(hatches * 2, closed);
                break;
            case obShaiba:
                // Three closed shapes, the box and two triangles, with one hatch: 4 washers give
                // 12 and 4.
                EXPECT_EQ(hatches * 3, closed);
                break;
            case obTxt:
            case obTruba:
            case obPipeLab:
            case obSchetchik:
                // These kinds get no hatch even with the fill switched on in their row.
                EXPECT_EQ(hatches, 0);
                break;
            default:
                EXPECT_EQ(hatches, closed);
                break;
            }
        }
        EXPECT_GT(rawLayers[QStringLiteral("Задвижка")].toObject()[QStringLiteral("HATCH")].toInt(), 0)
            << "the demo's valves are filled";

        // The extents are the scheme's with the reference point at the origin, Y turned up; the
        // header states the same.
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        // The limits start from 0, so the box always includes the origin, even when every object
        // lies to one side of it. Only what the export draws may widen it: rows switched off and
        // hidden objects are passed over.
        for (const TExpLayerRec& row : rows) {
            if (!row.Check || row.ObjType == obSchetchik || row.ObjType == obTxt)
                continue;
            for (int i = 0; i < SchemArrayLength(row.ObjType); ++i) {
                TSchemObject* o = SchemArrayObjectAt(row.ObjType, i);
                if (!o || !o->IsVisible())
                    continue;
                TIntRect r = o->GetRect();
                // A pipe label's rectangle lies about its own position.
                if (row.ObjType == obPipeLab) {
                    const int x = RoundHalfEven(o->Xo());
                    const int y = RoundHalfEven(o->Yo());
                    // A label at (100, 200) whose rectangle starts at (-20, -5) is expected at
                    // (80, 195).
                    r = TIntRect {r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
                }
                minX = std::min(minX, double(r.Left));
                maxX = std::max(maxX, double(r.Right));
                // Turning Y up swaps the two edges: a rectangle from Top 10 to Bottom 50 reaches
                // from -50 to -10, so the bottom edge sets the minimum.
                minY = std::min(minY, -double(r.Bottom));
                maxY = std::max(maxY, -double(r.Top));
            }
        }
        const QJsonArray ext = facts[QStringLiteral("extents")].toArray();
        const QJsonArray header = facts[QStringLiteral("header_extents")].toArray();
        ASSERT_EQ(ext.size(), 4);
        ASSERT_EQ(header.size(), 4);
        // The order is that of the arrays in the facts: both minimums, then both maximums.
        const double expected[4] = {minX, minY, maxX, maxY};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ext[i].toDouble(), expected[i], 1.0) << i;
            // The header is held against the extents measured from the drawing far more tightly
            // than those are against the scheme, where a whole unit is allowed.
            EXPECT_NEAR(header[i].toDouble(), ext[i].toDouble(), 1e-3) << i;
        }
    }
}

} // namespace
