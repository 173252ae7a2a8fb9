#pragma once

// The passport requests of the scheme objects, per kind: the rows the server prepares, the
// data sets checked, the form set up and shown and what its answer gives back.

#include "schemdefs/PassportServices.h"

// The requests of the passports; registered at start beside the passport service.
IPassportRequests& ElementPassportRequests();
