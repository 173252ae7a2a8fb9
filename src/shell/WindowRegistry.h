#pragma once
// The windows of the program by the class name the command table and the code use
// ("TUchResForm"): each folder that owns windows adds a maker for each of them in its
// registration function, and the main window's commands, the scheme windows and the passports
// open them through the registry (IMainWindowFactory). A name nobody added gives no window,
// and the caller says that the window is not available.
//
// What a folder registers at start, its windows and its services, goes through a TRegistrar.
//
// User-interface thread only.

#include "platform/core/ServiceRegistry.h"
#include "shell/MainWindows.h"

#include <QHash>
#include <QStringList>

#include <functional>

// Makes a new window of one class with owner as its parent (nullptr: a window of its own);
// nullptr when this owner cannot have the window.
using TWindowMaker = std::function<QWidget*(QWidget* owner)>;

class TWindowRegistry : public IMainWindowFactory
{
public:
    // A second maker for the same class replaces the first.
    void Add(const QString& className, TWindowMaker maker);
    bool Has(const QString& className) const;
    QStringList ClassNames() const;
    QWidget* CreateWindow(const QString& className, QWidget* owner) override;

private:
    QHash<QString, TWindowMaker> fMakers;
};

// What one folder registers at start: its windows in the program's window registry and its
// services in the service registry. The services are unregistered, the last first, when the
// registrations they went into go.
class TRegistrar
{
public:
    TRegistrar(TWindowRegistry& windows, TServiceRegistrations& services) : fWindows(windows), fServices(services) {}

    void Window(const QString& className, TWindowMaker maker) { fWindows.Add(className, std::move(maker)); }
    // A window made with its owner as parent and nothing else.
    template <class TForm> void Window(const QString& className)
    {
        Window(className, [](QWidget* owner) -> QWidget* { return new TForm(owner); });
    }
    template <class I> void Service(I* impl) { fServices.Add<I>(impl); }

private:
    TWindowRegistry& fWindows;
    TServiceRegistrations& fServices;
};
