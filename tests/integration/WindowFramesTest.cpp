// Every window as a desktop shows it: under a window manager (tests/support/xvfb-wm-run) every
// window of the registry and the passport of every kind of object of the demo town, in a
// writing and in a read-only session, opens with its frame, title bar included, inside the
// screen's available area (a sub-window of the frame inside the frame's area), and its "Готово",
// "Печать", "Отмена" and "OK" wholly in view. Each
// passport is saved as the screen shows it, frame and all: artefacts/frame-<form>-<size>.png.
// The windows up after the start show on the screen what they paint.
//
// The cases need a window manager, which frames a window only some events after it was shown;
// without one (offscreen, a bare X server) they are skipped, and the shards leave them out.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "losses/CalcTeploPoteriForm.h"
#include "losses/SvPoteriForm.h"
#include "passports/engine/PassportForm.h"
#include "pezo/chart/ChartGrid.h"
#include "pezo/graph/PezoForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainWindows.h"
#include "shell/TipsForm.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Whether the window manager framed the window, as its native window reads the frame.
bool Framed(const QWidget& w)
{
    return w.isVisible() && w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
}

// The window with the frame the manager put around it.
QRect FrameOf(const QWidget& w)
{
    return w.windowHandle() ? w.windowHandle()->frameGeometry() : w.frameGeometry();
}

const QStringList kDialogButtons {
    QStringLiteral("Готово"), QStringLiteral("Печать"), QStringLiteral("Отмена"), QStringLiteral("OK")};

