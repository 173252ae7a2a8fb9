// Accidents on pipes in the whole client on the demo town: the pipe's "Авария" opens the
// registration with the valves the server chose, a valve moved in from the chamber's others is
// collected again, "Готово" saves the record; the pipe passport's "Аварии" lists it, its editor
// changes it and "Удалить" removes it. Two registrations at once save to their own pipes; a
// user with read access cannot change the records, here or at the server.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "accidents/CommunTaskForm.h"
#include "accidents/SvUchDamageForm.h"
#include "accidents/UchDamEditForm.h"
#include "accidents/UchDamForm.h"
#include "accidents/UchDamGlobEditForm.h"
#include "passports/engine/PassportForm.h"
#include "platform/core/LocaleDate.h"
#include "platform/core/LocaleNumber.h"
#include "platform/ui/DateField.h"
#include "schemdefs/AccidentServices.h"
#include "platform/grid/XSGridPro.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ParamSet.h"
#include "ExternalReaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace ui_test;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kHeating = 1;

// Shared steps for driving the client: Open prepares the network and the source, BranchPipe picks
// a pipe by its chamber, and Accident opens its registration. Results are checked both in the
// windows and in the server's tables.
class AccidentsTest : public TDemoClientTest
{
protected:
    // Registrations are top-level windows and one may be left open when a test ends early, so they
    // are deleted while the client still exists. OnModal is cleared because the tests' handlers
    // capture local variables by reference, which are gone by now; calling such a handler later
    // would use dead variables.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TCommunTaskForm*>(w))
                delete w;
        fClient.Boxes.OnModal = nullptr;
        TDemoClientTest::TearDown();
    }

    // Reads the first row as one integer, so the query should select a single numeric column. No
    // row gives 0, which the tests treat as "not found" since the ids they look for are positive.
    int Number(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.isEmpty() ? 0 : rows[0].toInt();
    }

    // The client on the heating network with the first district's boiler house active, in the
    // information mode.
    TMainCForm* Open()
    {
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(kHeating));
        // Called directly because a combo box does not signal a change when the index set is
        // already the current one.
        f->NetworksCBChange();
        // ActiveIstok is global and decides under which source a registration is collected and
        // saved. A test that needs another source replaces it before it calls Accident.
        ActiveIstok = {Number(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND Cod = 'Котельная №1'")),
            QStringLiteral("Котельная №1"), obKotel};
        f->InfoObjMode->trigger();
        return f;
    }

    // The nth pipe of the heating network that leaves the chamber for a branch node.
    int BranchPipe(const char* chamber, int nth = 0) const
    {
        const QStringList rows = fServer.SqlRows(
            QStringLiteral("SELECT p.Id FROM scheme_rows p JOIN scheme_rows k ON k.Id = abs(p.Nusel) AND k.Tip = 3 "
                           "JOIN scheme_rows u ON u.Id = abs(p.Kusel) AND u.Tip = 4 WHERE p.Tip = 2 AND "
                           "p.IdNetwork = %1 AND k.Cod = '%2' ORDER BY p.Id")
                .arg(kHeating)
                .arg(QString::fromUtf8(chamber)));
        return rows.value(nth).toInt();
    }

    // Brings the pipe into view and returns the middle of its rectangle in window coordinates; a
    // rectangle from 10 to 21 gives 15.5 before the final rounding. The middle lies on the pipe
    // when it is drawn as one straight line. A null point means the pipe could not be shown, and
    // the check comes first because the found object is used directly afterwards.
    QPoint PipePoint(int pipeId) const
    {
        if (SchemForm->ShowObject(pipeId, obTruba) != pipeId)
            return {};
        const TIntRect r = SchemArrayFind(obTruba, pipeId)->GetRect();
        return SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint();
    }

    // The pipe's pop-up command "Авария" as the user picks it; the registration it opened.
    TCommunTaskForm* Accident(int pipeId)
    {
        // The window shown by the click: a window closed before it may still be there, hidden,
        // until its deletion comes round, or be shown again.
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << w;
        const QPoint at = PipePoint(pipeId);
        if (at.isNull())
            return nullptr;
        // The answer has to be in the script before the click, since the pop-up menu is opened and
        // answered while mouseClick is still running.
        fClient.Boxes.Script = {TDialogAnswer::Item(QStringLiteral("Авария"))};
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::RightButton, Qt::NoModifier, at);
        // Takes the first visible registration that was not visible before the click. A window
        // opened earlier for another pipe is thus not mistaken for the new one, which lets a test
        // hold two registrations at once.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TCommunTaskForm*>(w); f && !shown.contains(w) && f->isVisible())
                return f;
        return nullptr;
    }

    static QStringList Entries(const QListWidget* list)
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i)
            r << list->item(i)->text();
        return r;
    }

    // The page of the window's tabs as the user picks it.
    static void Page(QWidget* form, const QString& caption)
    {
        auto* tabs = Find<QTabWidget>(form, "PageControl1");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                tabs->setCurrentIndex(i);
    }

    // A window closed with deleteLater exists until its deferred deletion is processed, so those
    // events are sent first and the QPointer then turns null. A window that is merely hidden
    // counts as closed too.
    static bool Closed(const QPointer<TCommunTaskForm>& f)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return f.isNull() || !f->isVisible();
    }
};

