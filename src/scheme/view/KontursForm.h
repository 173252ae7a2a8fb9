#pragma once
// The contour window "Ведомир - Контура": the contour tree of the active model with each
// contour's layer, and the commands to choose, create, nest, edit, delete, move (drag and drop,
// or to the root) and print contours. It also serves other windows as a contour picker
// (SetPickerMode). Rights: "Dat_Kont_New", "Dat_Kont_Del", "Dat_Kont_Edit" and
// "Dat_Kont_New_Acc", all closed in a read-only session. A contour closed to the user's role
// is grey: it cannot be chosen, edited, deleted, dragged, moved or picked as a target.

#include <QDialog>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTreeWidget>

class IKontursFormService;
class QAction;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TKontursForm;
class TSearchVSTFrame;

struct TKonturNode
{
    int Id = 0;
    int IdFrom = 0;
    bool IsEnabled = true;
    QString Caption;
    int Layer = 0;
};
Q_DECLARE_METATYPE(TKonturNode)

struct TkLayer
{
    int Id = 0;
    QString Caption;
};

// The tree: drops a dragged contour on another one through the window.
class TKonturTree : public QTreeWidget
{
    Q_OBJECT
public:
    TKonturTree(TKontursForm& form, QWidget* parent);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TKontursForm& fForm;
};

class TKontursForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKontursForm(QWidget* parent = nullptr);

    TKonturTree* KontTree = nullptr;
    QPushButton* SelectBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* NestedBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QLabel* StatusLabel = nullptr;
    // The search panel under the tree, bound to it when the window is shown.
    TSearchVSTFrame* SearchVSTFrame = nullptr;
    QAction* ToRootAction = nullptr;
    QAction* ExpandAction = nullptr;
    QAction* CollapseAction = nullptr;

    QList<TkLayer> kLayers;

    bool DoSelectKontur = true;
    int SelectedKontur = -1;
    QString KonturCaption;
    int MaxFontSize = -1;

    // Picker mode: the select command only closes the window; the caller reads the contour
    // focused last (PickedKontur, GetFocuseName).
    void SetPickerMode(bool picker) { fPicker = picker; }
    // The contour focused last when the user may work in it, else -1.
    int PickedKontur() const;
    // The id of the contour focused last (the window's tag), 0 before any.
    int Tag() const { return fTag; }
    QString GetFocuseName() const;

    void FillKonturTree();
    void SelectBtnClick();
    void NewKontur(bool nested);
    void EditKontur();
    void DeleteKontur();
    void PrintKonturs();
    void MoveToRoot();
    // Moves the dragged contour under target after the checks and the user's consent.
    void DropKontur(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // Whether a contour may be dragged, and whether it accepts the dragged one.
    bool CanDrag(const QTreeWidgetItem* item) const;
    bool AcceptsDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) const;

    static TKonturNode Node(const QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOf(int id) const;
    QString LayerCaption(int layer) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetNode(QTreeWidgetItem* item, const TKonturNode& node);
    void FocusItem(QTreeWidgetItem* item);
    void CurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void StoreLayer(int id, const QString& caption, int layer);
    void ReadRights();
    int Level(const QTreeWidgetItem* item) const;
    int accNew = 0;
    int accDel = 0;
    int accEdit = 0;
    bool accNewAcc = false;
    bool fPicker = false;
    bool fShown = false;
    int fTag = 0;
    int fSortColumn = -1;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
};

// The contour window as the shell opens it (registered by app/wiring).
IKontursFormService& KontursFormServiceInstance();
