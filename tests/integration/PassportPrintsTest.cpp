// The printed passports against the stand-in server: the passport opened from its object, its
// print button clicked, the preview saved as PDF and read back through pdftotext.

#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "PotrFixture.h"
#include "UserActions.h"

#include "passports/consumers/IstNasosForm.h"
#include "passports/engine/PassportPrint.h"
#include "passports/prints/PassportPrints.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/Sources.h"
#include "scheme/view/EditorForm.h"
#include "shell/MainCForm.h"
#include "shell/PreviewForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// What a print put on paper: its PDF's text, laid out, and its preview's caption.
struct TPrinted
{
    QString Text;
    QString Caption;
    // Taken from the preview before the PDF is written, so a test can compare it with how often a
    // footer occurs in Text.
    int Pages = 0;

    // The text after the caption on the first line holding it; "<none>" when no line does.
    QString After(const QString& caption, int from = 0) const
    {
        // The caption may stand anywhere in a line, and the first hit from the given position
        // wins. A caption that repeats in several blocks therefore needs the start of its block as
        // from.
        const int at = Text.indexOf(caption, from);
        if (at < 0)
            return QStringLiteral("<none>");
        const int end = Text.indexOf(QLatin1Char('\n'), at);
        return Text.mid(at + caption.size(), end < 0 ? -1 : end - at - caption.size()).simplified();
    }
    // The whole line that starts with the prefix, first after from; empty when none does.
    QString Line(const QString& prefix, int from = 0) const
    {
        // Both the comparison and the result use the simplified line, so the indentation and
        // column gaps of the laid-out text do not matter. When from falls inside a line, the rest
        // of that line is the first one tried.
        for (const QString& l : Text.mid(from).split(QLatin1Char('\n')))
            if (l.simplified().startsWith(prefix))
                return l.simplified();
        return {};
    }
    bool Has(const QString& s) const { return Text.contains(s); }
    int Count(const QString& s) const { return int(Text.count(s)); }
};

// Clicks the passport's print button (by its name) as the user does; the preview it opens is
// saved as PDF (and its page as a picture when png is given), read back and closed.
TPrinted Print(QWidget& passport, const QString& button, const QString& png = {}, int pngPage = 1)
{
    // Returned as it is on the early exits. Those use EXPECT and a plain return because the fatal
    // ASSERT macros cannot be used in a function that returns a value.
    TPrinted printed;
    auto* b = ui_test::Find<QAbstractButton>(&passport, button);
    EXPECT_TRUE(b) << button.toStdString();
    if (!b)
        return printed;
    // PreviewForm is global and may still point to a preview from earlier. Comparing with the
    // pointer from before the click keeps an old preview from passing as the result of this print.
    TPreviewForm* before = PreviewForm;
    EXPECT_TRUE(ui_test::Click(b));
    TPreviewForm* preview = PreviewForm;
    EXPECT_TRUE(preview && preview != before) << "no preview";
    if (!preview || preview == before)
        return printed;
    // The caption and page count have to be read here, since the preview is deleted further down.
    printed.Caption = preview->windowTitle();
    printed.Pages = preview->PageCount();
    // The directory and the PDF in it vanish when this function returns, so both the picture and
    // the text are taken from the file before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    EXPECT_TRUE(preview->SaveTo(pdf, 0));
    if (!png.isEmpty())
        EXPECT_TRUE(PdfPageToPng(pdf, pngPage, ArtefactsDir() + QLatin1Char('/') + png));
    delete preview;
    // A failed read of the PDF becomes an empty text, which the next check reports, instead of an
    // access to an empty optional.
    printed.Text = PdfText(pdf).value_or(QString());
    EXPECT_FALSE(printed.Text.isEmpty());
    return printed;
}

// The system types of the test hook: 1 dependent heating, 9 independent, 6 and 7 ventilation,
// 2 parallel hot water.
constexpr int kZSO = 1;
constexpr int kNZSO = 9;
constexpr int kNV = 6;
constexpr int kVV = 7;
constexpr int kGVSPar = 2;

} // namespace

// The tenant list's title stands over its narrower page: centred on it, its date at its margin.
TEST(PrintTextsTest, TheTenantListsTitleIsCentredBetweenItsMargins)
{
    // The report is built directly, without a server, a passport or a preview, so this test looks
    // at the layout data and not at a PDF.
    const TReport r = TenantReport(QStringLiteral("ул. Лесная, 9"), {});
    // The width between the margins in millimetres. The cell positions below are compared with it,
    // so they are in the same unit.
    const double width = r.Page.paintRect(QPageLayout::Millimeter).width();
    // The bound is pinned first, so that a change of paper or margins shows up here and not as a
    // puzzling cell failure. The title band must also hold cells, or the loop would check nothing.
    ASSERT_EQ(width, 170);
    ASSERT_FALSE(r.TitleBand.Cells.isEmpty());
    for (const TReportCell& c : r.TitleBand.Cells)
        EXPECT_LE(c.Left + c.Width, width + 0.01) << S(c.Text);
}

// Valve codes are rounded half to even and cut to their low byte; 0 is open, 1 closed, anything
// else keeps the design text, in the states and in the condition of the two together.
TEST(PrintTextsTest, ValveCodesReadAsStatesAndTheConditionOfBoth)
{
    // Traced through the rounding: 0.5 becomes 0 and reads open, 0.6 becomes 1 and reads closed,
    // and 1.5 and 2.5 both become 2 and read "Нет". The low byte of 256 is 0, so it reads open,
    // while -1 becomes 255 and reads "Нет". For the condition, 0 with 0 is working, a 1 on either
    // side with no other code makes it not working, and a 2 makes it "Нет".
    const struct
    {
        double P, O;
        const char* StateP;
        const char* Condition;
    } cases[] = {{0, 0, "Откр", "работоспособное"}, {0.5, 0, "Откр", "работоспособное"}, {1.5, 0, "Нет", "Нет"},
        {2.5, 1, "Нет", "Нет"}, {0.6, 0, "Закр", "неработоспособное"}, {256, 1, "Откр", "неработоспособное"},
        {-1, 0, "Нет", "Нет"}, {1, 1, "Закр", "неработоспособное"}};
    for (const auto& c : cases) {
        // The first code differs in every case, so it is enough to name the one that failed.
        SCOPED_TRACE(c.P);
        EXPECT_EQ(ValveState(c.P), QString::fromUtf8(c.StateP));
        EXPECT_EQ(Condition(c.P, c.O), QString::fromUtf8(c.Condition));
    }
}

// Opens the building's passports with the print service registered for the length of each test. It
// also counts the server calls a print makes, which lets the tests check the cost of a print as
// well as its text.
class PassportPrintsTest : public TPotrServerTest
{
protected:
    void SetUp() override
    {
        TPotrServerTest::SetUp();
        // Registered after the base has set up its server and released before the base takes it
        // down, so the service lives entirely inside the life of what it prints from.
        fPrint = std::make_unique<TServiceRegistration<IPassportPrint>>(&PassportPrintService());
    }
    void TearDown() override
    {
        fPrint.reset();
        TPotrServerTest::TearDown();
    }
    // Adds one system of the given kind to the consumer or CTP with this id, through a hook of the
    // test server. The rows land in potr_systems, which a later test clears between its cases.
    void Install(int id, int sysType) { fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {id, sysType, QString()}); }
    // The log is a comma-separated list of method names, and whole names are compared.
    // "DoQuery,ElevTypes,DoQuery" gives 2 for DoQuery, and a longer name that merely contains it
    // does not count. The log keeps growing, so callers take the difference of two counts.
    int Calls(const char* method)
    {
        return fServer.CallLog(passport_test::kUser).split(QLatin1Char(',')).count(QString::fromLatin1(method));
    }
    // The consumer's passport opened, the input number and year typed, then printed.
    TPrinted PrintConsumer(const QString& vvod, const QString& year, const QString& png = {})
    {
        TPrinted printed;
        // The handler runs while OpenPassport is under way and refers to locals of this call, so
        // it is valid only until this method returns. Each call puts a new one in its place before
        // it opens the passport.
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            Type(f, QStringLiteral("VvodEdit"), vvod);
            Type(f, QStringLiteral("YearEdit"), year);
            // Counted after the typing and right before the click, so the queries made by opening
            // the passport stay out of PrintQueries.
            const int before = Calls("DoQuery");
            printed = Print(f, QStringLiteral("PrintSB"), png);
            PrintQueries = Calls("DoQuery") - before;
            // Escape closes the passport once the print has been read, which lets OpenPassport
            // return and the result go back to the test.
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        return printed;
    }
    int PrintQueries = 0; // the systems' queries of the last print

    // The expected address is composed by the client's own caption function, so the tests check
    // that the print carries that caption, not how the caption is put together.
    QString Address() const
    {
        return MakeAddressCaption(QStringLiteral("Садовая"), QStringLiteral("12"), QStringLiteral("2"), {}, {});
    }

