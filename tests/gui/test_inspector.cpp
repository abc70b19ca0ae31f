// The Inspector window, opened from the file list and the Find window: the
// view each entry's bytes call for, View As, hex go-to and find, the text
// of a Windows-1252 text, and what it remembers.

#include "tests/gui/findtestsupport.h"
#include "tools/wavbuilder.h"
#include "ui/entrydetails.h"
#include "ui/hexpane.h"
#include "ui/hexview.h"
#include "ui/inspectorwindow.h"
#include "ui/picturepane.h"
#include "ui/soundpane.h"
#include "ui/textpane.h"
#include "ui/textview.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;

namespace {

// Windows-1252: é è û, the euro sign, and lines ending CR LF, LF and CR.
const std::string Readme = "Caf\xE9 cr\xE8me br\xFBl\xE9\x65\r\nPrice: 5 \x80\nlast\rline";

// Bytes that can be worked out from their offset: i * 7 modulo 251, which repeats every 251 bytes.
// Neighbours in the pattern are always 7 apart modulo 251, and DE to AD is not, so the marker is
// found at 1000 and 3000 and nowhere else. Each replacement swaps four bytes for four, which keeps
// the size at 4,096.
std::string blob()
{
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    // Read as little-endian numbers, these four bytes are -2 in 16 and in 32 bits, which the go-to
    // test expects in the values line.
    bytes.replace(0x20, 4, "\xFE\xFF\xFF\xFF");
    bytes.replace(1000, 4, "\xDE\xAD\xBE\xEF");
    bytes.replace(3000, 4, "\xDE\xAD\xBE\xEF");
    return bytes;
}

// The order of the files is the order of the list's rows, which the tests use by number: 0 readme,
// 1 sky, 2 blob, 3 beep. The beep has 2,205 samples at 22,050 a second, so it lasts 0.100 s.
DirLayout layout()
{
    // All 256 colours are equal, so the `3 of 256` expected for the sky counts the palette indices
    // its pixels use (1, 2 and 3), not distinct colours.
    std::array<std::uint32_t, 256> palette{};
    DirLayout docs{"docs",
                   {
                       FileLayout{"readme", "TXT", Readme},
                       FileLayout{"sky", "dtx", rezwriter::makeDtx(4, 2, palette, "\x01\x02\x01\x03\x01\x01\x01\x01")},
                       FileLayout{"blob", "BIN", blob()},
                       FileLayout{"beep", "WAV", wavbuilder::pcm16Sound(1, 22050, std::vector<std::int16_t>(2205, 100))},
                   },
                   {}};
    return DirLayout{"", {}, {docs}};
}

class InspectorTest : public ::testing::Test {
protected:
    // Opens the archive through the dialog and lists `docs`, so that each test starts with its
    // four files in the list. The window is activated a second time because the dialog had the
    // activation in between.
    void SetUp() override
    {
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout()));
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        // Fatal, as docs() below goes through this pointer without a check.
        ASSERT_NE(window->archives(), nullptr);
        ASSERT_TRUE(showActive(window.get()));
        ASSERT_TRUE(listDirectory(*window, docs()));
    }

    // Looked up on each call, because the node belongs to the archive now open; a pointer kept
    // from before a reopening would be stale.
    const DirectoryNode *docs() const { return window->archives()->tree().root().child(0); }

    // Selects `row` of the list and asks for Inspect with Ctrl+I there.
    InspectorWindow *inspectRow(int row)
    {
        selectRow(*window, row);
        // A shortcut reaches only the active window: a menu just closed, a
        // loaded machine may not have given the window back its activation.
        if (!showActive(window.get()))
            return nullptr;
        c.list->setFocus();
        if (!waitFor([&] { return c.list->hasFocus(); }))
            return nullptr;
        QTest::keyClick(c.list, Qt::Key_I, Qt::ControlModifier);
        auto *inspector = inspectorWindow();
        return inspector && waitFor([&] { return inspector->isVisible(); }) ? inspector : nullptr;
    }

    // Searches the top-level widgets by object name, without going through the main window. So it
    // can also tell, by null, that no Inspector is left.
    static InspectorWindow *inspectorWindow()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("InspectorWindow"))
                return qobject_cast<InspectorWindow *>(top);
        return nullptr;
    }

    // Acts as a user picking from the combo. QComboBox sends `activated` for a user's choice but
    // not for setCurrentIndex(), so the signal is sent by hand. The text has to match an item: for
    // an unknown one findText() gives -1, and the combo ends up with no choice.
    static void viewAs(InspectorWindow *inspector, const char *choice)
    {
        auto *combo = inspector->findChild<QComboBox *>(QStringLiteral("ViewAs"));
        combo->setCurrentIndex(combo->findText(QLatin1String(choice)));
        emit combo->activated(combo->currentIndex());
    }

    // Declared before the window, and so destroyed after it: the window is gone before the
    // directory holding its archive.
    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(InspectorTest, InspectFromTheListFollowsItsSelection)
{
    ShownMenu shown;
    selectRow(*window, 2);
    // Prepared before the right click, so that it is there to record the menu and close it.
    answerNextMenu(QString(), shown);
    rightClick(c.list, c.listModel->index(2, 0));
    EXPECT_TRUE(shown.enabled.contains("InspectAction"));

    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->details()->value("Path"), "docs/blob.BIN");
    EXPECT_EQ(inspector->details()->value("Size"), "4,096 bytes");
    // The blob is neither text, picture nor sound, which leaves Hex.
    EXPECT_EQ(inspector->shownView(), InspectView::Hex);

    // Each row the list moves to is shown by what its bytes are.
    struct Row {
        int row;
        InspectView view;
        const char *field;
        // Null where the view alone is checked.
        const char *value;
    };
    // Neighbouring cases call for different views, so each move has to change the view. The last
    // one comes back to the blob after a sound.
    const Row rows[] = {
        {0, InspectView::Text, "Type tag", "TXT"},
        {1, InspectView::Picture, "Colours used", "3 of 256"}, // tagged "dtx", a texture all the same
        {3, InspectView::Sound, "Duration", "0.100 s"},
        {2, InspectView::Hex, "Position", nullptr},
    };
    for (const Row &r : rows) {
        selectRow(*window, r.row);
        // The Inspector follows the selection with a delay; waiting for the entry keeps the checks
        // below from reading the one before.
        ASSERT_TRUE(waitFor([&] { return inspector->shownEntry().entry == docs()->entries()[r.row]; })) << r.row;
        EXPECT_EQ(inspector->shownView(), r.view) << r.row;
        if (r.value) {
            // Waits once more, since a detail such as the colour count may arrive after the entry
            // is shown.
            EXPECT_TRUE(waitFor([&] { return inspector->details()->value(r.field) == r.value; }))
                << r.row << ": " << inspector->details()->value(r.field).toStdString();
        }
    }
    selectRow(*window, 1);
    ASSERT_TRUE(waitFor([&] { return inspector->shownView() == InspectView::Picture; }));
    EXPECT_EQ(inspector->details()->value("Width"), "4");
    EXPECT_EQ(inspector->details()->value("Height"), "2");
    EXPECT_EQ(inspector->noticeText(), "Shown as Picture, by its bytes.");
    EXPECT_TRUE(inspector->picturePane()->isVisible());
    selectRow(*window, 3);
    ASSERT_TRUE(waitFor([&] { return inspector->shownView() == InspectView::Sound; }));
    EXPECT_EQ(inspector->details()->value("Format"), "16-bit PCM");
    EXPECT_EQ(inspector->details()->value("Rate"), "22,050 Hz");
    EXPECT_EQ(inspector->details()->value("Channels"), "1");
    EXPECT_EQ(inspector->details()->value("Bits"), "16");
    EXPECT_TRUE(inspector->soundPane()->isVisible());

    // Closed, it follows nothing.
    inspector->close();
    selectRow(*window, 0);
    // Lets queued events run, so that an Inspector still following would have moved to row 0 by
    // now.
    QApplication::processEvents();
    // Still the beep, the last row shown before closing.
    EXPECT_EQ(inspector->shownEntry().entry, docs()->entries()[3]);
}

