// The address book and the address picker in the whole client on the demo town: the main
// menu's "Адреса" and "Типы улиц" open the directories, and an information click on a house
// opens its passport, whose address button opens the picker on the house's own street.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "passports/addresses/AddressesForm.h"
#include "passports/addresses/GetAddressForm.h"
#include "passports/engine/PassportForm.h"
#include "platform/grid/XSGridPro.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the whole client through menu picks, mouse clicks and keys, and compares what its dialogs
// show with fixed texts and with rows read by SQL from the demo server. Each test installs a
// lambda as the modal hook; it runs while a dialog is open, copies the dialog's contents into the
// test's locals and sends the input that closes it. The copied values are compared once the action
// that opened the dialogs has returned.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Heading rows are skipped, so entry 0 of the result is grid row FixedRows(); turning an index
// back into a row means adding FixedRows() again.
QStringList Column(const TXSGridPro* g, int col)
{
    QStringList r;
    for (int row = g->FixedRows(); row < g->RowCount(); ++row)
        r << g->Cells(col, row);
    return r;
}

using AddressBookDemoTest = TDemoClientTest;

} // namespace

TEST_F(AddressBookDemoTest, TheMainMenuOpensTheAddressBookAndTheStreetTypes)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    // A street of the town with houses.
    const QString withHouses =
        fServer
            .SqlRows(QStringLiteral("SELECT d.Cap FROM addresses a JOIN directories d ON d.Kind = 'Streets' AND d.Id = "
                                    "a.IdStreet GROUP BY d.Id HAVING COUNT(*) > 1 ORDER BY d.Id LIMIT 1"))
            .value(0);
    // The query returns no row when no street has two addresses, and the name is then empty.
    ASSERT_FALSE(withHouses.isEmpty());
    QString city;
    QStringList streets, addresses, types;
    // One hook serves both menu picks and tells the windows apart by their type.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* book = qobject_cast<TAddressesForm*>(&d)) {
            auto* cities = ui_test::Find<TXSGridPro>(book, QStringLiteral("CitiesGrid"));
            auto* streetGrid = ui_test::Find<TXSGridPro>(book, QStringLiteral("StreetsGrid"));
            // Read before any click, so this is the city the book itself opened on.
            city = cities->Cells(1, cities->Row());
            streets = Column(streetGrid, 0);
            // With one heading row, a street at index 4 of the list is grid row 5.
            const int row = int(streets.indexOf(withHouses)) + streetGrid->FixedRows();
            // The row is scrolled into view first, because the click needs the cell's rectangle
            // inside the viewport.
            streetGrid->SetTopRow(row);
            QTest::mouseClick(streetGrid->Grid->viewport(), Qt::LeftButton, {}, streetGrid->CellRect(0, row).center());
            addresses = Column(ui_test::Find<TXSGridPro>(book, QStringLiteral("AddressSGrid")), 1);
            ui_test::SaveArtefact(ui_test::Picture(book), QStringLiteral("demo-address-book.png"));
        } else if (auto* list = qobject_cast<TStreetTypesForm*>(&d)) {
            types = Column(ui_test::Find<TXSGridPro>(list, QStringLiteral("SGrid1")), 0);
        }
        // Outside the branches, so a dialog of neither type gets Esc as well.
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    ASSERT_TRUE(ui_test::PickMenuItem(f, QStringLiteral("Редактировать|Справочники|Адреса")));
    ASSERT_TRUE(ui_test::PickMenuItem(f, QStringLiteral("Редактировать|Справочники|Типы улиц")));
    // The hook holds references to this test's locals.
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(city), "Демоград") << "the city of the model the user works in";
    EXPECT_TRUE(streets.contains(withHouses));
    EXPECT_FALSE(streets.contains(QStringLiteral("Таёжная"))) << "a street of another town";
    // A street without addresses still shows one empty row, so only a count above one proves that
    // houses were listed.
    EXPECT_GT(addresses.size(), 1);
    EXPECT_EQ(types.size(), 6);
    EXPECT_TRUE(types.contains(QStringLiteral("улица")));
    // The two menu items say what they open.
    EXPECT_EQ(ui_test::FindAction(f, QStringLiteral("Адреса"))->toolTip(), QStringLiteral("Список адресов"));
    EXPECT_EQ(ui_test::FindAction(f, QStringLiteral("Типы улиц"))->toolTip(), QStringLiteral("Список типов улиц"));
}

