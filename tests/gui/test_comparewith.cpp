// Compare With...: an older archive against the one on show, in the Find
// window, checked against rez diff of the same two archives.

#include "tests/gui/findtestsupport.h"

#include "ui/archivecomparer.h"
#include "ui/comparewindow.h"
#include "ui/filechooser.h"
#include "ui/findcompare.h"
#include "ui/picturecompare.h"

#include <QFileDialog>
#include <QLabel>

#include <regex>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// A 4 x 2 texture: its left half red, its right half `right`.
std::string twoColours(std::uint32_t right)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[2] = right;
    return rezwriter::makeDtx(4, 2, palette, std::string("\x01\x01\x02\x02\x01\x01\x02\x02", 8));
}

// The older archive: what the newer one was made from.
DirLayout older()
{
    DirLayout sky{"sky", {{"dusk", "DTX", twoColours(0x0000FF)}}, {}};
    DirLayout walls{"Walls", {{"BRICK01", "DTX", halves(8, 4)}, {"\xC4rger", "TXT", "umlaut"}}, {}};
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"gone", "WAV", "gone bytes"}}, {}};
    return DirLayout{"", {{"readme", "TXT", "read me"}}, {DirLayout{"textures", {}, {sky, walls}}, sounds}};
}

// The newer archive: a texture repainted, a text of the same size changed,
// a sound gone and two files new; the walls' paths differ in case alone
// (Windows-1252 pairs \xC4 with \xE4), which the game takes for the same.
DirLayout newer()
{
    DirLayout sky{"sky", {{"dusk", "DTX", twoColours(0x00FF00)}}, {}};
    DirLayout walls{"walls", {{"brick01", "DTX", halves(8, 4)}, {"\xE4rger", "TXT", "umlaut"}}, {}};
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"bell", "WAV", "new bell"}}, {}};
    return DirLayout{"", {{"readme", "TXT", "read it"}, {"notes", "TXT", "new notes"}},
                     {DirLayout{"textures", {}, {sky, walls}}, sounds}};
}

// rez diff's letter for a change, as the Change column names it.
char letterOf(const QString &change)
{
    return change == "Added" ? 'A' : change == "Modified" ? 'M' : change == "Deleted" ? 'D' : change == "Same" ? '=' : '?';
}

class CompareWithTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldPath = dir.write("old.rez", rezwriter::buildArchive(older()));
        newPath = dir.write("new.rez", rezwriter::buildArchive(newer()));
        archive = openAndDump(newPath).archive;
        window = std::make_unique<FindWindow>();
        window->setArchives(stackOf(archive));
        window->compareWith(QString::fromStdString(oldPath));
        ASSERT_TRUE(showActive(window.get()));
        query = window->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        rows = window->findChild<QTableView *>(QStringLiteral("FindResults"));
        model = qobject_cast<FindResultsModel *>(rows->model());
        showSame = window->findChild<QAction *>(QStringLiteral("ShowSameAction"));
        ASSERT_TRUE(query && rows && model && showSame);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
        ASSERT_TRUE(model->comparison()) << window->statusText().toStdString();
    }

    // The rows as rez diff prints them: "M textures/sky/dusk.DTX", one a line.
    std::string shown() const
    {
        std::string text;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString folder = model->index(row, FindResultsModel::FolderColumn).data().toString();
            const QString name = model->index(row, FindResultsModel::NameColumn).data().toString();
            text += letterOf(model->index(row, model->changeColumn()).data().toString());
            text += ' ' + (folder == "/" ? name : folder + '/' + name).toStdString() + '\n';
        }
        return text;
    }

    void find(const QString &text)
    {
        query->setText(text);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
    }

    int rowOf(const QString &name) const
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, FindResultsModel::NameColumn).data().toString() == name)
                return row;
        return -1;
    }

    void select(int row)
    {
        rows->setCurrentIndex(model->index(row, 0));
        rows->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_TRUE(waitFor([&] { return window->statusText().contains("selected"); }));
    }

    TempDir dir;
    std::string oldPath;
    std::string newPath;
    std::shared_ptr<const OpenArchive> archive;
    std::unique_ptr<FindWindow> window;
    QLineEdit *query = nullptr;
    QTableView *rows = nullptr;
    FindResultsModel *model = nullptr;
    QAction *showSame = nullptr;
};

} // namespace

TEST_F(CompareWithTest, ListsWhatRezDiffFindsInItsOrder)
{
    showSame->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 8; }));
    // rez diff -s --json: one object a line, its path in UTF-8.
    const ToolRun diff = runTool(dir, std::string(REZ_PATH) + " diff -s --json old.rez new.rez");
    ASSERT_EQ(diff.status, 1) << diff.err;
    const std::regex line(R"re(\{"path": "(.*)", "change": "(\w+)",)re");
    std::string expected;
    std::istringstream lines(diff.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, line)) << text;
        const std::string change = found[2];
        expected += (change == "added" ? 'A' : change == "modified" ? 'M' : change == "deleted" ? 'D' : '=');
        expected += ' ' + found[1].str() + '\n';
    }
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(shown(), "M readme.TXT\n"
                       "A notes.TXT\n"
                       "M textures/sky/dusk.DTX\n"
                       "= textures/walls/brick01.DTX\n"
                       "= textures/walls/\xC3\xA4rger.TXT\n"
                       "= sounds/door.WAV\n"
                       "A sounds/bell.WAV\n"
                       "D sounds/gone.WAV\n");
    EXPECT_EQ(window->statusText().toStdString(), "8 of 8 paths; 2 added, 2 modified, 1 deleted, 3 same");
}
