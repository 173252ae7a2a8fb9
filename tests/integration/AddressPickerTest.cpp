// The address picker and the address book against the stand-in server: the picker opened from
// the consumer passport's address button and address text, its streets found by a part of their
// name and its choice written to the passport; the book opened from the picker and from its own
// window class, its linked grids, city editing under "Spravochnik_Streets" and the street types.

#include "PotrFixture.h"

#include "passports/addresses/AddressesForm.h"
#include "passports/addresses/AddressesRegistration.h"
#include "passports/addresses/GetAddressForm.h"
#include "platform/grid/XSGridPro.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {

constexpr int kSadovaya = 901, kMira = 902, kEmpty = 903, kPercent = 904, kUnderscore = 905, kLine22 = 906,
              kFarStreet = 907;
constexpr int kCity = 71, kVillage = 72, kBareCity = 73;

QStringList Items(const QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

QString Current(const QListWidget* l)
{
    return l->currentItem() ? l->currentItem()->text() : QString();
}

// The texts of one column from the grid's first data row on.
QStringList Column(const TXSGridPro* g, int col)
{
    QStringList r;
    for (int row = g->FixedRows(); row < g->RowCount(); ++row)
        r << g->Cells(col, row);
    return r;
}

// A row of the grid clicked as the user clicks it.
void ClickRow(TXSGridPro* g, int row, int col = 0)
{
    // Scrolled back to it first, as the user scrolls to a row above the top one.
    if (row >= g->FixedRows() && row < g->TopRow())
        g->SetTopRow(row);
    const QRect r = g->CellRect(col, row);
    ASSERT_FALSE(r.isEmpty()) << "row " << row << " col " << col;
    QTest::mouseClick(g->Grid->viewport(), Qt::LeftButton, {}, r.center());
}

int RowOf(const TXSGridPro* g, int col, const QString& text)
{
    for (int row = g->FixedRows(); row < g->RowCount(); ++row)
        if (g->Cells(col, row) == text)
            return row;
    return -1;
}

} // namespace

