/*
 * Opens the shared section window in its one-line form by passing false for twoPipe.
 */
#include "calc/info/UchHolHintForm.h"

TUchHolHintForm::TUchHolHintForm(QWidget* owner) : TUchHintForm(owner, QStringLiteral("TUchHolHintForm"), false) {}