TEST_F(InspectorTest, ViewAsShowsAnyEntryInAnyView)
{
    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    // The blob's own view is Hex, so each choice from here on overrides what the bytes call for.
    viewAs(inspector, "Text");
    EXPECT_EQ(inspector->shownView(), InspectView::Text);
    EXPECT_TRUE(inspector->textPane()->isVisible());
    viewAs(inspector, "Picture");
    EXPECT_EQ(inspector->shownView(), InspectView::Picture);
    EXPECT_TRUE(inspector->picturePane()->isVisible()); // which tells that these bytes are no picture
    viewAs(inspector, "Hex");
    // The choice holds for the next entry too, until Automatic.
    selectRow(*window, 0);
    ASSERT_TRUE(waitFor([&] { return inspector->shownEntry().entry == docs()->entries()[0]; }));
    // Automatic would show the readme as text; the choice made for the blob still rules.
    EXPECT_EQ(inspector->shownView(), InspectView::Hex);
    // The raw byte E9, not a decoded letter: the hex view works on the entry as stored.
    EXPECT_EQ(inspector->hexPane()->view()->bytesAt(0, 4), "Caf\xE9");
    viewAs(inspector, "Automatic");
    // Checked without a wait: the change of view takes effect within the call.
    EXPECT_EQ(inspector->shownView(), InspectView::Text);
}

