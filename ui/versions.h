#pragma once

#include <QObject>

#include <memory>

class QAction;
class QWidget;

namespace quarn {

class ArchiveBrowser;
class ArchiveStack;
class FindWindow;
class VersionsWindow;
struct VersionedPath;

// Versions... in the file list's menu and in the Find window's (a shadowed
// version's row too): the Versions window, made on first use, lists every
// version of the file's path in the stack. Only where a file replaces
// another or is replaced.
class Versions : public QObject {
    Q_OBJECT

public:
    Versions(ArchiveBrowser *browser, QWidget *window);
    ~Versions() override;

    // Versions..., for the list's menu.
    QAction *listAction() const { return m_listAction; }
    // Answers `find`'s Versions... from now on.
    void watch(FindWindow *find);
    // The window, or null before the first Versions...
    VersionsWindow *window() const { return m_window.get(); }

private:
    void show(const std::shared_ptr<const ArchiveStack> &archives, const VersionedPath &path);
    void updateAction();

    ArchiveBrowser *m_browser;
    QAction *m_listAction;
    std::unique_ptr<VersionsWindow> m_window;
};

} // namespace quarn
