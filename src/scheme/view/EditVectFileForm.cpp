/*
 * Lets the user choose a vector underlay file and type its scale and offsets, with the edits
 * themselves as the storage: the getters parse the text anew at each call. The same parsers check
 * the text when the focus moves from one edit to another, and once more in OkBtnClick. The
 * dialog's own buttons end it with mrYes or mrNo, so a caller should see mrYes before it relies on
 * the values.
 */
#include "scheme/view/EditVectFileForm.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusLeave.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

TEditVectFileForm::TEditVectFileForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EditVectFileForm"));
    setWindowTitle(QStringLiteral("Файл векторной подложки"));
    PathFileEd = new QLineEdit(this);
    PathFileEd->setObjectName(QStringLiteral("PathFileEd"));
    PathFileEd->setReadOnly(true);
    PathFileEd->setMinimumWidth(320);
    FileBroseSB = new QPushButton(QStringLiteral("Указать файл"), this);
    FileBroseSB->setObjectName(QStringLiteral("FileBroseSB"));
    ScaleEd = new QLineEdit(QStringLiteral("1"), this);
    ScaleEd->setObjectName(QStringLiteral("ScaleEd"));
    XOffSetEdit = new QLineEdit(QStringLiteral("0"), this);
    XOffSetEdit->setObjectName(QStringLiteral("XOffSetEdit"));
    YOffSetEdit = new QLineEdit(QStringLiteral("0"), this);
    YOffSetEdit->setObjectName(QStringLiteral("YOffSetEdit"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    SpeedButton1 = new QPushButton(QStringLiteral("Отмена"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));

    auto* path = new QHBoxLayout;
    path->addWidget(PathFileEd, 1);
    path->addWidget(FileBroseSB);
    auto* f = new QFormLayout;
    f->addRow(new QLabel(QStringLiteral("Расположение файла подложки"), this));
    f->addRow(path);
    f->addRow(new QLabel(QStringLiteral("Масштаб:"), this), ScaleEd);
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(new QLabel(QStringLiteral("гор.:"), this));
    offsets->addWidget(XOffSetEdit);
    offsets->addWidget(new QLabel(QStringLiteral("верт.:"), this));
    offsets->addWidget(YOffSetEdit);
    f->addRow(offsets);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(SpeedButton1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(f);
    all->addLayout(buttons);

    for (QLineEdit* e : {ScaleEd, XOffSetEdit, YOffSetEdit})
        e->installEventFilter(this);
    connect(FileBroseSB, &QPushButton::clicked, this, [this] { FileBroseSBClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { done(mrNo); });
}

// The outcome of the parse is ignored here and in the offset getters; they count on OkBtnClick
// having accepted the text.
double TEditVectFileForm::Scale() const
{
    double v = 1;
    TIniFile::ParseFloat(ScaleEd->text(), v);
    return v;
}

int TEditVectFileForm::XOffSet() const
{
    int v = 0;
    TIniFile::ParseInteger(XOffSetEdit->text(), v);
    return v;
}

int TEditVectFileForm::YOffSet() const
{
    int v = 0;
    TIniFile::ParseInteger(YOffSetEdit->text(), v);
    return v;
}

void TEditVectFileForm::FileBroseSBClick()
{
    const QString name = GetOpenFileName(this, QString(), QString(),
        QStringLiteral("All (*.dxf;*.dwg;*.plt)|*.dxf;*.dwg;*.plt|AutoCAD DXF|*.dxf|AutoCAD DWG|*.dwg"));
    // An empty name leaves the earlier choice in place.
    if (!name.isEmpty())
        PathFileEd->setText(name);
}

namespace {

// The message, then the focus back in the edit once the box is gone.
bool Refuse(QLineEdit* edit, const QString& message)
{
    ShowMessageBox(message, edit->window());
    // The focus waits for the next pass of the event loop, because the check can run in the middle
    // of a focus change that would otherwise take it away again. With the edit as context, Qt
    // drops the call if the edit is destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    // The constant false lets a check return this call directly.
    return false;
}

} // namespace

// A bad text stays in the edit for the user to correct; no earlier value is kept to restore.
bool TEditVectFileForm::ScaleEdExit()
{
    double v = 0;
    if (TIniFile::ParseFloat(ScaleEd->text(), v) && std::isfinite(v))
        return true;
    return Refuse(ScaleEd, QStringLiteral("Не верно указан масштаб!"));
}

// Serves both offset edits, which share one rule and one message, so the edit to check comes as a
// parameter.
bool TEditVectFileForm::XOffSetEditExit(QLineEdit* edit)
{
    int v = 0;
    if (TIniFile::ParseInteger(edit->text(), v))
        return true;
    return Refuse(edit, QStringLiteral("Не верно указан параметр смещения!"));
}

bool TEditVectFileForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving an edit for another one checks it; going to "Отмена" (which closes whatever was
    // typed) or to "Готово" (which checks every edit itself), or the box that a bad value
    // shows taking the activation, does not.
    if (LeavesForAnotherControl(event, {OkBtn, SpeedButton1})) {
        // The answers of the checks are not used: Refuse has already shown the message and queued
        // the return of the focus, and the event goes on to its normal handling either way.
        if (watched == ScaleEd)
            ScaleEdExit();
        else if (watched == XOffSetEdit || watched == YOffSetEdit)
            XOffSetEditExit(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void TEditVectFileForm::OkBtnClick()
{
    // Without a file the numbers are not checked at all, so the user sees one message at a time.
    if (PathFileEd->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Не указан файл!"), this);
        return;
    }
    // The values must convert, whatever edit had the focus last.
    if (!ScaleEdExit() || !XOffSetEditExit(XOffSetEdit) || !XOffSetEditExit(YOffSetEdit))
        return;
    // Reached only with a path and three numbers that parse, which is what the getters need.
    done(mrYes);
}
