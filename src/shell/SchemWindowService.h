#pragma once
// What the shell needs from the scheme window, which lives in a higher layer:
// showing one object on the current scheme window. The scheme window registers
// its implementation at start; without one, callers tell the user that the
// scheme window is not available.

#include "scheme/model/SchemObjTypes.h"

class ISchemWindowService
{
public:
    virtual ~ISchemWindowService() = default;
    // Scrolls the current scheme window to the object of that id and type and
    // marks it. Returns the id, or -1 when no such object is loaded (nothing
    // changes then).
    virtual int ShowObject(int id, TObjType type) = 0;
};

// Registers the service (not owned); nullptr unregisters it.
void SetSchemWindowService(ISchemWindowService* service);
// The registered service, or nullptr.
ISchemWindowService* SchemWindowService();
