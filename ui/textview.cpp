/*
 * Shows decoded text read-only, paints its line numbers beside it and copies selections with their
 * original line breaks. setText() stores the breaks apart from the text, indexed by line, because
 * the document keeps only blocks; selectedTextAsItWas() joins the two again. The numbers are a
 * child widget lying in the viewport's left margin. It follows the view through blockCountChanged,
 * updateRequest and resizeEvent(), and passes its painting back to the view.
 */
#include "ui/textview.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace quarn {

namespace {

// The margin of line numbers, which the view paints.
class LineNumbers : public QWidget {
public:
    explicit LineNumbers(TextView *view)
        : QWidget(view)
        , m_view(view)
    {
    }
    QSize sizeHint() const override { return {m_view->numbersWidth(), 0}; }

protected:
    // The view does the painting because the block geometry it needs is protected in
    // QPlainTextEdit.
    void paintEvent(QPaintEvent *event) override { m_view->paintNumbers(event); }

private:
    TextView *m_view;
};

} // namespace

TextView::TextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("TextView"));
    setAccessibleName(QStringLiteral("Text"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_numbers = new LineNumbers(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TextView::placeNumbers);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A scroll moves the painted numbers by the same dy; otherwise the band of the margin
        // level with the repainted text is painted again.
        if (dy)
            m_numbers->scroll(0, dy);
        else
            m_numbers->update(0, rect.y(), m_numbers->width(), rect.height());
    });
    placeNumbers();
}

void TextView::setText(const ShownText &text)
{
    // Entry i is the break after line i, so this must be replaced together with the text.
    m_endings = text.endings;
    setPlainText(QString::fromStdString(text.utf8));
}

int TextView::numbersWidth() const
{
    int digits = 1;
    // One more digit for each division by ten: 1234 goes to 123, 12 and 1, which makes 4 digits.
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TextView::placeNumbers()
{
    setViewportMargins(numbersWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_numbers->setGeometry(area.left(), area.top(), numbersWidth(), area.height());
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeNumbers();
}

void TextView::paintNumbers(QPaintEvent *event)
{
    QPainter painter(m_numbers);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Starts at the first visible block and stops below the area to paint, so the work depends on
    // the height shown, not on the length of the text.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        // A wrapped line is one tall block; its number is drawn one text line high at the top, so
        // the rows that continue it have none.
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, m_numbers->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}

QString TextView::selectedTextAsItWas() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    QString out;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const int from = block == first ? cursor.selectionStart() - block.position() : 0;
        // length() counts the block's separator, hence the - 1. With "ab", CR LF, "cd" and a
        // selection from b to c (positions 1 to 4), the first block gives "b", then CR LF is
        // added, and the last gives "c".
        const int to = block == last ? cursor.selectionEnd() - block.position() : block.length() - 1;
        out += block.text().mid(from, to - from);
        if (block == last)
            break;
        const auto line = static_cast<std::size_t>(block.blockNumber());
        const std::string_view ending = endingBytes(line < m_endings.size() ? m_endings[line] : LineEnding::Lf);
        out += QString::fromLatin1(ending.data(), qsizetype(ending.size()));
    }
    return out;
}

QMimeData *TextView::createMimeDataFromSelection() const
{
    // Copying and dragging both take their data from here; the caller owns the object.
    auto *data = new QMimeData;
    data->setText(selectedTextAsItWas());
    return data;
}

} // namespace quarn
