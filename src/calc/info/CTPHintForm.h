#pragma once
// The CTP information window: per heat-use system of the CTP under the active source the
// results of the last calculation, the totals and the print button from two systems on. It
// shows the results as they were when it was opened: the launch does not refresh it.

#include "calc/info/SystemsHintForm.h"

class TCTPHintForm : public TSystemsHintForm
{
    Q_OBJECT

public:
    explicit TCTPHintForm(QWidget* owner);

    void UpdateDat() override;
    void PrintBtnClick() override;

    QFrame* SummaPanel; // "ВСЕГО", the totals, the print button and the auto-update box
};