private:
    // A pointer, because the registration has to begin in SetUp and end in TearDown rather than
    // with the fixture object.
    std::unique_ptr<TServiceRegistration<IPassportPrint>> fPrint;
};

// A consumer without systems: the title, the general data and the systems' heading, and of the
// server only the two directories; the input number joins the address unless it is empty or
// "0", and an empty year reads "нет".
TEST_F(PassportPrintsTest, AConsumerWithoutSystemsPrintsItsGeneralDataOnly)
{
    // "0" and an empty input number both leave the bare address, and "2" gives the address
    // followed by ",2". The year is empty in two of the cases, once with "0" and once with "2", so
    // the two rules are seen apart.
    const struct
    {
        QString Vvod;
        QString Year;
        QString Name;
        QString YearPrinted;
    } cases[] = {{QStringLiteral("0"), QString(), Address(), QStringLiteral("нет")},
        {QString(), QStringLiteral("1974"), Address(), QStringLiteral("1974")},
        {QStringLiteral("2"), QString(), Address() + QStringLiteral(",2"), QStringLiteral("нет")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Vvod));
        // Taken before the passport is opened, so the differences below cover opening and printing
        // together: each directory is read once for both. PrintQueries covers a narrower span, the
        // print click alone.
        const int appliances = Calls("TeploPribor"), elevators = Calls("ElevTypes");
        const TPrinted p = PrintConsumer(c.Vvod, c.Year);
        EXPECT_EQ(p.Caption, QStringLiteral("Предварительный просмотр печати паспорта"));
        EXPECT_TRUE(p.Has(QStringLiteral("Паспортные данные на потребителя")));
        EXPECT_EQ(p.After(QStringLiteral("Адрес:")), c.Name);
        EXPECT_EQ(p.After(QStringLiteral("Год постройки:")), c.YearPrinted);
        EXPECT_TRUE(p.Has(QStringLiteral("Общая площадь (м²):")));
        EXPECT_TRUE(p.Has(QStringLiteral("Установленные системы теплопотребления")));
        // This heading belongs to a system's band, as the next test shows by finding it four times
        // for four systems. Its absence proves that no band was printed, although the heading of
        // the systems section is there.
        EXPECT_FALSE(p.Has(QStringLiteral("Подводящий трубопровод")));
        EXPECT_EQ(Calls("TeploPribor") - appliances, 1);
        EXPECT_EQ(Calls("ElevTypes") - elevators, 1);
        EXPECT_EQ(PrintQueries, 0);
    }
}

// Every kind prints in the order heating, NV, VV, hot water, each after one query of its own.
TEST_F(PassportPrintsTest, AllKindsPrintInTheirOrderWithOneQueryEach)
{
    // Installed in the reverse of the expected print order, so a print that merely followed the
    // order of the rows would fail.
    for (int kind : {kGVSPar, kVV, kNV, kZSO})
        Install(kConsumer, kind);
    const TPrinted p = PrintConsumer(QStringLiteral("1"), QStringLiteral("1990"), QStringLiteral("print-consumer.png"));
    const QStringList order = {QStringLiteral("Зависимая система отопления"), QStringLiteral("ВЕНТИЛЯЦИЯ НВ"),
        QStringLiteral("ВЕНТИЛЯЦИЯ ВВ"), QStringLiteral("ГВС ПАРАЛЛЕЛЬНОГО ВКЛЮЧЕНИЯ")};
    // Each heading is searched from the place of the one before it. A missing heading gives -1 and
    // fails the strict comparison, and max then keeps the last good position so that the remaining
    // headings are still checked from there.
    int at = 0;
    for (const QString& heading : order) {
        const int next = p.Text.indexOf(heading, at);
        EXPECT_GT(next, at) << S(heading);
        at = std::max(at, next);
    }
    EXPECT_EQ(p.Count(QStringLiteral("Подводящий трубопровод")), 4);
    EXPECT_EQ(PrintQueries, 4);
}

// The values of a system band: the load in the user's unit under its caption, the valve states
// and the condition from them, the elevator's type looked up.
TEST_F(PassportPrintsTest, ASystemBandPrintsLoadsValveStatesAndItsCondition)
{
    // A stored load of 1500 prints as 1.5 under the ГКал/ч caption for unit 1 and as 1500 under
    // МКал/ч for unit 0. Steps 0 and 1 read "Откр Закр" and make the system not working, 0 and 0
    // make it working, and a step of 2 turns both its own state and the condition into "Нет".
    const struct
    {
        int Unit;
        int StepP, StepO;
        QString Load, Caption;
        QString States, Condition;
    } cases[] = {{1, 0, 1, Dec(QStringLiteral("1.5")), QStringLiteral("Нагрузка ГКал/ч:"), QStringLiteral("Откр Закр"),
                     QStringLiteral("неработоспособное")},
        {0, 0, 0, QStringLiteral("1500"), QStringLiteral("Нагрузка МКал/ч:"), QStringLiteral("Откр Откр"),
            QStringLiteral("работоспособное")},
        {0, 2, 0, QStringLiteral("1500"), QStringLiteral("Нагрузка МКал/ч:"), QStringLiteral("Нет Откр"),
            QStringLiteral("Нет")}};
    for (const auto& c : cases) {
        // Both steps in one number: the three cases show as 1, 0 and 20.
        SCOPED_TRACE(c.StepP * 10 + c.StepO);
        // The systems of the previous case would otherwise print again beside the new ones.
        fServer.Sql(QStringLiteral("DELETE FROM potr_systems"));
        // Two systems, so that the band under test is not the first one on paper. Heating prints
        // before НВ even though it is installed after it.
        Install(kConsumer, kNV);
        Install(kConsumer, kZSO);
        // There is no WHERE, so both systems get the same load, steps and elevator type. The steps
        // have to be stored before the passport is opened and printed.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("UPDATE potr_systems SET Nagr = 1500, StepP = %1, StepO = %2, Sposob = 0, ElevType = 0")
                .arg(c.StepP)
                .arg(c.StepO)));
        ParamSet.Tables.EdIzm = c.Unit;
        const TPrinted p = PrintConsumer(QString(), QString());
        // The searches that follow start at this heading, so that the same captions in the heating
        // band above are not read by mistake.
        const int nv = p.Text.indexOf(QStringLiteral("ВЕНТИЛЯЦИЯ НВ"));
        ASSERT_GT(nv, 0);
        EXPECT_EQ(p.After(c.Caption, nv), c.Load);
        EXPECT_EQ(p.After(QStringLiteral("Состояние:"), nv), c.Condition);
        // The state lines are looked for below the pipe heading of this band. The heading itself
        // cannot match the prefix "Под.", because its fourth letter is not a full stop.
        const int pipe = p.Text.indexOf(QStringLiteral("Подводящий трубопровод"), nv);
        // The expected states are two words in one string. The first belongs to the supply line
        // and the second to the return line, and each line has to end with its own.
        EXPECT_TRUE(p.Line(QStringLiteral("Под."), pipe).endsWith(c.States.section(QLatin1Char(' '), 0, 0)))
            << S(p.Line(QStringLiteral("Под."), pipe));
        EXPECT_TRUE(p.Line(QStringLiteral("Обр."), pipe).endsWith(c.States.section(QLatin1Char(' '), 1, 1)))
            << S(p.Line(QStringLiteral("Обр."), pipe));
        // Searched from the start of the text, so this reads the first elevator line on paper. An
        // elevator type of 0 prints as "Отсутствует".
        EXPECT_EQ(p.After(QStringLiteral("Тип элеватора:")), QStringLiteral("Отсутствует"));
    }
}

