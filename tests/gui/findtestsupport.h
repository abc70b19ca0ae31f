#pragma once

// What the Find window's tests share: the archive most of them search, and
// the window opened on it.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "find/pathpattern.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/findresultsmodel.h"
#include "ui/findselection.h"
#include "ui/findwindow.h"
#include "ui/findworker.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"
#include "ui/settings.h"
#include "ui/thumbnailcache.h"
#include "ui/thumbnaildelegate.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTableView>
#include <QTreeView>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quarn::test {

// A texture of `width` x `height`, its left half red and its right blue.
inline std::string halves(int width, int height)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[2] = 0x0000FF;
    std::string indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices += x < width / 2 ? '\x01' : '\x02';
    return rezwriter::makeDtx(width, height, palette, indices);
}

// The archive of most tests: 8 files (and an entry that is none) in four
// directories, one of them of 1.2 MB.
inline rezwriter::DirLayout sample()
{
    using rezwriter::DirLayout;
    DirLayout walls{"walls",
                    {{"brick01", "DTX", halves(200, 100)},
                     {"Brick02", "PCX", "pcx bytes"},
                     {"WALLPAPER", "txt", std::string(1'200'000, 'w')}},
                    {}};
    DirLayout sky{"sky", {{"dusk", "DTX", halves(4, 2)}}, {}};
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"wallhit", "WAV", "hit bytes"}}, {}};
    DirLayout other{"other", {{"door", "WAV", "another door"}}, {}};
    return DirLayout{"", {{"readme", "", "read me"}, {"odd", "", "", 7}}, {DirLayout{"textures", {}, {walls, sky}}, sounds, other}};
}

class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = open(sample(), "quarn.rez");
        tree = archive->sharedTree();
        window = std::make_unique<FindWindow>();
        window->setArchives(stackOf(archive));
        window->findIn(nullptr);
        ASSERT_TRUE(showActive(window.get()));
        query = window->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        rows = window->findChild<QTableView *>(QStringLiteral("FindResults"));
        grid = window->findChild<QListView *>(QStringLiteral("FindThumbnails"));
        model = qobject_cast<FindResultsModel *>(rows->model());
        ASSERT_TRUE(query && rows && grid && model);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
        ASSERT_EQ(model->rowCount(), 8);
    }

    std::shared_ptr<const OpenArchive> open(const rezwriter::DirLayout &layout, const std::string &name)
    {
        const std::string path = dir.write(name, rezwriter::buildArchive(layout));
        return openAndDump(path).archive;
    }

    // The rows' paths, one a line, as the Folder and Name columns show them.
    std::string shown() const
    {
        std::string text;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString folder = model->index(row, FindResultsModel::FolderColumn).data().toString();
            const QString name = model->index(row, FindResultsModel::NameColumn).data().toString();
            text += (folder == "/" ? name : folder + '/' + name).toStdString() + '\n';
        }
        return text;
    }

    // Types `text` into the query over what is there, and waits until the
    // results for it are shown.
    bool find(const QString &text)
    {
        query->setFocus();
        query->selectAll();
        if (text.isEmpty())
            QTest::keyClick(query, Qt::Key_Delete);
        else
            QTest::keyClicks(query, text);
        return waitFor([&] { return !window->isFinding(); });
    }

    // Types `text` into Containing: over what is there, Match Case and Hex
    // set first, and waits until the files that hold it are all shown.
    bool findContaining(const QString &text, bool matchCase = false, bool hex = false)
    {
        window->findChild<QCheckBox *>(QStringLiteral("FindMatchCase"))->setChecked(matchCase);
        window->findChild<QCheckBox *>(QStringLiteral("FindHex"))->setChecked(hex);
        auto *containing = window->findChild<QLineEdit *>(QStringLiteral("FindContaining"));
        containing->setFocus();
        containing->selectAll();
        if (text.isEmpty())
            QTest::keyClick(containing, Qt::Key_Delete);
        else
            QTest::keyClicks(containing, text);
        return waitFor([&] { return !window->isFinding(); });
    }

    // The rows of a content find, one a line: path, matches, first at.
    std::string matchesShown() const
    {
        std::string text;
        std::istringstream paths(shown());
        std::string path;
        for (int row = 0; std::getline(paths, path); ++row)
            text += path + ' ' + model->index(row, model->matchesColumn()).data().toString().toStdString() + ' '
                    + model->index(row, model->firstMatchColumn()).data().toString().toStdString() + '\n';
        return text;
    }

    void click(int row, Qt::KeyboardModifiers modifiers = {}, QAbstractItemView *view = nullptr)
    {
        view = view ? view : rows;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(model->index(row, 0)).center());
    }

    TempDir dir;
    std::shared_ptr<const OpenArchive> archive;
    std::shared_ptr<const DirectoryTree> tree;
    std::unique_ptr<FindWindow> window;
    QLineEdit *query = nullptr;
    QTableView *rows = nullptr;
    QListView *grid = nullptr;
    FindResultsModel *model = nullptr;
};


} // namespace quarn::test
