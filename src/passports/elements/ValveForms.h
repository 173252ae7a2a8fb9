#pragma once

// The valve block: the two-sided controls of a shut-off valve (installed, working, state,
// brand with its directory values, diameter, connection, dates and notes on the supply and
// on the return side) shared by the chamber fitting dialog (TTKZadDatForm) and the valve
// passports of the heat networks (TZadDatForm) and of the water network (TZadHydroDatForm,
// supply side only).

#include "passports/engine/PassportDecl.h"

#include <QList>

class QComboBox;

// The declared valve forms.
const QList<TPassportDecl>& ValvePassports();

// A side's state combo ("откр", "закр") of an open valve form: 0 supply, 1 return.
QComboBox* ValveStateCombo(TPassportForm& f, int side);
// Whether its "Информация" box is ticked.
bool ValveInfoOnly(TPassportForm& f);
