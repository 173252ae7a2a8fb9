// The saved operating conditions in the demo town, opened by the main window's command: a
// condition made for the active source from its regime and the loads of the consumers it
// feeds, its note and access edited, saved and seen again; the filters and the sort of the
// list; the coefficients; who may change a condition, and a refused write; the schedule and the
// load charts; the print; two conditions compared, their savings against hand-computed ones,
// and the comparison printed.

#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "TestLocale.h"
#include "UserActions.h"

#include "losses/EditUslForm.h"
#include "losses/EnergySravForm.h"
#include "losses/SvUslovyaForm.h"
#include "losses/TempSchedule.h"
#include "losses/TempUslForm.h"
#include "losses/UslGrafikForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/ChartView.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ui_test;

// Streaming into a gtest failure message goes through standard streams, so a QString is converted
// to a UTF-8 std::string first.
std::string S(const QString& s)
{
    return s.toStdString();
}

// A number as a box shows it: the locale's separators, or ',' for the decimal one.
double Num(const QString& text)
{
    // The locale gets the first try. Only text it rejects has its comma turned into a point and is
    // read again, so "0,9" still gives 0.9 where the decimal separator is a point. Text that
    // neither reading accepts gives 0, so an expectation of 0.0 does not tell an empty box from a
    // zero; where that matters, compare the text itself.
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    return ok ? v : QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The SQL in Seed and AddCondition writes this network as a literal 1, so a change here has to be
// made there too.
constexpr int kHeat = 1;
// A source of our own in the demo model: one pipe of the heating network to one consumer with
// a heating load of 10 (the last calculation delivered 0.9 of it) and a parallel hot-water load
// of 2 Mcal/h; and a second source that feeds nothing.
constexpr int kSource = 990101;
// These ids tie the seeded rows together: the pipe names the source and the consumer as its ends,
// and the load and coefficient rows refer to the consumer.
constexpr int kConsumer = 990102;
constexpr int kPipe = 990103;
constexpr int kLonely = 990110;
constexpr int kOtherUser = 990;
// Another user's condition may still carry the signed-in user's role. The filter test sets owner
// and role separately, so this role is used just where the role must differ as well.
constexpr int kOtherRole = 990;

// Order matters in each test: Start brings up the client, Seed then needs its active model,
// AddCondition needs the model and user Seed found, and RunCommand needs the seeded source.
// Expectations about the windows sit in callbacks, because the command is modal and returns only
// when its window has closed.
class ConditionsTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fSavedUserTnv = UserTnv;
        // UserTnv is a global that outlives a test, so it starts from zero here and a value left
        // elsewhere cannot reach the expectations.
        UserTnv = 0;
        fSavedEnergy = ParamSet.Energy;
    }
    void TearDown() override
    {
        // The base goes first, so it still sees the globals the test ran with; they are put back
        // afterwards. gtest runs this after a fatal failure too, so a test that changes the locale
        // or ParamSet.Energy needs no cleanup of its own.
        TDemoClientTest::TearDown();
        AccRules.clear();
        UserTnv = fSavedUserTnv;
        ParamSet.Energy = fSavedEnergy;
        QLocale::setDefault(fSavedLocale);
    }
    TMainCForm* Start()
    {
        TMainCForm* f = ShowClient();
        // A function that returns a value cannot use ASSERT_NE, so a missing window is recorded as
        // a failure here and the null is passed on to the caller.
        EXPECT_NE(f, nullptr);
        return f;
    }
    void Seed()
    {
        // The rows have to belong to the model the client has open, hence the call after Start.
        // The fatal checks leave only this function, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        fModel = ActiveObjectId;
        ASSERT_GT(fModel, 0);
        // The pipe row has the source as Nusel and the consumer as Kusel, which is what makes the
        // consumer fed by it; no pipe touches the second source. Only system 1 gets a coefficient,
        // so system 2 shows what happens without one. The first test derives its numbers from
        // here: heads 60 and 35, temperatures 150 and 70, loads 10 and 2.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
                           "(%1, %4, 71, 1, 0, 0, 'Котельная проверки'), (%2, %4, 1, 1, 0, 0, 'Дом'), "
                           "(%3, %4, 2, 1, %1, %2, ''), (%5, %4, 71, 1, 0, 0, 'Одинокая');"
                           "INSERT INTO potr_systems (IdPotr, SysType, Nagr) VALUES (%2, 1, 10), (%2, 2, 2);"
                           "INSERT OR REPLACE INTO calc_koef (IdElem, SysType, Koef, Teplo) VALUES (%2, 1, 0.9, 0.9);"
                           "INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, "
                           "Tvod_vhod, Tvod_ns, NaporP, NaporO) VALUES (%1, 1, -26, 18, 150, 70, 95, 70, 60, 35)")
                .arg(kSource)
                .arg(kConsumer)
                .arg(kPipe)
                .arg(fModel)
                .arg(kLonely)));
        // The first test expects this account as the owner of a condition made through the client,
        // so conditions stored with fUser count as the user's own.
        fUser = fServer.SqlRows(QStringLiteral("SELECT Id FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
        fRole = fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
        ASSERT_GT(fUser, 0);
    }
    // A condition stored as no client call makes it: its owner, access and values.
    int AddCondition(const QString& cap, int source, int user, int role, int access, const QString& values = {})
    {
        // The row goes straight into the table, past the server's access checks, so a test can
        // give it any owner, role and access. Caption and values are pasted into the SQL as they
        // are: an apostrophe in the caption would end the string. The loads are not set here; a
        // test that needs them passes them in values, as it does to override a default.
        const QString sql = QStringLiteral("INSERT INTO energy_cond (IdObject, IdNetwork, IdIstok, IdUser, IdRole, "
                                           "Access, FullCap, Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, Tvod_ns, "
                                           "KPDIst, KPDNas, KolChasov, PriceToplivo, PriceEnergy, Perepad, Rashod) "
                                           "VALUES (%1, 1, %2, %3, %4, %5, '%6', -26, 18, 150, 70, 95, 70, 0.9, 0.8, "
                                           "5000, 1500, 5, 20, 100)")
                                .arg(fModel)
                                .arg(source)
                                .arg(user)
                                .arg(role)
                                .arg(access)
                                .arg(cap);
        EXPECT_TRUE(fServer.Sql(sql));
        // The highest id is the new row's as long as ids rise and nothing else inserts at the same
        // time.
        const int id = fServer.SqlRows(QStringLiteral("SELECT max(Id) FROM energy_cond")).value(0).toInt();
        if (!values.isEmpty())
            EXPECT_TRUE(fServer.Sql(QStringLiteral("UPDATE energy_cond SET %1 WHERE Id = %2").arg(values).arg(id)));
        return id;
    }
    QString Stored(int id, const QString& fields)
    {
        // Several fields come back in one string joined by "|", as in "note|1|user|source". A row
        // that does not exist gives an empty string, which the delete test relies on.
        return fServer.SqlRows(QStringLiteral("SELECT %1 FROM energy_cond WHERE Id = %2").arg(fields).arg(id)).value(0);
    }
    // Chooses the source and the heat network as the user does, runs "Энергоэффективность" and
    // hands the table window to `onForm` while it is up; `onOther` gets every other modal window.
    void RunCommand(TMainCForm* f, const std::function<void(TSvUslovyaForm&)>& onForm,
        const std::function<void(QDialog&)>& onOther = nullptr)
    {
        // The command depends on the active source and the network types, so both are set and the
        // actions refreshed before its enabled state is checked.
        ActiveIstok.Id = kSource;
        f->LoadNetworkTypes(kHeat);
        f->UpdateActions();
        bool seen = false;
        // One handler serves nested windows as well: an edit dialog opened by a click inside
        // onForm arrives here while onForm is still waiting for that click to return. A fatal
        // assertion in onForm leaves only the callback, so reject still closes the table window
        // and the command can return.
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TSvUslovyaForm*>(&d)) {
                seen = true;
                onForm(*form);
                form->reject();
            } else if (onOther) {
                onOther(d);
            }
        };
        QAction* command = f->Action(QStringLiteral("acUslovya"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        ASSERT_TRUE(Trigger(command));
        fClient.Boxes.OnModal = nullptr;
        // Without this check a window that never opened would skip the expectations in onForm and
        // the test would pass.
        EXPECT_TRUE(seen);
    }
    static QStringList Captions(const TSvUslovyaForm& form)
    {
        // The captions are taken from top to bottom, so comparing them checks the order of the
        // list along with its contents.
        QStringList c;
        for (int i = 0; i < form.UslVST->topLevelItemCount(); ++i)
            c << form.UslVST->topLevelItem(i)->text(TSvUslovyaForm::colCap);
        return c;
    }
    static void Focus(TSvUslovyaForm& form, int row)
    {
        QTreeWidgetItem* item = form.UslVST->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        // The buttons and the edits follow the current row, so making it current is what a user's
        // click on the row would do. For a missing row the assertion above returns early and the
        // current row stays as it was.
        form.UslVST->setCurrentItem(item);
    }

    float fSavedUserTnv = 0;
    TEnergy fSavedEnergy;
    // SetUp need not fill this: a default-constructed QLocale takes the default locale, here the
    // one in force when the fixture object is built, before the test body can change it.
    QLocale fSavedLocale;
    // The model, user and role stay 0 until Seed has run.
    int fModel = 0;
    int fUser = 0;
    int fRole = 0;
};