TEST_F(AccidentsTest, RegisteredFromThePipeThenListedEditedAndDeletedFromItsPassport)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    // A second valve stands in the first chamber (made after the scheme was read): a candidate
    // the server offers.
    const int kam = Number(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 3 AND Cod = 'ТК-1-1'"));
    ASSERT_GT(kam, 0);
    // The valve has Pod 1 and Obr 0, so it is offered for the supply pipe alone, and the chamber
    // gets one child in the tree instead of two.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, Cod, Cap, IdNetwork) SELECT 900001, IdObject, 10, "
                       "'З-доп', '', 1 FROM scheme_rows WHERE Id = %1; "
                       "INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr) VALUES (900001, %1, 1, 0);")
            .arg(kam)));
    const int pipe = BranchPipe("ТК-1-1");
    ASSERT_GT(pipe, 0);

    QPointer<TCommunTaskForm> form = Accident(pipe);
    ASSERT_TRUE(form) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(S(Find<QLineEdit>(form, "IstokCapEdit")->text()), "Котельная №1");
    EXPECT_EQ(Find<QComboBox>(form, "VidCB")->currentText(), QStringLiteral("отопление"));
    // The valves before and after the chamber close both pipes.
    auto* used = Find<QListWidget>(form, "UseZadsLBox");
    // "[П]" marks a valve closed on the supply pipe and "[O]" one closed on the return, so two
    // valves that close both pipes make four entries.
    EXPECT_EQ(S(Entries(used).join('|')), "[П] З-1-1 (З-1-1)|[П] З-1-2 (З-1-2)|[O] З-1-1 (З-1-1)|[O] З-1-2 (З-1-2)");
    auto* tree = Find<QTreeWidget>(form, "ZadsVST");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* chamber = tree->topLevelItem(0);
    EXPECT_EQ(S(chamber->text(0)), "ТК-1-1");
    EXPECT_TRUE(chamber->font(0).bold());
    ASSERT_EQ(chamber->childCount(), 1);
    EXPECT_EQ(S(chamber->child(0)->text(0) + "|" + chamber->child(0)->text(1)), "З-доп (З-доп)|подающая");
    EXPECT_EQ(Find<QLineEdit>(form, "TimeWorkEdit")->text(), QStringLiteral("2"));
    SaveArtefact(Picture(form), QStringLiteral("accident-registration.png"));

    // The extra valve into use instead of the first supply valve, and collected again.
    tree->setCurrentItem(chamber->child(0));
    ASSERT_TRUE(Click(FindButton(form, "ToUseZadBtn")));
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "its only valve left the chamber";
    // An entry moved by hand has no space after the bracket, while those filled in from a
    // collection do. The difference shows further down that the list was rebuilt from the server's
    // answer and not left as the user arranged it.
    EXPECT_EQ(S(Entries(used).last()), "[П]З-доп (З-доп)");
    // Row 0 is the supply entry of "З-1-1". Its return entry stays in use, so the valve is then in
    // the tree for one pipe and in the list for the other.
    used->setCurrentRow(0);
    ASSERT_TRUE(Click(FindButton(form, "FromUseZadBtn")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(S(tree->topLevelItem(0)->child(0)->text(0)), "З-1-1 (З-1-1)");
    ASSERT_TRUE(Click(FindButton(form, "Сбор данных")));
    EXPECT_EQ(S(Entries(used).join('|')), "[П] З-1-2 (З-1-2)|[П] З-доп (З-доп)|[O] З-1-1 (З-1-1)|[O] З-1-2 (З-1-2)")
        << S(fClient.Boxes.Texts.join('|'));
    // One call came from opening the window and one from "Сбор данных"; moving valves between the
    // lists does not ask the server.
    EXPECT_EQ(fServer.CallLog(QStringLiteral("ivanov")).count(QStringLiteral("CommunTasks")), 2);
    const int buildings = Find<QTreeWidget>(form, "PotrsVST")->topLevelItemCount();
    EXPECT_GT(buildings, 1) << "the houses of the branches and the total";

    // The note and the length are on different pages, and the page is switched first so that the
    // keys go to a field the user could see.
    Page(form, QStringLiteral("Дополнительная информация"));
    ASSERT_TRUE(TypeInto(Find<QWidget>(form, "PrimMemo"), QStringLiteral("Свищ на подающей")));
    Page(form, QStringLiteral("Сбор информации"));
    ASSERT_TRUE(TypeInto(Find<QWidget>(form, "LengthEdit"), QStringLiteral("4,5")));
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    EXPECT_TRUE(Closed(form)) << S(fClient.Boxes.Texts.join('|'));
    const QStringList saved = fServer.SqlRows(
        QStringLiteral("SELECT Id, IdUch, FromPassport, Vid, Harakter, Sposob, Dlina, HoursR, IdIstok, Prim FROM "
                       "uch_dam"));
    ASSERT_EQ(saved.size(), 1);
    const QStringList row = saved[0].split('|');
    // The record's own Id is dropped because its value is not fixed. The length typed as "4,5" is
    // stored as 4.5, and the untouched hours are stored as 2.0. FromPassport 0 sets this record
    // apart from one added by hand in the passport, which gets 1.
    EXPECT_EQ(S(row.mid(1).join('|')),
        S(QStringLiteral("%1|0|0|0|0|4.5|2.0|%2|Свищ на подающей").arg(pipe).arg(ActiveIstok.Id)));
    const QString zads = fServer.SqlRows(QStringLiteral("SELECT Zads FROM uch_dam")).value(0);
    // The checks on the start of the two texts also hold the order of the keys: "ZadsP" comes
    // first in Zads, "Potr" in Potrs, and "Id" first inside an entry.
    EXPECT_TRUE(zads.startsWith(QStringLiteral("{\"ZadsP\":[{\"Id\":"))) << S(zads);
    EXPECT_TRUE(zads.contains(QStringLiteral("\"Caption\":\"З-доп\",\"Cod\":\"З-доп\""))) << S(zads);
    const QString potrs = fServer.SqlRows(QStringLiteral("SELECT Potrs FROM uch_dam")).value(0);
    EXPECT_TRUE(potrs.startsWith(QStringLiteral("{\"Potr\":[{\"Id\":"))) << S(potrs);

    // The pipe's passport: "Аварии" lists it; the registered accident's editor changes the
    // note; "Удалить" removes it.
    QStringList listed, edited;
    bool deleted = false;
    // The handler is called once for each modal dialog and the calls nest: the click on "Аварии"
    // in the passport opens the list, and "Редактировать" in the list opens the editor, before the
    // outer click returns. The code after a click therefore sees the state the inner dialog left.
    // A failed ASSERT leaves the handler only, not the test.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (qobject_cast<TPassportForm*>(&d)) {
            ASSERT_TRUE(Click(FindButton(&d, "Аварии")));
            d.reject();
        } else if (auto* list = qobject_cast<TUchDamForm*>(&d)) {
            EXPECT_EQ(S(list->windowTitle()), "Аварии на участке");
            // Column 5 holds the note and column 4 the length. The note is read again after the
            // editor closes, so the three collected values are the old note, the length and the
            // new note.
            listed << list->SGrid1->Cells(5, 1) << list->SGrid1->Cells(4, 1);
            list->SGrid1->SetRow(1);
            ASSERT_TRUE(Click(FindButton(list, "Редактировать")));
            listed << list->SGrid1->Cells(5, 1);
            SaveArtefact(Picture(list), QStringLiteral("accident-list.png"));
            ASSERT_TRUE(Click(FindButton(list, "Удалить")));
            // An empty list keeps one blank row, so the deletion is recognised by the empty cell
            // and not by the number of rows.
            deleted = list->SGrid1->Cells(6, 1).isEmpty();
            d.reject();
        } else if (auto* editor = qobject_cast<TUchDamGlobEditForm*>(&d)) {
            edited << Entries(Find<QListWidget>(editor, "UseZadsLBox")).join('|')
                   << Find<QLineEdit>(editor, "TimeWorkEdit")->text()
                   << Find<QLineEdit>(editor, "IstokCapEdit")->text();
            SaveArtefact(Picture(editor), QStringLiteral("accident-editor.png"));
            Page(editor, QStringLiteral("Дополнительная информация"));
            ASSERT_TRUE(TypeInto(Find<QWidget>(editor, "PrimMemo"), QStringLiteral("Заварен")));
            ASSERT_TRUE(Click(FindButton(editor, "Готово")));
        }
    };
    // In the information mode a left click on a pipe opens its passport. The click returns after
    // the whole chain of dialogs is closed, so the collected values are complete on the next line.
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, PipePoint(pipe));
    fClient.Boxes.OnModal = nullptr;
    // The length in the user's notation.
    EXPECT_EQ(S(listed.join('|')),
        S(QStringLiteral("Свищ на подающей|4") + QLocale().decimalPoint() + QStringLiteral("5|Заварен")))
        << S(fClient.Boxes.Texts.join('|'));
    // The parts are joined by '#' because the valve entries are already joined by '|'. The editor
    // shows the valves of the second collection, read back from the saved record.
    EXPECT_EQ(
        S(edited.join('#')), "[П] З-1-2 (З-1-2)|[П] З-доп (З-доп)|[O] З-1-1 (З-1-1)|[O] З-1-2 (З-1-2)#2#Котельная №1");
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty());
}

