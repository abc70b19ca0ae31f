#pragma once

#include <QString>

#include <functional>

class QFileDialog;

namespace quarn {

// Where the program's file dialogs are run: each is set up by its caller,
// then shown here and answered by the user. A stand-in may answer the next
// one instead, as a test does: it gets the dialog as set up (not shown) and
// returns the path chosen, or nothing for a cancel. It answers once.
class FileChooser {
public:
    using StandIn = std::function<QString(QFileDialog &dialog)>;

    // Shows `dialog` modally (or hands it to the stand-in): the first path
    // chosen, or an empty string when none was.
    static QString choose(QFileDialog &dialog);

    // The stand-in that answers the next dialog in the user's place.
    static void answerNextWith(StandIn standIn);
    // Whether a stand-in waits for a dialog.
    static bool standInWaits();
    // Drops a stand-in no dialog came for.
    static void dropStandIn();
};

} // namespace quarn
