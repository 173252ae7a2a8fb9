#pragma once
// What the shell needs from the scheme window, which lives in a higher layer:
// showing one object on the current scheme window. Its implementation is
// registered in the service registry at start; without one the stand-in tells
// the user that the scheme window is not available.

#include "platform/core/ServiceRegistry.h"
#include "schemdefs/SchemObjTypes.h"

#include <QPoint>

class ISchemWindowService
{
public:
    virtual ~ISchemWindowService() = default;
    // The stand-in while none is registered: it says that the scheme window is
    // not available and answers kNotAvailable.
    static ISchemWindowService& NotRegistered();
    static constexpr int kNotAvailable = -2;
    // Scrolls the current scheme window to the object of that id and type and
    // marks it. Returns the id, or -1 when no such object is loaded (nothing
    // changes then).
    virtual int ShowObject(int id, TObjType type) = 0;
    // Pops up, at the screen point, the scheme window's own menu of a source: the source menu
    // for a boiler house or a central heat point, the treatment facility's menu for one;
    // other kinds have none. Without a scheme window the kinds that have one say that it is
    // not available.
    virtual void PopupSourceMenu(int id, TObjType type, QPoint globalPos);
};