// A condition made for the active source, its note and access typed in the edit dialog, stored
// on the server, changed again and seen again once the window is opened anew.
TEST_F(ConditionsTest, AConditionIsMadeEditedSavedAndSeenAgain)
{
    TMainCForm* f = Start();
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seed());
    // The edit callback reads both variables by reference. It runs for the new condition with
    // these values and again for the edit with the ones assigned just before the second click.
    QString note = QStringLiteral("Зимний режим");
    int access = 3;
    auto edit = [&](QDialog& d) {
        auto* dialog = qobject_cast<TEditUslForm*>(&d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Информация по условию"));
        EXPECT_TRUE(dialog->CapMemo->toPlainText().startsWith(QStringLiteral("Котельная проверки")));
        ASSERT_TRUE(TypeInto(dialog->PrimMemo, note));
        // The index in the list is also the stored value: index 1, chosen in the second run, is
        // expected back as Access 1.
        dialog->AccessCB->setCurrentIndex(access);
        // Minimised and restored, the dialog keeps the access chosen.
        ASSERT_TRUE(MinimiseAndRestore(dialog));
        EXPECT_EQ(dialog->AccessCB->currentIndex(), access);
        SaveArtefact(Picture(dialog), QStringLiteral("EditUslForm.png"));
        ASSERT_TRUE(Click(FindButton(dialog, QStringLiteral("Готово"))));
    };
    RunCommand(
        f,
        [&](TSvUslovyaForm& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Сводная таблица по условиям"));
            EXPECT_EQ(form.UslVST->topLevelItemCount(), 0);
            EXPECT_FALSE(form.EditBtn->isEnabled());
            EXPECT_FALSE(form.PrintBtn->isEnabled());
            // The click returns only after the edit dialog has been filled in and closed by the
            // callback, so the new row can be checked right away.
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Добавить"))));
            ASSERT_EQ(form.UslVST->topLevelItemCount(), 1);
            Focus(form, 0);
            QTreeWidgetItem* row = form.UslVST->topLevelItem(0);
            EXPECT_TRUE(row->text(TSvUslovyaForm::colCap).startsWith(QStringLiteral("Котельная проверки")));
            EXPECT_EQ(row->text(TSvUslovyaForm::colPrim), QStringLiteral("Зимний режим"));
            EXPECT_EQ(row->text(TSvUslovyaForm::colAccess), QStringLiteral("*"));
            // The regime, working point and loads the server took for it.
            EXPECT_EQ(Num(form.TvodPEdit->text()), 150.0);
            // The working head is the difference of the source's two heads: 60 - 35 = 25.
            EXPECT_EQ(Num(form.PerepadEdit->text()), 25.0);
            // The flow is the delivered load over the temperature drop of the network: 9 + 2 = 11
            // Mcal/h over 150 - 70 = 80 degrees, or 0.1375 t/h.
            EXPECT_NEAR(Num(form.RashodEdit->text()), 11.0 / 80.0, 1e-12);
            EXPECT_FALSE(form.TfactEdit->isEnabled());
            EXPECT_EQ(form.TfactEdit->text(), QStringLiteral("0"));
            // Row 0 is heating: of the 10 planned, the coefficient 0.9 leaves 9. Row 1 is the
            // hot-water load, which has no stored coefficient and counts in full, so its 2 stay 2
            // and the totals are 12 and 11.
            EXPECT_EQ(Num(form.PlanEdits[0]->text()), 10.0);
            EXPECT_EQ(Num(form.FactEdits[0]->text()), 9.0);
            EXPECT_EQ(Num(form.KoefEdits[0]->text()), 0.9);
            EXPECT_EQ(Num(form.PlanEdits[1]->text()), 2.0);
            EXPECT_EQ(Num(form.KoefEdits[1]->text()), 1.0);
            EXPECT_EQ(Num(form.PlanEdits[TSvUslovyaForm::kTotalRow]->text()), 12.0);
            EXPECT_EQ(Num(form.FactEdits[TSvUslovyaForm::kTotalRow]->text()), 11.0);
            // (0.90 * 9 + 1.00 * 2) / 11
            EXPECT_EQ(form.KoefEdits[TSvUslovyaForm::kTotalRow]->text(), QLocale().toString(0.92, 'f', 2));
            SaveArtefact(Picture(&form), QStringLiteral("SvUslovyaForm.png"));

            note = QStringLiteral("Летний режим");
            access = 1;
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Редактировать"))));
        },
        edit);
    // Read from the database itself, so the check does not depend on what the window shows; it is
    // the only condition there.
    const QString id = fServer.SqlRows(QStringLiteral("SELECT Id FROM energy_cond")).value(0);
    EXPECT_EQ(Stored(id.toInt(), QStringLiteral("Prim, Access, IdUser, IdIstok")),
        QStringLiteral("Летний режим|1|%1|%2").arg(fUser).arg(kSource));

    // A fresh window has to load its list from the server, so the note seen here is the saved one
    // and not what the first window kept.
    RunCommand(f, [&](TSvUslovyaForm& form) {
        ASSERT_EQ(form.UslVST->topLevelItemCount(), 1);
        EXPECT_EQ(form.UslVST->topLevelItem(0)->text(TSvUslovyaForm::colPrim), QStringLiteral("Летний режим"));
    });
}

