#pragma once
// The legend of the laying-type view mode: a small borderless picture in the top left corner of
// the scheme window, one line per laying kind with the line style the mode gives it.

#include <QImage>
#include <QWidget>

class TProklLegendForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProklLegendForm(QWidget* owner);
    // The picture, 228 x 103 pixels, as the window shows it.
    static QImage Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
};