class AddressPickerTest : public TPotrServerTest
{
protected:
    void SetUp() override
    {
        TPotrServerTest::SetUp();
        fLastStreet = ParamSet.Tables.LastStreet;
        ParamSet.Tables.LastStreet = -1;
        TRegistrar r(fWindows, fServices);
        RegisterAddressWindows(r);
        fFactory = std::make_unique<TServiceRegistration<IMainWindowFactory>>(&fWindows);
        SetRule(QStringLiteral("Spravochnik_Streets"), 2);
        // Three cities; streets with addresses, one without, and names with the characters a
        // pattern would read as wild cards.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM cities")));
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM directories WHERE Kind = 'Streets'")));
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT INTO cities (Id, Caption) VALUES (%1, 'Город'), (%2, 'Посёлок'), "
                                       "(%3, 'Хутор')")
                            .arg(kCity)
                            .arg(kVillage)
                            .arg(kBareCity)));
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO street_types (Id, Name, Short_Name) VALUES (1, 'улица', "
                                               "'ул.'), (2, 'проезд', 'пр-д'), (3, 'линия', 'лин.')")));
        const struct
        {
            int Id;
            const char* Cap;
            int City, Type;
        } streets[] = {{kSadovaya, "Садовая", kCity, 1}, {kMira, "Мира", kCity, 1}, {kEmpty, "Пустая", kCity, 1},
            {kPercent, "Проезд 50%", kCity, 2}, {kUnderscore, "Линия_2", kCity, 3}, {kLine22, "Линия 22", kCity, 3},
            {kFarStreet, "Дальняя", kVillage, 1}};
        for (const auto& s : streets) {
            ASSERT_TRUE(
                fServer.Sql(QStringLiteral("INSERT INTO directories (Kind, Id, Cap) VALUES ('Streets', %1, '%2')")
                                .arg(s.Id)
                                .arg(QString::fromUtf8(s.Cap))));
            ASSERT_TRUE(fServer.Sql(
                QStringLiteral("INSERT INTO street_places (Id, IdCity, IdType, ShortCap) VALUES (%1, %2, %3, 'к. %4')")
                    .arg(s.Id)
                    .arg(s.City)
                    .arg(s.Type)
                    .arg(QString::fromUtf8(s.Cap))));
        }
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("UPDATE addresses SET IdStreet = %1 WHERE Id = %2").arg(kSadovaya).arg(fAddress)));
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("UPDATE addresses SET IdStreet = %1 WHERE Id = %2").arg(kMira).arg(fOther)));
        fSecond = fServer
                      .Hook(QStringLiteral("Test_AddAddress"),
                          {QStringLiteral("ул."), QStringLiteral("Садовая"), QStringLiteral("14"), QString(),
                              QStringLiteral("1")})
                      .ToInt();
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("UPDATE addresses SET IdStreet = %1 WHERE Id = %2").arg(kSadovaya).arg(fSecond)));
    }
    void TearDown() override
    {
        fFactory.reset();
        fServices.Clear();
        ParamSet.Tables.LastStreet = fLastStreet;
        TPotrServerTest::TearDown();
    }

    // The picker's dialog handed to the test whenever the passport opens it; the book likewise.
    void OnPicker(std::function<void(TGetAddressForm&)> f) { fOnPicker = std::move(f); }
    void OnBook(std::function<void(TAddressesForm&)> f) { fOnBook = std::move(f); }
    void TakeDialogs()
    {
        OnDialog = [this](QDialog& d) {
            if (auto* p = qobject_cast<TGetAddressForm*>(&d); p && fOnPicker) {
                fOnPicker(*p);
                return true;
            }
            if (auto* b = qobject_cast<TAddressesForm*>(&d); b && fOnBook) {
                fOnBook(*b);
                return true;
            }
            return false;
        };
    }

    static QListWidget* Streets(QWidget* p) { return ui_test::Find<QListWidget>(p, QStringLiteral("StreetsCBox")); }
    static QListWidget* Addresses(QWidget* p) { return ui_test::Find<QListWidget>(p, QStringLiteral("AddressesLB")); }
    static TXSGridPro* Grid(QWidget* p, const char* name)
    {
        return ui_test::Find<TXSGridPro>(p, QString::fromLatin1(name));
    }
    static void Choose(QListWidget* l, const QString& text)
    {
        const QList<QListWidgetItem*> found = l->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << S(text);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(found.first()).center());
    }

    // The passport opened, its address button clicked and the passport closed with Esc.
    void PickFromThePassport()
    {
        TakeDialogs();
        On[QStringLiteral("TPotrForm")] = [](TPassportForm& f) {
            EXPECT_TRUE(ui_test::Click(W(f, "AddressBtn")));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
    }

    // The book run modally as its callers run it, handed to the test while it is shown.
    void RunBook(int street, const std::function<void(TAddressesForm&)>& test)
    {
        std::unique_ptr<QWidget> w(fWindows.CreateWindow(QStringLiteral("TAddressesForm"), nullptr));
        auto* book = qobject_cast<TAddressesForm*>(w.get());
        ASSERT_TRUE(book);
        book->fIdStreet = street;
        OnBook(test);
        TakeDialogs();
        ExecModal(*book, book->windowTitle());
    }

    int fSecond = 0;
    int fLastStreet = 0;
    std::function<void(TGetAddressForm&)> fOnPicker;
    std::function<void(TAddressesForm&)> fOnBook;
    TWindowRegistry fWindows;
    TServiceRegistrations fServices;
    std::unique_ptr<TServiceRegistration<IMainWindowFactory>> fFactory;
};

