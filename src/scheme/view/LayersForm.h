#pragma once
// The layer window "Слои": the layers of the active model with their
// captions, visibility and lock, edited on the server. Adding and deleting
// need the access rule "Layers" = 2 in a session that may write, and so does
// any editing.

#include <QDialog>
#include <QMetaType>
#include <QString>

class ILayersFormService;

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

struct TLayerNode
{
    int Id = 0;
    QString Cap;
    bool IsVis = true;
    bool IsLock = false;
};
Q_DECLARE_METATYPE(TLayerNode)

class TLayersForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLayersForm(QWidget* parent = nullptr);

    QTreeWidget* LayersTree = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DelBtn = nullptr;

    // Refills the tree from the server (Layers operation 1).
    void LoadLayerList();
    void AddBtnClick();
    void DelBtnClick();
    // Starts the edit of a column of the focused node: the caption opens its
    // edit box, the flags are inverted and stored at once.
    void StartEdit(int column);

    static TLayerNode Node(const QTreeWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetNode(QTreeWidgetItem* item, const TLayerNode& node);
    void StoreNode(const TLayerNode& node);
    void CaptionEdited(QTreeWidgetItem* item, int column);
    bool AccLayers = false;
    bool fShown = false;
    bool fFilling = false;
    // The press fell on the node that had the focus already.
    bool fPressOnFocused = false;
};

// The layer window as the shell opens it (registered by app/wiring).
ILayersFormService& LayersFormServiceInstance();
