#pragma once
// The program's registrations around the main window: the object arrays, then
// the windows and services of every folder, each folder through its one
// registration function, then the main window's part in them (the editor
// state's host, the scheme windows, the first showing). The program and the
// tests that start a whole client use the same wiring.

#include <memory>

class TMainCForm;
class TServiceRegistrations;
class TWindowRegistry;

class TAppWiring
{
public:
    // Before the main window: the type table, the arrays and the services.
    TAppWiring();
    // After the main window is gone: every service unregistered, the arrays
    // destroyed with the objects they hold.
    ~TAppWiring();
    TAppWiring(const TAppWiring&) = delete;
    TAppWiring& operator=(const TAppWiring&) = delete;

    // The main window's part; undone when the returned object goes, which must
    // be before the window itself.
    class TAttachment
    {
    public:
        virtual ~TAttachment() = default;
    };
    std::unique_ptr<TAttachment> Attach(TMainCForm& form);

    // Every window the program can open by class name.
    const TWindowRegistry& Windows() const;

private:
    std::unique_ptr<TWindowRegistry> fWindows;
    std::unique_ptr<TServiceRegistrations> fServices;
};
