// The heat-network consumer passport against the stand-in server: opened from the consumer on
// the scheme as the user does, typed into, written, reopened; its address and building page,
// its tenants through their record dialog, its heat-use systems panel and the refusals of the
// server, each reported where the passport reports it.

#include "CaptionFit.h"
#include "PotrFixture.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRegion>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

using PotrPassportTest = TPotrServerTest;

// The main path: the passport opens on the consumer's rows with its address and building,
// takes what the user types on the input and building pages, writes it on Ctrl+Enter and shows
// it again when reopened.
TEST_F(PotrPassportTest, TypedValuesAreWrittenAndShownAgain)
{
    int result = -1;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.Edit(QStringLiteral("AddressEdit"))->text(),
            MakeAddressCaption(QStringLiteral("Садовая"), QStringLiteral("12"), QStringLiteral("2"), {}, {}));
        EXPECT_TRUE(f.PageShown(kBuildingPage));
        EXPECT_TRUE(f.PageShown(kTenantsPage));
        EXPECT_FALSE(f.PageShown(kReadingsPage));
        EXPECT_TRUE(ui_test::TypeInto(W(f, "VvodEdit"), QStringLiteral("В-17")));
        EXPECT_TRUE(ui_test::TypeInto(W(f, "EtagiDBEdit"), QStringLiteral("9")));
        Page(f, kBuildingPage);
        EXPECT_TRUE(ui_test::TypeInto(W(f, "YearEdit"), QStringLiteral("1974")));
        Choose(f, QStringLiteral("NaznCBox"), f.Combo(QStringLiteral("NaznCBox"))->findText(QStringLiteral("Школа")));
        auto* kadastr = f.Combo(QStringLiteral("KadastrCBox"));
        EXPECT_EQ(kadastr->itemText(0), QStringLiteral("Нет"));
        EXPECT_EQ(kadastr->currentIndex(), 0);
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("potr-building.png"));
        Ok(f);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(Row(QStringLiteral("SELECT VvodNumber, Etazh, IdAddress FROM scheme_rows WHERE Id = %1").arg(kConsumer)),
        QStringLiteral("В-17|9|%1").arg(fAddress));
    EXPECT_EQ(
        Row(QStringLiteral("SELECT b.God, d.Cap FROM buildings b JOIN directories d ON d.Kind = 'Nazn' AND d.Id = "
                           "b.Nazn WHERE b.IdAddr = %1")
                .arg(fAddress)),
        QStringLiteral("1974|Школа"));

    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.Edit(QStringLiteral("VvodEdit"))->text(), QStringLiteral("В-17"));
        EXPECT_EQ(f.Edit(QStringLiteral("YearEdit"))->text(), QStringLiteral("1974"));
        EXPECT_EQ(f.Combo(QStringLiteral("NaznCBox"))->currentText(), QStringLiteral("Школа"));
        QTest::keyClick(&f, Qt::Key_Escape);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrCancel);
}

// The passport opens at the size its pages ask for (the screen has room for it), not cut to a
// part of the screen; a size and place the user gives it are where the next one opens.
TEST_F(PotrPassportTest, OpensAtTheSizeItsContentNeedsAndKeepsTheUsersSize)
{
    QSize opened, wanted, room;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        opened = f.size();
        wanted = f.sizeHint();
        room = f.screen()->availableGeometry().size();
        f.resize(opened + QSize(60, 20));
        f.move(f.pos() + QPoint(15, 10));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    ASSERT_TRUE(opened.isValid());
    EXPECT_EQ(opened, wanted.boundedTo(room)) << opened.width() << 'x' << opened.height();

    QSize again;
    QPoint placed, placedBefore;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        again = f.size();
        placed = f.pos();
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(again, opened + QSize(60, 20));
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        placedBefore = f.pos();
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(placedBefore, placed) << "the place of last time";
}

