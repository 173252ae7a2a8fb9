/*
 * A button press runs one pass: the elements of the active model are read through the shared
 * dataset into tkArr, compared with the underlay objects, and the identifiers found are sent as
 * one batch of updates. The matching writes its results into tkArr itself, so the batch and the
 * report are both built from that array afterwards. Each run replaces the array, and the report
 * opens only when there was something to write.
 */
#include "output/GetMuidForm.h"

#include "output/MuidsOtchetForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/LoadCalls.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/DataTools.h"
#include "shell/WaitForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kLoadChambers = 13;
constexpr int kLoadSections = 14;
// An index into BgndObjs, while the two constants above are codes passed to LoadSchem; the
// numberings are not interchangeable.
constexpr int kBgndChambers = 10;

// The underlay objects the elements are compared with: chamber objects at their origin, section
// lines by their first and last vertex.
std::vector<TMuidRef> References(bool sections)
{
    // Has to come before BgndObjs is read below.
    EnsureUnderlayLists();
    std::vector<TMuidRef> refs;
    for (TBgndObj* o : BgndObjs[std::size_t(sections ? kBgndSections : kBgndChambers)]) {
        // A chamber gets its origin in both ends; only A is compared for chambers.
        TMuidRef r {o->Xo(), o->Yo(), o->Xo(), o->Yo(), o->MUID};
        if (sections) {
            // Without vertices there are no ends to compare, and first() and last() need a
            // non-empty list.
            if (o->Pix().isEmpty())
                continue;
            // Vertices are offsets from the object's origin: origin 100 and first vertex 5 give
            // 105.
            r.Ax = o->Xo() + o->Pix().first().X;
            r.Ay = o->Yo() + o->Pix().first().Y;
            r.Bx = o->Xo() + o->Pix().last().X;
            r.By = o->Yo() + o->Pix().last().Y;
        }
        refs.push_back(r);
    }
    return refs;
}

} // namespace

TGetMuidForm::TGetMuidForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GetMuidForm"));
    setWindowTitle(QStringLiteral("Сопоставление элементов"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    fLimit = new QLineEdit(QStringLiteral("50"), this);
    fLimit->setObjectName(QStringLiteral("LimitEdit"));
    form->addRow(QStringLiteral("Порог"), fLimit);
    root->addLayout(form);
    auto* kind = new QGroupBox(QStringLiteral("Элемент"), this);
    kind->setObjectName(QStringLiteral("ElementRG"));
    auto* kl = new QVBoxLayout(kind);
    fChambers = new QRadioButton(QStringLiteral("Тепловая камера"), kind);
    fSections = new QRadioButton(QStringLiteral("Участок"), kind);
    // One button starts checked, and buttons under one parent exclude each other, so GoBtnClick
    // needs to ask only fSections.
    fChambers->setChecked(true);
    kl->addWidget(fChambers);
    kl->addWidget(fSections);
    root->addWidget(kind);
    auto* go = new QPushButton(QStringLiteral("Запуск"), this);
    go->setObjectName(QStringLiteral("GoBtn"));
    root->addWidget(go);
    connect(go, &QPushButton::clicked, this, [this] { GoBtnClick(); });
}

void TGetMuidForm::LoadElements(bool sections)
{
    TClientDataSet& ds = *Dm->cdsSchema;
    // The dataset is shared, so it is closed before the load and again after reading.
    ds.Close();
    int model = ActiveObjectId;
    int kontur = 0;
    LoadCalls::LoadSchem(*Dm->SConnection1, model, sections ? kLoadSections : kLoadChambers, 0, 0, kontur, 0);
    ds.Open();
    tkArr.clear();
    // A negative count turned into size_t would ask for an enormous reservation.
    tkArr.reserve(std::size_t(std::max(ds.RecordCount(), 0)));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TTKEl e;
        e.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        e.Xo = ds.FieldByName(QStringLiteral("Xo"))->AsFloat();
        e.Yo = ds.FieldByName(QStringLiteral("Yo"))->AsFloat();
        if (sections) {
            e.Cod = StartNodeCaption(ds) + QStringLiteral(" | ") + EndNodeCaption(ds);
            // A section without vertices is dropped, so tkArr can be shorter than the record
            // count.
            const QList<TRealPoint> pix = ReadVertexFields(ds);
            if (pix.isEmpty())
                continue;
            // The ends in single precision, as the scheme keeps them.
            const float xo = float(e.Xo);
            const float yo = float(e.Yo);
            e.Xe = double(xo + pix.last().X);
            e.Ye = double(yo + pix.last().Y);
            e.Xo = double(xo + pix.first().X);
            e.Yo = double(yo + pix.first().Y);
        } else {
            e.Cod = ds.FieldByName(QStringLiteral("Cod"))->AsString();
        }
        tkArr.push_back(e);
    }
    ds.Close();
}

void TGetMuidForm::GoBtnClick()
{
    bool ok = false;
    // Empty or non-numeric text stops here and keeps the previous run's elements. Only the square
    // is used later, so -50 acts as 50, and 0 accepts only coinciding points.
    const int t = fLimit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessageBox(QStringLiteral("'%1' - неверное целое число.").arg(fLimit->text()), this);
        return;
    }
    const bool sections = fSections->isChecked();
    // Declared outside the block so that it outlives the wait scope, which ends before the modal
    // report opens.
    TSqlBatch batch;
    {
        TWaitScope wait;
        LoadElements(sections);
        SetWaitMax(int(tkArr.size()));
        const std::vector<TMuidRef> refs = References(sections);
        if (sections)
            MatchSections(tkArr, refs, MuidThreshold(t));
        else
            MatchChambers(tkArr, refs, MuidThreshold(t));
        StepWait(int(tkArr.size()));
        batch = MuidUpdateBatch(tkArr, ActiveObjectId);
        if (!batch.IsEmpty())
            SendClientQuery(batch);
    }
    // Also true when the only matches had empty identifiers, so no report is shown then.
    if (batch.IsEmpty())
        return;
    TMuidsOtchetForm report(tkArr, this);
    ExecModal(report);
}
