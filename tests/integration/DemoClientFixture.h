#pragma once
// A whole client started as the program starts it (the wiring attached to the main window),
// against a stand-in server holding the demo town, for the user "ivanov".

#include "ClientStart.h"
#include "DevServer.h"
#include "UserActions.h"

#include "app/wiring/Wiring.h"
#include "platform/core/ServiceRegistry.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"
#include "shell/MainWindows.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// One entry of the message log as "level|kind|text|object id|object type" (level 0 top, 1 under).
inline QStringList Protocol()
{
    QStringList r;
    if (!MsgForm)
        return r;
    TMsgTreeModel* m = MsgForm->Model();
    const auto line = [&](int level, const QModelIndex& i) {
        const TMsgNode* n = m->Node(i);
        return QStringLiteral("%1|%2|%3|%4|%5").arg(level).arg(n->Mode).arg(n->Msg).arg(n->IdObj).arg(n->ObjType);
    };
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex top = m->index(row, 0);
        r.append(line(0, top));
        for (int c = 0; c < m->rowCount(top); ++c)
            r.append(line(1, m->index(c, 0, top)));
    }
    return r;
}

class TDemoClientTest : public ::testing::Test
{
protected:
    TDemoClientTest() = default;
    // Against a server started with other options than the demo's alone.
    explicit TDemoClientTest(const TDevServer::TOptions& options) : fServer(options) {}

    static TDevServer::TOptions Demo() { return TDevServer::Demo(QStringLiteral("ivanov")); }
    void SetUp() override { ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString(); }
    void TearDown() override
    {
        fAttached.reset();
        fClient.Stop();
        EditorState.Init();
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
        ActiveObjectId = -1;
    }
    // The main window created and wired, not yet shown; nullptr when the start failed.
    TMainCForm* StartClient()
    {
        if (fClient.Start().has_value())
            return nullptr;
        TMainCForm* f = fClient.Form();
        if (f)
            fAttached = fWiring.Attach(*f);
        return f;
    }
    // The same sized as a desktop and shown, its first showing done; nullptr when any of that
    // failed.
    TMainCForm* ShowClient()
    {
        TMainCForm* f = StartClient();
        if (!f)
            return nullptr;
        f->resize(1280, 800);
        f->show();
        return f->FormShow() ? f : nullptr;
    }
    // The same with its scheme window, the frame the active window, as the user meets it
    // before the first key; nullptr when any of that failed.
    TMainCForm* ShowActiveClient()
    {
        TMainCForm* f = ShowClient();
        if (!f || !SchemForm)
            return nullptr;
        f->activateWindow();
        return QTest::qWaitForWindowActive(f) ? f : nullptr;
    }

    // The shown client on the heating network with the demo's first boiler house active;
    // nullptr when the start failed.
    TMainCForm* ShowHeatingSource()
    {
        TMainCForm* f = ShowClient();
        if (!f)
            return nullptr;
        f->NetworksCB->setCurrentIndex(1);
        f->NetworksCBChange();
        f->SetActiveIstok(0, obKotel);
        return f;
    }

