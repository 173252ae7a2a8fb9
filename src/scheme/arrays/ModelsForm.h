#pragma once

// The network models dialog ("Объекты"): the tree of objects (base models) and their variants
// kept on the server, the choice of the model to work on (which loads its scheme), and, by the
// user's access rules, creating objects and variants, editing their name, note, town and
// protection flag, deleting leaves and moving variants. TObjEditForm ("Объект") serves the
// creation and editing.
//
// A read-only session changes nothing here: every command that writes is off for it.
// User-interface thread only.

#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// One tree node.
struct TNodeRec
{
    int Id = 0;
    int IdFrom = 0; // 0: a base object
    QString Cap;
    quint8 Attr = 0; // "Atribut", kept with the node
    int IdCity = 0;
};

// The index of the first record whose IdFrom is Key, by a binary search over records in
// ascending IdFrom order; -1 when there is none below the records that follow Key. An index
// whose IdFrom differs from Key can be answered too (then no record has it).
int FindFirstChild(const std::vector<TNodeRec>& list, int Key);

// What the main window and the scheme view do once a model was chosen (the editor command
// by the rule "fn_Edit", the active-source panel, the user's raster underlay), registered in
// the service registry. Each part does nothing by default.
class IModelChoiceHooks
{
public:
    virtual ~IModelChoiceHooks() = default;
    // The stand-in while none is registered: every part is left out.
    static IModelChoiceHooks& NotRegistered();
    virtual void AfterChoice() {} // after the contour was set again
    virtual void ReloadUnderlay() {} // always, at the end of "Выбрать"
};

class TObjectsTree;

class TObjectsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TObjectsForm(QWidget* parent = nullptr);
    ~TObjectsForm() override;

    QMenuBar* MenuBar = nullptr;
    QAction* acSelect = nullptr;
    QAction* acNewKon = nullptr;
    QAction* acNewSubKon = nullptr;
    QAction* acEditKon = nullptr;
    QAction* acDelKon = nullptr;
    QTreeWidget* ObjectsTView = nullptr;
    QMenu* TreePopup = nullptr;
    QAction* MoveToRootItem = nullptr;
    QPlainTextEdit* DopInfoMemo = nullptr;
    QStatusBar* SBar1 = nullptr;

    quint8 accNew = 0;
    quint8 accVer = 0;
    quint8 accEdit = 0;
    quint8 accDel = 0;
    bool accNewAcc = false;

    // The model that counts as loaded for the dialog; -1 when it was deleted.
    int Tag() const { return fTag; }
    void SetTag(int v) { fTag = v; }

    // The node's record (the item's data).
    static TNodeRec NodeRec(const QTreeWidgetItem* item);
    QTreeWidgetItem* SelectedNode() const;
    // The first node with that id, depth first; nullptr when none.
    QTreeWidgetItem* FindNode(int id) const;

    // Event handlers (server errors propagate from these unless said otherwise).
    void FormShow();
    // Whether the dialog may close now; sets the result it closes with.
    bool FormCloseQuery();
    void acSelectExecute();
    void acNewKonExecute();
    void acNewSubKonExecute();
    void acEditKonExecute();
    void acDelKonExecute();
    void MoveToRootItemClick();
    void ObjectsTViewChange();
    // A node dropped on another one (drop may be nullptr: nothing under the cursor).
    void ObjectsTViewEndDrag(QTreeWidgetItem* drag, QTreeWidgetItem* drop);

    // The dialog's buttons as the answerer presses them: accept chooses the selected model,
    // reject asks to close.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a handler, showing a server error in a message box instead of passing it on.
    void Guarded(const std::function<void()>& handler);
    void MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent);

    int fTag = -1;
    int fCloseResult = mrCancel;
    bool fShown = false;
};

// The one open dialog, else nullptr.
extern TObjectsForm* ObjectsForm;

// Rebuilds the tree of ObjectsForm from the server.
void FillObjectsTree();

class TObjEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TObjEditForm(QWidget* parent = nullptr);

    QLineEdit* CaptionEdit = nullptr;
    QCheckBox* IsNoDeleteCB = nullptr;
    QComboBox* CityCB = nullptr;
    QComboBox* ForThisRoleCBox = nullptr;
    QPlainTextEdit* DopInfoMemo = nullptr;
    QGroupBox* CopyIstsRG = nullptr;
    QButtonGroup* CopyIstsGroup = nullptr;
    QGroupBox* InNetworksGB = nullptr;
    QListWidget* NetworksCheckLB = nullptr;
    class QPushButton* OkBtn = nullptr;
    class QPushButton* CancelBtn = nullptr;

    // 20 new object, 30 new variant, 40 edit.
    int Tag = 0;

    int CopyItem() const;
    void SetCopyItem(int index);

    void FormShow();
    void OkBtnClick();
    void CancelBtnClick();
    void IsNoDeleteCBClick();
    void FillNetworks();
    void FillCities(int Id);

    // OK and Esc of the answerer and the keyboard go through the dialog's own checks.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool fShown = false;
};
