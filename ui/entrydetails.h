#pragma once

#include <QWidget>

#include <string_view>

class QFormLayout;

namespace quarn {

class BackgroundJob;
class EntryBytes;
struct InspectedEntry;

// What the Inspector always shows of an entry: its path, archive (of a
// stack), kind, type tag, position and size; a texture's width, height and
// the colours its pixels use (counted on a thread of its own, from its
// rows); a sound's format, channels, rate, bits and duration.
class EntryDetails : public QWidget {
    Q_OBJECT

public:
    explicit EntryDetails(QWidget *parent = nullptr);

    // `bytes` are the entry's as the archive holds them, `head` their first.
    void showEntry(const InspectedEntry &entry, const EntryBytes &bytes, std::string_view head);
    void clear();
    // The value shown for `field` ("Size", "Colours used"), or empty.
    QString value(const QString &field) const;
    bool isCounting() const;

private:
    void addRow(const QString &field, const QString &value);
    void setValue(const QString &field, const QString &value);
    void addTexture(const InspectedEntry &entry);
    void addSound(const InspectedEntry &entry);

    QFormLayout *m_form;
    BackgroundJob *m_count;
};

} // namespace quarn
