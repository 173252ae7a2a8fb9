#pragma once

#include <QHeaderView>

// A table header whose captions wrap within their sections rather than being cut, and which
// grows to the lines the longest caption takes, whenever a section or a caption changes.
void WrapHeaderCaptions(QHeaderView* header);

// A horizontal header that paints each caption in its own font or, where the caption does not
// fit its section in it, wrapped in a smaller one down to `least` points: a designed width drawn
// for a narrower screen font keeps its caption whole. The captions it paints are noted for the
// check that reads whether they had their room.
class TFitHeader : public QHeaderView
{
public:
    TFitHeader(QWidget* parent, double least);

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override;

private:
    double fLeast;
};
