/*
 * Shows one network section's results, a row per line of pipe, and below them the recommended
 * diameters or a message that none were found. Build makes the labels from the column table and
 * stores them under keys of name and line; FillValues computes texts under the same keys and
 * copies them over once the reading has succeeded. UpdateDat runs FillValues, then FillDiams if
 * the settings ask for it, and fits the height to the parts left showing. One flag, fTwoPipe,
 * selects the columns, the call, the fields and the number of grids.
 */
#include "calc/info/UchHintForm.h"

#include "calc/info/InfoCalls.h"
#include "calc/info/InfoPrints.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kG = 9.81; // mm of water column to Pa
constexpr double kTph = 3.6; // t/h to kg/s
constexpr double kDensity = 975; // kg/m³ of the network's water
constexpr double kCircle = 0.785; // π/4

// UpdateDat shows this whenever FillValues returns false, so it also stands for a failed remote
// call.
const QString kNoResults = QStringLiteral("Результатов расчета для текущего участка не существует!");

// A section whose results cannot be shown: no row, or a diameter of 0.
struct ENoResults
{};

// One column of the table. Key names the labels and is what FillValues writes to; Title is UTF-8
// text that passes through BreakableCaption, so the breaks inside its words are deliberate.
struct TSectionColumn
{
    const char* Key;
    const char* Title;
    bool OneCell = false; // one value for both lines
};

// The lists are static, so the returned reference stays valid. They differ in TempK alone, which
// the single line does not have; a column added to one usually belongs in the other and needs a
// text in FillValues.
const QList<TSectionColumn>& Columns(bool twoPipe)
{
    static const QList<TSectionColumn> two = {{"Dlina", "Длина, м"}, {"UDiam", "Диаметр, мм"},
        {"NaporK", "Напор в конечном узле, м"}, {"Poteri", "Потери напора, м"}, {"UdPoteri", "Удельные потери,"},
        {"Raspol", "Распо- лаг. напор в конеч. узле, м", true}, {"Rashod", "Факти- ческий расход,"},
        {"Skorost", "Скорость, м/с"}, {"TempK", "Темп-ра в конечном узле, °С"}, {"Sost", "Состоя- ние"}};
    static const QList<TSectionColumn> one = {{"Dlina", "Длина, м"}, {"UDiam", "Диаметр, мм"},
        {"NaporK", "Напор в конечном узле, м"}, {"Poteri", "Потери напора, м"}, {"UdPoteri", "Удельные потери,"},
        {"Raspol", "Распо- лаг. напор в конеч. узле, м", true}, {"Rashod", "Факти- ческий расход,"},
        {"Skorost", "Скорость, м/с"}, {"Sost", "Состоя- ние"}};
    return twoPipe ? two : one;
}

QString Key(const QString& key, int line)
{
    return key + QLatin1Char('.') + QString::number(line);
}

// A grid of recommended diameters under its heading ("подающий", "обратный"; none for one line):
// the four column titles in its fixed first row.
TXSGridPro* DiamsGrid(QWidget* parent, QLayout* into, const QString& name, const QString& heading, const QString& hint)
{
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    if (!heading.isEmpty())
        l->addWidget(new QLabel(heading, box), 0, Qt::AlignHCenter);
    auto* g = new TXSGridPro(box);
    g->setObjectName(name);
    g->setToolTip(hint);
    g->SetColCount(4);
    // Row 0 holds the titles and row 1 is the first data row, blank until a fill.
    g->SetRowCount(2);
    g->SetFixedRows(1);
    g->SetCaptionHeight(0);
    const QStringList titles = {QStringLiteral("Условный проход, мм"), QStringLiteral("Наружный диаметр, мм"),
        QStringLiteral("Толщина стенки, мм"), QStringLiteral("Внутренний диаметр, мм")};
    for (int c = 0; c < 4; ++c) {
        g->SetCells(c, 0, titles[c]);
        g->SetColWidths(c, 86);
    }
    l->addWidget(g);
    into->addWidget(box);
    return g;
}

