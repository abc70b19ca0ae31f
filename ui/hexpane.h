#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quarn {

class BackgroundJob;
class ByteSource;
class HexView;
class StatusLabel;

// The Inspector's hex view with what works on it: go to an offset (Ctrl+G,
// hex or decimal), find bytes ("0A FF 00") or text, next and previous, on
// a thread of its own and stoppable; the selection's offset and length and
// the numbers at the cursor, little-endian.
class HexPane : public QWidget {
    Q_OBJECT

public:
    explicit HexPane(QWidget *parent = nullptr);

    void setSource(std::shared_ptr<ByteSource> source);
    HexView *view() const { return m_view; }
    // The numbers line and the find's outcome, for showing and for tests.
    QString valuesText() const;
    QString searchText() const;
    bool isSearching() const;

    // What the controls do, for the keys and the tests alike.
    bool goTo(const QString &offset);
    void findNext() { find(true); }
    void findPrevious() { find(false); }
    void stopSearch();

signals:
    void readFailed(const QString &message);

private:
    void find(bool forward);
    void showValues();
    void setSearchText(const QString &text);
    void updateButtons();

    std::shared_ptr<ByteSource> m_source;
    std::optional<std::int64_t> m_lastFound; // where the last find selected a match
    HexView *m_view;
    QLineEdit *m_goTo;
    QLineEdit *m_pattern;
    QComboBox *m_patternKind;
    QPushButton *m_next;
    QPushButton *m_previous;
    QPushButton *m_stop;
    StatusLabel *m_values;
    StatusLabel *m_searchStatus;
    BackgroundJob *m_search;
};

} // namespace quarn
