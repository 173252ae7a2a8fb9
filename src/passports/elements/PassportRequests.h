#pragma once

// What the passports of the network elements need prepared before they are shown, per kind.

#include "scheme/model/PassportServices.h"

// The requests of the passports; registered at start beside the passport service.
IPassportRequests& ElementPassportRequests();
