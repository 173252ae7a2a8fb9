/*
 * Keeps one slot per object kind in a static table, holding the callbacks through which that
 * kind's array is reached. Registration fills a slot and unregistration empties it. The length,
 * index and id lookups go through a shared check that warns once when the slot is empty and then
 * answer 0 or nullptr, while RegisteredSchemArray answers nullptr without a warning. The editor
 * host and the id list are built on these lookups.
 */
#include "scheme/arrays/SchemArrayRegistry.h"

#include "scheme/objects/SchemObject.h"

#include <QtDebug>

#include <array>

namespace {

struct TRegistryEntry
{
    TSchemArrayAccess access;
    bool registered = false;
    // Cleared by a successful registration, so a kind whose array goes away later is reported once
    // more.
    bool missingReported = false;
};

std::array<TRegistryEntry, ObjTypeCount>& Registry()
{
    // Constructed on the first call, so a registration during static initialisation elsewhere
    // still finds a ready table.
    static std::array<TRegistryEntry, ObjTypeCount> entries;
    return entries;
}

bool IsArrayKind(TObjType kind)
{
    // A negative value turns into a huge unsigned one, so the upper bound rejects it too and the
    // result can index the table.
    const auto i = static_cast<unsigned>(kind);
    return i > 0 && i < static_cast<unsigned>(ObjTypeCount);
}

// The registered entry of kind, or nullptr (logged once per kind).
TRegistryEntry* EntryOrReport(TObjType kind)
{
    if (!IsArrayKind(kind))
        return nullptr;
    TRegistryEntry& e = Registry()[kind];
    if (e.registered)
        return &e;
    if (!e.missingReported) {
        e.missingReported = true;
        qWarning().noquote() << QStringLiteral(
            "Object arrays: no array is registered for \"%1\"; its objects cannot be reached")
                                    .arg(ObjTypeCaption(kind));
    }
    return nullptr;
}

} // namespace

void RegisterSchemArray(TObjType kind, TSchemArrayAccess access)
{
    if (!IsArrayKind(kind)) {
        qWarning("Object arrays: no array can be registered for kind %d", int(kind));
        return;
    }
    // The lookups below call these three without testing them; the other functions may stay empty.
    if (!access.Length || !access.ObjectAt || !access.FindById) {
        qWarning().noquote() << QStringLiteral(
            "Object arrays: the array of \"%1\" was registered incompletely and is ignored")
                                    .arg(ObjTypeCaption(kind));
        return;
    }
    TRegistryEntry& e = Registry()[kind];
    e.access = std::move(access);
    e.registered = true;
    e.missingReported = false;
}

void UnregisterSchemArray(TObjType kind)
{
    if (!IsArrayKind(kind))
        return;
    TRegistryEntry& e = Registry()[kind];
    // Drops the callbacks with all they captured. A pointer taken earlier from
    // RegisteredSchemArray now sees empty functions.
    e.access = {};
    e.registered = false;
}

bool IsSchemArrayRegistered(TObjType kind)
{
    return IsArrayKind(kind) && Registry()[kind].registered;
}

const TSchemArrayAccess* RegisteredSchemArray(TObjType kind)
{
    return IsSchemArrayRegistered(kind) ? &Registry()[kind].access : nullptr;
}

int SchemArrayLength(TObjType kind)
{
    TRegistryEntry* e = EntryOrReport(kind);
    return e ? e->access.Length() : 0;
}

TSchemObject* SchemArrayObjectAt(TObjType kind, int index)
{
    TRegistryEntry* e = EntryOrReport(kind);
    return e ? e->access.ObjectAt(index) : nullptr;
}

TSchemObject* SchemArrayFind(TObjType kind, int id)
{
    TRegistryEntry* e = EntryOrReport(kind);
    return e ? e->access.FindById(id) : nullptr;
}

TSchemObject* TArraysEditorStateHost::ObjectAt(TObjType kind, int index)
{
    return SchemArrayObjectAt(kind, index);
}

bool TArraysEditorStateHost::CaptionedObjectAt(TObjType kind, int index, int& id, QString& caption)
{
    TSchemObject* o = ObjectAt(kind, index);
    // Casting nullptr gives nullptr, so a missing object and one without a caption both return
    // false, leaving id and caption untouched.
    auto* cap = dynamic_cast<ICapObject*>(o);
    if (!o || !cap)
        return false;
    id = o->Id();
    caption = cap->GetCaption();
    return true;
}

QString SelectedIdList(std::span<const TObjType> kinds, bool onlyNetworked)
{
    QString s;
    for (TObjType kind : kinds) {
        const int n = SchemArrayLength(kind);
        for (int i = 0; i < n; ++i) {
            const TSchemObject* o = SchemArrayObjectAt(kind, i);
            if (o && o->IsSelected() && (!onlyNetworked || o->IdNetwork() > 0))
                s += QLatin1Char(',') + QString::number(o->Id());
        }
    }
    if (s.isEmpty())
        return s;
    // Each id was added with a comma before it, so the first comma becomes the bracket: ids 4 and
    // 9 give ",4,9", then "(4,9)".
    s[0] = QLatin1Char('(');
    return s + QLatin1Char(')');
}
