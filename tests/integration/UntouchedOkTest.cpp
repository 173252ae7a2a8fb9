// "Готово" with nothing changed stores nothing the user did not change. Every kind of the table of
// object kinds that has a passport, opened as an information click opens it on objects of that kind in
// each network of the demo town (and in the view of all networks), is closed at once with
// "Готово": no question is asked, and the server's whole database afterwards differs from what
// it held while the passport was open only by the writes the passport makes of its own accord
// (listed below, each with its reason); the opening itself only adds rows. The settings dialog
// likewise, with every page shown: nothing stored and the scheme's captions as they were.

#include "DemoClientFixture.h"
#include "StoredRows.h"
#include "UserActions.h"

#include "passports/engine/PassportForm.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/ParamsForm.h"
#include "scheme/view/SchemForm.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemObjTypes.h"
#include "shell/MainCForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// A write that a passport's "Готово" makes with nothing changed, as the passport is meant to:
// the table and column, which rows it may touch, and why.
struct TOwnWrite
{
    const char* Table;
    const char* Column;
    std::function<bool(const TDevServer&, const TStoredChange&)> Applies;
    const char* Reason;
};

// The pipe a change of its passport row names by its key: "IdSection=<id>" in the passport's
// table, "Id=<id>" in the row the server prepares for the passport to edit.
int SectionOf(const TStoredChange& c)
{
    const bool keyed = c.Key.startsWith(QLatin1String("IdSection=")) || c.Key.startsWith(QLatin1String("Id="));
    return keyed ? c.Key.section(QLatin1Char('='), 1).toInt() : 0;
}

// A pipe that lies in a channel.
bool InChannel(const TDevServer& server, int pipe)
{
    return !server.SqlRows(QStringLiteral("SELECT 1 FROM kanal_pipes WHERE IdPipe = %1").arg(pipe)).isEmpty();
}