TEST_F(AccidentsTest, TwoRegistrationsAtOnceSaveToTheirOwnPipes)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int first = BranchPipe("ТК-1-1");
    const int second = BranchPipe("ТК-1-1", 1);
    // Checking the second pipe is enough, because a second row in the ordered result means there
    // is a first one too.
    ASSERT_GT(second, 0);
    QPointer<TCommunTaskForm> a = Accident(first);
    QPointer<TCommunTaskForm> b = Accident(second);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_NE(a.data(), b.data());
    // The window opened last is saved first, so the lower record Id must belong to the second
    // pipe. If the two windows shared the current pipe or record, the order or the pairs in the
    // last check would come out wrong.
    ASSERT_TRUE(Click(FindButton(b, "Готово")));
    ASSERT_TRUE(Click(FindButton(a, "Готово")));
    EXPECT_TRUE(Closed(a));
    EXPECT_TRUE(Closed(b));
    EXPECT_EQ(S(fServer.SqlRows(QStringLiteral("SELECT IdUch FROM uch_dam ORDER BY Id")).join('|')),
        S(QStringLiteral("%1|%2").arg(second).arg(first)));
}

TEST_F(AccidentsTest, ARefusedWriteKeepsTheWindowOpenAndLeavesNoRecord)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    QPointer<TCommunTaskForm> form = Accident(BranchPipe("ТК-1-1"));
    ASSERT_TRUE(form);
    // The hook makes the server refuse one write to "dspPotrSystem"; the next one goes through,
    // which is what the second click on "Готово" relies on.
    fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspPotrSystem"), 1});
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    EXPECT_EQ(S(fClient.Boxes.Texts.join('|')), "Проблемы при записи данных по аварии!");
    EXPECT_FALSE(Closed(form));
    // Saving first adds a record and then writes its fields. When the write is refused the added
    // record has to be deleted, otherwise the retry would leave two records for one accident.
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty()) << "the new record went again";
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    EXPECT_TRUE(Closed(form));
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).size(), 1) << "no twin";
}

