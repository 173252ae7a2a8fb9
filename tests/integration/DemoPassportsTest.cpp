// The element passports in the whole client on the demo town: in information mode a click
// on a node, a regulator or a reservoir of the opening contour opens its passport; the new
// name written with Ctrl+Enter reaches the server and the scheme object shows it.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "app/wiring/Wiring.h"
#include "passports/consumers/SystemDialog.h"
#include "passports/engine/PassportForm.h"
#include "platform/core/LocaleDate.h"
#include "platform/ui/DateField.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QScopeGuard>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kHeating = 1;
constexpr int kWater = 3;

class DemoPassportsTest : public TDemoClientTest
{
protected:
    static QString CaptionOf(TSchemObject* o)
    {
        auto* c = dynamic_cast<ICapObject*>(o);
        return c ? c->GetCaption() : QStringLiteral("<no caption>");
    }

    // The first object of the kind in the opening contour that carries the caption (any
    // caption when it is empty).
    static TSchemObject* InContour(TObjType kind, const QString& caption)
    {
        for (int i = 0; i < SchemArrayLength(kind); ++i) {
            TSchemObject* o = SchemArrayObjectAt(kind, i);
            if (o && o->Id() > 0 && o->IdKontur() == ActiveKontur.Id && (caption.isEmpty() || CaptionOf(o) == caption))
                return o;
        }
        return nullptr;
    }

    QString Cod(int id) const
    {
        const QStringList rows = fServer.SqlRows(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(id));
        return rows.size() == 1 ? rows[0] : QStringLiteral("<%1 rows>").arg(rows.size());
    }
};

TEST_F(DemoPassportsTest, AnInformationClickOpensThePassportAndOkRenamesTheObject)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveKontur.Id, 0);
    f->InfoObjMode->trigger();
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emInfo));

    const struct
    {
        TObjType Kind;
        int Network;
        QString Caption; // empty: any object of the kind
        QString Form;
        QString NewName;
        QString List; // a directory list of the form, with an item it shows
        QString Item;
    } cases[] = {
        {obUsel, kHeating, {}, QStringLiteral("TUselDatForm"), QStringLiteral("Узел Садовый"), {}, {}},
        {obRegul, kHeating, QStringLiteral("РД-1"), QStringLiteral("TRegulDatForm"), QStringLiteral("РД-ЦТП-1"), {},
            {}},
        {obReservuar, kWater, QStringLiteral("РЧВ-1"), QStringLiteral("THydroRezervWhaterForm"),
            QStringLiteral("РЧВ Северный"), QStringLiteral("StreetsCBox"), QStringLiteral("Садовая")},
        {obTKam, kHeating, {}, QStringLiteral("TTkDatForm"), QStringLiteral("ТК Садовая"), QStringLiteral("TypeCBox"),
            {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Form));
        ChooseNetwork(f, c.Network);
        ASSERT_EQ(ActiveNetwork.Id, c.Network);
        TSchemObject* o = InContour(c.Kind, c.Caption);
        ASSERT_NE(o, nullptr) << "the opening contour holds one";
        const int id = o->Id();
        ASSERT_EQ(SchemForm->ShowObject(id, c.Kind), id);
        const QPoint at = CentreOf(o);
        ASSERT_TRUE(SchemForm->SBox->viewport()->rect().contains(at));

        QString opened;
        QStringList items;
        int result = -1;
        fClient.Boxes.Texts.clear();
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form)
                return;
            opened = form->objectName();
            if (!c.List.isEmpty())
                if (QComboBox* list = form->Combo(c.List))
                    for (int i = 0; i < list->count(); ++i)
                        items << list->itemText(i);
            QLineEdit* name = form->NameEdit();
            ASSERT_NE(name, nullptr);
            name->selectAll();
            name->insert(c.NewName);
            QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
            result = form->result();
            if (form->isVisible())
                QTest::keyClick(form, Qt::Key_Escape);
        };
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        fClient.Boxes.OnModal = nullptr;

        EXPECT_EQ(S(opened), S(c.Form)) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        EXPECT_GT(result, 0);
        // The form itself is the only window that came up: no refusal, no error.
        EXPECT_EQ(fClient.Boxes.Texts.size(), 1) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        if (!c.List.isEmpty())
            EXPECT_TRUE(c.Item.isEmpty() ? !items.isEmpty() : items.contains(c.Item))
                << S(items.join(QLatin1Char('|')));
        EXPECT_EQ(S(Cod(id)), S(c.NewName));
        TSchemObject* shown = SchemArrayFind(c.Kind, id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(S(CaptionOf(shown)), S(c.NewName));
    }
}

