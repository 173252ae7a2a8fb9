/*
 * Keeps the widgets in a vector indexed by handle, where nullptr marks a handle without a control.
 * AddAt notes a repeated handle but does not fail; the repeats come out only when Errors is
 * called.
 */
#include "platform/bind/ControlTable.h"

void TControlTable::AddAt(int handle, QWidget* widget)
{
    if (handle < 0)
        return;
    // Grows just far enough: handle 5 in an empty table makes six slots, with 0 to 4 null until
    // registered.
    if (static_cast<std::size_t>(handle) >= fWidgets.size())
        fWidgets.resize(static_cast<std::size_t>(handle) + 1, nullptr);
    // The later widget replaces the earlier one, and a third registration lists the handle again.
    if (fWidgets[static_cast<std::size_t>(handle)])
        fTwice.append(handle);
    fWidgets[static_cast<std::size_t>(handle)] = widget;
}

QWidget* TControlTable::FindAt(int handle) const
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= fWidgets.size())
        return nullptr;
    return fWidgets[static_cast<std::size_t>(handle)];
}

QStringList TControlTable::Errors(int count) const
{
    QStringList out;
    for (int h = 0; h < count; ++h)
        if (!FindAt(h))
            out << QStringLiteral("handle %1: no control").arg(h);
    for (int h : fTwice)
        out << QStringLiteral("handle %1: two controls").arg(h);
    for (int h = count; h < static_cast<int>(fWidgets.size()); ++h)
        if (fWidgets[static_cast<std::size_t>(h)])
            out << QStringLiteral("handle %1: beyond the %2 declared").arg(h).arg(count);
    return out;
}

std::string TControlTable::Missing(int handle, QWidget* w, const char* wanted)
{
    const QString what = w
        ? QStringLiteral("control handle %1 (%2) is a %3, not a %4")
              .arg(handle)
              .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), QString::fromLatin1(wanted))
        : QStringLiteral("no control under handle %1 (a %2 was asked for)")
              .arg(handle)
              .arg(QString::fromLatin1(wanted));
    return what.toStdString();
}
