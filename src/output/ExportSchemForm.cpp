/*
 * Lets the user pick a DXF file, an area and per-layer settings, then passes them to ExportScheme.
 * The layer records in fLayers are the working state: the first showing fills them, the list and
 * the edits below it write changes straight into them, and Export reads them from there. List row
 * i stands for fLayers[i], so the two must stay the same length and order. The export button is
 * enabled only once a file name has been chosen.
 */
#include "output/ExportSchemForm.h"

#include "platform/ui/Dialogs.h"
#include "scheme/objects/VectPodl.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void PaintSwatch(QToolButton* b, const QColor& c)
{
    b->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray").arg(c.name()));
}

} // namespace

TExportSchemForm::TExportSchemForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ExportSchemForm"));
    setWindowTitle(QStringLiteral("Экспорт схемы"));
    // Wide enough for the longest layer name and the name edit beside the export choices.
    resize(540, 360);
    auto* root = new QVBoxLayout(this);

    auto* file = new QHBoxLayout;
    fPath = new QLineEdit(this);
    fPath->setObjectName(QStringLiteral("PathFileEd"));
    fPath->setReadOnly(true);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("FileBroseSB"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Указать имя файл"));
    file->addWidget(fPath, 1);
    file->addWidget(browse);
    root->addLayout(file);

    auto* middle = new QHBoxLayout;
    auto* layersGB = new QGroupBox(QStringLiteral("Слои"), this);
    auto* lg = new QGridLayout(layersGB);
    fLayersList = new QListWidget(layersGB);
    fLayersList->setObjectName(QStringLiteral("LayersCLB"));
    lg->addWidget(fLayersList, 0, 0, 1, 2);
    lg->addWidget(new QLabel(QStringLiteral("Наименование"), layersGB), 1, 0);
    fName = new QLineEdit(layersGB);
    fName->setObjectName(QStringLiteral("NameEdit"));
    lg->addWidget(fName, 1, 1);
    lg->addWidget(new QLabel(QStringLiteral("Цвет слоя"), layersGB), 2, 0);
    fColor = new QToolButton(layersGB);
    fColor->setObjectName(QStringLiteral("ColorShape"));
    fColor->setToolTip(QStringLiteral("Для указания цвета щелкните кнопкой мышки"));
    lg->addWidget(fColor, 2, 1);
    fFill = new QCheckBox(QStringLiteral("Заливка"), layersGB);
    fFill->setObjectName(QStringLiteral("FillCB"));
    fFill->setToolTip(QStringLiteral("Производить экспорт данного типа элементов с заливкой внутренней области"));
    lg->addWidget(fFill, 3, 0, 1, 2, Qt::AlignLeft);
    middle->addWidget(layersGB, 1);

    auto* side = new QVBoxLayout;
    auto* areaGB = new QGroupBox(QStringLiteral("Область экспорта"), this);
    areaGB->setObjectName(QStringLiteral("ExportAreaRG"));
    auto* ag = new QVBoxLayout(areaGB);
    const char* areas[3] = {"Вся схема", "Текущий контур", "Выделенное"};
    for (int i = 0; i < 3; ++i) {
        fArea[i] = new QRadioButton(QString::fromUtf8(areas[i]), areaGB);
        ag->addWidget(fArea[i]);
    }
    fArea[0]->setChecked(true);
    side->addWidget(areaGB);
    fR14 = new QCheckBox(QStringLiteral("AutoCAD DXF Version R14"), this);
    fR14->setObjectName(QStringLiteral("cbAutoCADVer"));
    fLayerColors = new QCheckBox(QStringLiteral("Цвета по слою"), this);
    fLayerColors->setObjectName(QStringLiteral("LayersColorCB"));
    fUnderlay = new QCheckBox(QStringLiteral("С учётом текущего файла подложки"), this);
    fUnderlay->setObjectName(QStringLiteral("CurrVectFileCB"));
    fUnderlay->setChecked(true);
    side->addWidget(fR14);
    side->addWidget(fLayerColors);
    side->addWidget(fUnderlay);
    side->addStretch(1);
    middle->addLayout(side);
    root->addLayout(middle, 1);

    fExportBtn = new QPushButton(QStringLiteral("Экспорт"), this);
    fExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    fExportBtn->setToolTip(QStringLiteral("Начать экспорт"));
    // ChooseFile enables the button; until then fFileName is empty and there is nothing to write
    // to.
    fExportBtn->setEnabled(false);
    fExportBtn->setAutoDefault(false);
    root->addWidget(fExportBtn, 0, Qt::AlignRight);

    connect(browse, &QToolButton::clicked, this, [this] { ChooseFile(); });
    connect(fLayersList, &QListWidget::currentRowChanged, this, [this] { RowChosen(); });
    // This signal also fires when the name edit changes the item's text. The handler then just
    // stores the unchanged check state again, so the two handlers do not disturb each other.
    connect(fLayersList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = fLayersList->row(item);
        if (row >= 0 && row < int(fLayers.size()))
            fLayers[std::size_t(row)].Check = item->checkState() == Qt::Checked;
    });
    // textEdited comes only from typing, not from setText, so RowChosen can load a name into the
    // edit without writing it back to a record.
    connect(fName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TExpLayerRec* r = CurrentRow()) {
            r->Name = text;
            fLayersList->currentItem()->setText(text);
        }
    });
    connect(fColor, &QToolButton::clicked, this, [this] { ChooseLayerColor(); });
    // clicked is not sent by setChecked, so showing another layer's fill flag does not count as a
    // change by the user.
    connect(fFill, &QCheckBox::clicked, this, [this](bool on) {
        if (TExpLayerRec* r = CurrentRow())
            r->isFill = on;
    });
    connect(fExportBtn, &QPushButton::clicked, this, [this] { Export(); });
}

void TExportSchemForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    fLayers = DefaultExportLayers();
    // Filling the list would otherwise send itemChanged and currentRowChanged for half-built rows.
    // With the signals held back the handler does not run, which is why RowChosen is called by
    // hand below.
    const QSignalBlocker block(fLayersList);
    fLayersList->clear();
    for (const TExpLayerRec& r : fLayers) {
        auto* item = new QListWidgetItem(r.Name, fLayersList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // No layer is chosen at first, so RowChosen disables the name, colour and fill controls until
    // the user picks a row.
    fLayersList->setCurrentRow(-1);
    RowChosen();
    // -1 means that no underlay file is active, so the option is switched off and locked.
    if (VectPodl.ActiveFileId == -1) {
        fUnderlay->setChecked(false);
        fUnderlay->setEnabled(false);
    }
}

// The pointer leads into fLayers and is valid only until that vector is rebuilt, so callers use it
// at once and do not keep it. It is null when no row is current.
TExpLayerRec* TExportSchemForm::CurrentRow()
{
    const int row = fLayersList->currentRow();
    return row >= 0 && row < int(fLayers.size()) ? &fLayers[std::size_t(row)] : nullptr;
}

// Loads the chosen record into the edits below the list. Without a record they are only disabled
// and keep what they showed last.
void TExportSchemForm::RowChosen()
{
    TExpLayerRec* r = CurrentRow();
    fName->setEnabled(r != nullptr);
    fColor->setEnabled(r != nullptr);
    fFill->setEnabled(r != nullptr);
    if (!r)
        return;
    fName->setText(r->Name);
    PaintSwatch(fColor, r->Color);
    fFill->setChecked(r->isFill);
}

void TExportSchemForm::ChooseLayerColor()
{
    TExpLayerRec* r = CurrentRow();
    if (!r)
        return;
    // The dialog works on a copy, so cancelling it leaves the layer's colour as it was.
    QColor c = r->Color;
    if (!ChooseColor(c, this))
        return;
    r->Color = c;
    PaintSwatch(fColor, c);
}

void TExportSchemForm::ChooseFile()
{
    const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("AutoCAD DXF|*.dxf"));
    // Cancelling the dialog also disables the export, even if a file had been chosen before; the
    // user has to pick a name again.
    if (name.isEmpty()) {
        fExportBtn->setEnabled(false);
        return;
    }
    // A name that already ends in ".dxf" keeps it once.
    fFileName = name.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".dxf");
    fPath->setText(fFileName);
    fExportBtn->setEnabled(true);
}

// Gathers the options from the controls, runs the export under the wait window and reports only a
// failure; success gives no message.
void TExportSchemForm::Export()
{
    if (ActiveNetwork.Id <= 0)
        return ShowMessageBox(QStringLiteral("Не выбран активный слой сетей!!"), this);
    TExportOptions o;
    // The whole scheme is the fallback when neither of the other two buttons is checked.
    o.Area = fArea[1]->isChecked() ? TExportArea::CurrentKontur
        : fArea[2]->isChecked()    ? TExportArea::Selected
                                   : TExportArea::WholeScheme;
    o.R14 = fR14->isChecked();
    o.LayerColors = fLayerColors->isChecked();
    // The box counts only while it is enabled, that is, while an underlay was active at the first
    // showing.
    o.UnderlayCoords = fUnderlay->isChecked() && fUnderlay->isEnabled();
    ShowWait();
    bool ok = false;
    // A std::exception is turned into an ordinary failure, so that HideWait still runs and the
    // user gets the same message as for a false result.
    try {
        ok = ExportScheme(fFileName, fLayers, o);
    } catch (const std::exception&) {
        ok = false;
    }
    // The wait window has to go before the message box opens, or it would stay up while the user
    // reads it.
    HideWait();
    if (!ok)
        ShowMessageBox(QStringLiteral("Экспорт данных не удался!"), this);
}
