#pragma once

// A row of controls that wraps: the controls stand in their order at their own sizes, left to
// right, and those that no longer fit the width go on to a next row. A bar of captioned
// buttons keeps every caption whole in a narrow window, taking more rows instead.

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget* parent = nullptr, int spacing = 2);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in the rectangle (or only measures, testOnly); the height it takes.
    int Arrange(const QRect& rect, bool testOnly) const;

    QList<QLayoutItem*> fItems;
    int fSpacing;
};
