#include "ui/picturesaver.h"

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "preview/texturereader.h"
#include "ui/application.h"
#include "ui/filechooser.h"
#include "ui/uitext.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QThread>

namespace quarn {

PictureSaver::PictureSaver(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

PictureSaver::~PictureSaver()
{
    // A QThread must not be destroyed while it runs, and the base destructor deletes the children;
    // so each write is waited for, its outcome no longer reported.
    for (QThread *writer : findChildren<QThread *>(Qt::FindDirectChildrenOnly)) {
        writer->disconnect(this);
        writer->wait();
    }
}

void PictureSaver::save(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, const std::string &folder,
                        QWidget *asker)
{
    if (!archive || !isDtxTexture(entry))
        return;
    // A window that stays on top (the preview) would hide a dialog of the
    // main window's: the dialog belongs to the window it was asked from.
    QFileDialog dialog(asker && asker->isWindow() && asker->isVisible() ? asker : m_window,
                       QStringLiteral("Save Picture as PNG"));
    dialog.setObjectName(QStringLiteral("SavePictureDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PNG pictures (*.png)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The rip's folder may not be there yet: the dialog then shows the
    // nearest folder that is, and the name box the way on from there.
    const QString name = QString::fromStdString(cp1252ToUtf8(entry.name.view())) + QStringLiteral(".png");
    QDir existing(fromLocalPath(folder));
    while (!existing.exists() && existing.cdUp()) {
    }
    dialog.setDirectory(existing);
    dialog.selectFile(existing.relativeFilePath(fromLocalPath(folder) + name));
    const QString chosen = FileChooser::choose(dialog);
    if (chosen.isEmpty())
        return;
    const std::string path = QFile::encodeName(chosen).toStdString();

    auto failure = std::make_shared<std::exception_ptr>();
    QThread *writer = QThread::create([archive, entry, path, failure] {
        try {
            archive->checkUnchanged();
            createFolders(folderOf(path));
            // Row by row from the archive, whatever the texture's size.
            TextureReader texture = TextureReader::fromArchive(*archive, entry);
            writePng(texture, path);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    writer->setParent(this);
    connect(writer, &QThread::finished, this, [this, writer, failure, path] {
        writer->deleteLater();
        if (*failure)
            showErrorReport(failureText(*failure));
        else
            emit saved(QStringLiteral("Saved ") + fromLocalPath(path));
    });
    writer->start();
}

} // namespace quarn
