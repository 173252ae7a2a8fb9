// The directory windows in the demo town, opened as the user opens them: from the directories
// menu and from the passports' list buttons. Each lists the server's records with its columns
// decoded, follows its access rule with buttons that change nothing, sorts by a caption click,
// searches under Ctrl+H and refreshes keeping the current row where it has those.

#include "DemoClientFixture.h"
#include "GridTexts.h"
#include "UserActions.h"

#include "directories/DirectoryForm.h"
#include "directories/LinkedDirectories.h"
#include "directories/NormTempForm.h"
#include "passports/engine/PassportChildren.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/XSGridPro.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace ui_test;
using namespace grid_test;

std::string S(const QString& s)
{
    // UTF-8, so that the Russian captions stay readable in gtest's traces and failure messages.
    return s.toStdString();
}

// What a user sees of one directory: its menu item, title, grid and one of its rows.
struct TDirectoryCase
{
    QString Menu; // under "Редактировать|Справочники"
    // Used to label the failures and the saved pictures. The window itself is reached through its
    // menu item.
    QString Class;
    QString Title;
    // Not unique to a directory: the purposes and the switch-off reasons both hang on
    // Spravochnik_Nazn.
    QString Rule;
    QString Grid;
    // The number of heading rows the grid must have, and thereby the grid row of the first record:
    // 1 with a caption row, 0 where the grid begins with the records.
    int FirstRow;
    QStringList Captions; // the visible column captions (empty: a grid headed by labels)
    // To be added to FirstRow. The organisations have 1 and 0 and so look at grid row 1; the
    // purposes have 0 and 2 and look at grid row 2.
    int Row; // a record of the demo town, counted from 0 in the list's order
    QStringList Cells; // its visible cells
};

