// The import of consumer-system parameters from workbooks, the user's way against the stand-in
// server with the demo town: the dialog opened by its command's handler, a workbook written by
// another program chosen in the file dialog, the kind and parameters picked, the import run,
// the statistics read from the dialog and the values read back from the server's database.
// Hostile cells are refused before anything is sent, or bound by the server.

#include "CraftedWorkbooks.h"
#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "sourcedata/grids/ExcelImportForm.h"
#include "sourcedata/grids/SysParamsImpForm.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ui_test;

// A file of that name in the folder holding bytes that are no workbook.
QString NotABook(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The QFile is a local, so its destructor closes it and flushes the bytes on return; the
    // caller can hand the path to the client at once. The literals passed in end at their first
    // zero byte, so such test bytes must not contain one.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// One row of potr_systems as a target for an import: its Id for the "Идентификатор" criterion and
// the subscriber number of the consumer it belongs to for "Абонентский номер".
struct TSystem
{
    int Id = 0;
    QString Abon;
};

// Shared steps for the import tests: HeatingSystems picks real targets, Write makes the workbook,
// Import drives the window, and Values and Snapshot read the database before and after. The
// database is read through fServer and not through the client, so a check does not depend on what
// the client believes it saved.
class SysParamsImportTest : public TDemoClientTest
{
protected:
    // The heating systems (the first kind) of the model's consumers that have a subscriber number.
    QList<TSystem> HeatingSystems(int model) const
    {
        // Each row comes back as text with its columns joined by '|'. ORDER BY with LIMIT 3 makes
        // the choice repeatable, so systems[0] and systems[1] are the same rows on each run over
        // the same data. The condition <> '' also drops consumers whose number is NULL. Fewer than
        // three may come back, so callers assert the size they need before indexing.
        QList<TSystem> r;
        for (const QString& row : fServer.SqlRows(
                 QStringLiteral("SELECT s.Id, h.AbonNumber FROM potr_systems s JOIN scheme_rows h ON h.Id = s.IdPotr "
                                "WHERE s.SysType = 1 AND h.IdObject = %1 AND h.AbonNumber <> '' ORDER BY s.Id LIMIT 3")
                     .arg(model))) {
            const QStringList f = row.split(QLatin1Char('|'));
            r.append({f.value(0).toInt(), f.value(1)});
        }
        return r;
    }
    QString Values(int system) const
    {
        // Gives one string such as "0.25|18.0|9.0" in the order load, temperature, agreed load.
        // The tests pick fields out of it with section() by position, so the order of the columns
        // here must not change. An unknown Id gives an empty string.
        return fServer
            .SqlRows(QStringLiteral("SELECT Nagr, Temper, Nagr_ES FROM potr_systems WHERE Id = %1").arg(system))
            .value(0);
    }
    QString Snapshot() const
    {
        // A fingerprint of the whole table for tests in which nothing may be written. The total()
        // function yields 0.0 where sum() would yield NULL, so the text stays comparable even with
        // empty columns.
        return fServer
            .SqlRows(QStringLiteral("SELECT count(*), total(Nagr), total(Temper), total(Nagr_ES) FROM potr_systems"))
            .join(QLatin1Char(';'));
    }
    // A workbook written by another program; false when there is none here.
    bool Write(const QString& path, const QJsonArray& rows)
    {
        // Three results are told apart here. No writer at hand gives an empty optional, so the
        // caller skips its test; a writer that ran and failed records a test failure; otherwise
        // the book is there. The format follows the file name's ending, and a name that does not
        // end in "xlsx" is written as "xls".
        const std::optional<bool> ok =
            WriteSheetExternally(path, path.endsWith(u"xlsx") ? QStringLiteral("xlsx") : QStringLiteral("xls"), rows);
        if (!ok)
            return false;
        EXPECT_TRUE(*ok);
        return true;
    }

    // What the user sees after an import.
    struct TOutcome
    {
        // Kept as the label texts themselves, so the tests compare what is on the screen.
        // NotUpdated is the count and Memo the list of the sheet rows behind it.
        QString Rows, NotUpdated, Updated, Memo;
        QStringList Boxes;
    };

    // Opens the dialog through its command's handler, chooses the file, the kind and the
    // parameters (by position), the criterion, and presses "Импорт".
    TOutcome Import(TMainCForm* f, const QString& file, int kind, const QList<int>& ticks, bool byAbon,
        const std::function<void(TSysParamsImpForm&)>& more = {})
    {
        // Filled inside the hook below while the dialog's widgets still exist, and returned after
        // the command's handler is done. If an ASSERT in the hook stops it early, the fields not
        // yet read stay empty and the caller's checks fail too.
        TOutcome out;
        TDialogRecorder boxes;
        // The answer for the file dialog is queued before the handler is called, since the handler
        // does not come back until the dialog has been dealt with.
        boxes.Script.push_back(TDialogAnswer::File(file));
        bool opened = false;
        // ASSERT macros return from the function they stand in, which must return void. Here that
        // is this lambda and not Import, so a failed step ends the work in the dialog, while
        // Import still returns its outcome.
        boxes.OnModal = [&](QDialog& d) {
            // A dialog of another type leaves the hook here, without touching "opened".
            auto* w = qobject_cast<TSysParamsImpForm*>(&d);
            if (!w)
                return;
            opened = true;
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Импорт параметров систем теплопотребления"));
            // The kind cannot be picked before a file has been chosen; the same box must be
            // enabled right after the choice.
            EXPECT_FALSE(Find<QComboBox>(w, QStringLiteral("SystemsCB"))->isEnabled());
            ASSERT_TRUE(Click(FindButton(w, QStringLiteral("OpenExcelSB"))));
            EXPECT_EQ(Find<QLineEdit>(w, QStringLiteral("FileEdit"))->text(), file);
            auto* kinds = Find<QComboBox>(w, QStringLiteral("SystemsCB"));
            ASSERT_TRUE(kinds->isEnabled());
            // The kind comes before the ticks because the parameter list belongs to the kind:
            // another kind shows another list with its own ticks.
            kinds->setCurrentIndex(kind);
            auto* list = Find<QListWidget>(w, QStringLiteral("ParamsCLB"));
            for (int i : ticks) {
                // A position past the end of the list gives a null item, which the assertion turns
                // into a failure instead of a crash.
                QListWidgetItem* item = list->item(i);
                ASSERT_TRUE(item);
                // Aims at the check box: 8 pixels from the item's left edge, halfway down its
                // height.
                const QRect r = list->visualItemRect(item);
                QTest::mouseClick(
                    list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
                // Whatever the click did, the item ends up ticked: one that was ticked beforehand
                // and lost its tick to the click gets it back here.
                if (item->checkState() != Qt::Checked)
                    item->setCheckState(Qt::Checked); // the style puts the box elsewhere
            }
            ASSERT_TRUE(
                Click(FindButton(w, byAbon ? QStringLiteral("Абонентский номер") : QStringLiteral("Идентификатор"))));
            // The caller's extra steps run when everything is chosen but nothing has been
            // imported, so they can change the choices and must put them back if the import is to
            // use them.
            if (more)
                more(*w);
            ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Импорт"))));
            out.Rows = Find<QLabel>(w, QStringLiteral("NumRowsLab"))->text();
            out.NotUpdated = Find<QLabel>(w, QStringLiteral("DontUpdateLab"))->text();
            out.Updated = Find<QLabel>(w, QStringLiteral("UpdateLab"))->text();
            out.Memo = Find<QPlainTextEdit>(w, QStringLiteral("NotUpdRowsMemo"))->toPlainText();
            SaveArtefact(Picture(w), QStringLiteral("sys-params-import.png"));
        };
        f->acImpSystemsParamsExecute();
        // Checked after the handler returns, because a hook that never saw the dialog would
        // otherwise leave all its expectations unrun and the test green. It is an EXPECT since
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(opened);
        // The recorder also notes texts that are no message, the empty ones and the chosen file's
        // path. Without them Boxes holds the messages alone, and tests can compare the whole list.
        for (const QString& t : boxes.Texts) {
            if (!t.isEmpty() && t != file)
                out.Boxes << t;
        }
        return out;
    }
};

// Each data row tries one case against either the first system, which must change, or the second,
// which must not. The sheet's row numbers count the caption as row 1, so the first data row is row
// 2.
TEST_F(SysParamsImportTest, RowsBySubscriberNumberUpdateTheirSystemsAndBadRowsAreListed)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    // ActiveObjectId names the model the client has open, so it is read after ShowClient.
    const QList<TSystem> systems = HeatingSystems(ActiveObjectId);
    ASSERT_GE(systems.size(), 2);
    // Every row addressed to the second system either has a load that cannot be used or stands at
    // or after the end of the data. Its values must therefore come out exactly as they were.
    const QString before1 = Values(systems[1].Id);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("системы.xlsx"));
    // Columns: a row mark, the subscriber number, then the kind's parameters from column 3.
    const QJsonArray rows = {
        QJsonArray {QStringLiteral("№"), QStringLiteral("Абонентский номер"), QStringLiteral("Нагрузка"),
            QStringLiteral("Договорная"), QStringLiteral("Температура")},
        QJsonArray {1, systems[0].Abon, QStringLiteral("0,25"), 9, 18},
        QJsonArray {2, systems[1].Abon, QStringLiteral("много"), 9, 19},
        QJsonArray {3, QStringLiteral("' OR 1=1 --"), 5, 9, 21},
        QJsonArray {4, systems[1].Abon, QJsonValue::Null, 9, 22},
        QJsonArray {5, systems[1].Abon, QStringLiteral("1;DELETE FROM potr_systems"), 9, 23},
        QJsonArray {QJsonValue::Null, systems[1].Abon, 7, 9, 24},
        QJsonArray {7, systems[1].Abon, 7, 9, 25},
    };
    if (!Write(path, rows))
        GTEST_SKIP() << "no independent spreadsheet writer";
    // Systems of the other kinds share the table. Their count and total load would show an update
    // that ignored the kind, or the DELETE carried in a load cell.
    const QString others =
        fServer.SqlRows(QStringLiteral("SELECT count(*), total(Nagr) FROM potr_systems WHERE SysType <> 1")).value(0);

    // With the subscriber number in column 2 the parameters start in column 3, so positions 0 and
    // 2 read columns 3 and 5. Column 4, position 1, is not ticked, and its 9 must not be written.
    const TOutcome o = Import(f, path, 0, {0, 2}, true);
    EXPECT_TRUE(o.Boxes.isEmpty()) << o.Boxes.join(QLatin1Char('|')).toStdString();
    // Rows 2 to 6; row 7 has an empty first cell and ends the data.
    EXPECT_EQ(o.Rows, QStringLiteral("5"));
    // The two are row 2, which changed the first system, and row 4, whose subscriber number is the
    // quoted text. Such a statement is valid and matches no consumer, and the count goes by
    // statements accepted.
    EXPECT_EQ(o.Updated, QStringLiteral("2")) << "the quoted subscriber number counts although it found nothing";
    EXPECT_EQ(o.NotUpdated, QStringLiteral("3"));
    // The listed numbers are sheet rows: 3 has a word for the load, 5 an empty load, 6 a load with
    // a second statement in it. Each number is followed by a comma, the last one too.
    EXPECT_EQ(o.Memo, QStringLiteral("3,\n5,\n6,"));
    // Only the first two fields are compared, as the agreed load was not ticked. The text "0,25"
    // with a decimal comma must arrive as 0.25.
    EXPECT_EQ(Values(systems[0].Id).section(QLatin1Char('|'), 0, 1), QStringLiteral("0.25|18.0"));
    EXPECT_EQ(Values(systems[1].Id), before1);
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT count(*), total(Nagr) FROM potr_systems WHERE SysType <> 1")).value(0),
        others);
}

