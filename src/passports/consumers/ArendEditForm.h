#pragma once

// The tenant record dialog (TArendEditForm): one tenant row of cdsDop that its opener has the
// server prepare and puts into edit, declared as a passport over that row. It never calls the
// server: the opener posts and applies the row on mrYes, or cancels it.

#include "passports/engine/PassportDecl.h"

class TPassportForm;

// The handles of the dialog's controls.
enum class TArendCtl { Name, ContractDate, HeatLoad, HotWaterLoad, Count };

// The declaration for the user's heat unit of now: the two loads are shown and typed in it and
// stored in MCal/h.
TPassportDecl ArendEditDecl();

// The tenant row in cdsDop (in edit) shown in the dialog; new: the contract date takes today's
// date in the system's short date format. The dialog's modal result.
int RunArendEdit(bool isNew);
