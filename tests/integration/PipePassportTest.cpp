// The pipe passports in the whole client on the demo town: an information click on a pipe of
// each network kind opens its passport; what OK writes reaches the server and a new opening
// shows it; a refused write is reported and nothing of it is kept; the local-resistance
// calculator adds up its rows into the passport.

#include "CaptionFit.h"
#include "DemoClientFixture.h"
#include "UserActions.h"

#include "passports/elements/PipeDatForm.h"
#include "passports/elements/SKMSCalcForm.h"
#include "passports/engine/PassportForm.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kHeating = 1;
constexpr int kWater = 3;
constexpr int kDrain = 4;

class PipePassportTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fMain = ShowActiveClient();
        ASSERT_NE(fMain, nullptr);
        fMain->InfoObjMode->trigger();
    }
    void TearDown() override
    {
        fClient.Boxes.OnModal = nullptr;
        TDemoClientTest::TearDown();
    }

    void ChooseNetwork(int id)
    {
        fMain->NetworksCB->setCurrentIndex(fMain->NetworksCB->findData(id));
        fMain->NetworksCBChange();
    }

    // A point of the object to click: on a line a third along its first segment (its label,
    // refreshed after a save, may cover its middle), on a channel 30 units in (the pipes it
    // carries run 5 units beside it all along); else the centre of its rectangle.
    static QPoint CentreOf(TSchemObject* o)
    {
        if (auto* line = dynamic_cast<TPolyPixObject*>(o); line && line->PixCount() >= 2) {
            const TRealPoint a = line->GetRVertex(0), b = line->GetRVertex(1);
            const double len = std::hypot(b.X - a.X, b.Y - a.Y);
            const double t = o->ObjType() == obKanal && len > 90 ? 30 / len : 1.0 / 3;
            return SchemForm
                ->WindowPointOf(float(o->Xo() + a.X + (b.X - a.X) * t), float(o->Yo() + a.Y + (b.Y - a.Y) * t))
                .toPoint();
        }
        const TIntRect r = o->GetRect();
        return SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint();
    }

    // Clicks the objects of the kind in the opening contour, one by one, until a click opens a
    // passport of the object itself; onForm sees that passport while it is shown. The object's
    // id, 0 when none opened.
    int ClickUntilOpened(TObjType kind, const std::function<bool(TSchemObject*)>& wanted,
        const std::function<void(TPassportForm&)>& onForm, int tries = 20)
    {
        for (int i = 0; i < SchemArrayLength(kind) && tries > 0; ++i) {
            TSchemObject* o = SchemArrayObjectAt(kind, i);
            if (!o || o->Id() <= 0 || o->IdKontur() != ActiveKontur.Id || (wanted && !wanted(o)))
                continue;
            // A pipe of another network than the one shown is not there to be clicked.
            if (kind == obTruba && ActiveNetwork.Id > 0 && o->IdNetwork() != ActiveNetwork.Id)
                continue;
            --tries;
            const int id = o->Id();
            // Close enough that a channel stands apart from the pipes beside it.
            if (kind == obKanal)
                SchemForm->SetScale(400);
            if (SchemForm->ShowObject(id, kind) != id)
                continue;
            bool mine = false;
            fClient.Boxes.Texts.clear();
            fClient.Boxes.OnModal = [&](QDialog& d) {
                auto* form = qobject_cast<TPassportForm*>(&d);
                if (!form || mine) {
                    // A window the passport opens.
                    if (fOther)
                        fOther(d);
                    return;
                }
                if (form->CurrObjId != id) {
                    QTest::keyClick(form, Qt::Key_Escape);
                    return;
                }
                mine = true;
                onForm(*form);
                if (form->isVisible())
                    QTest::keyClick(form, Qt::Key_Escape);
            };
            QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
            fClient.Boxes.OnModal = nullptr;
            if (mine)
                return id;
            fMissed << QStringLiteral("%1: %2").arg(id).arg(fClient.Boxes.Texts.join(QLatin1Char(';')));
        }
        return 0;
    }

    // Opens the passport of the pipe again through its information click.
    void Reopen(int id, const std::function<void(TPassportForm&)>& onForm)
    {
        TSchemObject* o = SchemArrayFind(obTruba, id);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(SchemForm->ShowObject(id, obTruba), id);
        // A second click at the same place would be a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        bool opened = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TPassportForm*>(&d); form && form->CurrObjId == id) {
                opened = true;
                onForm(*form);
                if (form->isVisible())
                    QTest::keyClick(form, Qt::Key_Escape);
            }
        };
        fClient.Boxes.Texts.clear();
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
        fClient.Boxes.OnModal = nullptr;
        ASSERT_TRUE(opened) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
    }

    // The channel passport's page of the pipes that lie in it, as its tab is clicked.
    static void ShowPipesPage(TPassportForm& f)
    {
        auto* tabs = f.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Трубопроводы"))
                tabs->setCurrentIndex(i);
    }

    static void TypeInto(TPassportForm& f, const QString& name, const QString& text)
    {
        QLineEdit* e = f.Edit(name);
        ASSERT_NE(e, nullptr) << S(name);
        e->selectAll();
        e->insert(text);
    }

    QString Stored(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.size() == 1 ? rows[0] : QStringLiteral("<%1 rows>").arg(rows.size());
    }

    // A heat pipe laid in a channel of the opening contour: its id; the passport is shown to
    // onForm.
    int OpenHeatPipe(const std::function<void(TPassportForm&)>& onForm)
    {
        ChooseNetwork(kHeating);
        return ClickUntilOpened(obTruba, {}, onForm);
    }

    // A heat pipe's passport, its return's local resistance "0", and the calculator opened by a
    // double click on the supply's: onCalc works it; the supply's and the return's texts after.
    int WithCalculator(const std::function<void(TSKMSCalcForm&)>& onCalc, QString& supply, QString& ret)
    {
        const int id = OpenHeatPipe([&](TPassportForm& f) {
            TypeInto(f, QStringLiteral("DBEdit9"), QStringLiteral("0"));
            QLineEdit* sopr = f.Edit(QStringLiteral("DBEdit8"));
            fOther = [&](QDialog& d) {
                if (auto* calc = qobject_cast<TSKMSCalcForm*>(&d))
                    onCalc(*calc);
            };
            QTest::mouseDClick(sopr, Qt::LeftButton, Qt::NoModifier, QPoint(5, sopr->height() / 2));
            supply = sopr->text().replace(QLatin1Char(','), QLatin1Char('.'));
            ret = f.Edit(QStringLiteral("DBEdit9"))->text().replace(QLatin1Char(','), QLatin1Char('.'));
        });
        fOther = nullptr;
        return id;
    }

    // Types into a cell's editor, opened by F2 on the clicked cell, and ends it with Enter.
    static void TypeIntoCell(QTableWidget* t, int row, int col, const QString& text)
    {
        const QRect cell = t->visualItemRect(t->item(row, col));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(t->viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(row, col)));
        ASSERT_NE(editor, nullptr) << row << ',' << col;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the typed text at the loop's next turn, as it does for the user.
        QCoreApplication::processEvents();
    }

    TMainCForm* fMain = nullptr;
    // What the clicks that opened no passport of their object showed instead.
    QStringList fMissed;
    // What a test does with the other modal windows while a passport is open.
    std::function<void(QDialog&)> fOther;
};