// The same window with the other criterion and the older file format. Without a subscriber-number
// column the parameters begin at column 2, so positions 0 and 1 read columns 2 and 3.
TEST_F(SysParamsImportTest, RowsByIdentifierReadParametersOneColumnLeftInAnExcel97Book)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    const QList<TSystem> systems = HeatingSystems(ActiveObjectId);
    ASSERT_GE(systems.size(), 2);
    const QString before1 = Values(systems[1].Id);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("systems.xls"));
    // No subscriber-number column: the load in column 2, the agreed load in 3; the identifier of
    // the first kind stands in column 14.
    auto row = [](const QJsonValue& mark, const QJsonValue& nagr, const QJsonValue& nagrEs, const QJsonValue& id) {
        // Three values are padded with empty cells up to 13, so that the identifier appended last
        // lands in column 14, under its caption.
        QJsonArray r {mark, nagr, nagrEs};
        while (r.size() < 13)
            r.append(QJsonValue::Null);
        r.append(id);
        return r;
    };
    // Thirteen filler captions and then "Идентификатор" as the fourteenth, in step with the
    // padding of the data rows.
    QJsonArray caption;
    for (int c = 1; c <= 13; ++c)
        caption.append(QStringLiteral("Столбец %1").arg(c));
    caption.append(QStringLiteral("Идентификатор"));
    // Sheet row 2 is good and has a load with a decimal comma. Rows 3 and 4 carry identifiers that
    // are no whole number, "12.5" and "1 OR 1=1". Row 5 has a well-formed number and zero loads.
    const QJsonArray rows = {caption, row(1, QStringLiteral("1,5"), 2.25, systems[0].Id),
        row(2, 3, 4, QStringLiteral("12.5")), row(3, 3, 4, QStringLiteral("1 OR 1=1")), row(4, 0, 0, 999999)};
    if (!Write(path, rows))
        GTEST_SKIP() << "no independent spreadsheet writer";

    const TOutcome o = Import(f, path, 0, {0, 1}, false);
    EXPECT_TRUE(o.Boxes.isEmpty()) << o.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(o.Rows, QStringLiteral("4"));
    EXPECT_EQ(o.NotUpdated, QStringLiteral("2"));
    // Only the two malformed identifiers are listed. Row 5 with 999999 is not among them, since
    // its identifier reads as a number and its zeros are values, not blanks.
    EXPECT_EQ(o.Memo, QStringLiteral("3,\n4,"));
    // Fields 0 and 2 are checked apart because the temperature between them was not ticked. "1,5"
    // as text and 2.25 as a number must both be stored as numbers.
    EXPECT_EQ(Values(systems[0].Id).section(QLatin1Char('|'), 0, 0), QStringLiteral("1.5"));
    EXPECT_EQ(Values(systems[0].Id).section(QLatin1Char('|'), 2, 2), QStringLiteral("2.25"));
    EXPECT_EQ(Values(systems[1].Id), before1);

    // The same book by subscriber number lacks its column: the message, the statistics at zero.
    const TOutcome wrongKey = Import(f, path, 0, {0}, true);
    EXPECT_EQ(wrongKey.Boxes, QStringList {QStringLiteral("В таблице отсутствуют данные по абонентским номерам!")});
    EXPECT_EQ(wrongKey.Rows, QStringLiteral("0"));
}