// The town's sources answer an information click with their passports: the boiler house, the
// CTP and the pump station; never that their data is missing.
TEST_F(DemoPassportsTest, AnInformationClickOnASourceOpensItsPassportOrSaysTheWindowIsNotThere)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    const struct
    {
        TObjType Kind;
        int Network;
        QString Form; // empty: no form
        QStringList Boxes;
    } cases[] = {
        {obKotel, kHeating, QStringLiteral("TIstKotelDatForm"), {QStringLiteral("Котельная")}},
        {obCTP, kHeating, QStringLiteral("TCTPForm"), {QStringLiteral("ЦТП")}},
        {obPNS, kWater, QStringLiteral("TPNSDatForm"), {QStringLiteral("Подкачивающая насосная станция")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        ChooseNetwork(f, c.Network);
        TSchemObject* o = InContour(c.Kind, {});
        ASSERT_NE(o, nullptr) << "the opening contour holds one";
        ASSERT_EQ(SchemForm->ShowObject(o->Id(), c.Kind), o->Id());
        QString opened;
        fClient.Boxes.Texts.clear();
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TPassportForm*>(&d)) {
                opened = form->objectName();
                QTest::keyClick(form, Qt::Key_Escape);
            }
        };
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
        fClient.Boxes.OnModal = nullptr;
        EXPECT_EQ(S(opened), S(c.Form));
        EXPECT_EQ(fClient.Boxes.Texts, c.Boxes) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
    }
}

// An information click on a consumer of the heat network opens its passport on the town's
// rows: the address, the building and its tenants, the installed systems; each page is saved
// as a picture for a person to look at.
TEST_F(DemoPassportsTest, AnInformationClickOnAConsumerOpensItsPassport)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = DemoHouseInView(f);
    ASSERT_NE(o, nullptr) << "the opening contour holds a consumer with tenants";
    QString opened;
    QString address;
    int tenants = 0;
    QString system;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.OnModal = [&](QDialog& d) {
        // The heating system's dialog, opened from its picture on the diagram.
        if (auto* dialog = qobject_cast<TSystemDialog*>(&d)) {
            system = dialog->objectName();
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        address = form->Edit(QStringLiteral("AddressEdit"))->text();
        auto* tabs = form->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            ui_test::SaveArtefact(ui_test::Picture(form), QStringLiteral("potr-page-%1.png").arg(i));
        }
        if (auto* grid = form->findChild<QTableWidget*>(QStringLiteral("ArendGrid")))
            tenants = grid->rowCount();
        tabs->setCurrentIndex(0);
        if (auto* heating = form->findChild<QToolButton*>(QStringLiteral("Podogr_Otop"));
            heating && heating->isVisibleTo(form))
            ui_test::Click(heating);
        QTest::keyClick(form, Qt::Key_Escape);
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "TPotrForm");
    EXPECT_NE(address, QStringLiteral("Не указан"));
    EXPECT_EQ(tenants, 2);
    EXPECT_EQ(S(system), "TZavisimForm");
    EXPECT_EQ(fClient.Boxes.Texts,
        QStringList({QStringLiteral("Потребитель"), QStringLiteral("Зависимая система отопления")}));
}

