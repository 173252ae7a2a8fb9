#pragma once
// The editor state's host as the program's main window is: the current object found in the
// arrays, the palette's commands refreshed from the state. For tests and benches that run the
// editor without the main window.

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/view/EditorForm.h"

class TPaletteEditorHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString&) override {}
    void RefreshPalette() override
    {
        if (EditorForm)
            EditorForm->UpdateStatus();
    }
};
