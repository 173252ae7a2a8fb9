#pragma once
// What the two search panels share: a 28-pixel strip at the bottom of a window with the
// search text, buttons to search down and up and to go back to the start, the case and
// whole-text choices and a close button. Enter in the text searches down, Esc closes.

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QToolButton;

// Whether a cell's text matches the search text: case-blind (locale-aware upper case) unless
// `sensitive`; equal to it with `whole`, else containing it.
bool SearchTextMatches(const QString& cellText, const QString& searchText, bool sensitive, bool whole);

class TSearchFrame : public QFrame
{
    Q_OBJECT
public:
    QFrame* Panel;
    QLineEdit* SearchEdit;
    QToolButton* SearchDownBtn;
    QToolButton* SearchUpBtn;
    QToolButton* HomeBtn;
    QCheckBox* SensetiveCB;
    QCheckBox* WholeCB;
    QToolButton* CloseSBtn;

    // Makes the panel visible and puts the focus into the search text.
    void Show();

    virtual void SearchDownBtnClick() = 0;
    virtual void SearchUpBtnClick() = 0;
    virtual void HomeBtnClick() = 0;
    void CloseSBtnClick() { hide(); }

protected:
    TSearchFrame(const QString& panelName, QWidget* parent);
    bool Matches(const QString& cellText) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
