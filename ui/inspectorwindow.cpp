/*
 * Shows one entry's details and, below them, one of four panes over its bytes. showEntry() empties
 * everything, opens the bytes, has chooseView() judge them by their head and ends in showView(),
 * which fills the pane for the current choice and clears the others. A change of View As comes to
 * showView() too, from the combo box or through setChoice(). m_bytes is the state to watch: it is
 * null while no entry could be read, and showView() then returns at once.
 */
#include "ui/inspectorwindow.h"

#include "inspect/entrybytes.h"
#include "platform/ioerror.h"
#include "ui/application.h"
#include "ui/entrydetails.h"
#include "ui/hexpane.h"
#include "ui/hexview.h"
#include "ui/icons.h"
#include "ui/picturepane.h"
#include "ui/settings.h"
#include "ui/soundpane.h"
#include "ui/statuslabel.h"
#include "ui/textpane.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

namespace {

// The choices' names, as View As lists them and the settings keep them.
constexpr const char *ChoiceNames[] = {"Automatic", "Picture", "Sound", "Text", "Hex"};

// Automatic is at 0 in ChoiceNames, so a view's name stands one place after its value: 2 gives
// "Text". InspectView must keep the order Picture, Sound, Text, Hex for this to hold.
QString viewName(InspectView view)
{
    return QLatin1String(ChoiceNames[int(view) + 1]);
}

} // namespace

InspectorWindow::InspectorWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("InspectorWindow"));
    setWindowTitle(QStringLiteral("Inspector"));
    setWindowIcon(applicationIcon());
    // The main window's closing ends the program, whether or not this is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_details = new EntryDetails(this);
    m_viewAs = new QComboBox(this);
    m_viewAs->setObjectName(QStringLiteral("ViewAs"));
    m_viewAs->setAccessibleName(QStringLiteral("View As"));
    for (const char *name : ChoiceNames)
        m_viewAs->addItem(QLatin1String(name));
    auto *viewAsLabel = new QLabel(QStringLiteral("&View As:"), this);
    viewAsLabel->setBuddy(m_viewAs);
    m_notice = new StatusLabel(QString(), this);
    m_notice->setObjectName(QStringLiteral("InspectorNotice"));
    m_hex = new HexPane(this);
    m_text = new TextPane(this);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_hex);
    m_pages->addWidget(m_text);
    m_picture = new PicturePane(this);
    m_sound = new SoundPane(this);
    m_pages->addWidget(m_picture);
    m_pages->addWidget(m_sound);

    auto *viewRow = new QHBoxLayout;
    viewRow->addWidget(viewAsLabel);
    viewRow->addWidget(m_viewAs);
    viewRow->addWidget(m_notice, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_details);
    layout->addLayout(viewRow);
    layout->addWidget(m_pages, 1);
    resize(720, 520);

    // activated is emitted for the user's own choosing, not for a change made in code, which is
    // why setChoice() calls showView() itself.
    connect(m_viewAs, &QComboBox::activated, this, [this] { runCommand([this] { showView(); }); });
    connect(m_hex, &HexPane::readFailed, this, &InspectorWindow::showFailure);
    connect(m_text, &TextPane::hexRequested, this, [this](qint64 offset) {
        // The choice comes first: through showView() it gives the hex pane the bytes that select()
        // then works on.
        setChoice(Choice::Hex);
        m_hex->view()->select(offset);
        m_hex->view()->setFocus(Qt::OtherFocusReason);
    });
    setNotice(QString());
}

InspectorWindow::~InspectorWindow() = default;

void InspectorWindow::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setAccessibleName(text.isEmpty() ? QStringLiteral("Notice") : text);
}

QString InspectorWindow::noticeText() const
{
    return m_notice->text();
}

void InspectorWindow::showFailure(const QString &message)
{
    setNotice(message);
}

void InspectorWindow::showEntry(const InspectedEntry &entry)
{
    m_entry = entry;
    // All of the former entry goes before the new one is opened, so that an invalid entry or a
    // failed read leaves empty panes, not old bytes.
    m_bytes.reset();
    m_chosen.reset();
    m_hex->setSource(nullptr);
    m_hexLoaded = false;
    m_text->clear();
    m_picture->clear();
    m_sound->clear();
    m_details->clear();
    setNotice(QString());
    if (!entry.isValid())
        return;
    setWindowTitle(entry.path + QStringLiteral(" - Inspector"));
    std::string head;
    try {
        m_bytes = std::make_shared<EntryBytes>(entry.archive, entry.entry);
        // An entry shorter than InspectHeadBytes is read whole, and an empty one gives an empty
        // head.
        head.resize(static_cast<std::size_t>(std::min<std::int64_t>(m_bytes->size(), InspectHeadBytes)));
        m_bytes->read(0, head.data(), head.size());
    } catch (const IoError &error) {
        if (error.code() != FileChanged)
            throw;
        // The object exists already if it was the read that failed. Without it showView() does
        // nothing, so this notice stands.
        m_bytes.reset();
        setNotice(QString::fromStdString(error.what()));
        return;
    }
    m_chosen = chooseView(head, m_bytes->size());
    m_details->showEntry(entry, *m_bytes, head);
    showView();
}