TEST_F(PipePassportTest, AnInformationClickOnAPipeOpensThePassportOfItsNetwork)
{
    const struct
    {
        int Network;
        QString Form;
        QString Picture;
    } cases[] = {
        {kHeating, QStringLiteral("TPipeDatForm"), QStringLiteral("pipe-heat")},
        {kWater, QStringLiteral("TUchHydroDatForm"), QStringLiteral("pipe-water")},
        {kDrain, QStringLiteral("TUchDrainDatForm"), QStringLiteral("pipe-drain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Form));
        ChooseNetwork(c.Network);
        QString opened;
        QStringList materials;
        QString diam;
        const int id = ClickUntilOpened(obTruba, {}, [&](TPassportForm& f) {
            opened = f.objectName();
            QComboBox* mater = f.Combo(QStringLiteral("TipMaterCB"));
            for (int i = 0; mater && i < mater->count(); ++i)
                materials << mater->itemText(i);
            if (QComboBox* d = f.Combo(QStringLiteral("DiamPCBox")))
                diam = d->currentText();
            auto* tabs = f.findChild<QTabWidget*>();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("%1-page-%2.png").arg(c.Picture).arg(i));
            }
        });
        ASSERT_GT(id, 0) << "a pipe of the network in the opening contour opens; " << S(fMissed.join(QLatin1Char('|')));
        EXPECT_EQ(S(opened), S(c.Form));
        EXPECT_TRUE(materials.contains(QStringLiteral("Сталь"))) << S(materials.join(QLatin1Char('|')));
        EXPECT_NE(diam, QStringLiteral("0")) << "the pipe's diameter entry is chosen";
        // The form is the only window that came up: no refusal, no missing data.
        EXPECT_EQ(fClient.Boxes.Texts.size(), 1) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
    }
}

// A heat pipe of the town lies in a channel: the list offers it, chosen, with its laying shown
// from the channel; the heat-loss page shows the stored insulation.
TEST_F(PipePassportTest, TheHeatPipeShowsItsChannelAndLaying)
{
    ChooseNetwork(kHeating);
    // A pipe whose rectangle meets a channel's, stored as lying in that channel.
    int kanal = 0;
    const auto meets = [&kanal](TSchemObject* o) {
        const QList<int> found = SectionPassport::ChannelsMeeting(o->Id());
        kanal = found.isEmpty() ? 0 : found.first();
        return kanal > 0;
    };
    int pipe = 0;
    for (int i = 0; i < SchemArrayLength(obTruba) && !pipe; ++i) {
        TSchemObject* o = SchemArrayObjectAt(obTruba, i);
        if (o && o->Id() > 0 && o->IdNetwork() == kHeating && o->IdKontur() == ActiveKontur.Id && meets(o))
            pipe = o->Id();
    }
    ASSERT_GT(pipe, 0) << "a heat pipe of the opening contour meets a channel";
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("DELETE FROM kanal_pipes WHERE IdPipe = %1; INSERT INTO kanal_pipes (IdKanal, "
                                   "IdPipe) VALUES (%2, %1); UPDATE section_passport SET Prokladka = 1, "
                                   "Glubina = 2.25 WHERE IdSection = %2")
                        .arg(pipe)
                        .arg(kanal)));
    QString channel, depth;
    int laying = -1;
    bool layingEnabled = true;
    QString isol;
    Reopen(pipe, [&](TPassportForm& f) {
        channel = f.Combo(QStringLiteral("UchPathCBox"))->currentText();
        laying = f.Combo(QStringLiteral("ProkladkaCB"))->currentIndex();
        layingEnabled = f.Combo(QStringLiteral("ProkladkaCB"))->isEnabled();
        depth = f.Edit(QStringLiteral("KGlubinaEdit"))->text();
        isol = f.Combo(QStringLiteral("P_IsolTypeCBox"))->currentText();
        auto* tabs = f.findChild<QTabWidget*>();
        tabs->setCurrentIndex(1);
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("pipe-heat-in-channel.png"));
        // OK stores no laying of the pipe's own: it takes the channel's.
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_NE(channel, QStringLiteral("Не выбран"));
    EXPECT_EQ(laying, 1);
    EXPECT_FALSE(layingEnabled) << "the laying comes from the channel";
    EXPECT_EQ(depth.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("2.25"));
    EXPECT_FALSE(isol.isEmpty()) << "the stored insulation type is chosen";
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT d.Prokladka, k.IdKanal FROM section_passport d JOIN kanal_pipes k ON "
                                      "k.IdPipe = d.IdSection WHERE d.IdSection = %1")
                           .arg(pipe))),
        S(QStringLiteral("0|%1").arg(kanal)));
}

TEST_F(PipePassportTest, OkWritesTheEditsAndAReopeningShowsThem)
{
    int result = -1;
    const int id = OpenHeatPipe([&](TPassportForm& f) {
        TypeInto(f, QStringLiteral("DlinaPDBEdit"), QStringLiteral("123,5"));
        TypeInto(f, QStringLiteral("DBEdit6"), QStringLiteral("0.8"));
        TypeInto(f, QStringLiteral("DBEdit16"), QStringLiteral("1987"));
        QComboBox* street = f.Combo(QStringLiteral("StreetsCBox"));
        street->setCurrentIndex(street->findText(QStringLiteral("Садовая")));
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        result = f.result();
    });
    ASSERT_GT(id, 0);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT DlinaP, SherP FROM section_params WHERE IdSection = %1").arg(id))),
        "123.5|0.8");
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT d.DataVvoda, s.Cap FROM section_passport d JOIN directories s ON "
                                      "s.Kind = 'Streets' AND s.Id = d.Street WHERE d.IdSection = %1")
                           .arg(id))),
        "1987|Садовая");

    QString length, street, date;
    Reopen(id, [&](TPassportForm& f) {
        length = f.Edit(QStringLiteral("DlinaPDBEdit"))->text();
        street = f.Combo(QStringLiteral("StreetsCBox"))->currentText();
        date = f.Edit(QStringLiteral("DBEdit16"))->text();
    });
    EXPECT_EQ(length.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("123.5"));
    EXPECT_EQ(street, QStringLiteral("Садовая"));
    EXPECT_EQ(date, QStringLiteral("1987"));
}

