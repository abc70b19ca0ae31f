/*
 * Shows two versions of one file next to each other. compare() keeps both sides, empties the pages
 * and hands the work to a background job; the function that job returns leads to showComparison(),
 * which fills the page that suits the result and brings it to the front. The page in front then
 * decides what Next Difference steps through. One notice line carries the progress text, the
 * comparison's own note and failures.
 */
#include "ui/comparewindow.h"

#include "compare/versioncomparison.h"
#include "inspect/entrybytes.h"
#include "platform/ioerror.h"
#include "ui/application.h"
#include "ui/backgroundjob.h"
#include "ui/icons.h"
#include "ui/inspectedentry.h"
#include "ui/hexcompare.h"
#include "ui/picturecompare.h"
#include "ui/soundcompare.h"
#include "ui/statuslabel.h"
#include "ui/textcompare.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quarn {

CompareWindow::CompareWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_beforeName(new QLabel(this))
    , m_afterName(new QLabel(this))
    , m_notice(new StatusLabel(QString(), this))
    , m_next(new QPushButton(QStringLiteral("Next Difference"), this))
    , m_pages(new QStackedWidget(this))
    , m_pictures(new PictureCompare(this))
    , m_texts(new TextCompare(this))
    , m_bytes(new HexCompare(this))
    , m_sounds(new SoundCompare(this))
    , m_job(new BackgroundJob(this))
{
    setObjectName(QStringLiteral("CompareWindow"));
    setWindowTitle(QStringLiteral("Compare"));
    setWindowIcon(applicationIcon());
    // Qt quits when the last window with this attribute closes. Without it, a compare window left
    // open does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_beforeName->setObjectName(QStringLiteral("BeforeName"));
    // QLabel would otherwise guess whether a name is rich text; a name holding markup characters
    // has to show as it is.
    m_beforeName->setTextFormat(Qt::PlainText);
    m_afterName->setObjectName(QStringLiteral("AfterName"));
    m_afterName->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("CompareNotice"));
    m_next->setObjectName(QStringLiteral("NextDifferenceButton"));
    m_next->setToolTip(QStringLiteral("Next Difference (F7)"));
    auto *nextAction = new QAction(QStringLiteral("Next Difference"), this);
    nextAction->setShortcut(QKeySequence(Qt::Key_F7));
    nextAction->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; with the window as that widget,
    // F7 works wherever the focus is inside it.
    addAction(nextAction);
    m_pages->addWidget(m_pictures);
    m_pages->addWidget(m_texts);
    m_pages->addWidget(m_bytes);
    m_pages->addWidget(m_sounds);

    auto *names = new QHBoxLayout;
    names->addWidget(m_beforeName, 1);
    names->addWidget(m_afterName, 1);
    names->addWidget(m_next);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(names);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_notice);
    resize(900, 560);

    connect(m_next, &QPushButton::clicked, this, &CompareWindow::nextDifference);
    connect(nextAction, &QAction::triggered, this, &CompareWindow::nextDifference);
    // A failure takes the place of "Comparing..." in the notice, and the button stays disabled
    // because showComparison() is not reached.
    connect(m_job, &BackgroundJob::failed, this, &CompareWindow::setNotice);
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::compare(const QString &path, const Side &before, const Side &after)
{
    // showComparison() needs the sides again: the sound and hex pages are given archive and entry,
    // not content from the comparison.
    m_before = before;
    m_after = after;
    m_path = path;
    setWindowTitle(path + QStringLiteral(" - Compare"));
    m_beforeName->setText(QStringLiteral("Old: ") + before.name);
    m_afterName->setText(QStringLiteral("New: ") + after.name);
    setNotice(QStringLiteral("Comparing..."));
    m_next->setEnabled(false);
    // Emptied at once, so that the previous pair is not on show under the new names while the job
    // runs.
    m_pictures->clear();
    m_texts->clear();
    m_bytes->clear();
    m_sounds->clear();
    // The sides are captured by value, because a later compare() overwrites m_before and m_after
    // while this may still be reading. The outer function must not touch widgets; what it returns
    // does, and belongs in the window's thread.
    m_job->run([this, before, after](const std::atomic<bool> &stop) -> std::function<void()> {
        auto comparison = compareVersions(before.archive, before.entry, after.archive, after.entry, &stop);
        if (!comparison)
            return {};
        // std::function needs something copyable. Sharing the result keeps such copies cheap and
        // the comparison alive until it has been shown.
        auto shared = std::make_shared<const VersionComparison>(std::move(*comparison));
        return [this, shared] { runCommand([&] { showComparison(*shared); }); };
    });
}

bool CompareWindow::isComparing() const
{
    return m_job->isRunning();
}

QString CompareWindow::noticeText() const
{
    return m_notice->text();
}

QWidget *CompareWindow::shownPage() const
{
    return m_pages->currentWidget();
}

void CompareWindow::showComparison(const VersionComparison &comparison)
{
    using Kind = VersionComparison::Kind;
    // Set before the switch, so that a FileChanged message from the hex page can replace the note.
    setNotice(QString::fromStdString(comparison.note));
    switch (comparison.kind) {
    case Kind::Pictures:
        m_pictures->show(comparison.beforePicture, comparison.afterPicture, comparison.pictures);
        m_pages->setCurrentWidget(m_pictures);
        break;
    case Kind::Texts:
        m_texts->show(comparison.beforeText, comparison.afterText, comparison.lines);
        m_pages->setCurrentWidget(m_texts);
        break;
    case Kind::Sounds:
        m_sounds->show(InspectedEntry{m_before.archive, m_before.entry, m_path, m_before.name},
                       InspectedEntry{m_after.archive, m_after.entry, m_path, m_after.name}, comparison.bytes);
        m_pages->setCurrentWidget(m_sounds);
        break;
    case Kind::Bytes:
        try {
            // Each side reads through a reader of its own, as the Inspector's hex view does.
            m_bytes->show(std::make_shared<EntryBytes>(m_before.archive, m_before.entry),
                          std::make_shared<EntryBytes>(m_after.archive, m_after.entry), comparison.bytes);
        } catch (const IoError &error) {
            // Only an archive changed since the comparison is told in the notice, with the hex
            // page still brought to the front. Other errors go on to the caller.
            if (error.code() != FileChanged)
                throw;
            setNotice(QString::fromStdString(error.what()));
        }
        m_pages->setCurrentWidget(m_bytes);
        break;
    }
    // The same two kinds that nextDifference() handles; a new page with differences to step
    // through has to be added in both places.
    m_next->setEnabled(comparison.kind == Kind::Texts || comparison.kind == Kind::Bytes);
}

void CompareWindow::setNotice(const QString &text)
{
    m_notice->setText(text);
    // The accessible name follows the text so that a screen reader reads the message; an empty
    // notice gets a fixed name rather than none.
    m_notice->setAccessibleName(text.isEmpty() ? QStringLiteral("Notice") : text);
}

void CompareWindow::nextDifference()
{
    // Disabling the button does not disable the F7 action, so this can be called with any page in
    // front. Pictures and sounds have no next difference and ignore it.
    if (m_pages->currentWidget() == m_texts)
        m_texts->nextDifference();
    else if (m_pages->currentWidget() == m_bytes)
        m_bytes->nextDifference();
}

} // namespace quarn