// From a passport with an address: its street and the address itself are selected; another
// address of the street chosen by a click and "Выбрать" becomes the passport's, written on OK.
TEST_F(AddressPickerTest, ThePassportsAddressIsSelectedAndAnotherOneChosenIsWritten)
{
    QString street, address, shown;
    QStringList addresses;
    OnPicker([&](TGetAddressForm& p) {
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Форма выбора адреса"));
        street = Current(Streets(&p));
        address = Current(Addresses(&p));
        addresses = Items(Addresses(&p));
        ui_test::SaveArtefact(ui_test::Picture(&p), QStringLiteral("address-picker.png"));
        Choose(Addresses(&p), QStringLiteral("Садовая, д.14, с.1"));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Выбрать"))));
    });
    TakeDialogs();
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_TRUE(ui_test::Click(W(f, "AddressBtn")));
        shown = f.Edit(QStringLiteral("AddressEdit"))->text();
        Ok(f);
    };
    OpenPassport();
    EXPECT_EQ(street, QStringLiteral("Садовая"));
    EXPECT_EQ(address, QStringLiteral("Садовая, д.12, к.2"));
    EXPECT_EQ(addresses, QStringList({QStringLiteral("Садовая, д.12, к.2"), QStringLiteral("Садовая, д.14, с.1")}));
    EXPECT_TRUE(shown.contains(QStringLiteral("14"))) << S(shown);
    EXPECT_EQ(Row(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(kConsumer)),
        QString::number(fSecond));
    EXPECT_EQ(ParamSet.Tables.LastStreet, kSadovaya);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// From a passport without an address (opened by a click on its address text): the first
// street and no address the first time; "Выбрать" with no address keeps the passport's address
// and remembers the street, which the next opening selects; Cancel changes nothing.
TEST_F(AddressPickerTest, WithoutAnAddressTheLastStreetIsSelectedAndNoChoiceKeepsTheAddress)
{
    struct TSeen
    {
        QString Street, Address;
    };
    QList<TSeen> seen;
    int run = 0;
    OnPicker([&](TGetAddressForm& p) {
        seen.append({Current(Streets(&p)), Current(Addresses(&p))});
        if (run++ == 0) {
            Choose(Streets(&p), QStringLiteral("Мира"));
            EXPECT_EQ(Items(Addresses(&p)), QStringList({QStringLiteral("Мира, д.3")}))
                << "an address without block and structure";
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Выбрать"))));
        } else {
            Choose(Addresses(&p), QStringLiteral("Мира, д.3"));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Отмена"))));
        }
    });
    TakeDialogs();
    QStringList texts;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        QLineEdit* edit = f.Edit(QStringLiteral("AddressEdit"));
        EXPECT_TRUE(ui_test::Click(edit));
        texts << edit->text();
        EXPECT_TRUE(ui_test::Click(W(f, "AddressBtn")));
        texts << edit->text();
        Ok(f);
    };
    OpenPassport(kBare);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].Street, QStringLiteral("Дальняя")) << "the first street by name";
    EXPECT_EQ(seen[0].Address, QString());
    EXPECT_EQ(seen[1].Street, QStringLiteral("Мира")) << "the street chosen last";
    EXPECT_EQ(seen[1].Address, QString());
    EXPECT_EQ(texts, QStringList({QStringLiteral("Не указан"), QStringLiteral("Не указан")}));
    EXPECT_EQ(ParamSet.Tables.LastStreet, kMira);
    EXPECT_EQ(Row(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(kBare)), QStringLiteral("0"));
}

// The keyboard alone: the arrows in the street list list the addresses of the street they reach,
// an arrow in the address list picks one, and "Выбрать" gives the passport that street's address.
TEST_F(AddressPickerTest, TheArrowKeysChooseTheStreetAndItsAddress)
{
    QStringList addresses;
    QString chosen;
    OnPicker([&](TGetAddressForm& p) {
        QListWidget* streets = Streets(&p);
        ASSERT_EQ(Current(streets), QStringLiteral("Садовая"));
        streets->setFocus();
        // Up through the list until the arrows reach "Мира".
        for (int i = 0; i < streets->count() && Current(streets) != QStringLiteral("Мира"); ++i)
            QTest::keyClick(streets, Qt::Key_Up);
        ASSERT_EQ(Current(streets), QStringLiteral("Мира"));
        addresses = Items(Addresses(&p));
        QListWidget* list = Addresses(&p);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        chosen = Current(list);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Выбрать"))));
    });
    TakeDialogs();
    QString shown;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_TRUE(ui_test::Click(W(f, "AddressBtn")));
        shown = f.Edit(QStringLiteral("AddressEdit"))->text();
        Ok(f);
    };
    OpenPassport();
    EXPECT_EQ(addresses, QStringList({QStringLiteral("Мира, д.3")}));
    EXPECT_EQ(chosen, QStringLiteral("Мира, д.3"));
    EXPECT_EQ(ParamSet.Tables.LastStreet, kMira);
    EXPECT_EQ(
        Row(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(kConsumer)), QString::number(fOther))
        << S(shown);
}

