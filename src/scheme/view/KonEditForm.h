#pragma once
// The contour dialog "Контур": the caption, the layer and, for a new contour, the access scope
// ("Текущая роль", "Роли текущей вложенности", "Все роли"). "Готово" (Ctrl+Enter) closes it
// with accept only with a caption, after asking when the contour opens to other roles;
// "Отмена" (Esc) rejects.

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TKonEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKonEditForm(QWidget* parent = nullptr);

    QLineEdit* CaptionEdit = nullptr;
    QComboBox* KontLayerCB = nullptr;
    QGroupBox* ForThisRoleCBox = nullptr;
    QButtonGroup* ForThisRoleGroup = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // "Не задан" (layer 0) and the model's layers; the first item selected.
    void FillLayers();
    void FillLayers(const QList<QPair<int, QString>>& layers);
    // Selects the first item of the layer; the selection stays when none has it.
    void SetLayer(int layerId);
    int Layer() const;
    // 0 the current role, 1 the roles of the current nesting, 2 every role.
    int AccessScope() const;
    void SetAccessScope(int scope);

    void OkBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