// Escape while a menu or drop-down list of the passport is open closes only that: the passport
// stays with what was typed, for the keyboard as for the diameter kind's menu and a combo box.
TEST_F(PipePassportTest, EscapeInAnOpenMenuOrListClosesOnlyIt)
{
    QStringList popups;
    bool stillOpen = false;
    QString typed;
    const int id = OpenHeatPipe([&](TPassportForm& f) {
        TypeInto(f, QStringLiteral("DBEdit16"), QStringLiteral("1987"));
        const auto escapeThePopup = [&] {
            QTimer::singleShot(50, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    popups << QString::fromLatin1(popup->metaObject()->className());
                    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
                }
            });
        };
        auto* kind = f.findChild<QToolButton*>(QStringLiteral("TipDiamsLab"));
        ASSERT_NE(kind, nullptr);
        // The extra value's letter stands in a row of its own caption, not as a stray letter
        // under the kind's.
        auto* extra = f.findChild<QLabel*>(QStringLiteral("DiamDopParamLab"));
        ASSERT_NE(extra, nullptr);
        auto* caption = qobject_cast<QLabel*>(f.LabelOf(*extra));
        EXPECT_TRUE(caption && caption->isVisibleTo(&f) && !caption->text().isEmpty());
        escapeThePopup();
        QTest::mouseClick(kind, Qt::LeftButton);
        QTest::qWait(150);
        QComboBox* street = f.Combo(QStringLiteral("StreetsCBox"));
        ASSERT_NE(street, nullptr);
        street->setFocus();
        escapeThePopup();
        QTest::keyClick(street, Qt::Key_Down, Qt::AltModifier);
        QTest::qWait(150);
        stillOpen = f.isVisible() && !QApplication::activePopupWidget();
        typed = f.Edit(QStringLiteral("DBEdit16"))->text();
    });
    ASSERT_GT(id, 0);
    EXPECT_EQ(popups.size(), 2) << S(popups.join(QLatin1Char('|')));
    EXPECT_TRUE(stillOpen) << "the passport stays open after Escape in its menu and list";
    EXPECT_EQ(typed, QStringLiteral("1987"));
}

// A refused write of each data set says so in its own words; the form still closes, the other
// data sets are written and the refused one keeps what the server had.
TEST_F(PipePassportTest, ARefusedWriteIsReportedAndNotKept)
{
    const struct
    {
        const char* Provider;
        QString Message;
        QString Edit;
        QString Value;
        QString Column; // of section_params or section_passport
    } cases[] = {
        {"dspUchastki", QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы\""),
            QStringLiteral("DlinaPDBEdit"), QStringLiteral("777"), QStringLiteral("s.DlinaP")},
        {"dspUchInfo", QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы - Доп. инфо\""),
            QStringLiteral("DBEdit16"), QStringLiteral("1999"), QStringLiteral("d.DataVvoda")},
        {"dspPotrInfo", QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы - Тепловые потери\""),
            QStringLiteral("DBEdit1"), QStringLiteral("99"), QStringLiteral("d.P_TolIzol")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Provider);
        int id = 0;
        QString before;
        QStringList boxes;
        id = OpenHeatPipe([&](TPassportForm& f) {
            before = Stored(QStringLiteral("SELECT %1 FROM section_params s JOIN section_passport d ON d.IdSection = "
                                           "s.IdSection WHERE s.IdSection = %2")
                                .arg(c.Column)
                                .arg(f.CurrObjId));
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QString::fromLatin1(c.Provider), 1});
            TypeInto(f, c.Edit, c.Value);
            fClient.Boxes.Texts.clear();
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            boxes = fClient.Boxes.Texts;
            EXPECT_FALSE(f.isVisible()) << "the pipe passport closes whatever the writes gave";
        });
        ASSERT_GT(id, 0);
        EXPECT_EQ(boxes, QStringList {c.Message});
        EXPECT_EQ(S(Stored(QStringLiteral("SELECT %1 FROM section_params s JOIN section_passport d ON d.IdSection = "
                                          "s.IdSection WHERE s.IdSection = %2")
                               .arg(c.Column)
                               .arg(id))),
            S(before));
    }
}

// A double click on the supply's local-resistance sum opens the calculator over the server's
// directory; the counts typed give the total of count × coefficient, an empty count is left
// out, and "Готово" hands the total to the supply and to a return that reads "0".
TEST_F(PipePassportTest, TheCalculatorAddsUpItsRowsIntoThePassport)
{
    QString itog, supply, ret;
    QStringList rows;
    const int id = WithCalculator(
        [&](TSKMSCalcForm& calc) {
            QTableWidget* t = calc.Rows();
            for (int r = 0; r < t->rowCount(); ++r)
                rows << t->item(r, 1)->text() + QLatin1Char('=') + t->item(r, 2)->text();
            ui_test::SaveArtefact(ui_test::Picture(&calc), QStringLiteral("skms-calc.png"));
            // Задвижка 0,5 × 2, Отвод 0,3 × 3, the third row's count cleared.
            t->item(0, 3)->setText(QStringLiteral("2"));
            t->item(1, 3)->setText(QStringLiteral("3"));
            t->item(2, 3)->setText(QString());
            itog = calc.ItogEdit()->text();
            ui_test::Click(ui_test::FindButton(&calc, QStringLiteral("Готово")));
        },
        supply, ret);
    ASSERT_GT(id, 0);
    EXPECT_EQ(rows.size(), 4) << S(rows.join(QLatin1Char('|')));
    EXPECT_EQ(itog.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("1.9"));
    EXPECT_EQ(supply, QStringLiteral("1.9"));
    EXPECT_EQ(ret, QStringLiteral("1.9"));
}