// Cuts the grid back to the titles and one blank data row, so a shorter list leaves nothing of a
// longer one behind.
void ResetGrid(TXSGridPro* g)
{
    g->SetRowCount(2);
    for (int c = 0; c < 4; ++c)
        g->SetCells(c, 1, QString());
}

} // namespace

TUchHintForm::TUchHintForm(QWidget* owner) : TUchHintForm(owner, QStringLiteral("TUchHintForm"), true) {}

// fTwoPipe is set in the initializer list because Build already depends on it.
TUchHintForm::TUchHintForm(QWidget* owner, const QString& className, bool twoPipe)
    : THintForm(owner, className, {}), fTwoPipe(twoPipe)
{
    setWindowTitle(QStringLiteral("Участок -> "));
    Build();
}

void TUchHintForm::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* grid = new QGridLayout(MainPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    const QList<TSectionColumn>& cols = Columns(fTwoPipe);
    const int lines = fTwoPipe ? 2 : 1;
    if (fTwoPipe) {
        grid->addWidget(new QLabel(QStringLiteral("Под."), MainPanel), 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("Обр."), MainPanel), 2, 0);
    }
    for (int i = 0; i < cols.size(); ++i) {
        const TSectionColumn& c = cols[i];
        const QString key = QLatin1String(c.Key);
        // The keys are listed in the window's order, which ColumnTitles follows.
        fKeys.append(key);
        auto* head = new QWidget(MainPanel);
        auto* hl = new QVBoxLayout(head);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(0);
        auto* title = new QLabel(BreakableCaption(QString::fromUtf8(c.Title)), head);
        title->setObjectName(key + QStringLiteral("Title"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        hl->addWidget(title);
        fTitles.insert(key, title);
        if (key == QLatin1String("UDiam"))
            DiamHeader = title;
        // These two columns depend on the chosen units, so the unit has a label of its own under
        // the title and FillValues can change it alone.
        if (key == QLatin1String("UdPoteri") || key == QLatin1String("Rashod")) {
            auto* unit = new QLabel(head);
            unit->setAlignment(Qt::AlignCenter);
            unit->setObjectName(
                key == QLatin1String("Rashod") ? QStringLiteral("FlowUnitLab") : QStringLiteral("LossUnitLab"));
            hl->addWidget(unit);
            (key == QLatin1String("Rashod") ? FlowUnitLab : LossUnitLab) = unit;
        }
        grid->addWidget(head, 0, 1 + i);
        for (int line = 0; line < (c.OneCell ? 1 : lines); ++line) {
            QLabel* v = NewValueLabel(MainPanel, Key(key, line));
            // The state column starts blank because blank is how an open line is shown.
            if (key == QLatin1String("Sost"))
                v->setText(QString());
            fValues.insert(Key(key, line), v);
            // Grid column 0 is kept for the line names, hence the shift by one.
            grid->addWidget(v, 1 + line, 1 + i, c.OneCell ? lines : 1, 1);
        }
        grid->setColumnStretch(1 + i, 1);
    }
    auto* controls = new QHBoxLayout;
    controls->addWidget(AutoUpdateCBox);
    RadioButton1 = new QRadioButton(QStringLiteral("мм/м; т/ч"), MainPanel);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Па/м; кг/с"), MainPanel);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    controls->addWidget(RadioButton1);
    controls->addWidget(RadioButton2);
    // The clicked signal comes from the user and not from setChecked, so setting a button in code
    // causes no refresh.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { UpdateDat(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { UpdateDat(); });
    // The single-line window gets no such box, and Gauge tests the pointer for that reason.
    if (fTwoPipe) {
        IzbutCB = new QCheckBox(QStringLiteral("избыточное давление"), MainPanel);
        IzbutCB->setObjectName(QStringLiteral("IzbutCB"));
        connect(IzbutCB, &QCheckBox::clicked, this, [this] { UpdateDat(); });
        controls->addWidget(IzbutCB);
    }
    controls->addStretch(1);
    controls->addWidget(PrintBtn);
    // The controls go in the row below the last line and span the value columns and the line
    // names' column.
    grid->addLayout(controls, 1 + lines, 0, 1, int(cols.size()) + 1);
    MainPanel->setFixedHeight(fTwoPipe ? 128 : 108);
    outer->addWidget(MainPanel);

    MesPanel = new QLabel(
        QStringLiteral("Для заданного диапазона удельных потерь рекомендуемые диаметры не были подобраны."), this);
    MesPanel->setObjectName(QStringLiteral("MesPanel"));
    MesPanel->setFixedHeight(26);
    // The cast is needed because setAlignment belongs to QLabel and the member has a more general
    // type.
    static_cast<QLabel*>(MesPanel)->setAlignment(Qt::AlignCenter);
    outer->addWidget(MesPanel);

    // DiamsArea points to whichever container is built, so the code that shows, hides and measures
    // it need not know the kind of window. The single-line window fills DiamsPGrid alone, and
    // FillDiams checks DiamsOGrid before resetting it.
    if (fTwoPipe) {
        auto* gb = new QGroupBox(QStringLiteral("Рекомендуемые диаметры"), this);
        gb->setObjectName(QStringLiteral("RecDiamsGB"));
        auto* l = new QHBoxLayout(gb);
        DiamsPGrid = DiamsGrid(gb, l, QStringLiteral("DiamsPGrid"), QStringLiteral("подающий"),
            QStringLiteral("Рекомендуемые диаметры подающего трубопровода"));
        DiamsOGrid = DiamsGrid(gb, l, QStringLiteral("DiamsOGrid"), QStringLiteral("обратный"),
            QStringLiteral("Рекомендуемые диаметры обратного трубопровода"));
        DiamsArea = gb;
    } else {
        auto* p = new QWidget(this);
        p->setObjectName(QStringLiteral("DiamsPanel"));
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(QStringLiteral("Рекомендуемые диаметры:"), p));
        DiamsPGrid = DiamsGrid(p, l, QStringLiteral("DiamsPGrid"), QString(),
            QStringLiteral("Рекомендуемые диаметры подающего трубопровода"));
        DiamsArea = p;
    }
    DiamsArea->setFixedHeight(190);
    outer->addWidget(DiamsArea);
    outer->addStretch(1);
    resize(fTwoPipe ? 780 : 660, MainPanel->height());
}