// Which conditions the two radio groups list, and which of them the user may change.
TEST_F(ConditionsTest, TheFiltersAndTheSortOfTheList)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    fServer.AddUser(QStringLiteral("petrov"), kOtherUser, kOtherRole);
    const int other = kOtherUser;
    // The leading letters are out of alphabetical order on purpose of the checks below: the lists
    // expected before sorting follow the order of insertion, so they cannot be mistaken for sorted
    // ones. Access 0 keeps a condition to its owner, 1 shows it to the same role, 3 to everyone,
    // and 4 also lets everyone change it.
    AddCondition(QStringLiteral("Б мой"), kSource, fUser, fRole, 0);
    AddCondition(QStringLiteral("Г мой другой источник"), kLonely, fUser, fRole, 0);
    AddCondition(QStringLiteral("А коллеги"), kSource, other, fRole, 1);
    AddCondition(QStringLiteral("В для всех"), kSource, other, kOtherRole, 3);
    AddCondition(QStringLiteral("Д чужой"), kSource, other, kOtherRole, 0);
    AddCondition(QStringLiteral("Е для всех с правкой"), kSource, other, kOtherRole, 4);
    struct TCase
    {
        int Area;
        int User;
        QStringList Caps;
    };
    // User 0 lists the user's own conditions, 1 adds those shared with the role, 2 those shared
    // with everyone. Area 0 keeps to the active source, so the condition of the second source
    // appears only with a wider area. The widest pair has to stay last, because the checks after
    // the loop work on the list it leaves.
    const TCase cases[] = {
        {0, 0, {QStringLiteral("Б мой")}},
        {1, 0, {QStringLiteral("Б мой"), QStringLiteral("Г мой другой источник")}},
        {0, 1, {QStringLiteral("Б мой"), QStringLiteral("А коллеги")}},
        {0, 2,
            {QStringLiteral("Б мой"), QStringLiteral("А коллеги"), QStringLiteral("В для всех"),
                QStringLiteral("Е для всех с правкой")}},
        {2, 2,
            {QStringLiteral("Б мой"), QStringLiteral("Г мой другой источник"), QStringLiteral("А коллеги"),
                QStringLiteral("В для всех"), QStringLiteral("Е для всех с правкой")}},
    };
    RunCommand(f, [&](TSvUslovyaForm& form) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "area " << c.Area << ", user " << c.User);
            ASSERT_TRUE(Click(form.AreaRG->button(c.Area)));
            ASSERT_TRUE(Click(form.UserRG->button(c.User)));
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Обновить"))));
            EXPECT_EQ(Captions(form), c.Caps);
        }
        // Everything visible: the access column marks what the user may change, and only that
        // can be edited or deleted.
        const QStringList editable = {
            QStringLiteral("Б мой"), QStringLiteral("Г мой другой источник"), QStringLiteral("Е для всех с правкой")};
        // Seeing is not changing: the conditions with access 1 and 3 are listed but have no mark
        // and no enabled edit or delete button.
        for (int i = 0; i < form.UslVST->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = form.UslVST->topLevelItem(i);
            const bool mine = editable.contains(item->text(TSvUslovyaForm::colCap));
            EXPECT_EQ(item->text(TSvUslovyaForm::colAccess), mine ? QStringLiteral("*") : QString());
            form.UslVST->setCurrentItem(item);
            EXPECT_EQ(form.EditBtn->isEnabled(), mine);
            EXPECT_EQ(form.DelBtn->isEnabled(), mine);
        }
        // A click on a caption sorts descending first, the next ascending.
        QHeaderView* header = form.UslVST->header();
        // The viewport position allows for scrolling, and the 10 pixels move the click off the
        // section's edge, where a header takes the mouse for resizing.
        const int x = header->sectionViewportPosition(TSvUslovyaForm::colCap) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        EXPECT_EQ(Captions(form).first(), QStringLiteral("Е для всех с правкой"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        EXPECT_EQ(Captions(form).first(), QStringLiteral("А коллеги"));
        EXPECT_EQ(Captions(form).last(), QStringLiteral("Е для всех с правкой"));
        SaveArtefact(Picture(&form), QStringLiteral("SvUslovyaFormAll.png"));
    });

    // The server keeps to the same rule whatever the client asks: a condition of another user
    // is neither changed nor deleted, and one not shared cannot be read.
    TSocketConnection* c = Dm->SConnection1;
    const QString foreign =
        fServer.SqlRows(QStringLiteral("SELECT Id FROM energy_cond WHERE FullCap = 'В для всех'")).value(0);
    const QString hidden =
        fServer.SqlRows(QStringLiteral("SELECT Id FROM energy_cond WHERE FullCap = 'Д чужой'")).value(0);
    // The last argument of the call selects the operation: 2 reads a condition into the dataset, 4
    // asks for its deletion. Both ids go in through TArg::Ref, so they are plain variables.
    int id = foreign.toInt();
    EXPECT_THROW(c->Call(QStringLiteral("EnergyCond"), {TArg::Ref(id), 0, 0, 0, 0, QString(), QString(), 0, 0, 4}),
        EServerError);
    int secret = hidden.toInt();
    EXPECT_THROW(c->Call(QStringLiteral("EnergyCond"), {TArg::Ref(secret), 0, 0, 0, 0, QString(), QString(), 0, 0, 2}),
        EServerError);
    TClientDataSet& ds = *Dm->cdsSpisok;
    ds.Close();
    // The same read that is refused for the private condition succeeds here, since this one is
    // shared with everyone. That gives the dataset a row to edit, and the refusal can then come
    // only from the write.
    c->Call(QStringLiteral("EnergyCond"), {TArg::Ref(id), 0, 0, 0, 0, QString(), QString(), 0, 0, 2});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Prim"))->SetAsString(QStringLiteral("Чужая правка"));
    ds.Post();
    // Edit and Post change just the client's copy. The server's refusal shows in the number of
    // errors that ApplyUpdates returns, and the stored note below must still be empty.
    EXPECT_GT(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(Stored(id, QStringLiteral("Prim")), QString());
    // Six conditions were added, so six must remain after the refused delete.
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM energy_cond")).value(0), QStringLiteral("6"));
}

