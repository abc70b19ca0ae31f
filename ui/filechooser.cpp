#include "ui/filechooser.h"

#include <QFileDialog>

#include <utility>

namespace quarn {

namespace {

FileChooser::StandIn &standIn()
{
    static FileChooser::StandIn waiting;
    return waiting;
}

} // namespace

QString FileChooser::choose(QFileDialog &dialog)
{
    if (FileChooser::StandIn answer = std::exchange(standIn(), {}))
        return answer(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void FileChooser::answerNextWith(StandIn answer)
{
    standIn() = std::move(answer);
}

bool FileChooser::standInWaits()
{
    return static_cast<bool>(standIn());
}

void FileChooser::dropStandIn()
{
    standIn() = {};
}

} // namespace quarn
