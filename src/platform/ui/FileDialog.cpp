#include "platform/ui/FileDialog.h"

#include "platform/ui/ScreenFit.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kDateColumn = 3; // of the file list's model: name, size, type, date

// The width a date of the list takes: the widest day, month and time in the short form the list
// writes its dates in (the system's locale) and in the program's, with the header's margins.
int DateWidth(const QTreeView& tree)
{
    const QDateTime widest(QDate(2026, 12, 28), QTime(22, 48, 58));
    const QFontMetrics fm(tree.font());
    int text = 0;
    for (const QLocale& l : {QLocale::system(), QLocale()})
        text = std::max(text, fm.horizontalAdvance(l.toString(widest, QLocale::ShortFormat)));
    const int margin = tree.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &tree);
    return text + 4 * margin + 8;
}

// Widens the date column to a whole date and the window to its columns, once it is laid out.
class TFitColumns : public QObject
{
public:
    explicit TFitColumns(QFileDialog& dialog) : QObject(&dialog), fDialog(dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &fDialog && event->type() == QEvent::Show)
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        auto* tree = fDialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree || !tree->header())
            return; // a dialog of the desktop's own sizes itself
        QHeaderView* h = tree->header();
        if (h->count() <= kDateColumn)
            return;
        const QString title = h->model()->headerData(kDateColumn, Qt::Horizontal).toString();
        const int titled = h->fontMetrics().horizontalAdvance(title) +
            4 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 16;
        h->resizeSection(kDateColumn, std::max({h->sectionSize(kDateColumn), DateWidth(*tree), titled}));
        int columns = 0;
        for (int i = 0; i < h->count(); ++i)
            if (!h->isSectionHidden(i))
                columns += h->sectionSize(i);
        const int scroll = tree->verticalScrollBar()->sizeHint().width();
        const int lacking = columns + scroll + 2 * tree->frameWidth() - tree->width();
        if (lacking <= 0)
            return;
        int width = fDialog.width() + lacking;
        const QSize room = ScreenRoom(fDialog);
        if (room.isValid())
            width = std::min(width, room.width());
        fDialog.resize(width, fDialog.height());
    }

    QFileDialog& fDialog;
};

} // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(
    bool save, QWidget* owner, const QString& caption, const QString& dir, const QString& qtFilter)
{
    auto d = std::make_unique<QFileDialog>(owner, caption, dir, qtFilter);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    new TFitColumns(*d);
    return d;
}
