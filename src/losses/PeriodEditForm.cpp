/*
 * Builds a dialog for one set of coefficients and ties its boxes to the current row of the shared
 * Dm->cdsSpisok. The table of boxes drives layout, object names and binding, so a coefficient's
 * field, label and place are set in one spot. The data set must be open before the dialog is
 * constructed. Closing only reports the answer; posting or cancelling the row is left to the
 * caller, as in TPeriodForm::EditSet.
 */
#include "losses/PeriodEditForm.h"

#include "losses/LossesUi.h"
#include "platform/bind/FieldBinder.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Field serves twice: with "Edit" appended it names the box, and as it stands it names the data
// set field the box is bound to.
struct TKoefBox
{
    const char* Field;
    const char* Label;
    int Column; // 0 left, 1 right
};
constexpr TKoefBox kBoxes[] = {
    {"ZSO", "Завис. сис. отопл.", 0},
    {"GVSpar", "ГВС пар.", 0},
    {"GVSsm", "ГВС 2-ступ. смеш.", 0},
    {"GVSposl", "ГВС послед. + ЗСО", 0},
    {"GVSpred", "ГВС 1-ступ. пред. + ЗСО", 0},
    {"NSO", "Независ. сис. отопл.", 1},
    {"GVSoDros", "ГВС открытая", 1},
    {"VentNV", "Вентиляция НВ", 1},
    {"VentVV", "Вентиляция ВВ", 1},
};

} // namespace

TPeriodEditForm::TPeriodEditForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("PeriodEditForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* name = new QHBoxLayout;
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    auto* nameLabel = new QLabel(QStringLiteral("Наименование"), this);
    nameLabel->setBuddy(CaptionEdit);
    name->addWidget(nameLabel);
    name->addWidget(CaptionEdit, 1);
    v->addLayout(name);
    auto* heading = new QLabel(QStringLiteral("Коэффициенты"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    v->addWidget(heading);
    auto* grid = new QGridLayout;
    // Each side counts its own rows. NSO, the first entry with Column 1, lands in row 0 with its
    // label in grid column 2 and its box in column 3.
    int rows[2] = {0, 0};
    // Without an open data set the dialog is still built, but its boxes stay unbound.
    const bool bound = Dm && Dm->cdsSpisok->Active();
    if (bound)
        fBinder->Bind({CaptionEdit, Dm->cdsSpisok, QStringLiteral("Caption"), TBindKind::Text});
    for (const TKoefBox& b : kBoxes) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(b.Field) + QStringLiteral("Edit"));
        e->setMaximumWidth(70);
        auto* l = new QLabel(QString::fromUtf8(b.Label), this);
        l->setBuddy(e);
        grid->addWidget(l, rows[b.Column], b.Column * 2);
        grid->addWidget(e, rows[b.Column]++, b.Column * 2 + 1);
        if (bound)
            fBinder->Bind({e, Dm->cdsSpisok, QString::fromLatin1(b.Field), TBindKind::Number});
    }
    v->addLayout(grid);
    AddCancelOkRow(v, this, CancelBtn, OkBtn);
    connect(OkBtn, &QPushButton::clicked, this, &TPeriodEditForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPeriodEditForm::CancelBtnClick);
}

// Defined here because the header only forward-declares TFieldBinder, and unique_ptr needs the
// full type to delete it.
TPeriodEditForm::~TPeriodEditForm() = default;

void TPeriodEditForm::OkBtnClick()
{
    // A coefficient that is not a number is not stored as something else.
    QString message;
    // Check hands back the offending box, or null when all is well; the dialog stays open with the
    // focus on that box.
    if (QWidget* bad = fBinder->Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    done(mrOk);
}

void TPeriodEditForm::CancelBtnClick()
{
    done(mrCancel);
}

void TPeriodEditForm::keyPressEvent(QKeyEvent* event)
{
    if (!DialogKey(
            event, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }))
        QDialog::keyPressEvent(event);
}
