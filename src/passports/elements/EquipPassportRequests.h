#pragma once

// What the passports of the equipment on the pipes and of the drainage objects need prepared
// before they are shown, per kind.

#include "scheme/model/PassportServices.h"

// The requests of the passports; registered at start beside the passport service.
IPassportRequests& ElementPassportRequests();