// A habitual double click on a consumer in information mode, as the platform delivers it: the
// first press opens the passport with its heating-system list under the pointer; the release of
// that press goes to the scheme's window, the second press and its release to the passport.
// They drop open no list and change nothing in it.
TEST_F(DemoPassportsTest, TheDoubleClickThatOpensAPassportIsNotTakenByIt)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = DemoHouseInView(f);
    ASSERT_NE(o, nullptr) << "the opening contour holds a consumer";
    QWidget* viewport = SchemForm->SBox->viewport();
    QWindow* scheme = viewport->window()->windowHandle();
    ASSERT_NE(scheme, nullptr);
    // Where the passport puts its heating-system list, seen by a click of its own...
    QPoint listAt;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* list = d.findChild<QComboBox*>(QStringLiteral("OtopCBox")); list && list->isVisible())
            listAt = list->mapToGlobal(list->rect().center());
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    ASSERT_FALSE(listAt.isNull()) << "the passport shows no heating-system list";
    // ...and the scheme zoomed in and scrolled so that the consumer lies there: the list comes
    // up under the pointer.
    SchemForm->SetScaleAt(std::min(SchemForm->ScalePct() * 3, TSchemForm::MaxScale), CentreOf(o));
    const QPoint shift = viewport->mapToGlobal(CentreOf(o)) - listAt;
    SchemForm->SBox->horizontalScrollBar()->setValue(SchemForm->SBox->horizontalScrollBar()->value() + shift.x());
    SchemForm->SBox->verticalScrollBar()->setValue(SchemForm->SBox->verticalScrollBar()->value() + shift.y());
    QCoreApplication::processEvents();
    const QPoint pointer = viewport->mapToGlobal(CentreOf(o));
    ASSERT_EQ(pointer, listAt) << "the scheme does not scroll that far";
    ASSERT_TRUE(viewport->rect().contains(CentreOf(o)));
    // Past any click an earlier test made, so that only these make a double click.
    const int t = QTest::lastMouseTimestamp + 10 * QTest::mouseDoubleClickInterval;
    QTest::lastMouseTimestamp = t + 10 * QTest::mouseDoubleClickInterval;
    const auto send = [&pointer](QWindow* w, QEvent::Type type, int at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(w, w->mapFromGlobal(pointer), pointer, held, Qt::LeftButton, type, {}, at);
    };
    QString opened;
    QString before;
    QString after;
    QString popup;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        auto* list = form->findChild<QComboBox*>(QStringLiteral("OtopCBox"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        ASSERT_EQ(form->childAt(form->mapFromGlobal(pointer)), list);
        before = ui_test::ValueText(list);
        // A list dropped open at any moment of it counts, even one the release closed again.
        const auto look = [&popup] {
            QCoreApplication::processEvents();
            if (QWidget* p = QApplication::activePopupWidget())
                popup = QString::fromLatin1(p->metaObject()->className());
        };
        send(scheme, QEvent::MouseButtonRelease, t + 60);
        look();
        send(form->windowHandle(), QEvent::MouseButtonPress, t + 140);
        look();
        send(form->windowHandle(), QEvent::MouseButtonRelease, t + 200);
        look();
        if (QWidget* p = QApplication::activePopupWidget())
            p->close();
        after = ui_test::ValueText(list);
        // The next click, a moment later, is the user's own: it opens the list.
        send(form->windowHandle(), QEvent::MouseButtonPress, t + 1000);
        send(form->windowHandle(), QEvent::MouseButtonRelease, t + 1060);
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "a click of its own does not open the list";
        if (QWidget* p = QApplication::activePopupWidget())
            p->close();
        QTest::keyClick(form, Qt::Key_Escape);
    };
    send(scheme, QEvent::MouseButtonPress, t);
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "TPotrForm");
    EXPECT_EQ(S(popup), "") << "the double click dropped open a list";
    EXPECT_EQ(S(after), S(before));
}

// A consumer passport closed with "Готово" and nothing touched keeps its building's cadastral
// plot: the list holds the plot objects of the model, one of which the building record names;
// a plot the list lacks (another model's) is kept as well.
TEST_F(DemoPassportsTest, AConsumerPassportClosedUntouchedKeepsItsBuildingsPlot)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = DemoHouseInView(f);
    ASSERT_NE(o, nullptr);
    const QString address =
        fServer.SqlRows(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(o->Id())).value(0);
    const auto storedPlot = [&] {
        return fServer.SqlRows(QStringLiteral("SELECT Kadastr FROM buildings WHERE IdAddr = %1").arg(address)).value(0);
    };
    const QString plot = storedPlot();
    ASSERT_GT(plot.toInt(), 0) << "the demo's building names its plot";
    const QString number = Cod(plot.toInt());
    ASSERT_TRUE(number.startsWith(u"77:01:")) << S(number);
    const struct
    {
        const char* Name;
        QString Stored;
        QString Shown;
    } cases[] = {
        {"a plot of the model", plot, number},
        {"a plot the list lacks", QStringLiteral("987654"), QStringLiteral("Нет")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("UPDATE buildings SET Kadastr = %1 WHERE IdAddr = %2").arg(c.Stored, address)));
        QString shown;
        QStringList listed;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form)
                return;
            QComboBox* plots = form->Combo(QStringLiteral("KadastrCBox"));
            shown = plots->currentText();
            for (int i = 0; i < plots->count(); ++i)
                listed << plots->itemText(i);
            ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово")));
        };
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
        fClient.Boxes.OnModal = nullptr;
        EXPECT_EQ(S(shown), S(c.Shown));
        EXPECT_TRUE(listed.contains(number)) << S(listed.join(QLatin1Char('|')));
        EXPECT_EQ(storedPlot(), c.Stored);
    }
}

