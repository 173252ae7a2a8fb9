#pragma once

// The boiler house passport (TIstKotelDatForm) as a declaration of the passport engine: the
// source's name, ground level and address, its design flows, powers and network lengths, the
// network types it feeds (with their head and flow, temperature schedule and pump group), its
// make-up, deaeration, chimney, head and owner, its source scheme, its boilers (each change
// written at once through the boiler dialog) and fuel facilities, and its images. OK writes the
// scheme row and then the information row, reports each refusal and closes with mrYes all the
// same; the source takes a new name only when its scheme row took it.

#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

class TPassportForm;

const TPassportDecl& IstKotelDatFormDecl();

inline const QString kBoilersPage = QStringLiteral("Котлы и хозяйтво");

// The boilers' grid filled again from the server; one empty row when the source has none.
void FillKotel(TPassportForm& f);
// The buttons of the boilers' page: a new boiler (deleted again when its dialog is cancelled),
// the current row's boiler edited, the current row's boiler deleted after a question.
void NewKotBtnClick(TPassportForm& f);
void EditKotBtnClick(TPassportForm& f);
void DelKotBtnClick(TPassportForm& f);

// The passport created with the application as owner, shown modally and read back.
bool ShowIstKotelPassport(TSourcePassport& p);