const QList<TOwnWrite>& OwnWrites()
{
    static const auto layingFromChannel = [](const TDevServer& server, const TStoredChange& c) {
        return c.After == QLatin1String("0") && InChannel(server, SectionOf(c));
    };
    static const char* const kFromChannel =
        "a pipe that lies in a channel takes its laying from the channel: its own laying kind is 0";
    // A washer's passport stores its side on every OK: 100 mm passes on the side it sits on,
    // 2500 mm on the other.
    static const auto washerSide = [](const TDevServer& server, const TStoredChange& c) {
        const int element = c.Key.section(QLatin1Char('='), 1).toInt();
        return (c.After == QLatin1String("100") || c.After == QLatin1String("2500")) &&
            server.SqlRows(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = %1").arg(element)) ==
            QStringList {QString::number(ObjKind(obShaiba).Tip)};
    };
    static const char* const kWasherSide = "a washer's side: 100 mm on the side it sits on, 2500 mm on the other";
    static const QList<TOwnWrite> writes = {
        {"section_passport", "Prokladka", layingFromChannel, kFromChannel},
        {"equip_params", "DiamP", washerSide, kWasherSide},
        {"equip_params", "DiamO", washerSide, kWasherSide},
    };
    return writes;
}

const TOwnWrite* OwnWriteOf(const TDevServer& server, const TStoredChange& c)
{
    if (c.Kind != TStoredChange::Changed)
        return nullptr;
    for (const TOwnWrite& w : OwnWrites())
        if (c.Table == QLatin1String(w.Table) && c.Column == QLatin1String(w.Column) && w.Applies(server, c))
            return &w;
    return nullptr;
}

// The kinds of the table of object kinds that have a passport.
std::vector<TObjType> KindsWithPassports()
{
    std::vector<TObjType> kinds;
    for (const TObjKind& k : ObjKinds)
        if (k.Passport)
            kinds.push_back(k.Kind);
    return kinds;
}

// The networks of the demo town (heating, cold water, wastewater) and the view of all networks.
constexpr int kNetworks[] = {1, 3, 4, 0};

class UntouchedOkTest : public TDemoClientTest
{
protected:
    // A kind the demo town holds none of gets one before the client loads the scheme: a copy of
    // the first valve (of the first chamber for a kind every network shows) with the kind's type
    // and its height as its caption (a geodetic mark's caption is its height), so that its
    // passport is opened too. False when none could be made.
    bool PlaceOneOf(TObjType kind)
    {
        const TObjKind& k = ObjKind(kind);
        if (!fServer.SqlRows(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Tip = %1 LIMIT 1").arg(k.Tip)).isEmpty())
            return true;
        const QString columns = fServer
                                    .SqlRows(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info("
                                                            "'scheme_rows') WHERE name NOT IN ('Id', 'Tip', 'Cod')"))
                                    .value(0);
        const int donor = k.Shown == ksAlways ? 3 : 10;
        return !columns.isEmpty() &&
            fServer.Sql(
                QStringLiteral("INSERT INTO scheme_rows (Id, Tip, Cod, %1) SELECT (SELECT max(Id) + 1 FROM "
                               "scheme_rows), %2, CAST(Geo AS TEXT), %1 FROM scheme_rows WHERE Tip = %3 ORDER BY Id "
                               "LIMIT 1")
                    .arg(columns)
                    .arg(k.Tip)
                    .arg(donor));
    }

    // The objects of the kind the test opens in the network chosen: the first one shown in the
    // opening contour and, for pipes, the first that lies in a channel and the first whose end
    // node other pipes of the network end at too (a junction).
    QList<TSchemObject*> Objects(TObjType kind)
    {
        QList<TSchemObject*> r;
        const auto shown = [&](TSchemObject* o) {
            return o && o->Id() > 0 && o->IdKontur() == ActiveKontur.Id && o->IsVisible() && KindShownNow(kind) &&
                (kind != obTruba || o->IdNetwork() == ActiveNetwork.Id);
        };
        const auto first = [&](const QStringList& among) {
            for (int i = 0; i < SchemArrayLength(kind); ++i)
                if (TSchemObject* o = SchemArrayObjectAt(kind, i);
                    shown(o) && (among.isEmpty() || among.contains(QString::number(o->Id())))) {
                    if (!r.contains(o))
                        r << o;
                    return;
                }
        };
        first({});
        if (kind == obTruba && !r.isEmpty()) {
            for (const QString& sql : {QStringLiteral("SELECT IdPipe FROM kanal_pipes"),
                     QStringLiteral("SELECT p.Id FROM scheme_rows p WHERE p.Tip = 2 AND p.IdNetwork = %1 AND "
                                    "p.Kusel <> 0 AND EXISTS (SELECT 1 FROM scheme_rows q WHERE q.Tip = 2 AND "
                                    "q.IdNetwork = p.IdNetwork AND q.Id <> p.Id AND abs(q.Kusel) = abs(p.Kusel))")
                         .arg(ActiveNetwork.Id)})
                if (const QStringList among = fServer.SqlRows(sql); !among.isEmpty())
                    first(among);
        }
        return r;
    }

    // Opens the object's passport as an information click does and closes it with "Готово" at once;
    // the rows the opening made, the changes of "Готово" and what it asked are checked. The name
    // of the passport, empty when none of the object came up.
    QString OkUntouched(TSchemObject* o)
    {
        if (SchemForm->ShowObject(o->Id(), o->ObjType()) != o->Id()) {
            ADD_FAILURE() << "the object is not shown";
            return {};
        }
        const TStoredRows before(fServer);
        std::unique_ptr<TStoredRows> atOpen;
        QString opened;
        QStringList asked;
        bool stayed = false;
        fClient.Boxes.Texts.clear();
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form || form->CurrObjId != o->Id()) {
                ADD_FAILURE() << "another window came up: " << S(d.objectName());
                d.reject();
                return;
            }
            opened = form->objectName();
            atOpen = std::make_unique<TStoredRows>(fServer);
            fClient.Boxes.Texts.clear();
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово"))));
            asked = fClient.Boxes.Texts;
            stayed = form->isVisible();
            if (stayed)
                QTest::keyClick(form, Qt::Key_Escape);
        };
        // What an information click on it runs (a click itself may land on a label or a plot
        // lying over it).
        auto* info = dynamic_cast<IObjInfo*>(o);
        if (!info) {
            ADD_FAILURE() << "the object has no information operation";
            return {};
        }
        info->GetInfo();
        fClient.Boxes.OnModal = nullptr;
        if (!atOpen)
            return {};
        SCOPED_TRACE(S(opened));
        EXPECT_TRUE(asked.isEmpty()) << "asked: " << S(asked.join(QLatin1Char('|')));
        EXPECT_FALSE(stayed) << "the passport stayed open";

        const TStoredRows after(fServer);
        const QList<TStoredChange> opening = atOpen->ChangesSince(before);
        EXPECT_TRUE(atOpen->Error().isEmpty()) << S(atOpen->Error());
        QStringList changedAtOpen;
        for (const TStoredChange& c : opening)
            if (c.Kind != TStoredChange::Added)
                changedAtOpen << c.Text();
        EXPECT_TRUE(changedAtOpen.isEmpty()) << "the opening changed stored rows:\n"
                                             << S(changedAtOpen.join(QLatin1Char('\n')));
        QStringList stored;
        for (const TStoredChange& c : after.ChangesSince(*atOpen))
            if (!OwnWriteOf(fServer, c))
                stored << c.Text();
        EXPECT_TRUE(after.Error().isEmpty()) << S(after.Error());
        EXPECT_TRUE(stored.isEmpty()) << "\"Готово\" with nothing changed stored:\n"
                                      << S(stored.join(QLatin1Char('\n')));
        return opened;
    }
};

class UntouchedPassportTest : public UntouchedOkTest, public ::testing::WithParamInterface<TObjType>
{};

TEST_P(UntouchedPassportTest, OkWithNothingChangedStoresNothingAndAsksNothing)
{
    const TObjType kind = GetParam();
    ASSERT_TRUE(PlaceOneOf(kind));
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emInfo));
    QStringList opened;
    for (const int network : kNetworks) {
        SCOPED_TRACE(network);
        ChooseNetwork(f, network);
        ASSERT_EQ(ActiveNetwork.Id, network);
        for (TSchemObject* o : Objects(kind)) {
            SCOPED_TRACE(o->Id());
            const QString form = OkUntouched(o);
            EXPECT_FALSE(form.isEmpty()) << "no passport of object " << o->Id() << " came up";
            opened << QStringLiteral("%1:%2").arg(form).arg(o->Id());
        }
    }
    EXPECT_FALSE(opened.isEmpty()) << "the demo town shows no object of the kind";
    std::cout << "[ opened   ] " << S(opened.join(QLatin1Char(' '))) << '\n';
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UntouchedPassportTest, ::testing::ValuesIn(KindsWithPassports()),
    [](const ::testing::TestParamInfo<TObjType>& info) { return std::string(ObjKind(info.param).Passport); });

