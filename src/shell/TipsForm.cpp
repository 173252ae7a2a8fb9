/*
 * Fetches the tips from the server into a list and pages through them in a small window that stays
 * on top. ShowTips makes the request, lets ReadTips copy the rows, closes the dataset and hands
 * the list to a TTipsForm. From then on the window works on its own copy and needs no server. Both
 * arrows move Tips.Curr and redraw through ShowCurrent.
 */
#include "shell/TipsForm.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TTipsForm::TTipsForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TipsForm"));
    // The window frees itself on closing, so it has to be created with new, as ShowTips does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Подсказки"));
    SetGivesWayToBoxes(this);
    setFixedSize(372, 153);

    TipsMemo = new QPlainTextEdit(this);
    TipsMemo->setObjectName(QStringLiteral("TipsMemo"));
    TipsMemo->setReadOnly(true);

    TipsPanel = new QWidget(this);
    TipsPanel->setObjectName(QStringLiteral("TipsPanel"));
    TipsPanel->setFixedHeight(41);

    PreviousBtn = new QToolButton(TipsPanel);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    PreviousBtn->setArrowType(Qt::LeftArrow);
    NextBtn = new QToolButton(TipsPanel);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setArrowType(Qt::RightArrow);
    PosLab = new QLabel(QStringLiteral("0/0"), TipsPanel);
    PosLab->setObjectName(QStringLiteral("PosLab"));
    PosLab->setAlignment(Qt::AlignCenter);

    auto* panelLayout = new QHBoxLayout(TipsPanel);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    panelLayout->addWidget(PreviousBtn);
    panelLayout->addWidget(PosLab, 1);
    panelLayout->addWidget(NextBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TipsMemo, 1);
    layout->addWidget(TipsPanel);

    connect(NextBtn, &QToolButton::clicked, this, &TTipsForm::Next);
    connect(PreviousBtn, &QToolButton::clicked, this, &TTipsForm::Previous);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TTipsForm::showEvent(QShowEvent* event)
{
    // SetTips only stores the list and this handler draws it, so the tips must be set before
    // show(). Each later show starts again at the first tip.
    QWidget::showEvent(event);
    // The position shows from the start, not only after the first arrow.
    Tips.Curr = 0;
    ShowCurrent();
}

void TTipsForm::Next()
{
    // size() is signed: for an empty list the bound is -1, and the index stays at 0.
    if (Tips.Curr < Tips.Tips.size() - 1)
        ++Tips.Curr;
    ShowCurrent();
}

void TTipsForm::Previous()
{
    if (Tips.Curr > 0)
        --Tips.Curr;
    ShowCurrent();
}

void TTipsForm::ShowCurrent()
{
    if (Tips.Curr >= 0 && Tips.Curr < Tips.Tips.size())
        TipsMemo->setPlainText(Tips.Tips[Tips.Curr].Info);
    else
        TipsMemo->clear();
    // Counts from 1 for the user: index 1 of three tips reads "2/3", and an empty list reads
    // "0/0".
    const int shown = Tips.Tips.isEmpty() ? 0 : Tips.Curr + 1;
    PosLab->setText(QStringLiteral("%1/%2").arg(shown).arg(Tips.Tips.size()));
}

TTipsArr ReadTips(TClientDataSet& ds)
{
    TTipsArr out;
    // The fields are looked up once; in the loop they read the row on which ds currently stands.
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* info = ds.FieldByName(QStringLiteral("TipInfo"));
    for (ds.First(); !ds.Eof(); ds.Next())
        out.Tips.append({id->AsInteger(), info->AsString()});
    return out;
}

void ShowTips()
{
    if (!Dm)
        return; // no session, so no server to ask
    TTipsArr tips;
    {
        // The inner block ends the wait scope before the tips window opens, and also when a server
        // call throws.
        const TWaitScope wait;
        TClientDataSet* ds = Dm->cdsDop;
        // cdsDop belongs to Dm, not to this function, so it is closed before the request and again
        // once the rows are copied.
        ds->Close();
        ServerCalls::TipsInfo(*Dm->SConnection1);
        ds->Open();
        tips = ReadTips(*ds);
        ds->Close();
    }
    if (tips.Tips.isEmpty())
        return;
    auto* form = new TTipsForm;
    form->SetTips(tips);
    form->show();
}