const QList<TDirectoryCase>& Cases()
{
    // Built on the first call and kept from then on. The colour columns hold the colour's number
    // in decimal, so the white of the chamber type, 0xFFFFFF, is expected as 16777215.
    static const QList<TDirectoryCase> cases = {
        {QStringLiteral("Организации"), QStringLiteral("TPrinForm"), QStringLiteral("Список организаций"),
            QStringLiteral("Spravochnik_Prin"), QStringLiteral("SGrid1"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Адрес"), QStringLiteral("Лицо для контакта"),
                QStringLiteral("Телефон"), QStringLiteral("Примечание"), QStringLiteral("Цвет")},
            0,
            {QStringLiteral("МУП \"Теплосеть\""), QStringLiteral("ул. Садовая, 1"), QStringLiteral("Сидоров П. П."),
                QStringLiteral("22-33-44"), QStringLiteral("эксплуатирующая"), QString::number(0x2F6BD9)}},
        {QStringLiteral("САРЗ"), QStringLiteral("TSARZForm"), QStringLiteral("САРЗ"),
            QStringLiteral("Spravochnik_SARZ"), QStringLiteral("SARZGrid"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Нормативный слив, м3/ч"),
                QStringLiteral("Среднегодовое кол-во часов работы, ч"), QStringLiteral("Примечание")},
            1, {QStringLiteral("РТ-ДО-50"), QStringLiteral("1.2"), QStringLiteral("800"), QStringLiteral("резерв")}},
        {QStringLiteral("Социальное назначение"), QStringLiteral("TNaznForm"),
            QStringLiteral("Ведомир - Список назначений"), QStringLiteral("Spravochnik_Nazn"), QStringLiteral("SGrid1"),
            0, {QStringLiteral("Наименование"), QStringLiteral("Примечание"), QStringLiteral("Цвет")}, 2,
            {QStringLiteral("Жилой дом"), QStringLiteral("многоквартирный"), QString::number(0x8CB4D2)}},
        {QStringLiteral("Тепловая изоляция"), QStringLiteral("TIsolForm"), QStringLiteral("Типы изоляционных покрытий"),
            QStringLiteral("Spravochnik_Isolation"), QStringLiteral("SGrid1"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Коэфф. теплопро- водности"),
                QStringLiteral("Классификатор для приказа №325"), QStringLiteral("Примечание")},
            0, {QStringLiteral("Минеральная вата"), QStringLiteral("0.05"), QString(), QStringLiteral("маты")}},
        {QStringLiteral("Запорная арматура"), QStringLiteral("TArmForm"), QStringLiteral("Ведомир - Список арматуры"),
            QStringLiteral("Spravochnik_Armat"), QStringLiteral("SGrid"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Привод"), QStringLiteral("Материал"),
                QStringLiteral("Обозначение по ГОСТ"), QStringLiteral("Коэф. местного сопр."),
                QStringLiteral("Тип присоединения"), QStringLiteral("Примечание")},
            2,
            {QStringLiteral("Кран шаровой"), QStringLiteral("ручной"), QStringLiteral("латунь"),
                QStringLiteral("11б27п"), QStringLiteral("10"), QStringLiteral("муфтовое"), QString()}},
        {QStringLiteral("Ответственные лица"), QStringLiteral("TOtvetForm"), QStringLiteral("Список ответственных лиц"),
            QStringLiteral("Spravochnik_Otvet"), QStringLiteral("SGrid"), 0,
            {QStringLiteral("Фамилия, имя, отчество"), QStringLiteral("Должность"), QStringLiteral("Адрес"),
                QStringLiteral("Телефон"), QStringLiteral("Примечание")},
            1,
            {QStringLiteral("Петров И. С."), QStringLiteral("мастер участка"), QString(), QStringLiteral("22-33-45"),
                QString()}},
        {QStringLiteral("Типы тепловых камер"), QStringLiteral("TTKtypesForm"), QStringLiteral("Типы тепловых камер"),
            QStringLiteral("Spravochnik_TKTypes"), QStringLiteral("TypesGrid"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Обозначение"), QStringLiteral("Цвет заливки"),
                QStringLiteral("Геометрия"), QStringLiteral("Размер")},
            1,
            {QStringLiteral("Колодец"), QStringLiteral("К"), QString::number(0xFFFFFF), QStringLiteral("Окружность"),
                QStringLiteral("10")}},
        {QStringLiteral("Периоды закладки участков"), QStringLiteral("TPeriodSetForm"),
            QStringLiteral("Настройки периодов"), QStringLiteral("Spravochnik_Periods"), QStringLiteral("PeriodsGrid"),
            0, {}, 1, {QStringLiteral("1971"), QStringLiteral("1990"), QString::number(0x00A0FF)}},
        {QStringLiteral("Плотность воды"), QStringLiteral("TPlotnostForm"), QStringLiteral("Плотность воды"),
            QStringLiteral("Spravochnik_Plotnost"), QStringLiteral("PlotnGrid"), 1,
            {QStringLiteral("Температура, °C"), QStringLiteral("Плотность, кг/м3")}, 1,
            {QStringLiteral("20"), QStringLiteral("998.2")}},
        {QStringLiteral("Типы элеваторов"), QStringLiteral("TElevatorsForm"), QStringLiteral("Типы элеваторов"),
            QStringLiteral("Spravochnik_Elevators"), QStringLiteral("SGrid1"), 0,
            {QStringLiteral("Наименование"), QStringLiteral("Примечание")}, 0,
            {QStringLiteral("Элеватор №1"), QStringLiteral("сопло 3-10 мм")}},
        {QStringLiteral("Счетчики"), QStringLiteral("TSchetForm"), QStringLiteral("Счетчики"),
            QStringLiteral("Spravochnik_Schet"), QStringLiteral("SGrid1"), 0, {}, 0,
            {QStringLiteral("ВКТ-7"), QStringLiteral("теплосчетчик"), QStringLiteral("4"),
                QStringLiteral("электромагнитный"), QStringLiteral("15"), QStringLiteral("150"), QStringLiteral("0.03"),
                QStringLiteral("300"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1.6"),
                QStringLiteral("0"), QStringLiteral("150"), QStringLiteral("25")}},
        {QStringLiteral("Типы коммуникационных сетей"), QStringLiteral("TNetWorkTypesForm"),
            QStringLiteral("Коммуникационные сети"), QStringLiteral("Spravochnik_Networks"),
            QStringLiteral("GidrLayersGrid"), 1,
            {QStringLiteral("Наименование"), QStringLiteral("Базовый"), QStringLiteral("Доп. инфо"),
                QStringLiteral("Обозначение")},
            1, {QStringLiteral("ГВС"), QStringLiteral("Горячее водоснабжение"), QString(), QStringLiteral("Г")}},
        {QStringLiteral("Причины отключений"), QStringLiteral("TSwitchesReasonsForm"),
            QStringLiteral("Причины отключений"), QStringLiteral("Spravochnik_Nazn"), QStringLiteral("SGrid1"), 0,
            {QStringLiteral("Наименование"), QStringLiteral("Примечание")}, 0,
            {QStringLiteral("Плановый ремонт"), QStringLiteral("по графику")}},
    };
    return cases;
}

// The start row is passed in because the grids differ in their heading rows; 1 leaves out a single
// caption row.
QStringList Column(TXSGridPro& g, int col, int from)
{
    QStringList r;
    for (int row = from; row < g.RowCount(); ++row)
        r << g.Cells(col, row);
    return r;
}

// Finds a column by its caption in the form's declaration, whose positions are also the column
// numbers of the grid. Hidden columns are passed over, so the result is one the user can see, or
// -1 if there is none. The tests need no column numbers of their own this way.
int ColumnOf(const TDirectoryForm& f, const QString& caption)
{
    for (int c = 0; c < f.Decl().Columns.size(); ++c)
        if (f.Decl().Columns[c].Caption == caption && f.Decl().Columns[c].Kind != TDirColKind::Hidden)
            return c;
    return -1;
}

} // namespace

// The directories are modal windows, so a check has to run while the menu pick is still in
// progress. OpenFromMenu arranges that through the fixture's modal handler, and SetRule brings the
// access level to both the server and the client before a window is opened.
class DirectoriesTest : public TDemoClientTest
{
protected:
    void TearDown() override
    {
        // Empties the client's copy of the rules, so that the levels a test set with SetRule are
        // not left behind for whatever runs next.
        AccRules.clear();
        TDemoClientTest::TearDown();
    }
    int Role()
    {
        // Rules belong to a role, not to a user, so the role of the demo's user is read from the
        // server's own table. Should the user be missing, value(0) gives an empty text and the
        // role becomes 0.
        return fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0).toInt();
    }
    void SetRule(const QString& rule, int level)
    {
        // The order matters: the server gets the new level first, then the client loads its rules
        // again, and last the main window brings its actions in line. Loading before the change
        // would leave the old level in force.
        fServer.SetAccess(Role(), rule, level);
        LoadAccessRules();
        // The main window may not be there yet; the rules are loaded all the same.
        if (TMainCForm* f = fClient.Form())
            f->UpdateActions();
    }
    // Opens the directory from its menu item; `onForm` gets it while it is up. False when the
    // item could not be picked.
    template <class TForm = TDirectoryForm>
    bool OpenFromMenu(
        TMainCForm* f, const QString& item, const std::function<void(std::type_identity_t<TForm>&)>& onForm)
    {
        // Tells a picked item whose window did not come up from one that worked. The form type of
        // the handler is wrapped in type_identity_t so that it is not deduced from the lambda: it
        // is TDirectoryForm unless the caller names another.
        bool seen = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            // Other dialogs shown in the meantime, such as a message box, fail the cast and are
            // passed over.
            if (auto* form = qobject_cast<TForm*>(&d)) {
                seen = true;
                onForm(*form);
            }
        };
        // The window is modal, so onForm runs inside this call and has finished when it returns.
        const bool picked = PickMenuItem(f, QStringLiteral("Редактировать|Справочники|") + item);
        // The handler refers to locals of this function and must not stay in place after it has
        // returned.
        fClient.Boxes.OnModal = nullptr;
        return picked && seen;
    }
};