TEST_F(InspectorTest, HexGoToAndFind)
{
    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    HexPane *hex = inspector->hexPane();
    HexView *view = hex->view();

    // Ctrl+G, an offset in hex, Enter.
    ASSERT_TRUE(showActive(inspector));
    view->setFocus();
    // The shortcut puts the focus into the offset field, which is where the typed keys below have
    // to go.
    QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
    auto *goTo = hex->findChild<QLineEdit *>(QStringLiteral("GoToOffset"));
    ASSERT_TRUE(goTo->hasFocus());
    QTest::keyClicks(goTo, "0x20");
    QTest::keyClick(goTo, Qt::Key_Return);
    // The prefix makes the number hexadecimal: 0x20 is 32, where the blob has its FE FF FF FF.
    EXPECT_EQ(view->cursor(), 0x20);
    EXPECT_TRUE(view->hasFocus());
    // The selection is one byte, yet the values read on from the cursor as far as each type needs:
    // FE FF is 65534 unsigned, and all four bytes are 4294967294. As a float those bits are no
    // number.
    EXPECT_EQ(hex->valuesText(), "Selection at 0x20 (32), 1 byte · int16 -2 · uint16 65534 · int32 -2 · uint32 "
                                 "4294967294 · float nan");
    // Offsets run from 0 to 4095, so the size itself is the first one refused. Without a prefix
    // the number is decimal.
    EXPECT_FALSE(hex->goTo("4096"));
    EXPECT_EQ(hex->searchText(), "Offset 0x1000 (4,096) lies past the end: the entry has 4,096 bytes.");
    EXPECT_TRUE(hex->goTo("4095"));
    EXPECT_EQ(view->cursor(), 4095);

    // Bytes, next and previous.
    auto *pattern = hex->findChild<QLineEdit *>(QStringLiteral("HexFind"));
    pattern->setText("DE AD BE EF");
    // Back to the start, since the search runs from the cursor, which stood on the last byte.
    ASSERT_TRUE(hex->goTo("0"));
    hex->findNext();
    // The search runs on after findNext() returns; the selection is settled once isSearching() is
    // false.
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    EXPECT_EQ(view->selectionStart(), 1000);
    EXPECT_EQ(view->selectionLength(), 4);
    EXPECT_EQ(hex->searchText(), "Found at 0x3e8 (1,000).");
    hex->findNext();
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    EXPECT_EQ(view->selectionStart(), 3000);
    hex->findNext();
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    // The search doesn't wrap round to 1000, and a miss leaves the last match selected.
    EXPECT_EQ(hex->searchText(), "Not found after the cursor.");
    EXPECT_EQ(view->selectionStart(), 3000);
    hex->findPrevious();
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    // From the match at 3000, the previous one is the marker at 1000.
    EXPECT_EQ(view->selectionStart(), 1000);

    // Copied as hex and as text.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The copy is of the four matched bytes, in lower case whatever the case typed into the
    // pattern.
    EXPECT_EQ(QApplication::clipboard()->text(), "de ad be ef");

    pattern->setText("A F");
    hex->findNext();
    // Read without a wait: a pattern that can't be parsed is answered at once. Single digits are
    // refused, as each byte takes two.
    EXPECT_EQ(hex->searchText(), "Not bytes in hex: type them as 0A FF 00.");
}