// A heat pipe stored in a channel that its drawing does not meet (the data tools link a pipe to a
// channel whose ends lie near its own): its passport lists the channel and shows it chosen, with
// the channel's laying; "Готово" keeps the link. Only the user's choice of "Не выбран" drops it.
TEST_F(UntouchedOkTest, APipeKeepsTheChannelItIsStoredInUnlessTheUserChoosesNone)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->resize(1280, 720);
    f->InfoObjMode->trigger();
    ChooseNetwork(f, 1);
    TSchemObject* pipe = nullptr;
    for (TSchemObject* o : Objects(obTruba))
        if (!pipe && InChannel(fServer, o->Id()))
            pipe = o;
    ASSERT_NE(pipe, nullptr);
    const auto link = [&] {
        return fServer.SqlRows(QStringLiteral("SELECT IdKanal FROM kanal_pipes WHERE IdPipe = %1").arg(pipe->Id()));
    };
    const QStringList channel = link();
    ASSERT_EQ(channel.size(), 1) << "the demo lays a pipe of the opening contour in a channel";
    // Its drawing lies beside the channel's, not on it.
    TSchemObject* kanal = SchemArrayFind(obKanal, channel[0].toInt());
    ASSERT_NE(kanal, nullptr);
    const TIntRect p = pipe->GetRect(), k = kanal->GetRect();
    EXPECT_TRUE(p.Left > k.Right || k.Left > p.Right || p.Top > k.Bottom || k.Top > p.Bottom)
        << "the rectangles meet: the list would have the channel anyway";

    for (const bool none : {false, true}) {
        SCOPED_TRACE(none ? "\"Не выбран\" chosen" : "untouched");
        QString shown, laying;
        bool lists = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            ASSERT_NE(form, nullptr);
            QComboBox* path = form->Combo(QStringLiteral("UchPathCBox"));
            ASSERT_NE(path, nullptr);
            shown = path->currentText();
            lists = path->findData(channel[0].toInt()) > 0;
            if (none) {
                path->setCurrentIndex(0);
                emit path->activated(0);
            }
            ui_test::SaveArtefact(ui_test::Picture(form),
                none ? QStringLiteral("pipe-channel-none.png") : QStringLiteral("pipe-channel-kept.png"));
            ui_test::SaveArtefact(ui_test::Picture(path->parentWidget()),
                none ? QStringLiteral("pipe-channel-none-list.png") : QStringLiteral("pipe-channel-kept-list.png"));
            ASSERT_TRUE(ui_test::ClickTab(form, QStringLiteral("Тепловые потери")));
            laying = form->Combo(QStringLiteral("ProkladkaCB"))->currentText();
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово"))));
        };
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        ASSERT_EQ(SchemForm->ShowObject(pipe->Id(), obTruba), pipe->Id());
        fClient.Boxes.Texts.clear();
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(pipe));
        fClient.Boxes.OnModal = nullptr;
        EXPECT_TRUE(lists);
        EXPECT_NE(S(shown), "Не выбран");
        if (!none)
            EXPECT_EQ(S(laying), "Канальная") << "the channel's laying";
        EXPECT_EQ(link(), none ? QStringList() : channel);
    }
}

