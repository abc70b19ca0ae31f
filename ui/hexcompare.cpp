/*
 * Shows a byte diff as two hex views and a list whose rows stand at the same positions as the
 * ranges in m_diff. A change of the list's current row, by the user or by nextDifference(), leads
 * to selectRange(), which selects that range in the views. Rows after the last range are notes and
 * select nothing.
 */
#include "ui/hexcompare.h"

#include "inspect/bytesource.h"
#include "ui/hexview.h"
#include "ui/uitext.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>

namespace quarn {

HexCompare::HexCompare(QWidget *parent)
    : QWidget(parent)
    , m_before(new HexView(this))
    , m_after(new HexView(this))
    , m_ranges(new QListWidget(this))
{
    m_before->setObjectName(QStringLiteral("BeforeHex"));
    m_before->setAccessibleName(QStringLiteral("Old version's bytes"));
    m_after->setObjectName(QStringLiteral("AfterHex"));
    m_after->setAccessibleName(QStringLiteral("New version's bytes"));
    m_ranges->setObjectName(QStringLiteral("DifferenceList"));
    m_ranges->setAccessibleName(QStringLiteral("Differing ranges"));
    m_ranges->setMaximumWidth(220);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_before, 1);
    layout->addWidget(m_after, 1);
    layout->addWidget(m_ranges);
    connect(m_ranges, &QListWidget::currentRowChanged, this, &HexCompare::selectRange);
}

void HexCompare::show(std::shared_ptr<ByteSource> before, std::shared_ptr<ByteSource> after, const ByteDiff &diff)
{
    m_diff = diff;
    m_before->setSource(std::move(before));
    m_after->setSource(std::move(after));
    // Clearing and refilling can move the current row; without the blocker that would select a
    // range in views that have only just been given their bytes.
    const QSignalBlocker quiet(m_ranges);
    m_ranges->clear();
    // The offset is padded to eight hex digits: 31 is listed as 0x0000001f.
    for (const ByteRange &range : m_diff.ranges)
        m_ranges->addItem(QStringLiteral("0x%1, %2").arg(range.offset, 8, 16, QLatin1Char('0')).arg(counted(range.length, "byte", "bytes")));
    if (m_diff.cut)
        m_ranges->addItem(QStringLiteral("More differ than are listed"));
    if (m_diff.same())
        m_ranges->addItem(QStringLiteral("The bytes are the same"));
}

void HexCompare::clear()
{
    show(nullptr, nullptr, {});
}

bool HexCompare::nextDifference()
{
    const int count = static_cast<int>(m_diff.ranges.size());
    if (count == 0)
        return false;
    // With three ranges, no current row (-1) leads to 0, row 1 to 2, and row 2 or a note below it
    // back to 0.
    const int next = m_ranges->currentRow() + 1 < count ? m_ranges->currentRow() + 1 : 0;
    m_ranges->setCurrentRow(next);
    return true;
}

// Qt reports row -1 when no row is current, and notes have rows past the last range; both leave
// the views as they are.
void HexCompare::selectRange(int row)
{
    if (row < 0 || row >= static_cast<int>(m_diff.ranges.size()))
        return;
    // For a range at 100 of 50 bytes, a version of 120 bytes selects 20, and one of 100 bytes
    // keeps the selection it had.
    const ByteRange &range = m_diff.ranges[static_cast<std::size_t>(row)];
    // A range past one version's end selects what that one has of it.
    for (HexView *view : {m_before, m_after})
        if (range.offset < view->size())
            view->select(range.offset, std::min(range.length, view->size() - range.offset));
}

} // namespace quarn