// Three imports that must each stop with one message. A single snapshot taken before the first is
// compared after the last, so it covers all of them.
TEST_F(SysParamsImportTest, RefusalsBeforeAnythingIsSentAndTicksKeptPerKind)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    // Plain text under a workbook's name: the ending alone must not be enough for the import.
    const QString text = NotABook(dir, QStringLiteral("не книга.xls"), "Абонентский номер;Нагрузка\n1;2\n");
    const QString snapshot = Snapshot();

    // Nothing ticked.
    EXPECT_EQ(
        Import(f, text, 1, {}, false).Boxes, QStringList {QStringLiteral("Не отмечен ни один параметр системы!")});
    // Not a workbook.
    EXPECT_EQ(Import(f, text, 1, {0}, false).Boxes,
        QStringList {QStringLiteral("Не верный файл!\nфайл не является книгой Excel")});

    // A book without the identifier caption.
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    // The first caption is "Код", which the search for the identifier column must not accept.
    if (!Write(book, QJsonArray {QJsonArray {QStringLiteral("Код"), QStringLiteral("Нагрузка")}, QJsonArray {1, 2}}))
        GTEST_SKIP() << "no independent spreadsheet writer";
    // Starts as false so that a hook that never ran fails the check after the import.
    bool ticksKept = false;
    // Import has ticked position 1 of kind 1 by the time this runs. Kind 8 must show its own 7
    // parameters with position 1 clear, and going back to kind 1 must bring its tick back without
    // adding one at position 0. The import then goes on with kind 1.
    const TOutcome o = Import(f, book, 1, {1}, false, [&](TSysParamsImpForm& w) {
        auto* kinds = Find<QComboBox>(&w, QStringLiteral("SystemsCB"));
        auto* list = Find<QListWidget>(&w, QStringLiteral("ParamsCLB"));
        kinds->setCurrentIndex(8);
        EXPECT_EQ(list->count(), 7);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        kinds->setCurrentIndex(1);
        ticksKept = list->item(1)->checkState() == Qt::Checked && list->item(0)->checkState() == Qt::Unchecked;
    });
    EXPECT_TRUE(ticksKept);
    EXPECT_EQ(o.Boxes, QStringList {QStringLiteral("В таблице отсутствуют данные по идентификаторам!")});
    EXPECT_EQ(o.Rows, QStringLiteral("0"));
    EXPECT_EQ(Snapshot(), snapshot);
}