// A press on one street dragged onto another, released there: the street it ends on is the
// current one and its addresses are the ones listed.
TEST_F(AddressPickerTest, APressDraggedOntoAnotherStreetListsThatStreetsAddresses)
{
    QString current;
    QStringList addresses;
    OnPicker([&](TGetAddressForm& p) {
        QListWidget* streets = Streets(&p);
        ASSERT_EQ(Current(streets), QStringLiteral("Садовая"));
        const QList<QListWidgetItem*> to = streets->findItems(QStringLiteral("Мира"), Qt::MatchExactly);
        ASSERT_EQ(to.size(), 1);
        QWidget* view = streets->viewport();
        const QPoint from = streets->visualItemRect(streets->currentItem()).center();
        const QPoint end = streets->visualItemRect(to.first()).center();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // The move as the system delivers it, the button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(view->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, end);
        current = Current(streets);
        addresses = Items(Addresses(&p));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Отмена"))));
    });
    PickFromThePassport();
    EXPECT_EQ(current, QStringLiteral("Мира"));
    EXPECT_EQ(addresses, QStringList({QStringLiteral("Мира, д.3")}));
}

// In every consumer passport a single click on the address text of a building without an
// address opens the picker; with an address it opens nothing.
TEST_F(AddressPickerTest, AClickOnTheAddressTextOpensThePickerInEveryConsumerPassport)
{
    for (const char* rule : {"Dat_PotrHydro_Caption", "Dat_PotrHydro_DopInfo"})
        SetRule(QString::fromLatin1(rule), 2);
    const struct
    {
        int Base;
        const char* Form;
    } cases[] = {{0, "TPotrForm"}, {2, "TPotrHydroForm"}, {3, "TPotrDrainForm"}, {-1, "TPotrGlobalForm"}};
    int pickers = 0;
    OnPicker([&](TGetAddressForm& p) {
        ++pickers;
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Отмена"))));
    });
    TakeDialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        ActiveNetwork.Base = c.Base;
        for (const int consumer : {kBare, kConsumer}) {
            bool opened = false;
            On[QString::fromLatin1(c.Form)] = [&](TPassportForm& f) {
                opened = true;
                EXPECT_TRUE(ui_test::Click(f.Edit(QStringLiteral("AddressEdit"))));
                QTest::keyClick(&f, Qt::Key_Escape);
            };
            pickers = 0;
            OpenPassport(consumer);
            EXPECT_TRUE(opened) << S(Boxes.join(QLatin1Char('|')));
            EXPECT_EQ(pickers, consumer == kBare ? 1 : 0) << (consumer == kBare ? "no address" : "an address");
        }
    }
    ActiveNetwork.Base = 0;
}