// The passport's window region is its whole rectangle (the triangle from its corner lies inside),
// and it follows the window when the user enlarges it.
TEST_F(PotrPassportTest, TheWindowRegionCoversTheWholeWindowAtEverySize)
{
    const struct
    {
        QSize Size;
        bool TipOutside; // the triangle's tip (100, 250) lies below a window shorter than 250
    } cases[] = {{{640, 480}, false}, {{1200, 900}, false}, {{300, 200}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size.width());
        const QRegion r = PotrFormRegion(c.Size);
        EXPECT_TRUE(r.contains(QRect(QPoint(0, 0), c.Size)));
        EXPECT_EQ(r.contains(QPoint(99, 248)), true);
        EXPECT_EQ(r.boundingRect() == QRect(QPoint(0, 0), c.Size), !c.TipOutside);
    }
    bool checked = false;
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.mask(), PotrFormRegion(f.size()));
        f.resize(f.width() + 200, f.height() + 150);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.mask().contains(QRect(QPoint(0, 0), f.size())));
        EXPECT_TRUE(f.mask().contains(QPoint(f.width() - 1, f.height() - 1)));
        checked = true;
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_TRUE(checked);
}

// Each refused write shows its own message; the next write is still made and the form closes
// with mrOk all the same.
TEST_F(PotrPassportTest, EachRefusedWriteIsReportedAndTheFormClosesWithOk)
{
    const struct
    {
        const char* Provider;
        QString Message;
    } cases[] = {{"dspPotrInfo", kInputRefused}, {"dspSchema", kSchemaRefused}, {"dspBuilding", kBuildingRefused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Provider);
        Boxes.clear();
        int result = -1;
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QString::fromLatin1(c.Provider), 1});
            EXPECT_TRUE(ui_test::TypeInto(W(f, "VvodEdit"), QStringLiteral("В-2")));
            EXPECT_TRUE(ui_test::TypeInto(W(f, "GeoDBEdit"), QStringLiteral("12")));
            Page(f, kBuildingPage);
            EXPECT_TRUE(ui_test::TypeInto(W(f, "DogNumberEdit"), QStringLiteral("Д-5")));
            Ok(f);
            result = f.result();
        };
        OpenPassport();
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Boxes, QStringList({c.Message}));
        const bool input = QLatin1String(c.Provider) != QLatin1String("dspPotrInfo");
        const bool scheme = QLatin1String(c.Provider) != QLatin1String("dspSchema");
        const bool building = QLatin1String(c.Provider) != QLatin1String("dspBuilding");
        EXPECT_EQ(Row(QStringLiteral("SELECT VvodNumber FROM scheme_rows WHERE Id = %1").arg(kConsumer)),
            input ? QStringLiteral("В-2") : QStringLiteral("В-1"));
        EXPECT_EQ(Row(QStringLiteral("SELECT Geo FROM scheme_rows WHERE Id = %1").arg(kConsumer)).toDouble(),
            scheme ? 12.0 : 0.0);
        EXPECT_EQ(Row(QStringLiteral("SELECT Dogovor FROM buildings WHERE IdAddr = %1").arg(fAddress)),
            building ? QStringLiteral("Д-5") : QString());
        // The next round starts from the stored state.
        fServer.Sql(QStringLiteral("UPDATE scheme_rows SET VvodNumber = 'В-1', Geo = 0 WHERE Id = %1; "
                                   "UPDATE buildings SET Dogovor = ''")
                        .arg(kConsumer));
    }
}

// Another user changes the consumer while its passport is open here. A field both change keeps
// the other user's value: the write of its data set is refused and reported as the passport
// reports a refused write (the form still closes with OK), while the other data set's write goes
// through; a field only the other user changed stands beside what is typed here.
TEST_F(PotrPassportTest, AFieldAnotherUserChangedMeanwhileIsNotWrittenOver)
{
    const struct
    {
        const char* what;
        const char* otherWrite; // the other user's change, while the passport is open
        QStringList boxes;
        const char* stored; // VvodNumber|Geo|Etazh afterwards
    } cases[] = {
        {"the same number", "Geo = 160", {kSchemaRefused}, "В-2|160.0|0"},
        {"the same text", "VvodNumber = 'В-5'", {kInputRefused}, "В-5|170.0|0"},
        {"another field", "Etazh = 12", {}, "В-2|170.0|12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes.clear();
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("UPDATE scheme_rows SET VvodNumber = 'В-1', Geo = 0, Etazh = 0 WHERE Id = %1")
                            .arg(kConsumer)));
        int result = -1;
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            EXPECT_TRUE(ui_test::TypeInto(W(f, "VvodEdit"), QStringLiteral("В-2")));
            EXPECT_TRUE(ui_test::TypeInto(W(f, "GeoDBEdit"), QStringLiteral("170")));
            ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET %1 WHERE Id = %2")
                                        .arg(QString::fromUtf8(c.otherWrite))
                                        .arg(kConsumer)));
            Ok(f);
            result = f.result();
        };
        OpenPassport();
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Boxes, c.boxes);
        EXPECT_EQ(Row(QStringLiteral("SELECT VvodNumber, Geo, Etazh FROM scheme_rows WHERE Id = %1").arg(kConsumer)),
            QString::fromUtf8(c.stored));
    }
}

