// The message log: its tree, its look by kind, showing objects, saving and
// the spreadsheet export.
#include "shell/MsgForm.h"
#include "shell/SchemWindowService.h"
#include "shell/TreeExportService.h"

#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Reads a saved log back: five lines per entry, each ended by CR LF.
// Returns false when the text is not made of such blocks.
bool ReadMsgLog(const QByteArray& bytes, QList<TMsgNode>& out)
{
    // Cleared first, so an empty log gives an empty list. After a false return the list may still
    // hold the entries read before the bad block, so callers must check the result.
    out.clear();
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty())
        return true;
    if (!text.endsWith(QLatin1String("\r\n")))
        return false;
    // The text ends with the separator, so the split gives one empty string after the last line;
    // it has to go before the lines are counted in fives.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last CR LF
    if (lines.size() % 5 != 0)
        return false;
    // Splitting took out the full CR LF pairs. A lone CR or LF still inside a line means that a
    // message was saved with its own line break or that an ending is incomplete.
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            return false;
    for (qsizetype i = 0; i < lines.size(); i += 5) {
        TMsgNode n;
        bool ok1 = false, ok2 = false, ok3 = false;
        n.aDate = lines[i];
        n.Msg = lines[i + 1];
        n.IdObj = lines[i + 2].toInt(&ok1);
        n.ObjType = lines[i + 3].toInt(&ok2);
        n.Mode = lines[i + 4].toInt(&ok3);
        // A number that does not parse is an error here, although AddMsg itself turns such text
        // into 0: the saved lines must hold real numbers.
        if (!ok1 || !ok2 || !ok3)
            return false;
        out.append(n);
    }
    return true;
}

// The tree's shape as text: top-level entries by text, children in brackets.
QString Shape(const TMsgTreeModel& m)
{
    // Texts are read from column 1, where the message is, while children are looked up under the
    // column 0 index, as is usual for Qt tree models. Header "a" with child "b" followed by "H"
    // gives "a[b] H".
    QStringList tops;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex top = m.index(r, 1);
        QString s = top.data().toString();
        QStringList kids;
        for (int c = 0; c < m.rowCount(m.index(r, 0)); ++c)
            kids << m.index(c, 1, m.index(r, 0)).data().toString();
        if (!kids.isEmpty())
            s += QLatin1Char('[') + kids.join(QLatin1Char(',')) + QLatin1Char(']');
        tops << s;
    }
    return tops.join(QLatin1Char(' '));
}

// Stands in for the scheme window: a test fills loaded with the objects the scheme should know and
// then reads calls to see what was asked for and in which order.
class FakeSchemWindow : public ISchemWindowService
{
public:
    std::set<std::pair<int, TObjType>> loaded;
    QList<std::pair<int, TObjType>> calls;

    // Notes the call before looking the object up, so failed tries are recorded too. It answers
    // with the id when the pair is loaded and -1 when it is not.
    int ShowObject(int id, TObjType type) override
    {
        calls.append({id, type});
        return loaded.count({id, type}) ? id : -1;
    }
};

// Keeps only the arguments of the latest call and counts the calls; no spreadsheet is made.
class FakeExporter : public ITreeExportService
{
public:
    int count = 0;
    QTreeView* tree = nullptr;
    QList<int> columns;
    bool shade = false;

    void ExportTreeToExcel(QTreeView* t, const QList<int>& fit, bool shadeTop) override
    {
        ++count;
        tree = t;
        columns = fit;
        shade = shadeTop;
    }
};

// The dialog answerer replaces real boxes: each one is recorded in boxes and answered at once with
// the current value of answer, so no test waits for a user. A test sets answer before the call
// that opens the box.
class MsgFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogAnswerer([this](const TDialogEvent& e) {
            boxes.append(e);
            return answer;
        });
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture and the fakes are locals of the test
        // bodies, so none of them may stay registered for the next test.
        SetDialogAnswerer(nullptr);
        RegisterService<ISchemWindowService>(nullptr);
        RegisterService<ITreeExportService>(nullptr);
    }

    // Selects the entry at row (of the top level, or of parentRow's children).
    void Focus(int row, int parentRow = -1)
    {
        // The parent is addressed through column 0, where the children hang; the entry itself is
        // made current in column 1.
        const QModelIndex parent = parentRow < 0 ? QModelIndex() : form.Model()->index(parentRow, 0);
        form.MsgTree->setCurrentIndex(form.Model()->index(row, 1, parent));
    }

    TMsgForm form;
    QList<TDialogEvent> boxes;
    TDialogAnswer answer;
};

