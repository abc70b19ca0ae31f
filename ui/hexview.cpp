/*
 * Draws a byte source as rows of hex and keeps a cursor and a selection over it. Painting, copying
 * and the accessible text get their bytes from bytesAt, which joins them from page, a
 * least-recently-used cache. Keys and the mouse change the selection through moveCursor, which
 * clamps, scrolls, repaints and signals; select does the same for a given range. The selection is
 * the span between m_anchor and m_cursor, both included, so its length is never stored. The
 * vertical scroll bar counts rows, the horizontal one pixels.
 */
#include "ui/hexview.h"

#include "inspect/bytesource.h"
#include "inspect/hexrow.h"
#include "platform/codepage.h"
#include "ui/hexviewaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quarn {

HexView::HexView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // The factory has to be in place before Qt first asks for this view's accessible interface.
    installHexViewAccessible();
    setObjectName(QStringLiteral("HexView"));
    setAccessibleName(QStringLiteral("Hex"));
    // Columns are placed in multiples of the width of '0', which matches the drawn text only in a
    // fixed-width font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("HexMenu"));
    QAction *hex = m_menu->addAction(QStringLiteral("Copy as Hex"), this, &HexView::copyAsHex);
    hex->setObjectName(QStringLiteral("CopyHexAction"));
    hex->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *text = m_menu->addAction(QStringLiteral("Copy as Text"), this, &HexView::copyAsText);
    text->setObjectName(QStringLiteral("CopyTextAction"));
    text->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // With WidgetShortcut a key works only while a widget owning the action has the focus, so the
    // view needs the actions as well as the menu.
    for (QAction *action : {hex, text}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        addAction(action);
    }
}

HexView::~HexView() = default;

void HexView::setSource(std::shared_ptr<ByteSource> source)
{
    m_source = std::move(source);
    // Pages are keyed by number alone, so the old source's would pass for the new one's. m_recent
    // is cleared with them because m_pages holds iterators into it.
    m_pages.clear();
    m_recent.clear();
    m_failed = false;
    m_cursor = m_anchor = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit selectionChanged();
    // The scroll bars may already stand at 0, and then no scrolling reports the new rows.
    tellVisibleChanged();
}

std::int64_t HexView::size() const
{
    return m_source ? m_source->size() : 0;
}

std::int64_t HexView::selectionLength() const
{
    // Both ends count: anchor 5 and cursor 3 give 5 - 3 + 1 = 3 bytes. Equal ends give 1, so an
    // empty source needs its own answer.
    if (size() == 0)
        return 0;
    return std::max(m_anchor, m_cursor) - selectionStart() + 1;
}

void HexView::select(std::int64_t offset, std::int64_t length)
{
    if (size() == 0)
        return;
    offset = std::clamp<std::int64_t>(offset, 0, size() - 1);
    // In a source of 12 bytes, offset 10 and length 4 give 11, cut from 13. A length of 0 or less
    // selects one byte.
    const std::int64_t last = std::clamp<std::int64_t>(offset + std::max<std::int64_t>(length, 1) - 1, offset, size() - 1);
    m_anchor = last;
    m_cursor = offset;
    // The end first, then the start: where the range is taller than the viewport, the second call
    // wins and the start stays in view.
    ensureVisible(last);
    ensureVisible(offset);
    viewport()->update();
    emit selectionChanged();
}

// Returns a cached page or reads it, null on failure. The pointer lasts until the page is evicted
// or the source replaced, so callers copy from it before asking for another page.
const std::string *HexView::page(std::int64_t index)
{
    if (auto found = m_pages.find(index); found != m_pages.end()) {
        // splice moves the list node itself, so the iterator kept in m_pages stays valid.
        m_recent.splice(m_recent.begin(), m_recent, found->second.second);
        return &found->second.first;
    }
    // The lookup comes first, so pages read before a failure are still served; only new reads
    // stop.
    if (m_failed || !m_source)
        return nullptr;
    const std::int64_t start = index * PageBytes;
    // The last page may be short: of 5000 bytes, page 1 starts at 4096 and holds 904.
    std::string bytes(static_cast<std::size_t>(std::min(PageBytes, m_source->size() - start)), '\0');
    try {
        m_source->read(start, bytes.data(), bytes.size());
    } catch (const std::exception &error) {
        // Set before the signal, so that a handler leading back here does not start another read.
        m_failed = true;
        emit readFailed(QString::fromStdString(error.what()));
        return nullptr;
    }
    // The back of m_recent is the page unused the longest. Its number is needed to erase the map
    // entry, so the list is popped second.
    if (m_pages.size() >= CachedPages) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(index);
    return &m_pages.emplace(index, std::make_pair(std::move(bytes), m_recent.begin())).first->second.first;
}