// The calculator as the user works it: the coefficients of the directory retyped in place, with
// a decimal comma and with a point; counts typed into the rows, one cleared and skipped; a count
// that is not a number marks its row and "Готово" is refused until it is mended.
TEST_F(PipePassportTest, TheCalculatorTakesWhatIsTypedIntoItsRows)
{
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_SKMS"), 2);
    LoadAccessRules();
    QString refusedTotal, total, supply, ret;
    QStringList refused;
    bool badMarked = false, stayedOpen = false;
    const int id = WithCalculator(
        [&](TSKMSCalcForm& calc) {
            QTableWidget* t = calc.Rows();
            ASSERT_GE(t->rowCount(), 4);
            TypeIntoCell(t, 0, 2, QStringLiteral("0,25"));
            TypeIntoCell(t, 1, 2, QStringLiteral("0.5"));
            TypeIntoCell(t, 0, 3, QStringLiteral("4"));
            TypeIntoCell(t, 1, 3, QStringLiteral("2"));
            TypeIntoCell(t, 2, 3, QString());
            TypeIntoCell(t, 3, 3, QStringLiteral("1x"));
            refusedTotal = calc.ItogEdit()->text();
            badMarked = t->item(3, 3)->background().color() != t->item(0, 3)->background().color();
            fClient.Boxes.Texts.clear();
            ui_test::Click(ui_test::FindButton(&calc, QStringLiteral("Готово")));
            refused = fClient.Boxes.Texts;
            stayedOpen = calc.isVisible();
            TypeIntoCell(t, 3, 3, QStringLiteral("0"));
            total = calc.ItogEdit()->text();
            ui_test::Click(ui_test::FindButton(&calc, QStringLiteral("Готово")));
        },
        supply, ret);
    ASSERT_GT(id, 0) << S(fMissed.join(QLatin1Char('|')));
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT KMS FROM skms WHERE Id = 1"))), "0.25");
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT KMS FROM skms WHERE Id = 2"))), "0.5");
    EXPECT_TRUE(refusedTotal.isEmpty()) << S(refusedTotal);
    EXPECT_TRUE(badMarked);
    EXPECT_EQ(refused,
        QStringList {QStringLiteral("Количество и значение должны быть числами: исправьте отмеченные строки.")});
    EXPECT_TRUE(stayedOpen);
    // 4 × 0,25 + 2 × 0.5, the cleared row skipped.
    EXPECT_EQ(total.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("2"));
    EXPECT_EQ(supply, QStringLiteral("2"));
}

// A channel of the town carries a heat and a hot-water pipe: its passport lists them, each with
// its network's caption in the all-networks view and without it in a single network's; a
// network without a pipe there gets one through "Создать", which the scheme then shows; "Все
// сети" and a network that has its pipe refuse.
TEST_F(PipePassportTest, TheChannelListsItsPipesAndMakesOneOfANetworkWithout)
{
    // Channels are drawn, and clicked, in the view of all networks.
    ChooseNetwork(0);
    QStringList entries, single;
    QString nusel;
    const int id = ClickUntilOpened(obKanal, {}, [&](TPassportForm& f) {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("PipesListBox"));
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        nusel = f.Edit(QStringLiteral("PipeNuselEdit"))->text();
        auto* tabs = f.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("kanal-page-%1.png").arg(i));
        }
        // The list as a single network's view fills it: no network captions.
        const int all = ActiveNetwork.Id;
        ActiveNetwork.Id = kHeating;
        QComboBox* nets = f.Combo(QStringLiteral("NetworksCB"));
        emit nets->activated(nets->currentIndex());
        for (int i = 0; i < list->count(); ++i)
            single << list->item(i)->text();
        ActiveNetwork.Id = all;
    });
    ASSERT_GT(id, 0) << "a channel of the opening contour opens; " << S(fMissed.join(QLatin1Char('|')));
    ASSERT_EQ(entries.size(), 2) << S(entries.join(QLatin1Char('|')));
    for (const QString& e : entries)
        EXPECT_TRUE(e.startsWith(QLatin1Char('['))) << S(e);
    ASSERT_EQ(single.size(), 2);
    for (const QString& e : single)
        EXPECT_FALSE(e.startsWith(QLatin1Char('['))) << S(e);
    EXPECT_FALSE(nusel.isEmpty()) << "the first pipe's details are shown";

    ChooseNetwork(0);
    QStringList boxes;
    QList<int> made;
    int listed = -1;
    const int kanal = ClickUntilOpened(obKanal, {}, [&](TPassportForm& f) {
        fClient.Boxes.Texts.clear();
        ShowPipesPage(f);
        // "Все сети": refused.
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Создать")));
        QComboBox* nets = f.Combo(QStringLiteral("NetworksCB"));
        nets->setCurrentIndex(nets->findData(kHeating));
        emit nets->activated(nets->currentIndex());
        // The heat network has its pipe here: refused.
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Создать")));
        nets->setCurrentIndex(nets->findData(kWater));
        emit nets->activated(nets->currentIndex());
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Создать")));
        listed = f.findChild<QListWidget*>(QStringLiteral("PipesListBox"))->count();
        for (const QVariant& p : f.property("newPipes").toList())
            made << p.toInt();
        boxes = fClient.Boxes.Texts;
    });
    ASSERT_GT(kanal, 0);
    const QString refused = QStringLiteral("Невозможно создать трубопровод в выбранном слое сетей!");
    EXPECT_EQ(boxes, QStringList({refused, refused}));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT IdNetwork FROM scheme_rows WHERE Id = %1").arg(made[0]))), "3");
    EXPECT_NE(SchemArrayFind(obTruba, made[0]), nullptr) << "the scheme shows the new pipe";
}

