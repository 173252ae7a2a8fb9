#pragma once

// The small name-and-remark editor (TEditNaznForm) of the directories: a name, a colour swatch
// and a remark; its caller sets the title and the texts, shows it modally and reads them back
// on mrOk. Ctrl+Enter is OK and Esc Cancel (mrCancel). It calls no server method.

#include <QColor>
#include <QDialog>

class QLineEdit;
class QToolButton;

class TEditNaznForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditNaznForm(QWidget* owner = nullptr);

    QLineEdit* CapEdit = nullptr;
    QLineEdit* PrimEdit = nullptr;
    // The swatch's colour; a click on it picks another through the colour dialog.
    QColor Color() const { return fColor; }
    void SetColor(const QColor& c);

    void accept() override { done(1); }
    void reject() override { done(2); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void PickColor();
    QToolButton* fSwatch = nullptr;
    QColor fColor = Qt::white;
};