class WindowFramesTest : public TDemoClientTest
{
protected:
    explicit WindowFramesTest(const TDevServer::TOptions& options = Demo()) : TDemoClientTest(options) {}

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("VD_WINDOW_MANAGER"))
            GTEST_SKIP() << "no window manager: run under tests/support/xvfb-wm-run";
        TDemoClientTest::SetUp();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        fSize = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    }
    void TearDown() override
    {
        fClient.Boxes.OnModal = nullptr;
        TDemoClientTest::TearDown();
    }

    // The client's main window as the program shows it, framed by the manager.
    TMainCForm* ShowFramedClient()
    {
        TMainCForm* f = ShowClient();
        if (!f)
            return nullptr;
        // As the program first shows it: maximised.
        f->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Framed(*f); }, 10000))
            << "the window manager " << qgetenv("VD_WINDOW_MANAGER").constData() << " framed no window";
        // A frame left at its normal size would make every check below one of some other window.
        const QRect area = f->screen()->availableGeometry();
        if (!QTest::qWaitFor([&] { return FrameOf(*f) == area; }, 2000)) {
            ADD_FAILURE() << "the main window \"" << S(f->windowTitle()) << "\" (" << f->metaObject()->className()
                          << ") was never maximised by " << qgetenv("VD_WINDOW_MANAGER").constData() << ": its frame "
                          << S(Rect(FrameOf(*f))) << ", the available area " << S(Rect(area));
            return nullptr;
        }
        return f;
    }

    // What is wrong with the window as shown: its frame leaves the available area, or a dialog
    // button is not wholly in view (beyond the screen or the window, or clipped by a scroll
    // area). Empty when it is as it should be.
    static QStringList Faults(QWidget& w)
    {
        QStringList faults;
        QWidget* window = w.window();
        const QRect area = window->screen()->availableGeometry();
        const QRect frame = FrameOf(*window);
        if (!area.contains(frame))
            faults << QStringLiteral("frame %1 leaves the available area %2").arg(Rect(frame), Rect(area));
        // A sub-window of the frame inside the frame's area, which does not scroll.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
            if (!sub->parentWidget()->rect().contains(sub->geometry()))
                faults << QStringLiteral("sub-window %1 leaves the frame's area %2")
                              .arg(Rect(sub->geometry()), Rect(sub->parentWidget()->rect()));
        const QRect client = window->geometry();
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            const QString caption = ui_test::PlainCaption(b->text());
            if (!b->isVisible() || !kDialogButtons.contains(caption))
                continue;
            const QRect shown(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (!area.contains(shown) || !client.contains(shown) || b->visibleRegion() != QRegion(b->rect()))
                faults << QStringLiteral("\"%1\" %2 is not wholly in view (window %3, seen %4)")
                              .arg(caption, Rect(shown), Rect(client), Rect(b->visibleRegion().boundingRect()));
        }
        return faults;
    }

    // The controls of the window (buttons, boxes, edits) that are not wholly in view, besides
    // those in a scrolling area, which the user scrolls to.
    static QStringList CutControls(QWidget& w)
    {
        QStringList cut;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!c->isVisible() ||
                !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c)))
                continue;
            bool scrolled = false;
            for (QWidget* p = c->parentWidget(); p && p != &w && !scrolled; p = p->parentWidget())
                scrolled = qobject_cast<QAbstractScrollArea*>(p) != nullptr;
            if (scrolled || c->visibleRegion() == QRegion(c->rect()))
                continue;
            const QString caption = qobject_cast<QAbstractButton*>(c)
                ? ui_test::PlainCaption(static_cast<QAbstractButton*>(c)->text())
                : QString();
            cut << QStringLiteral("%1 \"%2\" %3 is cut to %4")
                       .arg(QLatin1String(c->metaObject()->className()), caption.isEmpty() ? c->objectName() : caption,
                           Rect(c->geometry()), Rect(c->visibleRegion().boundingRect()));
        }
        return cut;
    }

    // Waits until the manager framed the window and the program set its frame right, then
    // records what is wrong with it.
    void Check(QWidget& w, const QString& name)
    {
        QWidget* window = w.window();
        if (!QTest::qWaitFor([&] { return Framed(*window); }, 5000)) {
            fFound << name +
                    QStringLiteral(": never framed by the window manager (%1, %2, flags %3)")
                        .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                            Rect(window->geometry()))
                        .arg(int(window->windowFlags()), 0, 16);
            return;
        }
        QTest::qWaitFor([&] { return Faults(w).isEmpty(); }, 1500);
        for (const QString& fault : Faults(w))
            fFound << name + QStringLiteral(": ") + fault;
    }

    // The window as the screen shows it, the manager's frame and title included.
    void SavePicture(QWidget& w, const QString& name)
    {
        // What the windows closed before it uncovered painted again.
        QTest::qWait(300);
        const QRect frame = FrameOf(*w.window());
        const QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        ui_test::SaveArtefact(shot.toImage(), QStringLiteral("frame-%1-%2.png").arg(name, fSize));
    }

    // The pixels of the window's client area that the screen (the root window, as the X server
    // shows it) shows otherwise than the window paints them, besides those under the windows
    // given, which lie over it; with how many were compared.
    static std::pair<qint64, qint64> ShownOtherwise(QWidget& w, const QList<QWidget*>& over)
    {
        const QRect client = w.geometry();
        QImage shown = w.screen()->grabWindow(0, client.x(), client.y(), client.width(), client.height()).toImage();
        QImage painted = w.grab().toImage();
        if (shown.size() != client.size() || painted.size() != client.size())
            return {client.width() * qint64(client.height()), client.width() * qint64(client.height())};
        shown = shown.convertToFormat(QImage::Format_RGB32);
        painted = painted.convertToFormat(QImage::Format_RGB32);
        QRegion compared(QRect(QPoint(0, 0), client.size()));
        for (const QWidget* o : over)
            compared -= FrameOf(*o).translated(-client.topLeft());
        qint64 all = 0, differ = 0;
        for (const QRect& r : compared)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) {
                    ++all;
                    differ += (a[x] & 0xffffff) != (b[x] & 0xffffff);
                }
            }
        return {differ, all};
    }

    // The passports that an information click on objects of the demo town opens, one of each
    // form, each checked and pictured while it is up; the forms seen.
    QStringList EveryPassport(TMainCForm* f)
    {
        f->InfoObjMode->trigger();
        QStringList seen;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form) {
                d.reject();
                return;
            }
            const QString name = form->objectName();
            if (!seen.contains(name)) {
                seen << name;
                Check(*form, name);
                SavePicture(*form, name + fSession);
            }
            d.reject();
        };
        const TObjType kinds[] = {obKotel, obCTP, obPNS, obReservuar, obPotr, obTruba, obTKam, obKanal, obZad, obRegul,
            obShaiba, obUsel, obPozhGidr, obSchetchik, obPeremuchka, obDrKolodec, obDrClear};
        for (int network : {1, 3, 4}) {
            f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(network));
            f->NetworksCBChange();
            for (TObjType kind : kinds) {
                int tries = 3;
                const int before = seen.size();
                for (int i = 0; i < SchemArrayLength(kind) && tries > 0 && seen.size() == before; ++i) {
                    TSchemObject* o = SchemArrayObjectAt(kind, i);
                    if (!o || o->Id() <= 0 || o->IdKontur() != ActiveKontur.Id)
                        continue;
                    if (kind == obTruba && o->IdNetwork() != ActiveNetwork.Id)
                        continue;
                    --tries;
                    if (SchemForm->ShowObject(o->Id(), kind) != o->Id())
                        continue;
                    // Two clicks at one place in a row would make a double click.
                    QTest::qWait(QApplication::doubleClickInterval() + 20);
                    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(o));
                }
            }
        }
        fClient.Boxes.OnModal = nullptr;
        return seen;
    }

    QString fSize;
    QString fSession;
    QStringList fFound;
};

