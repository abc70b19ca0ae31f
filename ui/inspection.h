#pragma once

#include "archive/entryref.h"
#include "ui/inspectedentry.h"

#include <QObject>

#include <memory>

class QAction;
class QWidget;

namespace quarn {

class ArchiveBrowser;
class ArchiveStack;
class FindWindow;
class InspectorWindow;
class Settings;

// Inspect (Ctrl+I) in the file list and in the Find window: the Inspector
// window, made on first use, shows the entry of the row selected there and
// follows that list's selection while it is open, until Inspect is asked
// for in the other.
class Inspection : public QObject {
    Q_OBJECT

public:
    Inspection(ArchiveBrowser *browser, QWidget *window);
    ~Inspection() override;

    // Inspect, for the list's menu; its key works where the list has the focus.
    QAction *listAction() const { return m_listAction; }
    // Follows `find`'s Inspect and selection from now on.
    void watch(FindWindow *find);
    // The window, or null before the first Inspect.
    InspectorWindow *window() const { return m_window.get(); }
    void saveSettings(Settings &settings) const;

    // The entry at `ref` of `archives` as the Inspector shows it.
    static InspectedEntry inspected(const ArchiveStack &archives, const EntryRef &ref);

private:
    enum class Source { None, List, Find };
    void inspect(Source source);
    void follow(Source source);
    InspectedEntry current(Source source) const;
    // Shows `entry` of `source`: in the Find window with a content query
    // on, at its first match.
    void show(Source source, const InspectedEntry &entry);
    void updateAction();

    ArchiveBrowser *m_browser;
    FindWindow *m_find = nullptr;
    QAction *m_listAction;
    Source m_source = Source::None;
    std::unique_ptr<InspectorWindow> m_window;
};

} // namespace quarn