// The drawn section turns round with the ends the server's row holds: a swap whose row write is
// refused leaves it as it was; a swap that the channel's "Создать" wrote turns it even when the
// passport is then cancelled.
TEST_F(PipePassportTest, TheDrawingTurnsRoundOnlyWithTheStoredRow)
{
    enum TEnd { Ok, RefusedOk, CreateThenCancel };
    const struct
    {
        const char* Case;
        TObjType Kind;
        TEnd End;
        bool Turned;
    } cases[] = {
        {"pipe, written", obTruba, Ok, true},
        {"pipe, refused", obTruba, RefusedOk, false},
        {"channel, refused", obKanal, RefusedOk, false},
        {"channel, pipe made, cancelled", obKanal, CreateThenCancel, true},
    };
    const auto firstVertex = [](TObjType kind, int id) {
        auto* line = dynamic_cast<TPolyPixObject*>(SchemArrayFind(kind, id));
        return line && line->PixCount() > 0 ? line->GetRVertex(0) : TRealPoint {};
    };
    int opened[2] = {0, 0}; // the pipe and the channel, once found
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ChooseNetwork(c.Kind == obTruba ? kHeating : 0);
        int& id = opened[c.Kind == obTruba ? 0 : 1];
        // A second click at the same place would be a double click.
        if (id != 0)
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        QString endsBefore;
        TRealPoint drawnBefore;
        QStringList boxes;
        int made = 0;
        const int got = ClickUntilOpened(
            c.Kind, [&](TSchemObject* o) { return id == 0 || o->Id() == id; },
            [&](TPassportForm& f) {
                endsBefore =
                    Stored(QStringLiteral("SELECT Nusel, Kusel FROM scheme_rows WHERE Id = %1").arg(f.CurrObjId));
                drawnBefore = firstVertex(c.Kind, f.CurrObjId);
                ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("ChangeUselNamesBtn"))));
                fClient.Boxes.Texts.clear();
                // Whatever the end node check asks, the user goes on.
                fClient.Boxes.Script = {TDialogAnswer::Yes()};
                if (c.End == CreateThenCancel) {
                    ShowPipesPage(f);
                    QComboBox* nets = f.Combo(QStringLiteral("NetworksCB"));
                    // A network that has no pipe in this channel yet.
                    for (int network : {kWater, kDrain}) {
                        nets->setCurrentIndex(nets->findData(network));
                        emit nets->activated(nets->currentIndex());
                        if (f.findChild<QListWidget*>(QStringLiteral("PipesListBox"))->count() == 0)
                            break;
                    }
                    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Создать"))));
                    made = f.property("newPipes").toList().size();
                    QTest::keyClick(&f, Qt::Key_Escape);
                } else {
                    if (c.End == RefusedOk)
                        fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspUchastki"), 1});
                    QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
                }
                boxes = fClient.Boxes.Texts;
                EXPECT_FALSE(f.isVisible());
            });
        ASSERT_GT(got, 0) << S(fMissed.join(QLatin1Char('|')));
        id = got;
        if (c.End == CreateThenCancel)
            EXPECT_EQ(made, 1) << S(boxes.join(QLatin1Char('|')));
        if (c.End == RefusedOk)
            EXPECT_TRUE(boxes.join(QLatin1Char('|')).contains(QStringLiteral("Проблемы с записью")))
                << S(boxes.join('|'));
        const QString endsAfter = Stored(QStringLiteral("SELECT Nusel, Kusel FROM scheme_rows WHERE Id = %1").arg(id));
        const QStringList before = endsBefore.split(QLatin1Char('|'));
        ASSERT_EQ(before.size(), 2);
        EXPECT_EQ(S(endsAfter), S(c.Turned ? before[1] + QLatin1Char('|') + before[0] : endsBefore));
        const TRealPoint drawn = firstVertex(c.Kind, id);
        EXPECT_EQ(drawn.X != drawnBefore.X || drawn.Y != drawnBefore.Y, c.Turned);
    }
}

// The channel's pipe details follow the pipe made current by the arrow keys, as by a click.
TEST_F(PipePassportTest, TheChannelsPipeDetailsFollowTheArrowKeys)
{
    ChooseNetwork(0);
    QStringList keyed, clicked;
    const int kanal = ClickUntilOpened(obKanal, {}, [&](TPassportForm& f) {
        ShowPipesPage(f);
        auto* list = f.findChild<QListWidget*>(QStringLiteral("PipesListBox"));
        ASSERT_EQ(list->count(), 2);
        // Each pipe gets a commissioning year of its own, so that the two read differently.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_passport SET DataVvoda = '%1' WHERE IdSection = %2")
                                        .arg(1991 + i)
                                        .arg(list->item(i)->data(Qt::UserRole).toInt())));
        const auto details = [&f] {
            return QStringList {f.Edit(QStringLiteral("PipeNuselEdit"))->text(),
                f.Edit(QStringLiteral("PipeKuselEdit"))->text(), f.Edit(QStringLiteral("PipeDateEdit"))->text()};
        };
        ASSERT_EQ(list->currentRow(), 0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 1);
        keyed << details();
        QTest::keyClick(list, Qt::Key_Up);
        keyed << details();
        for (int i : {1, 0}) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            clicked << details();
        }
    });
    ASSERT_GT(kanal, 0) << S(fMissed.join(QLatin1Char('|')));
    ASSERT_EQ(clicked.size(), 6);
    EXPECT_NE(clicked.mid(0, 3), clicked.mid(3, 3)) << "the two pipes read differently";
    EXPECT_EQ(keyed, clicked);
}

// In a read-only session the channel's "Создать", which writes a pipe at once, is off like every
// other control that writes; its network and pipe lists are still read.
TEST_F(PipePassportTest, AReadOnlySessionMakesNoPipeInAChannel)
{
    ChooseNetwork(0);
    ReadOnlyMode = true;
    bool createOn = true;
    bool listsOn = false;
    const int kanal = ClickUntilOpened(obKanal, {}, [&](TPassportForm& f) {
        EXPECT_TRUE(ui_test::ClickTab(&f, QStringLiteral("Трубопроводы")));
        createOn = ui_test::FindButton(&f, QStringLiteral("Создать"))->isEnabled();
        listsOn = f.Combo(QStringLiteral("NetworksCB"))->isEnabled() &&
            f.findChild<QListWidget*>(QStringLiteral("PipesListBox"))->isEnabled();
    });
    ReadOnlyMode = false;
    ASSERT_GT(kanal, 0) << S(fMissed.join(QLatin1Char('|')));
    EXPECT_FALSE(createOn);
    EXPECT_TRUE(listsOn);
}

