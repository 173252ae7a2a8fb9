// The demo started for a reader (devserver --demo-read-only): the demo user gets the demo's
// "Просмотр" role in a read-only session. A consumer's passport opens on every page it shows, its
// building record and tenants list read, and nothing in it can be saved.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "passports/consumers/PotrForm.h"
#include "passports/engine/PassportForm.h"

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// Starts the demo client with a read-only user and walks through a consumer's passport, trying to
// change it by typing and by the save key. The fixture adds one option to the demo server's
// command line; the rest comes from TDemoClientTest. The checks inside the passport run in a
// handler that the dialog recorder calls while the click on the house is still being processed, so
// the handler has to be set before the click. The stored row is read before and after, and the two
// must be equal.
std::string S(const QString& s)
{
    return s.toStdString();
}

class ReadOnlySessionTest : public TDemoClientTest
{
protected:
    ReadOnlySessionTest() : TDemoClientTest(ReadOnlyDemo()) {}
    // Static because it is called to build the argument of the base class's constructor, before
    // this object exists.
    static TDevServer::TOptions ReadOnlyDemo()
    {
        TDevServer::TOptions o = Demo();
        o.ExtraArgs << QStringLiteral("--demo-read-only");
        return o;
    }
};

TEST_F(ReadOnlySessionTest, AConsumersBuildingAndTenantsAreReadAndNothingIsSaved)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    EXPECT_EQ(S(fServer
                      .SqlRows(QStringLiteral("SELECT r.Caption, u.ReadOnly FROM users u JOIN roles r ON r.Id = "
                                              "u.RoleId WHERE u.OsLogin = 'ivanov'"))
                      .join(QLatin1Char(';'))),
        "Просмотр|1");
    TSchemObject* o = DemoHouseInView(f);
    ASSERT_NE(o, nullptr) << "the opening contour holds a house with tenants";
    const QString stored = QStringLiteral(
        "SELECT b.God, r.VvodNumber FROM scheme_rows r JOIN buildings b ON b.IdAddr = r.IdAddress WHERE r.Id = %1")
                               .arg(o->Id());
    // The year and the entrance number as stored, to compare once the passport is closed.
    const QStringList before = fServer.SqlRows(stored);
    ASSERT_EQ(before.size(), 1);
    bool opened = false;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        // The handler may be called for other dialogs too; only the consumer's passport is
        // examined.
        if (!form || form->objectName() != QLatin1String("TPotrForm"))
            return;
        opened = true;
        EXPECT_FALSE(ui_test::FindButton(form, QStringLiteral("Готово"))->isEnabled());
        ASSERT_TRUE(ui_test::ClickTab(form, kBuildingPage));
        QLineEdit* year = form->Edit(QStringLiteral("YearEdit"));
        // Enabled but read-only: the text can still be selected and copied.
        EXPECT_TRUE(year->isEnabled() && year->isReadOnly());
        EXPECT_FALSE(year->text().isEmpty());
        // Typing changes nothing in a read-only edit.
        ui_test::TypeInto(year, QStringLiteral("1900"));
        EXPECT_NE(year->text(), QStringLiteral("1900"));
        ASSERT_TRUE(ui_test::ClickTab(form, kTenantsPage));
        auto* grid = form->findChild<QTableWidget*>(QStringLiteral("ArendGrid"));
        EXPECT_TRUE(grid->isEnabled());
        EXPECT_EQ(grid->rowCount(), 2);
        for (const char* caption : {"Добавить", "Редактировать", "Удалить"})
            EXPECT_FALSE(ui_test::FindButton(form, QString::fromUtf8(caption))->isEnabled()) << caption;
        // Ctrl+Enter writes nothing either.
        QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
        // If Ctrl+Enter left the passport open, it has to be closed here, or the modal dialog
        // would hold up the click that opened it.
        if (form->isVisible())
            QTest::keyClick(form, Qt::Key_Escape);
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    fClient.Boxes.OnModal = nullptr;
    // Without this the test would pass even if no passport appeared, since the checks in the
    // handler would never have run.
    EXPECT_TRUE(opened) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(fServer.SqlRows(stored), before);
}

} // namespace