// Every directory from its menu item: title, grid, captions, a record decoded, and its buttons
// governed by the rule (disabled at 1; enabled at 2 and changing nothing when pressed).
TEST_F(DirectoriesTest, EveryDirectoryListsTheServersRecordsAndFollowsItsRule)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    // Each directory is opened twice, once with the level 1 and once with 2, so a failure needs
    // both traces to be placed.
    for (const TDirectoryCase& c : Cases()) {
        SCOPED_TRACE(S(c.Class));
        for (int level : {1, 2}) {
            SCOPED_TRACE(level);
            SetRule(c.Rule, level);
            // Starts the record of shown texts afresh, so that the count at the end of the round
            // belongs to this one opening.
            fClient.Boxes.Texts.clear();
            ASSERT_TRUE(OpenFromMenu(f, c.Menu, [&](TDirectoryForm& form) {
                EXPECT_EQ(form.windowTitle(), c.Title);
                TXSGridPro* g = Find<TXSGridPro>(&form, c.Grid);
                // A fatal assert in the lambda leaves the lambda alone. OpenFromMenu still reports
                // the window as seen, and the loop goes on with the next case while the failure
                // stays recorded.
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->FixedRows(), c.FirstRow);
                EXPECT_EQ(VisibleCaptions(*g), c.Captions);
                // The row is the offset within the list plus the heading rows. For the fittings
                // that is 1 + 2, the third record in grid row 3.
                EXPECT_EQ(VisibleCells(*g, c.FirstRow + c.Row), c.Cells);
                // Kept from before the buttons are pressed, to be compared with the same row
                // afterwards.
                const QStringList before = VisibleCells(*g, c.FirstRow + c.Row);
                const int rows = g->RowCount();
                for (const TDirButton& b : form.Decl().Buttons) {
                    // A button that has a picture but no caption is looked up by its name. The
                    // object name is checked next, since two buttons could share a caption and the
                    // lookup could return the other one.
                    QAbstractButton* button = FindButton(&form, b.Caption.isEmpty() ? b.Name : b.Caption);
                    ASSERT_NE(button, nullptr) << S(b.Name);
                    EXPECT_EQ(button->objectName(), b.Name);
                    // This holds for every button the form declares. Buttons outside the
                    // declaration are not covered by it.
                    EXPECT_EQ(button->isEnabled(), level == 2) << S(b.Name);
                    if (level == 2)
                        EXPECT_TRUE(Click(button));
                }
                EXPECT_EQ(g->RowCount(), rows);
                EXPECT_EQ(VisibleCells(*g, c.FirstRow + c.Row), before);
                // One picture per directory is enough, taken where the buttons are enabled.
                if (level == 2)
                    SaveArtefact(Picture(&form), QStringLiteral("directory-%1.png").arg(c.Class));
            }));
            // One text is expected at both levels. At level 1 nothing is pressed, so that text
            // belongs to the opening itself, and a message set off by a button at level 2 would
            // show as a second one.
            EXPECT_TRUE(fClient.Boxes.Texts.size() == 1) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        }
    }
}

// With no access the window still lists every record, its buttons disabled; the switch-off
// reasons follow the purposes' rule, not one of their own.
TEST_F(DirectoriesTest, WithoutAccessTheWindowStillListsAndTheReasonsFollowThePurposesRule)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    SetRule(QStringLiteral("Spravochnik_Nazn"), 0);
    SetRule(QStringLiteral("Spravochnik_Prin"), 0);
    // Both variables start with values that fail the checks below, 0 rows and an enabled button,
    // so a window that does not come up cannot pass for a correct one.
    int rows = 0;
    bool addEnabled = true;
    // The handler is set by hand because this window is opened directly by its class name, without
    // the menu item that OpenFromMenu would pick.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* form = qobject_cast<TDirectoryForm*>(&d)) {
            // Less the heading rows, this is the number of records: the three organisations of the
            // demo town.
            rows = form->Grid()->RowCount() - form->Decl().FirstRow;
            addEnabled = FindButton(form, QStringLiteral("Добавить"))->isEnabled();
        }
    };
    ShowDirectoryWindow(QStringLiteral("TPrinForm"), f);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(addEnabled);
    fClient.Boxes.OnModal = nullptr;

    // The rule of the purposes is the one raised, and the Add button of the reasons must answer to
    // it.
    SetRule(QStringLiteral("Spravochnik_Nazn"), 2);
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Причины отключений"),
        [&](TDirectoryForm& form) { EXPECT_TRUE(FindButton(&form, QStringLiteral("Добавить"))->isEnabled()); }));
    SetRule(QStringLiteral("Spravochnik_Nazn"), 1);
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Причины отключений"), [&](TDirectoryForm& form) {
        EXPECT_FALSE(FindButton(&form, QStringLiteral("Добавить"))->isEnabled());
        // This grid has no heading row, so the four rows are four records, listed although the
        // level does not allow changes.
        EXPECT_EQ(form.Grid()->RowCount(), 4);
    }));
}