// With the first district's boiler house active, "Авария" on a pipe the second district's
// boiler house feeds finds no network of the active source: the collection says so, and
// "Готово" keeps no accident under a source whose summary would never list it. With the second
// boiler house active the same pipe's accident is kept under it.
TEST_F(AccidentsTest, AnAccidentIsKeptOnlyUnderASourceThatFeedsItsPipe)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int pipe = BranchPipe("ТК-2-1");
    ASSERT_GT(pipe, 0);
    const QString told = QStringLiteral("Не удалось определить сеть источника!");
    // The texts are cleared before each step, so the count that follows covers the messages of
    // that step alone.
    fClient.Boxes.Texts.clear();
    QPointer<TCommunTaskForm> form = Accident(pipe);
    ASSERT_TRUE(form) << S(fClient.Boxes.Texts.join('|'));
    // The registration window opens in spite of the failed collection, and the message comes once.
    EXPECT_EQ(fClient.Boxes.Texts.count(told), 1) << S(fClient.Boxes.Texts.join('|'));
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    EXPECT_EQ(S(fClient.Boxes.Texts.join('|')), "Проблемы при записи данных по аварии!");
    EXPECT_FALSE(Closed(form));
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty());
    ASSERT_TRUE(Click(FindButton(form, "Отмена")));

    const int second = Number(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND Cod = 'Котельная №2'"));
    // Same pipe, other source: the two halves of the test differ in ActiveIstok alone, so the
    // different outcome comes from the source.
    ActiveIstok = {second, QStringLiteral("Котельная №2"), obKotel};
    fClient.Boxes.Texts.clear();
    form = Accident(pipe);
    ASSERT_TRUE(form) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_FALSE(fClient.Boxes.Texts.contains(told)) << S(fClient.Boxes.Texts.join('|'));
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    EXPECT_TRUE(Closed(form)) << S(fClient.Boxes.Texts.join('|'));
    EXPECT_EQ(S(fServer.SqlRows(QStringLiteral("SELECT IdUch, IdIstok FROM uch_dam")).join('#')),
        S(QStringLiteral("%1|%2").arg(pipe).arg(second)));
}

