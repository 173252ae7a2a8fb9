#pragma once

#include <QApplication>

// Installs one filter of kind TFilter on the application, owned by it; a second call (a second
// window, a test that starts the program again) installs none.
template <class TFilter> void InstallAppFilterOnce(QApplication& app)
{
    static TFilter* filter = nullptr;
    if (filter)
        return;
    filter = new TFilter(&app);
    app.installEventFilter(filter);
}