// Codes outside their lists leave the cell empty (also after a refresh), 0 of the fittings'
// joints reads "???", a negative network kind leaves "Базовый" empty.
TEST_F(DirectoriesTest, CodesOutsideTheirListsLeaveTheCellEmpty)
{
    // The names begin with the last letter of the Russian alphabet, which puts them behind the
    // demo's own. The checks of the chambers and the networks depend on this, since they read the
    // last row of the grid.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO directories (Kind, Id, Cap) VALUES ('Armatura', 10, 'Я-четыре'), ('Armatura', 11, 'Я-ноль');"
        "INSERT INTO directory_values (Kind, Id, Field, Value) VALUES ('Armatura', 10, 'Prisoed', '4'), "
        "('Armatura', 11, 'Prisoed', '0');"
        "INSERT INTO isolations (Id, Koef, K_325, Cap) VALUES (10, 0.1, 3, 'Я-изоляция'), (11, 0.1, 1, 'Я-ППУ');"
        "INSERT INTO tk_types (Id, Caption, Geom) VALUES (10, 'Я-камера', 2);"
        "INSERT INTO network_types (Id, Caption, IdBase, Sign) VALUES (10, 'Я-сеть', -1, 'Я')")));
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    // Looks the record up by its name because two fittings were added and only one of them can be
    // last. The text returned for a missing row differs from the empty cell that is expected, so a
    // record that was not listed cannot pass the check.
    const auto lastRow = [](TDirectoryForm& form, const QString& caption, const QString& name) {
        TXSGridPro& g = *form.Grid();
        for (int r = form.Decl().FirstRow; r < g.RowCount(); ++r)
            if (g.Cells(ColumnOf(form, QStringLiteral("Наименование")), r) == name)
                return g.Cells(ColumnOf(form, caption), r);
        return QStringLiteral("<нет строки>");
    };
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Запорная арматура"), [&](TDirectoryForm& form) {
        EXPECT_EQ(lastRow(form, QStringLiteral("Тип присоединения"), QStringLiteral("Я-четыре")), QString());
        EXPECT_EQ(lastRow(form, QStringLiteral("Тип присоединения"), QStringLiteral("Я-ноль")), QStringLiteral("???"));
    }));
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Тепловая изоляция"), [&](TDirectoryForm& form) {
        EXPECT_EQ(
            lastRow(form, QStringLiteral("Классификатор для приказа №325"), QStringLiteral("Я-изоляция")), QString());
        // The counterpart to the empty cell: the code 1 is in the list and is decoded, so the
        // column as such works.
        EXPECT_EQ(lastRow(form, QStringLiteral("Классификатор для приказа №325"), QStringLiteral("Я-ППУ")),
            QStringLiteral("пенополиуретан"));
    }));
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Типы тепловых камер"), [&](TDirectoryForm& form) {
        TXSGridPro& g = *form.Grid();
        const int geom = ColumnOf(form, QStringLiteral("Геометрия"));
        EXPECT_EQ(g.Cells(geom, g.RowCount() - 1), QString());
        // The refresh writes the row again: the empty cell stays empty.
        g.SetCells(geom, g.RowCount() - 1, QStringLiteral("мусор"));
        EXPECT_TRUE(Click(form.RefreshButton()));
        EXPECT_EQ(g.Cells(geom, g.RowCount() - 1), QString());
    }));
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Типы коммуникационных сетей"), [&](TDirectoryForm& form) {
        TXSGridPro& g = *form.Grid();
        // Confirms that the last row is the added network before its empty cell is read. A network
        // without a name in that place would otherwise look just as right.
        EXPECT_EQ(g.Cells(ColumnOf(form, QStringLiteral("Наименование")), g.RowCount() - 1), QStringLiteral("Я-сеть"));
        EXPECT_EQ(g.Cells(ColumnOf(form, QStringLiteral("Базовый")), g.RowCount() - 1), QString());
    }));
}