QLabel* TUchHintForm::Value(const QString& key, int line) const
{
    return fValues.value(Key(key, line));
}

// Puts the current unit after the two titles that have one, so the result depends on the units of
// the latest fill.
QStringList TUchHintForm::ColumnTitles() const
{
    QStringList r;
    for (const QString& k : fKeys) {
        QString t = fTitles.value(k)->text();
        if (k == QLatin1String("UdPoteri"))
            t += QLatin1Char(' ') + LossUnitLab->text();
        else if (k == QLatin1String("Rashod"))
            t += QLatin1Char(' ') + FlowUnitLab->text();
        r.append(t);
    }
    return r;
}

bool TUchHintForm::Gauge() const
{
    return IzbutCB && IzbutCB->isChecked();
}

void TUchHintForm::UpdateDat()
{
    if (!AutoUpdate())
        return;
    // A failed fill does not end the refresh: after the message the diameters are still handled
    // and the window is still shown.
    if (!FillValues())
        ShowMessageBox(kNoResults);
    if (!ParamSet.Tables.RecDiams) {
        MesPanel->hide();
        DiamsArea->hide();
    } else {
        FillDiams();
    }
    // Adds up the parts not hidden: for two pipes 128 + 190 = 318 with the diameters, 128 + 26 =
    // 154 with the message, or 128 alone. isHidden also answers correctly before the window is
    // first shown.
    int height = MainPanel->height();
    if (!MesPanel->isHidden())
        height += MesPanel->height();
    if (!DiamsArea->isHidden())
        height += DiamsArea->height();
    setFixedHeight(height);
    show();
}

