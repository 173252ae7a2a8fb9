/*
 * Edits the placement of one raster underlay file, keeping each number twice: as text in an edit
 * and as a parsed value in a public field. ShowNewFile and ShowFile set the starting values.
 * CheckEdit then carries typed text into the field, or on bad text puts the field's value back
 * into the edit. It runs when an edit loses the focus and again for the five edits on OK, so the
 * fields match the screen once the dialog is accepted. Cells count from 0 in the fields and from 1
 * in the edits.
 */
#include "scheme/view/EditFileForm.h"

#include "platform/ui/Dialogs.h"
#include "scheme/view/BgndGrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

bool ReadTypedNumber(const QString& text, double& v)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    v = t.toDouble(&ok);
    return ok && std::isfinite(v);
}

// Fractions, empty text and numbers beyond the range of int fail; v is then 0, not its earlier
// value.
bool ReadTypedWhole(const QString& text, int& v)
{
    bool ok = false;
    v = text.trimmed().toInt(&ok);
    return ok;
}

namespace {

QLineEdit* Edit(QWidget* parent, const QString& text, const QString& hint)
{
    auto* e = new QLineEdit(text, parent);
    e->setToolTip(hint);
    return e;
}

} // namespace

TEditFileForm::TEditFileForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditFileForm"));
    setWindowTitle(QStringLiteral("Файл подложки"));
    PathFileEd = Edit(this, QString(), QStringLiteral("Расположение файла подложки"));
    PathFileEd->setReadOnly(true);
    PathFileEd->setObjectName(QStringLiteral("PathFileEd"));
    FileBroseSB = new QPushButton(QStringLiteral("..."), this);
    FileBroseSB->setObjectName(QStringLiteral("FileBroseSB"));
    FileBroseSB->setToolTip(QStringLiteral("Указать файл"));
    FileColEd = Edit(this, QStringLiteral("1"), QStringLiteral("Номер столбца файла подложки"));
    FileRowEd = Edit(this, QStringLiteral("1"), QStringLiteral("Номер ряда файла подложки"));
    FileXEd = Edit(this, QStringLiteral("0"), QStringLiteral("Значение Х - координаты файла подложки"));
    FileYEd = Edit(this, QStringLiteral("0"), QStringLiteral("Значение Y - координаты файла подложки"));
    FileScaleEd = Edit(this, QStringLiteral("1"), QStringLiteral("Значение масштаба отображения файла подложки"));
    FileVisCB = new QCheckBox(QStringLiteral("Видимый"), this);
    FileVisCB->setToolTip(QStringLiteral("Включение/отключение отображения файла подложки"));
    FileVisCB->setChecked(true);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    SpeedButton1 = new QPushButton(QStringLiteral("Отмена"), this);
    SpeedButton1->setToolTip(QStringLiteral("Отменить изменения и закрыть форму"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathFileEd, 1);
    pathRow->addWidget(FileBroseSB);
    auto* form = new QFormLayout;
    form->addRow(pathRow);
    form->addRow(QStringLiteral("Столбец"), FileColEd);
    form->addRow(QStringLiteral("Строка"), FileRowEd);
    form->addRow(QStringLiteral("Xo"), FileXEd);
    form->addRow(QStringLiteral("Yo"), FileYEd);
    form->addRow(QStringLiteral("Масштаб"), FileScaleEd);
    form->addRow(FileVisCB);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(SpeedButton1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);

    for (QLineEdit* e : {FileColEd, FileRowEd, FileXEd, FileYEd, FileScaleEd})
        e->installEventFilter(this);
    connect(FileBroseSB, &QPushButton::clicked, this, &TEditFileForm::BrowseClick);
    connect(OkBtn, &QPushButton::clicked, this, &TEditFileForm::OkBtnClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditFileForm::ShowNewFile(int tag, int col, int row, bool cellReadOnly)
{
    Tag = tag;
    Col = col;
    Row = row;
    Xo = 0;
    Yo = 0;
    Scale = 1.0;
    FileColEd->setText(QString::number(col + 1));
    FileRowEd->setText(QString::number(row + 1));
    FileColEd->setReadOnly(cellReadOnly);
    FileRowEd->setReadOnly(cellReadOnly);
}

void TEditFileForm::ShowFile(int id, const QString& path, int col, int row, int xo, int yo, double scale, bool visible)
{
    // Goes first, since it resets the offsets and the scale that are filled in below. The cell is
    // read-only: an existing file is not moved to another cell here.
    ShowNewFile(id, col, row, true);
    PathFileEd->setText(path);
    Xo = xo;
    Yo = yo;
    Scale = scale;
    FileXEd->setText(QString::number(xo));
    FileYEd->setText(QString::number(yo));
    // Fifteen digits matter because OkBtnClick parses this text back into Scale even when the user
    // never touched it: with six, 0.123456789 would come back as 0.123457.
    FileScaleEd->setText(QLocale().toString(scale, 'g', 15));
    FileVisCB->setChecked(visible);
}

void TEditFileForm::BrowseClick()
{
    const QString name = GetOpenFileName(this, QString(), PathFileEd->text(),
        QStringLiteral("Image Files (*.bmp;*.jpg; *.jpe; *.jpeg; *.emf)|*.bmp;*.jpg;*.jpe;*.jpeg;*.emf"));
    if (!name.isEmpty())
        PathFileEd->setText(name);
}

bool TEditFileForm::eventFilter(QObject* watched, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QDialog::eventFilter(watched, e);
    // The column and row edits have no key filter and rely on the check at focus loss.
    if (e->type() == QEvent::KeyPress && (edit == FileXEd || edit == FileYEd || edit == FileScaleEd)) {
        // Only digits, "-", the decimal separator and the editing keys.
        auto* k = static_cast<QKeyEvent*>(e);
        // Arrows give empty text, Backspace and Ctrl+V a non-printing character, so they pass.
        // Pasted text can therefore hold anything, and CheckEdit has to judge the result.
        const QString t = k->text();
        const QString sep = QLocale().decimalPoint();
        if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit() && t != QLatin1String("-") && t != sep)
            return true;
    } else if (e->type() == QEvent::FocusOut) {
        // By the time the focus returns, CheckEdit has replaced the bad text with the last good
        // value, so the user can leave again without a second message.
        if (!CheckEdit(edit))
            edit->setFocus();
    }
    return QDialog::eventFilter(watched, e);
}

// A field is written only after a successful parse, so it still holds the value to fall back on.
// With Col at 2, typing "x" restores "3" and shows the message; typing "5" sets Col to 4.
bool TEditFileForm::CheckEdit(QLineEdit* edit)
{
    int i = 0;
    double d = 0;
    QString error;
    if (edit == FileColEd) {
        if (ReadTypedWhole(edit->text(), i))
            Col = i - 1;
        else
            error = QStringLiteral("Не верно указан номер столбца!"), edit->setText(QString::number(Col + 1));
    } else if (edit == FileRowEd) {
        if (ReadTypedWhole(edit->text(), i))
            Row = i - 1;
        else
            error = QStringLiteral("Не верно указан номер ряда!"), edit->setText(QString::number(Row + 1));
    } else if (edit == FileXEd) {
        if (ReadTypedWhole(edit->text(), i))
            Xo = i;
        else
            error = QStringLiteral("Не верно указана Х - координата!"), edit->setText(QString::number(Xo));
    } else if (edit == FileYEd) {
        if (ReadTypedWhole(edit->text(), i))
            Yo = i;
        else
            error = QStringLiteral("Не верно указана Y - координата!"), edit->setText(QString::number(Yo));
    } else if (edit == FileScaleEd) {
        if (ReadTypedNumber(edit->text(), d))
            Scale = d;
        else
            error = QStringLiteral("Не верно указан масштаб!"), edit->setText(QString::number(Scale, 'g'));
    }
    if (error.isEmpty())
        return true;
    ShowMessageBox(error, this);
    return false;
}

void TEditFileForm::OkBtnClick()
{
    // Enter can press the button without the focus leaving an edit, so the last typed value may
    // not have reached its field yet. The loop stops at the first bad edit.
    for (QLineEdit* e : {FileColEd, FileRowEd, FileXEd, FileYEd, FileScaleEd})
        if (!CheckEdit(e))
            return e->setFocus();
    // Must follow the loop, which brings Col and Row up to date with the edits.
    if (BgndGrid.IsCellTaken(Tag, Col, Row))
        return ShowMessageBox(QStringLiteral("В ячейке уже присутствует файл!"), this);
    if (PathFileEd->text().isEmpty())
        return ShowMessageBox(QStringLiteral("Не указан файл!"), this);
    accept();
}