    // The all-networks view chosen in the main window's box: its first consumer shown on the
    // scheme; nullptr when there is none.
    static TSchemObject* AllNetworksHouse(TMainCForm* f)
    {
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(0));
        f->NetworksCBChange();
        for (int i = 0; i < SchemArrayLength(obPotr); ++i) {
            TSchemObject* p = SchemArrayObjectAt(obPotr, i);
            if (p && p->Id() > 0 && p->IdNetwork() == 0 && p->IsVisible())
                return p;
        }
        return nullptr;
    }

    // In information mode on the heating network, the first house of the opening contour with a
    // building record and tenants (every tenth of the town), shown in the scheme window; nullptr
    // when there is none.
    static TSchemObject* DemoHouseInView(TMainCForm* f)
    {
        f->InfoObjMode->trigger();
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
        f->NetworksCBChange();
        for (int i = 0; i < SchemArrayLength(obPotr); ++i) {
            TSchemObject* p = SchemArrayObjectAt(obPotr, i);
            if (p && p->Id() > 0 && p->Id() % 10 == 0 && p->IdKontur() == ActiveKontur.Id)
                return SchemForm->ShowObject(p->Id(), obPotr) == p->Id() ? p : nullptr;
        }
        return nullptr;
    }
    // The window of the registry made by its class name as the program owns it (the navigator by
    // the scheme window, any other by the main window) and shown as a window of its own, at the
    // size and place the window system leaves it (ui_test::WaitUntilPlaced); nullptr when the
    // name makes none or it never came on the screen.
    static std::unique_ptr<QWidget> ShowRegistered(const QString& name, TMainCForm* f)
    {
        IMainWindowFactory* windows = FindService<IMainWindowFactory>();
        QWidget* owner = name == QLatin1String("TNavigationForm") ? static_cast<QWidget*>(SchemForm) : f;
        std::unique_ptr<QWidget> w(windows ? windows->CreateWindow(name, owner) : nullptr);
        if (!w)
            return w;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (!w->isWindow())
            w->setWindowFlag(Qt::Window, true);
        w->show();
        QCoreApplication::processEvents();
        if (!ui_test::WaitUntilPlaced(w.get()))
            return nullptr;
        return w;
    }
    // The window point at the centre of an object.
    static QPoint CentreOf(TSchemObject* o)
    {
        const TIntRect r = o->GetRect();
        return SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint();
    }
    // A window point that a click on the object reaches: on a pipe or channel, the point along
    // its segments farthest from every shown object offered the mouse before it (a label's
    // caption or a valve on a pipe takes the click there); on another line or outline a third
    // along its first segment; the centre of anything else.
    static QPoint PointOf(TSchemObject* o)
    {
        auto* outline = dynamic_cast<TPolyPixObject*>(o);
        if (!outline || outline->PixCount() < 2)
            return CentreOf(o);
        auto* line = dynamic_cast<TSectionLine*>(o);
        if (!line) {
            const TRealPoint a = outline->GetRVertex(0), b = outline->GetRVertex(1);
            return SchemForm
                ->WindowPointOf(float(o->Xo() + a.X + (b.X - a.X) / 3), float(o->Yo() + a.Y + (b.Y - a.Y) / 3))
                .toPoint();
        }
        const int order = ObjKind(o->ObjType()).DispatchOrder;
        // How far the point lies from the nearest of those objects' rectangles.
        const auto clearance = [&](double x, double y) {
            double nearest = 1e9;
            for (const TObjKind& k : ObjKinds) {
                if (k.DispatchOrder < 0 || k.DispatchOrder >= order)
                    continue;
                for (int i = 0; i < SchemArrayLength(k.Kind); ++i) {
                    TSchemObject* other = SchemArrayObjectAt(k.Kind, i);
                    if (!other || other == o || !other->IsVisible())
                        continue;
                    const TIntRect r = other->GetRect();
                    const double dx = std::max({r.Left - x, 0.0, x - r.Right});
                    const double dy = std::max({r.Top - y, 0.0, y - r.Bottom});
                    nearest = std::min(nearest, std::hypot(dx, dy));
                }
            }
            return nearest;
        };
        QPointF best;
        double widest = -1;
        for (int v = 0; v + 1 < line->PixCount(); ++v)
            for (const double t : {1.0 / 3, 0.5, 2.0 / 3, 0.25, 0.75}) {
                const TRealPoint a = line->GetRVertex(v), b = line->GetRVertex(v + 1);
                const QPointF at(o->Xo() + a.X + (b.X - a.X) * t, o->Yo() + a.Y + (b.Y - a.Y) * t);
                if (const double c = clearance(at.x(), at.y()); c > widest) {
                    widest = c;
                    best = at;
                }
            }
        return SchemForm->WindowPointOf(float(best.x()), float(best.y())).toPoint();
    }
    // The network as the user picks it in the main window's box.
    static void ChooseNetwork(TMainCForm* f, int id)
    {
        f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(id));
        f->NetworksCBChange();
    }

    TDevServer fServer {Demo()};
    TAppWiring fWiring;
    TClientStart fClient {fServer, QStringLiteral("ivanov")};
    std::unique_ptr<TAppWiring::TAttachment> fAttached;
};