bool TUchHintForm::FillValues()
{
    const bool pascal = RadioButton2->isChecked();
    LossUnitLab->setText(pascal ? QStringLiteral("Па/м") : QStringLiteral("мм/м"));
    FlowUnitLab->setText(pascal ? QStringLiteral("кг/с") : QStringLiteral("т/ч"));
    // The clamp keeps the index inside the three captions; the call below receives the setting as
    // it is stored.
    const int kind = std::clamp(ParamSet.Tables.IspDiam, 0, 2);
    DiamHeader->setText(QStringLiteral("Диаметр, мм ") + IspDiamCaps[size_t(kind)]);
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    try {
        ds.Close();
        int id = fId, network = ActiveNetwork.Id, diamKind = ParamSet.Tables.IspDiam;
        if (fTwoPipe) {
            InfoCalls::TwoPipeSection(id, network, diamKind);
        } else {
            int source = ActiveIstok.Id;
            InfoCalls::SinglePipeSection(id, network, source, diamKind);
        }
        ds.Open();
        // Thrown to share the exit below with a zero diameter: the dataset is closed and false
        // returned.
        if (ds.IsEmpty())
            throw ENoResults();
        setWindowTitle(QStringLiteral("Участок -> ") + SectionCaption(ds));
        const auto f = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsFloat(); };
        // Every text first: nothing is written when a value cannot be had.
        QHash<QString, QString> texts;
        // The letter ends most field names, as in DlinaP and DlinaO, but stands before the K in
        // those of the end node, as in NaporPK and TempOK. A single line reads the P fields.
        const char* sfx[2] = {"P", "O"};
        const int lines = fTwoPipe ? 2 : 1;
        // The ground level at the end node is taken off the head in gauge mode: 150 with ground at
        // 120 shows 30.0. GeoK is not read otherwise, so the single-line result need not have it.
        const double gauge = Gauge() ? f("GeoK") : 0;
        for (int line = 0; line < lines; ++line) {
            const auto g = [&](const char* base) { return f((QByteArray(base) + sfx[line]).constData()); };
            const double dlina = g("Dlina");
            const double poteri = g("Poteri");
            const double diam = g("Diam");
            // The speed below divides by the square of the diameter. One line with a diameter of 0
            // rejects the whole section, so the window does not show one line new and the other
            // old.
            if (diam <= 0)
                throw ENoResults();
            // The factor 1000 turns metres of head per metre into millimetres: a loss of 0.5 m
            // over 100 m is 5 mm/m, or 49 Pa/m in the other units. The sign is dropped, and a
            // section without length gets 0 instead of a division by zero.
            double specific = dlina > 0 ? std::abs(poteri / dlina * 1000) : 0;
            double flow = g("Rashod");
            if (pascal) {
                specific *= kG;
                // Dividing by 3.6 turns 36 t/h into 10 kg/s.
                flow /= kTph;
            }
            const QByteArray naporK = QByteArray("Napor") + sfx[line] + "K";
            texts.insert(Key(QStringLiteral("Dlina"), line), FormatFixed(dlina, 1));
            texts.insert(Key(QStringLiteral("UDiam"), line), FormatFixed(g("UDiam"), 0));
            texts.insert(Key(QStringLiteral("NaporK"), line), FormatFixed(f(naporK.constData()) - gauge, 1));
            texts.insert(Key(QStringLiteral("Poteri"), line), FormatFixed(std::abs(poteri), 2));
            texts.insert(Key(QStringLiteral("UdPoteri"), line), FormatFixed(specific, pascal ? 0 : 1));
            texts.insert(Key(QStringLiteral("Rashod"), line), FormatFixed(flow, 2));
            const double d = diam / 1000;
            // Takes Rashod afresh because flow may already be in kg/s. For 36 t/h in a 100 mm
            // pipe: 36 / 3.6 = 10 kg/s, / 975 = 0.01026 m³/s, / 0.785 / 0.01 gives 1.31 m/s.
            texts.insert(Key(QStringLiteral("Skorost"), line),
                FormatFixed(g("Rashod") / kTph / kDensity / kCircle / (d * d), 2));
            if (fTwoPipe) {
                const QByteArray tempK = QByteArray("Temp") + sfx[line] + "K";
                texts.insert(Key(QStringLiteral("TempK"), line), FormatFixed(f(tempK.constData()), 1));
            }
            // A refill clears the mark of a line that is open again.
            texts.insert(Key(QStringLiteral("Sost"), line), g("Step") == 1 ? QStringLiteral("закр.") : QString());
        }
        // For two pipes this is supply less return, 150 - 120 = 30.00, and for a single line the
        // head itself. Gauge mode needs no correction here, as the ground level would cancel out
        // of the difference.
        texts.insert(
            Key(QStringLiteral("Raspol"), 0), FormatFixed(fTwoPipe ? f("NaporPK") - f("NaporOK") : f("NaporPK"), 2));
        ds.Close();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            if (QLabel* l = fValues.value(it.key()))
                l->setText(it.value());
        return true;
    } catch (const ENoResults&) {
    } catch (const ERemoteError&) {}
    // Both kinds of failure arrive here with the value labels untouched, since they are written
    // after the last field has been read.
    ds.Close();
    return false;
}