// A write the server refuses is reported and leaves the stored condition as it was; a delete
// is asked first and then done.
TEST_F(ConditionsTest, ARefusedWriteIsReportedAndADeleteAskedFirst)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    const int id = AddCondition(QStringLiteral("Мой"), kSource, fUser, fRole, 0, QStringLiteral("Prim = 'было'"));
    TDialogRecorder& boxes = fClient.Boxes;
    RunCommand(
        f,
        [&](TSvUslovyaForm& form) {
            ASSERT_EQ(form.UslVST->topLevelItemCount(), 1);
            Focus(form, 0);
            // Armed after the list has loaded and right before the edit, so the refusal falls on
            // this save. The delete further down has to go through.
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspSpisok"), 1});
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Редактировать"))));
            EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Проблемы сохранения данных!"));
            EXPECT_EQ(Stored(id, QStringLiteral("Prim")), QStringLiteral("было"));
            // The typed text must not stay in the list either: after the refusal the row shows the
            // stored note again.
            EXPECT_EQ(form.UslVST->topLevelItem(0)->text(TSvUslovyaForm::colPrim), QStringLiteral("было"));

            // No to the question keeps it, yes deletes it.
            Focus(form, 0);
            // The answer is queued before the click, because the question is modal and the click
            // returns only once it has been answered.
            boxes.Script.push_back(TDialogAnswer::No());
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Удалить"))));
            EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Удаление текущей записи. Продолжить?"));
            EXPECT_EQ(form.UslVST->topLevelItemCount(), 1);
            boxes.Script.push_back(TDialogAnswer::Yes());
            ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Удалить"))));
            EXPECT_EQ(form.UslVST->topLevelItemCount(), 0);
            EXPECT_TRUE(Stored(id, QStringLiteral("Id")).isEmpty());
            // With the last condition gone there is no row to print, so the button is disabled.
            EXPECT_FALSE(form.PrintBtn->isEnabled());
        },
        [&](QDialog& d) {
            if (auto* dialog = qobject_cast<TEditUslForm*>(&d)) {
                ASSERT_TRUE(TypeInto(dialog->PrimMemo, QStringLiteral("было и стало")));
                ASSERT_TRUE(Click(FindButton(dialog, QStringLiteral("Готово"))));
            }
        });
}