class WindowFramesReadOnlyTest : public WindowFramesTest
{
protected:
    WindowFramesReadOnlyTest() : WindowFramesTest(ReadOnlyDemo()) { fSession = QStringLiteral("-read-only"); }
    static TDevServer::TOptions ReadOnlyDemo()
    {
        TDevServer::TOptions o = Demo();
        o.ExtraArgs << QStringLiteral("--demo-read-only");
        return o;
    }
};

} // namespace

// Every window of the registry opened as the program opens it (a dialog modal, a window of its
// own fitted to the screen, any other inside the frame), then the passports of the town.
TEST_F(WindowFramesTest, EveryWindowAndPassportKeepsItsFrameAndButtonsOnTheScreen)
{
    TMainCForm* f = ShowFramedClient();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Faults(*f).isEmpty()) << S(Faults(*f).join(QLatin1Char('\n')));
    IMainWindowFactory* windows = FindService<IMainWindowFactory>();
    ASSERT_NE(windows, nullptr);
    fClient.Boxes.OnModal = [&](QDialog& d) {
        Check(d, d.metaObject()->className());
        d.reject();
    };
    int shown = 0;
    for (const QString& name : fWiring.Windows().ClassNames()) {
        SCOPED_TRACE(S(name));
        QWidget* owner = name == QLatin1String("TNavigationForm") ? static_cast<QWidget*>(SchemForm) : f;
        std::unique_ptr<QWidget> w(windows->CreateWindow(name, owner));
        ASSERT_NE(w, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (auto* dialog = qobject_cast<QDialog*>(w.get())) {
            ExecModal(*dialog);
        } else if (w->isWindow()) {
            f->ShowWindowNormal(w.get(), true);
            Check(*w, name);
            w->hide();
        } else {
            QMdiSubWindow* sub = f->MdiArea->addSubWindow(w.get());
            f->ShowWindowNormal(w.get(), true);
            Check(*w, name);
            w.release();
            delete sub;
        }
        ++shown;
    }
    fClient.Boxes.OnModal = nullptr;
    EXPECT_GT(shown, 20);
    const QStringList passports = EveryPassport(f);
    for (const char* form : {"TIstKotelDatForm", "TCTPForm", "TPotrForm", "TPipeDatForm", "TUchHydroDatForm",
             "TUchDrainDatForm", "TPNSDatForm"})
        EXPECT_TRUE(passports.contains(QLatin1String(form)))
            << form << " among " << S(passports.join(QLatin1Char(' ')));
    EXPECT_TRUE(fFound.isEmpty()) << S(fFound.join(QLatin1Char('\n')));
}