// A water well's passport closed with "Готово" and nothing touched leaves its kind as it was: a
// hydrant of the demo stays a hydrant, and its record, made as the passport opened, says so.
TEST_F(DemoPassportsTest, AWellsPassportClosedUntouchedKeepsItsKind)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    ChooseNetwork(f, kWater);
    // The opening contour's first hydrant (its first well where it has none).
    const QStringList wells =
        fServer.SqlRows(QStringLiteral("SELECT Id, Vid FROM scheme_rows WHERE Tip = 15 AND IdKontur = %1 AND "
                                       "IdObject = %2 ORDER BY Vid = 2 DESC, Id")
                            .arg(ActiveKontur.Id)
                            .arg(ActiveObjectId));
    ASSERT_FALSE(wells.isEmpty());
    const int id = wells[0].section(QLatin1Char('|'), 0, 0).toInt();
    const QString vid = wells[0].section(QLatin1Char('|'), 1);
    EXPECT_EQ(vid, QStringLiteral("2")) << "the demo's wells have kinds of their list, hydrants among them";
    ASSERT_EQ(SchemForm->ShowObject(id, obPozhGidr), id);
    TSchemObject* o = nullptr;
    for (int i = 0; i < SchemArrayLength(obPozhGidr) && !o; ++i)
        if (TSchemObject* w = SchemArrayObjectAt(obPozhGidr, i); w && w->Id() == id)
            o = w;
    ASSERT_NE(o, nullptr);
    QString opened, kind;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        kind = form->Combo(QStringLiteral("TypeCBox"))->currentText();
        ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово")));
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "THydroKolodecForm");
    EXPECT_EQ(S(kind), "С пож. гидрантом");
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT r.Vid, p.Tip FROM scheme_rows r JOIN equip_params p ON "
                                             "p.IdElem = r.Id WHERE r.Id = %1")
                                  .arg(id)),
        QStringList {QStringLiteral("%1|%2").arg(vid).arg(vid.toInt() - 1)});
}

// Every house of the town has its address: "Неуточненные данные" lists none of them.
TEST_F(DemoPassportsTest, UnrefinedDataListsNoHouseOfTheTown)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ui_test::PickMenuItem(f, QStringLiteral("Отчеты и запросы|Неуточненные данные")));
    ASSERT_TRUE(MsgForm);
    QStringList lines;
    const QAbstractItemModel* m = MsgForm->MsgTree->model();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            lines << i.data().toString();
            walk(i);
        }
    };
    walk({});
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Не задан адрес")))
        << S(lines.mid(0, 5).join(QLatin1Char('|')));
}

} // namespace

// The scheme window's source menu on a CTP of the demo town: "Напоры/расходы" opens the head and
// flow window on the CTP's row of the active network; the CTP's passport shows the networks it
// feeds, its SARZ devices and its source scheme from the server's demo data.
TEST_F(DemoPassportsTest, ACTPsMenuOpensItsHeadsAndItsPassportShowsItsDemoData)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    ChooseNetwork(f, kHeating);
    TSchemObject* o = InContour(obCTP, {});
    ASSERT_NE(o, nullptr) << "the opening contour holds a CTP";
    ASSERT_EQ(SchemForm->ShowObject(o->Id(), obCTP), o->Id());

    QString heads;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.Script = {TDialogAnswer::Item(QStringLiteral("Напоры/расходы"))};
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (d.objectName() != QLatin1String("NapornRashodForm"))
            return;
        heads = d.windowTitle();
        ui_test::SaveArtefact(ui_test::Picture(&d), QStringLiteral("demo-ctp-napor.png"));
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    TObjMessage m;
    m.Msg = TMouseMsg::RButtonDown;
    m.WParam = MK_RBUTTON;
    const QPoint at = CentreOf(o);
    m.X = at.x();
    m.Y = at.y();
    o->MessageHandler(SchemForm, m);
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(heads, QStringLiteral("Напорно-расходные характеристики"))
        << S(fClient.Boxes.Texts.join(QLatin1Char('|')));

    int networks = -1, sarz = -1;
    QString scheme;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        networks = form->findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"))->count();
        sarz = form->findChild<QTableWidget*>(QStringLiteral("SARZGrid"))->rowCount();
        scheme = form->findChild<QComboBox*>(QStringLiteral("SchemsCBox"))->currentText();
        auto* tabs = form->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            ui_test::SaveArtefact(ui_test::Picture(form), QStringLiteral("demo-ctp-page-%1.png").arg(i));
        }
        QTest::keyClick(form, Qt::Key_Escape);
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(networks, 4);
    EXPECT_EQ(sarz, 2);
    EXPECT_EQ(scheme, QStringLiteral("ЦТП - типовая"));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList({QStringLiteral("ЦТП")}))
        << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
}

