#pragma once
// The shape every information window of calculated results shares: a tool window owned by the
// main window (the launch finds the open ones among its children after a run), centred on the
// screen when it first shows, freed when it closes, closed by Esc without modifiers where the
// kind allows it, with the auto-update box that gates its fill and the print button.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QPushButton;

class THintForm : public QWidget
{
    Q_OBJECT

public:
    struct TStyle
    {
        bool OnTop = true; // stays on top of the other windows
        bool EscCloses = true;
        bool AutoUpdate = true; // has "Автоматическое обновление"
        bool Print = true; // has "Печать"
    };
    THintForm(QWidget* owner, const QString& className, const TStyle& style);

    // Fills the window from the server's last results; nothing while the auto-update box is
    // not ticked. A server error leaves the window as it was and goes to the caller.
    virtual void UpdateDat() = 0;
    // Whether the launch refreshes the window after a run.
    virtual bool RefreshedAfterRun() const { return false; }
    // Prints what the window shows into the preview window.
    virtual void PrintBtnClick() {}

    bool AutoUpdate() const;

    QCheckBox* AutoUpdateCBox = nullptr;
    QPushButton* PrintBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool fEscCloses;
    bool fCentred = false;
};

// Every open information window that the launch refreshes, in creation order.
QList<THintForm*> OpenHintForms();
// Fills each open window that the launch refreshes and whose auto-update box is ticked.
void UpdateOpenHintForms();

// A value cell: a right-aligned label on a white background.
class QLabel;
QLabel* NewValueLabel(QWidget* parent, const QString& name);

// The number formats of the windows: "%n" (the locale's, thousands separators, two decimals)
// and fixed decimals with the locale's separator and no thousands separators.
QString FormatN(double v);
QString FormatFixed(double v, int decimals);

// The misregulation strips of ImList1 (50 by 1 pixels, horizontal gradients): 0 light blue,
// 1 green, 2 red; and the strip of a coefficient against KoefTolerance.
QPixmap StripImage(int index);
int StripIndex(double koef);

// a / b, 0 when b is 0.
double Ratio(double a, double b);
