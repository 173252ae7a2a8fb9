#pragma once
// The wait window: a small window that stays on top while a long operation
// runs. Callers open and close it in nested pairs (ShowWait / HideWait), so
// that an operation that calls another one that also shows it keeps one
// window on the screen; the window's nesting count says how many ShowWait
// calls are still open.

#include <QWidget>

class QLabel;
class QProgressBar;

class TWaitForm : public QWidget
{
    Q_OBJECT

public:
    explicit TWaitForm(QWidget* parent = nullptr);
    ~TWaitForm() override;

    // How many ShowWait calls are still open (the window's tag).
    int Tag() const { return fTag; }
    void SetTag(int value) { fTag = value; }

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* WaitProgBar;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int fTag = 0;
};

// The one wait window while it exists, else nullptr.
extern TWaitForm* WaitForm;

// Creates and shows the window with a count of 1, or raises the count of the
// one that is up; repaints it at once either way.
void ShowWait();
// Lowers the count and frees the window when it reaches 0; without a window,
// nothing.
void HideWait();
// The wait window for the life of the object, hidden again on every path out.
struct TWaitScope
{
    TWaitScope() { ShowWait(); }
    ~TWaitScope() { HideWait(); }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
};

// These act on the window only while it exists.
void SetWaitMax(int n); // progress maximum n, position 0
void ResetWait(); // position 0
void StepWait(int n); // advances the position by n and repaints
void SetWaitPos(int n); // sets the position and repaints