// The tenant list: three tenants in grid order, the footer and the page number on every page,
// the load header in the user's unit.
TEST_F(PassportPrintsTest, TheTenantListPrintsEveryTenantWithTheFooterOnEveryPage)
{
    // All three get the same loads and contract, so the name alone tells the printed rows apart.
    for (const char* name : {"Аптека", "Булочная", "Вахта"})
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO arendators (IdAddr, Cap, Nagr_Otop, Nagr_Gvs, Dogovor) "
                                               "VALUES (%1, '%2', 1500, 200, 'Д-1')")
                                    .arg(fAddress)
                                    .arg(QString::fromUtf8(name))));
    // Set before the passport opens. Unit 1 must put ГКал/ч into the load header, and the other
    // unit must not appear anywhere on the paper.
    ParamSet.Tables.EdIzm = 1;
    TPrinted p;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Page(f, kTenantsPage);
        p = Print(f, QStringLiteral("ArendPrintSB"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(p.Caption, kTenantPreviewCaption);
    EXPECT_TRUE(p.Has(QStringLiteral("Список арендаторов")));
    EXPECT_TRUE(p.Has(QStringLiteral("нагрузка, ГКал/ч"))) << S(p.Text);

    EXPECT_FALSE(p.Has(QStringLiteral("МКал/ч")));
    // A name that is not found gives -1, which breaks the chain of comparisons, so the one
    // condition below proves both presence and order.
    const int a = p.Text.indexOf(QStringLiteral("Аптека")), b = p.Text.indexOf(QStringLiteral("Булочная")),
              v = p.Text.indexOf(QStringLiteral("Вахта"));
    EXPECT_TRUE(a > 0 && a < b && b < v);
    // One footer and one page number for each page the preview counted. On a list of two pages, a
    // footer printed only once would fail here.
    EXPECT_EQ(p.Count(QStringLiteral("ВЕЛТ \"Ведомир\"")), p.Pages);
    EXPECT_EQ(p.Count(QStringLiteral("Страница:")), p.Pages);
    EXPECT_EQ(p.After(QStringLiteral("Страница:")), QStringLiteral("1"));
}

// The tenant list started from the water, wastewater and all-networks building passports prints that
// passport's address and tenants; the all-networks passport's own print is the building's general
// data without systems.
TEST_F(PassportPrintsTest, EveryBuildingPassportPrintsItsTenantsAndTheAllNetworksOneItsGeneralData)
{
    // Rights for the water passport, set before any of the three passports is opened.
    for (const char* rule :
        {"Dat_PotrHydro_Caption", "Dat_PotrHydro_Main", "Dat_PotrHydro_Nasos", "Dat_PotrHydro_DopInfo"})
        SetRule(QString::fromLatin1(rule), 2);
    for (const char* name : {"Ателье", "Почта"})
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO arendators (IdAddr, Cap, Nagr_Otop, Nagr_Gvs, Dogovor) "
                                               "VALUES (%1, '%2', 10, 2, 'Д-2')")
                                    .arg(fAddress)
                                    .arg(QString::fromUtf8(name))));
    // The base decides which building passport opens, and the key is the form name under which its
    // handler is registered. -1 stands for the all-networks view.
    const struct
    {
        int Base;
        const char* Key;
    } cases[] = {{2, "TPotrHydroForm"}, {3, "TPotrDrainForm"}, {-1, "TPotrGlobalForm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        ActiveNetwork.Base = c.Base;
        TPrinted tenants, passport;
        On[QString::fromLatin1(c.Key)] = [&](TPassportForm& f) {
            // The year is emptied in all three forms, but it matters for the all-networks one,
            // whose own print must then read "нет".
            Type(f, QStringLiteral("YearEdit"), QString());
            Page(f, kTenantsPage);
            tenants = Print(f, QStringLiteral("ArendPrintSB"));
            // Both prints come from one opened passport. Print compares with the preview pointer
            // it finds at its own start, so the second call does not mistake the first preview for
            // its own.
            if (c.Base < 0)
                passport = Print(f, QStringLiteral("PrintSB"), QStringLiteral("print-building.png"));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        EXPECT_EQ(tenants.Caption, kTenantPreviewCaption);
        EXPECT_TRUE(tenants.Has(QStringLiteral("Список арендаторов")));
        EXPECT_TRUE(tenants.Has(Address())) << S(tenants.Text);
        const int a = tenants.Text.indexOf(QStringLiteral("Ателье")), b = tenants.Text.indexOf(QStringLiteral("Почта"));
        EXPECT_TRUE(a > 0 && a < b) << S(tenants.Text);
        EXPECT_EQ(tenants.Count(QStringLiteral("Страница:")), tenants.Pages);
        // The water and wastewater passports are checked for their tenant list alone. What follows
        // concerns the building print, which only the all-networks case has filled in.
        if (c.Base >= 0)
            continue;
        EXPECT_EQ(passport.Caption, QStringLiteral("Предварительный просмотр печати паспорта"));
        EXPECT_TRUE(passport.Has(QStringLiteral("Паспортные данные на потребителя")));
        EXPECT_EQ(passport.After(QStringLiteral("Адрес:")), Address());
        EXPECT_EQ(passport.After(QStringLiteral("Год постройки:")), QStringLiteral("нет"));
        for (const char* item : {"Объем (м³):", "Общая площадь (м²):", "Назначение:", "Номер договора:",
                 "Дата включения:", "Принадлежность:"})
            EXPECT_TRUE(passport.Has(QString::fromUtf8(item))) << item;
        // A heating consumer prints this heading even when it has no systems, so its absence shows
        // that the all-networks passport uses a layout of its own and not simply an empty system
        // list.
        EXPECT_FALSE(passport.Has(QStringLiteral("Установленные системы теплопотребления")));
        EXPECT_FALSE(passport.Has(QStringLiteral("Абонентский номер:")));
    }
}

// ------------------------------------------------------------------ the CTP

class CTPPrintTest : public TPassportServerTest
{
protected:
    // The steps build on one another: the rights are stored on the server and then loaded into the
    // client, the CTP is made, and its regime is given under the id it received.
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        fPrint = std::make_unique<TServiceRegistration<IPassportPrint>>(&PassportPrintService());
        for (const char* rule :
            {"Dat_CTP_Cap", "Dat_CTP_DopInfo", "Dat_CTP_Vodop", "Dat_Potr_Systems", "Dat_CTP_Napor"})
            fServer.SetAccess(passport_test::kRole, QString::fromLatin1(rule), 2);
        // One load after the loop brings all five rules to the client. Storing them on the server
        // alone would leave the client with the rights it had read earlier.
        LoadAccessRules();
        ActiveNetwork.Base = 0;
        // Make hands back the base type. The cast is valid because the object was made as a TCTP
        // in the same expression, and fCtp owns it from here on.
        fCtp.reset(static_cast<TCTP*>(Make<TCTP>(QStringLiteral("ЦТП-1"))));
        GiveRegime(fCtp->Id());
        // Messages from the preparation are dropped, so that a test can require an empty list or
        // exactly one message from its own steps.
        Boxes.clear();
    }
    void TearDown() override
    {
        // The object goes first, then the print service and last the server, the reverse of the
        // order in which they were set up.
        fCtp.reset();
        fPrint.reset();
        TPassportServerTest::TearDown();
    }
    // Opens the CTP's passport, prints it once and closes it. The handler fills the result while
    // Open is running.
    TPrinted PrintCtp()
    {
        TPrinted printed;
        OnForm = [&](TPassportForm& f) {
            printed = Print(f, QStringLiteral("PrintBtn"), QStringLiteral("print-ctp.png"));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(fCtp.get());
        return printed;
    }

    TObjPtr<TCTP> fCtp;

private:
    std::unique_ptr<TServiceRegistration<IPassportPrint>> fPrint;
};

// Two networks print as two blocks in the server's order, then the water heater, the heading and
// the systems; the year prints as shown, also empty; the independent heating's loads are captioned
// in the user's unit.
TEST_F(CTPPrintTest, NetworksPrintInOrderBeforeTheHeaterAndTheSystems)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO network_types (Id, Caption, IdBase) VALUES (71, 'Магистраль', 0), (72, 'Квартальная', 0)")));
    // Each entry is an id and a caption joined by a bar. Section 0 gives the id for the insert, as
    // in "71", and section 1 gives the caption to look for on paper, as in "Магистраль".
    const QStringList types = {QStringLiteral("71|Магистраль"), QStringLiteral("72|Квартальная")};
    // The supply heads are 60 for the first network and 61 for the second. The 60 expected after
    // the first "Подающая:" below therefore also proves whose block comes first.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO istok_networks (IdIstok, IdNetwork, NaporP, NaporO, "
                                               "FixRashod, MaxRashod) VALUES (%1, %2, %3, 20, 0, 150)")
                                    .arg(fCtp->Id())
                                    .arg(types[i].section(QLatin1Char('|'), 0, 0))
                                    .arg(60 + i)));
    fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {fCtp->Id(), kNZSO, QString()});
    const TPrinted p = PrintCtp();
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(p.Caption, QStringLiteral("Предварительный просмотр печати паспорта ЦТП"));
    EXPECT_TRUE(p.Has(QStringLiteral("Паспортные данные на ЦТП")));
    EXPECT_EQ(p.After(QStringLiteral("Год постройки:")), QString());
    const int first = p.Text.indexOf(types[0].section(QLatin1Char('|'), 1));
    // Searched behind the first network, so a caption found earlier in the text cannot stand in
    // for the second block.
    const int second = p.Text.indexOf(types[1].section(QLatin1Char('|'), 1), first + 1);
    const int heater = p.Text.indexOf(QStringLiteral("Водоподогреватель"));
    const int systems = p.Text.indexOf(QStringLiteral("Установленные системы теплопотребления"));
    const int nzso = p.Text.indexOf(QStringLiteral("Независимая система отопления"));
    // Anything missing has position -1 and breaks the chain. The positions are printed on failure
    // to show which part is absent or out of place.
    EXPECT_TRUE(first > 0 && first < second && second < heater && heater < systems && systems < nzso)
        << first << " " << second << " " << heater << " " << systems << " " << nzso;
    EXPECT_EQ(p.Count(QStringLiteral("Сеть:")), 2);
    // More may follow on the same line, so only the first word after the caption is compared.
    EXPECT_EQ(p.After(QStringLiteral("Подающая:")).section(QLatin1Char(' '), 0, 0), QStringLiteral("60"));
    EXPECT_TRUE(p.Has(QStringLiteral("Нагрузка МКал/ч:")));
    EXPECT_TRUE(p.Has(QStringLiteral("Нагрузка дог. МКал/ч:")));
}

