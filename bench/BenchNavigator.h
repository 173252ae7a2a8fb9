#pragma once
// The navigator beside a scheme window in a bench: the main window's side of it (it follows
// every scroll and zoom of its window) and its picture written for comparison.

#include "platform/core/ServiceRegistry.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>

class TNavigatorHost : public ISchemFormHost
{
public:
    void UpdateNavigation(TSchemForm& form) override
    {
        if (auto* nav = form.findChild<TNavigationForm*>(QStringLiteral("NavigationForm"), Qt::FindDirectChildrenOnly))
            nav->UpdateNavigation();
    }
};

// With VD_BENCH_SAVE_DIR set, the navigator's picture (thumbnail and frame) is written there as
// "<name>-<first arg>-<second arg>.png".
inline void SaveNavigatorPicture(TNavigationForm& nav, benchmark::State& state, const char* name = "navigator")
{
    const QString dir = qEnvironmentVariable("VD_BENCH_SAVE_DIR");
    if (dir.isEmpty())
        return;
    const QString file =
        QStringLiteral("%1/%2-%3-%4.png").arg(dir, QLatin1String(name)).arg(state.range(0)).arg(state.range(1));
    if (!nav.NavigationPBox->grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}
