#pragma once

#include "compare/bytediff.h"

#include <QWidget>

#include <memory>

class QListWidget;

namespace quarn {

class ByteSource;
class HexView;

// Two versions' bytes side by side in hex, with the ranges where they
// differ listed (offset, length); Next Difference, or a range chosen in
// the list, selects it in both views.
class HexCompare : public QWidget {
    Q_OBJECT

public:
    explicit HexCompare(QWidget *parent = nullptr);

    void show(std::shared_ptr<ByteSource> before, std::shared_ptr<ByteSource> after, const ByteDiff &diff);
    void clear();
    // The range after the one selected (the first after the last): false when there is none.
    bool nextDifference();

    HexView *before() const { return m_before; }
    HexView *after() const { return m_after; }
    QListWidget *ranges() const { return m_ranges; }

private:
    void selectRange(int row);

    HexView *m_before;
    HexView *m_after;
    QListWidget *m_ranges;
    ByteDiff m_diff;
};

} // namespace quarn