// Joins pieces of pages: 16 bytes from 4090 are 6 of page 0 and 10 of page 1. A page that can't be
// read ends the loop, and the result holds just the bytes before it.
std::string HexView::bytesAt(std::int64_t offset, std::int64_t count)
{
    std::string bytes;
    count = std::min(count, size() - offset);
    while (count > 0) {
        const std::string *p = page(offset / PageBytes);
        if (!p)
            break;
        const auto within = static_cast<std::size_t>(offset % PageBytes);
        const std::size_t take = std::min<std::size_t>(std::size_t(count), p->size() - within);
        bytes.append(*p, within, take);
        offset += std::int64_t(take);
        count -= std::int64_t(take);
    }
    return bytes;
}

std::int64_t HexView::rowCount() const
{
    // Rounds up, so a partly filled last row counts: 17 bytes make 2 rows, 0 bytes none.
    return (size() + HexRowBytes - 1) / HexRowBytes;
}

int HexView::lineHeight() const
{
    return fontMetrics().height();
}

int HexView::charWidth() const
{
    return fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

int HexView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int HexView::visibleRows() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

void HexView::updateScrollBars()
{
    // An entry is under 2 GiB: its rows fit in an int.
    const auto rows = static_cast<int>(rowCount());
    // The highest value puts the last row at the bottom: 1000 bytes are 63 rows, and with 20
    // visible the range ends at 43.
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows()));
    verticalScrollBar()->setPageStep(visibleRows());
    // The 8 is a margin of 4 pixels on either side; paintEvent and byteAt use the same 4 on the
    // left.
    horizontalScrollBar()->setRange(0, std::max(0, hexRowWidth() * charWidth() + 8 - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible rows and the width to scroll both depend on the viewport's size.
    updateScrollBars();
}

void HexView::scrollContentsBy(int, int)
{
    viewport()->update();
    tellVisibleChanged();
}

void HexView::tellVisibleChanged()
{
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString HexView::visibleText()
{
    QStringList lines;
    const std::int64_t first = firstVisibleRow();
    // Whole rows only, unlike paintEvent, which also draws the one cut off at the bottom.
    for (std::int64_t row = first; row < std::min(rowCount(), first + visibleRows()); ++row) {
        const std::string bytes = bytesAt(row * HexRowBytes, HexRowBytes);
        lines << QString::fromStdString(
            hexRow(row * HexRowBytes, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

void HexView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int height = lineHeight();
    const int width = charWidth();
    const int left = 4 - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    const std::int64_t first = firstVisibleRow();
    // One row more than fits, for the part of a row left at the bottom.
    const std::int64_t last = std::min(rowCount(), first + visibleRows() + 1);
    const std::int64_t selFirst = selectionStart();
    // One past the last selected byte; equal to selFirst when there are no bytes, so nothing is
    // filled.
    const std::int64_t selEnd = selFirst + selectionLength();
    const QColor selected = palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    for (std::int64_t row = first; row < last; ++row) {
        const int y = int(row - first) * height;
        const std::int64_t start = row * HexRowBytes;
        const std::string bytes = bytesAt(start, HexRowBytes);
        for (int c = 0; c < int(bytes.size()); ++c) {
            const std::int64_t offset = start + c;
            if (offset < selFirst || offset >= selEnd)
                continue;
            // The gap after a byte is coloured too where the selection goes on.
            const int hexWidth = (offset + 1 < selEnd && c != 15) ? (c == 7 ? 4 : 3) : 2;
            painter.fillRect(left + hexColumn(c) * width, y, hexWidth * width, height, selected);
            painter.fillRect(left + charColumn(c) * width, y, width, height, selected);
        }
        const std::int64_t cursorColumn = m_cursor - start;
        if (cursorColumn >= 0 && cursorColumn < HexRowBytes && hasFocus()) {
            painter.setPen(palette().color(QPalette::Text));
            const int c = int(cursorColumn);
            // drawRect's outline reaches one pixel beyond the width and height given, hence the
            // sizes less one.
            painter.drawRect(left + hexColumn(c) * width - 1, y, 2 * width + 1, height - 1);
            painter.drawRect(left + charColumn(c) * width, y, width - 1, height - 1);
        }
        painter.setPen(palette().color(QPalette::Text));
        // The text goes on last, or the selection's fill would cover it. drawText wants the
        // baseline, so the ascent is added to the row's top.
        painter.drawText(left, y + ascent,
                         QString::fromStdString(
                             hexRow(start, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size())));
    }
}

// Takes targets out of range and clamps them, so callers needn't check. Without `extend` the
// anchor follows and one byte is selected; with it the anchor stays and the selection grows or
// shrinks.
void HexView::moveCursor(std::int64_t to, bool extend)
{
    if (size() == 0)
        return;
    m_cursor = std::clamp<std::int64_t>(to, 0, size() - 1);
    if (!extend)
        m_anchor = m_cursor;
    ensureVisible(m_cursor);
    viewport()->update();
    emit selectionChanged();
}

void HexView::ensureVisible(std::int64_t offset)
{
    // Scrolls no further than needed: with first row 10 and 20 visible, row 35 sets the value to
    // 16, showing rows 16 to 35.
    const std::int64_t row = offset / HexRowBytes;
    const int first = firstVisibleRow();
    if (row < first)
        verticalScrollBar()->setValue(int(row));
    else if (row >= first + visibleRows())
        verticalScrollBar()->setValue(int(row - visibleRows() + 1));
}

void HexView::keyPressEvent(QKeyEvent *event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const std::int64_t page = std::int64_t(visibleRows()) * HexRowBytes;
    const std::int64_t column = m_cursor % HexRowBytes;
    switch (event->key()) {
    case Qt::Key_Left: moveCursor(m_cursor - 1, extend); break;
    case Qt::Key_Right: moveCursor(m_cursor + 1, extend); break;
    case Qt::Key_Up: moveCursor(m_cursor - HexRowBytes, extend); break;
    case Qt::Key_Down:
        // Clamping would jump to the last byte and lose the column, so the cursor stays put when
        // the next row has no byte below it.
        if (m_cursor + HexRowBytes < size())
            moveCursor(m_cursor + HexRowBytes, extend);
        break;
    case Qt::Key_PageUp: moveCursor(m_cursor - page, extend); break;
    case Qt::Key_PageDown: moveCursor(m_cursor + page, extend); break;
    case Qt::Key_Home: moveCursor(control ? 0 : m_cursor - column, extend); break;
    // From byte 35, column 3, Home goes to 32 and End to 47, or to the last byte if the row is
    // shorter.
    case Qt::Key_End: moveCursor(control ? size() - 1 : m_cursor - column + HexRowBytes - 1, extend); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

// Works out the row and column from the same layout paintEvent draws. A drag above the viewport
// can give a row before the first, even a negative offset; moveCursor clamps it and scrolls there.
std::int64_t HexView::byteAt(const QPoint &point) const
{
    const int width = charWidth();
    const int x = point.x() - 4 + horizontalScrollBar()->value();
    const std::int64_t row = firstVisibleRow() + point.y() / lineHeight();
    int column = -1;
    for (int c = 0; c < HexRowBytes; ++c) {
        if ((x >= hexColumn(c) * width && x < (hexColumn(c) + 3) * width)
            || (x >= charColumn(c) * width && x < (charColumn(c) + 1) * width))
            column = c;
    }
    // Left of the hex digits, over the offset, counts as the row's first byte.
    if (column < 0)
        column = x < hexColumn(0) * width ? 0 : HexRowBytes - 1;
    const std::int64_t offset = row * HexRowBytes + column;
    return std::min(offset, size() - 1);
}

void HexView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && size() > 0)
        moveCursor(byteAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    QAbstractScrollArea::mousePressEvent(event);
}

void HexView::mouseMoveEvent(QMouseEvent *event)
{
    // Extends from the anchor the press has set.
    if ((event->buttons() & Qt::LeftButton) && size() > 0)
        moveCursor(byteAt(event->position().toPoint()), true);
}

void HexView::contextMenuEvent(QContextMenuEvent *event)
{
    m_menu->popup(event->globalPos());
}

// An empty selection is refused silently, one over the limit with a signal; exactly MaxCopyBytes
// still passes.
bool HexView::copyable()
{
    if (selectionLength() <= MaxCopyBytes)
        return selectionLength() > 0;
    emit copyRefused(QStringLiteral("The selection is too large to copy: at most 16 MiB are copied."));
    return false;
}

void HexView::copyAsHex()
{
    if (!copyable())
        return;
    static constexpr char Digits[] = "0123456789abcdef";
    const std::string bytes = bytesAt(selectionStart(), selectionLength());
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (!hex.empty())
            hex += ' ';
        // char may be signed: without the cast, 0xFF would be -1 and index before the digits. As
        // unsigned it gives 15 and 15, "ff".
        hex += Digits[static_cast<unsigned char>(c) >> 4];
        hex += Digits[static_cast<unsigned char>(c) & 0xF];
    }
    QApplication::clipboard()->setText(QString::fromStdString(hex));
}

void HexView::copyAsText()
{
    if (copyable())
        QApplication::clipboard()->setText(QString::fromStdString(cp1252ToUtf8(bytesAt(selectionStart(), selectionLength()))));
}

} // namespace quarn
