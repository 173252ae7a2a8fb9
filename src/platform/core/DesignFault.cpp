/*
 * Passes a fault's text to one replaceable handler, or to Qt's warning log while that is empty;
 * the handler is created on first use.
 */
#include "platform/core/DesignFault.h"

#include <QtGlobal>

namespace {

TDesignFaultHandler& Handler()
{
    static TDesignFaultHandler handler;
    return handler;
}

} // namespace

void ReportDesignFault(const QString& what)
{
    if (Handler())
        Handler()(what);
    else
        qWarning("%s", qUtf8Printable(what));
}

TDesignFaultHandler SetDesignFaultHandler(TDesignFaultHandler handler)
{
    TDesignFaultHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}