// The server reads each statement strictly and binds its values: what the client never builds
// is refused, whoever sends it.
TEST_F(SysParamsImportTest, TheServerTakesOnlyTheImportsShapesAndChecksTheRule)
{
    // No window takes part here: the statements go straight over a connection, so what is tested
    // is the server's own check and not the care of the client.
    std::unique_ptr<TSocketConnection> c = fServer.Connect(QStringLiteral("ivanov"));
    const TDevServer::TLogin login = TDevServer::Login(*c);
    ASSERT_EQ(login.Result, 1);
    const QString snapshot = Snapshot();
    // A tail of the accepted form for a subscriber number that finds nothing, so the statements
    // built with it run without changing a row. Its leading space joins the one at the end of the
    // first half, giving the two spaces before WHERE that the other statements have.
    const QString abon = QStringLiteral(" WHERE SUBSTRING(Cod,5,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber='x')");
    // Each entry leaves the accepted form in one respect: a second statement, a column that is not
    // importable, a column set twice, a quoted number, an added condition, another offset into
    // Cod, a condition inside the subquery, or a table with a column not taken for it.
    const char* refused[] = {
        "UPDATE ZavisimSource SET Nagr=1;DELETE FROM potr_systems  WHERE Id=1",
        "UPDATE ZavisimSource SET Caption=1  WHERE Id=1",
        "UPDATE ZavisimSource SET Nagr=1,Nagr=2  WHERE Id=1",
        "UPDATE ZavisimSource SET Nagr='1'  WHERE Id=1",
        "UPDATE ZavisimSource SET Nagr=1  WHERE Id=1 OR 1=1",
        "UPDATE ZavisimSource SET Nagr=1  WHERE SUBSTRING(Cod,8,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber='x')",
        "UPDATE ZavisimSource SET Nagr=1  WHERE SUBSTRING(Cod,5,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber='x' "
        "OR '1'='1')",
        "UPDATE GVSOtkrSource SET Sopr=1  WHERE Id=1",
    };
    for (const char* s : refused)
        EXPECT_THROW(c->Call(QStringLiteral("ClientQuery"), {QString::fromUtf8(s)}), EServerError) << s;
    // A quote in the subscriber number is a value, doubled in the literal: nothing is found.
    const TRemoteValue none = c->Call(QStringLiteral("ClientQuery"),
        {QStringLiteral("UPDATE ZavisimSource SET Nagr=1  WHERE SUBSTRING(Cod,5,60) in (SELECT Id FROM VvodInfo WHERE "
                        "AbonNumber=''' OR ''1''=''1')")});
    // False is an answer, not a refusal: the statement was taken and found no row. A refused one
    // would have thrown EServerError.
    EXPECT_FALSE(none.ToBool());
    EXPECT_EQ(Snapshot(), snapshot);

    // With full access to the import's rule it runs; without, it is refused.
    EXPECT_FALSE(
        c->Call(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE ZavisimSource SET Nagr=1 ") + abon}).ToBool());
    // The same statement is sent before and after this line, so the access level is the only thing
    // that can turn the answer into a refusal. The call with full access has to come first.
    fServer.SetAccess(login.UserRoleId, QStringLiteral("Ish_Import_Excel"), 1);
    EXPECT_THROW(c->Call(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE ZavisimSource SET Nagr=1 ") + abon}),
        EServerError);
    EXPECT_EQ(Snapshot(), snapshot);
}

// Statements sent ahead of their answers, as the object import sends them, are answered one by
// one in the order they were sent; one refused among them changes nothing and every other one
// is saved, for every connection to see.
TEST_F(SysParamsImportTest, StatementsSentAheadAreAnsweredInOrderEachOnItsOwn)
{
    std::unique_ptr<TSocketConnection> c = fServer.Connect(QStringLiteral("ivanov"));
    const TDevServer::TLogin login = TDevServer::Login(*c);
    ASSERT_EQ(login.Result, 1);
    // Without a client window nothing sets ActiveObjectId, so the model is taken from the record
    // of the user who has just logged in.
    const int model =
        fServer.SqlRows(QStringLiteral("SELECT LastObject FROM user_params WHERE UserId = %1").arg(login.UserId))
            .value(0)
            .toInt();
    const QList<TSystem> systems = HeatingSystems(model);
    ASSERT_GE(systems.size(), 2);
    const QString row = fServer
                            .SqlRows(QStringLiteral("SELECT Id, Muid FROM scheme_rows WHERE IdObject = %1 AND Tip = 1 "
                                                    "ORDER BY Id LIMIT 1")
                                         .arg(model))
                            .value(0);
    const QString element = row.section(QLatin1Char('|'), 0, 0);
    // Takes everything after the first '|', so a Muid that contains the separator itself stays
    // whole.
    const QString muid = row.section(QLatin1Char('|'), 1);
    // Filled by chained arg() calls, the value first and the identifier second.
    const QString nagr = QStringLiteral("UPDATE ZavisimSource SET Nagr=%1  WHERE Id=%2");
    // A line of the tools' batch ends with a carriage return. Two such lines joined make one call
    // with one answer, which the third case below relies on.
    const QString mark = QStringLiteral("UPDATE Schem SET Muid='%1' WHERE IdObject=%2 AND Id=%3\r");
    struct TCase
    {
        QString Statement;
        // True when the statement ran and found its row, false when it ran and found none.
        std::optional<bool> Found; // none: refused
    };
    // Refused and accepted statements alternate, so an answer out of step would show up at once.
    // The loads 11, 12 and 13 differ so that the value stored later tells which statement put it
    // there.
    const TCase cases[] = {
        {nagr.arg(11).arg(systems[0].Id), true},
        {QStringLiteral("UPDATE ZavisimSource SET Nagr=1;DELETE FROM potr_systems  WHERE Id=1"), std::nullopt},
        // A batch of the tools whose second line is not one of theirs: neither line is applied.
        {mark.arg(QStringLiteral("сначала")).arg(model).arg(element) + QStringLiteral("UPDATE Schem SET Cod='x'\r"),
            std::nullopt},
        {nagr.arg(12).arg(999999999), false},
        {mark.arg(QStringLiteral("метка")).arg(model).arg(element), true},
        {nagr.arg(13).arg(systems[1].Id), true},
    };
    // PostCall gives back a number for each call without waiting for its answer. All six are on
    // their way before the first answer is taken, and the numbers tie each answer to its case.
    QList<qint64> sent;
    for (const TCase& k : cases)
        sent << c->PostCall(QStringLiteral("ClientQuery"), {k.Statement});
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const TCase& k = cases[i];
        if (!k.Found) {
            // The error belongs to this call alone: the loop goes on and the next answer must
            // still match its own case.
            EXPECT_THROW(c->TakeCall(sent[i], QStringLiteral("ClientQuery")), EServerError)
                << k.Statement.toStdString();
            continue;
        }
        const TRemoteValue v = c->TakeCall(sent[i], QStringLiteral("ClientQuery"));
        // The tools' batch answers how many rows it changed, the import whether it found its row.
        EXPECT_EQ(v.ToBool(), *k.Found) << k.Statement.toStdString();
    }
    // The load is 11 and not 1, so the refused statement sent right after it left no trace.
    // Reading through fServer and not through the connection that wrote shows that the change is
    // saved.
    EXPECT_EQ(Values(systems[0].Id).section(QLatin1Char('|'), 0, 0), QStringLiteral("11.0"));
    EXPECT_EQ(Values(systems[1].Id).section(QLatin1Char('|'), 0, 0), QStringLiteral("13.0"));
    // The old mark must differ from the new one, or the next check would pass without any update.
    EXPECT_NE(muid, QStringLiteral("метка"));
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Muid FROM scheme_rows WHERE Id = %1").arg(element)).value(0),
        QStringLiteral("метка"));
    // The connection goes on as before: a call after them is answered at once.
    EXPECT_TRUE(c->Call(QStringLiteral("ClientQuery"), {nagr.arg(14).arg(systems[0].Id)}).ToBool());
    EXPECT_EQ(Values(systems[0].Id).section(QLatin1Char('|'), 0, 0), QStringLiteral("14.0"));
}

} // namespace

namespace {

// Adds the second import window to the helpers of the first: HeatingSystems, Write, Snapshot and
// Import are used here as they are.
class ObjectImportTest : public SysParamsImportTest
{
protected:
    // The two numbers count from different starts, because entry 0 of the drop-down list means "do
    // not import". So {1, 3} sends the workbook's second column to the third parameter.
    struct TMapping
    {
        int Column; // the grid's row: the workbook column from 0
        int Field; // the parameter from 1
    };
    // Opens "Импорт данных" from the main menu, loads the workbook, picks the kind, maps the
    // columns through the grid's drop-down lists, and runs the import; the result lines.
    QStringList ImportObjects(TMainCForm* f, const QString& file, const QString& kind, const QList<TMapping>& map,
        const QString& symbol = {}, QStringList* boxesOut = nullptr)
    {
        QStringList result;
        TDialogRecorder boxes;
        // Queued before the command is triggered, for the file dialog that "Обзор" opens later.
        boxes.Script.push_back(TDialogAnswer::File(file));
        bool opened = false;
        boxes.OnModal = [&](QDialog& d) {
            auto* w = qobject_cast<TExcelImportForm*>(&d);
            if (!w)
                return;
            opened = true;
            // The window must start afresh each time it is opened, with nothing left of an earlier
            // import.
            EXPECT_EQ(Find<QPlainTextEdit>(w, QStringLiteral("ResultMemo"))->toPlainText(),
                QStringLiteral("Результаты импорта"));
            EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Файл не загружен"));
            // Without a symbol the field keeps what the window put there.
            if (!symbol.isEmpty())
                ASSERT_TRUE(TypeInto(Find<QLineEdit>(w, QStringLiteral("Символ конца данных")), symbol));
            ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
            EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Файл загружен"));
            auto* kinds = Find<QTreeWidget>(w, QStringLiteral("ObjectTV"));
            const QList<QTreeWidgetItem*> found = kinds->findItems(kind, Qt::MatchExactly);
            // The caption has to be unique in the tree, since the item found is then used by its
            // index.
            ASSERT_EQ(found.size(), 1);
            // The item is scrolled into view first, because the click goes to its rectangle in the
            // viewport.
            kinds->scrollToItem(found[0]);
            QTest::mouseClick(
                kinds->viewport(), Qt::LeftButton, Qt::NoModifier, kinds->visualItemRect(found[0]).center());
            // Shows that the click was taken, and that the window numbers the kinds as the tree
            // does. The check of the mapping below indexes ImpElements by that number.
            ASSERT_EQ(w->ActiveObj(), kinds->indexOfTopLevelItem(found[0]));
            auto* grid = Find<QTreeWidget>(w, QStringLiteral("ParamsVST"));
            for (const TMapping& m : map) {
                QTreeWidgetItem* row = grid->topLevelItem(m.Column);
                ASSERT_TRUE(row);
                QRect r = grid->visualItemRect(row);
                // The drop-down list sits in the grid's second column, so the click goes 20 pixels
                // inside that section. The row's rectangle is used for the height alone.
                const int x = grid->header()->sectionViewportPosition(1) + 20;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, r.center().y()));
                QComboBox* list = nullptr;
                // More than one editor of this name can exist at a time, as a closed one may not
                // be deleted yet. The visible one belongs to the cell just clicked.
                for (QComboBox* c : grid->findChildren<QComboBox*>(QStringLiteral("MappingEdit")))
                    if (c->isVisible())
                        list = c;
                ASSERT_TRUE(list) << "no editor on the mapping cell";
                EXPECT_EQ(list->itemText(0), QStringLiteral("Не импортировать"));
                list->setCurrentIndex(m.Field);
                // Return commits the choice and closes the editor. The deferred deletions are then
                // sent explicitly, because this code runs inside the dialog's loop and they could
                // otherwise wait; the next pass would find the old editor among the grid's
                // children.
                QTest::keyClick(list, Qt::Key_Return);
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // Field counts from 1 and ImpParams from 0, hence the minus one: field 3 must show
                // the caption of ImpParams[2].
                EXPECT_EQ(row->text(1), w->ImpElements()[w->ActiveObj()].ImpParams[m.Field - 1].Cap);
            }
            SaveArtefact(Picture(w), QStringLiteral("object-import.png"));
            ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Импорт"))));
            // This status says that the import ran to its end, not that every row was saved. Rows
            // not found or refused are told only in the result lines.
            EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Данные обновлены!"));
            // The lines are read while the window exists. The opening text "Результаты импорта" is
            // not expected among them, as the results take its place.
            result = Find<QPlainTextEdit>(w, QStringLiteral("ResultMemo"))->toPlainText().split(QLatin1Char('\n'));
        };
        EXPECT_TRUE(Trigger(FindAction(f, QStringLiteral("acImportExcel"))));
        EXPECT_TRUE(opened);
        if (boxesOut)
            *boxesOut = boxes.Texts;
        return result;
    }
    QString Consumer(const QString& abon, const QString& columns) const
    {
        // Both arguments go into one arg() call, so a percent sign in the subscriber number is not
        // taken for a placeholder. The columns are put in as SQL text and come back joined by '|'.
        return fServer
            .SqlRows(
                QStringLiteral("SELECT %1 FROM scheme_rows WHERE Tip = 1 AND AbonNumber = '%2'").arg(columns, abon))
            .value(0);
    }
};