TEST_F(AddressBookDemoTest, TheAddressButtonOfAHousesPassportOpensThePickerOnItsStreet)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    // Called directly, since an index set from code does not emit the combo box's activated
    // signal.
    f->NetworksCBChange();
    TSchemObject* o = nullptr;
    // Takes the first house with a positive id in the active contour, passing over empty slots.
    for (int i = 0; i < SchemArrayLength(obPotr) && !o; ++i) {
        TSchemObject* p = SchemArrayObjectAt(obPotr, i);
        if (p && p->Id() > 0 && p->IdKontur() == ActiveKontur.Id)
            o = p;
    }
    ASSERT_NE(o, nullptr) << "the opening contour holds a house";
    // The house must be in view, as the later click lands on its place in the window.
    ASSERT_EQ(SchemForm->ShowObject(o->Id(), obPotr), o->Id());
    const QString street =
        fServer
            .SqlRows(QStringLiteral("SELECT d.Cap FROM scheme_rows s JOIN addresses a ON a.Id = s.IdAddress JOIN "
                                    "directories d ON d.Kind = 'Streets' AND d.Id = a.IdStreet WHERE s.Id = %1")
                         .arg(o->Id()))
            .value(0);
    ASSERT_FALSE(street.isEmpty());
    QString before, after, pickedStreet, pickedAddress, chosen;
    // The hook is entered twice, nested: the passport's branch clicks the address button, and the
    // picker arrives in a second call before that click returns. This is why the text read after
    // the click already shows the choice.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* picker = qobject_cast<TGetAddressForm*>(&d)) {
            auto* streets = ui_test::Find<QListWidget>(picker, QStringLiteral("StreetsCBox"));
            auto* addresses = ui_test::Find<QListWidget>(picker, QStringLiteral("AddressesLB"));
            pickedStreet = streets->currentItem() ? streets->currentItem()->text() : QString();
            pickedAddress = addresses->currentItem() ? addresses->currentItem()->text() : QString();
            ui_test::SaveArtefact(ui_test::Picture(picker), QStringLiteral("demo-address-picker.png"));
            // Another house of the street.
            const int other = addresses->currentRow() == 0 ? 1 : 0;
            // The other row is 1 when row 0 is current, otherwise 0.
            chosen = addresses->item(other)->text();
            const QPoint at = addresses->visualItemRect(addresses->item(other)).center();
            QTest::mouseClick(addresses->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(addresses->viewport(), Qt::LeftButton, {}, at);
            EXPECT_FALSE(picker->isVisible()) << "a double click on an address chooses it";
            return;
        }
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        before = form->Edit(QStringLiteral("AddressEdit"))->text();
        EXPECT_TRUE(ui_test::Click(ui_test::FindWidget(form, QStringLiteral("AddressBtn"))));
        after = form->Edit(QStringLiteral("AddressEdit"))->text();
        QTest::keyClick(form, Qt::Key_Escape);
    };
    // Clicks the centre of the house's rectangle, converted from scheme to window coordinates;
    // edges 10 and 13 give 11.5.
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier,
        SchemForm
            ->WindowPointOf(
                float(o->GetRect().Left + o->GetRect().Right) / 2, float(o->GetRect().Top + o->GetRect().Bottom) / 2)
            .toPoint());
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(pickedStreet), S(street));
    EXPECT_TRUE(pickedAddress.startsWith(street + QStringLiteral(", д."))) << S(pickedAddress);
    EXPECT_NE(before, after);
    // Cuts out the house number: "Садовая, д.14, с.1" becomes "14, с.1", then "14".
    const QString number = chosen.section(QStringLiteral(", д."), 1).section(QLatin1Char(','), 0, 0);
    EXPECT_TRUE(after.contains(number)) << S(after) << " / " << S(chosen);
}
