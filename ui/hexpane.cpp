/*
 * A hex view with a bar to go to an offset and to find bytes or text, and two lines below it for
 * the values at the cursor and for messages. A find is checked and started in find(), reads the
 * bytes in a background job, and hands back a function that selects the match. The view's
 * selection is the shared state: finds start from it, and each change of it refreshes the values.
 * One find runs at a time, and one that ends after the source was replaced is ignored.
 */
#include "ui/hexpane.h"

#include "inspect/bytesearch.h"
#include "platform/codepage.h"
#include "platform/hexbytes.h"
#include "inspect/bytesource.h"
#include "inspect/hexrow.h"
#include "ui/backgroundjob.h"
#include "ui/hexview.h"
#include "ui/statuslabel.h"
#include "ui/uitext.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

// Gives hex and then decimal: 31 becomes 0x1f (31).
QString offsetText(std::int64_t offset)
{
    return QStringLiteral("0x%1 (%2)").arg(offset, 0, 16).arg(groupedNumber(offset));
}

// A dash stands for a number that could not be read, so each label in the values line keeps its
// place.
template <typename Number>
QString numberText(const std::optional<Number> &number)
{
    return number ? QString::number(*number) : QStringLiteral("-");
}

} // namespace

HexPane::HexPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HexPane"));
    m_view = new HexView(this);
    m_goTo = new QLineEdit(this);
    m_goTo->setObjectName(QStringLiteral("GoToOffset"));
    m_goTo->setAccessibleName(QStringLiteral("Go to offset"));
    m_goTo->setPlaceholderText(QStringLiteral("Go to offset (Ctrl+G)"));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("HexFind"));
    m_pattern->setAccessibleName(QStringLiteral("Find"));
    m_pattern->setPlaceholderText(QStringLiteral("Find (Ctrl+F)"));
    m_patternKind = new QComboBox(this);
    m_patternKind->setObjectName(QStringLiteral("HexFindKind"));
    m_patternKind->setAccessibleName(QStringLiteral("Find as"));
    // find() tells the kinds apart by position: Text must stay at index 1.
    m_patternKind->addItems({QStringLiteral("Hex Bytes"), QStringLiteral("Text")});
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("HexFindNext"));
    m_next->setAccessibleName(QStringLiteral("Find next"));
    m_previous = new QPushButton(QStringLiteral("Previous"), this);
    m_previous->setObjectName(QStringLiteral("HexFindPrevious"));
    m_previous->setAccessibleName(QStringLiteral("Find previous"));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("HexFindStop"));
    m_stop->setAccessibleName(QStringLiteral("Stop finding"));
    m_values = new StatusLabel(QString(), this);
    m_values->setObjectName(QStringLiteral("HexValues"));
    m_searchStatus = new StatusLabel(QString(), this);
    m_searchStatus->setObjectName(QStringLiteral("HexFindStatus"));
    m_search = new BackgroundJob(this);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_goTo);
    bar->addWidget(m_pattern, 1);
    bar->addWidget(m_patternKind);
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addWidget(m_stop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_values);
    layout->addWidget(m_searchStatus);

    auto *goToKey = new QAction(this);
    goToKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Works only while the focus is in this pane or a child of it, which leaves the same keys free
    // for the rest of the window. The action has to be added to the pane for this, as the context
    // is judged by the widget that holds it.
    goToKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(goToKey, &QAction::triggered, this, [this] {
        m_goTo->setFocus(Qt::ShortcutFocusReason);
        m_goTo->selectAll();
    });
    addAction(goToKey);
    auto *findKey = new QAction(this);
    findKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findKey, &QAction::triggered, this, [this] {
        m_pattern->setFocus(Qt::ShortcutFocusReason);
        m_pattern->selectAll();
    });
    addAction(findKey);
    auto *nextKey = new QAction(this);
    nextKey->setShortcuts({QKeySequence(Qt::Key_F3)});
    nextKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(nextKey, &QAction::triggered, this, &HexPane::findNext);
    addAction(nextKey);
    auto *previousKey = new QAction(this);
    previousKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    previousKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(previousKey, &QAction::triggered, this, &HexPane::findPrevious);
    addAction(previousKey);

    // The focus moves to the bytes only when the offset was accepted; otherwise it stays in the
    // field, where the text can be corrected.
    connect(m_goTo, &QLineEdit::returnPressed, this, [this] {
        if (goTo(m_goTo->text()))
            m_view->setFocus(Qt::OtherFocusReason);
    });
    connect(m_pattern, &QLineEdit::returnPressed, this, &HexPane::findNext);
    connect(m_next, &QPushButton::clicked, this, &HexPane::findNext);
    connect(m_previous, &QPushButton::clicked, this, &HexPane::findPrevious);
    connect(m_stop, &QPushButton::clicked, this, &HexPane::stopSearch);
    connect(m_search, &BackgroundJob::runningChanged, this, &HexPane::updateButtons);
    // A failure's message takes the place of the Finding... that find() put there.
    connect(m_search, &BackgroundJob::failed, this, &HexPane::setSearchText);
    connect(m_view, &HexView::selectionChanged, this, &HexPane::showValues);
    connect(m_view, &HexView::readFailed, this, &HexPane::readFailed);
    connect(m_view, &HexView::copyRefused, this, &HexPane::setSearchText);
    // No signal has come yet, so the buttons and the values line are given their first state by
    // hand.
    updateButtons();
    showValues();
}

