/*
 * Keeps window makers in a hash by class name and runs the one asked for, passing a window it
 * makes through GiveFirstSize before the caller gets it.
 */
#include "shell/WindowRegistry.h"

#include "platform/ui/ScreenFit.h"

#include <QWidget>

#include <algorithm>

void TWindowRegistry::Add(const QString& className, TWindowMaker maker)
{
    fMakers.insert(className, std::move(maker));
}

bool TWindowRegistry::Has(const QString& className) const
{
    return fMakers.contains(className);
}

QStringList TWindowRegistry::ClassNames() const
{
    QStringList names = fMakers.keys();
    std::sort(names.begin(), names.end());
    return names;
}

QWidget* TWindowRegistry::CreateWindow(const QString& className, QWidget* owner)
{
    const auto it = fMakers.constFind(className);
    // An empty std::function counts as no maker, since calling it would throw.
    if (it == fMakers.constEnd() || !*it)
        return nullptr;
    QWidget* w = (*it)(owner);
    if (w)
        GiveFirstSize(*w);
    return w;
}