// The search: a part of a name in any case, Enter in the text or the search button; '%' and '_'
// match themselves; a text no street holds empties both lists.
TEST_F(AddressPickerTest, StreetsAreFoundByAPartOfTheirNameAsPlainText)
{
    struct TCase
    {
        const char* Text;
        bool ByEnter;
        QStringList Streets;
        QString Address;
    };
    const TCase cases[] = {
        {"сад", true, {QStringLiteral("Садовая")}, QStringLiteral("Садовая, д.12, к.2")},
        {"  ЛИНИЯ ", false, {QStringLiteral("Линия 22"), QStringLiteral("Линия_2")}, QString()},
        {"%", true, {QStringLiteral("Проезд 50%")}, QString()},
        {"_", false, {QStringLiteral("Линия_2")}, QString()},
        {"нет такой", true, {}, QString()},
    };
    QList<QStringList> found;
    QList<QStringList> addresses;
    OnPicker([&](TGetAddressForm& p) {
        auto* search = ui_test::Find<QLineEdit>(&p, QStringLiteral("SearchEdit"));
        EXPECT_EQ(p.focusWidget(), search) << "the search text has the focus";
        for (const TCase& c : cases) {
            search->setText(QString::fromUtf8(c.Text));
            if (c.ByEnter)
                QTest::keyClick(search, Qt::Key_Return);
            else
                EXPECT_TRUE(ui_test::Click(ui_test::FindWidget(&p, QStringLiteral("SearchBtn"))));
            EXPECT_TRUE(p.isVisible()) << "Enter searches and leaves the dialog open";
            found << Items(Streets(&p));
            addresses << Items(Addresses(&p));
            if (c.Streets.size() == 1 && !c.Address.isEmpty())
                EXPECT_EQ(Current(Addresses(&p)), c.Address);
        }
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Отмена"))));
    });
    PickFromThePassport();
    ASSERT_EQ(found.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Text);
        EXPECT_EQ(found[i], cases[i].Streets);
        if (cases[i].Streets.isEmpty())
            EXPECT_TRUE(addresses[i].isEmpty());
    }
    EXPECT_EQ(ParamSet.Tables.LastStreet, -1) << "Cancel remembers no street";
}

// The book from the picker's book button: the picker's street is current with its addresses;
// back in the picker the streets are filled anew with the search text.
TEST_F(AddressPickerTest, TheBookOpensOnThePickersStreetAndThePickerRefillsAfterIt)
{
    QString bookStreet, bookCity;
    QStringList bookAddresses, afterBook;
    OnBook([&](TAddressesForm& b) {
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Список адресов"));
        TXSGridPro* cities = Grid(&b, "CitiesGrid");
        TXSGridPro* streets = Grid(&b, "StreetsGrid");
        bookCity = cities->Cells(1, cities->Row());
        bookStreet = streets->Cells(0, streets->Row());
        bookAddresses = Column(Grid(&b, "AddressSGrid"), 1);
        ui_test::SaveArtefact(ui_test::Picture(&b), QStringLiteral("address-book.png"));
        // A street made meanwhile shows in the picker afterwards.
        fServer.Sql(QStringLiteral("INSERT INTO directories (Kind, Id, Cap) VALUES ('Streets', 950, 'Мирная')"));
    });
    OnPicker([&](TGetAddressForm& p) {
        auto* search = ui_test::Find<QLineEdit>(&p, QStringLiteral("SearchEdit"));
        search->setText(QStringLiteral("мир"));
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_TRUE(ui_test::Click(ui_test::FindWidget(&p, QStringLiteral("AddressesBtn"))));
        afterBook = Items(Streets(&p));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&p, QStringLiteral("Отмена"))));
    });
    PickFromThePassport();
    EXPECT_EQ(bookCity, QStringLiteral("Город"));
    EXPECT_EQ(bookStreet, QStringLiteral("Мира"));
    EXPECT_EQ(bookAddresses, QStringList({QStringLiteral("3")}));
    EXPECT_EQ(afterBook, QStringList({QStringLiteral("Мира"), QStringLiteral("Мирная")}));
}

