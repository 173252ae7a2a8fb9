#pragma once
// The type-selection window ("Выделяемые элементы"): which object kinds the selections take
// (the table SelObjects, one checked row per kind), whether selection by frame keeps to the
// active contour, and three commands that select whole groups of the chosen kinds: every
// visible object, the active contour's, the active layer's. Made for each opening, shown
// modally and released after; closing rebuilds the arrays' operation buffers.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class TSelObjForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelObjForm(QWidget* owner);

    QListWidget* SelObjCLB = nullptr;
    QToolButton* CheckAllSB = nullptr;
    QToolButton* UnCheckAllSB = nullptr;
    QPushButton* AllBtn = nullptr; // "Все"
    QPushButton* KonturBtn = nullptr; // "Контур"
    QPushButton* LayerBtn = nullptr; // "Слой"
    QCheckBox* CurKontCB = nullptr; // "Текущий контур"

    // The kinds the three commands select, in the order they run (the table of kinds' selection
    // order); drop wells and treatment facilities are never among them.
    static constexpr auto CommandKinds = ObjKindsInOrder<&TObjKind::SelectOrder>();

    void SelectAll();
    void SelectKontur();
    void SelectLayer();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void RowChanged(QListWidgetItem* item);
    void CheckEvery(bool on);
    // Deselects everything, then selects with the command of kind over the chosen kinds.
    void SelectChosen(void (*select)(TObjType kind, int id), int id);
    bool fFilling = false;
};
