#pragma once
// The pipe-section information window of a single-pipe cold-water network.

#include "calc/info/UchHintForm.h"

class TUchHolHintForm : public TUchHintForm
{
    Q_OBJECT

public:
    explicit TUchHolHintForm(QWidget* owner);
};
