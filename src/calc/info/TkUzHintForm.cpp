/*
 * Shows the ground level and the heads at one chamber or node in read-only edits, both as stored
 * and less the ground level. The constructor builds the grid once; UpdateData then asks for the
 * node set in Id, copies the three numbers out of the shared dataset, closes it and writes the
 * edits. For a cold-water network the fill stops after the supply line and hides what belongs to
 * the return line.
 */
#include "calc/info/TkUzHintForm.h"

#include "calc/info/InfoCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// PotrHintForm.cpp has its own constant of this value for the same test of the network's base, so
// the two must stay equal.
constexpr int kColdWaterBase = 2;

QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

TTkUzHintForm::TTkUzHintForm(QWidget* owner)
    : THintForm(owner, QStringLiteral("TTkUzHintForm"), {true, true, false, false})
{
    setWindowTitle(QStringLiteral("Тепловая камера"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("Геодезия, м"), this), 0, 0);
    GeoEdit = NewEdit(this, "GeoEdit");
    grid->addWidget(GeoEdit, 0, 1);
    auto* head = new QLabel(QStringLiteral("Давление, м"), this);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    grid->addWidget(head, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("абс."), this), 1, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("избыточ."), this), 1, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("в подающей"), this), 2, 0);
    PodEdit = NewEdit(this, "PodEdit");
    PodGeoEdit = NewEdit(this, "PodGeoEdit");
    grid->addWidget(PodEdit, 2, 1);
    grid->addWidget(PodGeoEdit, 2, 2);
    ObrLab = new QLabel(QStringLiteral("в обратной"), this);
    grid->addWidget(ObrLab, 3, 0);
    ObrEdit = NewEdit(this, "ObrEdit");
    ObrGeoEdit = NewEdit(this, "ObrGeoEdit");
    grid->addWidget(ObrEdit, 3, 1);
    grid->addWidget(ObrGeoEdit, 3, 2);
    NaporLab = new QLabel(QStringLiteral("Располаг. напор, м"), this);
    grid->addWidget(NaporLab, 4, 0);
    NaporEdit = NewEdit(this, "NaporEdit");
    grid->addWidget(NaporEdit, 4, 1);
    // The window grows with the font but does not go below 193 by 111: a layout asking for 180 by
    // 120 gives 193 by 120. The hint counts the edits and labels because they are in the layout by
    // now.
    setFixedSize(std::max(193, sizeHint().width()), std::max(111, sizeHint().height()));
}

void TTkUzHintForm::UpdateData()
{
    // The consumer and section windows read their results through this dataset too, so it is
    // closed before the call and on both ways out.
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    ds.Close();
    int id = Id, network = ActiveNetwork.Id, source = ActiveIstok.Id;
    InfoCalls::NodeHeads(id, network, source);
    ds.Open();
    // Without a row the edits keep their earlier texts and the message tells the user why.
    if (ds.IsEmpty()) {
        ds.Close();
        ShowMessageBox(QStringLiteral("Результаты расчета для данной ТК не найдены. Возможно, что данный элемент не "
                                      "участвует в расчете."));
        return;
    }
    const double geo = ds.FieldByName(QLatin1String("Geo"))->AsFloat();
    const double p = ds.FieldByName(QLatin1String("NaporP"))->AsFloat();
    const double o = ds.FieldByName(QLatin1String("NaporO"))->AsFloat();
    ds.Close();
    GeoEdit->setText(FormatFixed(geo, 2));
    PodEdit->setText(FormatFixed(p, 2));
    // With ground at 120, supply at 180 and return at 150, the supply shows 180.00 and 60.00, the
    // return 150.00 and 30.00, and the available head is 30.00.
    PodGeoEdit->setText(FormatFixed(p - geo, 2));
    if (ActiveNetwork.Base == kColdWaterBase) {
        // The casts give the list one element type, which the loop needs since labels and edits
        // are different classes.
        for (QWidget* w : {static_cast<QWidget*>(ObrLab), static_cast<QWidget*>(NaporLab),
                 static_cast<QWidget*>(ObrEdit), static_cast<QWidget*>(NaporEdit), static_cast<QWidget*>(ObrGeoEdit)})
            w->hide();
        return;
    }
    ObrEdit->setText(FormatFixed(o, 2));
    NaporEdit->setText(FormatFixed(p - o, 2));
    ObrGeoEdit->setText(FormatFixed(o - geo, 2));
}
