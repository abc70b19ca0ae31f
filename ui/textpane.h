#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarn {

class ByteSource;
class StatusLabel;
class TextView;

// The Inspector's text view: an entry's first 16 MiB (and at most so many
// lines) decoded from Windows-1252, or UTF-8 where the bytes are meant so,
// with line numbers, wrapping on or off and find. An entry cut short says
// so, with a button that shows the rest in hex.
class TextPane : public QWidget {
    Q_OBJECT

public:
    explicit TextPane(QWidget *parent = nullptr);

    // Reads and shows `source`'s text (null: nothing). Throws IoError.
    void setSource(const std::shared_ptr<ByteSource> &source);
    void clear();
    TextView *view() const { return m_view; }
    // "Windows-1252", or what cut the text short.
    QString noticeText() const;
    bool isCut() const;

    // Finds the text typed next (or before) the selection, as Next does.
    bool findNext(bool forward = true);
    void setWrapped(bool on);

signals:
    // Show in Hex, for the bytes past what the text shows.
    void hexRequested(qint64 offset);

private:
    TextView *m_view;
    QLineEdit *m_find;
    QPushButton *m_next;
    QPushButton *m_previous;
    QCheckBox *m_wrap;
    StatusLabel *m_notice;
    QPushButton *m_showHex;
    qint64 m_shownBytes = 0;
};

} // namespace quarn