// A server call that fails while the print gathers its data: its message and no preview.
TEST_F(CTPPrintTest, AFailedServerCallShowsItsMessageAndNoPreview)
{
    // No new preview means that the global pointer is the same after the click as before it,
    // whether or not it was null.
    TPreviewForm* before = PreviewForm;
    TPreviewForm* after = nullptr;
    OnForm = [&](TPassportForm& f) {
        // The networks can no longer be read.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("ALTER TABLE istok_networks RENAME TO istok_networks_gone")));
        // Cleared after the passport has opened, so the single message expected below can only
        // come from what follows.
        Boxes.clear();
        // Clicked directly, because Print would report the missing preview as a failure, and here
        // that is the expected outcome.
        ui_test::Click(ui_test::Find<QAbstractButton>(&f, QStringLiteral("PrintBtn")));
        after = PreviewForm;
        // The table gets its name back before the passport closes, so that closing it and the
        // clean-up find the database as it was.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("ALTER TABLE istok_networks_gone RENAME TO istok_networks")));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(fCtp.get());
    EXPECT_EQ(after, before) << "a preview was shown";
    // Exactly one message, and a fatal check because the next line reads the first entry. The
    // message has to carry the server's reason, which names the table that could not be read.
    ASSERT_EQ(Boxes.size(), 1) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("istok_networks"))) << S(Boxes[0]);
}

// ------------------------------------------------------------------ the source

class SourcePrintTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        fPrint = std::make_unique<TServiceRegistration<IPassportPrint>>(&PassportPrintService());
        // The pump group window prints through a service of its own, so this fixture registers
        // two. They are released in reverse order, after the boiler house object is gone.
        fPumpPrint = std::make_unique<TServiceRegistration<IPumpGroupPrint>>(&PumpGroupPrintService());
        fKotel.reset(MakeBoilerHouse(QStringLiteral("К-1")));
    }
    void TearDown() override
    {
        fKotel.reset();
        fPumpPrint.reset();
        fPrint.reset();
        TPassportServerTest::TearDown();
    }
    // A snapshot of every column in a fixed order, so that two of them can be compared as whole
    // lists. A changed value, an added row or a lost one makes them differ.
    QStringList Regimes() const
    {
        return fServer.SqlRows(QStringLiteral("SELECT * FROM istok_networks ORDER BY IdIstok, IdNetwork"));
    }

    TObjPtr<TKotel> fKotel;

private:
    std::unique_ptr<TServiceRegistration<IPassportPrint>> fPrint;
    std::unique_ptr<TServiceRegistration<IPumpGroupPrint>> fPumpPrint;
};

// The boiler house prints its passport as shown, then its networks on a page of their own, one
// block each in the order of the network types, a value that is not used as "Нет" and the
// temperature schedule by the network's base; the memos after them. The print changes nothing.
TEST_F(SourcePrintTest, TheSourcePrintsItsNetworksOnAPageOfTheirOwn)
{
    // The rows stored below carry the temperatures 130, 70 and 5. A network of base 0 prints
    // 130/70, one of base 1 prints 70/5, and one of base 2 prints nothing after the caption. A
    // fixed flow of 45 is stored for all three, but the first has its use switched off and so
    // prints "Нет".
    const struct
    {
        int Id;
        const char* Caption;
        int Base;
        bool FixedFlow;
        const char* Flow;
        const char* Schedule;
    } cases[] = {{81, "Теплосеть", 0, false, "Нет", "130/70"}, {82, "Горячая", 1, true, "45", "70/5"},
        {83, "Водопровод", 2, true, "45", ""}};
    // The network type caption. All three regimes refer to it by the number 1, and each block has
    // to print the text in place of the number.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT OR IGNORE INTO directories (Kind, Id, Cap) VALUES ('TipSetei', 1, 'Магистральная')")));
    // The three regimes differ only in their network and in whether the fixed flow is used. The
    // return head is not marked as used in any of them, which is why each block is expected to
    // show kNo for it.
    for (const auto& c : cases)
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO network_types (Id, Caption, IdBase) VALUES (%1, '%2', %3); "
                                               "INSERT INTO istok_networks (IdIstok, IdNetwork, TipSetei, UseNaporP, "
                                               "NaporP, UseFixRashod, FixRashod, MaxRashod, Tvod_p, Tvod_o, Tvod_ns) "
                                               "VALUES (%4, %1, 1, 1, 65, %5, 45, 300, 130, 70, 5)")
                                    .arg(c.Id)
                                    .arg(QString::fromUtf8(c.Caption))
                                    .arg(c.Base)
                                    .arg(fKotel->Id())
                                    .arg(c.FixedFlow ? 1 : 0)));
    // Taken after the test's own inserts and before the passport opens, so any later difference
    // would come from opening, printing or closing it.
    const QStringList before = Regimes();
    TPrinted p;
    OnForm = [&](TPassportForm& f) {
        ASSERT_EQ(f.objectName(), QStringLiteral("TIstKotelDatForm"));
        // The flow and the memo are changed in the open form and not saved before the print.
        // Finding them on paper shows that the print reads the controls and not the stored record.
        ASSERT_TRUE(ui_test::TypeInto(f.Edit(QStringLiteral("DBEdit29")), QStringLiteral("120")));
        f.findChild<QPlainTextEdit*>(QStringLiteral("DBMemo3"))->setPlainText(QStringLiteral("насосы сетевые"));
        // The picture is of page 2, where the networks begin.
        p = Print(f, QStringLiteral("PrintBtn"), QStringLiteral("print-source-networks.png"), 2);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(fKotel.get());
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(p.Caption, QStringLiteral("Предварительный просмотр печати - Источник"));
    EXPECT_TRUE(p.Has(QStringLiteral("К-1")));
    // The line continues after the summer value, so only its beginning is compared.
    EXPECT_TRUE(p.After(QStringLiteral("Расчетный расход в сети (т/ч):")).startsWith(QStringLiteral("Летний: 120")))
        << S(p.Text);
    EXPECT_TRUE(p.Has(QStringLiteral("Котлы и хозяйство")));
    // The networks' heading begins a page after the fuel facilities.
    const int gas = p.Text.indexOf(QStringLiteral("Сбросной клапан:"));
    const int heading = p.Text.indexOf(QStringLiteral("Характеристики по сетям"));
    // pdftotext ends a page with a form feed. The last one before the heading has to lie behind
    // the fuel facilities, which puts a page break between the two. Without any break the search
    // gives -1 and the check fails.
    EXPECT_TRUE(gas > 0 && p.Text.lastIndexOf(QLatin1Char('\f'), heading) > gas) << gas << " " << heading;
    EXPECT_EQ(p.Count(QStringLiteral("Коммуникационная сеть:")), 3);
    // Starting from the heading and stepping one past each hit walks from block to block. Since
    // the cases are compared in turn, this also checks the order of the networks.
    int at = heading;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        at = p.Text.indexOf(QStringLiteral("Коммуникационная сеть:"), at + 1);
        // Fatal, because after a failed search the position would be -1 and the values below would
        // be read from the wrong place.
        ASSERT_GT(at, heading);
        EXPECT_EQ(p.After(QStringLiteral("Коммуникационная сеть:"), at), QString::fromUtf8(c.Caption));
        EXPECT_EQ(p.After(QStringLiteral("Тип сетей:"), at), QStringLiteral("Магистральная"));
        EXPECT_EQ(p.After(QStringLiteral("Напор в подающей (м) :"), at), QStringLiteral("65"));
        EXPECT_EQ(p.After(QStringLiteral("Напор в обратной (м):"), at), kNo);
        EXPECT_EQ(p.After(QStringLiteral("Фиксированный расход (т/ч):"), at), QString::fromUtf8(c.Flow));
        EXPECT_EQ(p.After(QStringLiteral("Темп. график:"), at), QString::fromUtf8(c.Schedule));
    }
    // Searched from the last network block, so the memos have to follow all the networks.
    const int memo = p.Text.indexOf(QStringLiteral("Система циркуляции"), at);
    EXPECT_GT(memo, at);
    EXPECT_GT(p.Text.indexOf(QStringLiteral("насосы сетевые"), memo), memo);
    EXPECT_GT(p.Text.indexOf(QStringLiteral("Система подогрева"), memo), memo);
    EXPECT_EQ(Regimes(), before);
}

