/*
 * Lays out a line-by-line comparison of two texts in two read-only views whose rows face each
 * other. show() turns the edits into two lists of equal length, filling the shorter side of each
 * change with empty rows, and notes in m_runs the row where each change starts. The equal row
 * counts let one row number serve both views, for scrolling in step and for goToRow().
 * nextDifference() walks m_runs from m_current, the row last gone to.
 */
#include "ui/textcompare.h"

#include "ui/uitext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quarn {

namespace {

QPlainTextEdit *sideView(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(accessibleName);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Wrapped lines would take up several rows on one side only, and the two sides would no longer
    // face each other.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFont(QStringLiteral("monospace")));
    return view;
}

// Marks `rows` of `view` across its width.
void mark(QPlainTextEdit *view, const std::vector<int> &rows, const QColor &colour)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const int row : rows) {
        QTextEdit::ExtraSelection selection;
        // Rows are block numbers, counted from 0: each line of the text is one block.
        selection.cursor = QTextCursor(view->document()->findBlockByNumber(row));
        selection.format.setBackground(colour);
        // With this the background fills the whole row though the cursor selects nothing, so a
        // changed line that is empty shows too.
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(selection);
    }
    // Replaces the marks of the text shown before; no rows means no marks.
    view->setExtraSelections(marks);
}

} // namespace

TextCompare::TextCompare(QWidget *parent)
    : QWidget(parent)
    , m_before(sideView(this, "BeforeText", QStringLiteral("Old version's text")))
    , m_after(sideView(this, "AfterText", QStringLiteral("New version's text")))
    , m_summary(new QLabel(this))
{
    m_summary->setObjectName(QStringLiteral("TextSummary"));
    auto *sides = new QHBoxLayout;
    sides->addWidget(m_before);
    sides->addWidget(m_after);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(sides, 1);
    layout->addWidget(m_summary);
    // Linked both ways, so either side can lead. The echo dies out, as a scroll bar set to the
    // value it already has emits nothing.
    for (auto [from, to] : {std::pair{m_before, m_after}, std::pair{m_after, m_before}}) {
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(), &QScrollBar::setValue);
        connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, to->horizontalScrollBar(), &QScrollBar::setValue);
    }
}

// The edits must come in the order of the lines and belong to these two texts: their line numbers
// are used as indexes without a check. A removed line has its text taken by oldLine, an added one
// by newLine.
void TextCompare::show(const ShownText &before, const ShownText &after, const std::vector<LineEdit> &edits)
{
    const std::vector<std::string_view> beforeLines = splitLines(before.utf8);
    const std::vector<std::string_view> afterLines = splitLines(after.utf8);
    QStringList left;
    QStringList right;
    std::vector<int> removed;
    std::vector<int> added;
    m_runs.clear();
    // Not 0, as a change may start at row 0 and nextDifference() looks only for rows past this
    // one.
    m_current = -1;
    // A run of changes: its removed lines face its added ones, the shorter side filled with gaps.
    for (std::size_t i = 0; i < edits.size();) {
        if (edits[i].kind == LineEdit::Same) {
            left << QString::fromUtf8(beforeLines[edits[i].oldLine]);
            right << QString::fromUtf8(afterLines[edits[i].newLine]);
            ++i;
            continue;
        }
        // Both sides are equally long here, so either gives the row. Same, Removed, Removed,
        // Added, Same makes a run at row 1: the removed lines take rows 1 and 2 on the left, the
        // added one row 1 on the right with a gap below it, and the last line is row 3 on both.
        const int top = static_cast<int>(left.size());
        m_runs.push_back(top);
        int leftRows = 0;
        int rightRows = 0;
        // Each side counts its own rows, so removed and added lines may alternate within a run and
        // still start level.
        for (; i < edits.size() && edits[i].kind != LineEdit::Same; ++i) {
            if (edits[i].kind == LineEdit::Removed) {
                left << QString::fromUtf8(beforeLines[edits[i].oldLine]);
                removed.push_back(top + leftRows++);
            } else {
                right << QString::fromUtf8(afterLines[edits[i].newLine]);
                added.push_back(top + rightRows++);
            }
        }
        // Gaps are not put in `removed` or `added`, so they are neither coloured nor counted. At
        // most one of the two loops runs.
        for (; leftRows < rightRows; ++leftRows)
            left << QString();
        for (; rightRows < leftRows; ++rightRows)
            right << QString();
    }
    m_before->setPlainText(left.join(QLatin1Char('\n')));
    m_after->setPlainText(right.join(QLatin1Char('\n')));
    // Only after the texts are set, as the marks are tied to blocks of the new documents.
    mark(m_before, removed, QColor(255, 200, 200));
    mark(m_after, added, QColor(200, 240, 200));
    m_summary->setText(m_runs.empty() ? QStringLiteral("The texts are the same")
                                      : QStringLiteral("%1 removed, %2 added")
                                            .arg(counted(static_cast<std::int64_t>(removed.size()), "line", "lines"))
                                            .arg(added.size()));
}

void TextCompare::clear()
{
    // No edits also means no runs, so nextDifference() returns false afterwards.
    show({}, {}, {});
}

QString TextCompare::summary() const
{
    return m_summary->text();
}

bool TextCompare::nextDifference()
{
    if (m_runs.empty())
        return false;
    int next = 0;
    // m_runs rises, so this finds the first change below the current row. With runs at 1 and 5,
    // the calls go to 1, then 5, then past the end and round to 1 again; from row 3, the next is
    // 5.
    while (next < static_cast<int>(m_runs.size()) && m_runs[static_cast<std::size_t>(next)] <= m_current)
        ++next;
    if (next == static_cast<int>(m_runs.size()))
        next = 0;
    goToRow(m_runs[static_cast<std::size_t>(next)]);
    return true;
}

void TextCompare::goToRow(int row)
{
    // Noted here, so that the next search goes on from any row gone to, not only from the start of
    // a change.
    m_current = row;
    for (QPlainTextEdit *view : {m_before, m_after}) {
        view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(row)));
        view->centerCursor();
    }
}

} // namespace quarn
