#pragma once
// The passport data of a boiler house: its information row, its boilers and the pump group it
// keeps for each network type it feeds.

#include "storage/Schema.h"

#include <QList>

QList<TTableDef> BoilerHouseTables();
