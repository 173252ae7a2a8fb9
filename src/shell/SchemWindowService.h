#pragma once
// What the shell needs from the scheme window, which lives in a higher layer:
// showing one object on the current scheme window. Its implementation is
// registered in the service registry at start; without one the stand-in tells
// the user that the scheme window is not available.

#include "platform/core/ServiceRegistry.h"
#include "scheme/model/SchemObjTypes.h"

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
};
