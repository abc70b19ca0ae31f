/*
 * Runs exportEntry() on a second thread: start() launches it, whatever it throws is kept in
 * m_failure, and done() hands that over after the thread has finished.
 */
#include "ui/entryripper.h"

#include "archive/openarchive.h"

#include <QThread>

#include <utility>

namespace quarn {

EntryRipper::EntryRipper(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, ExportTarget target,
                         QObject *parent)
    : QObject(parent)
    , m_archive(std::move(archive))
    , m_entry(entry)
    , m_target(std::move(target))
{
}

EntryRipper::~EntryRipper()
{
    if (m_thread) {
        // Disconnected before the wait, so that the finish brought about here emits no done() from
        // an object being destroyed.
        m_thread->disconnect(this);
        stop();
        m_thread->wait();
        delete m_thread;
    }
}

void EntryRipper::start()
{
    m_thread = QThread::create([this] {
        try {
            exportEntry(m_entry, *m_archive, m_target, &m_stop);
        } catch (...) {
            m_failure = std::current_exception();
        }
    });
    // Told on the window's thread, once the copy is over.
    connect(m_thread, &QThread::finished, this, [this] { emit done(m_failure); });
    m_thread->start();
}

} // namespace quarn