// The linked grids: a preselected street outside the city chooses none; the loaded street is not
// loaded again by a click, "Обновить" loads it; without automatic update clicks leave the
// addresses; a city without streets shows one empty street row and "Обновить" does nothing.
TEST_F(AddressPickerTest, TheBooksGridsFollowTheChosenCityAndStreet)
{
    RunBook(kFarStreet, [&](TAddressesForm& b) {
        TXSGridPro* streets = Grid(&b, "StreetsGrid");
        TXSGridPro* addresses = Grid(&b, "AddressSGrid");
        EXPECT_EQ(Column(streets, 0).size(), 6);
        EXPECT_EQ(Column(addresses, 4), QStringList({QString()})) << "no street of this city chosen";
    });
    RunBook(kSadovaya, [&](TAddressesForm& b) {
        TXSGridPro* cities = Grid(&b, "CitiesGrid");
        TXSGridPro* streets = Grid(&b, "StreetsGrid");
        TXSGridPro* addresses = Grid(&b, "AddressSGrid");
        EXPECT_EQ(Column(cities, 1),
            QStringList({QStringLiteral("Город"), QStringLiteral("Посёлок"), QStringLiteral("Хутор")}));
        const int sadovaya = RowOf(streets, 0, QStringLiteral("Садовая"));
        ASSERT_EQ(streets->Row(), sadovaya);
        EXPECT_EQ(streets->Cells(1, sadovaya), QStringLiteral("к. Садовая"));
        EXPECT_EQ(streets->Cells(2, sadovaya), QStringLiteral("улица"));
        EXPECT_EQ(Column(addresses, 0), QStringList({QStringLiteral("Садовая"), QStringLiteral("Садовая")}));
        EXPECT_EQ(Column(addresses, 1), QStringList({QStringLiteral("12"), QStringLiteral("14")}));
        EXPECT_EQ(Column(addresses, 2), QStringList({QStringLiteral("2"), QString()}));
        EXPECT_EQ(Column(addresses, 3), QStringList({QString(), QStringLiteral("1")}));

        // A new house of the street: the click on the loaded row does not show it, "Обновить" does.
        fServer.Hook(QStringLiteral("Test_AddAddress"),
            {QStringLiteral("ул."), QStringLiteral("Садовая"), QStringLiteral("16"), QString(), QString()});
        fServer.Sql(QStringLiteral("UPDATE addresses SET IdStreet = %1 WHERE Number = '16'").arg(kSadovaya));
        ClickRow(streets, sadovaya);
        EXPECT_EQ(Column(addresses, 1).size(), 2);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&b, QStringLiteral("Обновить"))));
        EXPECT_EQ(
            Column(addresses, 1), QStringList({QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16")}));

        // Another street by a click; with automatic update off the addresses stay.
        ClickRow(streets, RowOf(streets, 0, QStringLiteral("Мира")));
        EXPECT_EQ(streets->Row(), RowOf(streets, 0, QStringLiteral("Мира")));
        EXPECT_EQ(Column(addresses, 1), QStringList({QStringLiteral("3")}));
        ui_test::Click(ui_test::Find<QCheckBox>(&b, QStringLiteral("AutoUpdateCB")));
        ClickRow(streets, sadovaya);
        EXPECT_EQ(Column(addresses, 1), QStringList({QStringLiteral("3")}));

        // The city without streets.
        ClickRow(cities, RowOf(cities, 1, QStringLiteral("Хутор")), 1);
        EXPECT_EQ(Column(streets, 0), QStringList({QString()}));
        EXPECT_EQ(Column(addresses, 0), QStringList({QString()}));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&b, QStringLiteral("Обновить"))));
        EXPECT_EQ(Column(addresses, 0), QStringList({QString()}));

        // Sorting by a caption.
        ClickRow(cities, RowOf(cities, 1, QStringLiteral("Город")), 1);
        ASSERT_TRUE(streets->ColCapLabel(0));
        QTest::mouseClick(streets->ColCapLabel(0), Qt::LeftButton);
        const QStringList sorted = Column(streets, 0);
        QStringList expected = sorted;
        std::sort(expected.begin(), expected.end(),
            [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
        EXPECT_EQ(sorted, expected);
    });
}