// The rules of the heat-pipe passport on one pipe of the town, each case from the rows as the
// server holds them: what the form shows and what OK stores or calls.
TEST_F(PipePassportTest, TheHeatPipePassportRules)
{
    int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    const QString where = QStringLiteral(" WHERE IdSection = %1").arg(pipe);
    auto sql = [&](const QString& set) {
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_passport SET ") + set + where));
    };
    auto ok = [](TPassportForm& f) { QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier); };
    const int savedTipTrubu = ParamSet.Tables.TipTrubu;

    // A pipe without a material opens with the user's default one and its diameters.
    sql(QStringLiteral("IdDiamTab = 0"));
    ParamSet.Tables.TipTrubu = 2;
    QString mater;
    int diams = 0;
    Reopen(pipe, [&](TPassportForm& f) {
        mater = f.Combo(QStringLiteral("TipMaterCB"))->currentText();
        diams = f.Combo(QStringLiteral("DiamPCBox"))->count();
    });
    ParamSet.Tables.TipTrubu = savedTipTrubu;
    EXPECT_EQ(mater, QStringLiteral("Полиэтилен"));
    EXPECT_EQ(diams, 1 + fServer.SqlRows(QStringLiteral("SELECT Id FROM pipe_diameters WHERE IdMater = 2")).size())
        << "\"0\" and the material's sizes";

    // A diameter entry the material lacks leaves "0" chosen; OK stores none.
    sql(QStringLiteral("IdDiamTab = 1, IdDiamP = 9999"));
    QString shown;
    Reopen(pipe, [&](TPassportForm& f) {
        shown = f.Combo(QStringLiteral("DiamPCBox"))->currentText();
        ok(f);
    });
    EXPECT_EQ(shown, QStringLiteral("0"));
    EXPECT_EQ(S(Stored(QStringLiteral(
                  "SELECT d.IdDiamP, CAST(s.DiamV_P AS INTEGER) FROM section_passport d JOIN section_params s ON "
                  "s.IdSection = d.IdSection WHERE d.IdSection = %1")
                           .arg(pipe))),
        "-1|0");

    // A return diameter not set: the return follows the supply's length and diameter; once set,
    // the two are independent.
    sql(QStringLiteral("IdDiamO = 0"));
    QString retLength;
    int retDiam = -1;
    Reopen(pipe, [&](TPassportForm& f) {
        TypeInto(f, QStringLiteral("DlinaPDBEdit"), QStringLiteral("55"));
        retLength = f.Edit(QStringLiteral("DlinaODBEdit"))->text();
        QComboBox* p = f.Combo(QStringLiteral("DiamPCBox"));
        p->setCurrentIndex(3);
        emit p->activated(3);
        retDiam = f.Combo(QStringLiteral("DiamOCBox"))->currentIndex();
        ok(f);
    });
    EXPECT_EQ(retLength, QStringLiteral("55"));
    EXPECT_EQ(retDiam, 3);
    Reopen(pipe, [&](TPassportForm& f) {
        TypeInto(f, QStringLiteral("DlinaPDBEdit"), QStringLiteral("66"));
        retLength = f.Edit(QStringLiteral("DlinaODBEdit"))->text();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(retLength, QStringLiteral("55"));

    // Sizes unchanged within 0.1: the server does not lay the pipe anew; a larger change does.
    const struct
    {
        const char* Length;
        bool Lays;
    } lays[] = {{"55,05", false}, {"57", true}};
    for (const auto& l : lays) {
        SCOPED_TRACE(l.Length);
        const QString before = fServer.CallLog(QStringLiteral("ivanov"));
        Reopen(pipe, [&](TPassportForm& f) {
            TypeInto(f, QStringLiteral("DlinaPDBEdit"), QString::fromLatin1(l.Length));
            ok(f);
        });
        const QString calls = fServer.CallLog(QStringLiteral("ivanov")).mid(before.size());
        EXPECT_EQ(calls.contains(QStringLiteral("UchProkladka")), l.Lays) << S(calls.right(300));
    }

    // The end node unchanged counts itself; after the swap the start node, where the pipe of
    // the block before ends, is already an end: the question, and No keeps the form open.
    QStringList asked;
    bool stillOpen = false;
    const QString endsBefore = Stored(QStringLiteral("SELECT Nusel, Kusel FROM scheme_rows WHERE Id = %1").arg(pipe));
    fClient.Boxes.Texts.clear();
    Reopen(pipe, [&](TPassportForm& f) {
        fClient.Boxes.Texts.clear();
        ok(f);
        asked = fClient.Boxes.Texts;
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(asked.isEmpty()) << S(asked.join(QLatin1Char('|')));
    Reopen(pipe, [&](TPassportForm& f) {
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("ChangeUselNamesBtn")));
        fClient.Boxes.Texts.clear();
        fClient.Boxes.Script = {TDialogAnswer::No()};
        ok(f);
        asked = fClient.Boxes.Texts;
        stillOpen = f.isVisible();
    });
    EXPECT_EQ(asked, QStringList {QStringLiteral("Конечный узел с таким наименованием уже существует. Продолжить?")});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(S(Stored(QStringLiteral("SELECT Nusel, Kusel FROM scheme_rows WHERE Id = %1").arg(pipe))), S(endsBefore));

    // Without full access to the hydraulic parameters a double click opens no calculator.
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_HydroParams"), 1);
    LoadAccessRules();
    bool calculator = false;
    fOther = [&](QDialog& d) {
        if (qobject_cast<TSKMSCalcForm*>(&d))
            calculator = true;
    };
    Reopen(pipe, [&](TPassportForm& f) {
        QLineEdit* sopr = f.Edit(QStringLiteral("DBEdit8"));
        QTest::mouseDClick(sopr, Qt::LeftButton, Qt::NoModifier, QPoint(5, sopr->height() / 2));
        EXPECT_TRUE(sopr->isReadOnly());
    });
    fOther = nullptr;
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_HydroParams"), 2);
    LoadAccessRules();
    EXPECT_FALSE(calculator);
}

// The heat-loss calculation of the passport: without an active source it says so; with one the
// server's figures are shown (and its formula when asked), and its statuses are told.
TEST_F(PipePassportTest, TheHeatLossCalculationShowsTheServersFiguresAndStatuses)
{
    const int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    const QString where = QStringLiteral(" WHERE IdSection = %1").arg(pipe);
    const struct
    {
        const char* Case;
        int Source;
        bool Formula;
        QString Sql; // run before the opening
        QStringList Boxes; // the messages; a formula is checked by its start
        bool Figures;
    } cases[] = {
        {"no source", 0, false, {}, {QStringLiteral("Нет активного источника теплоснабжения!")}, false},
        {"insulated", 1, false, {}, {}, true},
        {"with its formula", 1, true, {}, {QStringLiteral("Q = ")}, true},
        {"no insulation", 1, false, QStringLiteral("UPDATE section_passport SET P_TipIzol = 0, O_TipIzol = 0") + where,
            {QStringLiteral("Не удалось вычислить расчетные тепловые потери!")}, false},
        {"no diameter", 1, false, QStringLiteral("UPDATE section_params SET DiamV_P = 0, DiamV_O = 0") + where,
            {QStringLiteral("Для данного диаметра трубопровода нет данных в таблице нормативных тепловых потерь!")},
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        if (!c.Sql.isEmpty())
            ASSERT_TRUE(fServer.Sql(c.Sql));
        QStringList boxes;
        QString kcal, norm;
        Reopen(pipe, [&](TPassportForm& f) {
            auto* tabs = f.findChild<QTabWidget*>();
            tabs->setCurrentIndex(1);
            ActiveIstok.Id = c.Source;
            if (QCheckBox* formula = f.CheckBox(QStringLiteral("FormulaCBox")); formula && c.Formula)
                formula->setChecked(true);
            fClient.Boxes.Texts.clear();
            ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Расчет")));
            boxes = fClient.Boxes.Texts;
            kcal = f.Edit(QStringLiteral("PoteriK"))->text();
            norm = f.Edit(QStringLiteral("NormEdit"))->text();
            if (c.Formula)
                ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("pipe-heat-losses.png"));
            ActiveIstok.Id = -1;
        });
        ASSERT_EQ(boxes.size(), c.Boxes.size()) << S(boxes.join(QLatin1Char('|')));
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].startsWith(c.Boxes[i])) << S(boxes[i]);
        if (c.Figures) {
            EXPECT_GT(kcal.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 0.0) << S(kcal);
            EXPECT_GT(norm.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 0.0) << S(norm);
        }
    }
}

