// What assistive technology finds in the window: every control a user can
// reach has a role and a name, and the items of a menu keep their menu
// however often it is shown. Read through QAccessible, as a screen reader
// reads it over the accessibility bus.

#include "archive/openarchive.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Drives a shown main window over a small archive and reads it back through QAccessible, as
// assistive technology would. The fixture writes the archive to a temporary folder, opens it
// through the dialog and gathers the controls. The tests then walk the window's control tree, read
// the status line after a rip, and open each context menu twice. They all count on the row order
// of the archive built in SetUp.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A palette of zeros will do, since no test here looks at the texture's colours.
        std::array<std::uint32_t, 256> palette{};
        // In the textures directory the texture is row 0 and the sound row 1. The tests select by
        // these numbers, so a new file belongs after them.
        const DirLayout layout{
            "",
            {{"readme", "", "hello"}},
            {DirLayout{"textures", {{"sky", "DTX", rezwriter::makeDtx(1, 1, palette, "\x01")}, {"door", "WAV", "w"}}, {}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        ASSERT_NE(window->archives(), nullptr);
    }

    const DirectoryNode *textures() const { return window->archives()->tree().root().child(0); }

    // Declared before the window, so destroyed after it: members go in reverse order.
    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(AccessibilityTest, EveryReachableControlHasARoleAndAName)
{
    // The tree is expanded and a directory listed before the walk, so that it covers a window with
    // content.
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    ASSERT_TRUE(listDirectory(*window, textures()));
    selectRow(*window, 0);

    QStringList objects;
    for (const AccessibleControl &control : reachableControls(window.get())) {
        EXPECT_NE(control.role, QAccessible::NoRole) << control.path.toStdString();
        EXPECT_FALSE(control.name.isEmpty()) << control.path.toStdString() << ", role " << control.role;
        EXPECT_TRUE(control.parentLeadsBack) << control.path.toStdString();
        // An accessible item need not have a QObject behind it. Such an item is still checked
        // above and only adds no object name.
        if (control.object)
            objects << control.object->objectName();
    }
    // Without these names, a walk that found nothing would pass the loop above.
    for (const char *name : {"OpenButton", "RipButton", "ExpandButton", "ChunkTree", "ListView", "StatusText"})
        EXPECT_TRUE(objects.contains(QLatin1String(name))) << name;

    // The buttons show icons alone; their names say what they do.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c.openButton)->text(QAccessible::Name), "Open");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c.ripButton)->text(QAccessible::Name), "Rip It!");
}

TEST_F(AccessibilityTest, StatusLineIsReadWholeWhileItShowsElided)
{
    auto *status = window->findChild<QWidget *>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    // Fetched once and kept: its text is asked for again after the rip and must then give the new
    // status.
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::StaticText);
    EXPECT_EQ(line->text(QAccessible::Name), "Wendrik's Quarn Ripper. Ripping into `99 !!!");

    // A rip names its target; the line is too narrow to show it all.
    ASSERT_TRUE(listDirectory(*window, textures()));
    selectRow(*window, 1);
    window->resize(300, 300);
    // A resize may take effect later, so the rip waits until the line really is narrow.
    ASSERT_TRUE(waitFor([&] { return window->width() == 300; }));
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ASSERT_TRUE(ripEnded(*window));
    const QString spoken = line->text(QAccessible::Name);
    // The whole path is expected, though 300 pixels cannot show it. The next check ties it to the
    // window's own status text.
    EXPECT_EQ(spoken.toStdString(), "Exporting to " + dir.file("textures/door.WAV"));
    EXPECT_EQ(spoken, window->statusText());
}

TEST_F(AccessibilityTest, MenuItemsKeepTheirMenuWhenItIsShownAgain)
{
    ASSERT_TRUE(listDirectory(*window, textures()));
    selectRow(*window, 0);
    // The outer row is the archive, and its first child is the textures directory.
    const QModelIndex texturesRow = c.tree->model()->index(0, 0, c.tree->model()->index(0, 0));
    const struct {
        const char *menu;
        std::function<void()> show;
        QStringList items;
    } menus[] = {
        {"TreeMenu",
         [&] { rightClick(c.tree, texturesRow); },
         {"Rip Directory", "Rip Directory To...", "Rip Whole Archive", "Rip Whole Archive To...", "Find in Archive...",
          "Find in This Directory...", "Compare With...", "Add Archive...", "Remove Archive", "Reload", "Keys and Commands"}},
        {"ListMenu",
         [&] { rightClick(c.list, c.listModel->index(0, 0)); },
         {"Rip It!", "Save Picture as PNG...", "Inspect"}},
        {"PreviewMenu",
         [&] {
             const QPoint at = c.preview->rect().center();
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.preview->mapToGlobal(at));
             QApplication::sendEvent(c.preview, &event);
         },
         {"Save Picture as PNG..."}},
    };
    // The preview has to be visible before the PreviewMenu case sends its event there. It is
    // opened once, ahead of all three menus.
    ASSERT_TRUE(previewRow(*window, 0));
    ASSERT_TRUE(c.preview->isVisible());
    for (const auto &m : menus) {
        // A screen reader reads the menu each time it shows.
        for (int showing = 1; showing <= 2; ++showing) {
            // Fresh for each showing: if no menu appears, the name stays empty and the check
            // fails, instead of passing on the last one.
            QString shownName;
            std::vector<AccessibleControl> read;
            // Set up before the menu is asked for, because the result is checked as soon as show()
            // returns.
            answerNextPopupMenu([&](QMenu *menu) {
                shownName = menu->objectName();
                read = reachableControls(menu);
                menu->close();
            });
            m.show();
            ASSERT_EQ(shownName, m.menu) << m.menu << ", showing " << showing;
            // The first control read is the menu itself, hence one more than its items: 4 for the
            // ListMenu's 3. Stopping here also keeps the index below in range.
            ASSERT_EQ(read.size(), std::size_t(m.items.size() + 1)) << m.menu << ", showing " << showing;
            for (int i = 0; i < m.items.size(); ++i) {
                const AccessibleControl &item = read[std::size_t(i) + 1];
                const std::string where = std::string(m.menu) + ", showing " + std::to_string(showing) + ", item "
                                          + std::to_string(i);
                EXPECT_EQ(item.role, QAccessible::MenuItem) << where;
                EXPECT_EQ(item.name, m.items[i]) << where;
                EXPECT_TRUE(item.parentLeadsBack) << where;
            }
        }
    }
}
