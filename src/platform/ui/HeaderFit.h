#pragma once

class QHeaderView;

// A table header whose captions wrap within their sections rather than being cut, and which
// grows to the lines the longest caption takes, whenever a section or a caption changes.
void WrapHeaderCaptions(QHeaderView* header);
