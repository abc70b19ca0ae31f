#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quarn {

class BackgroundJob;
class HexCompare;
class PictureCompare;
class SoundCompare;
class StatusLabel;
class TextCompare;
struct VersionComparison;

// Two versions of a file side by side: two textures as pictures, two texts
// line against line, anything else as hex with the differing ranges listed
// (see compareVersions()). It compares on a thread of its own; Next
// Difference (F7) goes to the next change in both sides.
class CompareWindow : public QWidget {
    Q_OBJECT

public:
    // One side: the archive that holds the version, the version and what
    // names it ("base.rez").
    struct Side {
        ArchivePtr archive;
        EntryRecord entry;
        QString name;
    };

    explicit CompareWindow(QWidget *parent = nullptr);
    ~CompareWindow() override;

    // Compares `before` with `after`, of the file `path` names.
    void compare(const QString &path, const Side &before, const Side &after);
    bool isComparing() const;
    // What the comparison says beside its view: a fallback's reason, a failure.
    QString noticeText() const;

    PictureCompare *pictures() const { return m_pictures; }
    TextCompare *texts() const { return m_texts; }
    HexCompare *bytes() const { return m_bytes; }
    SoundCompare *sounds() const { return m_sounds; }
    QWidget *shownPage() const;

private:
    void showComparison(const VersionComparison &comparison);
    void nextDifference();
    void setNotice(const QString &text);

    QLabel *m_beforeName;
    QLabel *m_afterName;
    StatusLabel *m_notice;
    QPushButton *m_next;
    QStackedWidget *m_pages;
    PictureCompare *m_pictures;
    TextCompare *m_texts;
    HexCompare *m_bytes;
    SoundCompare *m_sounds;
    BackgroundJob *m_job;
    QString m_path;
    Side m_before;
    Side m_after;
};

} // namespace quarn