// An entry with toParent set goes under the latest top-level entry and never deeper: "c" and "d"
// both land under "H", not one under the other. The shape is checked after every step, so a
// failure names the message that went wrong.
TEST_F(MsgFormTest, AddMsgBuildsTwoLevels)
{
    struct Step
    {
        const char* msg;
        bool toParent;
        const char* shape; // after the step
    };
    const Step steps[] = {
        {"a", true, "a"}, // ToParent on an empty log: a top-level entry
        {"b", true, "a[b]"},
        {"H", false, "a[b] H"},
        {"c", true, "a[b] H[c]"},
        {"d", true, "a[b] H[c,d]"},
        {"e", false, "a[b] H[c,d] e"},
        {"f", true, "a[b] H[c,d] e[f]"},
    };
    for (const Step& s : steps) {
        form.AddMsg(QLatin1String(s.msg), {}, {}, {}, s.toParent);
        EXPECT_EQ(Shape(*form.Model()), QLatin1String(s.shape)) << s.msg;
    }
    form.ClearMsg();
    EXPECT_EQ(form.Model()->rowCount(), 0);
    // Clearing must also forget the latest header: "g" asks for a parent, finds none and becomes a
    // top-level entry.
    form.AddMsg(QStringLiteral("g"), {}, {}, {}, true);
    EXPECT_EQ(Shape(*form.Model()), QStringLiteral("g"));
}

// Numbers arrive as text. Surrounding blanks are ignored, blank text counts as 0 and a minus sign
// is kept. Text with a stray character gives 0 as a whole: "7z" is not read as 7.
TEST_F(MsgFormTest, RecordTakesNumbersAndTime)
{
    struct Case
    {
        const char* id;
        const char* type;
        const char* mode;
        qint32 idObj, objType, modeVal;
    };
    const Case cases[] = {
        {"", "", "", 0, 0, 0}, {"  ", " ", "\t", 0, 0, 0}, {"12", "71", "2", 12, 71, 2}, {" 40 ", "3 ", " 1", 40, 3, 1},
        {"-5", "0", "3", -5, 0, 3}, {"x1", "7z", "?", 0, 0, 0}, // not a number: the message is kept with 0
    };
    // Only the shape of the time is checked, since the clock differs from run to run.
    const QRegularExpression time(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]$"));
    int row = 0;
    for (const Case& c : cases) {
        form.AddMsg(QStringLiteral("m"), QLatin1String(c.id), QLatin1String(c.type), QLatin1String(c.mode), false);
        const TMsgNode* n = form.Model()->Node(form.Model()->index(row++, 0));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->IdObj, c.idObj) << c.id;
        EXPECT_EQ(n->ObjType, c.objType) << c.type;
        EXPECT_EQ(n->Mode, c.modeVal) << c.mode;
        EXPECT_TRUE(time.match(n->aDate).hasMatch()) << n->aDate.toStdString();
    }
    const QModelIndex first = form.Model()->index(0, 0);
    // The time in the first column is the stored text itself, with its square brackets.
    EXPECT_EQ(first.data().toString(), form.Model()->Node(first)->aDate);
    EXPECT_EQ(form.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
    EXPECT_EQ(form.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Сообщение"));
}

// Kind 2 is red and bold, kind 3 is bold only, and everything else, including no kind and the
// unlisted 4, looks plain. The look belongs to the whole row, so both columns are asked.
TEST_F(MsgFormTest, ColourAndWeightFollowTheKind)
{
    struct Case
    {
        const char* mode;
        QColor colour;
        bool bold;
    };
    const Case cases[] = {
        {"", Qt::black, false},
        {"1", Qt::black, false},
        {"2", Qt::red, true},
        {"3", Qt::black, true},
        {"4", Qt::black, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        const QString text = QStringLiteral("Длинное сообщение вида %1").arg(QLatin1String(c.mode));
        form.AddMsg(text, {}, {}, QLatin1String(c.mode), false);
        for (int col : {0, 1}) {
            const QModelIndex i = form.Model()->index(row, col);
            EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), c.colour) << c.mode;
            EXPECT_EQ(i.data(Qt::FontRole).value<QFont>().bold(), c.bold) << c.mode;
        }
        EXPECT_EQ(form.Model()->index(row, 1).data(Qt::ToolTipRole).toString(), text);
        ++row;
    }
}

