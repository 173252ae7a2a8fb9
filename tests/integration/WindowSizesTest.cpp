// The windows on a small laptop screen (1366 x 768): every window the main window's commands
// and the scheme's information make through the window registry can be laid out inside such a
// screen less its task bar and the window's frame (a tall passport or dialog is bounded by the
// screen when shown and scrolls, so its least size must fit), and the report preview opens
// inside its screen.

#include "DemoClientFixture.h"

#include "platform/ui/Dialogs.h"
#include "shell/MainCommands.h"
#include "shell/MainWindows.h"
#include "shell/PreviewForm.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QScreen>

#include <memory>

namespace {

// The client area a window has on a 1366 x 768 screen: less a 40-pixel task bar, a title bar
// and the frame.
const QSize kRoom(1366 - 8, 768 - 40 - 38);

bool Fits(const QSize& s)
{
    return s.width() <= kRoom.width() && s.height() <= kRoom.height();
}

std::string S(const QString& s)
{
    return s.toStdString();
}

std::string Text(const QSize& s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()).toStdString();
}

// The least size a window can be given, its layout's and its own.
QSize LeastSize(QWidget& w)
{
    w.ensurePolished();
    if (QLayout* l = w.layout())
        l->activate();
    return w.minimumSizeHint().expandedTo(w.minimumSize());
}

class WindowSizesTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // A box or modal form a window raises while it is made is recorded and closed.
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) {
            Boxes << e.Text;
            return e.Kind == TDialogKind::Modal ? TDialogAnswer::Reject() : TDialogAnswer::OK();
        });
    }
    void TearDown() override
    {
        SetDialogAnswerer(fPrevious);
        TDemoClientTest::TearDown();
    }
    QStringList Boxes;

private:
    TDialogAnswerer fPrevious;
};

} // namespace

TEST_F(WindowSizesTest, EveryRegisteredWindowFitsASmallLaptopScreen)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    IMainWindowFactory* windows = FindService<IMainWindowFactory>();
    ASSERT_NE(windows, nullptr);
    // Every window of the registry: the dialogs, grids, summaries, hints, passports and
    // directories that the commands and the scheme's information open by name.
    const QStringList names = fWiring.Windows().ClassNames();
    ASSERT_TRUE(names.contains(QStringLiteral("TSvPoteriForm")));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The navigator belongs to the scheme window.
        QWidget* owner = name == QLatin1String("TNavigationForm") ? static_cast<QWidget*>(SchemForm) : f;
        std::unique_ptr<QWidget> w(windows->CreateWindow(name, owner));
        ASSERT_NE(w, nullptr) << "not registered";
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        const QSize least = LeastSize(*w);
        EXPECT_TRUE(Fits(least)) << "least size " << Text(least);
        // A window of its own is bounded by its screen when it is shown (the commands and every
        // modal dialog do that); a child window of the frame opens at its own size.
        if (!w->isWindow()) {
            const QSize first = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
            EXPECT_TRUE(Fits(first)) << "size " << Text(first);
        }
    }
}

TEST_F(WindowSizesTest, TheReportPreviewOpensInsideTheScreen)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    std::unique_ptr<TPreviewForm> preview(OpenPreviewWindow(QStringLiteral("Отчет"), f));
    ASSERT_NE(preview, nullptr);
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    // Inside the area its screen leaves (on the laptop screen of WindowsOnALaptopScreen).
    const QRect area = preview->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(preview->geometry())) << Text(preview->size()) << " on " << Text(area.size());
}

// Every command of the main window's table that opens a window of its own, new or found again,
// opens it inside the area its screen leaves, on the laptop screen of WindowsOnALaptopScreen and
// the 1280 x 720 one of CommandWindowsOnA720Screen: a
// window taller than the screen would hide its lower part and its buttons. (The heating network
// with a boiler house active, for the commands that need one.)
TEST_F(WindowSizesTest, EveryCommandOpensItsOwnWindowInsideTheScreen)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    int opened = 0;
    for (const TCommandRow& row : MainCommandTable()) {
        if (!row.Window ||
            (row.Way != TOpenWay::NewWindow && row.Way != TOpenWay::NewWindowApp && row.Way != TOpenWay::Single &&
                row.Way != TOpenWay::SingleFront))
            continue;
        QAction* action = f->Action(QString::fromLatin1(row.Name));
        if (!action || !action->isEnabled())
            continue;
        SCOPED_TRACE(row.Name);
        const QWidgetList before = QApplication::topLevelWidgets();
        action->trigger();
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || w == f)
                continue;
            ++opened;
            const QRect area = w->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(w->geometry())) << S(w->objectName()) << " " << Text(w->size()) << " (least "
                                                      << Text(LeastSize(*w)) << ") on " << Text(area.size());
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(opened, 0);
}
