#pragma once
// The consumer information window: per heat-use system connected to the consumer the
// calculated, plan and actual values of the last calculation with the misregulation strip,
// the totals over the systems and the bottom bar with the auto-update box and the print button.

#include "calc/info/SystemsHintForm.h"

class TPotrHintForm : public TSystemsHintForm
{
    Q_OBJECT

public:
    explicit TPotrHintForm(QWidget* owner);

    void UpdateDat() override;
    bool RefreshedAfterRun() const override { return true; }
    void PrintBtnClick() override;

    QFrame* ItogPanel; // "ВСЕГО" and the six totals
    QFrame* SummaPanel; // the auto-update box and the print button
};