// Without full access to "fn_Edit" nothing can be made, changed or deleted, and the server
// refuses a new condition by the same rule.
TEST_F(ConditionsTest, WithoutTheRightNothingIsWritten)
{
    // The role is looked up here because Seed fills fRole only after the client has started, while
    // the right must be lowered before that.
    const int role =
        fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
    fServer.SetAccess(role, QStringLiteral("fn_Edit"), 1);
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    AddCondition(QStringLiteral("Мой"), kSource, fUser, fRole, 0);
    RunCommand(f, [&](TSvUslovyaForm& form) {
        // The row is the user's own and is selected, so the buttons are disabled by the missing
        // right and not for want of a row. Printing changes nothing and stays allowed.
        Focus(form, 0);
        EXPECT_FALSE(form.AddBtn->isEnabled());
        EXPECT_FALSE(form.EditBtn->isEnabled());
        EXPECT_FALSE(form.DelBtn->isEnabled());
        EXPECT_TRUE(form.PrintBtn->isEnabled());
    });
    // The values go in through TArg::Ref, so local copies are passed and the call cannot alter the
    // fixture's own.
    int model = fModel;
    int network = kHeat;
    int source = kSource;
    int user = fUser;
    int userRole = role;
    // Operation 1 makes a new condition. The call bypasses the disabled button, so the refusal has
    // to be the server's own; the count below stays at the one row added directly.
    EXPECT_THROW(Dm->SConnection1->Call(QStringLiteral("EnergyCond"),
                     {0, TArg::Ref(model), TArg::Ref(network), TArg::Ref(source), 0, QStringLiteral("Примечание"),
                         QString(), TArg::Ref(user), TArg::Ref(userRole), 1}),
        EServerError);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT count(*) FROM energy_cond")).value(0), QStringLiteral("1"));
}

// The coefficient of each system and the total, with the locale's separator: a system without
// a planned load and a condition without actual loads show 0,00 (0.00 under a locale run's
// point).
TEST_F(ConditionsTest, TheCoefficientsOfTheLoads)
{
    // Set before the client starts, so its windows are built under this locale; TearDown puts the
    // saved one back.
    QLocale::setDefault(test_locale::Pinned(QLocale(QLocale::Russian, QLocale::Russia)));
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    struct TCase
    {
        const char* Name;
        const char* Values;
        QStringList Koef; // heating, parallel hot water, open hot water, total
    };
    // The total weights each coefficient by its actual load: (0.80 * 80 + 1.25 * 25) / 105 =
    // 0.907, shown as 0,91. The plain ratio of the sums, 105 / 120 = 0.875, would show 0,88, so
    // the first case tells the two apart. The other cases would divide by a zero plan or by a zero
    // sum of actual loads.
    const TCase cases[] = {
        {"ratios", "Q_Zav_P = 100, Q_Zav_F = 80, Q_GVSpar_P = 20, Q_GVSpar_F = 25",
            {QStringLiteral("0,80"), QStringLiteral("1,25"), QStringLiteral("0,00"), QStringLiteral("0,91")}},
        {"no plan", "Q_GVSo_P = 0, Q_GVSo_F = 7",
            {QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}},
        {"no actual loads", "Q_Zav_P = 50, Q_GVSpar_P = 5",
            {QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}},
    };
    // The list keeps the order of insertion, so row i belongs to cases[i].
    for (const TCase& c : cases)
        AddCondition(QString::fromUtf8(c.Name), kSource, fUser, fRole, 0, QString::fromUtf8(c.Values));
    RunCommand(f, [&](TSvUslovyaForm& form) {
        ASSERT_EQ(form.UslVST->topLevelItemCount(), 3);
        // The first condition focused, the others reached by the arrow key: the edits follow.
        Focus(form, 0);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(cases[i].Name);
            if (i > 0)
                QTest::keyClick(form.UslVST, Qt::Key_Down);
            ASSERT_EQ(form.UslVST->currentItem(), form.UslVST->topLevelItem(i));
            // Index 3 is the open hot-water system; index 2 is skipped because no case gives it a
            // load.
            const QStringList shown = {form.KoefEdits[0]->text(), form.KoefEdits[1]->text(), form.KoefEdits[3]->text(),
                form.KoefEdits[TSvUslovyaForm::kTotalRow]->text()};
            QStringList expected = cases[i].Koef;
            // The cases are written with a comma, which is replaced by the separator in force, so
            // the same table serves both kinds of locale.
            expected.replaceInStrings(QStringLiteral(","), QLocale().decimalPoint());
            EXPECT_EQ(shown, expected);
        }
    });
}