TEST_F(MsgFormTest, AddMsgBringsTheLogIntoView)
{
    QAction view(QStringLiteral("Окно сообщений"));
    view.setCheckable(true);
    int shown = 0;
    // Counts triggered, which a plain setChecked does not emit, so the test sees whether the
    // command really ran and not just whether its tick changed.
    QObject::connect(&view, &QAction::triggered, [&] { ++shown; });
    form.SetViewAction(&view);

    form.AddMsg(QStringLiteral("a"), {}, {}, {}, false);
    // The action starts unticked, so the first message triggers it, and triggering a checkable
    // action ticks it. The second message finds it ticked and leaves it alone; triggering again
    // would hide the log.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(view.isChecked());
    form.AddMsg(QStringLiteral("b"), {}, {}, {}, false);
    EXPECT_EQ(shown, 1) << "a log already in view is left as it is";
}

TEST_F(MsgFormTest, AutoScrollMovesTheViewOnlyWhenTicked)
{
    // A low window and 60 entries make the list longer than the view; without that there would be
    // nothing to scroll.
    form.resize(400, 150);
    form.show();
    for (int i = 0; i < 60; ++i)
        form.AddMsg(QStringLiteral("строка %1").arg(i), {}, {}, {}, false);
    QScrollBar* bar = form.MsgTree->verticalScrollBar();
    // Guards the checks that follow: with no scroll range the bar would stay at 0 whatever the
    // form did.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_GT(bar->value(), 0) << "ticked: the new entry is scrolled into view";

    form.AutoScrollCB->setChecked(false);
    // Going back to the top first makes any later jump to a new entry visible as a value above 0.
    bar->setValue(0);
    for (int i = 0; i < 20; ++i)
        form.AddMsg(QStringLiteral("ещё %1").arg(i), {}, {}, {}, false);
    EXPECT_EQ(bar->value(), 0);
}

// Codes 1 to 4 and 71 to 74 each map to one object type and give one call. Code 17 can mean two
// types: obPotr is tried first, and obCTP only when the scheme answers -1, so id 14 gives two
// calls and id 13 just one. Ids below 1 and unknown codes never reach the scheme.
TEST_F(MsgFormTest, ShowObjectPicksTheSchemeType)
{
    struct Case
    {
        const char* name;
        const char* id;
        const char* type;
        std::set<std::pair<int, TObjType>> loaded;
        QList<std::pair<int, TObjType>> calls;
    };
    const Case cases[] = {
        {"consumer", "5", "1", {}, {{5, obPotr}}},
        {"pipe", "6", "2", {}, {{6, obTruba}}},
        {"chamber", "7", "3", {}, {{7, obTKam}}},
        {"node", "8", "4", {}, {{8, obUsel}}},
        {"source", "9", "71", {}, {{9, obKotel}}},
        {"ctp", "10", "72", {}, {{10, obCTP}}},
        {"pump station", "11", "73", {}, {{11, obPNS}}},
        {"reservoir", "12", "74", {}, {{12, obReservuar}}},
        {"17 with consumer", "13", "17", {{13, obPotr}}, {{13, obPotr}}},
        {"17 without consumer", "14", "17", {{14, obCTP}}, {{14, obPotr}, {14, obCTP}}},
        {"17 neither", "15", "17", {}, {{15, obPotr}, {15, obCTP}}},
        {"other code", "16", "5", {}, {}},
        {"blank id and type", "", "", {}, {}},
        {"id below 1", "0", "1", {}, {}},
        {"negative id", "-3", "2", {}, {}},
    };
    FakeSchemWindow scheme;
    RegisterService<ISchemWindowService>(&scheme);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the log for each case keeps the tested line at the same place, the first child
        // of the first header, which is what Focus(0, 0) selects.
        form.ClearMsg();
        // The header has no object, so a call can come only from the focused child.
        form.AddMsg(QStringLiteral("head"), {}, {}, QStringLiteral("3"), false);
        form.AddMsg(QStringLiteral("line"), QLatin1String(c.id), QLatin1String(c.type), QStringLiteral("2"), true);
        scheme.loaded = c.loaded;
        scheme.calls.clear();
        Focus(0, 0);
        form.ShowObject();
        EXPECT_EQ(scheme.calls, c.calls);
    }
    EXPECT_TRUE(boxes.isEmpty()) << "an object that is not loaded is not mentioned";

    // Nothing focused: nothing happens.
    scheme.calls.clear();
    // An invalid index takes the focus away, so ShowObject has no entry to work on.
    form.MsgTree->setCurrentIndex({});
    form.ShowObject();
    EXPECT_TRUE(scheme.calls.isEmpty());
}

