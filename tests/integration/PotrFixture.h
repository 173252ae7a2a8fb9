/*
 * Builds the state a consumer passport test starts from and puts the globals back afterwards.
 * SetUp lets the base fixture prepare the session, then adds rules, addresses, directory items and
 * two consumer rows. A test puts a handler into On under the form's name and calls OpenPassport,
 * which makes a consumer object and opens it; OnForm then passes the form that appears to its
 * handler. Inside the handler the test works the form through Page, ClickBox and Ok, and Row reads
 * back what reached the server.
 */
#pragma once
// What the tests of the heat-network consumer passport share: a consumer with an address and
// one without in the model, the rules of its pages at full access, its passport opened from the
// consumer as an information click opens it, and the dialogs it opens handed to the test.

#include "PassportFixture.h"
#include "UserActions.h"

#include "passports/consumers/PotrForm.h"
#include "passports/consumers/PotrSystemsPanel.h"
#include "scheme/objects/Potreb.h"

#include <QCheckBox>
#include <QLocale>
#include <QTabWidget>

namespace {

constexpr int kConsumer = 9501;
constexpr int kBare = 9502; // a consumer without an address

const QString kInputRefused = QStringLiteral("Проблемы с записью данных по потребителю (Ввод)!");
const QString kSchemaRefused = QStringLiteral("Проблемы с записью данных по потребителю (Схема)!");
const QString kBuildingRefused = QStringLiteral("Проблемы с записью данных по потребителю (Общая)!");

// Turns a number written with a point into the form the system's locale shows: "1.5" becomes "1,5"
// where the separator is a comma and stays as it is where it is a point.
QString Dec(const QString& number)
{
    QString s = number;
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

class TPotrServerTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        // Saved before the base SetUp runs, so TearDown restores the values from before the whole
        // fixture.
        fWasBase = IsBaseObject;
        fCouldEditBase = CanEditBase;
        TPassportServerTest::SetUp();
        ActiveNetwork.Base = 0;
        ParamSet.Tables.EdIzm = 0;
        // The base model, which this user may edit: the building pages are editable.
        IsBaseObject = true;
        CanEditBase = true;
        SetRule(QStringLiteral("Dat_Potr_DopInfo"), 2);
        SetRule(QStringLiteral("Dat_Potr_Caption"), 2);
        SetRule(QStringLiteral("Dat_Potr_Systems"), 2);
        SetRule(QStringLiteral("Dat_Potr_VvodInfo"), 2);
        fAddress = fServer
                       .Hook(QStringLiteral("Test_AddAddress"),
                           {QStringLiteral("ул."), QStringLiteral("Садовая"), QStringLiteral("12"), QStringLiteral("2"),
                               QStringLiteral("")})
                       .ToInt();
        fServer.Hook(QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("Nazn"), QStringLiteral("Жилой дом")});
        fServer.Hook(QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("Nazn"), QStringLiteral("Школа")});
        fOther = fServer
                     .Hook(QStringLiteral("Test_AddAddress"),
                         {QStringLiteral("пр."), QStringLiteral("Мира"), QStringLiteral("3"), QStringLiteral(""),
                             QStringLiteral("")})
                     .ToInt();
        // Address 0 stands for none. Both rows start with the number 'В-1', which the tests expect
        // to find again after a refused write.
        for (auto [id, address] : {std::pair {kConsumer, fAddress}, {kBare, 0}})
            ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, IdKontur, "
                                                   "IdAddress, VvodNumber, Cod) VALUES (%1, 1, 1, %2, %3, %4, "
                                                   "'В-1', 'П')")
                                        .arg(id)
                                        .arg(passport_test::kNetwork)
                                        .arg(kRowKontur)
                                        .arg(address)));
        // The handler is looked up when a form opens, so a test may replace it between two
        // openings, and a dialog opened from inside a handler finds its own. A form with no
        // handler fails the test under its name.
        OnForm = [this](TPassportForm& f) {
            auto it = On.find(f.objectName());
            ASSERT_NE(it, On.end()) << S(f.objectName());
            it->second(f);
        };
    }
    void TearDown() override
    {
        ParamSet.Tables.EdIzm = 0;
        IsBaseObject = fWasBase;
        CanEditBase = fCouldEditBase;
        // Tests switch this on but SetUp does not save it, so it is simply put back to off.
        ReadOnlyMode = false;
        // The consumer objects go before the base fixture takes its session down.
        fConsumers.clear();
        TPassportServerTest::TearDown();
    }

    // Gives the object an id and a three-point outline and nothing more; the values the passport
    // shows come from the row with that id. fConsumers holds it until TearDown.
    TPotreb* Consumer(int id)
    {
        auto* p = new TPotreb;
        p->SetId(id);
        p->AddPenPoint(0, 0);
        p->AddPenPoint(40, 0);
        p->AddPenPoint(40, 40);
        fConsumers.emplace_back(p);
        return p;
    }

    // The passport opened from the consumer as an information click opens it.
    void OpenPassport(int id = kConsumer) { Open(Consumer(id)); }

    // Returns the first row, its columns joined by '|', as in "В-17|9|5". No row gives an empty
    // string, which compares equal to a single empty column.
    QString Row(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.isEmpty() ? QString() : rows.first();
    }

    // A check box clicked on its box, as the user does.
    static void ClickBox(TPassportForm& f, const char* name)
    {
        QCheckBox* box = f.CheckBox(QString::fromLatin1(name));
        ASSERT_TRUE(box && box->isEnabled() && box->isVisible());
        // A point near the left edge at half height falls on the box itself; the middle of a wide
        // check box may lie beyond its caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    static void Ok(TPassportForm& f) { QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier); }
    static QWidget* W(TPassportForm& f, const char* name) { return ui_test::FindWidget(&f, QString::fromLatin1(name)); }
    // Picks the tab by its caption without the mouse; if no caption matches, the current page
    // stays.
    static void Page(TPassportForm& f, const QString& page)
    {
        auto* tabs = f.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == page)
                tabs->setCurrentIndex(i);
    }

    std::map<QString, std::function<void(TPassportForm&)>> On;
    int fAddress = 0;
    int fOther = 0;

private:
    std::vector<TObjPtr<TPotreb>> fConsumers;
    bool fWasBase = false;
    bool fCouldEditBase = false;
};