// The schedule chart of a condition, its legend, and the load charts of the table window.
TEST_F(ConditionsTest, TheScheduleAndTheLoadCharts)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    AddCondition(QStringLiteral("Полный"), kSource, fUser, fRole, 0,
        QStringLiteral("Q_Zav_P = 100, Q_Zav_F = 80, Q_Vvv_P = 10, Q_Vvv_F = 12"));
    // An outdoor temperature of 0 makes the regime incomplete, so the schedule button must answer
    // with a message.
    AddCondition(QStringLiteral("Без режима"), kSource, fUser, fRole, 0, QStringLiteral("Tnvoz = 0"));
    TDialogRecorder& boxes = fClient.Boxes;
    int charts = 0;
    RunCommand(
        f,
        [&](TSvUslovyaForm& form) {
            Focus(form, 0);
            ASSERT_TRUE(Click(form.TempGrafBtn));
            ASSERT_TRUE(Click(form.PlanGrafBtn));
            ASSERT_TRUE(Click(form.FactGrafBtn));
            Focus(form, 1);
            ASSERT_TRUE(Click(form.TempGrafBtn));
            EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Для построения графика не достаточно данных")));
        },
        [&](QDialog& d) {
            if (auto* t = qobject_cast<TTempUslForm*>(&d); t && charts == 0) {
                ++charts;
                EXPECT_EQ(t->windowTitle(), QStringLiteral("Температурный режим текущего условия"));
                const TChart& c = t->Chart->Chart();
                // From -26 to +10 in steps of 0.5, at x = -t, labelled with t.
                ASSERT_EQ(c.Series(0).Points.size(), 73);
                EXPECT_EQ(c.Series(0).Points.first().X, 26.0);
                EXPECT_EQ(Num(c.Series(0).Points.first().Label), -26.0);
                EXPECT_EQ(c.Series(0).Points.first().Y, 150.0);
                // Index 32 is -26 + 32 * 0.5 = -10 °C. The values fit the usual heating curve: the
                // load share is 28 / 44 = 0.636 and the mean radiator temperature 18 + 64.5 *
                // 0.636^0.8 = 62.9. Adding 67.5 * 0.636 gives 105.9 for the supply; adding or
                // subtracting 12.5 * 0.636 gives 70.9 and 55.0.
                EXPECT_NEAR(c.Series(0).Points[32].Y, 105.9, 0.05) << "the worked regime at -10 °C";
                EXPECT_NEAR(c.Series(2).Points[32].Y, 55.0, 0.05);
                EXPECT_NEAR(c.Series(1).Points[32].Y, 70.9, 0.05);
                EXPECT_EQ(c.Left.Max, 150.0);
                // The picture is taken with all curves shown. One click on the legend must change
                // it, and a second must bring back exactly the same pixels.
                const QImage before = Picture(t->Chart);
                SaveArtefact(Picture(t), QStringLiteral("TempUslForm.png"));
                ASSERT_TRUE(
                    Click(FindButton(t->Legend, QStringLiteral("Темп-ра сетевой воды на выходе из источника"))));
                EXPECT_GT(DifferingPixels(before, Picture(t->Chart)), 0);
                ASSERT_TRUE(
                    Click(FindButton(t->Legend, QStringLiteral("Темп-ра сетевой воды на выходе из источника"))));
                EXPECT_EQ(DifferingPixels(before, Picture(t->Chart)), 0);
            } else if (auto* g = qobject_cast<TUslGrafikForm*>(&d)) {
                ++charts;
                const TChart& c = g->Chart->Chart();
                ASSERT_EQ(c.SeriesCount(), 8);
                EXPECT_EQ(c.Series(6).Title, QStringLiteral("Вентиляция ВВ"));
                // Type 1 charts the actual loads, the other the planned ones. Plan and fact differ
                // for both systems checked, 100 against 80 and 10 against 12, so a mix-up of the
                // two would show.
                const bool actual = g->GrafikType == 1;
                EXPECT_EQ(c.Series(0).Points.value(0).Y, actual ? 80.0 : 100.0);
                EXPECT_EQ(c.Series(6).Points.value(0).Y, actual ? 12.0 : 10.0);
                SaveArtefact(Picture(g),
                    actual ? QStringLiteral("UslGrafikFormFact.png") : QStringLiteral("UslGrafikFormPlan.png"));
            }
        });
    // One schedule and two load charts; the condition without a regime adds none.
    EXPECT_EQ(charts, 3);
}