TEST_F(InspectorTest, TextOfAWindows1252TextWithItsLineBreaks)
{
    InspectorWindow *inspector = inspectRow(0);
    ASSERT_TRUE(inspector);
    ASSERT_EQ(inspector->shownView(), InspectView::Text);
    TextView *text = inspector->textPane()->view();
    // In the widget's plain text, CR LF, LF and CR each become one line break, which makes three
    // breaks and four blocks.
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("Café crème brûlée\nPrice: 5 €\nlast\nline"));
    EXPECT_EQ(text->blockCount(), 4);
    EXPECT_EQ(inspector->textPane()->noticeText(), "Windows-1252");
    EXPECT_FALSE(inspector->textPane()->isCut());
    // A copy keeps each line's own break.
    text->selectAll();
    // The breaks as stored have to come from the view's own record, since the plain text above has
    // lost the difference.
    EXPECT_EQ(text->selectedTextAsItWas(), QString::fromUtf8("Café crème brûlée\r\nPrice: 5 €\nlast\rline"));

    auto *find = inspector->textPane()->findChild<QLineEdit *>(QStringLiteral("TextFind"));
    find->setText(QString::fromUtf8("€"));
    // selectAll() left the cursor at the end, and the search goes forward from the cursor.
    text->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(inspector->textPane()->findNext());
    // Blocks count from 0, so the euro sign is on the second line.
    EXPECT_EQ(text->textCursor().blockNumber(), 1);
    // There is one euro sign, and the text search doesn't wrap round to it again.
    EXPECT_FALSE(inspector->textPane()->findNext());

    inspector->textPane()->setWrapped(true);
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(InspectorTest, InspectFromTheFindWindowFollowsItsSelection)
{
    c.tree->setFocus();
    QTest::keyClick(c.tree, Qt::Key_F, Qt::ControlModifier);
    FindWindow *found = window->findWindow();
    ASSERT_TRUE(waitFor([&] { return found->isVisible() && !found->isFinding(); }));
    auto *results = found->findChild<QTableView *>(QStringLiteral("FindResults"));
    // Four results are the whole of `docs`, as the query is still empty.
    ASSERT_TRUE(waitFor([&] { return results->model()->rowCount() == 4; }));
    results->setFocus();
    results->selectRow(1);
    ASSERT_TRUE(waitFor([&] { return found->currentEntry().has_value(); }));

    ShownMenu shown;
    answerNextMenu(QString(), shown);
    // Sent by hand with a point inside row 1, in place of a right click there.
    emit results->customContextMenuRequested(results->visualRect(results->model()->index(1, 0)).center());
    EXPECT_TRUE(waitFor([&] { return shown.enabled.contains("InspectAction"); }));

    // The shortcut reaches only the active window, once the menu is gone.
    ASSERT_TRUE(showActive(found));
    results->setFocus();
    ASSERT_TRUE(waitFor([&] { return results->hasFocus(); }));
    QTest::keyClick(results, Qt::Key_I, Qt::ControlModifier);
    InspectorWindow *inspector = inspectorWindow();
    ASSERT_TRUE(inspector && waitFor([&] { return inspector->isVisible(); }));
    // A copy of the record, so it can still be compared after the selection has moved on.
    const EntryRecord first = found->currentEntry()->entry();
    EXPECT_EQ(inspector->shownEntry().entry, first);
    results->selectRow(2);
    // Waits for a change from the first entry, then checks below that the new one is the Find
    // window's.
    ASSERT_TRUE(waitFor([&] { return !(inspector->shownEntry().entry == first); }));
    EXPECT_EQ(inspector->shownEntry().entry, found->currentEntry()->entry());
    // The list's selection is not followed meanwhile.
    const EntryRecord fromFind = inspector->shownEntry().entry;
    selectRow(*window, 0);
    QApplication::processEvents();
    // Opened from the Find window, the Inspector keeps to that window's selection, so moving the
    // file list leaves it where it is.
    EXPECT_EQ(inspector->shownEntry().entry, fromFind);
}