// A demo chamber's passport shows its fitting record from the town's data; a fitting added on a
// section without one shows in the tree.
TEST_F(DemoPassportsTest, AChambersFittingsShowAndAFittingIsAdded)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    ChooseNetwork(f, kHeating);
    // A chamber of the opening contour with a section that has no fitting record yet.
    TSchemObject* chamber = nullptr;
    for (int i = 0; i < SchemArrayLength(obTKam) && !chamber; ++i) {
        TSchemObject* o = SchemArrayObjectAt(obTKam, i);
        if (!o || o->Id() <= 0 || o->IdKontur() != ActiveKontur.Id)
            continue;
        const QStringList free = fServer.SqlRows(
            QStringLiteral("SELECT r.Id FROM scheme_rows r WHERE r.Tip = 2 AND r.IdNetwork = %2 AND (abs(r.Nusel) = "
                           "%1 OR abs(r.Kusel) = %1) AND r.Id NOT IN (SELECT IdUch FROM tk_fittings WHERE IdTKam = %1)")
                .arg(o->Id())
                .arg(kHeating));
        const QStringList records =
            fServer.SqlRows(QStringLiteral("SELECT Id FROM tk_fittings WHERE IdTKam = %1").arg(o->Id()));
        if (!free.isEmpty() && !records.isEmpty())
            chamber = o;
    }
    ASSERT_NE(chamber, nullptr);
    ASSERT_EQ(SchemForm->ShowObject(chamber->Id(), obTKam), chamber->Id());
    int records = -1, recordsAfter = -1;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        if (form->objectName() == QLatin1String("TTKZadDatForm")) {
            QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
            return;
        }
        auto* tree = form->findChild<QTreeView*>(QStringLiteral("ArmatVST"));
        ASSERT_NE(tree, nullptr);
        auto count = [&] {
            int n = 0;
            for (int r = 0; r < tree->model()->rowCount(); ++r)
                n += !tree->model()->index(r, 1).data().toString().isEmpty() ||
                    tree->model()->index(r, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::black);
            return n;
        };
        records = count();
        // The last row is a section without a record (the server lists those after the records).
        tree->setCurrentIndex(tree->model()->index(tree->model()->rowCount() - 1, 0));
        QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("NewBtn")), Qt::LeftButton);
        recordsAfter = count();
        QTest::keyClick(form, Qt::Key_Escape);
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(chamber));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_GE(records, 1);
    EXPECT_EQ(recordsAfter, records + 1) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
}

// An information click on a house in the water, wastewater and all-networks views opens the
// passport of the view on the town's rows, with the house's images.
TEST_F(DemoPassportsTest, AnInformationClickOnAHouseOpensThePassportOfItsView)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    f->InfoObjMode->trigger();
    const struct
    {
        int Network;
        const char* Form;
    } cases[] = {{kWater, "TPotrHydroForm"}, {4, "TPotrDrainForm"}, {0, "TPotrGlobalForm"}};
    for (const auto& c : cases) {
        ChooseNetwork(f, c.Network);
        TSchemObject* o = nullptr;
        for (int i = 0; i < SchemArrayLength(obPotr) && !o; ++i) {
            TSchemObject* p = SchemArrayObjectAt(obPotr, i);
            if (p && p->Id() > 0 && p->IdNetwork() == c.Network && p->IsVisible())
                o = p;
        }
        ASSERT_NE(o, nullptr) << c.Form;
        ASSERT_EQ(SchemForm->ShowObject(o->Id(), obPotr), o->Id());
        QString opened;
        int images = -1;
        fClient.Boxes.Texts.clear();
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form)
                return;
            opened = form->objectName();
            ui_test::SaveArtefact(ui_test::Picture(form), QStringLiteral("demo-%1.png").arg(opened));
            if (auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("ImagesVST")))
                images = tree->topLevelItemCount();
            QTest::keyClick(form, Qt::Key_Escape);
        };
        QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
        fClient.Boxes.OnModal = nullptr;
        EXPECT_EQ(S(opened), c.Form) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        EXPECT_EQ(images, 0) << c.Form; // the images belong to the heat network's house
    }
}