// The book's grids follow the arrow keys as they follow clicks: a city reached by the keys lists
// its streets, a street its addresses; the row already loaded is not read again, and with
// automatic update off the addresses stay.
TEST_F(AddressPickerTest, TheBooksGridsFollowTheArrowKeys)
{
    RunBook(kSadovaya, [&](TAddressesForm& b) {
        TXSGridPro* cities = Grid(&b, "CitiesGrid");
        TXSGridPro* streets = Grid(&b, "StreetsGrid");
        TXSGridPro* addresses = Grid(&b, "AddressSGrid");
        const int sadovaya = RowOf(streets, 0, QStringLiteral("Садовая"));
        ASSERT_EQ(streets->Row(), sadovaya);
        // To a neighbouring street and its addresses.
        const Qt::Key towards = sadovaya > streets->FixedRows() ? Qt::Key_Up : Qt::Key_Down;
        streets->Grid->setFocus();
        QTest::keyClick(streets->Grid, towards);
        const int next = streets->Row();
        ASSERT_NE(next, sadovaya);
        const QString nextStreet = streets->Cells(0, next);
        const QString before = fServer.CallLog(passport_test::kUser);
        // That street's addresses, or one empty row for a street without any.
        const QStringList names = Column(addresses, 0);
        EXPECT_TRUE(names == QStringList({QString()}) ||
            std::all_of(names.begin(), names.end(), [&](const QString& n) { return n == nextStreet; }))
            << S(nextStreet) << ": " << S(names.join(QLatin1Char('|')));
        // Back to "Садовая" by the opposite arrow.
        QTest::keyClick(streets->Grid, towards == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(streets->Row(), sadovaya);
        EXPECT_EQ(Column(addresses, 1), QStringList({QStringLiteral("12"), QStringLiteral("14")}));
        EXPECT_NE(fServer.CallLog(passport_test::kUser).size(), before.size());
        // A key that leaves the row where it is reads nothing again.
        const QString loaded = fServer.CallLog(passport_test::kUser);
        QTest::keyClick(streets->Grid, Qt::Key_Right);
        EXPECT_EQ(fServer.CallLog(passport_test::kUser), loaded);
        // Automatic update off: the arrows leave the addresses as they are.
        ui_test::Click(ui_test::Find<QCheckBox>(&b, QStringLiteral("AutoUpdateCB")));
        QTest::keyClick(streets->Grid, towards);
        EXPECT_EQ(Column(addresses, 1), QStringList({QStringLiteral("12"), QStringLiteral("14")}));

        // Down from "Город" to "Посёлок": its one street, and no street chosen, so no addresses.
        const int city = RowOf(cities, 1, QStringLiteral("Город"));
        ASSERT_EQ(cities->Row(), city);
        ASSERT_EQ(RowOf(cities, 1, QStringLiteral("Посёлок")), city + 1);
        cities->Grid->setFocus();
        QTest::keyClick(cities->Grid, Qt::Key_Down);
        EXPECT_EQ(Column(streets, 0), QStringList({QStringLiteral("Дальняя")}));
        EXPECT_EQ(Column(addresses, 0), QStringList({QString()}));
    });
}

// Cities under "Spravochnik_Streets": at level 2 added (Cancel adds nothing), renamed, deleted
// when without streets and kept with a message when with; below 2 every button is disabled.
TEST_F(AddressPickerTest, CitiesAreEditedOnlyWithFullRightsAndKeptWhileTheyHaveStreets)
{
    int editorRuns = 0;
    OnDialog = [&](QDialog& d) {
        if (auto* b = qobject_cast<TAddressesForm*>(&d)) {
            TXSGridPro* cities = Grid(b, "CitiesGrid");
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(b, QStringLiteral("Добавить"))));
            EXPECT_EQ(Column(cities, 1).size(), 3) << "Cancel adds nothing";
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(b, QStringLiteral("Добавить"))));
            EXPECT_TRUE(Column(cities, 1).contains(QStringLiteral("Новоград")));
            ClickRow(cities, RowOf(cities, 1, QStringLiteral("Новоград")), 1);
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(b, QStringLiteral("Редактировать"))));
            EXPECT_TRUE(Column(cities, 1).contains(QStringLiteral("Новоград-2")));
            ClickRow(cities, RowOf(cities, 1, QStringLiteral("Новоград-2")), 1);
            Answers = {TDialogAnswer::Yes()};
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(b, QStringLiteral("Удалить"))));
            EXPECT_FALSE(Column(cities, 1).contains(QStringLiteral("Новоград-2")));
            ClickRow(cities, RowOf(cities, 1, QStringLiteral("Город")), 1);
            Answers = {TDialogAnswer::Yes(), TDialogAnswer::OK()};
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(b, QStringLiteral("Удалить"))));
            EXPECT_TRUE(Column(cities, 1).contains(QStringLiteral("Город")));
            return true;
        }
        if (auto* e = qobject_cast<TEditCityForm*>(&d)) {
            EXPECT_EQ(e->windowTitle(), QStringLiteral("Населенный пункт"));
            switch (editorRuns++) {
            case 0:
                EXPECT_TRUE(ui_test::Click(ui_test::FindButton(e, QStringLiteral("Отмена"))));
                break;
            case 1:
                ui_test::TypeInto(e->CapEdit, QStringLiteral("Новоград"));
                QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
                break;
            default:
                EXPECT_EQ(e->CapEdit->text(), QStringLiteral("Новоград"));
                ui_test::TypeInto(e->CapEdit, QStringLiteral("Новоград-2"));
                EXPECT_TRUE(ui_test::Click(ui_test::FindButton(e, QStringLiteral("Готово"))));
            }
            return true;
        }
        return false;
    };
    std::unique_ptr<QWidget> w(fWindows.CreateWindow(QStringLiteral("TAddressesForm"), nullptr));
    ExecModal(*qobject_cast<QDialog*>(w.get()));
    EXPECT_EQ(editorRuns, 3);
    EXPECT_EQ(Boxes,
        QStringList({QStringLiteral("Удаление текущего населенного пункта. Продолжить?"),
            QStringLiteral("Удаление текущего населенного пункта. Продолжить?"),
            QStringLiteral("Удаление текущего населенного пункта невозможно по причине наличия улиц!")}));
    EXPECT_EQ(Row(QStringLiteral("SELECT COUNT(*) FROM cities")), QStringLiteral("3"));

    // Below full rights the buttons are off, the server refuses a write all the same.
    SetRule(QStringLiteral("Spravochnik_Streets"), 1);
    for (const char* window : {"TAddressesForm", "TStreetTypesForm"}) {
        SCOPED_TRACE(window);
        std::unique_ptr<QWidget> book(fWindows.CreateWindow(QString::fromLatin1(window), nullptr));
        const QList<QPushButton*> buttons = book->findChildren<QPushButton*>();
        int off = 0;
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("Добавить") || b->text() == QStringLiteral("Удалить") ||
                b->text() == QStringLiteral("Редактировать")) {
                EXPECT_FALSE(b->isEnabled()) << S(b->objectName());
                ++off;
            }
        EXPECT_EQ(off, QString::fromLatin1(window) == QStringLiteral("TAddressesForm") ? 9 : 3);
    }
    EXPECT_ANY_THROW(Dm->SConnection1->Call(QStringLiteral("Cities"), {kBareCity, 3}));
    EXPECT_EQ(Row(QStringLiteral("SELECT COUNT(*) FROM cities WHERE Id = %1").arg(kBareCity)), QStringLiteral("1"));
}

// The street types listed in their window.
TEST_F(AddressPickerTest, TheStreetTypesAreListed)
{
    std::unique_ptr<QWidget> w(fWindows.CreateWindow(QStringLiteral("TStreetTypesForm"), nullptr));
    auto* d = qobject_cast<QDialog*>(w.get());
    ASSERT_TRUE(d);
    QStringList names, shorts;
    OnDialog = [&](QDialog& shown) {
        TXSGridPro* g = Grid(&shown, "SGrid1");
        names = Column(g, 0);
        shorts = Column(g, 1);
        ui_test::SaveArtefact(ui_test::Picture(&shown), QStringLiteral("street-types.png"));
        return true;
    };
    ExecModal(*d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Список типов улиц"));
    EXPECT_EQ(names, QStringList({QStringLiteral("линия"), QStringLiteral("проезд"), QStringLiteral("улица")}));
    EXPECT_EQ(shorts, QStringList({QStringLiteral("лин."), QStringLiteral("пр-д"), QStringLiteral("ул.")}));
}