void InspectorWindow::showAt(const InspectedEntry &entry, std::int64_t offset, std::int64_t length)
{
    showEntry(entry);
    if (!m_bytes)
        return;
    // View As is left on Hex, so later entries open in hex as well until it is changed.
    setChoice(Choice::Hex);
    m_hex->view()->select(offset, length);
}

InspectView InspectorWindow::shownView() const
{
    const Choice choice = this->choice();
    if (choice == Choice::Automatic)
        return m_chosen.value_or(InspectView::Hex);
    // The reverse of the step in viewName(): Text is 3 in Choice and so 2 in InspectView.
    // Automatic, at 0, would give -1 and is dealt with above.
    return InspectView(int(choice) - 1);
}

InspectorWindow::Choice InspectorWindow::choice() const
{
    // currentIndex() is -1 when nothing is selected; that counts as Automatic.
    return Choice(std::max(0, m_viewAs->currentIndex()));
}

void InspectorWindow::setChoice(Choice choice)
{
    m_viewAs->setCurrentIndex(int(choice));
    showView();
}

void InspectorWindow::showView()
{
    if (!m_bytes)
        return;
    const InspectView view = shownView();
    QString notice;
    if (m_bytes->isCut())
        notice = QStringLiteral("The entry runs past the archive's end: %1 of its bytes are there.")
                     .arg(m_bytes->size());
    try {
        // Only the pane on show holds what it read of the entry.
        if (view != InspectView::Text)
            m_text->clear();
        if (view != InspectView::Picture)
            m_picture->clear();
        if (view != InspectView::Sound)
            m_sound->clear();
        if (view != InspectView::Hex) {
            m_hex->setSource(nullptr);
            m_hexLoaded = false;
        }
        switch (view) {
        case InspectView::Text:
            m_text->setSource(m_bytes);
            m_pages->setCurrentWidget(m_text);
            break;
        case InspectView::Picture:
            m_picture->showEntry(m_entry);
            m_pages->setCurrentWidget(m_picture);
            break;
        case InspectView::Sound:
            m_sound->showEntry(m_entry);
            m_pages->setCurrentWidget(m_sound);
            break;
        case InspectView::Hex:
            // A pane already loaded keeps its source, and with it the user's place, when Hex is
            // chosen again. The flag is set after setSource(), so a load that throws is tried
            // again next time.
            if (!m_hexLoaded)
                m_hex->setSource(m_bytes);
            m_hexLoaded = true;
            m_pages->setCurrentWidget(m_hex);
            break;
        }
    } catch (const IoError &error) {
        if (error.code() != FileChanged)
            throw;
        notice = QString::fromStdString(error.what());
    }
    // A cut entry or a failed read matters more than how the view was picked, so this line appears
    // only if neither has left a notice.
    if (m_chosen && choice() == Choice::Automatic && notice.isEmpty())
        notice = QStringLiteral("Shown as %1, by its bytes.").arg(viewName(*m_chosen));
    setNotice(notice);
}

void InspectorWindow::restoreSettings(const Settings &settings)
{
    restoreGeometry(settings.bytes(QStringLiteral("inspector/geometry")));
    const QString view = QString::fromLatin1(settings.bytes(QStringLiteral("inspector/view")));
    // findText() gives -1 for a name not in the list, which falls back to Automatic. Setting the
    // index fills no pane; the next showEntry() uses it.
    const int index = m_viewAs->findText(view);
    m_viewAs->setCurrentIndex(std::max(0, index));
}

void InspectorWindow::saveSettings(Settings &settings) const
{
    settings.setBytes(QStringLiteral("inspector/geometry"), saveGeometry());
    settings.setBytes(QStringLiteral("inspector/view"), m_viewAs->currentText().toLatin1());
}

// Closing only hides the window, as WA_DeleteOnClose is not set: it can be shown again with its
// panes as they were. Its place and View As are saved at each close.
void InspectorWindow::closeEvent(QCloseEvent *event)
{
    Settings settings;
    saveSettings(settings);
    settings.save();
    QWidget::closeEvent(event);
}

} // namespace quarn