// The pump group window's "Печать" previews its values and its chart as the window draws it.
TEST_F(SourcePrintTest, ThePumpGroupPrintsItsValuesAndItsChart)
{
    // The values return on paper in readable form: a count of 2 prints as "2", the scheme 0 as
    // "ПАР" and the brand text unchanged. The update covers every regime of this boiler house.
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (%2, 'Отопление', 0); "
                       "UPDATE istok_networks SET RashodP = 300, NaporP = 65, NaporO = 20 WHERE IdIstok = %1; "
                       "INSERT INTO istok_pumps (IdIstok, IdNetwork, Kol, Nominal, Napor, Sopr, Schem, Marki) "
                       "VALUES (%1, %2, 2, 200, 60, 0.0005, 0, 'СЭ-500-70')")
            .arg(fKotel->Id())
            .arg(passport_test::kNetwork)));
    TPrinted p;
    // The result tells whether the dialog was the pump group window, so other dialogs are
    // declined. Unlike the passport handlers, this one does not close the window itself.
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TIstNasosForm*>(&d);
        if (!w)
            return false;
        p = Print(*w, QStringLiteral("PrintBtn"), QStringLiteral("print-pump-group.png"));
        return true;
    };
    OnForm = [&](TPassportForm& f) {
        // The row is picked by the network id kept in the item's data, not by its caption. It has
        // to be current before the button is clicked, because the pump group opened belongs to the
        // selected network.
        auto* list = f.findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == passport_test::kNetwork)
                list->setCurrentRow(i);
        // The window opens within this click, so the handler above has already filled the print
        // when Escape closes the passport.
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Насосн. группа"))));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(fKotel.get());
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(p.Caption, QStringLiteral("Предварительный просмотр печати - Насосная группа"));
    EXPECT_TRUE(p.Has(QStringLiteral("Паспортные данные")));
    EXPECT_TRUE(p.Has(QStringLiteral("К-1")));
    EXPECT_EQ(p.After(QStringLiteral("Сеть:")), QStringLiteral("Отопление"));
    EXPECT_EQ(p.After(QStringLiteral("Количество:")), QStringLiteral("2"));
    EXPECT_EQ(p.After(QStringLiteral("Схема включения:")), QStringLiteral("ПАР"));
    EXPECT_EQ(p.After(QStringLiteral("Марки насосов:")), QStringLiteral("СЭ-500-70"));
    // The chart: its title and axes on paper, its curves drawn below the values.
    EXPECT_TRUE(p.Has(QStringLiteral("Характеристика группы насосов"))) << S(p.Text);
    EXPECT_TRUE(p.Has(QStringLiteral("Расход, т/ч"))) << S(p.Text);
    // The picture that Print saved of the first page. The curves are drawn and leave no text in
    // the PDF, so they have to be looked for as pixels.
    const QImage page(ArtefactsDir() + QStringLiteral("/print-pump-group.png"));
    ASSERT_FALSE(page.isNull());
    int ink = 0;
    // The band from 30 to 60 percent of the page height, with every second pixel in both
    // directions. That is a quarter of its pixels, so the 500 dark samples required stand for
    // roughly 2000 dark pixels.
    for (int y = page.height() * 3 / 10; y < page.height() * 6 / 10; y += 2)
        for (int x = 0; x < page.width(); x += 2)
            ink += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
    EXPECT_GT(ink, 500);
}

// ------------------------------------------------------------------ the element passports

class ElementPrintsTest : public TPassportServerTest
{
protected:
    // Prints the passports of network elements, both by kind and for a given object. Editing
    // rights are granted on the server and then loaded into the client, since the tests type into
    // the forms and tick their boxes before printing.
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        fPrint = std::make_unique<TServiceRegistration<IPassportPrint>>(&PassportPrintService());
        fServer.AllowEditing(passport_test::kRole);
        LoadAccessRules();
    }
    void TearDown() override
    {
        fPrint.reset();
        TPassportServerTest::TearDown();
    }
    // The passport of the kind opened, prepared, printed by its print button.
    TPrinted PrintOf(const QString& key, const std::function<void(TPassportForm&)>& prepare = {})
    {
        // The kind has to be chosen first: the object that is made and the print button's name in
        // PrintObject both come from the kind in use.
        Use(key);
        return PrintObject(Object(), prepare);
    }
    // The passport of the object (of the kind in use) opened, prepared, printed.
    TPrinted PrintObject(TSchemObject* object, const std::function<void(TPassportForm&)>& prepare = {})
    {
        TPrinted printed;
        OnForm = [&](TPassportForm& f) {
            // Changes made here are not saved before the print, so what they alter can reach the
            // paper only through the form's controls.
            if (prepare)
                prepare(f);
            printed = Print(f, Decl().PrintName);
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(object);
        return printed;
    }
    // Ticks or clears a check box as the user does.
    static void Tick(TPassportForm& f, const QString& name, bool on)
    {
        // The box must be enabled, as a user could not change it otherwise. It is clicked only
        // when its state differs, because a click toggles and would undo a state that is already
        // right.
        QCheckBox* c = f.CheckBox(name);
        ASSERT_TRUE(c && c->isEnabled()) << S(name);
        if (c->isChecked() != on)
            c->click();
    }

private:
    std::unique_ptr<TServiceRegistration<IPassportPrint>> fPrint;
};