// The running find is stopped first, as it reads the old source. m_lastFound goes too: it is an
// offset in the old bytes, and if kept, it could make the first Next in the new ones skip a match
// at that offset.
void HexPane::setSource(std::shared_ptr<ByteSource> source)
{
    m_search->stop();
    m_source = std::move(source);
    m_lastFound.reset();
    m_view->setSource(m_source);
    setSearchText(QString());
}

QString HexPane::valuesText() const
{
    return m_values->text();
}

QString HexPane::searchText() const
{
    return m_searchStatus->text();
}

bool HexPane::isSearching() const
{
    return m_search->isRunning();
}

// The accessible name follows the text so that assistive technology reads the message itself; an
// empty line falls back to a fixed name rather than having none.
void HexPane::setSearchText(const QString &text)
{
    m_searchStatus->setText(text);
    m_searchStatus->setAccessibleName(text.isEmpty() ? QStringLiteral("Find status") : text);
}

// Disabling the buttons does not cover F3 or Return in the pattern field, which is why find()
// checks for a running search itself.
void HexPane::updateButtons()
{
    const bool running = m_search->isRunning();
    m_stop->setEnabled(running);
    m_next->setEnabled(!running);
    m_previous->setEnabled(!running);
}

bool HexPane::goTo(const QString &text)
{
    const std::optional<std::int64_t> offset = parseOffset(text.toStdString());
    if (!offset) {
        setSearchText(QStringLiteral("Not an offset: type it in decimal, or in hex as 0x1F or 1Fh."));
        return false;
    }
    // The last offset accepted is size - 1: with 256 bytes, 255 is selected and 0x100 refused. An
    // empty view refuses 0 as well.
    if (*offset >= m_view->size()) {
        setSearchText(QStringLiteral("Offset %1 lies past the end: the entry has %2.")
                          .arg(offsetText(*offset), counted(m_view->size(), "byte", "bytes")));
        return false;
    }
    m_view->select(*offset);
    // Clears what an earlier refusal or find left on the line.
    setSearchText(QString());
    return true;
}

