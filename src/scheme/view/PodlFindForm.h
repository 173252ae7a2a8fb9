#pragma once

// "Поиск на подложке": finds a building of the vector underlay by its caption, completing the
// caption while the user types, with a drop-down list of eight captions and a scroll bar; "Найти"
// (or Ctrl+Enter) scrolls the scheme window to the building and marks it. The dialog stays
// open. The list of captions is built again each time the dialog is shown.
//
// User-interface thread only.

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;
class TPodlFindForm;

struct TCapRec
{
    QString Caption;
    int Index = 0; // position of the object in the buildings' list of the underlay
};

class TCapsArr
{
public:
    explicit TCapsArr(TPodlFindForm* form = nullptr) : fForm(form) {}
    QList<TCapRec> Caps;
    int fItemIndex = -1;

    // Ascending by caption, compared upper-cased by the locale's rules, then unit by unit.
    void SortCaps();
    // The index of a caption that starts with aCap (case-insensitive), or -1; a binary walk,
    // so not necessarily the first such caption.
    int FindCap(const QString& aCap) const;
    // Puts caption Index into the dialog's edit when it is in the list; the index is kept in
    // every case.
    void SetItemIndex(int Index);

private:
    TPodlFindForm* fForm;
};

// The caption edit's text after the last completion step.
extern QString LastCapText;

class TPodlFindForm : public QDialog
{
public:
    explicit TPodlFindForm(QWidget* parent = nullptr);

    QLineEdit* CapEdit = nullptr;
    QToolButton* CapBtn = nullptr;
    QPushButton* ShowBtn = nullptr;
    QWidget* CapsPanel = nullptr;
    QListWidget* CapsListBox = nullptr;
    QScrollBar* CapsSBar = nullptr;
    TCapsArr CapsArr {this};

    // Builds the caption list from the buildings of the underlay.
    void FillCaps();
    void ShowCapsList(bool Value);
    bool CapsListShown() const;
    // The handlers.
    void CapEditChange();
    void CapBtnClick();
    void CapsSBarChange();
    void CapsListBoxClick(int row);
    void ShowBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillListBox(int from);
    int fTag = 0; // the caption edit's tag: 10 while the dialog itself changes it
};
