/*
 * Keeps one registered pointer for each service and hands it out through an accessor that may
 * return nullptr, so callers must test the result. Registering again replaces the pointer and
 * re-arms its warning. PaintIntoWindow stands apart from the registry and draws straight into a
 * window's back buffer.
 */
#include "scheme/objects/SchemServices.h"

#include <QImage>
#include <QPainter>
#include <QtDebug>

namespace {

// The setters only store these pointers and nothing here deletes them, so a service must outlive
// its registration.
ISchemWindows* gWindows = nullptr;
ISchemArrays* gArrays = nullptr;
ISchemEditorTools* gTools = nullptr;

// One warning per missing service, so that a log is not flooded by every mouse move.
template <typename T>
T* OrReport(T* service, bool& reported, const char* what)
{
    if (!service && !reported) {
        reported = true;
        qWarning("Scheme objects: no %s registered; the steps that need it are left out", what);
    }
    return service;
}

bool gWindowsReported = false;
bool gArraysReported = false;
bool gToolsReported = false;

} // namespace

void PaintIntoWindow(ISchemWindow* window, const std::function<void(QPainter&)>& draw)
{
    if (!window)
        return;
    QImage* buffer = window->BackBuffer();
    if (!buffer || buffer->isNull())
        return;
    const TIntRect clip = window->ClipR();
    {
        // The inner block ends the painter before ShowArea, so the drawing is finished when the
        // buffer is shown.
        QPainter p(buffer);
        p.setClipRect(clip.ToQRect());
        draw(p);
    }
    window->ShowArea(clip);
}

void SetSchemWindowsService(ISchemWindows* service)
{
    gWindows = service;
    gWindowsReported = false;
}

ISchemWindows* SchemWindowsService()
{
    return OrReport(gWindows, gWindowsReported, "scheme window service");
}

void SetSchemArraysService(ISchemArrays* service)
{
    gArrays = service;
    gArraysReported = false;
}

ISchemArrays* SchemArraysService()
{
    return OrReport(gArrays, gArraysReported, "object array service");
}

void SetSchemEditorToolsService(ISchemEditorTools* service)
{
    gTools = service;
    gToolsReported = false;
}

ISchemEditorTools* SchemEditorToolsService()
{
    return OrReport(gTools, gToolsReported, "editing tools service");
}