// Each element passport prints under its caption with its fixed name line and its values.
TEST_F(ElementPrintsTest, EveryElementPassportPrintsItsValues)
{
    const struct
    {
        const char* Key;
        const char* Caption;
        const char* NameLine;
        const char* Item;
        const char* Value;
    } cases[] = {
        {"TShaibaDatForm", "Предварительный просмотр - Паспортные данные магистральной шайбы", "Магистральная шайба",
            "Наименование:", "Ш-1"},
        {"TPeremDatForm", "Предварительный просмотр - Паспортные данные Перемычки", "ПЕРЕМЫЧКА", "Регулятор:", "НЕТ"},
        {"TPNSDatForm", "Предварительный просмотр - Паспортные данные ПНС", "ПНС",
            "Изменение приходящего напора, м:", "---"},
        {"TSchetDatForm", "Предварительный просмотр печати паспорта", "Тепловой счетчик", "Агрегатное состояние", ""},
        {"TRegulDatForm", "Печать паспорта - Регулятор", "Паспортные данные на регулятор:", "Марка:", ""},
        {"TRegulHydroDatForm", "Паспорт - регулятор", "Паспортные данные на регулятор:", "Марка:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        const TPrinted p = PrintOf(QString::fromLatin1(c.Key));
        EXPECT_EQ(p.Caption, QString::fromUtf8(c.Caption));
        EXPECT_TRUE(p.Has(QString::fromUtf8(c.NameLine)));
        EXPECT_EQ(p.After(QString::fromUtf8(c.Item)), QString::fromUtf8(c.Value));
        EXPECT_TRUE(p.Has(QStringLiteral("Распечатано:")));
    }
}

// Each element passport's print reads the controls it names: a distinct value typed into each of
// its edits prints after that item's caption, or at least somewhere on the paper.
TEST_F(ElementPrintsTest, EveryPrintedEditShowsWhatWasTypedAfterItsCaption)
{
    // Filled by the hook during a print with each item's caption and the name of the control it
    // reads, which links a typed edit to its place on paper.
    QList<QPair<QString, QString>> items;
    // Puts the previous hook back however the test ends. It is declared after the list the hook
    // writes to and so is destroyed before it, which means the hook cannot outlive that list.
    struct TRestore
    {
        TPrintItemHook Previous;
        ~TRestore() { SetPrintItemHook(Previous); }
    } restore {SetPrintItemHook([&](const QString& caption, const QString& control) {
        items.append({caption, control});
    })};
    for (const char* key :
        {"TShaibaDatForm", "TPeremDatForm", "TPNSDatForm", "TSchetDatForm", "TRegulDatForm", "TRegulHydroDatForm"}) {
        SCOPED_TRACE(key);
        QHash<QString, QString> typed;
        // The hook keeps adding to the list, so the items of the previous kind have to go before
        // the next print.
        items.clear();
        const TPrinted p = PrintOf(QString::fromLatin1(key), [&](TPassportForm& f) {
            int n = 0;
            for (QLineEdit* e : f.findChildren<QLineEdit*>()) {
                // Left out are edits a user could not type into (hidden, disabled or read-only),
                // those without a name to match, and the inner edit of a combo box, whose parent
                // is the box.
                if (e->objectName().isEmpty() || !e->isVisibleTo(&f) || !e->isEnabled() || e->isReadOnly() ||
                    qobject_cast<QComboBox*>(e->parentWidget()))
                    continue;
                // Numbers from 7101 upwards, one for each edit, so a value found on paper points
                // to a single control. They are plain digits, which numeric edits can take too.
                const QString value = QString::number(7101 + n++);
                e->setFocus();
                // With the old text selected, the typing replaces it and does not add to it.
                e->selectAll();
                QTest::keyClicks(e, value);
                // An edit that limits its input may keep something else. One that holds three
                // characters would show "710" and is not expected on paper.
                if (e->text() == value)
                    typed.insert(e->objectName(), value);
            }
        });
        int checked = 0;
        for (const auto& [caption, control] : std::as_const(items)) {
            if (!typed.contains(control))
                continue;
            ++checked;
            // With no caption, or with one that occurs several times, the right line cannot be
            // told, so the value only has to be somewhere in the text. A caption that occurs once
            // has to be followed by exactly the typed value.
            if (caption.isEmpty() || p.Count(caption) != 1)
                EXPECT_TRUE(p.Has(typed.value(control))) << S(control);
            else
                EXPECT_EQ(p.After(caption), typed.value(control)) << S(caption) << " " << S(control);
        }
        // Guards each kind against passing without a single comparison, for instance when no
        // control name matches.
        EXPECT_GT(checked, 0) << "no typed edit printed";
    }
}

// The jumper without its regulator prints "НЕТ" twice; its memo of 300 lines prints every line,
// over as many pages as it takes.
TEST_F(ElementPrintsTest, AJumpersLongMemoPrintsEveryLine)
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("строка %1").arg(i);
    const TPrinted p = PrintOf(QStringLiteral("TPeremDatForm"), [&](TPassportForm& f) {
        f.findChild<QPlainTextEdit*>(QStringLiteral("DopInfoMemo"))->setPlainText(lines.join(QLatin1Char('\n')));
    });
    EXPECT_EQ(p.After(QStringLiteral("Регулятор:")), QStringLiteral("НЕТ"));
    EXPECT_EQ(p.After(QStringLiteral("Расход, т/ч:")), QStringLiteral("НЕТ"));
    // Makes sure that the memo really crosses page breaks, where lines could be lost.
    EXPECT_GT(p.Pages, 3);
    int at = 0;
    for (const QString& l : lines) {
        // The line break is part of the search, so "строка 1" does not match the start of "строка
        // 10". Each search begins at the previous hit, which checks the order as well, and a
        // missing line gives -1 and stops the test.
        const int next = p.Text.indexOf(l + QLatin1Char('\n'), at);
        ASSERT_GE(next, at) << S(l);
        at = next;
    }
}

// The chamber prints its fittings as the server lists them for print, a line per installed side,
// and creates no fitting record; a chamber without fittings prints the column headers and no
// line before its memo.
TEST_F(ElementPrintsTest, AChamberPrintsItsFittingsAndCreatesNone)
{
    Use(QStringLiteral("TTkDatForm"));
    SetAllRules(2);
    // One chamber stays without fittings for the first print. It later serves as the other end of
    // the section that enters the second chamber.
    TSchemObject* empty = Object();
    TSchemObject* chamber = Object();
    // The number of fitting records, read as a row of text and therefore compared with lists
    // holding "0" or "1".
    const auto records = [&] { return fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM tk_fittings")); };
    const QStringList none = {QStringLiteral("0")};

    const TPrinted bare = PrintObject(empty, [](TPassportForm& f) {
        f.findChild<QPlainTextEdit*>(QStringLiteral("DopInfoMemo"))->setPlainText(QStringLiteral("люк заварен"));
    });
    EXPECT_EQ(bare.Caption, QStringLiteral("Паспорт - Тепловая камера"));
    EXPECT_TRUE(bare.Has(QStringLiteral("ТК-1")));
    // Between the column headers (wrapped over lines) and the memo nothing else prints.
    const int header = int(bare.Text.indexOf(QStringLiteral("Тип арматуры")));
    const int memo = int(bare.Text.indexOf(QStringLiteral("Дополнительная информация")));
    ASSERT_GE(header, 0) << S(bare.Text);
    ASSERT_GT(memo, header);
    // Everything from the first column header to the memo's heading. The pieces of the headers are
    // removed one by one because they are wrapped over several lines, and only blanks may remain.
    // A printed fitting line would be left over.
    QString between = bare.Text.mid(header, memo - header);
    for (const QString& h : {QStringLiteral("Объект"), QStringLiteral("Тип арматуры"), QStringLiteral("Диам."),
             QStringLiteral("усл."), QStringLiteral("вн."), QStringLiteral("(мм)"), QStringLiteral("Привод"),
             QStringLiteral("Факт."), QStringLiteral("присоед.")})
        between.remove(h);
    EXPECT_TRUE(between.simplified().isEmpty()) << S(between);
    // The heading stands alone on its line and the memo's text begins below it, so the typed words
    // are searched for from the heading onwards.
    EXPECT_EQ(bare.After(QStringLiteral("Дополнительная информация")), QString());
    EXPECT_TRUE(bare.Text.mid(memo).contains(QStringLiteral("люк заварен")));
    // Opening and printing a chamber without fittings must not have added an empty record for it.
    EXPECT_EQ(records(), none);

    // A fitting on a section entering the chamber: a branded supply valve, a return valve
    // without a brand on an unknown connection.
    const int section = NewRow(2, [&](TClientDataSet& ds) {
        // The section runs between the two chambers, and its id links the section's diameters to
        // the fitting stored below.
        ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(chamber->Id());
        ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(empty->Id());
        ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(passport_test::kNetwork);
    });
    // Each printed line joins several tables. The supply side takes its name and the 200 from the
    // fitting, the 207 from the section's own diameters, and "Клиновая" and "ручной" from the
    // brand 41. The return side has brand 0, so no brand name stands between "З-7 (обр.)" and its
    // two diameters of 150.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO directories (Kind, Id, Cap) VALUES ('Armatura', 41, 'Клиновая'); "
        "INSERT INTO directory_values (Kind, Id, Field, Value) VALUES ('Armatura', 41, 'Privod', 'ручной'); "
        "INSERT OR IGNORE INTO section_params (IdSection) VALUES (%1); "
        "UPDATE section_params SET DiamV_P = 207, DiamV_O = 150 WHERE IdSection = %1; "
        "INSERT INTO tk_fittings (Id, IdTKam, IdUch, Cap, Pod, Obr, DiamP, DiamO, PrisoedP, PrisoedO, MarkaP, MarkaO) "
        "VALUES (1, %2, %1, 'З-7', 1, 1, 200, 150, 1, 7, 41, 0)")
                                .arg(section)
                                .arg(chamber->Id())));
    const QStringList one = {QStringLiteral("1")};
    ASSERT_EQ(records(), one);
    const TPrinted fitted = PrintObject(chamber);
    const struct
    {
        const char* Object;
        const char* Line;
    } lines[] = {{"З-7 (под.)", "З-7 (под.) Клиновая 200 207 ручной фланц."}, {"З-7 (обр.)", "З-7 (обр.) 150 150 Нет"}};
    for (const auto& l : lines)
        EXPECT_EQ(fitted.Line(QString::fromUtf8(l.Object)), QString::fromUtf8(l.Line)) << S(fitted.Text);
    EXPECT_LT(fitted.Text.indexOf(QStringLiteral("(под.)")), fitted.Text.indexOf(QStringLiteral("(обр.)")));
    EXPECT_EQ(records(), one);
    // The count alone would miss a change in place, so the record's name, sides and brand are
    // compared as well.
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Cap, Pod, Obr, MarkaP FROM tk_fittings")),
        QStringList {QStringLiteral("З-7|1|1|41")});
}