// The windows up after the start, the tips over the main window, as the screen shows them: each
// shows there what it paints. A window that the X server never got the picture of shows black,
// or what lay under it, while a picture taken from the widget itself would still look right.
TEST_F(WindowFramesTest, TheStartUpWindowsShowOnTheScreenWhatTheyPaint)
{
    TMainCForm* f = ShowFramedClient();
    ASSERT_NE(f, nullptr);
    TTipsForm* tips = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TTipsForm*>(w); t && t->isVisible())
            tips = t;
    ASSERT_NE(tips, nullptr) << "the start-up shows the tips of the demo";
    ASSERT_FALSE(tips->TipsMemo->toPlainText().isEmpty());
    const struct
    {
        QWidget* window;
        const char* name;
        QList<QWidget*> over;
    } windows[] = {{tips, "TTipsForm", {}}, {f, "TMainCForm", {tips}}};
    for (const auto& tc : windows) {
        SCOPED_TRACE(tc.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(*tc.window); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tc.window));
        std::pair<qint64, qint64> seen;
        // Some events pass before a picture painted reaches the screen; at most one pixel in a
        // hundred may differ meanwhile (a caret).
        const bool shown = QTest::qWaitFor(
            [&] {
                seen = ShownOtherwise(*tc.window, tc.over);
                return seen.second > 0 && seen.first * 100 <= seen.second;
            },
            5000);
        EXPECT_TRUE(shown) << seen.first << " of " << seen.second << " pixels differ from the window's picture";
        SavePicture(*tc.window, QStringLiteral("start-") + QLatin1String(tc.name));
    }
}

// The piezometric graph and the heat-loss summary of the boiler house, as their commands open
// them inside the frame: the graph leaves its table the room of its rows, the summary shows its
// controls whole.
TEST_F(WindowFramesTest, TheGraphShowsItsTableAndTheHeatLossSummaryItsControls)
{
    TMainCForm* f = ShowFramedClient();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    f->SetActiveIstok(0, obKotel);
    ASSERT_GT(ActiveIstok.Id, 0);
    f->UpdateActions();

    ASSERT_TRUE(ui_test::Trigger(f->Action(QStringLiteral("acPezometr"))));
    auto* graph = f->findChild<TPezoForm*>();
    ASSERT_NE(graph, nullptr);
    Check(*graph, QStringLiteral("TPezoForm"));
    fFound << CutControls(*graph);
    // Every row of the table in view, where need be once the window is scrolled to it as the
    // user scrolls.
    TChartGrid& chart = *graph->PezoChartGrid;
    const int rows = chart.Grid().VisibleRows();
    ASSERT_GT(rows, 3);
    auto* table = chart.findChild<QWidget*>(QStringLiteral("PezoGrid"));
    ASSERT_NE(table, nullptr);
    for (QWidget* p = table->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            scroll->ensureWidgetVisible(table, 0, 0);
    QCoreApplication::processEvents();
    const int rowHeight = 19;
    EXPECT_GE(table->visibleRegion().boundingRect().height(), rows * (rowHeight + 1))
        << "the table of " << rows << " rows shows " << table->visibleRegion().boundingRect().height() << " px of "
        << table->height() << ", its panel " << chart.BottomPanel()->height() << " px, the window "
        << S(Rect(graph->geometry()));
    EXPECT_GE(chart.TopPanel()->height(), chart.TopPanel()->minimumHeight());
    SavePicture(*graph, QStringLiteral("TPezoForm"));

    bool asked = false;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* form = qobject_cast<TCalcTeploPoteriForm*>(&d)) {
            asked = true;
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Активный источник"))));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Расчет"))));
        }
    };
    const bool ran = ui_test::Trigger(f->Action(QStringLiteral("acRaschPoteri")));
    fClient.Boxes.OnModal = nullptr;
    ASSERT_TRUE(ran && asked);
    auto* summary = f->findChild<TSvPoteriForm*>();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->isVisible());
    Check(*summary, QStringLiteral("TSvPoteriForm"));
    fFound << CutControls(*summary);
    EXPECT_TRUE(ui_test::FindButton(summary, QStringLiteral("Печать"))->visibleRegion().boundingRect().height() > 0);
    SavePicture(*summary, QStringLiteral("TSvPoteriForm"));
    EXPECT_TRUE(fFound.isEmpty()) << S(fFound.join(QLatin1Char('\n')));
}

// The reader's passports, whose buttons differ from the writer's, the same.
TEST_F(WindowFramesReadOnlyTest, EveryPassportKeepsItsFrameAndButtonsOnTheScreen)
{
    TMainCForm* f = ShowFramedClient();
    ASSERT_NE(f, nullptr);
    const QStringList passports = EveryPassport(f);
    for (const char* form : {"TIstKotelDatForm", "TPotrForm", "TPipeDatForm"})
        EXPECT_TRUE(passports.contains(QLatin1String(form)))
            << form << " among " << S(passports.join(QLatin1Char(' ')));
    EXPECT_TRUE(fFound.isEmpty()) << S(fFound.join(QLatin1Char('\n')));
}