// A click on a caption sorts: the resistance as numbers (2 before 10), other columns as texts
// regardless of case; the clicked caption turns blue. A grid without sorting stays as it is.
TEST_F(DirectoriesTest, ACaptionClickSortsByNumberOrText)
{
    // The lower-case name and the value 3.5 are chosen for the two sorts: one tests that case is
    // ignored, the other falls between the whole numbers 2 and 10.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO directories (Kind, Id, Cap) VALUES ('Armatura', 10, 'вентиль');"
        "INSERT INTO directory_values (Kind, Id, Field, Value) VALUES ('Armatura', 10, 'Sopr', '3.5')")));
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Запорная арматура"), [&](TDirectoryForm& form) {
        TXSGridPro& g = *form.Grid();
        const int sopr = ColumnOf(form, QStringLiteral("Коэф. местного сопр."));
        const int name = ColumnOf(form, QStringLiteral("Наименование"));
        ASSERT_TRUE(Click(g.ColCapLabel(sopr)));
        // Sorted as texts, 10 would come right after 0.5 and before 2.
        EXPECT_EQ(Column(g, sopr, 1),
            QStringList({QStringLiteral("0.5"), QStringLiteral("2"), QStringLiteral("3.5"), QStringLiteral("10")}));
        EXPECT_TRUE(g.ColCapLabel(sopr)->styleSheet().contains(QStringLiteral("blue")));
        EXPECT_TRUE(g.ColCapLabel(name)->styleSheet().contains(QStringLiteral("black")));
        ASSERT_TRUE(Click(g.ColCapLabel(name)));
        // By character codes the lower-case name would come last, after all the capitals. It
        // stands first because its letter precedes the others in the alphabet.
        EXPECT_EQ(Column(g, name, 1),
            QStringList({QStringLiteral("вентиль"), QStringLiteral("Задвижка"), QStringLiteral("Затвор дисковый"),
                QStringLiteral("Кран шаровой")}));
        // The blue moves with the click: this caption was still black after the sort by
        // resistance.
        EXPECT_TRUE(g.ColCapLabel(name)->styleSheet().contains(QStringLiteral("blue")));
    }));
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("САРЗ"), [&](TDirectoryForm& form) {
        TXSGridPro& g = *form.Grid();
        // This grid has captions to click but does not sort, so the order the server gave is the
        // one to expect afterwards.
        const QStringList before = Column(g, 0, 1);
        ASSERT_TRUE(Click(g.ColCapLabel(0)));
        EXPECT_EQ(Column(g, 0, 1), before);
    }));
}

// The refresh keeps the current row; a shorter list makes its last row current.
TEST_F(DirectoriesTest, TheRefreshKeepsTheRowOrClampsItToTheLast)
{
    // Four types added to the demo's two make six, and with the heading row the grid has the seven
    // rows asserted below.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO tk_types (Id, Caption) VALUES (3, 'В'), (4, 'Г'), (5, 'Д'), (6, 'Е')")));
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Типы тепловых камер"), [&](TDirectoryForm& form) {
        TXSGridPro& g = *form.Grid();
        ASSERT_EQ(g.RowCount(), 7);
        g.SetRow(4);
        // The list changes on the server while the window is open, and the grid learns of it
        // through the refresh button.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO tk_types (Id, Caption) VALUES (7, 'Ж')")));
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("SpRefreshSB"))));
        EXPECT_EQ(g.RowCount(), 8);
        // The record added by then makes the list longer, but the current row stays at 4.
        EXPECT_EQ(g.Row(), 4);
        // Two types remain, in grid rows 1 and 2. The current row 4 no longer exists, so the
        // refresh moves it to the last one, 2.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM tk_types WHERE Id > 2")));
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("SpRefreshSB"))));
        EXPECT_EQ(g.RowCount(), 3);
        EXPECT_EQ(g.Row(), 2);
        // An empty directory: one empty record row; refreshing and sorting it are harmless.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM tk_types")));
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("SpRefreshSB"))));
        EXPECT_EQ(g.RowCount(), 2);
        // The grid does not shrink to its heading: one blank row with five empty visible cells
        // stands for the missing records.
        EXPECT_EQ(VisibleCells(g, 1), QStringList(5, QString()));
    }));
}

// Ctrl+H shows the search panel of a window that has one, which then finds a record; in a
// window without one it does nothing.
TEST_F(DirectoriesTest, CtrlHShowsTheSearchPanelWhereThereIsOne)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("Организации"), [&](TDirectoryForm& form) {
        TSearchGridFrame* panel = form.SearchPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->isVisible());
        // Qt hands a window's shortcut to the active window, so the form is made active before the
        // keys are sent.
        form.activateWindow();
        PressShortcut(&form, QKeySequence(QStringLiteral("Ctrl+H")));
        EXPECT_TRUE(panel->isVisible());
        // The panel searches the grid it is tied to, so this must be the grid of this very form.
        EXPECT_EQ(panel->ParGrid, form.Grid());
    }));
    ASSERT_TRUE(OpenFromMenu(f, QStringLiteral("САРЗ"), [&](TDirectoryForm& form) {
        EXPECT_EQ(form.SearchPanel(), nullptr);
        const int rows = form.Grid()->RowCount();
        PressShortcut(&form, QKeySequence(QStringLiteral("Ctrl+H")));
        // The null pointer above says that the form declares no panel. This makes sure that the
        // shortcut did not create one on the spot.
        EXPECT_EQ(form.findChildren<TSearchGridFrame*>().size(), 0);
        EXPECT_EQ(form.Grid()->RowCount(), rows);
    }));
}