TEST_F(InspectorTest, InspectAContentResultOpensItsHexAtTheFirstMatch)
{
    c.tree->setFocus();
    QTest::keyClick(c.tree, Qt::Key_F, Qt::ControlModifier);
    FindWindow *found = window->findWindow();
    ASSERT_TRUE(waitFor([&] { return found->isVisible() && !found->isFinding(); }));
    auto *results = found->findChild<QTableView *>(QStringLiteral("FindResults"));
    auto *hex = found->findChild<QCheckBox *>(QStringLiteral("FindHex"));
    auto *containing = found->findChild<QLineEdit *>(QStringLiteral("FindContaining"));
    // Offsets and lengths are in bytes of the entry. In Windows-1252 each letter is one byte: the
    // readme's first line has 17, CR LF makes 19, and there `Price` begins. The query is in lower
    // case, so the text search ignores case.
    const struct {
        const char *containing;
        bool hex;
        const char *path;
        std::int64_t offset;
        std::int64_t length;
    } cases[] = {
        {"DE AD BE EF", true, "docs/blob.BIN", 1000, 4},
        // A text, which shows as text otherwise: in hex, at the match.
        {"price", false, "docs/readme.TXT", 19, 5},
    };
    for (const auto &c : cases) {
        // Set along with the text, as it decides whether the text is read as bytes in hex or as
        // characters.
        hex->setChecked(c.hex);
        containing->setText(QString::fromLatin1(c.containing));
        ASSERT_TRUE(waitFor([&] { return !found->isFinding() && results->model()->rowCount() == 1; })) << c.containing;
        ASSERT_TRUE(showActive(found));
        results->setFocus();
        results->selectRow(0);
        // Waits until the window has taken in the selection, because Inspect acts on the selected
        // result.
        ASSERT_TRUE(waitFor([&] { return found->statusText().contains("1 selected") && results->hasFocus(); }));
        QTest::keyClick(results, Qt::Key_I, Qt::ControlModifier);
        InspectorWindow *inspector = inspectorWindow();
        ASSERT_TRUE(inspector && waitFor([&] { return inspector->isVisible(); })) << c.containing;
        EXPECT_EQ(inspector->shownEntry().path, c.path);
        EXPECT_EQ(inspector->shownView(), InspectView::Hex) << c.containing;
        EXPECT_TRUE(inspector->hexPane()->isVisible());
        EXPECT_EQ(inspector->hexPane()->view()->selectionStart(), c.offset) << c.containing;
        EXPECT_EQ(inspector->hexPane()->view()->selectionLength(), c.length) << c.containing;
        // Closed after each case, so that the wait for a visible Inspector in the next one can't
        // be met by this one.
        inspector->close();
    }
}

TEST_F(InspectorTest, ViewAsAndPlaceAreRemembered)
{
    InspectorWindow *inspector = inspectRow(0);
    ASSERT_TRUE(inspector);
    // Differs from what the readme gets by itself, Text, so a choice that was lost would show
    // after the restart.
    viewAs(inspector, "Hex");
    inspector->resize(640, 480);
    inspector->close();
    window->close();
    window.reset();
    // The Inspector goes with its main window. The pointer held here is dead from now on, until it
    // is set again below.
    ASSERT_EQ(inspectorWindow(), nullptr);

    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(showActive(window.get()));
    // The controls taken before belonged to the destroyed window.
    c = controlsOf(*window);
    openThroughDialog(*window, archive);
    ASSERT_TRUE(showActive(window.get()));
    ASSERT_TRUE(listDirectory(*window, docs()));
    inspector = inspectRow(0);
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->choice(), InspectorWindow::Choice::Hex);
    // The remembered choice is in force for the first entry shown, not just set in the combo.
    EXPECT_EQ(inspector->shownView(), InspectView::Hex);
    EXPECT_EQ(inspector->size(), QSize(640, 480));
}

