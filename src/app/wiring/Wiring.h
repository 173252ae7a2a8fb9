#pragma once
// The program's registrations around the main window: the object arrays and the
// services of every layer, then the main window's part in them (the editor
// state's host, the scheme windows, the first showing). The program and the
// tests that start a whole client use the same wiring.

#include <memory>

class TMainCForm;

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
};
