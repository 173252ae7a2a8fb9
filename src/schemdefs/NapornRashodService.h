#pragma once

// The head and flow characteristics window of a source ("Напорно-расходные
// характеристики"), which belongs to the source data subsystem above the scheme window. It
// reads the source's regime row on which the data module's cdsUchastki stands. Registered at
// start; without a registration the stand-in tells the user that the window is not available.

#include "platform/core/ServiceRegistry.h"

class QWidget;

class INapornRashodService
{
public:
    virtual ~INapornRashodService() = default;
    static INapornRashodService& NotRegistered();
    // Shows the window modally, owned by the parent; accEdit: the access type of the rule
    // "Kot_Dat_Ras" (what the window lets the user change).
    virtual void ShowNapornRashod(QWidget* parent, int accEdit) = 0;
};