// The all-networks passport of a house without an address: a click on "Не указан" opens the
// picker, the address picked there makes a consumer in another network through the checklist,
// and that consumer is put on the scheme however the passport closes: after Cancel, and after an
// OK whose input row the server refused (the address it holds is still none).
TEST_F(DemoPassportsTest, ConsumersMadeForAnAddressPickedInTheSessionReachTheScheme)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ChooseNetwork(f, 0);
    const QStringList street = fServer.SqlRows(QStringLiteral(
        "SELECT a.IdStreet, d.Cap FROM addresses a JOIN directories d ON d.Kind = 'Streets' AND d.Id = a.IdStreet "
        "WHERE a.IdStreet > 0 ORDER BY a.Id LIMIT 1"));
    ASSERT_EQ(street.size(), 1);
    const QString streetId = street[0].section(QLatin1Char('|'), 0, 0);
    const QString streetCap = street[0].section(QLatin1Char('|'), 1);
    enum TEnd { Cancel, RefusedOk };
    for (const TEnd end : {Cancel, RefusedOk}) {
        SCOPED_TRACE(end == Cancel ? "Cancel" : "refused OK");
        const QString number = end == Cancel ? QStringLiteral("901") : QStringLiteral("902");
        const int address =
            fServer.Hook(QStringLiteral("Test_AddAddress"), {streetCap, streetCap, number, QString(), QString()})
                .ToInt();
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("UPDATE addresses SET IdStreet = %1 WHERE Id = %2").arg(streetId).arg(address)));
        TSchemObject* house = nullptr;
        for (int i = 0; i < SchemArrayLength(obPotr) && !house; ++i) {
            TSchemObject* p = SchemArrayObjectAt(obPotr, i);
            if (p && p->Id() > 0 && p->IdNetwork() == kHeating)
                house = p;
        }
        ASSERT_NE(house, nullptr);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdAddress = 0 WHERE Id = %1").arg(house->Id())));
        bool picked = false;
        QString shown;
        int made = 0;
        fClient.Boxes.Texts.clear();
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (d.objectName() == QLatin1String("TGetAddressForm")) {
                picked = true;
                auto* search = ui_test::Find<QLineEdit>(&d, QStringLiteral("SearchEdit"));
                ASSERT_TRUE(ui_test::TypeInto(search, streetCap));
                QTest::keyClick(search, Qt::Key_Return);
                auto* streets = ui_test::Find<QListWidget>(&d, QStringLiteral("StreetsCBox"));
                const QList<QListWidgetItem*> s = streets->findItems(streetCap, Qt::MatchExactly);
                ASSERT_EQ(s.size(), 1);
                QTest::mouseClick(streets->viewport(), Qt::LeftButton, {}, streets->visualItemRect(s[0]).center());
                auto* list = ui_test::Find<QListWidget>(&d, QStringLiteral("AddressesLB"));
                const QList<QListWidgetItem*> a = list->findItems(QStringLiteral(", д.") + number, Qt::MatchEndsWith);
                ASSERT_EQ(a.size(), 1);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(a[0]).center());
                EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&d, QStringLiteral("Выбрать"))));
                return;
            }
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form || form->objectName() != QLatin1String("TPotrGlobalForm"))
                return;
            QLineEdit* text = form->Edit(QStringLiteral("AddressEdit"));
            EXPECT_EQ(S(text->text()), "Не указан");
            EXPECT_TRUE(ui_test::Click(text));
            shown = text->text();
            auto* networks = form->findChild<QListWidget*>(QStringLiteral("InNetworksLB"));
            ASSERT_NE(networks, nullptr);
            for (int i = 0; i < networks->count(); ++i)
                if (networks->item(i)->data(Qt::UserRole).toInt() == kWater) {
                    fClient.Boxes.Script = {TDialogAnswer::Yes()};
                    networks->item(i)->setCheckState(Qt::Checked);
                }
            made = form->property("newPotrs").toList().size();
            if (end == Cancel) {
                QTest::keyClick(form, Qt::Key_Escape);
            } else {
                fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspPotrInfo"), 1});
                QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
            }
        };
        dynamic_cast<IObjInfo*>(house)->GetInfo();
        fClient.Boxes.OnModal = nullptr;
        EXPECT_TRUE(picked) << "a click on the address text opens the picker";
        EXPECT_TRUE(shown.contains(number)) << S(shown);
        ASSERT_EQ(made, 1) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        const QStringList created =
            fServer.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 1 AND IdAddress = %1").arg(address));
        ASSERT_EQ(created.size(), 1);
        EXPECT_NE(SchemArrayFind(obPotr, created[0].toInt()), nullptr) << "the new consumer is on the scheme";
        EXPECT_EQ(S(fServer.SqlRows(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(house->Id()))
                          .value(0)),
            "0")
            << "the house's own address was not stored";
    }
}