// The settings dialog opened from the main menu, every page of its tree shown by a click, then
// "Готово": the database as it was, the captions' fonts as they were, nothing said.
TEST_F(UntouchedOkTest, TheSettingsWithEveryPageShownStoreNothing)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    const auto fonts = ObjFonts;
    const TStoredRows before(fServer);
    QStringList pages;
    QStringList said;
    bool stayed = false;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TParamsForm*>(&d);
        if (!form) {
            ADD_FAILURE() << "another window came up: " << S(d.objectName());
            d.reject();
            return;
        }
        fClient.Boxes.Texts.clear();
        auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("PagesTreeView"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->scrollToItem(*it);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(*it).center());
            pages << (*it)->text(0);
            if (pages.last() == QStringLiteral("Шрифты"))
                ui_test::SaveArtefact(ui_test::Picture(form), QStringLiteral("settings-fonts-untouched.png"));
        }
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово"))));
        said = fClient.Boxes.Texts;
        stayed = form->isVisible();
        if (stayed)
            d.reject();
    };
    ASSERT_TRUE(ui_test::PickMenuItem(f, QStringLiteral("Настройки")));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_GE(pages.size(), 18) << S(pages.join(QLatin1Char('|')));
    EXPECT_TRUE(pages.contains(QStringLiteral("Шрифты"))) << S(pages.join(QLatin1Char('|')));
    EXPECT_TRUE(said.isEmpty()) << S(said.join(QLatin1Char('|')));
    EXPECT_FALSE(stayed);
    const TStoredRows after(fServer);
    const QStringList stored = ChangeTexts(after.ChangesSince(before));
    EXPECT_TRUE(after.Error().isEmpty()) << S(after.Error());
    EXPECT_TRUE(stored.isEmpty()) << "\"Готово\" with nothing changed stored:\n" << S(stored.join(QLatin1Char('\n')));
    const auto text = [](const TObjFont& font) {
        return S(QStringLiteral("%1 %2/%3 px").arg(font.fName).arg(font.fSize).arg(font.fMaxSize));
    };
    for (const TObjKind& k : ObjKinds)
        EXPECT_EQ(text(ObjFonts[k.Kind]), text(fonts[k.Kind])) << "the caption font of " << k.Caption;
}

} // namespace