// The formula the server composes writes its figures with a point; the user reads them with
// the separator of his locale, as every other number of the client.
TEST_F(PipePassportTest, TheHeatLossFormulaReadsInTheUsersLocale)
{
    const int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    const QLocale kept;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(kept); });
    for (const char* name : {"en_US", "ru_RU"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QStringList boxes;
        Reopen(pipe, [&](TPassportForm& f) {
            f.findChild<QTabWidget*>()->setCurrentIndex(1);
            ActiveIstok.Id = 1;
            // Ticked by a click on its box, where a user clicks.
            QAbstractButton* formula = ui_test::FindButton(&f, QStringLiteral("формула"));
            ASSERT_NE(formula, nullptr);
            ASSERT_TRUE(formula->isVisible());
            QTest::mouseClick(formula, Qt::LeftButton, {}, QPoint(6, formula->height() / 2));
            ASSERT_TRUE(formula->isChecked());
            fClient.Boxes.Texts.clear();
            ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Расчет"))));
            boxes = fClient.Boxes.Texts;
            ActiveIstok.Id = -1;
        });
        ASSERT_EQ(boxes.size(), 1);
        static const QRegularExpression figures(QStringLiteral("Qп = (\\S+) Мкал/ч, Qо = (\\S+) Мкал/ч"));
        const QRegularExpressionMatch m = figures.match(boxes[0]);
        ASSERT_TRUE(m.hasMatch()) << S(boxes[0]);
        bool ok = false;
        EXPECT_GT(QLocale().toDouble(m.captured(1), &ok), 0.0) << S(m.captured(1));
        EXPECT_TRUE(ok) << S(m.captured(1));
        EXPECT_TRUE(ui_test::NumbersWithOtherSeparator(boxes).isEmpty()) << S(boxes[0]);
    }
}

// The page's heat losses in the units it names: a 408 mm pipe of 320 m, laid in a channel, its
// supply insulated whole with 60 mm of a 0.05 W/(m·K) cover and its return nine tenths with
// 50 mm, a sixth more in the fittings, at 90 and 50 °C over 5 °C of the channel's air. The
// calculated loss is Q = k / δ · π · (d + δ) · β · (1 + a) · L · (t − tо), the bare tenth
// giving off 12 W/(m²·K) over its surface; the normative one (0.2 + 1.6 · d) W/(m·K) over
// 5 °C of soil. "кВт" shows Q / 1000, "Мкал/ч" Q · 0.8598 · 10⁻³.
TEST_F(PipePassportTest, TheHeatLossesShowInKilowattsAndMegacaloriesAnHour)
{
    const int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    const QString isolation = Stored(QStringLiteral("SELECT min(Id) FROM isolations"));
    ASSERT_GT(isolation.toInt(), 0);
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE section_params SET DiamV_P = 408, DiamV_O = 408, DlinaP = 320, DlinaO = 320 WHERE "
                       "IdSection = %1; UPDATE section_passport SET P_TipIzol = %2, O_TipIzol = %2, P_TolIzol = 60, "
                       "O_TolIzol = 50, P_Stepen = 1, O_Stepen = 0.9, P_Armatura = 0.15, O_Armatura = 0.15, "
                       "Prokladka = 1 WHERE IdSection = %1; UPDATE isolations SET Koef = 0.05 WHERE Id = %2; "
                       "UPDATE network_type_params SET PTemp = 90, OTemp = 50 WHERE Id = %3")
            .arg(pipe)
            .arg(isolation)
            .arg(kHeating)));
    ASSERT_EQ(Stored(QStringLiteral("SELECT count(*) FROM network_type_params WHERE Id = %1").arg(kHeating)),
        QStringLiteral("1"));
    const double pi = std::numbers::pi;
    const auto watts = [&](double k, double delta, double beta, double dt) {
        const double d = 0.408, a = 0.15, length = 320;
        return (k / delta * pi * (d + delta) * beta + 12 * pi * d * (1 - beta)) * (1 + a) * length * dt;
    };
    const double qp = watts(0.05, 0.060, 1.0, 90 - 5), qo = watts(0.05, 0.050, 0.9, 50 - 5);
    const double norm = (0.2 + 1.6 * 0.408) * 320 * ((90 - 5) + (50 - 5));
    constexpr double kMcalPerW = 0.8598e-3;
    std::map<std::string, QString> shown;
    Reopen(pipe, [&](TPassportForm& f) {
        f.findChild<QTabWidget*>()->setCurrentIndex(1);
        ActiveIstok.Id = 1;
        fClient.Boxes.Texts.clear();
        ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Расчет")));
        for (const char* name : {"PoteriPW", "PoteriOW", "PoteriW", "PoteriPK", "PoteriOK", "PoteriK", "NormEdit"})
            shown[name] = f.Edit(QString::fromLatin1(name))->text();
        ActiveIstok.Id = -1;
    });
    EXPECT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
    const struct
    {
        const char* Edit;
        double Expected;
        double Step; // the last digit shown and the kW the edits take as 1.163 a Mcal/h
    } figures[] = {
        {"PoteriPW", qp / 1000, 1e-4 * qp / 1000},
        {"PoteriOW", qo / 1000, 1e-4 * qo / 1000},
        {"PoteriW", (qp + qo) / 1000, 1e-4 * (qp + qo) / 1000},
        {"PoteriPK", qp * kMcalPerW, 1e-4},
        {"PoteriOK", qo * kMcalPerW, 1e-4},
        {"PoteriK", (qp + qo) * kMcalPerW, 1e-4},
        {"NormEdit", norm * kMcalPerW, 1e-2},
    };
    for (const auto& e : figures) {
        SCOPED_TRACE(e.Edit);
        const QString text = shown[e.Edit];
        bool ok = false;
        const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        ASSERT_TRUE(ok) << S(text);
        EXPECT_NEAR(v, e.Expected, e.Step) << S(text);
    }
}