// The valve prints a side only where a valve is installed; the return side follows whatever
// printed before it; a side without a brand prints "Нет" for the brand's five items.
TEST_F(ElementPrintsTest, AValvePrintsTheSidesItsValvesAreInstalledOn)
{
    // A brand with a material but no other values. Choosing it has to bring both its name and
    // "сталь" to the paper.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "INSERT INTO directories (Kind, Id, Cap) VALUES ('Armatura', 42, 'Шиберная'); "
        "INSERT INTO directory_values (Kind, Id, Field, Value) VALUES ('Armatura', 42, 'Material', 'сталь')")));
    const struct
    {
        const char* Key;
        bool Supply, Return, Brand;
        const char* Caption;
        const char* Headings; // the side headings in printed order
        const char* Marka; // after "Марка:" on the first side printed
        const char* Material;
    } cases[] = {
        {"TZadDatForm", false, true, false, "Паспорт - Запорная арматура", "На обратной", "Нет", "Нет"},
        {"TZadDatForm", true, true, true, "Паспорт - Запорная арматура", "На подающей|На обратной", "Шиберная",
            "сталь"},
        {"TZadDatForm", false, false, false, "Паспорт - Запорная арматура", "", "<none>", "<none>"},
        {"TZadHydroDatForm", true, false, false, "Паспорт - Задвижка", "", "Нет", "Нет"},
        {"TZadHydroDatForm", false, false, true, "Паспорт - Задвижка", "", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + (c.Supply ? " supply" : "") + (c.Return ? " return" : ""));
        // Only the heat-network valve has a return box and a second brand list, so the controls
        // and the expected number of sides depend on this.
        const bool heat = QString::fromLatin1(c.Key) == QLatin1String("TZadDatForm");
        Use(QString::fromLatin1(c.Key));
        SetAllRules(2);
        const TPrinted p = PrintObject(Object(), [&](TPassportForm& f) {
            Tick(f, QStringLiteral("PodCheck"), c.Supply);
            if (heat)
                Tick(f, QStringLiteral("ObrCBox"), c.Return);
            // -1 clears the choice and leaves the side without a brand. The lists are set even for
            // a side that is not installed, which shows that a chosen brand alone does not make a
            // side print.
            for (const QString& list : heat ? QStringList {QStringLiteral("MarkaPCBox"), QStringLiteral("MarkaOCBox")}
                                            : QStringList {QStringLiteral("MarkaPCBox")})
                Choose(f, list, c.Brand ? f.Combo(list)->findText(QStringLiteral("Шиберная")) : -1);
        });
        EXPECT_EQ(p.Caption, QString::fromUtf8(c.Caption));
        EXPECT_EQ(p.After(QStringLiteral("Тип задвижки:")), QStringLiteral("Не информационная"));
        // The headings found are sorted by their place on paper and then joined, so one comparison
        // covers which of them were printed and in what order.
        QStringList headings;
        for (const QString& h : {QStringLiteral("На подающей"), QStringLiteral("На обратной")})
            if (p.Has(h))
                headings << h;
        std::sort(headings.begin(), headings.end(),
            [&](const QString& a, const QString& b) { return p.Text.indexOf(a) < p.Text.indexOf(b); });
        EXPECT_EQ(headings.join(QLatin1Char('|')), QString::fromUtf8(c.Headings));
        // With both sides installed this is 2 for the heat-network valve and at most 1 for the
        // water valve. The state and the last repair date have to occur once for each printed
        // side.
        const int sides = (c.Supply ? 1 : 0) + (heat && c.Return ? 1 : 0);
        EXPECT_EQ(p.Count(QStringLiteral("Состяние:")), sides);
        EXPECT_EQ(p.Count(QStringLiteral("Дата последнего ремонта:")), sides);
        EXPECT_EQ(p.After(QStringLiteral("Марка:")), QString::fromUtf8(c.Marka));
        EXPECT_EQ(p.After(QStringLiteral("Материал:")), QString::fromUtf8(c.Material));
        // The brand's items can be checked only when a side was printed and no brand chosen.
        // Without a side there is no caption to read after.
        if (sides > 0 && !c.Brand)
            for (const char* item : {"Обозначение по ГОСТ:", "Сопротивление:"})
                EXPECT_EQ(p.After(QString::fromUtf8(item)), kNo) << item;
        // The return side that prints alone follows the title's general data directly.
        if (!c.Supply && c.Return && heat) {
            // Blank lines are skipped, so entry 0 is the valve type line and entry 1 the next
            // printed line. That has to be the return heading, with no gap left for the missing
            // supply side.
            const int at = int(p.Text.indexOf(QStringLiteral("Тип задвижки:")));
            const QStringList next = p.Text.mid(at).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_GE(next.size(), 2);
            EXPECT_EQ(next[1].simplified(), QStringLiteral("На обратной"));
        }
    }
}

// ------------------------------------------------------------------ the real program

class PassportPrintDemoTest : public TDemoClientTest
{
protected:
    // The object's information opens its passport, which is prepared and printed by its print
    // button; the first page saved as the picture.
    TPrinted PrintFromInfo(TSchemObject* o, const QString& png, const std::function<void(TPassportForm&)>& prepare = {})
    {
        TPrinted printed;
        // Called for the modal dialogs that come up, so anything that is not a passport is passed
        // over.
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form)
                return;
            if (prepare)
                prepare(*form);
            printed = Print(*form, QStringLiteral("PrintBtn"), png);
            QTest::keyClick(form, Qt::Key_Escape);
        };
        // The information click belongs to a separate interface, reached by a cast across the
        // object's bases. A failed cast is reported and then skipped, since this method still has
        // to return a result.
        auto* info = dynamic_cast<IObjInfo*>(o);
        EXPECT_TRUE(info);
        if (info)
            info->GetInfo();
        // The handler refers to locals of this call and must not remain for a dialog that opens
        // later.
        fClient.Boxes.OnModal = nullptr;
        return printed;
    }
};

// The real program: an information click on a demo consumer opens its passport, whose print
// button shows the consumer's print in the preview above the passport.
TEST_F(PassportPrintDemoTest, TheDemoConsumerPrintsFromItsPassport)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = DemoHouseInView(f);
    ASSERT_NE(o, nullptr);
    TPrinted printed;
    QString address;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        // Read from the form before it closes, so the paper is compared with what the user saw.
        address = form->Edit(QStringLiteral("AddressEdit"))->text();
        printed = Print(*form, QStringLiteral("PrintSB"));
        QTest::keyClick(form, Qt::Key_Escape);
    };
    // The click goes to the middle of the house's rectangle, converted from scheme to window
    // coordinates. This covers the way from the mouse to the passport, which the tests that call
    // GetInfo directly leave out.
    const TIntRect r = o->GetRect();
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier,
        SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint());
    fClient.Boxes.OnModal = nullptr;
    EXPECT_TRUE(printed.Has(QStringLiteral("Паспортные данные на потребителя")));
    EXPECT_TRUE(printed.Has(QStringLiteral("Зависимая система отопления")));
    // Only the part before the first comma is compared, so an address that the print extends or
    // wraps further on still matches.
    EXPECT_TRUE(printed.Text.contains(address.section(QLatin1Char(','), 0, 0))) << S(address);
}