// Asks for the diameters whose specific loss lies in the range set by UdPot0 and UdPot1 and sorts
// the rows into the supply and return grids. It ends with either the grids or the message showing,
// which UpdateDat counts on when it adds up the height.
void TUchHintForm::FillDiams()
{
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    bool any = false;
    try {
        ds.Close();
        int id = fId, source = ActiveIstok.Id;
        float from = ParamSet.UdPot0, to = ParamSet.UdPot1;
        InfoCalls::GetDiamProekt(id, source, from, to);
        ds.Open();
        ds.First();
        // The grids are reset only when there are rows; without them the whole area is hidden, so
        // old contents are not seen.
        if (!ds.IsEmpty()) {
            any = true;
            ResetGrid(DiamsPGrid);
            if (DiamsOGrid)
                ResetGrid(DiamsOGrid);
            // Holds the next free row of each grid, starting at 1 below the titles, so the two
            // kinds may come mixed: kinds 1, 0, 1 fill supply row 1, return row 1 and supply row
            // 2.
            QHash<TXSGridPro*, int> next;
            const QLatin1String kindField = fTwoPipe ? QLatin1String("aType") : QLatin1String("IsPod");
            for (; !ds.Eof(); ds.Next()) {
                const int kind = ds.FieldByName(kindField)->AsInteger();
                // Kind 1 is the supply and 0 the return; another kind, or a return row where there
                // is no return grid, is skipped.
                TXSGridPro* g = kind == 1 ? DiamsPGrid : (kind == 0 ? DiamsOGrid : nullptr);
                if (!g)
                    continue;
                const int row = next.value(g, 1);
                // A reset grid has room for one data row, so it grows by one from the second row
                // on.
                if (row >= g->RowCount())
                    g->SetRowCount(row + 1);
                const char* fields[4] = {"DiamU", "DiamN", "Stenka", "DiamV"};
                for (int c = 0; c < 4; ++c)
                    g->SetCells(c, row, QLocale().toString(ds.FieldByName(QLatin1String(fields[c]))->AsFloat()));
                next.insert(g, row + 1);
            }
        }
        ds.Close();
    } catch (const ERemoteError&) {
        ds.Close();
        // The call may fail after some rows were written; clearing the flag hides a half-filled
        // grid behind the message.
        any = false;
    }
    MesPanel->setVisible(!any);
    DiamsArea->setVisible(any);
}

void TUchHintForm::PrintBtnClick()
{
    InfoPrints::PrintSection(*this);
}
