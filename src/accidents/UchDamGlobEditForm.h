#pragma once
// The editor of an accident saved by the registration: the stored valves and buildings shown,
// the duration and the estimates worked out again from the dates, the dates, kinds, length and
// texts written back. The outdoor temperature, the buildings, the valves and the source stay
// as registered. Shown modally by the accident list of the pipe.

#include "accidents/AccidentForm.h"

class TUchDamGlobEditForm : public TAccidentForm
{
    Q_OBJECT

public:
    explicit TUchDamGlobEditForm(QWidget* parent = nullptr);

    int Id = 0;
    int IdPipe = 0;

    // Fills the window from the current row of cdsPotrSystem and closes the data set.
    void ShowRecord();
    void Save();
    void ShowSelectedChamber();
};
