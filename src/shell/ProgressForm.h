#pragma once
// The progress window of a running server calculation. The server drives it
// through its call-back (TClient.ShowProgress), which calls ShowProgressForm.

#include <QWidget>

class QLabel;
class QMovie;

class TProgressForm : public QWidget
{
    Q_OBJECT

public:
    explicit TProgressForm(QWidget* parent = nullptr);
    ~TProgressForm() override;

    // Sets LabelProcess to text and DopLabel to dopText, except that a text
    // equal to "-1" leaves its label unchanged.
    void SetTexts(const QString& text, const QString& dopText);

    // The animation: "DAT/calc.gif" beside the program played in a label when
    // the file is there, else an indeterminate progress bar.
    QWidget* Animate1;
    QLabel* LabelProcess;
    QLabel* DopLabel;
    QLabel* TimeLab;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QMovie* fMovie = nullptr;
};

// The progress window while it exists, else nullptr.
extern TProgressForm* ProgressForm;

// What the call-back does. With show: creates the window owned by owner
// (named "ProgressForm") when owner has none, shows and repaints it, then sets
// its texts by the "-1" rule of SetTexts and repaints; pending events run
// (user input excepted) after each repaint. Without show: frees the window
// when there is one, and nothing else. owner may be nullptr (the window is
// then owned by nothing and found through ProgressForm).
void ShowProgressForm(QWidget* owner, const QString& text, const QString& dopText, bool show);