// Where the building may not be changed (its rule at 1, a variant, a read-only session) its
// pages open all the same: the record reads in read-only controls, the tenants list is read and
// nothing on either page changes anything; at level 2 a double click edits a tenant. A building
// write that the server refuses (the rule taken away while the passport is open) is reported by
// the passport.
TEST_F(PotrPassportTest, TheBuildingPagesOpenReadOnlyWhereTheyMayNotBeChanged)
{
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO arendators (IdAddr, Cap) VALUES (%1, 'Аптека')").arg(fAddress)));
    const struct
    {
        const char* Name;
        int Rule;
        bool Base;
        bool ReadOnly;
    } cases[] = {{"rule at 1", 1, true, false}, {"variant", 2, false, false}, {"read-only session", 2, true, true},
        {"full", 2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool editable = c.Rule == 2 && c.Base && !c.ReadOnly;
        SetRule(QStringLiteral("Dat_Potr_DopInfo"), c.Rule);
        IsBaseObject = c.Base;
        ReadOnlyMode = c.ReadOnly;
        bool edited = false;
        On[QStringLiteral("TArendEditForm")] = [&](TPassportForm& d) {
            edited = true;
            QTest::keyClick(&d, Qt::Key_Escape);
        };
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            ASSERT_TRUE(ui_test::ClickTab(&f, kBuildingPage));
            for (const char* name : {"YearEdit", "ObemEdit", "DogNumberEdit"}) {
                QLineEdit* e = f.Edit(QString::fromLatin1(name));
                EXPECT_TRUE(e->isEnabled() && e->isVisible()) << name;
                EXPECT_EQ(e->isReadOnly(), !editable) << name;
                EXPECT_EQ(TPassportForm::IsGrey(e), !editable) << name;
            }
            for (const char* name : {"NaznCBox", "NaznBtn", "PrinCBox", "KadastrCBox"})
                EXPECT_EQ(W(f, name)->isEnabled(), editable) << name;
            ASSERT_TRUE(ui_test::ClickTab(&f, kTenantsPage));
            auto* grid = f.findChild<QTableWidget*>(QStringLiteral("ArendGrid"));
            ASSERT_TRUE(grid->isEnabled());
            ASSERT_EQ(grid->rowCount(), 1);
            EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Аптека"));
            for (const char* caption : {"Добавить", "Редактировать", "Удалить", "Печать"})
                EXPECT_EQ(ui_test::FindButton(&f, QString::fromUtf8(caption))->isEnabled(), editable) << caption;
            EXPECT_TRUE(ui_test::DoubleClickCell(grid, 0, 1));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        EXPECT_EQ(edited, editable);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    }
    IsBaseObject = true;
    ReadOnlyMode = false;

    SetRule(QStringLiteral("Dat_Potr_DopInfo"), 2);
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Page(f, kBuildingPage);
        EXPECT_TRUE(ui_test::TypeInto(W(f, "ObemEdit"), QStringLiteral("5400")));
        fServer.SetAccess(passport_test::kRole, QStringLiteral("Dat_Potr_DopInfo"), 1);
        Ok(f);
    };
    OpenPassport();
    EXPECT_EQ(Boxes, QStringList({kBuildingRefused}));
    EXPECT_EQ(Row(QStringLiteral("SELECT Obem FROM buildings WHERE IdAddr = %1").arg(fAddress)), QString());
}

// The address: cleared, OK writes -1 and no building row; picked (the picker is another
// window), its button says that the window is not there yet and the passport goes on.
TEST_F(PotrPassportTest, AClearedAddressWritesMinusOneAndNoBuilding)
{
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Page(f, kBuildingPage);
        EXPECT_TRUE(ui_test::TypeInto(W(f, "YearEdit"), QStringLiteral("1999")));
        EXPECT_TRUE(ui_test::Click(W(f, "AddressBtn")));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Это окно пока недоступно.")}));
        Boxes.clear();
        EXPECT_TRUE(ui_test::Click(W(f, "DelAddressSB")));
        EXPECT_EQ(f.Edit(QStringLiteral("AddressEdit"))->text(), QStringLiteral("Не указан"));
        EXPECT_FALSE(f.PageShown(kBuildingPage));
        EXPECT_FALSE(f.PageShown(kTenantsPage));
        Ok(f);
    };
    OpenPassport();
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(
        Row(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(kConsumer)), QStringLiteral("-1"));
    EXPECT_EQ(Row(QStringLiteral("SELECT COUNT(*) FROM buildings WHERE God <> ''")), QStringLiteral("0"));
}

