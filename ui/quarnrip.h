#pragma once

#include "archive/directorytree.h"
#include "archive/rezreader.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <string>

class QCheckBox;
class QFileDialog;
class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace quarn {

class DirectoryModel;
class FileListModel;
class TInfoWin;

// The main window: tool bar, directory tree, file list, status line.
class TRipperUI : public QMainWindow, private MessageSink {
    Q_OBJECT

public:
    explicit TRipperUI(QWidget *parent = nullptr);
    ~TRipperUI() override;

    // Controls, in the order the window declares them.
    QFileDialog *OpenDialog1;
    QToolBar *ToolBar1;
    QList<QIcon> ImageList1;
    QToolButton *OpenButton;
    QWidget *ToolButton2;
    QAction *ToolButton3;
    QToolButton *RipButton;
    QStatusBar *StatusBar1;
    QTreeView *ChunkTree;
    QList<QIcon> ImageList2;
    QTreeView *ListView;
    QSplitter *Splitter1;
    QAction *ToolButton5;
    QToolButton *ExpandButton;
    QTimer *Timer1;
    QTimer *Timer2;
    TInfoWin *InfoWin = nullptr;

    // The path of the archive last opened successfully; empty until then.
    const std::string &ArchivePath() const { return m_archivePath; }
    const DirectoryTree &tree() const { return m_tree; }
    QString statusText() const;
    QCheckBox *readOnlyBox() const { return m_readOnlyBox; }

    // Handlers.
    void OpenButtonClick();
    void ChunkTreeChange();
    void ExpandButtonClick();
    void RipButtonClick();
    void Timer1Timer();
    void ListViewChange();
    void Timer2Timer();
    void ListViewExit();
    void FormCreate();
    void ListViewKeyUp(int key, Qt::KeyboardModifiers shift);

    // What the open command does once the dialog has given a path.
    void openArchive(const QString &path);

    // Rebuilds the file list for `node`, or empties it.
    void FillFileList(DirectoryNode *node);
    // A copy of the entry behind the list's selected row, looked up in the
    // entry list of the tree's selected node.
    EntryRecord SelectedEntry() const;

    DirectoryNode *selectedNode() const;
    int selectedRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showError(const std::string &text) override;
    void createControls();
    void createLayout();
    void setStatusText(const QString &text);

    DirectoryTree m_tree;
    std::string m_archivePath;
    DirectoryModel *m_treeModel;
    FileListModel *m_listModel;
    QLabel *m_statusLabel;
    QCheckBox *m_readOnlyBox;
};

// The main window of the running program.
extern TRipperUI *RipperUI;

} // namespace quarn
