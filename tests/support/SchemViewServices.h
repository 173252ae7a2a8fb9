#pragma once
// The services of the scheme windows and of the editor palette, registered as the program's
// wiring registers them, for the tests that build scheme windows or the palette without a
// whole client. Each registration lives with its object and puts back what was registered
// before it. Header only: the tests that include it link the scheme libraries.

#include "platform/core/ServiceRegistry.h"
#include "schemdefs/SchemServices.h"
#include "scheme/view/EditorForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainServices.h"
#include "shell/SchemWindowService.h"

#include <QTest>

#include <memory>

// A new scheme window of the size given, shown; false when it was not exposed.
inline bool ShowSchemWindow(std::unique_ptr<TSchemForm>& form, int w, int h)
{
    form = std::make_unique<TSchemForm>();
    form->resize(w, h);
    form->show();
    return QTest::qWaitForWindowExposed(form.get());
}

// ISchemWindows and ISchemWindowService: the open scheme windows.
class TSchemWindowsRegistration
{
public:
    TSchemWindowsRegistration() : fWindows(&SchemWindowsInstance()), fWindowService(&SchemWindowServiceInstance()) {}

private:
    TServiceRegistration<ISchemWindows> fWindows;
    TServiceRegistration<ISchemWindowService> fWindowService;
};

// IEditorPaletteService and ISchemEditorTools: the palette, whose parent is the owner. The
// palette goes before the registrations are undone.
class TEditorPaletteRegistration
{
public:
    explicit TEditorPaletteRegistration(QWidget* owner = nullptr)
        : fPalette(MakeEditorPaletteService(owner)), fPaletteReg(fPalette.get()), fToolsReg(&EditorToolsInstance())
    {}
    ~TEditorPaletteRegistration() { DestroyEditorPalette(); }
    TEditorPaletteRegistration(const TEditorPaletteRegistration&) = delete;
    TEditorPaletteRegistration& operator=(const TEditorPaletteRegistration&) = delete;

private:
    std::unique_ptr<IEditorPaletteService> fPalette;
    TServiceRegistration<IEditorPaletteService> fPaletteReg;
    TServiceRegistration<ISchemEditorTools> fToolsReg;
};