// A consumer without an address shows "Не указан" and no building pages.
TEST_F(PotrPassportTest, WithoutAnAddressTheBuildingPagesAreHidden)
{
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.Edit(QStringLiteral("AddressEdit"))->text(), QStringLiteral("Не указан"));
        EXPECT_FALSE(f.PageShown(kBuildingPage));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport(kBare);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// The levels of the address line and of the systems group.
TEST_F(PotrPassportTest, TheAddressAndSystemsFollowTheirLevels)
{
    const struct
    {
        int Level;
        bool ButtonsOn, VvodReadOnly, SystemsOn;
    } cases[] = {{0, false, false, false}, {1, false, true, false}, {2, true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        SetRule(QStringLiteral("Dat_Potr_Caption"), c.Level);
        SetRule(QStringLiteral("Dat_Potr_Systems"), c.Level);
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            EXPECT_EQ(W(f, "AddressBtn")->isEnabled(), c.ButtonsOn);
            EXPECT_EQ(W(f, "DelAddressSB")->isEnabled(), c.ButtonsOn);
            EXPECT_EQ(TPassportForm::IsGrey(W(f, "AddressEdit")), c.Level < 2);
            EXPECT_EQ(W(f, "VvodEdit")->isEnabled(), c.Level > 0);
            EXPECT_EQ(f.Edit(QStringLiteral("VvodEdit"))->isReadOnly(), c.VvodReadOnly);
            EXPECT_EQ(W(f, "OtopCBox")->isEnabled(), c.SystemsOn);
            EXPECT_EQ(W(f, "GVSCBox")->isEnabled(), c.SystemsOn);
            EXPECT_EQ(W(f, "Label26")->isEnabled(), c.SystemsOn);
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
    }
}

// Tenants: added through the record dialog with the load in the user's unit, edited, deleted;
// a cancelled or refused new tenant leaves no row on the server.
TEST_F(PotrPassportTest, TenantsAreAddedInTheUsersUnitEditedAndDeleted)
{
    ParamSet.Tables.EdIzm = 1; // GCal/h
    auto grid = [](TPassportForm& f) { return f.findChild<QTableWidget*>(QStringLiteral("ArendGrid")); };
    // The contract date the new tenant's dialog shows, left untouched.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    On[QStringLiteral("TArendEditForm")] = [&](TPassportForm& d) {
        EXPECT_EQ(
            d.findChild<QGroupBox*>(QStringLiteral("NagrGB"))->title(), QStringLiteral("Тепловая нагрузка, ГКал/ч"));
        EXPECT_EQ(d.Edit(QStringLiteral("DBEdit5"))->text(), today);
        // Ctrl+Enter without a name keeps the dialog open.
        QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(ui_test::TypeInto(W(d, "DBEdit1"), QStringLiteral("Аптека")));
        auto* load = d.Edit(QStringLiteral("NagrDBEdit"));
        load->clear();
        load->setFocus();
        // A letter is dropped, '.' types the system's separator.
        QTest::keyClicks(load, QStringLiteral("1x.5"));
        EXPECT_EQ(load->text(), Dec(QStringLiteral("1.5")));
        ui_test::SaveArtefact(ui_test::Picture(&d), QStringLiteral("potr-tenant.png"));
        QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier);
    };
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Page(f, kTenantsPage);
        EXPECT_EQ(grid(f)->horizontalHeaderItem(2)->text(), QStringLiteral("Тепловая нагрузка, ГКал/ч (Отоп.)"));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Добавить"))));
        ASSERT_EQ(grid(f)->rowCount(), 1);
        EXPECT_EQ(grid(f)->item(0, 1)->text(), QStringLiteral("Аптека"));
        EXPECT_EQ(grid(f)->item(0, 2)->text(), Dec(QStringLiteral("1.5")));
        EXPECT_EQ(grid(f)->horizontalHeaderItem(5)->text(), QStringLiteral("Дата"));
        EXPECT_EQ(grid(f)->item(0, 5) ? grid(f)->item(0, 5)->text() : QString(), today);
        // The row chosen as a click chooses it: its header's captions, now bold, still whole.
        QTest::mouseClick(grid(f)->viewport(), Qt::LeftButton, Qt::NoModifier,
            grid(f)->visualRect(grid(f)->model()->index(0, 1)).center());
        EXPECT_EQ(grid(f)->currentRow(), 0);
        const QStringList cut = ui_test::CutCaptions(*grid(f));
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("potr-tenants.png"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(
        Row(QStringLiteral("SELECT Cap, Nagr_Otop, Dogovor_Data FROM arendators WHERE IdAddr = %1").arg(fAddress)),
        QStringLiteral("Аптека|1500.0|") + today);
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("Не указано наименование!")}));
    Boxes.clear();

    // A cancelled new tenant and one the server refuses leave no row.
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "cancelled");
        On[QStringLiteral("TArendEditForm")] = [&](TPassportForm& d) {
            if (!refuse) {
                QTest::keyClick(&d, Qt::Key_Escape);
                return;
            }
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspDop"), 1});
            ui_test::TypeInto(W(d, "DBEdit1"), QStringLiteral("Лишний"));
            QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier);
        };
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            Page(f, kTenantsPage);
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Добавить"))));
            EXPECT_EQ(grid(f)->rowCount(), 1);
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        EXPECT_EQ(Row(QStringLiteral("SELECT COUNT(*) FROM arendators")), QStringLiteral("1"));
    }
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));

    // Edited: the dialog shows the stored load in the user's unit; deleted after the question.
    On[QStringLiteral("TArendEditForm")] = [&](TPassportForm& d) {
        EXPECT_EQ(d.Edit(QStringLiteral("NagrDBEdit"))->text(), Dec(QStringLiteral("1.5")));
        ui_test::TypeInto(W(d, "DBEdit7"), QStringLiteral("+7 900 123-45-67"));
        QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier);
    };
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Page(f, kTenantsPage);
        grid(f)->setCurrentCell(0, 1);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Редактировать"))));
        EXPECT_EQ(grid(f)->item(0, 7)->text(), QStringLiteral("+7 900 123-45-67"));
        Answers = {TDialogAnswer::Yes()};
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Удалить"))));
        EXPECT_EQ(grid(f)->rowCount(), 1);
        EXPECT_EQ(grid(f)->item(0, 1), nullptr);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("Продолжить удаление арендатора?")}));
    EXPECT_EQ(Row(QStringLiteral("SELECT COUNT(*) FROM arendators")), QStringLiteral("0"));
}

