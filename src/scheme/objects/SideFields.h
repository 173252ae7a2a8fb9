#pragma once

// Fields that few of a scheme's objects carry, kept in a table beside the objects by their
// address instead of a pointer in each (a town holds a million objects): a bit in the object
// says whether it has an entry, and the object drops its entry when it goes. A load reads its
// rows into objects on several threads at once, so the table is taken under a lock; an entry
// stays where it is while the table grows.

#include <mutex>
#include <unordered_map>

template <class TOwner, class TFields> class TSideFields
{
public:
    // The owner's entry; it must have one.
    static TFields& Of(const TOwner* owner)
    {
        const std::lock_guard lock(Lock());
        return Table().at(owner);
    }
    // The owner's entry, made empty when it has none.
    static TFields& Make(const TOwner* owner)
    {
        const std::lock_guard lock(Lock());
        return Table()[owner];
    }
    static void Drop(const TOwner* owner)
    {
        const std::lock_guard lock(Lock());
        Table().erase(owner);
    }

private:
    // Neither is ever destroyed: objects may still go while the program's statics are being
    // destroyed.
    static std::mutex& Lock()
    {
        static auto* lock = new std::mutex();
        return *lock;
    }
    static std::unordered_map<const TOwner*, TFields>& Table()
    {
        static auto* table = new std::unordered_map<const TOwner*, TFields>();
        return *table;
    }
};