// Two columns are mapped to parameters kept in different tables, so a row makes two statements and
// normally two result lines. The rows below the caption then cover a good key, a blank one, an
// unknown one, a hostile one, a bad value and the end symbol.
TEST_F(ObjectImportTest, ConsumersTwoTablesPerRowEndSymbolBlankKeysAndHostileCells)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    const QList<TSystem> systems = HeatingSystems(ActiveObjectId);
    ASSERT_GE(systems.size(), 2);
    const QString a1 = systems[0].Abon;
    const QString a2 = systems[1].Abon;
    // The second consumer appears in a row with a bad value and again after the end symbol, so
    // neither may change these two fields.
    const QString before2 = Consumer(a2, QStringLiteral("Etazh, Geo"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("объекты.xlsx"));
    // The "#" in the caption row stands in the fourth column and must not end the data: the rows
    // under it are still expected in the results. It ends them in the first column, at sheet row
    // 7.
    const QJsonArray rows = {
        QJsonArray {QStringLiteral("Абонентский номер"), QStringLiteral("Этажей"), QStringLiteral("Отметка"),
            QStringLiteral("#"), QStringLiteral("Лишний")},
        QJsonArray {a1, 5, QStringLiteral("12,5"), QJsonValue::Null, 1},
        QJsonArray {QStringLiteral("   "), 9, 9},
        QJsonArray {QStringLiteral("нет такого"), 3, 0},
        QJsonArray {QStringLiteral("x' OR '1'='1"), 3, 1},
        QJsonArray {a2, QStringLiteral("1;DELETE FROM scheme_rows"), 1},
        QJsonArray {QStringLiteral("#"), 1, 1},
        QJsonArray {a2, 7, 7},
    };
    if (!Write(path, rows))
        GTEST_SKIP() << "no independent spreadsheet writer";
    // Guards against the DELETE in a cell as well as against rows being added for unknown numbers.
    const QString count = fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows")).value(0);

    // Etazh (third parameter) goes to the inputs' table, Geo (first) to the scheme rows.
    const QStringList lines =
        ImportObjects(f, path, QStringLiteral("Потребители"), {{1, 3}, {2, 1}}, QStringLiteral("#"));
    // The row whose key is only spaces leaves no line at all. The unknown and the hostile number
    // give two lines each, one per statement. The row with the bad number gives a single failure
    // line, and the row after "#" gives none.
    EXPECT_EQ(lines,
        (QStringList {QStringLiteral("[успешно] ") + a1, QStringLiteral("[успешно] ") + a1,
            QStringLiteral("[не найден] нет такого"), QStringLiteral("[не найден] нет такого"),
            QStringLiteral("[не найден] x' OR '1'='1"), QStringLiteral("[не найден] x' OR '1'='1"),
            QStringLiteral("[не удачно] ") + a2}));
    // The first consumer's "12,5" with a decimal comma goes to Geo as 12.5, and the 5 floors to
    // Etazh, although the mapping lists them in another order than the parameters.
    EXPECT_EQ(Consumer(a1, QStringLiteral("Etazh, Geo")), QStringLiteral("5|12.5"));
    EXPECT_EQ(Consumer(a2, QStringLiteral("Etazh, Geo")), before2) << "refused, and the row after \"#\" is not read";
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows")).value(0), count);
}

// A directory parameter is given in the workbook by its name and stored by its Id, and a cell
// holding "0" is a value to write, not an empty cell.
TEST_F(ObjectImportTest, SystemLookupAndZeroCells)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    const QList<TSystem> systems = HeatingSystems(ActiveObjectId);
    ASSERT_GE(systems.size(), 1);
    const QStringList elevator =
        fServer
            .SqlRows(
                QStringLiteral("SELECT Id, Cap FROM directories WHERE Kind = 'ElevTypes' ORDER BY Id DESC LIMIT 1"))
            .value(0)
            .split(QLatin1Char('|'));
    // Without a directory entry the split gives a single empty part, so the size check stops the
    // test before elevator[1] is used.
    ASSERT_EQ(elevator.size(), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("системы.xls"));
    const QJsonArray rows = {
        QJsonArray {
            QStringLiteral("Номер"), QStringLiteral("Нагрузка"), QStringLiteral("Элеватор"), QStringLiteral("Шайбы")},
        QJsonArray {systems[0].Abon, QStringLiteral("0,75"), elevator[1], QStringLiteral("0")},
    };
    if (!Write(path, rows))
        GTEST_SKIP() << "no independent spreadsheet writer";
    // The three columns go to parameters 1, 5 and 9 of the kind. One result line is expected for
    // the row, so all three values travel in one statement.
    const QStringList lines =
        ImportObjects(f, path, QStringLiteral("Зависимая система отопления"), {{1, 1}, {2, 5}, {3, 9}});
    EXPECT_EQ(lines, QStringList {QStringLiteral("[успешно] ") + systems[0].Abon});
    // The name from the cell must have become elevator[0], and the text "0" must be stored as 0.0.
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT Nagr, ElevType, Kol FROM potr_systems WHERE Id = %1").arg(systems[0].Id))
            .value(0),
        QStringLiteral("0.75|%1|0.0").arg(elevator[0]));
}