TEST_F(MsgFormTest, DoubleClickShowsTheObject)
{
    FakeSchemWindow scheme;
    RegisterService<ISchemWindowService>(&scheme);
    form.resize(400, 200);
    form.show();
    form.AddMsg(QStringLiteral("Потребитель"), QStringLiteral("21"), QStringLiteral("1"), {}, false);
    // The click position comes from the row's rectangle on screen, so the window has to be up and
    // laid out before it is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect r = form.MsgTree->visualRect(form.Model()->index(0, 1));
    // The events of a real double click: press, release, double click, release.
    QTest::mouseClick(form.MsgTree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(form.MsgTree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(form.MsgTree->viewport(), Qt::LeftButton, {}, r.center());
    // The whole series of mouse events must show the object exactly once; a single click that also
    // showed it would add a second call.
    EXPECT_EQ(scheme.calls, (QList<std::pair<int, TObjType>> {{21, obPotr}}));
}

// No scheme service is registered in this test, so ShowObject has to report that with a box
// instead of calling it.
TEST_F(MsgFormTest, WithoutSchemeWindowTheUserIsTold)
{
    form.AddMsg(QStringLiteral("Труба"), QStringLiteral("3"), QStringLiteral("2"), {}, false);
    Focus(0);
    form.ShowObject();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("Окно схемы")));

    boxes.clear();
    // This entry has id 0. That is found out before the scheme window is looked for, so no box
    // appears even though the window is still absent.
    form.AddMsg(QStringLiteral("Без объекта"), {}, {}, {}, false);
    Focus(1);
    form.ShowObject();
    EXPECT_TRUE(boxes.isEmpty()) << "an entry without an object needs no scheme window";
}

