#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

class QMenu;

namespace quarn {

class ByteSource;

// An entry's bytes as a hex dump, 16 a row: offset, hex, Windows-1252
// characters. Only the rows on screen are read, a page at a time through a
// small cache, so an entry of a gigabyte opens at once and costs the same
// memory as one of a kilobyte. A cursor and a selection of bytes, moved by
// the keys and the mouse as in a text; Ctrl+C copies the selection as hex,
// Ctrl+Shift+C as text. A screen reader reads the rows on screen as lines
// (see HexViewAccessible).
class HexView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // What is copied at most.
    static constexpr std::int64_t MaxCopyBytes = 16 * 1024 * 1024;

    explicit HexView(QWidget *parent = nullptr);
    ~HexView() override;

    // Shows `source` from its start (null: nothing).
    void setSource(std::shared_ptr<ByteSource> source);
    std::int64_t size() const;

    std::int64_t cursor() const { return m_cursor; }
    std::int64_t selectionStart() const { return std::min(m_anchor, m_cursor); }
    // At least the byte under the cursor, where there is one.
    std::int64_t selectionLength() const;
    // Selects `length` bytes from `offset`, the cursor on the first, and
    // scrolls them into view.
    void select(std::int64_t offset, std::int64_t length = 1);

    // Up to `count` bytes from `offset`, as many as there are.
    std::string bytesAt(std::int64_t offset, std::int64_t count);
    // The rows on screen, in UTF-8 lines: what a screen reader reads.
    QString visibleText();
    int firstVisibleRow() const;
    int visibleRows() const;

    void copyAsHex();
    void copyAsText();

signals:
    void selectionChanged();
    // Reading failed (the archive changed on disk, ...): rows show empty
    // until another source is set.
    void readFailed(const QString &message);
    // A copy was refused: the selection is larger than MaxCopyBytes.
    void copyRefused(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr std::int64_t PageBytes = 4096;
    static constexpr std::size_t CachedPages = 64; // 256 KiB

    const std::string *page(std::int64_t index);
    std::int64_t rowCount() const;
    int lineHeight() const;
    int charWidth() const;
    void updateScrollBars();
    void moveCursor(std::int64_t to, bool extend);
    void ensureVisible(std::int64_t offset);
    // The byte under a point of the viewport, or -1.
    std::int64_t byteAt(const QPoint &point) const;
    bool copyable();
    void tellVisibleChanged();

    std::shared_ptr<ByteSource> m_source;
    std::unordered_map<std::int64_t, std::pair<std::string, std::list<std::int64_t>::iterator>> m_pages;
    std::list<std::int64_t> m_recent; // page numbers, the most recent first
    bool m_failed = false;
    std::int64_t m_cursor = 0;
    std::int64_t m_anchor = 0;
    QMenu *m_menu;
};

} // namespace quarn