// An element kind found by code: the parameters mapped (by position, with their cells), where
// the stand-in keeps them (a query with %1 the element, %2 the network), what it reads after the
// import, and how many statements a row makes.
struct TElementCase
{
    // The caption as it stands in the window's tree; it also labels the failures of its case.
    const char* Kind;
    // The element's code in scheme_rows. From 71 up it is treated as a source, which has heads for
    // each network.
    int Tip;
    // The parameter's position from 1 and the cell to import into it. The workbook's columns are
    // laid out in this order.
    QList<std::pair<int, QJsonValue>> Cells;
    // Ends before WHERE, because the test still adds the join of the networks for a source and
    // then the condition on the element.
    const char* Stored;
    QString Expected;
    int Statements;
};

// Every case builds its own workbook with one good row and one hostile row, imports it through the
// window, and compares the result lines and the stored values.
TEST_F(ObjectImportTest, EveryElementKindUpdatesWhereItsPassportReads)
{
    TMainCForm* f = ShowClient();
    // The order matters: the network is selected, the handler is called to make it active, and
    // only then is ActiveNetwork read.
    ASSERT_TRUE(f);
    // The heating network: the sources' heads are written for the network chosen at the import.
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    const int network = ActiveNetwork.Id;
    ASSERT_GT(network, 0);
    // Takes the first named entry of a directory as two parts, Id and name. The name goes into a
    // cell and the Id into the expected result; a missing entry gives one part and stops at the
    // size checks.
    const auto directory = [&](const char* kind) {
        return fServer
            .SqlRows(QStringLiteral("SELECT Id, Cap FROM directories WHERE Kind = '%1' AND Cap <> '' ORDER BY Id "
                                    "LIMIT 1")
                         .arg(QLatin1String(kind)))
            .value(0)
            .split(QLatin1Char('|'));
    };
    const QStringList street = directory("Streets");
    const QStringList org = directory("Organiz");
    const QStringList nazn = directory("Nazn");
    ASSERT_EQ(street.size(), 2);
    ASSERT_EQ(org.size(), 2);
    ASSERT_EQ(nazn.size(), 2);
    // Narrowed to one network, so a source that belongs to several still gives a single row with
    // the heads of the network chosen.
    const QString heads = QStringLiteral(" JOIN istok_networks n ON n.IdIstok = r.Id AND n.IdNetwork = %2");
    // Котельные shows the pattern: Geo, street with house, and head make three statements, "60,5"
    // is stored as 60.5, and the street's name as its Id. The number of statements is not the
    // number of tables read back: ЦТП reads three and makes two. In Тепловые камеры a name the
    // directory lacks is stored as 0, and the row still succeeds.
    const QList<TElementCase> cases = {
        {"Котельные", 71, {{1, 140}, {2, street[1]}, {3, QStringLiteral("12а")}, {4, QStringLiteral("60,5")}},
            "SELECT r.Geo, e.Street, e.Home, n.NaporP FROM scheme_rows r JOIN equip_params e ON e.IdElem = r.Id",
            QStringLiteral("140.0|%1|12а|60.5").arg(street[0]), 3},
        {"ЦТП", 72, {{4, org[1]}, {5, nazn[1]}, {6, 1975}, {7, 12}, {11, 25}},
            "SELECT e.Prin, i.Nazn, e.God, i.Dlina, n.NaporO FROM scheme_rows r JOIN equip_params e ON e.IdElem = "
            "r.Id JOIN ctp_info i ON i.Id = r.Id",
            QStringLiteral("%1|%2|1975|12.0|25.0").arg(org[0], nazn[0]), 2},
        {"ПНС", 73, {{2, 45}, {4, 3}},
            "SELECT e.Napor, e.Kol FROM scheme_rows r JOIN equip_params e ON e.IdElem = r.Id", QStringLiteral("45.0|3"),
            1},
        {"Тепловые камеры", 3, {{3, QStringLiteral("2,5")}, {9, 1}, {12, org[1]}, {13, QStringLiteral("Нет такого")}},
            "SELECT i.Dlina, i.Zalitie, i.Prin, i.Otvet FROM scheme_rows r JOIN tk_info i ON i.IdTKam = r.Id",
            QStringLiteral("2.5|1|%1|0").arg(org[0]), 1},
        {"Запорная арматура", 10, {{2, 150}, {3, 100}},
            "SELECT v.DiamP, v.DiamO FROM scheme_rows r JOIN valve_params v ON v.IdValve = r.Id",
            QStringLiteral("150.0|100.0"), 1},
        {"Регуляторы", 11, {{1, 131}, {2, 30}, {3, QStringLiteral("0")}},
            "SELECT r.Geo, e.FixNaporP, e.FixNaporO FROM scheme_rows r JOIN equip_params e ON e.IdElem = r.Id",
            QStringLiteral("131.0|30.0|0.0"), 2},
        {"Магистральные шайбы", 12, {{2, QStringLiteral("8,5")}},
            "SELECT e.DiamSh FROM scheme_rows r JOIN equip_params e ON e.IdElem = r.Id", QStringLiteral("8.5"), 1},
        {"Перемычки", 13, {{2, 10}, {5, QStringLiteral("1,2")}, {6, 3}},
            "SELECT e.Dlina, e.Skms, e.Rashod FROM scheme_rows r JOIN equip_params e ON e.IdElem = r.Id",
            QStringLiteral("10.0|1.2|3.0"), 1},
    };
    QTemporaryDir dir;
    for (const TElementCase& k : cases) {
        SCOPED_TRACE(k.Kind);
        // The model's first element of the kind, given a code of its own (one is made where the
        // town has none), and a regime on the active network for the sources.
        QString id = fServer
                         .SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = %1 AND IdObject = %2 ORDER BY "
                                                 "Id LIMIT 1")
                                      .arg(k.Tip)
                                      .arg(ActiveObjectId))
                         .value(0);
        // The made-up Id is derived from the code, for example 980013 for Перемычки, so no two
        // cases can share one.
        if (id.isEmpty()) {
            id = QString::number(980000 + k.Tip);
            ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip) VALUES (%1, %2, %3)")
                                        .arg(id)
                                        .arg(ActiveObjectId)
                                        .arg(k.Tip)));
        }
        // A code such as "ИМП-71" gives the import a key that belongs to this element alone, which
        // the last check of the loop confirms.
        const QString cod = QStringLiteral("ИМП-%1").arg(k.Tip);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = '%1' WHERE Id = %2").arg(cod, id)));
        const bool source = k.Tip >= 71;
        // OR IGNORE keeps a link that is there already, since the town may have the source on this
        // network.
        if (source)
            ASSERT_TRUE(
                fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork) VALUES (%1, %2)")
                                .arg(id)
                                .arg(network)));
        // The second data row repeats the good cells under this key. Read as a condition it would
        // match every element; as a value it matches none.
        const QString hostile = QStringLiteral("x' OR '1'='1");
        QJsonArray head {QStringLiteral("Код")};
        QJsonArray row {cod};
        QJsonArray other {hostile};
        QList<TMapping> map;
        for (const auto& [param, cell] : k.Cells) {
            head.append(QStringLiteral("П%1").arg(param));
            row.append(cell);
            other.append(cell);
            // The caption has just been appended, so its index is the size minus one. The first
            // parameter makes the size 2 and gets column 1, after the key in column 0.
            map.append({int(head.size()) - 1, param});
        }
        const QString path = dir.filePath(QStringLiteral("%1.xlsx").arg(k.Tip));
        if (!Write(path, QJsonArray {head, row, other}))
            GTEST_SKIP() << "no independent spreadsheet writer";
        const QStringList lines = ImportObjects(f, path, QString::fromUtf8(k.Kind), map);
        // The window works row by row, so all the lines for the good code come before those for
        // the hostile key.
        QStringList expected;
        for (int i = 0; i < k.Statements; ++i)
            expected << QStringLiteral("[успешно] ") + cod;
        for (int i = 0; i < k.Statements; ++i)
            expected << QStringLiteral("[не найден] ") + hostile;
        EXPECT_EQ(lines, expected);
        // The pieces must be joined in this order, the networks before WHERE, to make a valid
        // query.
        QString stored = QString::fromUtf8(k.Stored);
        if (source)
            stored += heads;
        stored += QStringLiteral(" WHERE r.Id = %1");
        EXPECT_EQ(fServer.SqlRows(stored.arg(id, QString::number(network))).value(0), k.Expected);
        // Still exactly one element with the code: the import neither copied it nor gave it to
        // others.
        EXPECT_EQ(
            fServer.SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Cod = '%1'").arg(cod)).value(0),
            QStringLiteral("1"));
    }
}

