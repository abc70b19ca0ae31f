#pragma once

#include <QWidget>

class QLabel;

namespace quarn {

class SoundPane;
struct ByteDiff;
struct InspectedEntry;

// Two versions of a sound side by side, each with its waveform, its own
// play and seek, and a line saying how much of their bytes differ.
class SoundCompare : public QWidget {
    Q_OBJECT

public:
    explicit SoundCompare(QWidget *parent = nullptr);

    void show(const InspectedEntry &before, const InspectedEntry &after, const ByteDiff &bytes);
    void clear();

    SoundPane *before() const { return m_before; }
    SoundPane *after() const { return m_after; }
    QString summary() const;

private:
    SoundPane *m_before;
    SoundPane *m_after;
    QLabel *m_summary;
};

} // namespace quarn