// Every number the heat pipe's passport shows on each of its pages, the heat-loss page's
// temperatures and figures after "Расчет" among them, is written with the decimal separator of
// the user's locale, under either.
TEST_F(PipePassportTest, EveryNumberOfEveryPageHasTheLocalesSeparator)
{
    const int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    const QLocale was;
    for (const QLocale& locale :
        {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Russian, QLocale::Russia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        QStringList shown;
        QString loss;
        Reopen(pipe, [&](TPassportForm& f) {
            ActiveIstok.Id = 1;
            auto* tabs = f.findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                for (QAbstractButton* b : tabs->widget(i)->findChildren<QAbstractButton*>())
                    if (b->text() == QStringLiteral("Расчет") && b->isVisible())
                        ui_test::Click(b);
                shown << ui_test::ShownTexts(f);
            }
            loss = f.Edit(QStringLiteral("PoteriK"))->text();
            ActiveIstok.Id = -1;
        });
        // The page's figures are there to be read.
        EXPECT_FALSE(loss.isEmpty());
        EXPECT_TRUE(shown.contains(loss)) << S(loss);
        const QStringList wrong = ui_test::NumbersWithOtherSeparator(shown);
        EXPECT_TRUE(wrong.isEmpty()) << S(wrong.join(QLatin1Char('|')));
    }
    QLocale::setDefault(was);
}

// The water and wastewater pipes write their one pipe's values the same way.
// Without full access to the hydraulic parameters the material and diameters are not written
// back: a pipe without a material (shown with the user's default one) or with nominal diameters
// shown keeps them, and what the user may change (its valve states, its transit flag) is written
// whole instead of being refused with them.
TEST_F(PipePassportTest, BelowTheHydraulicRuleTheOtherEditsAreWrittenWhole)
{
    const int pipe = OpenHeatPipe([](TPassportForm&) {});
    ASSERT_GT(pipe, 0);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_passport SET IdDiamTab = 0, StepP = 0, IsTransit = 0 "
                                           "WHERE IdSection = %1")
                                .arg(pipe)));
    const int savedIspDiam = ParamSet.Tables.IspDiam;
    const QString diameters =
        Stored(QStringLiteral("SELECT DiamV_P, DiamU_P, DiamN_P FROM section_params WHERE IdSection = %1").arg(pipe));
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_HydroParams"), 1);
    LoadAccessRules();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ParamSet.Tables.IspDiam = kind;
        QStringList boxes;
        Reopen(pipe, [&](TPassportForm& f) {
            EXPECT_FALSE(f.Combo(QStringLiteral("TipMaterCB"))->isEnabled());
            QComboBox* state = f.Combo(QStringLiteral("CBox1"));
            state->setCurrentIndex(1 - kind);
            emit state->activated(1 - kind);
            QCheckBox* transit = f.CheckBox(QStringLiteral("TransitCB"));
            ASSERT_TRUE(transit->isEnabled());
            QTest::mouseClick(transit, Qt::LeftButton, {}, QPoint(8, transit->height() / 2));
            fClient.Boxes.Texts.clear();
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            boxes = fClient.Boxes.Texts;
        });
        EXPECT_TRUE(boxes.isEmpty()) << S(boxes.join(QLatin1Char('|')));
        EXPECT_EQ(S(Stored(QStringLiteral("SELECT IdDiamTab, StepP, IsTransit FROM section_passport WHERE "
                                          "IdSection = %1")
                               .arg(pipe))),
            S(QStringLiteral("0|%1|%2").arg(1 - kind).arg(1 - kind)));
        EXPECT_EQ(
            S(Stored(
                QStringLiteral("SELECT DiamV_P, DiamU_P, DiamN_P FROM section_params WHERE IdSection = %1").arg(pipe))),
            S(diameters));
    }
    ParamSet.Tables.IspDiam = savedIspDiam;
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_HydroParams"), 2);
    LoadAccessRules();
}

// A wastewater pipe follows one rule on both sides: "Dat_Uch_DrainParams" governs its length
// (the heat pipes' hydraulic rule does not), and its slope and roughness follow no rule.
TEST_F(PipePassportTest, AWastewaterPipeFollowsItsOwnRuleOnBothSides)
{
    ChooseNetwork(kDrain);
    const struct
    {
        int Drain;
        const char* Edit;
        const char* Typed;
        const char* Column;
        QString Stored;
    } cases[] = {{2, "DBEdit4", "77", "DlinaP", QStringLiteral("77.0")},
        {1, "DBEdit6", "1,5", "SherP", QStringLiteral("1.5")}, {0, "DBEdit1", "0,02", "Uklon", QStringLiteral("0.02")}};
    fServer.SetAccess(1, QStringLiteral("Dat_Uch_HydroParams"), 0);
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        fServer.SetAccess(1, QStringLiteral("Dat_Uch_DrainParams"), c.Drain);
        LoadAccessRules();
        QStringList boxes;
        bool lengthLocked = false;
        const auto onForm = [&](TPassportForm& f) {
            const QLineEdit* length = f.Edit(QStringLiteral("DBEdit4"));
            lengthLocked = length->isReadOnly() || !length->isEnabled();
            EXPECT_TRUE(ui_test::TypeInto(f.Edit(QString::fromLatin1(c.Edit)), QString::fromLatin1(c.Typed)));
            fClient.Boxes.Texts.clear();
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            boxes = fClient.Boxes.Texts;
        };
        if (id == 0)
            id = ClickUntilOpened(obTruba, {}, onForm);
        else
            Reopen(id, onForm);
        ASSERT_GT(id, 0) << S(fMissed.join(QLatin1Char('|')));
        EXPECT_EQ(lengthLocked, c.Drain < 2);
        EXPECT_TRUE(boxes.isEmpty()) << S(boxes.join(QLatin1Char('|')));
        EXPECT_EQ(S(Stored(QStringLiteral("SELECT %1 FROM section_params WHERE IdSection = %2")
                               .arg(QString::fromLatin1(c.Column))
                               .arg(id))),
            S(c.Stored));
    }
    for (const char* rule : {"Dat_Uch_HydroParams", "Dat_Uch_DrainParams"})
        fServer.SetAccess(1, QString::fromLatin1(rule), 2);
    LoadAccessRules();
}

TEST_F(PipePassportTest, TheReducedPipePassportsWriteTheirValues)
{
    const struct
    {
        int Network;
        const char* Length;
        QString Stored;
    } cases[] = {{kWater, "321", QStringLiteral("321.0")}, {kDrain, "123,5", QStringLiteral("123.5")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Network);
        ChooseNetwork(c.Network);
        int result = -1;
        const int id = ClickUntilOpened(obTruba, {}, [&](TPassportForm& f) {
            TypeInto(f, QStringLiteral("DBEdit4"), QString::fromLatin1(c.Length));
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            result = f.result();
        });
        ASSERT_GT(id, 0) << S(fMissed.join(QLatin1Char('|')));
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(
            S(Stored(QStringLiteral("SELECT DlinaP FROM section_params WHERE IdSection = %1").arg(id))), S(c.Stored));
    }
}

} // namespace
