#pragma once

// The one registry of services. Where a lower layer must reach a higher one (a scheme object
// opens a passport, the main window opens the layer window, the contours reload the scheme),
// the lower layer declares an interface with exactly the operations it needs, and the higher
// layer's implementation is registered here at start, one per interface: each folder that
// implements services registers them in its one registration function, which app/wiring
// calls. The registry knows no interface: each one is its own slot.
//
// FindService<I>() answers the registered implementation or nullptr; a caller that can leave
// its step out uses it. Service<I>() answers the registered one or, when none is, the
// interface's own stand-in I::NotRegistered(), which tells the user that the window is not
// available (or does nothing where nothing is to be shown): never a crash.
//
// User-interface thread only.

#include <memory>
#include <vector>

template <class I> struct TServiceSlot
{
    inline static I* Registered = nullptr;
};

// Registers the implementation (not owned) of the interface; nullptr unregisters it.
template <class I> void RegisterService(I* impl)
{
    TServiceSlot<I>::Registered = impl;
}

template <class I> I* FindService()
{
    return TServiceSlot<I>::Registered;
}

template <class I> I& Service()
{
    if (I* s = TServiceSlot<I>::Registered)
        return *s;
    return I::NotRegistered();
}

// Registers an implementation while it lives and puts back the one registered before it:
// the wiring's registrations and the fakes of the tests.
template <class I> class TServiceRegistration
{
public:
    explicit TServiceRegistration(I* impl) : fPrevious(FindService<I>()) { RegisterService<I>(impl); }
    ~TServiceRegistration() { RegisterService<I>(fPrevious); }
    TServiceRegistration(const TServiceRegistration&) = delete;
    TServiceRegistration& operator=(const TServiceRegistration&) = delete;

private:
    I* fPrevious;
};

// The registrations of one part of the program, undone together, the last one first, when the
// set goes: what a folder registers at start lives in one of these.
class TServiceRegistrations
{
public:
    TServiceRegistrations() = default;
    ~TServiceRegistrations() { Clear(); }
    TServiceRegistrations(const TServiceRegistrations&) = delete;
    TServiceRegistrations& operator=(const TServiceRegistrations&) = delete;

    template <class I> void Add(I* impl) { fUndo.push_back(std::make_shared<TServiceRegistration<I>>(impl)); }

    // Undoes every registration, the last one first.
    void Clear()
    {
        while (!fUndo.empty())
            fUndo.pop_back();
    }

private:
    std::vector<std::shared_ptr<void>> fUndo;
};