TEST_F(AccidentsTest, APassportRecordIsAddedByHandAndACancelledOneLeavesNothing)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int pipe = BranchPipe("ТК-1-2");
    QStringList captions;
    // Counts the editors opened so far: the first is cancelled, and the later one is filled in and
    // saved.
    int step = 0;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* list = qobject_cast<TUchDamForm*>(&d)) {
            captions << list->SGrid1->Cells(6, 1); // an empty list: one row without a record
            // With no record in the list this click opens no editor. If it did, a further window
            // title would appear among the captions and the later steps would shift by one.
            ASSERT_TRUE(Click(FindButton(list, "Редактировать")));
            ASSERT_TRUE(Click(FindButton(list, "Добавить"))); // cancelled
            ASSERT_TRUE(Click(FindButton(list, "Добавить"))); // saved
            captions << list->SGrid1->Cells(1, 1) << list->SGrid1->Cells(7, 1);
            d.reject();
        } else if (auto* editor = qobject_cast<TUchDamEditForm*>(&d)) {
            captions << editor->windowTitle();
            if (step++ == 0) {
                ASSERT_TRUE(Click(FindButton(editor, "Отмена")));
                return;
            }
            ASSERT_TRUE(TypeInto(Find<QWidget>(editor, "Adres"), QStringLiteral("ул. Садовая, 3")));
            ASSERT_TRUE(TypeInto(Find<QWidget>(editor, "Dlina"), QStringLiteral("2")));
            // Ctrl+Shift+Enter must not close the editor, whereas Ctrl+Enter on its own saves and
            // closes it. The visibility is noted between the two keys to tell them apart.
            QTest::keyClick(Find<QWidget>(editor, "Dlina"), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
            captions << (editor->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            QTest::keyClick(Find<QWidget>(editor, "Dlina"), Qt::Key_Return, Qt::ControlModifier);
        }
    };
    ShowUchDam(ActiveObjectId, pipe, f);
    fClient.Boxes.OnModal = nullptr;
    // The text begins with '|' because the first caption is the empty cell of the blank row. The
    // captions are in the order the dialogs ran, with those of the editors between the two
    // readings of the list.
    EXPECT_EQ(S(captions.join('|')), "|Новая запись|Новая запись|open|ул. Садовая, 3|1");
    // The three choices left untouched are stored as -1, where the registration window stores 0.
    // One row in the result also proves that the cancelled editor left none.
    EXPECT_EQ(S(fServer
                      .SqlRows(QStringLiteral("SELECT IdUch, FromPassport, Harakter, Vid, Sposob, Dlina, Adres FROM "
                                              "uch_dam"))
                      .join('#')),
        S(QStringLiteral("%1|1|-1|-1|-1|2.0|ул. Садовая, 3").arg(pipe)));
}

