#pragma once

#include <QIcon>

class QToolButton;
class QWidget;

namespace quarn {

// The program's pictures. Each comes with a flat grey-and-white copy of
// itself, which Qt shows while the control using it is disabled.
enum class Icon {
    Open,      // an open yellow folder
    Rip,       // a page with a red arrow bending down into a black floppy disk
    Expand,    // three yellow folders stacked one behind another
    Books,     // a row of books: the archive's root, and the selected directory
    Folder,    // a closed yellow folder: a directory
    Page,      // a page of text: a file of any other type
    Figure,    // a black walking figure on cyan over yellow: DTX textures
    Speaker,   // a loudspeaker with red sound waves: WAV sounds
    Ambulance, // an ambulance: ABC models
    Globe,     // a globe: DAT files
};

QIcon icon(Icon which);
QIcon applicationIcon();

// A tool button named `name` that shows `picture` alone, with `tip`:
// `spoken` is its name for assistive technology, which reads no icon.
QToolButton *iconButton(QWidget *parent, const char *name, Icon picture, const QString &tip, const QString &spoken);

} // namespace quarn