// The heat-network pipe of the demo town prints its passport as shown, the valve states of its
// two lines in the grid.
TEST_F(PassportPrintDemoTest, TheDemoPipePrintsFromItsPassport)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    // The network is selected by its id in the box's data and the change handler is called
    // explicitly. The search below compares with the active network, so this has to come first.
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    TSchemObject* o = nullptr;
    for (int i = 0; i < SchemArrayLength(obTruba) && !o; ++i) {
        TSchemObject* p = SchemArrayObjectAt(obTruba, i);
        // The first pipe that is stored, lies in the current contour and belongs to the active
        // network. Empty slots of the array are passed over.
        if (p && p->Id() > 0 && p->IdKontur() == ActiveKontur.Id && p->IdNetwork() == ActiveNetwork.Id)
            o = p;
    }
    ASSERT_NE(o, nullptr);
    QString supply, ret;
    const TPrinted printed = PrintFromInfo(o, QStringLiteral("print-pipe.png"), [&](TPassportForm& form) {
        // The two lines get different states, so a print that swapped them would fail. The texts
        // are read from the boxes, which keeps the test free of their wording.
        form.Combo(QStringLiteral("CBox1"))->setCurrentIndex(0);
        form.Combo(QStringLiteral("CBox2"))->setCurrentIndex(1);
        supply = form.Combo(QStringLiteral("CBox1"))->currentText();
        ret = form.Combo(QStringLiteral("CBox2"))->currentText();
    });
    EXPECT_EQ(printed.Caption, QStringLiteral("Предварительный просмотр печати - паспорта трубопровода"));
    EXPECT_TRUE(printed.Has(QStringLiteral("Трубопровод")));
    EXPECT_TRUE(printed.Line(QStringLiteral("Под.")).endsWith(supply)) << S(printed.Line(QStringLiteral("Под.")));
    EXPECT_TRUE(printed.Line(QStringLiteral("Обр.")).endsWith(ret)) << S(printed.Line(QStringLiteral("Обр.")));
    EXPECT_TRUE(printed.Has(QStringLiteral("Тепловые потери")));
}

// The real program: a demo chamber with fittings prints them from its passport's print button,
// and the print leaves the town's fitting records as they were.
TEST_F(PassportPrintDemoTest, TheDemoChamberPrintsItsFittings)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    TSchemObject* chamber = nullptr;
    QStringList fittings;
    for (int i = 0; i < SchemArrayLength(obTKam) && !chamber; ++i) {
        TSchemObject* o = SchemArrayObjectAt(obTKam, i);
        // Only stored chambers of the current contour are considered, and the loop ends at the
        // first one that has fittings to print.
        if (!o || o->Id() <= 0 || o->IdKontur() != ActiveKontur.Id)
            continue;
        // A fitting counts only if it has a supply or a return side, since one without either has
        // no line on paper. When the loop ends, the list holds the names belonging to the chosen
        // chamber.
        fittings = fServer.SqlRows(
            QStringLiteral("SELECT Cap FROM tk_fittings WHERE IdTKam = %1 AND (Pod <> 0 OR Obr <> 0) ORDER BY Id")
                .arg(o->Id()));
        if (!fittings.isEmpty())
            chamber = o;
    }
    ASSERT_NE(chamber, nullptr);
    const QString all = QStringLiteral("SELECT Id, IdTKam, Cap FROM tk_fittings ORDER BY Id");
    // All fittings of the town, not just this chamber's, so a record created or renamed elsewhere
    // would show too.
    const QStringList before = fServer.SqlRows(all);
    const TPrinted printed = PrintFromInfo(chamber, QStringLiteral("print-chamber.png"));
    EXPECT_EQ(printed.Caption, QStringLiteral("Паспорт - Тепловая камера"));
    EXPECT_TRUE(printed.Has(QStringLiteral("Тип арматуры")));
    // A fitting may be installed on one side only, so either of its two lines is enough.
    for (const QString& cap : fittings)
        EXPECT_TRUE(printed.Has(cap + QStringLiteral(" (под.)")) || printed.Has(cap + QStringLiteral(" (обр.)")))
            << S(cap) << S(printed.Text);
    EXPECT_EQ(fServer.SqlRows(all), before);
}

// The real program: the demo's boiler house prints its passport with its networks from its
// passport's print button, and its pump group window prints its chart from "Печать".
TEST_F(PassportPrintDemoTest, TheDemoBoilerHousePrintsItsPassportAndItsPumpGroup)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    TSchemObject* o = nullptr;
    for (int i = 0; i < SchemArrayLength(obKotel) && !o; ++i) {
        TSchemObject* k = SchemArrayObjectAt(obKotel, i);
        // Unlike the pipe, the boiler house is not matched against the active network. The network
        // matters later, when its row is selected in the passport's list.
        if (k && k->Id() > 0 && k->IdKontur() == ActiveKontur.Id)
            o = k;
    }
    ASSERT_NE(o, nullptr);
    TPrinted source, pumps;
    QString name;
    // One handler serves both windows, and it is entered a second time while it is still busy with
    // the passport, because the pump group window opens within the click made below.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* w = qobject_cast<TIstNasosForm*>(&d)) {
            pumps = Print(*w, QStringLiteral("PrintBtn"), QStringLiteral("print-demo-pump-group.png"));
            // Closes the pump group window, so that the click in the passport can return and the
            // passport can be closed in its turn.
            ui_test::Click(ui_test::FindButton(w, QStringLiteral("Отмена")));
            return;
        }
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        // The name is taken from the form, and both prints are later searched for it, which ties
        // the pump group's paper to the same boiler house.
        name = form->NameEdit()->text();
        source = Print(*form, QStringLiteral("PrintBtn"), QStringLiteral("print-demo-source.png"));
        auto* list = form->findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        // The row of network 1 has to be current before the pump group button is clicked. A
        // missing list ends the loop at once.
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == 1)
                list->setCurrentRow(i);
        ui_test::Click(ui_test::FindButton(form, QStringLiteral("Насосн. группа")));
        QTest::keyClick(form, Qt::Key_Escape);
    };
    auto* info = dynamic_cast<IObjInfo*>(o);
    ASSERT_TRUE(info);
    info->GetInfo();
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(name, QStringLiteral("Котельная №1"));
    EXPECT_EQ(source.Caption, QStringLiteral("Предварительный просмотр печати - Источник"));
    EXPECT_TRUE(source.Has(name));
    // At least two pages, because the networks start on a page of their own after the passport.
    EXPECT_GE(source.Pages, 2);
    EXPECT_GE(source.Count(QStringLiteral("Коммуникационная сеть:")), 1);
    EXPECT_EQ(pumps.Caption, QStringLiteral("Предварительный просмотр печати - Насосная группа"));
    EXPECT_TRUE(pumps.Has(name));
    EXPECT_TRUE(pumps.Has(QStringLiteral("Характеристика группы насосов")));
}

// The real program: in the all-networks view a demo house's passport prints its general data.
TEST_F(PassportPrintDemoTest, TheDemoBuildingPrintsFromItsAllNetworksPassport)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = AllNetworksHouse(f);
    ASSERT_NE(o, nullptr);
    TPrinted printed;
    QString opened, address;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        // Kept to prove that the all-networks view opened its own passport. The heating passport
        // has a print button of the same name and would print under the same caption.
        opened = form->objectName();
        address = form->Edit(QStringLiteral("AddressEdit"))->text();
        printed = Print(*form, QStringLiteral("PrintSB"), QStringLiteral("print-demo-building.png"));
        QTest::keyClick(form, Qt::Key_Escape);
    };
    auto* info = dynamic_cast<IObjInfo*>(o);
    ASSERT_TRUE(info);
    info->GetInfo();
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "TPotrGlobalForm");
    EXPECT_EQ(printed.Caption, QStringLiteral("Предварительный просмотр печати паспорта"));
    EXPECT_TRUE(printed.Has(QStringLiteral("Паспортные данные на потребителя")));
    EXPECT_FALSE(address.isEmpty());
    // The whole address is compared here. It is simplified first because After also collapses runs
    // of blanks.
    EXPECT_EQ(printed.After(QStringLiteral("Адрес:")), address.simplified());
}