// The file is flat: a header is followed by its children, then comes the next header, and nothing
// in the five lines tells the level. The log here mixes headers with children and a single line to
// pin that order.
TEST_F(MsgFormTest, SavedLogHoldsEveryEntryInFiveLineBlocks)
{
    form.AddMsg(QStringLiteral("Расчет"), {}, {}, QStringLiteral("3"), false);
    form.AddMsg(QStringLiteral("Нет давления"), QStringLiteral("17"), QStringLiteral("2"), QStringLiteral("2"), true);
    form.AddMsg(QStringLiteral("Сообщение сервера"), QStringLiteral("40"), QStringLiteral("71"), {}, true);
    form.AddMsg(QStringLiteral("Проверка"), {}, {}, QStringLiteral("3"), false);
    form.AddMsg(QStringLiteral("Готово"), {}, {}, QStringLiteral("1"), true);
    form.AddMsg(QStringLiteral("Одиночная строка"), QStringLiteral("5"), QStringLiteral("1"), {}, false);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log"));
    ASSERT_TRUE(form.SaveToFile(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".txt"))) << "no extension is added";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Six entries of five lines give 30 line ends. The same count of plain LF below shows that
    // none stands without its CR.
    EXPECT_EQ(bytes.count("\r\n"), 6 * 5);
    EXPECT_EQ(bytes.count('\n'), 6 * 5) << "every line ends with CR LF";

    QList<TMsgNode> read;
    ASSERT_TRUE(ReadMsgLog(bytes, read));
    ASSERT_EQ(read.size(), 6);
    const char* order[] = {"Расчет", "Нет давления", "Сообщение сервера", "Проверка", "Готово", "Одиночная строка"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read[i].Msg, QString::fromUtf8(order[i]));
    // Entries() lists the tree in the same flat order, so this one comparison covers all the
    // fields of every entry, the time included.
    EXPECT_EQ(read, form.Model()->Entries()) << "the file reads back as the same entries";
    EXPECT_EQ(read[1].IdObj, 17);
    EXPECT_EQ(read[1].ObjType, 2);
    EXPECT_EQ(read[1].Mode, 2);

    // Saving again replaces the file; an empty log gives an empty file.
    form.ClearMsg();
    ASSERT_TRUE(form.SaveToFile(path));
    // Size 0 shows two things: the old content is cut off and not just overwritten from the start,
    // and an empty log writes no header or blank line.
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(MsgFormTest, SaveCommandAsksForTheFileInTheProgramFolder)
{
    form.AddMsg(QStringLiteral("Строка"), {}, {}, {}, false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("сообщения.txt"));
    // The answerer hands this path back as the user's choice, so SaveMsgs runs to the end without
    // a real file dialog.
    answer = TDialogAnswer::File(path);
    form.SaveMsgs();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Kind, TDialogKind::SaveFile);
    EXPECT_EQ(boxes[0].Filter, QStringLiteral("TXT|*.txt"));
    // For a save dialog the event's Text carries the starting folder. QDir objects are compared
    // instead of strings, so a difference in how the same folder is written does not matter.
    EXPECT_EQ(QDir(boxes[0].Text), QDir(QCoreApplication::applicationDirPath()));
    ASSERT_TRUE(QFile::exists(path));
    QList<TMsgNode> read;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ReadMsgLog(file.readAll(), read));
    EXPECT_EQ(read, form.Model()->Entries());

    // Cancelled: nothing is written.
    boxes.clear();
    answer = TDialogAnswer::Cancel();
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    form.SaveMsgs();
    EXPECT_FALSE(QFile::exists(other));
    // The dialog was opened once, and cancelling it brings no second box such as an error message.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(MsgFormTest, FailedSaveIsReported)
{
    form.AddMsg(QStringLiteral("Строка"), {}, {}, {}, false);
    QTemporaryDir dir;
    // A folder that cannot exist: its parent is a file.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    {
        // The inner scope closes the file before the save is tried, so the path fails because its
        // parent is a file and not because that file is open.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(form.SaveToFile(blocker + QStringLiteral("/log.txt")));
    // SaveToFile reports the failure itself and also returns false, so a caller need not show a
    // box of its own. The text has to name the file.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("log.txt")));
}

TEST_F(MsgFormTest, ExportGoesToTheRegisteredExporter)
{
    form.AddMsg(QStringLiteral("a"), {}, {}, {}, false);
    // No exporter is registered yet, so the command ends in one box that names the missing
    // feature.
    form.ExportMsgs();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("Экспорт в Excel")));

    FakeExporter exporter;
    RegisterService<ITreeExportService>(&exporter);
    boxes.clear();
    // Goes through the menu action, which also proves that the action is connected to the export.
    form.ExportItem->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(exporter.count, 1);
    EXPECT_EQ(exporter.tree, form.MsgTree);
    // Both columns are passed on for fitting, and shading of the top-level rows is asked for.
    EXPECT_EQ(exporter.columns, (QList<int> {0, 1}));
    EXPECT_TRUE(exporter.shade);
}

} // namespace
