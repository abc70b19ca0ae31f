#pragma once

#include "inspect/inspectview.h"
#include "ui/inspectedentry.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QStackedWidget;

namespace quarn {

class EntryBytes;
class EntryDetails;
class HexPane;
class PicturePane;
class SoundPane;
class Settings;
class StatusLabel;
class TextPane;

// The Inspector: one entry at a time, its details always, and a view
// chosen by what its bytes are (see chooseView()) unless View As says
// otherwise: Picture, Sound, Text or Hex for any entry. The window is
// told what to show; who follows which list is Inspection's business.
// Controls keep the object names tools and tests find them by:
// InspectorWindow, ViewAs, InspectorNotice, EntryDetails, HexPane,
// TextPane.
class InspectorWindow : public QWidget {
    Q_OBJECT

public:
    // The choices of View As, in its order.
    enum class Choice { Automatic, Picture, Sound, Text, Hex };

    explicit InspectorWindow(QWidget *parent = nullptr);
    ~InspectorWindow() override;

    // Shows `entry`, or nothing for one not valid. An archive changed on
    // disk is told in the window's notice line; other read failures throw.
    void showEntry(const InspectedEntry &entry);
    // Shows `entry` in hex with its `length` bytes from `offset` selected:
    // a match of the Find window's content search.
    void showAt(const InspectedEntry &entry, std::int64_t offset, std::int64_t length = 1);
    const InspectedEntry &shownEntry() const { return m_entry; }
    // What the bytes call for, and what shows.
    std::optional<InspectView> chosenView() const { return m_chosen; }
    InspectView shownView() const;
    void setChoice(Choice choice);
    Choice choice() const;

    EntryDetails *details() const { return m_details; }
    HexPane *hexPane() const { return m_hex; }
    TextPane *textPane() const { return m_text; }
    PicturePane *picturePane() const { return m_picture; }
    SoundPane *soundPane() const { return m_sound; }
    QString noticeText() const;

    // Its size, place and View As, as the user left them.
    void restoreSettings(const Settings &settings);
    void saveSettings(Settings &settings) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showView();
    void showFailure(const QString &message);
    void setNotice(const QString &text);

    InspectedEntry m_entry;
    std::shared_ptr<EntryBytes> m_bytes;
    std::optional<InspectView> m_chosen;
    bool m_hexLoaded = false; // the hex pane shows m_bytes, where the user left it
    EntryDetails *m_details;
    QComboBox *m_viewAs;
    StatusLabel *m_notice;
    QStackedWidget *m_pages;
    HexPane *m_hex;
    TextPane *m_text;
    PicturePane *m_picture;
    SoundPane *m_sound;
};

} // namespace quarn