// The systems panel: the first showing only opens what is installed; the user's choices
// create and delete at once, with the questions of the exclusions.
TEST_F(PotrPassportTest, SystemsPanelOpensWithoutWritingAndInstallsAtOnce)
{
    auto types = [&] {
        return fServer.SqlRows(
            QStringLiteral("SELECT SysType FROM potr_systems WHERE IdPotr = %1 ORDER BY SysType").arg(kConsumer));
    };
    // Dependent heating and parallel hot water; an independent heating row too, which the list
    // holds against the exclusions: the dependent one wins and nothing is deleted.
    for (int sysType : {1, 2, 9})
        fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {kConsumer, sysType, QStringLiteral("")});
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET UDiamP = 80, DlinaP = 12.5, StepP = 1"));
    SetRule(QStringLiteral("Dat_Potr_ZSO"), 1);
    const QStringList before = types();
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 1);
        EXPECT_EQ(f.Combo(QStringLiteral("GVSCBox"))->currentIndex(), 1);
        EXPECT_TRUE(W(f, "PanelZavisim")->isVisibleTo(&f));
        EXPECT_FALSE(W(f, "NezavisimPanel")->isVisibleTo(&f));
        // The model pictures of the elevator and the washer are never shown of their own.
        EXPECT_FALSE(W(f, "PotrElev")->isVisibleTo(&f));
        EXPECT_FALSE(W(f, "PotrShaiba")->isVisibleTo(&f));
        // The consumer's own words for its contour button; its readings name their meter points.
        EXPECT_EQ(
            W(f, "GoToPlaceKonturSB")->toolTip(), QStringLiteral("Перейти в контур, где расположен данный элемент"));
        QStringList points;
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->text().startsWith(QLatin1String("(P")))
                points << l->text();
        points.sort();
        EXPECT_EQ(points, (QStringList {"(P13)", "(P3)", "(P4)", "(P7)"}));
        EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DiamP_Otop"))->text(), QStringLiteral("80"));
        EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DlinP_Otop"))->text(), Dec(QStringLiteral("12.5")));
        // The heating picture's rule at 1 leaves it enabled; the parallel hot water's, missing, disables it.
        EXPECT_TRUE(f.findChild<QToolButton*>(QStringLiteral("Podogr_Otop"))->isEnabled());
        EXPECT_FALSE(f.findChild<QToolButton*>(QStringLiteral("Image10"))->isEnabled());
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("potr-input.png"));
        // The keyboard does not change a kind.
        f.Combo(QStringLiteral("GVSCBox"))->setFocus();
        QTest::keyClick(f.Combo(QStringLiteral("GVSCBox")), Qt::Key_Down);
        EXPECT_EQ(f.Combo(QStringLiteral("GVSCBox"))->currentIndex(), 1);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(types(), before);

    // Two-stage sequential hot water over dependent heating: both questions, Yes; the heating
    // and the parallel system go, the new one comes, the heating combo shows none.
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        Answers = {TDialogAnswer::Yes(), TDialogAnswer::Yes()};
        Choose(f, QStringLiteral("GVSCBox"), 3);
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 0);
        EXPECT_TRUE(W(f, "PanelGVSsp")->isVisibleTo(&f));
        EXPECT_FALSE(W(f, "PanelZavisim")->isVisibleTo(&f));
        // Outdoor-air ventilation ticked, then cleared with No: nothing goes.
        ClickBox(f, "CheckBox6");
        Answers = {TDialogAnswer::No()};
        ClickBox(f, "CheckBox6");
        EXPECT_TRUE(f.CheckBox(QStringLiteral("CheckBox6"))->isChecked());
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Boxes,
        QStringList({QStringLiteral("Данные по системе ГВС будут утеряны. Продолжить?"),
            QStringLiteral("Данные по системе ЗСО будут утеряны! Продолжить?"),
            QStringLiteral("Данные по системе вент. НВ будут утеряны! Продолжить?")}));
    EXPECT_EQ(types(), QStringList({QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("9")}));
}