// The pipe diameters: the types with their limits, the diameters of the chosen type (cross-section
// to six decimals), the row clamped when a type has fewer diameters; an empty type list leaves
// the diameters as they were, out of reach. Without full access add, edit and delete stay off.
TEST_F(DirectoriesTest, PipeDiametersFollowTheChosenType)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    // Computed values are shown with the separator of the user's locale, so the expected texts are
    // put together with it and hold on any machine.
    const QChar sep = LocaleDecimalSeparator();
    // The numbers of diameters are counted on the server, so the test does not break when the demo
    // town gets more of them.
    const int steel =
        fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM pipe_diameters WHERE IdMater = 1")).value(0).toInt();
    const int poly =
        fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM pipe_diameters WHERE IdMater = 2")).value(0).toInt();
    // The clamping below needs this: if the second type had as many diameters as the first, the
    // current row would still exist after the change.
    ASSERT_GT(steel, poly);
    SetRule(QStringLiteral("Spravochnik_Diams"), 2);
    const QString menu = QStringLiteral("Диаметры трубопроводов");
    ASSERT_TRUE(OpenFromMenu<TLinkedDirectoryForm>(f, menu, [&](TLinkedDirectoryForm& d) {
        TLinkedDirectoryForm* form = &d;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Диаметры трубопроводов"));
        TXSGridPro& types = *Find<TXSGridPro>(form, QStringLiteral("TypesGrid"));
        TXSGridPro& values = *Find<TXSGridPro>(form, QStringLiteral("ValuesGrid"));
        EXPECT_EQ(VisibleCells(types, 1),
            QStringList({QStringLiteral("Сталь"), QStringLiteral("150"), QStringLiteral("электросварные")}));
        EXPECT_EQ(values.RowCount(), 1 + steel);
        // 33 mm inside: 0.000855 m2.
        EXPECT_EQ(VisibleCells(values, 1).value(6), QStringLiteral("0") + sep + QStringLiteral("000855"));
        // Unlike the cross-section, this value has a point in every locale.
        EXPECT_EQ(VisibleCells(values, 1).value(4), QStringLiteral("0.5"));
        EXPECT_TRUE(FindButton(form, QStringLiteral("EditTypeBtn"))->isEnabled());
        EXPECT_TRUE(FindButton(form, QStringLiteral("EditParamBtn"))->isEnabled());
        // Puts the current row on the last diameter of the first type, so that the shorter list of
        // the second type has to move it.
        values.SetRow(steel);
        // The next type reached by the arrow key lists its own diameters.
        ASSERT_EQ(types.Row(), 1);
        // The key goes to the inner grid widget, as it would from the keyboard; setting the row
        // from code would not test that path.
        types.Grid->setFocus();
        QTest::keyClick(types.Grid, Qt::Key_Down);
        EXPECT_EQ(form->ChosenId(), 2);
        EXPECT_EQ(values.RowCount(), 1 + poly);
        // The row was the last of the longer list and becomes the last of the shorter one, instead
        // of going back to the first.
        EXPECT_EQ(values.Row(), poly);
        SaveArtefact(Picture(form), QStringLiteral("directory-TDiamSpravForm.png"));
        // No type at all: the diameters stay, their box disabled.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM pipe_materials")));
        EXPECT_TRUE(Click(FindButton(form, QStringLiteral("RefreshTypesBtn"))));
        // The heading and the single blank row that an empty list leaves.
        EXPECT_EQ(types.RowCount(), 2);
        EXPECT_EQ(values.RowCount(), 1 + poly);
        EXPECT_FALSE(Find<QWidget>(form, QStringLiteral("ParamsGBox"))->isEnabled());
    }));
    SetRule(QStringLiteral("Spravochnik_Diams"), 1);
    ASSERT_TRUE(OpenFromMenu<TLinkedDirectoryForm>(f, menu, [&](TLinkedDirectoryForm& d) {
        for (const char* name :
            {"AddTypeBtn", "EditTypeBtn", "DeleteTypeBtn", "AddParamBtn", "EditParamBtn", "DeleteParamBtn"})
            EXPECT_FALSE(FindButton(&d, QString::fromLatin1(name))->isEnabled()) << name;
        // Refreshing changes no data, so it needs no full access.
        EXPECT_TRUE(FindButton(&d, QStringLiteral("RefreshTypesBtn"))->isEnabled());
    }));
}

// The appliances: the values of the chosen appliance (volume to two decimals), a new appliance
// starting at its first value, the values' refresh keeping the row.
TEST_F(DirectoriesTest, ApplianceValuesStartAtTheFirstRowAndTheRefreshKeepsIt)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    const QChar sep = LocaleDecimalSeparator();
    ASSERT_TRUE(
        OpenFromMenu<TLinkedDirectoryForm>(f, QStringLiteral("Теплообменные приборы"), [&](TLinkedDirectoryForm& d) {
            TLinkedDirectoryForm* form = &d;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Теплообменные приборы"));
            TXSGridPro& pribors = *Find<TXSGridPro>(form, QStringLiteral("PriborsGrid"));
            TXSGridPro& values = *Find<TXSGridPro>(form, QStringLiteral("ValuesGrid"));
            EXPECT_EQ(pribors.Cells(0, 1), QStringLiteral("Радиаторы чугунные МС-140"));
            // The list of values has no heading row: its four rows are four records, and row 0 is
            // the first. The list of appliances has one, so its first record is in row 1.
            ASSERT_EQ(values.RowCount(), 4);
            // The third cell is brought to two decimals and takes the locale's separator: 37.5
            // reads 37,50 or 37.50.
            EXPECT_EQ(VisibleCells(values, 0),
                QStringList(
                    {QStringLiteral("95"), QStringLiteral("70"), QStringLiteral("37") + sep + QStringLiteral("50")}));
            EXPECT_EQ(VisibleCells(values, 2).value(2), QStringLiteral("12") + sep + QStringLiteral("50"));
            // The refresh is tried from a row other than the first, since a list that simply
            // started over would also show row 0.
            values.SetRow(2);
            EXPECT_TRUE(Click(FindButton(form, QStringLiteral("SpeedButton10"))));
            EXPECT_EQ(values.Row(), 2);
            pribors.SetRow(2);
            EXPECT_EQ(form->ChosenId(), 2);
            // A new appliance starts at its first value, although row 2 was current before. The
            // pipe diameters behave differently: there the row is kept as far as the new list
            // allows.
            EXPECT_EQ(values.Row(), 0);
            EXPECT_EQ(VisibleCells(values, 0).value(2), QStringLiteral("45") + sep + QStringLiteral("00"));
            SaveArtefact(Picture(form), QStringLiteral("directory-TTeploPribForm.png"));
        }));
}

