/*
 * Runs the import dialog as a chain in which each step enables the next: a chosen file enables the
 * system list, and a chosen system enables the parameters, the criterion and the import button.
 * The ticks live in fSystems, indexed by the combo box's current index; LoadParams copies them
 * into the list and ParamToggled copies them back, so the import reads fSystems and not the list.
 * The import checks the sheet's header row, then has GenerateSQL make a statement of each data row
 * and sends them one by one.
 */
#include "sourcedata/grids/SysParamsImpForm.h"

#include "platform/remote/RemoteError.h"
#include "platform/sheet/SheetReader.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TSysParamsImpForm::TSysParamsImpForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SysParamsImpForm"));
    setWindowTitle(QStringLiteral("Импорт параметров систем теплопотребления"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(3);

    root->addWidget(new QLabel(QStringLiteral("Имя файла:"), this));
    auto* fileRow = new QHBoxLayout;
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    OpenExcelSB = new QToolButton(this);
    OpenExcelSB->setObjectName(QStringLiteral("OpenExcelSB"));
    OpenExcelSB->setText(QStringLiteral("..."));
    OpenExcelSB->setToolTip(QStringLiteral("Выбор файла с данными"));
    fileRow->addWidget(FileEdit);
    fileRow->addWidget(OpenExcelSB);
    root->addLayout(fileRow);

    root->addWidget(new QLabel(QStringLiteral("Система теплопотребления:"), this));
    SystemsCB = new QComboBox(this);
    SystemsCB->setObjectName(QStringLiteral("SystemsCB"));
    // The position in this list is used directly as the index into fSystems, so the captions have
    // to come in the order of that array.
    SystemsCB->addItems(SysKindCaptions());
    // Filling an empty combo box makes its first entry current. Resetting it to none means that
    // picking any system, the first included, is a change and runs SystemsCBChange.
    SystemsCB->setCurrentIndex(-1);
    SystemsCB->setToolTip(QStringLiteral("Выбор системы теплопотребления"));
    SystemsCB->setEnabled(false);
    root->addWidget(SystemsCB);

    root->addWidget(new QLabel(QStringLiteral("Импортируемые параметры:"), this));
    ParamsCLB = new QListWidget(this);
    ParamsCLB->setObjectName(QStringLiteral("ParamsCLB"));
    ParamsCLB->setToolTip(
        QStringLiteral("Чтобы отметить/снять параметр, щелкните на квадратике рядом с его названием"));
    ParamsCLB->setEnabled(false);
    root->addWidget(ParamsCLB, 1);

    KriteriiRG = new QGroupBox(QStringLiteral("Критерий"), this);
    KriteriiRG->setObjectName(QStringLiteral("KriteriiRG"));
    KriteriiRG->setToolTip(QStringLiteral("По какому полю производиьт импортирование"));
    auto* kr = new QHBoxLayout(KriteriiRG);
    AbonRB = new QRadioButton(kAbonNumberCaption, KriteriiRG);
    IdentRB = new QRadioButton(kIdentCaption, KriteriiRG);
    IdentRB->setChecked(true);
    kr->addWidget(AbonRB);
    kr->addWidget(IdentRB);
    KriteriiRG->setEnabled(false);
    root->addWidget(KriteriiRG);

    ImportSB = new QPushButton(QStringLiteral("Импорт"), this);
    ImportSB->setObjectName(QStringLiteral("ImportSB"));
    ImportSB->setToolTip(QStringLiteral("Произвести импорт данных"));
    ImportSB->setEnabled(false);
    root->addWidget(ImportSB);

    auto* stats = new QGroupBox(QStringLiteral("Статистика"), this);
    auto* sg = new QGridLayout(stats);
    const auto statLabel = [&](int row, const QString& caption, const QString& name) {
        sg->addWidget(new QLabel(caption, stats), row, 0);
        auto* l = new QLabel(QStringLiteral("0"), stats);
        l->setObjectName(name);
        sg->addWidget(l, row, 1);
        return l;
    };
    NumRowsLab = statLabel(0, QStringLiteral("Всего строк:"), QStringLiteral("NumRowsLab"));
    DontUpdateLab = statLabel(1, QStringLiteral("Не обновлено:"), QStringLiteral("DontUpdateLab"));
    UpdateLab = statLabel(2, QStringLiteral("Обновлено:"), QStringLiteral("UpdateLab"));
    root->addWidget(stats);

    NotUpdRowsMemo = new QPlainTextEdit(this);
    NotUpdRowsMemo->setObjectName(QStringLiteral("NotUpdRowsMemo"));
    NotUpdRowsMemo->setReadOnly(true);
    NotUpdRowsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root->addWidget(NotUpdRowsMemo, 1);

    // The designed size, grown where the style's captions need more room than it leaves (the
    // criterion's two choices side by side, the three counts one under another); measured once
    // the style has polished the controls, before the caller centres the dialog.
    ensurePolished();
    root->invalidate();
    // expandedTo takes the larger value of each dimension separately: a layout needing 340 by 400
    // gives a dialog of 340 by 421.
    setFixedSize(QSize(311, 421).expandedTo(root->minimumSize()));

    // Connected last, so that filling the controls above runs none of the handlers.
    connect(OpenExcelSB, &QToolButton::clicked, this, &TSysParamsImpForm::OpenExcelSBClick);
    connect(SystemsCB, &QComboBox::currentIndexChanged, this, &TSysParamsImpForm::SystemsCBChange);
    connect(ParamsCLB, &QListWidget::itemChanged, this, &TSysParamsImpForm::ParamToggled);
    connect(ImportSB, &QPushButton::clicked, this, &TSysParamsImpForm::ImportSBClick);
}

void TSysParamsImpForm::OpenExcelSBClick()
{
    const QString name = GetOpenFileName(this, QString(), QString(), QStringLiteral("MS Excel|*.xls;*.xlsx"));
    if (name.isEmpty())
        return;
    fFileName = name;
    FileEdit->setText(name);
    SystemsCB->setEnabled(true);
}

void TSysParamsImpForm::SystemsCBChange()
{
    const int kind = SystemsCB->currentIndex();
    if (kind < 0 || kind >= int(fSystems.size()))
        return;
    ParamsCLB->setEnabled(true);
    // Filled once: the ticks survive switching between kinds while the dialog is open.
    if (!fSystems[kind].IsLoad)
        fSystems[kind].FillParams(kind);
    LoadParams();
    KriteriiRG->setEnabled(true);
    ImportSB->setEnabled(true);
}

void TSysParamsImpForm::LoadParams()
{
    // Setting flags or a check state on an item already in the list emits itemChanged, which would
    // run ParamToggled before the item has its index. The missing index would read as 0, and the
    // state of each new item would overwrite the tick of the first parameter.
    const QSignalBlocker quiet(ParamsCLB);
    ParamsCLB->clear();
    const int kind = SystemsCB->currentIndex();
    if (kind < 0)
        return;
    const QList<TParOpt>& pars = fSystems[kind].ParsArray;
    for (int i = 0; i < pars.size(); ++i) {
        auto* item = new QListWidgetItem(pars[i].Name, ParamsCLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(pars[i].isCheck ? Qt::Checked : Qt::Unchecked);
        // The parameter's place in ParsArray travels with the item, so ParamToggled can write the
        // tick back to the right entry.
        item->setData(Qt::UserRole, i);
    }
}

void TSysParamsImpForm::ParamToggled(QListWidgetItem* item)
{
    const int kind = SystemsCB->currentIndex();
    if (kind < 0 || !item)
        return;
    QList<TParOpt>& pars = fSystems[kind].ParsArray;
    const int i = item->data(Qt::UserRole).toInt();
    if (i >= 0 && i < pars.size())
        pars[i].isCheck = item->checkState() == Qt::Checked;
}

// Takes the number of data rows and how many of them failed, and derives the updated count: 10
// rows with 3 failed show 7 updated.
void TSysParamsImpForm::ShowStatistics(int rows, int failed)
{
    NumRowsLab->setText(QString::number(rows));
    UpdateLab->setText(QString::number(rows - failed));
    DontUpdateLab->setText(QString::number(failed));
}

void TSysParamsImpForm::ImportSBClick()
{
    const int kind = SystemsCB->currentIndex();
    if (kind < 0)
        return;
    const TTeploSystems& sys = fSystems[kind];
    // Tested before the workbook is opened, as it needs no file. An empty parameter list also
    // counts as having nothing ticked.
    if (std::none_of(sys.ParsArray.begin(), sys.ParsArray.end(), [](const TParOpt& p) { return p.isCheck; }))
        return ShowMessageBox(QStringLiteral("Не отмечен ни один параметр системы!"), this);
    // Read aside while the dialog keeps painting; a refused workbook says why.
    QString why;
    // Stays empty both when no file was chosen and when the reader refuses the file, so one check
    // below covers both; why then tells them apart if the reader filled it in.
    std::optional<TSheetReader> book;
    if (!fFileName.isEmpty()) {
        TWaitScope wait;
        book = TSheetReader::OpenWaiting(fFileName, &why);
    }
    if (!book)
        return ShowMessageBox(
            QStringLiteral("Не верный файл!") + (why.isEmpty() ? QString() : QLatin1Char('\n') + why), this);

    const TSysImportKey key = AbonRB->isChecked() ? TSysImportKey::AbonNumber : TSysImportKey::Ident;
    int rows = 0;
    int failed = 0;
    // The subscriber number is accepted in column 2 only, whereas the identifier may stand in any
    // column of the header row.
    if (key == TSysImportKey::AbonNumber && book->Cell(1, 2) != kAbonNumberCaption) {
        ShowStatistics(0, 0);
        return ShowMessageBox(QStringLiteral("В таблице отсутствуют данные по абонентским номерам!"), this);
    }
    if (key == TSysImportKey::Ident) {
        bool found = false;
        // The search ends at the first empty header cell, so an identifier column to the right of
        // a gap is not found.
        for (int c = 1; !found && !book->Cell(1, c).isEmpty(); ++c)
            found = book->Cell(1, c) == kIdentCaption;
        if (!found) {
            ShowStatistics(0, 0);
            return ShowMessageBox(QStringLiteral("В таблице отсутствуют данные по идентификаторам!"), this);
        }
    }
    NotUpdRowsMemo->clear();
    // Depends on the sheet and not on the chosen criterion: a workbook with subscriber numbers in
    // column 2 gives 0 even when rows are matched by identifier.
    const int min = book->Cell(1, 2) == kAbonNumberCaption ? 0 : 1;
    {
        TWaitScope wait;
        QStringList notUpdated;
        // Row 1 holds the headers. The first row with an empty column 1 ends the data, so rows
        // below such a gap are neither imported nor counted.
        for (int r = 2; !book->Cell(r, 1).isEmpty(); ++r) {
            ++rows;
            // Without a statement nothing is sent, and the row counts as failed just like one the
            // server refused.
            const std::optional<QString> sql = sys.GenerateSQL(*book, r, min, key);
            bool sent = false;
            if (sql) {
                try {
                    Dm->cdsDop->Close();
                    ServerCalls::ClientQuery(*Dm->SConnection1, *sql);
                    sent = true;
                } catch (const EServerError&) {
                    // The server refused this row; the others still go.
                }
            }
            if (!sent) {
                ++failed;
                // The number is the row's own number in the sheet, so the user can find it there:
                // the first data row is listed as 2 and not as 1.
                notUpdated << QString::number(r) + QLatin1Char(',');
            }
        }
        NotUpdRowsMemo->setPlainText(notUpdated.join(QLatin1Char('\n')));
    }
    ShowStatistics(rows, failed);
}