// A deletion the server refuses is told, and the panel shows again what the server holds.
TEST_F(PotrPassportTest, ARefusedSystemDeletionIsToldAndThePanelReloads)
{
    fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {kConsumer, 1, QStringLiteral("")});
    On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
        // The rights change under the open passport: nothing at full access any more.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("UPDATE access_rules SET AccessType = 1 WHERE RoleId = %1").arg(passport_test::kRole)));
        Answers = {TDialogAnswer::Yes()};
        Choose(f, QStringLiteral("OtopCBox"), 0);
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 1);
        EXPECT_TRUE(W(f, "PanelZavisim")->isVisibleTo(&f));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Boxes,
        QStringList({QStringLiteral("Данные по системе ЗСО будут утеряны"),
            QStringLiteral("Ошибка удаления потребителя ЗСО")}));
    EXPECT_EQ(
        Row(QStringLiteral("SELECT COUNT(*) FROM potr_systems WHERE IdPotr = %1").arg(kConsumer)), QStringLiteral("1"));
}

// The open hot-water picture's codes as the table gives them, and their move with heating.
TEST(PotrSystemsPictureTest, CodesFollowMixingCirculationAndHeating)
{
    const struct
    {
        int Mixing;
        bool Circulation, Heating;
        int Code, Image;
    } cases[] = {{0, false, false, 1, 1}, {0, false, true, 0, 0}, {0, true, false, 41, 4}, {0, true, true, 2, 2},
        {1, false, false, 7, 7}, {1, true, false, 42, 4}, {2, true, false, 43, 4}, {2, true, true, 5, 5},
        {3, true, true, 12, 12}, {4, false, false, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mixing);
        EXPECT_EQ(GVSPictureCode(c.Mixing, c.Circulation, c.Heating), c.Code);
        if (c.Code >= 0) {
            EXPECT_EQ(GVSPictureImage(c.Code), c.Image);
            // Moved to the other heating state and back.
            EXPECT_EQ(GVSPictureCodeFor(GVSPictureCodeFor(c.Code, !c.Heating), c.Heating), c.Code);
            EXPECT_EQ(GVSPictureCodeFor(c.Code, !c.Heating), GVSPictureCode(c.Mixing, c.Circulation, !c.Heating));
        }
    }
}
