#pragma once
// The source information window: the set values of the source and the values its last
// calculation established, the network's hydraulic resistance and the equivalent orifice, and
// a copy of the values to the clipboard. It does not close on Esc.

#include "calc/info/HintForm.h"

#include <QHash>

class QLineEdit;
class QPushButton;

class TIstokHintForm : public THintForm
{
    Q_OBJECT

public:
    explicit TIstokHintForm(QWidget* owner);

    int fId = 0;
    QString Name; // the source's code
    void UpdateDat() override;
    bool RefreshedAfterRun() const override { return true; }
    void PrintBtnClick() override;
    void InClipBoardClick();
    // The clipboard text, line by line.
    QString ClipboardText() const;

    // An edit by its name ("GeoEdit", "NaporPEdit" …).
    QLineEdit* Edit(const QString& name) const;
    // The two groups' edits in the window's order with their captions as printed.
    struct TItem
    {
        QString Group;
        QString Caption;
        QString Edit;
    };
    static const QList<TItem>& Items();

    QPushButton* InClipBoard;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QHash<QString, QLineEdit*> fEdits;
};