TEST_F(AccidentsTest, ReadAccessKeepsTheRecordsAsTheyAre)
{
    // The level is lowered before the client starts, so the whole session runs with read access.
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_Avar"), 1);
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int pipe = BranchPipe("ТК-1-2");
    QPointer<TCommunTaskForm> form = Accident(pipe);
    ASSERT_TRUE(form);
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    // The message differs from the one for a refused write of the fields: at this level the server
    // does not let the record be added in the first place.
    EXPECT_EQ(S(fClient.Boxes.Texts.join('|')), "Ошибка сохранения данных!");
    EXPECT_FALSE(Closed(form)) << "the window stays open";
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty());

    // The list's buttons are greyed; the server refuses the list's writes all the same.
    QList<bool> enabled;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* list = qobject_cast<TUchDamForm*>(&d)) {
            for (const char* b : {"Добавить", "Редактировать", "Удалить", "Обновить"})
                enabled << FindButton(list, QString::fromUtf8(b))->isEnabled();
            d.reject();
        }
    };
    ShowUchDam(ActiveObjectId, pipe, f);
    fClient.Boxes.OnModal = nullptr;
    // The three commands that change records are disabled and "Обновить", which just reads them,
    // stays enabled.
    EXPECT_EQ(enabled, (QList<bool> {false, false, false, true}));
}

TEST_F(AccidentsTest, TheDatesAreStoredAsTypedOrRefusedAndTheWheelChangesNone)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int pipe = BranchPipe("ТК-1-1");
    QPointer<TCommunTaskForm> form = Accident(pipe);
    ASSERT_TRUE(form);
    auto* begin = Find<QWidget>(form, "DateBeginPic");
    auto* end = Find<QWidget>(form, "DateEndPic");
    // As the user of the locale types them, with the separators; elsewhere in the locale's own form.
    const QString locale = QLocale().name();
    // The literal texts tie the two known locales to an exact notation, independent of the
    // client's own formatting. Elsewhere the expected text comes from TypedDateTimeText, so the
    // test still runs there but checks the notation less strictly.
    const auto typed = [&](int hour, int minute, const char* ru, const char* en) {
        if (locale == QLatin1String("ru_RU"))
            return QString::fromUtf8(ru);
        if (locale == QLatin1String("en_US"))
            return QString::fromUtf8(en);
        return TypedDateTimeText(QDateTime(QDate(2015, 3, 14), QTime(hour, minute)));
    };
    const QString from = typed(10, 30, "14.03.2015 10:30", "3/14/2015 10:30 AM");
    const QString till = typed(12, 0, "14.03.2015 12:00", "3/14/2015 12:00 PM");

    // Typed in full, the moments stay as typed and the hours between them follow.
    ASSERT_TRUE(TypeInto(begin, from));
    ASSERT_TRUE(TypeInto(end, till));
    EXPECT_EQ(begin->property("text").toString(), from);
    // From 10:30 to 12:00 is an hour and a half, shown as "1.5" or "1,5" depending on the decimal
    // sign of the locale.
    EXPECT_EQ(Find<QLineEdit>(form, "TimeWorkEdit")->text(), QString(QStringLiteral("1") + LocaleDecimalPoint() + '5'));
    // A wheel step over a field changes nothing.
    for (QWidget* w : {begin, end}) {
        const QString before = w->property("text").toString();
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        // 120 is one notch of an ordinary wheel in Qt's units. The event is sent straight to the
        // field, so it arrives regardless of where the real pointer is.
        QWheelEvent wheel(
            at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        EXPECT_EQ(w->property("text").toString(), before);
    }
    // A text that is no date and time is refused by name, the field keeps it, nothing is written.
    for (const QString& wrong : {QStringLiteral("31.02.2015 10:30"), QStringLiteral("3/31/2015 13:30 PM"),
             QStringLiteral("14.03.2015"), QStringLiteral("10:30"), QString()}) {
        SCOPED_TRACE(S(wrong));
        ASSERT_TRUE(TypeInto(end, till));
        // The empty case is typed as a single space, and for this reason the field is compared
        // trimmed further down.
        ASSERT_TRUE(TypeInto(begin, wrong.isEmpty() ? QStringLiteral(" ") : wrong));
        fClient.Boxes.Texts.clear();
        ASSERT_TRUE(Click(FindButton(form, "Готово")));
        ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
        EXPECT_TRUE(fClient.Boxes.Texts[0].startsWith(QStringLiteral("«Дата оформления авар. ордера»:")))
            << S(fClient.Boxes.Texts[0]);
        // The message also contains 14 March 2015, 10:30 in the notation of the locale, which is
        // the last valid moment typed into this field.
        EXPECT_TRUE(fClient.Boxes.Texts[0].contains(TypedDateTimeText(QDateTime(QDate(2015, 3, 14), QTime(10, 30)))))
            << S(fClient.Boxes.Texts[0]);
        EXPECT_FALSE(Closed(form));
        EXPECT_EQ(begin->property("text").toString().trimmed(), wrong);
        EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT Id FROM uch_dam")).isEmpty());
    }

    ASSERT_TRUE(TypeInto(begin, from));
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    ASSERT_TRUE(Closed(form)) << S(fClient.Boxes.Texts.join('|'));
    const QStringList saved = fServer.SqlRows(QStringLiteral("SELECT Data, DateEnd, HoursR FROM uch_dam"));
    ASSERT_EQ(saved.size(), 1);
    const QStringList row = saved[0].split('|');
    ASSERT_EQ(row.size(), 3) << S(saved[0]);
    // The server keeps a moment as milliseconds since the epoch.
    const auto stored = [](int hour, int minute) {
        // The moment is built in local time, as the client in the same process does, so the
        // expected milliseconds agree in whatever time zone the test runs.
        return QString::number(QDateTime(QDate(2015, 3, 14), QTime(hour, minute)).toMSecsSinceEpoch());
    };
    EXPECT_EQ(S(row[0]), S(stored(10, 30)));
    EXPECT_EQ(S(row[1]), S(stored(12, 0)));
    // The stored hours use a point in every locale, unlike the field in the window.
    EXPECT_EQ(S(row[2]), "1.5");
}