// The first window has the workbook missing, the second the kind. Each must name what is missing
// and send nothing.
TEST_F(ObjectImportTest, ABadWorkbookAndAnImportWithoutOne)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    // The bytes begin like a zip archive, as an ".xlsx" does, so the file gets past a look at its
    // first bytes and fails only when it is opened as one.
    const QString text = NotABook(dir, QStringLiteral("не книга.xlsx"), "PK\x03\x04 не архив");
    TDialogRecorder boxes;
    bool checked = false;
    boxes.OnModal = [&](QDialog& d) {
        auto* w = qobject_cast<TExcelImportForm*>(&d);
        if (!w)
            return;
        // Pressed with neither a workbook nor a kind: the workbook is asked for first. This is the
        // first of the two messages counted below.
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Импорт"))));
        // Queued after the first press, so that the answer is there for the file dialog of "Обзор"
        // and not for the message before it.
        boxes.Script.push_back(TDialogAnswer::File(text));
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
        EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Ошибка загрузки файла!"));
        // A refused book leaves neither rows to map nor captions to choose from.
        EXPECT_EQ(Find<QTreeWidget>(w, QStringLiteral("ParamsVST"))->topLevelItemCount(), 0);
        EXPECT_EQ(Find<QComboBox>(w, QStringLiteral("SetCapCB"))->count(), 0);
        auto* kinds = Find<QTreeWidget>(w, QStringLiteral("ObjectTV"));
        // Fixes the number of kinds, so that index 17 below is the last one.
        EXPECT_EQ(kinds->topLevelItemCount(), 18);
        QTreeWidgetItem* last = kinds->topLevelItem(17);
        kinds->scrollToItem(last);
        QTest::mouseClick(kinds->viewport(), Qt::LeftButton, Qt::NoModifier, kinds->visualItemRect(last).center());
        EXPECT_EQ(Find<QLabel>(w, QStringLiteral("IdentLabel"))->text(), QStringLiteral("Ключевое поле (Код)"));
        // A kind without a workbook: the workbook is what is missing.
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Импорт"))));
        checked = true;
    };
    EXPECT_TRUE(Trigger(FindAction(f, QStringLiteral("acImportExcel"))));
    EXPECT_TRUE(checked);
    // One message from the press before any file was chosen, one from the press after the refused
    // file: a book that failed to load counts as none.
    EXPECT_EQ(boxes.Texts.count(QStringLiteral("Файл не загружен")), 2) << boxes.Texts.join(u'|').toStdString();

    // A workbook without a kind: the kind is what is missing, and nothing is sent.
    const QString book = dir.filePath(QStringLiteral("объекты.xlsx"));
    if (!Write(book, QJsonArray {QJsonArray {QStringLiteral("Абонентский номер")}, QJsonArray {QStringLiteral("1")}}))
        GTEST_SKIP() << "no independent spreadsheet writer";
    // A recorder of its own, so that the messages of the first window are not among the texts
    // checked for this one.
    TDialogRecorder second;
    checked = false;
    second.OnModal = [&](QDialog& d) {
        auto* w = qobject_cast<TExcelImportForm*>(&d);
        if (!w)
            return;
        second.Script.push_back(TDialogAnswer::File(book));
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
        EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Файл загружен"));
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Импорт"))));
        // The opening text is still in place, so no result was written and the import did not
        // start.
        EXPECT_EQ(
            Find<QPlainTextEdit>(w, QStringLiteral("ResultMemo"))->toPlainText(), QStringLiteral("Результаты импорта"));
        checked = true;
    };
    EXPECT_TRUE(Trigger(FindAction(f, QStringLiteral("acImportExcel"))));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(second.Texts.contains(QStringLiteral("Не выбран тип объекта")))
        << second.Texts.join(u'|').toStdString();
    EXPECT_FALSE(second.Texts.contains(QStringLiteral("Файл не загружен")));
}

