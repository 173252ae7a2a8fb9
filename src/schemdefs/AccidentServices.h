#pragma once
// The accident windows that the pipe passports open, which live in a higher layer: the
// accidents recorded on a pipe. The accidents' layer registers them; without them the user is
// told that the window is not available.

#include "platform/core/ServiceRegistry.h"

class QString;
class QWidget;

class IAccidentWindows
{
public:
    virtual ~IAccidentWindows() = default;
    // The stand-in while none is registered: every window says that it is not available.
    static IAccidentWindows& NotRegistered();
    // The accidents recorded on the pipe idUch of the model idObject (TUchDamForm), owned by
    // owner and shown modally.
    virtual void ShowUchDam(int idObject, int idUch, QWidget* owner) = 0;
    // The accident registration window (TCommunTaskForm) of the pipe pipeId: the source and
    // network ids and the server's collection text kept for it, the outdoor temperature written
    // into its edit; shown without waiting.
    virtual void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv) = 0;
};

// Through the registered service.
void ShowUchDam(int idObject, int idUch, QWidget* owner);
void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv);