// A demo valve's information operation (what a click on it runs) opens the heat valve passport
// with its brand and diameters from the town's data; OK writes a closed supply side.
// A valve sits on the joint of its pipe: an information click on it opens its own passport and
// a right click on it is its own (a valve has no menu), at every zoom, while the same clicks
// on the pipe beside it reach the pipe.
TEST_F(DemoPassportsTest, AValveOnItsPipeIsReachedByAClickAtEveryZoom)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ChooseNetwork(f, kHeating);
    f->InfoObjMode->trigger();
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emInfo));
    TSchemObject* valve = InContour(obZad, {});
    ASSERT_NE(valve, nullptr);
    ASSERT_NE(dynamic_cast<TPolyPixObject*>(valve), nullptr);
    EXPECT_EQ(dynamic_cast<TPolyPixObject*>(valve)->Pix(), TZadvizhka::ValveOutline())
        << "the demo's valves have the valve's outline";
    const TIntRect box = valve->GetRect();
    EXPECT_EQ(box.Right - box.Left, 9);
    EXPECT_EQ(box.Bottom - box.Top, 9);
    // The pipe runs from the valve's centre to its chamber, 40 units to the right.
    const QPointF centre((box.Left + box.Right) / 2.0, (box.Top + box.Bottom) / 2.0);
    const QPointF onPipe = centre + QPointF(20, 0);
    QWidget* view = SchemForm->SBox->viewport();
    for (const int zoom : {25, 50, 100, 200, 400}) {
        SCOPED_TRACE(zoom);
        SchemForm->SetScale(zoom);
        ASSERT_EQ(SchemForm->ShowObject(valve->Id(), obZad), valve->Id());
        const QPoint at = SchemForm->WindowPointOf(float(centre.x()), float(centre.y())).toPoint();
        const QPoint beside = SchemForm->WindowPointOf(float(onPipe.x()), float(onPipe.y())).toPoint();
        const QPoint above = SchemForm->WindowPointOf(float(centre.x()), float(centre.y() - 3)).toPoint();
        ASSERT_TRUE(view->rect().contains(at));
        ASSERT_TRUE(view->rect().contains(beside));
        QString opened;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            opened = d.objectName();
            d.reject();
        };
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(S(opened), "TZadDatForm");
        // Above the point where the triangles touch: the symbol's box is the valve's.
        opened.clear();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, above);
        EXPECT_EQ(S(opened), "TZadDatForm");
        fClient.Boxes.Texts.clear();
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join(u'|'));
        // The pipe beside it.
        opened.clear();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, beside);
        EXPECT_EQ(S(opened), "TPipeDatForm");
        fClient.Boxes.Texts.clear();
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, beside);
        EXPECT_EQ(fClient.Boxes.Texts.size(), 1) << "the pipe's menu";
        fClient.Boxes.OnModal = nullptr;
    }
}

TEST_F(DemoPassportsTest, ADemoValveOpensItsPassportWithItsData)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ChooseNetwork(f, kHeating);
    TSchemObject* valve = InContour(obZad, {});
    ASSERT_NE(valve, nullptr);
    QString opened, brand, diam;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        brand = form->Combo(QStringLiteral("MarkaPCBox"))->currentText();
        diam = form->Edit(QStringLiteral("DiamPEdit"))->text();
        QComboBox* state = form->Combo(QStringLiteral("ZakrPCBox"));
        state->setCurrentIndex(1);
        emit state->activated(1);
        QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
    };
    dynamic_cast<IObjInfo*>(valve)->GetInfo();
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "TZadDatForm");
    EXPECT_FALSE(brand.isEmpty());
    // As wide as the main it stands on.
    const QString main = fServer
                             .SqlRows(QStringLiteral("SELECT CAST(max(s.DiamU_P) AS INTEGER) FROM scheme_rows p JOIN "
                                                     "section_params s ON s.IdSection = p.Id WHERE p.Tip = 2 AND "
                                                     "(abs(p.Nusel) = %1 OR abs(p.Kusel) = %1)")
                                          .arg(valve->Id()))
                             .value(0);
    EXPECT_EQ(diam, main);
    EXPECT_EQ(S(diam), "400");
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT StepP FROM valve_params WHERE IdValve = %1").arg(valve->Id())),
        QStringList({QStringLiteral("1.0")}));
}