// A workbook loaded after a refused one: while it is read the window no longer says the earlier
// one failed, and once it is read it says "Файл загружен" over a result list without the earlier
// refusal; a refused one after a loaded one keeps none of its columns.
TEST_F(ObjectImportTest, ALoadSaysOnlyWhatTheLastWorkbookDid)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    const QString bad = NotABook(dir, QStringLiteral("не книга.xlsx"), "PK\x03\x04 не архив");
    // Seventy thousand cells: read for a while, as the window's loop goes on.
    const QString good = dir.filePath(QStringLiteral("книга.xlsx"));
    // Made by the test's own code, so this test needs no outside writer and is not skipped for
    // want of one.
    ASSERT_TRUE(WriteCraftedXlsx(good, TCraftedXlsx::ManyShortCells, 0.02));
    TDialogRecorder boxes;
    bool checked = false;
    boxes.OnModal = [&](QDialog& d) {
        auto* w = qobject_cast<TExcelImportForm*>(&d);
        if (!w)
            return;
        auto* status = Find<QLabel>(w, QStringLiteral("StatusLabel"));
        auto* memo = Find<QPlainTextEdit>(w, QStringLiteral("ResultMemo"));
        boxes.Script.push_back(TDialogAnswer::File(bad));
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
        ASSERT_EQ(status->text(), QStringLiteral("Ошибка загрузки файла!"));
        // The refusal has to be in the list at this point, or its absence after the next load
        // would prove nothing.
        ASSERT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Книга не прочитана: ")));

        // What the window shows while the next workbook is read.
        QStringList shown;
        // With an interval of 0 the timer fires whenever the event loop has nothing else to do. It
        // can fire during the click on "Обзор" only if the window runs its loop while the book is
        // read.
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Samples count only while a read is going on; what the window shows before it begins
            // or after it ends is left out.
            if (TSheetReader::ReadsGoingOn() > 0)
                shown << status->text() + QLatin1Char('|') + memo->toPlainText();
        });
        boxes.Script.push_back(TDialogAnswer::File(good));
        timer.start();
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
        timer.stop();
        // Without a single sample the comparison below would say nothing about the time of the
        // read.
        ASSERT_FALSE(shown.isEmpty()) << "the window's event loop stood still while the workbook was read";
        // Many equal samples shrink to one. Exactly one text left means that the window showed the
        // same state all through the read, with no trace of the earlier refusal.
        shown.removeDuplicates();
        EXPECT_EQ(shown, QStringList {QStringLiteral("Файл не загружен|Результаты импорта")});
        EXPECT_EQ(status->text(), QStringLiteral("Файл загружен"));
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Результаты импорта"));
        // The grid has a row for each column of the workbook.
        EXPECT_EQ(Find<QTreeWidget>(w, QStringLiteral("ParamsVST"))->topLevelItemCount(), 1000);

        // The other way round: the thousand rows just loaded must go when the next book is
        // refused.
        boxes.Script.push_back(TDialogAnswer::File(bad));
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
        EXPECT_EQ(status->text(), QStringLiteral("Ошибка загрузки файла!"));
        EXPECT_EQ(Find<QTreeWidget>(w, QStringLiteral("ParamsVST"))->topLevelItemCount(), 0);
        EXPECT_EQ(Find<QComboBox>(w, QStringLiteral("SetCapCB"))->count(), 0);
        checked = true;
    };
    EXPECT_TRUE(Trigger(FindAction(f, QStringLiteral("acImportExcel"))));
    EXPECT_TRUE(checked);
}

// A crafted workbook chosen in either import window is refused while the window stays alive:
// its event loop runs during the read (a timer fires while the read goes on), the object
// import says "Ошибка загрузки файла!" and why, never "Файл загружен", and keeps no columns;
// the system-parameters import says "Не верный файл!" and why, and sends nothing. (The bounds
// of the ".xlsx" kinds are narrowed, and the files with them.)
TEST_F(ObjectImportTest, CraftedWorkbooksAreRefusedWhileTheWindowStaysAlive)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    // Named and kept for the whole test, because the narrowed limits have to hold for each read
    // below. 4 << 20 bytes is the 4 MB that one of the expected messages names.
    const TScopedSheetLimits narrow([](TSheetReader::TLimits& l) {
        l.HeldBytes = qint64(4) << 20;
        l.Tokens = 1'000'000;
    });
    QTemporaryDir dir;
    struct TCase
    {
        QString File;
        // The reason without its opening words: the object import puts "Книга не прочитана: "
        // before it, the system-parameters import "Не верный файл!" and a line break.
        QString Why;
        // The ".xls" is refused from its declarations within milliseconds, before the loop need
        // turn; the crafted ".xlsx" kinds are read for a good while first.
        bool Long;
    };
    QList<TCase> cases;
    const QString declared = dir.filePath(QStringLiteral("объявлено.xls"));
    // Four sheets of 65536 rows by 256 columns, the full size of an Excel 97 sheet, declare
    // 67,108,864 cells between them. The refusal goes by what is declared.
    ASSERT_TRUE(WriteDeclaredXls(declared, 4, 65536, 256));
    // The number in the message is taken from the limits in force, so the expected text follows
    // when the limit is changed. This case must stay first in the list, as the last part of the
    // test uses cases[0].
    cases.append({declared,
        QStringLiteral("листы книги объявлены больше чем на %1 ячеек, которые может прочесть импорт")
            .arg(TSheetReader::Limits().DeclaredCells),
        false});
    const QString cells = dir.filePath(QStringLiteral("ячейки.xlsx"));
    ASSERT_TRUE(WriteCraftedXlsx(cells, TCraftedXlsx::ManyShortCells, 0.1));
    cases.append({cells, QStringLiteral("данные книги больше 4 МБ, которые может удержать импорт"), true});
    const QString bomb = dir.filePath(QStringLiteral("элементы.xlsx"));
    // The divisor is written 6.0 because the integer division 1 / 6 would give a scale of zero.
    ASSERT_TRUE(WriteCraftedXlsx(bomb, TCraftedXlsx::SpreadTinyElements, 1 / 6.0));
    cases.append(
        {bomb, QStringLiteral("связи книги: в книге намного больше элементов разметки, чем нужно её ячейкам"), true});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        // A timer of the window's own thread, counting what it sees while a read goes on.
        int ticksDuringRead = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (TSheetReader::ReadsGoingOn() > 0)
                ++ticksDuringRead;
        });
        TDialogRecorder boxes;
        bool checked = false;
        boxes.OnModal = [&](QDialog& d) {
            auto* w = qobject_cast<TExcelImportForm*>(&d);
            if (!w)
                return;
            boxes.Script.push_back(TDialogAnswer::File(c.File));
            // Runs only around the click, which returns when the book has been read or refused.
            timer.start();
            ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обзор"))));
            timer.stop();
            EXPECT_EQ(Find<QLabel>(w, QStringLiteral("StatusLabel"))->text(), QStringLiteral("Ошибка загрузки файла!"));
            // Compared as standard strings, so a mismatch is printed as readable text.
            EXPECT_EQ(Find<QPlainTextEdit>(w, QStringLiteral("ResultMemo"))->toPlainText().toStdString(),
                (QStringLiteral("Книга не прочитана: ") + c.Why).toStdString());
            EXPECT_EQ(Find<QTreeWidget>(w, QStringLiteral("ParamsVST"))->topLevelItemCount(), 0);
            EXPECT_EQ(Find<QComboBox>(w, QStringLiteral("SetCapCB"))->count(), 0);
            checked = true;
        };
        EXPECT_TRUE(Trigger(FindAction(f, QStringLiteral("acImportExcel"))));
        EXPECT_TRUE(checked);
        // The count of the short case is not checked, as its refusal may come before the timer has
        // fired once.
        if (c.Long)
            EXPECT_GT(ticksDuringRead, 0) << "the window's event loop stood still while the workbook was read";
    }

    // The system-parameters import, by its command, with the declared book.
    const QString snapshot = Snapshot();
    // The same refusal has to reach the user through the other window: one message with the same
    // reason, no rows counted and the table unchanged.
    const TOutcome o = Import(f, declared, 0, {0}, false);
    EXPECT_EQ(o.Boxes, QStringList {QStringLiteral("Не верный файл!\n") + cases[0].Why});
    EXPECT_EQ(o.Rows, QStringLiteral("0"));
    EXPECT_EQ(Snapshot(), snapshot);
}

} // namespace