// The normative temperatures: the active group's periods with hours and hour-weighted means (the
// annual row shown, not counted; an empty hour count shown as 0), the water temperatures of the
// chosen purpose in the chosen period with the return regime's default, an empty group keeping
// the totals, and the buttons without full access.
TEST_F(DirectoriesTest, NormativeTemperaturesSumTheHoursAndFollowTheChoices)
{
    // A second part of January without an hour count. It has to be listed and shown with 0 hours,
    // it must not change the totals, and its id 101 is met again when the row is chosen.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO norm_temp_periods (Id, IdGroup, Month, Period, Temp_Voz, "
                                           "IsOtop) VALUES (101, 1, 1, 'доп.', 50, 1)")));
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    const QChar sep = LocaleDecimalSeparator();
    SetRule(QStringLiteral("Spravochnik_NormTempTepl"), 2);
    // The active network sets the default return temperature. Base 0 gives 70 in the regimes
    // below; the second half of the test loads a network with base 1, where it is 50.
    f->LoadNetworkTypes(1);
    ASSERT_EQ(ActiveNetwork.Base, 0);
    // The demo's months: hours and the hour-weighted sums of air, ground and cold water.
    const QList<QList<double>> months = {{-7.8, 2.0, 5, 744, 1}, {-7.1, 1.5, 5, 672, 1}, {-1.3, 1.5, 5, 744, 1},
        {6.4, 3.0, 5, 720, 1}, {13.0, 7.0, 10, 744, 0}, {16.9, 11.0, 15, 720, 0}, {18.7, 14.0, 15, 336, 0},
        {16.8, 15.0, 15, 744, 0}, {11.1, 13.0, 10, 720, 0}, {5.2, 10.0, 5, 744, 1}, {-1.1, 6.0, 5, 720, 1},
        {-5.6, 3.5, 5, 744, 1}};
    int otop = 0, other = 0;
    float voz = 0, grunt = 0, holod = 0;
    for (const QList<double>& m : months) {
        (m[4] != 0 ? otop : other) += int(m[3]);
        // Each temperature counts by the hours of its month. For the air this adds up to about
        // 40591.2, and divided by 8352 hours it gives the mean 4.86.
        voz += float(m[0] * m[3]);
        grunt += float(m[1] * m[3]);
        holod += float(m[2] * m[3]);
    }
    // QString::number writes a point in every locale, so the separator is put in afterwards.
    const auto fixed2 = [&](float v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), sep); };
    const QString menu = QStringLiteral("Температуры теплоносителя и окружающей среды");
    ASSERT_TRUE(OpenFromMenu<TNormTempNosOkrForm>(f, menu, [&](TNormTempNosOkrForm& d) {
        TNormTempNosOkrForm* form = &d;
        EXPECT_EQ(form->width(), 818);
        TXSGridPro& groups = *Find<TXSGridPro>(form, QStringLiteral("GroupsPeriodGrid"));
        TXSGridPro& periods = *Find<TXSGridPro>(form, QStringLiteral("PeriodsGrid"));
        TXSGridPro& temps = *Find<TXSGridPro>(form, QStringLiteral("TempsGrid"));
        EXPECT_EQ(VisibleCells(groups, 1),
            QStringList({QStringLiteral("1"), QStringLiteral("Демоград, норматив"), QStringLiteral("СНиП 23-01")}));
        EXPECT_EQ(form->ChosenGroup(), 1);
        EXPECT_EQ(form->AllHoursEdit->text(), QString::number(otop + other));
        EXPECT_EQ(form->OtopHoursEdit->text(), QString::number(otop));
        EXPECT_EQ(form->NootopHoursEdit->text(), QString::number(other));
        // The mean is taken over the whole year's hours, heating or not. The row "Среднегодовое"
        // is in the grid but has no part in the sum.
        EXPECT_EQ(form->TVozduhEdit->text(), fixed2(voz / float(otop + other)));
        EXPECT_EQ(form->TGruntEdit->text(), fixed2(grunt / float(otop + other)));
        EXPECT_EQ(form->THolodEdit->text(), fixed2(holod / float(otop + other)));
        // Starts at grid row 1, behind the heading, so an index in this list is one less than the
        // row in the grid. The lookups below add the 1 again.
        QStringList names;
        for (int r = 1; r < periods.RowCount(); ++r)
            names << periods.Cells(0, r);
        EXPECT_EQ(names.first(), QStringLiteral("Январь"));
        EXPECT_TRUE(names.contains(QStringLiteral("Январь (доп.)")));
        EXPECT_EQ(names.last(), QStringLiteral("Среднегодовое"));
        EXPECT_EQ(periods.Cells(4, names.indexOf(QStringLiteral("Январь (доп.)")) + 1), QStringLiteral("0"));
        // The temperatures with the user's decimal separator, as the means below them.
        const auto number = [&](double v) { return QString::number(v).replace(QLatin1Char('.'), sep); };
        // If February were missing, indexOf would give -1 and the sum 0, the heading row. The
        // assert stops the check before that row is read.
        const int february = int(names.indexOf(QStringLiteral("Февраль"))) + 1;
        ASSERT_GT(february, 0);
        // The grid has the ground before the air, while the table of months above has the air
        // first, so February reads 1.5, -7.1, 5.
        EXPECT_EQ(VisibleCells(periods, february).mid(1, 3), QStringList({number(1.5), number(-7.1), number(5)}));
        // The trunk networks in January: the regimes 95/70 to 150/70 upwards.
        EXPECT_EQ(form->ChosenPurpose(), 1);
        EXPECT_EQ(form->ChosenPeriod(), 1);
        // The heading and five regimes, the first and last of which are checked by name.
        ASSERT_EQ(temps.RowCount(), 6);
        EXPECT_EQ(temps.Cells(0, 1), QStringLiteral("95/70"));
        EXPECT_EQ(temps.Cells(0, 5), QStringLiteral("150/70"));
        // The separator that must not appear. Whichever one the locale uses, the other would
        // betray a number written without regard to it. The regime's name in the first cell is
        // left out of the search.
        const QChar otherSep = sep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        for (int r = 1; r < temps.RowCount(); ++r)
            for (const QString& cell : VisibleCells(temps, r).mid(1))
                EXPECT_FALSE(cell.contains(otherSep)) << cell.toStdString();
        // The distribution networks in January: a hot-water regime at the heating default 70 first.
        Find<TXSGridPro>(form, QStringLiteral("MainGrid"))->SetRow(2);
        EXPECT_EQ(form->ChosenPurpose(), 2);
        EXPECT_EQ(temps.RowCount(), 7);
        EXPECT_EQ(temps.Cells(0, 1), QStringLiteral("65/70"));
        EXPECT_EQ(temps.Cells(0, 2), QStringLiteral("95/70"));
        // The added part of January has no water temperatures.
        periods.SetRow(2);
        EXPECT_EQ(form->ChosenPeriod(), 101);
        // No regime has a temperature for this period, which leaves one blank row with three
        // visible cells.
        EXPECT_EQ(VisibleCells(temps, 1), QStringList(3, QString()));
        SaveArtefact(Picture(form), QStringLiteral("directory-TNormTempNosOkrForm.png"));
        // The empty group: no periods, the box of water temperatures disabled, the totals kept.
        groups.SetRow(2);
        EXPECT_EQ(form->ChosenGroup(), 2);
        // Again the heading and one blank row, not a heading alone.
        EXPECT_EQ(periods.RowCount(), 2);
        EXPECT_FALSE(Find<QWidget>(form, QStringLiteral("GroupBox2"))->isEnabled());
        // The totals are those of the first group, 8352 hours: a group without periods does not
        // set them to zero.
        EXPECT_EQ(form->AllHoursEdit->text(), QString::number(otop + other));
        // The group with May in halves: its months and its own totals.
        groups.SetRow(3);
        EXPECT_EQ(form->ChosenGroup(), 3);
        // A month divided in two appears as two rows with the days in brackets, so from here on
        // the rows no longer match the numbers of the months.
        EXPECT_EQ(periods.Cells(0, 5), QStringLiteral("Май (1-15)"));
        EXPECT_EQ(periods.Cells(0, 6), QStringLiteral("Май (16-31)"));
        // A full year, 365 * 24 hours, in contrast to the 8352 of the first group, so the totals
        // are seen to follow the chosen group again.
        EXPECT_EQ(form->AllHoursEdit->text(), QStringLiteral("8760"));
    }));

    // Without full access: the group's edit button stays, the others are hidden or disabled; the
    // hot-water network's default return is 50.
    SetRule(QStringLiteral("Spravochnik_NormTempTepl"), 1);
    // Loaded before the window is opened, since the regimes in it depend on the active network.
    f->LoadNetworkTypes(2);
    ASSERT_EQ(ActiveNetwork.Base, 1);
    ASSERT_TRUE(OpenFromMenu<TNormTempNosOkrForm>(f, menu, [&](TNormTempNosOkrForm& d) {
        TNormTempNosOkrForm* form = &d;
        // isVisibleTo asks whether the button would show along with the form, so the answer
        // depends on the button's own state and on that of the boxes around it within the form.
        EXPECT_TRUE(FindButton(form, QStringLiteral("SpeedButton13"))->isVisibleTo(form));
        EXPECT_TRUE(FindButton(form, QStringLiteral("SpeedButton13"))->isEnabled());
        for (const char* hidden : {"SpeedButton12", "SpeedButton14", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                 "SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton8", "SpeedButton9"})
            EXPECT_FALSE(FindButton(form, QString::fromLatin1(hidden))->isVisibleTo(form)) << hidden;
        // The one button here that stays in view but cannot be pressed, so it is checked for both
        // and is not in the list of hidden ones.
        EXPECT_TRUE(FindButton(form, QStringLiteral("SpeedButton4"))->isVisibleTo(form));
        EXPECT_FALSE(FindButton(form, QStringLiteral("SpeedButton4"))->isEnabled());
        Find<TXSGridPro>(form, QStringLiteral("MainGrid"))->SetRow(2);
        // The same purpose and the same first regime as in the first half, where it read 65/70.
        // What has changed is the return temperature of the active network, now 50.
        EXPECT_EQ(Find<TXSGridPro>(form, QStringLiteral("TempsGrid"))->Cells(0, 1), QStringLiteral("65/50"));
    }));
}
