/*
 * Shows the beginning of an entry's bytes as text, with a find bar above and a notice below.
 * setSource() clears the pane, reads at most TextViewBytes, decodes them and hands the result to
 * the TextView. m_shownBytes keeps how many bytes that text stands for: it decides whether the
 * entry counts as cut, and it is the offset hexRequested() carries. The find buttons, Return and
 * the F3 keys end in findNext().
 */
#include "ui/textpane.h"

#include "inspect/bytesource.h"
#include "inspect/textdecode.h"
#include "ui/statuslabel.h"
#include "ui/textview.h"
#include "ui/uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

TextPane::TextPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TextPane"));
    m_view = new TextView(this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("TextFind"));
    m_find->setAccessibleName(QStringLiteral("Find"));
    m_find->setPlaceholderText(QStringLiteral("Find (Ctrl+F)"));
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("TextFindNext"));
    m_next->setAccessibleName(QStringLiteral("Find next"));
    m_previous = new QPushButton(QStringLiteral("Previous"), this);
    m_previous->setObjectName(QStringLiteral("TextFindPrevious"));
    m_previous->setAccessibleName(QStringLiteral("Find previous"));
    m_wrap = new QCheckBox(QStringLiteral("Wrap Lines"), this);
    m_wrap->setObjectName(QStringLiteral("WrapLines"));
    m_wrap->setAccessibleName(QStringLiteral("Wrap Lines"));
    m_notice = new StatusLabel(QString(), this);
    m_notice->setObjectName(QStringLiteral("TextNotice"));
    m_showHex = new QPushButton(QStringLiteral("Show the Rest in Hex"), this);
    m_showHex->setObjectName(QStringLiteral("ShowRestInHex"));
    m_showHex->setAccessibleName(QStringLiteral("Show the Rest in Hex"));
    m_showHex->hide();

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_find, 1);
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addWidget(m_wrap);
    auto *notice = new QHBoxLayout;
    notice->addWidget(m_notice, 1);
    notice->addWidget(m_showHex);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addLayout(notice);

    auto *findKey = new QAction(this);
    findKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The key works only while the focus is in this pane or a widget inside it, so another part of
    // the window can use Ctrl+F for itself.
    findKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findKey, &QAction::triggered, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    addAction(findKey);
    auto *nextKey = new QAction(this);
    nextKey->setShortcut(QKeySequence(Qt::Key_F3));
    nextKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(nextKey, &QAction::triggered, this, [this] { findNext(true); });
    addAction(nextKey);
    auto *previousKey = new QAction(this);
    previousKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    previousKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(previousKey, &QAction::triggered, this, [this] { findNext(false); });
    addAction(previousKey);

    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(true); });
    connect(m_next, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(m_previous, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(m_wrap, &QCheckBox::toggled, this, &TextPane::setWrapped);
    // m_shownBytes is read at the click, not when connecting, so the offset is that of the entry
    // shown by then.
    connect(m_showHex, &QPushButton::clicked, this, [this] { emit hexRequested(m_shownBytes); });
}

void TextPane::clear()
{
    m_view->setText({});
    m_notice->setText(QString());
    m_showHex->hide();
    m_shownBytes = 0;
}

void TextPane::setSource(const std::shared_ptr<ByteSource> &source)
{
    // Clearing before the read means that a read that throws leaves an empty pane, not the
    // previous entry's text and notice.
    clear();
    if (!source)
        return;
    // The minimum is taken in 64 bits, before the cast: a 20 MiB entry gives a buffer of 16 MiB,
    // one of 3 KB a buffer of just 3 KB.
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(source->size(), TextViewBytes)), '\0');
    source->read(0, bytes.data(), bytes.size());
    const ShownText text = decodeForShowing(bytes);
    bytes = std::string(); // the text holds what is shown
    m_view->setText(text);
    m_shownBytes = qint64(text.bytesShown);
    const QString encoding = text.isUtf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
    // Measured against the whole entry, not the buffer: text that ends early because of the limit
    // on lines is cut too, even where the entry fitted the buffer.
    const bool cut = m_shownBytes < source->size();
    if (cut) {
        m_notice->setText(QStringLiteral("%1. Shows the first %2 of %3.")
                              .arg(encoding, sizeText(m_shownBytes), sizeText(source->size())));
        m_showHex->show();
    } else {
        m_notice->setText(encoding);
    }
}

QString TextPane::noticeText() const
{
    return m_notice->text();
}

bool TextPane::isCut() const
{
    // isVisible() would be false whenever the pane itself is hidden; this asks only whether the
    // button has been hidden within the pane.
    return m_showHex->isVisibleTo(this);
}

bool TextPane::findNext(bool forward)
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return false;
    // The search starts from the view's selection and does not go round at either end, so false
    // means no further match in that direction.
    return m_view->find(text, forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward);
}

void TextPane::setWrapped(bool on)
{
    // A changed tick emits toggled(), which calls this method again; the second setChecked()
    // changes nothing and emits nothing, so it ends there. This keeps box and view in step when
    // code calls setWrapped().
    m_wrap->setChecked(on);
    m_view->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

} // namespace quarn
