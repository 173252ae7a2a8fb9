/*
 * Supplies the common behaviour of the small tool windows and the helpers their panels share. The
 * constructor makes the optional box and button, and the first showing centres the window. After a
 * run, UpdateOpenHintForms collects the main window's forms that want refreshing and calls
 * UpdateDat on those with auto-update on. The rest formats numbers and turns a flow ratio into a
 * strip picture: Ratio, then StripIndex, then StripImage.
 */
#include "calc/info/HintForm.h"

#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

THintForm::THintForm(QWidget* owner, const QString& className, const TStyle& style)
    : QWidget(owner, Qt::Tool | (style.OnTop ? Qt::WindowFlags(Qt::WindowStaysOnTopHint) : Qt::WindowFlags())),
      fEscCloses(style.EscCloses)
{
    // Drops the leading letter, so "TCTPHintForm" is named "CTPHintForm".
    setObjectName(className.mid(1));
    // Closing also destroys the form, so a pointer kept elsewhere must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (style.AutoUpdate) {
        AutoUpdateCBox = new QCheckBox(QStringLiteral("Автоматическое обновление"), this);
        AutoUpdateCBox->setObjectName(QStringLiteral("AutoUpdateCBox"));
        AutoUpdateCBox->setChecked(true);
    }
    if (style.Print) {
        PrintBtn = new QPushButton(QStringLiteral("Печать"), this);
        PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
        connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    }
}

bool THintForm::AutoUpdate() const
{
    // A form made without the box counts as switched on; testing the pointer first also avoids a
    // null access.
    return !AutoUpdateCBox || AutoUpdateCBox->isChecked();
}

void THintForm::keyPressEvent(QKeyEvent* e)
{
    // The keypad flag is masked out, so it does not block Esc, while Shift, Ctrl or Alt does.
    if (fEscCloses && e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void THintForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Centring happens once, so a window the user has moved stays there when it is shown again.
    if (fCentred)
        return;
    fCentred = true;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

QList<THintForm*> OpenHintForms()
{
    QList<THintForm*> r;
    if (MainCForm)
        for (THintForm* f : MainCForm->findChildren<THintForm*>(QString(), Qt::FindDirectChildrenOnly))
            if (f->RefreshedAfterRun())
                r.append(f);
    return r;
}

void UpdateOpenHintForms()
{
    // The list is complete before the first update, and UpdateDat may close forms. QPointer turns
    // null when its form is destroyed, so the loop skips it.
    for (const QPointer<THintForm>& f : [] {
             QList<QPointer<THintForm>> l;
             for (THintForm* x : OpenHintForms())
                 l.append(x);
             return l;
         }())
        if (f && f->AutoUpdate())
            f->UpdateDat();
}

QLabel* NewValueLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setFrameShape(QFrame::Box);
    l->setMinimumHeight(18);
    return l;
}

QString FormatN(double v)
{
    return QLocale().toString(v, 'f', 2);
}

QString FormatFixed(double v, int decimals)
{
    // Only the decimal point is localised; unlike FormatN, no group separators are added.
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

QPixmap StripImage(int index)
{
    static const QColor ends[3][2] = {{QColor(74, 173, 222), QColor(165, 214, 239)},
        {QColor(74, 222, 132), QColor(165, 239, 198)}, {QColor(255, 90, 90), QColor(247, 156, 156)}};
    const int i = std::clamp(index, 0, 2);
    QImage img(50, 1, QImage::Format_RGB32);
    for (int x = 0; x < 50; ++x) {
        // Dividing by 49 makes the last of the 50 pixels reach the end colour exactly: red runs
        // from 74 at x = 0 to 165 at x = 49 in the first strip.
        const double t = x / 49.0;
        const auto mix = [&](int a, int b) { return int(a + (b - a) * t + 0.5); };
        img.setPixel(x, 0,
            qRgb(mix(ends[i][0].red(), ends[i][1].red()), mix(ends[i][0].green(), ends[i][1].green()),
                mix(ends[i][0].blue(), ends[i][1].blue())));
    }
    return QPixmap::fromImage(img);
}

int StripIndex(double koef)
{
    if (koef < 1 - KoefTolerance)
        return 0;
    if (koef <= 1 + KoefTolerance)
        return 1;
    return 2;
}

double Ratio(double a, double b)
{
    // Without this test a zero plan would put infinity or NaN into cells and strips.
    return b == 0 ? 0 : a / b;
}