TEST_F(InspectorTest, EveryControlIsNamedAndTheHexReadsAsLines)
{
    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    // Each view brings its own controls, so the walk is repeated after the switch.
    for (const char *choice : {"Hex", "Text"}) {
        viewAs(inspector, choice);
        for (const AccessibleControl &control : reachableControls(inspector)) {
            EXPECT_NE(control.role, QAccessible::NoRole) << choice << ": " << control.path.toStdString();
            EXPECT_FALSE(control.name.isEmpty()) << choice << ": " << control.path.toStdString();
        }
    }
    viewAs(inspector, "Hex");
    QAccessibleInterface *hex = QAccessible::queryAccessibleInterface(inspector->hexPane()->view());
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->role(), QAccessible::EditableText);
    EXPECT_EQ(hex->text(QAccessible::Name), "Hex");
    ASSERT_NE(hex->textInterface(), nullptr);
    // Takes the whole text by its character count, as a screen reader may ask for it.
    const QString lines = hex->textInterface()->text(0, hex->textInterface()->characterCount());
    // A line is an eight-digit offset and 16 bytes with a wider gap after the eighth. The values
    // follow blob(): byte 8 is 56, or 38 in hex, and byte 15 is 105, or 69.
    EXPECT_TRUE(lines.startsWith("00000000  00 07 0e 15 1c 23 2a 31  38 3f 46 4d 54 5b 62 69  "));
    EXPECT_TRUE(lines.contains("\n00000010  "));
    QAccessibleInterface *viewAsCombo =
        QAccessible::queryAccessibleInterface(inspector->findChild<QComboBox *>(QStringLiteral("ViewAs")));
    EXPECT_EQ(viewAsCombo->role(), QAccessible::ComboBox);
    // Named by its label, as a screen reader asks on Linux (its name there is its value).
    QStringList labels;
    // Each relation is a pair of the related element and its kind; the kind asked for here is the
    // label.
    for (const auto &[label, relation] : viewAsCombo->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{"View As:"});
}

TEST_F(InspectorTest, AChangedArchiveIsTold)
{
    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    // Rewritten in place: its size and times move.
    rezwriter::writeFile(archive, rezwriter::buildArchive(layout()) + "more");
    // Another row makes the Inspector read from the archive again, which is when the change is
    // noticed. The entry still comes from the tree read before.
    selectRow(*window, 0);
    ASSERT_TRUE(waitFor([&] { return inspector->shownEntry().entry == docs()->entries()[0]; }));
    EXPECT_EQ(inspector->noticeText().toStdString(), ArchiveChangedText);
}

TEST_F(InspectorTest, FindNextFromAFreshViewLooksAtOffsetZero)
{
    InspectorWindow *inspector = inspectRow(2);
    ASSERT_TRUE(inspector);
    HexPane *hex = inspector->hexPane();
    auto *pattern = hex->findChild<QLineEdit *>(QStringLiteral("HexFind"));
    pattern->setText("00 07 0E 15"); // the entry's first four bytes
    // No go-to comes first: the cursor is at 0 with no match found yet, so the search has to
    // include the byte under it.
    hex->findNext();
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    EXPECT_EQ(hex->searchText(), "Found at 0x0 (0).");
    EXPECT_EQ(hex->view()->selectionStart(), 0);
    // Next again goes on past it.
    hex->findNext();
    ASSERT_TRUE(waitFor([&] { return !hex->isSearching(); }));
    // The pattern repeats every 251 bytes, so there is a next match, at 251, and the search must
    // not stay on the first.
    EXPECT_NE(hex->view()->selectionStart(), 0);
}