// Refuses, with a message, a pattern that is empty, malformed or too long before anything is
// started. Without a source, or while a find runs, it does nothing.
void HexPane::find(bool forward)
{
    if (!m_source || m_search->isRunning())
        return;
    // toStdString() gives UTF-8, so text has to be converted to Windows-1252 before it can be
    // compared with the entry's bytes.
    const std::string typed = m_pattern->text().toStdString();
    const bool asText = m_patternKind->currentIndex() == 1;
    std::string pattern;
    // A failed conversion leaves the pattern empty, so it meets the same refusal below as an empty
    // field.
    if (std::optional<std::string> bytes = asText ? utf8ToCp1252(typed) : parseHexBytes(typed))
        pattern = std::move(*bytes);
    if (pattern.empty()) {
        setSearchText(asText ? QStringLiteral("Nothing to find: the text is empty or has a character Windows-1252 lacks.")
                             : QStringLiteral("Not bytes in hex: type them as 0A FF 00."));
        return;
    }
    if (pattern.size() > ByteSearch::MaxPatternBytes) {
        setSearchText(QStringLiteral("The pattern is longer than %1: too long to look for.")
                          .arg(sizeText(ByteSearch::MaxPatternBytes)));
        return;
    }
    // Next goes on past a match just found, and looks at the cursor itself
    // otherwise: a fresh view finds a match at offset 0.
    const std::int64_t cursor = m_view->selectionStart();
    // After a match at 16, Next starts at 17, so a match overlapping the last one is still found.
    // If the selection has since moved to 40, m_lastFound differs from it and the search starts at
    // 40 itself.
    const std::int64_t from = forward ? (m_lastFound == cursor ? cursor + 1 : cursor) : cursor;
    const auto length = static_cast<std::int64_t>(pattern.size());
    setSearchText(QStringLiteral("Finding..."));
    // The job holds its own reference, so the bytes stay readable even if setSource() replaces
    // m_source meanwhile.
    std::shared_ptr<ByteSource> source = m_source;
    // The job's body uses only what it captured and the stop flag. Whatever touches widgets or
    // m_lastFound is left to the function it returns, since Qt widgets may be used only in the GUI
    // thread.
    m_search->run([this, source, pattern = std::move(pattern), from, forward, length](const std::atomic<bool> &stop) {
        ByteSearch search(*source, pattern);
        const std::optional<std::int64_t> found = forward ? search.next(from, &stop) : search.previous(from, &stop);
        return std::function<void()>([this, found, forward, length, source] {
            // The pane may show another entry by now, where this offset would mean nothing.
            if (source != m_source)
                return;
            if (!found) {
                setSearchText(forward ? QStringLiteral("Not found after the cursor.")
                                      : QStringLiteral("Not found before the cursor."));
                return;
            }
            m_view->select(*found, length);
            // Compared with the selection's start by the next find, to tell a match just shown
            // from a place the user chose.
            m_lastFound = *found;
            setSearchText(QStringLiteral("Found at %1.").arg(offsetText(*found)));
        });
    });
}

// With no find running the line is left alone, so the last result stays readable. setSource()
// stops the job directly instead, as it empties the line anyway.
void HexPane::stopSearch()
{
    if (!m_search->isRunning())
        return;
    m_search->stop();
    setSearchText(QStringLiteral("Find stopped."));
}

void HexPane::showValues()
{
    // Also the state at construction, before a source is set.
    if (m_view->size() == 0) {
        m_values->setText(QStringLiteral("No bytes."));
        return;
    }
    // Four bytes are enough for the widest values shown, the 32-bit integers and the float. Near
    // the end there may be fewer, so the actual count is passed on.
    const std::string bytes = m_view->bytesAt(m_view->cursor(), 4);
    const NumbersAt n = numbersAt(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    QString floatText = QStringLiteral("-");
    // Nine significant digits tell any two different 32-bit floats apart; the float nearest 0.1
    // therefore shows as 0.100000001.
    if (n.float32)
        floatText = QString::number(double(*n.float32), 'g', 9);
    m_values->setText(QStringLiteral("Selection at %1, %2 · int16 %3 · uint16 %4 · int32 %5 · uint32 %6 · float %7")
                          .arg(offsetText(m_view->selectionStart()),
                               counted(m_view->selectionLength(), "byte", "bytes"), numberText(n.int16),
                               numberText(n.uint16), numberText(n.int32), numberText(n.uint32), floatText));
}

} // namespace quarn