// The savings of the second condition against the first, from the table window's slots, against
// numbers worked out by hand.
TEST_F(ConditionsTest, TheComparisonsSavings)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    struct TCase
    {
        const char* Name;
        const char* First; // the first condition's values
        const char* Second;
        bool Same; // compare the first with itself
        double Heat, Fuel, Electricity, FuelMoney, ElectricityMoney;
    };
    // Hours, efficiencies and prices come from the first condition: the second keeps the default
    // 5000 hours, yet the heat case counts 8000. The fuel money is the heat saved times
    // PriceToplivo, 80 Gcal * 1000 = 80000, and not the tonnes times it. Values a case leaves out
    // are equal in both conditions and so save nothing.
    const TCase cases[] = {
        // 8000 h * (100 - 90) Mcal/h = 80 000 Mcal = 80 Gcal; 80 000 / 7000 / 0.9 = 12.70 t.
        {"heat only", "KolChasov = 8000, KPDIst = 0.9, Q_Zav_F = 100, PriceToplivo = 1000", "Q_Zav_F = 90", false, 80,
            12.70, 0, 80000, 0},
        // 1000 h * 100 t/h / 3600 * 9.8 * (20 - 15) m / 0.8 = 1701.39 kWh, at 5 a kWh.
        {"pump only", "KolChasov = 1000, KPDNas = 0.8, Q_Zav_F = 50, Perepad = 20, Rashod = 100",
            "Q_Zav_F = 50, Perepad = 15, Rashod = 100", false, 0, 0, 1701.39, 0, 8506.94},
        {"itself", "Q_Zav_F = 70, Q_GVSpar_F = 3", "", true, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with an empty table, so rows 0 and 1 of the list are its own two
        // conditions.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM energy_cond")));
        const int first = AddCondition(QStringLiteral("Первое"), kSource, fUser, fRole, 0, QString::fromUtf8(c.First));
        if (!c.Same)
            AddCondition(QStringLiteral("Второе"), kSource, fUser, fRole, 0, QString::fromUtf8(c.Second));
        bool compared = false;
        RunCommand(
            f,
            [&](TSvUslovyaForm& form) {
                Focus(form, 0);
                ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Usl1Btn"))));
                // When a condition is compared with itself the focus stays on row 0, so both slots
                // take the same row and its mark ends up as "2", the slot filled last.
                if (!c.Same)
                    Focus(form, 1);
                ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Usl2Btn"))));
                EXPECT_EQ(form.SlotBtns[0]->toolTip(), QStringLiteral("Первое"));
                EXPECT_EQ(form.UslVST->topLevelItem(c.Same ? 0 : 1)->text(0), QStringLiteral("2"));
                ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Сравнить"))));
            },
            [&](QDialog& d) {
                auto* srav = qobject_cast<TEnergySravForm*>(&d);
                if (!srav)
                    return;
                compared = true;
                EXPECT_EQ(srav->windowTitle(), QStringLiteral("Сравнительный анализ"));
                // The boxes round to two decimals, hence a tolerance of half a hundredth. The sum
                // of the two money values allows twice that, since the expected parts are rounded
                // too.
                EXPECT_NEAR(Num(srav->SavingEdits[0]->text()), c.Heat, 0.005);
                EXPECT_NEAR(Num(srav->SavingEdits[1]->text()), c.Fuel, 0.005);
                EXPECT_NEAR(Num(srav->SavingEdits[2]->text()), c.Electricity, 0.005);
                EXPECT_NEAR(Num(srav->SavingEdits[3]->text()), c.FuelMoney, 0.005);
                EXPECT_NEAR(Num(srav->SavingEdits[4]->text()), c.ElectricityMoney, 0.005);
                EXPECT_NEAR(Num(srav->SavingEdits[5]->text()), c.FuelMoney + c.ElectricityMoney, 0.01);
                // The loop includes kCondSystemCount itself, because the total has its own row
                // after the systems.
                if (c.Same)
                    for (int r = 0; r <= kCondSystemCount; ++r)
                        EXPECT_EQ(Num(srav->DiffEdits[r][2]->text()), 0.0);
                // Savings are counted from the first condition to the second, so the one put in
                // slot 1 must really be the first node.
                EXPECT_EQ(first, srav->firstNode->Id);
            });
        EXPECT_TRUE(compared);
    }
}