TEST_F(AccidentsTest, TheSummaryListsTheSourcesAccidentsAndWritesThemToASpreadsheet)
{
    TMainCForm* f = Open();
    ASSERT_NE(f, nullptr);
    const int pipe = BranchPipe("ТК-1-1");
    QPointer<TCommunTaskForm> form = Accident(pipe);
    ASSERT_TRUE(form);
    // Index 1 is not the initial choice, so the text in column 7 of the summary shows that the
    // user's selection was saved and not a default.
    Find<QComboBox>(form, "HarakterCB")->setCurrentIndex(1);
    Page(form, QStringLiteral("Дополнительная информация"));
    ASSERT_TRUE(TypeInto(Find<QWidget>(form, "ReasonMemo"), QStringLiteral("Коррозия")));
    // The accident starts two hours before the window opened: just after midnight, yesterday.
    QDateTime beganAt;
    // The start is read from the field before "Готово", since the window and its fields may be
    // gone afterwards.
    ASSERT_TRUE(Find<TDateField>(form, "DateBeginPic")->TypedDateTime(beganAt));
    const QDate began = beganAt.date();
    ASSERT_TRUE(Click(FindButton(form, "Готово")));
    ASSERT_TRUE(Closed(form));

    const TParamSet kept = ParamSet;
    ParamSet.Tables.ZTeplPoteri = 3;
    // ParamSet is global to the process. The guard puts it back on whichever way the test ends,
    // including a failed ASSERT and the skip near the end, so the changed setting does not reach
    // other tests.
    const auto restore = qScopeGuard([&] { ParamSet = kept; });
    ASSERT_TRUE(Trigger(FindAction(f, "Аварии на трубопроводах")));
    auto* summary = f->findChild<TSvUchDamageForm*>();
    ASSERT_NE(summary, nullptr);
    auto* tree = Find<QTreeWidget>(summary, "UchDamVST");
    ASSERT_EQ(tree->topLevelItemCount(), 1) << "the active source alone " << S(fClient.Boxes.Texts.join('|'));
    QTreeWidgetItem* group = tree->topLevelItem(0);
    EXPECT_EQ(S(group->text(0)), "Котельная №1");
    EXPECT_TRUE(group->font(0).bold());
    ASSERT_EQ(group->childCount(), 1);
    QTreeWidgetItem* row = group->child(0);
    EXPECT_EQ(S(row->text(7)), "технический отказ");
    EXPECT_EQ(S(row->text(10)), "отопление");
    EXPECT_EQ(S(row->text(19)), "Коррозия");
    // The numbers in the user's notation, with the decimals the setting asks for.
    const QString point = QRegularExpression::escape(QString(LocaleDecimalPoint()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+%1[0-9]{3}$").arg(point)).match(row->text(20)).hasMatch())
        << S(row->text(20)) << ": three decimals as the setting says";
    // Column 2 keeps two decimals although the setting asks for three, so the setting applies to
    // the losses in column 20 and not to this column.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+%1[0-9]{2}$").arg(point)).match(row->text(2)).hasMatch())
        << S(row->text(2));
    EXPECT_EQ(S(tree->headerItem()->text(20)), "Оценка потерь (расч.), МКал/ч");
    EXPECT_FALSE(FindButton(summary, "PrintBtn")->isVisible());
    SaveArtefact(Picture(summary), QStringLiteral("accident-summary.png"));
    // Minimised and restored in the frame, the summary is not read again.
    {
        // The whole log is compared, so any further call to the server by this user would be
        // noticed, not just a second reading of the summary.
        const QString calls = fServer.CallLog(QStringLiteral("ivanov"));
        ASSERT_TRUE(MinimiseAndRestore(summary));
        EXPECT_EQ(fServer.CallLog(QStringLiteral("ivanov")), calls);
        EXPECT_EQ(tree->topLevelItemCount(), 1);
    }

    // A period that ended the day before the accident began leaves it out.
    ASSERT_TRUE(Click(FindButton(summary, "По")));
    // A day that is none is refused by name and the list stays.
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(TypeInto(Find<QWidget>(summary, "LDateTP"), QStringLiteral("31.02.2015")));
    ASSERT_TRUE(Click(FindButton(summary, "Обновить")));
    ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
    EXPECT_TRUE(fClient.Boxes.Texts[0].startsWith(QStringLiteral("«Период по»:"))) << S(fClient.Boxes.Texts[0]);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    // Typed with its separators, the day before the accident began leaves it out.
    ASSERT_TRUE(TypeInto(Find<QWidget>(summary, "LDateTP"), TypedDateText(began.addDays(-1))));
    ASSERT_TRUE(Click(FindButton(summary, "Обновить")));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    ASSERT_TRUE(Click(FindButton(summary, "По")));
    ASSERT_TRUE(Click(FindButton(summary, "Обновить")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avarii.xlsx"));
    // The file dialog opens while the click on "Экспорт" is being handled, so its answer is queued
    // beforehand.
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(summary, "Экспорт")));
    // The workbook is read by a separate reader. Where none is installed the test is skipped at
    // this point, after the checks of the windows have been made.
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    if (!sheet)
        GTEST_SKIP() << "no reader of .xlsx";
    ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
    EXPECT_EQ(sheet->Cell(0, 0).value(QStringLiteral("v")).toString(), QStringLiteral("начальный узел"));
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Котельная №1"));
    EXPECT_FALSE(sheet->Cell(1, 0).value(QStringLiteral("fill")).isNull()) << "the source row shaded";
    EXPECT_EQ(sheet->Cell(2, 19).value(QStringLiteral("v")).toString(), QStringLiteral("Коррозия"));
    // The shown numbers are numbers of the workbook, of the same value.
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    // The item has to be fetched again: the refreshes emptied and refilled the tree, so the row
    // taken before them no longer exists.
    const QTreeWidgetItem* shownRow = tree->topLevelItem(0)->child(0);
    for (const int col : {2, 20}) {
        const QJsonObject cell = sheet->Cell(2, col);
        EXPECT_EQ(cell.value(QStringLiteral("t")).toString(), QStringLiteral("n")) << col;
        bool ok = false;
        // The shown text is turned back into a number by the rules of the locale. The cell has to
        // match it within 1e-9, so the workbook holds the value with the decimals on the screen
        // and not a more precise one.
        const double shown = QLocale().toDouble(shownRow->text(col), &ok);
        ASSERT_TRUE(ok) << S(shownRow->text(col));
        EXPECT_NEAR(cell.value(QStringLiteral("v")).toDouble(), shown, 1e-9) << col;
    }
    // The three rows are the header, the source and its one accident; a total or a blank row at
    // the end would break the count.
    EXPECT_EQ(sheet->RowCount(), 3);
}

} // namespace