// In the all-networks view the readings page of a demo house's passport takes its moment as the
// locale writes it, the separators typed by hand; a wheel over the field changes nothing, and a
// text that is no moment is refused by name on "Обновить" without a call to the server.
TEST_F(DemoPassportsTest, TheReadingsMomentIsTypedAsTheLocaleWritesItOrRefusedOnRefresh)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = AllNetworksHouse(f);
    ASSERT_NE(o, nullptr);
    const auto readingCalls = [this] {
        return fServer.CallLog(QStringLiteral("ivanov")).split(QLatin1Char(',')).count(QStringLiteral("GetDispValues"));
    };
    const QString typed = TypedDateTimeText(QDateTime(QDate(2025, 3, 14), QTime(10, 30)));
    QString opened, kept, afterWheel;
    QStringList refused;
    int callsOnRefusal = -1, callsOnMoment = -1;
    QStringList boxesOnMoment;
    QString supply;
    const QStringList devices = fServer.SqlRows(
        QStringLiteral("SELECT Muid FROM disp_values GROUP BY Muid HAVING MAX(p_Otop_pod) > 0 ORDER BY Muid LIMIT 1"));
    ASSERT_EQ(devices.size(), 1);
    const QString device = devices[0];
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        const auto leave = qScopeGuard([form] { QTest::keyClick(form, Qt::Key_Escape); });
        if (!ui_test::ClickTab(form, QStringLiteral("С приборов")))
            return;
        auto* field = form->findChild<TDateField*>(QStringLiteral("DispDatePic"));
        QAbstractButton* refresh = ui_test::FindButton(form, QStringLiteral("Обновить"));
        if (!field || !refresh)
            return;
        // Typed key by key, the separators too: the field holds the text as typed.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        kept = field->text();
        const QPointF at(field->width() / 2.0, field->height() / 2.0);
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        afterWheel = field->text();
        const int before = readingCalls();
        for (const QString& wrong : {QStringLiteral("31.02.2025 10:30"), QStringLiteral("14.03.2025"), QString()}) {
            field->setText(wrong);
            fClient.Boxes.Texts.clear();
            ui_test::Click(refresh);
            refused << fClient.Boxes.Texts.join(QLatin1Char('|'));
        }
        callsOnRefusal = readingCalls() - before;
        // With its year in full or in two digits the moment is asked of the server, for a device
        // of the town whose readings then fill the page.
        form->Edit(QStringLiteral("IdentDBEdit"))->setText(device);
        fClient.Boxes.Texts.clear();
        for (const QString& moment : {typed, QString(typed).replace(QStringLiteral("2025"), QStringLiteral("25"))}) {
            field->setText(moment);
            ui_test::Click(refresh);
        }
        boxesOnMoment = fClient.Boxes.Texts;
        supply = form->Edit(QStringLiteral("PNaporOtopEdit"))->text();
        callsOnMoment = readingCalls() - before;
    };
    auto* info = dynamic_cast<IObjInfo*>(o);
    ASSERT_TRUE(info);
    info->GetInfo();
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(S(opened), "TPotrGlobalForm");
    EXPECT_EQ(S(kept), S(typed));
    EXPECT_EQ(S(afterWheel), S(typed));
    ASSERT_EQ(refused.size(), 3);
    const QString example = TypedDateTimeText(QDateTime(QDate(2015, 3, 14), QTime(10, 30)));
    for (const QString& box : refused) {
        EXPECT_TRUE(box.startsWith(QStringLiteral("«Период показаний»:"))) << S(box);
        EXPECT_TRUE(box.contains(example)) << S(box);
    }
    EXPECT_EQ(callsOnRefusal, 0);
    EXPECT_EQ(callsOnMoment, 2);
    EXPECT_TRUE(boxesOnMoment.isEmpty()) << S(boxesOnMoment.join(QLatin1Char('|')));
    EXPECT_FALSE(supply.isEmpty());
}
