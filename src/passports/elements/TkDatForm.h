#pragma once

// The heat chamber passport (TTkDatForm): the chamber's record, its type, its shut-off fittings
// (a tree of the sections entering it, each with its supply and return valve, edited in the
// fitting dialog TTKZadDatForm) and its drawing.

#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

class TArmatTree;

const TPassportDecl& TkDatDecl();

// The passport shown modally over the rows that the chamber's request prepared; after it the
// chosen type (NewType, -1 when none is chosen).
bool ShowTkDatPassport(TElemPassport& p);

// The fittings tree of an open chamber passport, built again from the server.
void FillArmat(TPassportForm& f);
TArmatTree* ArmatTreeOf(TPassportForm& f);
