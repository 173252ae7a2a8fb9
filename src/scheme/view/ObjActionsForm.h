#pragma once
// The group operations window "Элементы схемы": moves and scales the operation elements as a
// preview, recolours selected lines and polygons, then saves the geometry in one call
// (SaveElements) or cancels by reloading the elements from the server; moves the selected
// elements into a contour or a network and deletes them at once. Each page needs its own
// right, and every one of them is off in a read-only session.

#include "platform/core/Color.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TObjActionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TObjActionsForm(QWidget* parent = nullptr);
    ~TObjActionsForm() override;

    QTabWidget* GroupElemsPG = nullptr;
    QWidget *MoveTS = nullptr, *ScaleTS = nullptr, *ToKonturTS = nullptr, *ToOtherNetTS = nullptr, *ColorsTS = nullptr,
            *DeleteTS = nullptr;
    QLineEdit *XMoveEdit = nullptr, *YMoveEdit = nullptr, *XScaleEdit = nullptr, *YScaleEdit = nullptr,
              *KonturEdit = nullptr;
    QPushButton *DoMoveBtn = nullptr, *DoScaleBtn = nullptr, *GetKonturBtn = nullptr, *DropElemsBtn = nullptr,
                *DropToNetBtn = nullptr, *SetBgndColorBtn = nullptr, *SetBorderColorBtn = nullptr, *DeleteBtn = nullptr,
                *SaveBtn = nullptr, *CancelBtn = nullptr;
    QCheckBox *SelKontCB = nullptr, *SelNetCB = nullptr;
    QComboBox* NetworksCB = nullptr;
    QWidget* ElemsColorShape = nullptr;
    QWidget* SaveCancelPanel = nullptr;

    int fIdKontur = -1;
    // 0 untouched, 1 typed or reset for the button, 2 an offset applied by dragging.
    int XMoveMark = 0;
    int YMoveMark = 0;
    TColor ShapeColor = 0xC0C0C0;

    // Whether previewed changes wait to be saved or cancelled.
    bool Pending() const;

    void DoMoveBtnClick();
    void DoScaleBtnClick();
    // tag 0: fill colour, 1: border colour of the selected lines and polygons.
    void SetColorClick(int tag);
    void SaveBtnClick();
    void CancelBtnClick();
    void GetKonturBtnClick();
    void DropElemsBtnClick();
    void DropToNetBtnClick();
    void DeleteBtnClick();

    // The scheme window's Ctrl-drag on the move page: start, one step, end.
    bool DragMoveAllowed() const;
    void DragStart();
    void DragStep(float dX, float dY);
    void DragEnd();

    // The element JSON text of the operation elements in the save's order of arrays.
    static QString OperElemsJson();

    // A press on the colour shape: the colour dialog on its colour; OK takes the colour.
    void ShapeClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintShape();
    // Sets or clears the editor's group-editing flag and brings the main window's commands
    // in step with it.
    void SetMainCommands(bool groupEdit);
    void SetPending(bool pending);
    void Repaint();
    // Reloads the listed elements (and texts) from the server; false on a failure.
    void ReloadSelected();
    // Stores the font colour of every text recoloured since the last save or cancel through
    // the text's own row (the element JSON carries none); false when any was not stored.
    bool SaveTextColours();
    // The texts whose colour was changed in memory, by id.
    QList<int> fRecolouredTexts;
};

// The window while it is shown, else nullptr.
extern TObjActionsForm* ObjActionsForm;
