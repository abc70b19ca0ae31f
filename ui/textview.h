#pragma once

#include "inspect/textdecode.h"

#include <QPlainTextEdit>

#include <vector>

namespace quarn {

// A text shown read-only with its line numbers in a margin: the lines as
// decodeForShowing() made them, each copied with the line break it had
// (CR LF, LF or CR), never Qt's own.
class TextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextView(QWidget *parent = nullptr);

    void setText(const ShownText &text);
    // The bytes of the line breaks between the lines of the selection, as
    // the text had them: what a copy holds.
    QString selectedTextAsItWas() const;

    // The margin's width and its painting; the margin is a child of the view.
    int numbersWidth() const;
    void paintNumbers(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void placeNumbers();

    QWidget *m_numbers;
    std::vector<LineEnding> m_endings;
};

} // namespace quarn