// The comparison window itself: its pages, bars, the economics from the settings, the refusals
// of economics it cannot use, the planned-load chart of a page and the print.
TEST_F(ConditionsTest, TheComparisonWindowAndItsPrint)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    AddCondition(QStringLiteral("Первое"), kSource, fUser, fRole, 0,
        QStringLiteral("Q_Zav_P = 100, Q_Zav_F = 110, Q_Vvv_P = 0, Q_Vvv_F = 4, Perepad = 25, Rashod = 120, "
                       "UseTfact = 1, Tfact = 140, Prim = 'до наладки'"));
    AddCondition(QStringLiteral("Второе"), kSource, fUser, fRole, 0,
        QStringLiteral("Q_Zav_P = 100, Q_Zav_F = 100, Perepad = 20, Rashod = 100, Prim = 'после наладки'"));
    // Chosen to differ from the conditions' own 5000 hours and 0.9 efficiency, so the checks can
    // tell which of the two sources filled the boxes.
    ParamSet.Energy = {0.85, 0.7, 4000, 1200, 4};
    TDialogRecorder& boxes = fClient.Boxes;
    // Declared outside the callbacks, because the directory is removed with this object and the
    // PDF is read only after the command has returned.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("srav.pdf"));
    bool seen = false;
    RunCommand(
        f,
        [&](TSvUslovyaForm& form) {
            Focus(form, 0);
            ASSERT_TRUE(Click(form.SlotBtns[0]));
            Focus(form, 1);
            ASSERT_TRUE(Click(form.SlotBtns[1]));
            // The comparison runs to its end inside this click, so the refresh after it works on
            // slots that are still filled.
            ASSERT_TRUE(Click(form.SravBtn));
            // Refreshing the list forgets both slots.
            ASSERT_TRUE(Click(form.RefreshBtn));
            EXPECT_EQ(form.SlotBtns[0]->toolTip(), QStringLiteral("Не выбрано!"));
            EXPECT_TRUE(form.UslVST->topLevelItem(0)->text(0).isEmpty());
            ASSERT_TRUE(Click(form.SravBtn));
            EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Не выбраны условия для сравнения!"));
        },
        [&](QDialog& d) {
            if (auto* g = qobject_cast<TUslGrafikForm*>(&d)) {
                // Opened by the chart button of a comparison page: type 2 is the planned load,
                // here 100.
                EXPECT_EQ(g->GrafikType, 2);
                EXPECT_EQ(g->Chart->Chart().Series(0).Points.value(0).Y, 100.0);
                return;
            }
            auto* srav = qobject_cast<TEnergySravForm*>(&d);
            if (!srav)
                return;
            seen = true;
            // The economics of condition 1, the loads side by side, the ratio "0" without a plan.
            EXPECT_EQ(Num(srav->EconEdits[TEnergySravForm::eHours]->text()), 5000.0);
            EXPECT_EQ(Num(srav->DiffEdits[0][2]->text()), 10.0);
            EXPECT_EQ(Num(srav->CondEdits[0][0][2]->text()), 1.1);
            // The text is compared as it stands, because Num would also read an empty box as 0.
            EXPECT_EQ(srav->CondEdits[0][6][2]->text(), QStringLiteral("0")) << "ventilation ВВ without a plan";
            const TChart& per = srav->PerChart->Chart();
            ASSERT_EQ(per.Series(0).Points.size(), 2);
            EXPECT_EQ(per.Series(0).Points[0].Y, 25.0);
            EXPECT_EQ(per.Series(0).Points[1].Label, QStringLiteral("усл. 2"));
            // The bar is the total actual load over the flow: (110 + 4) / 120 = 0.95.
            EXPECT_NEAR(srav->KoefChart->Chart().Series(0).Points[0].Y, 114.0 / 120.0, 1e-9);
            SaveArtefact(Picture(srav), QStringLiteral("EnergySravForm.png"));

            // Economics a computation cannot use are refused, saying why.
            QLineEdit* kpd = srav->EconEdits[TEnergySravForm::eKPDNas];
            const QString kept = srav->SavingEdits[5]->text();
            for (const QString& bad : {QStringLiteral("0"), QStringLiteral("0,0")}) {
                ASSERT_TRUE(TypeInto(kpd, bad));
                ASSERT_TRUE(Click(FindButton(srav, QStringLiteral("Обновить"))));
                EXPECT_TRUE(boxes.Texts.last().startsWith(QStringLiteral("Не заданы параметры первого условия")));
                EXPECT_EQ(srav->SavingEdits[5]->text(), kept);
            }
            // Text that is no number gets a message that names the box, unlike a zero.
            ASSERT_TRUE(TypeInto(kpd, QStringLiteral("семь")));
            ASSERT_TRUE(Click(FindButton(srav, QStringLiteral("Обновить"))));
            EXPECT_TRUE(boxes.Texts.last().contains(QStringLiteral("КПД насосной установки"))) << S(boxes.Texts.last());

            // From the settings; the computation follows on "Обновить".
            ASSERT_TRUE(Click(FindButton(srav, QStringLiteral("из базовых настроек"))));
            EXPECT_EQ(Num(srav->EconEdits[TEnergySravForm::eHours]->text()), 4000.0);
            EXPECT_EQ(Num(srav->EconEdits[TEnergySravForm::eKPDIst]->text()), 0.85);
            // The settings have replaced the unreadable efficiency as well, so this refresh is
            // accepted where the previous one was refused.
            ASSERT_TRUE(Click(FindButton(srav, QStringLiteral("Обновить"))));
            // 4000 h * (114 - 100) Mcal/h / 1000 = 56 Gcal.
            EXPECT_NEAR(Num(srav->SavingEdits[0]->text()), 56.0, 1e-9);

            // The chart button belongs to a page that is not in front, so its page is opened
            // before the click.
            srav->Pages->setCurrentIndex(1);
            ASSERT_TRUE(Click(srav->GrafBtns[0]));

            ASSERT_TRUE(Click(FindButton(srav, QStringLiteral("Печать"))));
            ASSERT_NE(PreviewForm, nullptr);
            EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Печать параметров текущего условия"));
            SaveArtefact(Picture(PreviewForm), QStringLiteral("PrintEconomForm.png"));
            EXPECT_TRUE(PreviewForm->SaveTo(pdf, 0));
            // The preview is still there after the click on print, and the test disposes of it
            // once the PDF is saved.
            delete PreviewForm;
        });
    EXPECT_TRUE(seen);
    // PdfText may return nothing, and then the text checks are skipped; that the file was written
    // is checked above in either case.
    if (const std::optional<QString> text = PdfText(pdf)) {
        for (const char* expected : {"Оценка энергоэффективности", "Тепловой КПД источника:", "Условия 1", "Условия 2",
                 "до наладки", "после наладки", "СРАВНЕНИЕ", "Рабочий перепад, м", "усл. 2",
                 "Суммарный экономический эффект, руб.:", "Установившийся расход, т/ч:"})
            EXPECT_TRUE(text->contains(QString::fromUtf8(expected))) << expected << "\n" << S(*text);
    }
}

// The printed parameters of the focused condition.
TEST_F(ConditionsTest, TheConditionPrint)
{
    TMainCForm* f = Start();
    ASSERT_NO_FATAL_FAILURE(Seed());
    AddCondition(QStringLiteral("Печатное"), kSource, fUser, fRole, 0,
        QStringLiteral("Prim = 'для отчёта', Q_Zav_P = 100, Q_Zav_F = 90"));
    // Kept outside the callback so that the saved PDF outlives the command and can be read below.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("usl.pdf"));
    RunCommand(f, [&](TSvUslovyaForm& form) {
        Focus(form, 0);
        ASSERT_TRUE(Click(form.PrintBtn));
        ASSERT_NE(PreviewForm, nullptr);
        EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Печать параметров текущего условия"));
        SaveArtefact(Picture(PreviewForm), QStringLiteral("UslPrintForm.png"));
        EXPECT_TRUE(PreviewForm->SaveTo(pdf, 0));
        // Deleted only after the title, the picture and the PDF have been taken from it, and
        // before the table window closes.
        delete PreviewForm;
    });
    if (const std::optional<QString> text = PdfText(pdf)) {
        // The source strings are UTF-8 and are converted before the search. The list takes in the
        // caption and note of this very condition, so a print of fixed headings alone would not
        // pass.
        for (const char* expected :
            {"Объект:", "Печатное", "для отчёта", "Параметры условия", "Нет", "СУММАРНАЯ", "разрегулирования"})
            EXPECT_TRUE(text->contains(QString::fromUtf8(expected))) << expected << "\n" << S(*text);
    }
}

} // namespace
