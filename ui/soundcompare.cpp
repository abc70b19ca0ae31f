/*
 * Shows two versions of a sound side by side, with a line below on whether their bytes differ.
 * show() fills both panes and words that line, and clear() empties all three. The panes and the
 * label are children of this widget, which deletes them.
 */
#include "ui/soundcompare.h"

#include "compare/bytediff.h"
#include "ui/inspectedentry.h"
#include "ui/soundpane.h"
#include "ui/uitext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quarn {

SoundCompare::SoundCompare(QWidget *parent)
    : QWidget(parent)
    , m_before(new SoundPane(this))
    , m_after(new SoundPane(this))
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("SoundCompare"));
    m_before->setObjectName(QStringLiteral("BeforeSound"));
    m_before->setAccessibleName(QStringLiteral("Old version's sound"));
    m_after->setObjectName(QStringLiteral("AfterSound"));
    m_after->setAccessibleName(QStringLiteral("New version's sound"));
    m_summary->setObjectName(QStringLiteral("SoundCompareSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    auto *sides = new QHBoxLayout;
    sides->addWidget(m_before, 1);
    sides->addWidget(m_after, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the panes stretch, so extra height goes to them and not to the summary.
    layout->addLayout(sides, 1);
    layout->addWidget(m_summary);
}

void SoundCompare::show(const InspectedEntry &before, const InspectedEntry &after, const ByteDiff &bytes)
{
    m_before->showEntry(before);
    m_after->showEntry(after);
    // The wording rests on `bytes` alone, so it has to be the diff of these same two entries. The
    // number told counts differing ranges, not bytes, and " and more" follows it when the diff was
    // cut.
    if (bytes.same())
        m_summary->setText(QStringLiteral("The two sounds have the same bytes."));
    else
        m_summary->setText(QStringLiteral("Their bytes differ in %1%2.")
                               .arg(counted(static_cast<std::int64_t>(bytes.ranges.size()), "range", "ranges"),
                                    bytes.cut ? QStringLiteral(" and more") : QString()));
}

void SoundCompare::clear()
{
    m_before->clear();
    m_after->clear();
    m_summary->clear();
}

QString SoundCompare::summary() const
{
    // Read back from the label, so it is empty after clear().
    return m_summary->text();
}

} // namespace quarn
