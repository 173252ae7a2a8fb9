#pragma once
// The tips window: after start it shows, one at a time, the tips that the
// server keeps for its users.

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class TClientDataSet;

struct TTip
{
    int Id = 0; // the tip's id on the server
    QString Info; // the tip's text
};

struct TTipsArr
{
    int Curr = 0; // index of the shown tip, from 0
    QList<TTip> Tips; // in the order the server returned them
};

class TTipsForm : public QWidget
{
    Q_OBJECT

public:
    explicit TTipsForm(QWidget* parent = nullptr);

    void SetTips(const TTipsArr& tips) { Tips = tips; }

    // The next and the previous tip; at either end the tip stays.
    void Next();
    void Previous();

    TTipsArr Tips;

    QPlainTextEdit* TipsMemo;
    QWidget* TipsPanel;
    QToolButton* PreviousBtn;
    QToolButton* NextBtn;
    QLabel* PosLab;

protected:
    // Shows the first tip and its position ("1/N").
    void showEvent(QShowEvent* event) override;

private:
    void ShowCurrent();
};

// One tip per row of ds, from its first row: "Id" and "TipInfo".
TTipsArr ReadTips(TClientDataSet& ds);

// Loads the tips from the server (TipsInfo into Dm->cdsDop) under the wait
// window and, when there is at least one, shows the tips window. Errors of
// the server call pass on to the caller, the wait window closed.
void ShowTips();
