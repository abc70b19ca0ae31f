/*
 * Lists what is known of one archive entry as a form of fields and values. showEntry() rebuilds
 * the rows each time: the general ones first, then those of a sound or a texture, chosen by the
 * entry's first bytes and not by its name. A texture's colours are counted by a background job,
 * which fills in its row later. Rows are found by field name, which addRow() makes the label's
 * object name, so the same spelling has to be used throughout.
 */
#include "ui/entrydetails.h"

#include "inspect/entrybytes.h"
#include "inspect/inspectview.h"
#include "inspect/paletteuse.h"
#include "platform/codepage.h"
#include "preview/texturereader.h"
#include "sound/soundsource.h"
#include "sound/wavheader.h"
#include "ui/backgroundjob.h"
#include "ui/inspectedentry.h"
#include "ui/uitext.h"

#include <QFormLayout>
#include <QLabel>

namespace quarn {

EntryDetails::EntryDetails(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EntryDetails"));
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setVerticalSpacing(1);
    m_count = new BackgroundJob(this);
    connect(m_count, &BackgroundJob::failed, this,
            [this](const QString &message) { setValue(QStringLiteral("Colours used"), message); });
}

void EntryDetails::clear()
{
    // Stopped before the rows go: the next texture has a "Colours used" row of the same name, and
    // a late count for the old one must not land in it.
    m_count->stop();
    // removeRow() deletes the label as well, so value() no longer finds it. The rows below move
    // up, hence row 0 each time.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
}

void EntryDetails::addRow(const QString &field, const QString &value)
{
    auto *label = new QLabel(value, this);
    label->setObjectName(field);
    label->setTextFormat(Qt::PlainText); // archive bytes are never markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(field);
    m_form->addRow(field + QLatin1Char(':'), label);
}

// Changes a row that exists and does nothing if there is none, so a result that arrives after
// clear() is harmless to the form.
void EntryDetails::setValue(const QString &field, const QString &value)
{
    if (auto *label = findChild<QLabel *>(field, Qt::FindDirectChildrenOnly))
        label->setText(value);
}

// An unknown field and a row with empty text both give an empty string.
QString EntryDetails::value(const QString &field) const
{
    const auto *label = findChild<QLabel *>(field, Qt::FindDirectChildrenOnly);
    return label ? label->text() : QString();
}

bool EntryDetails::isCounting() const
{
    return m_count->isRunning();
}

void EntryDetails::showEntry(const InspectedEntry &inspected, const EntryBytes &bytes, std::string_view head)
{
    clear();
    const EntryRecord &entry = inspected.entry;
    addRow(QStringLiteral("Path"), inspected.path);
    if (!inspected.archiveName.isEmpty())
        addRow(QStringLiteral("Archive"), inspected.archiveName);
    addRow(QStringLiteral("Kind"), entry.isFile() ? QStringLiteral("file")
                                                   : QStringLiteral("unrecognised entry (kind %1)").arg(entry.kind));
    addRow(QStringLiteral("Type tag"), QString::fromStdString(cp1252ToUtf8(entry.tagText())));
    addRow(QStringLiteral("Position"), groupedNumber(entry.position));
    QString size = counted(entry.size, "byte", "bytes");
    // For an entry that claims 900 bytes in an archive holding 600 of them, both numbers are
    // shown.
    if (bytes.isCut())
        size += QStringLiteral(", of which the archive holds %1").arg(groupedNumber(bytes.size()));
    addRow(QStringLiteral("Size"), size);
    // The sound signature is tested first. A head that passes as a texture header is still left
    // without texture rows if it is a standard picture's.
    if (hasWavSignature(reinterpret_cast<const unsigned char *>(head.data()), head.size()))
        addSound(inspected);
    else if (headerIsDtx(head, bytes.size()) && !isStandardPicture(head))
        addTexture(inspected);
}

void EntryDetails::addTexture(const InspectedEntry &inspected)
{
    // Shared with the job, which goes on reading rows after this method has returned.
    std::shared_ptr<TextureReader> rows;
    try {
        rows = std::make_shared<TextureReader>(TextureReader::fromArchive(*inspected.archive, inspected.entry));
    } catch (const TextureError &error) {
        // The reason takes the place of the texture rows, and no count is started.
        addRow(QStringLiteral("Texture"), QString::fromStdString(error.what()));
        return;
    }
    addRow(QStringLiteral("Width"), groupedNumber(rows->width()));
    addRow(QStringLiteral("Height"), groupedNumber(rows->height()));
    // The row has to exist before the job reports, because setValue() adds none.
    addRow(QStringLiteral("Colours used"), QStringLiteral("counting..."));
    // A texture of 65,535 x 65,535 is 4 GiB of rows: read off the window's thread.
    m_count->run([this, rows](const std::atomic<bool> &stop) {
        const std::optional<int> used = coloursUsed(*rows, &stop);
        // The count is made in the job; this inner function only writes the label. A count of 17
        // shows as "17 of 256", and no count empties the row.
        return std::function<void()>([this, used] {
            setValue(QStringLiteral("Colours used"), used ? QStringLiteral("%1 of 256").arg(*used) : QString());
        });
    });
}

void EntryDetails::addSound(const InspectedEntry &inspected)
{
    try {
        SoundSource source = SoundSource::fromArchive(*inspected.archive, inspected.entry);
        // The header is read before the first row is added, so a sound that fails here leaves one
        // Format row with the reason and no half-filled list.
        const WavHeader header = readWavHeader(source);
        addRow(QStringLiteral("Format"), QString::fromStdString(header.info.encoding));
        addRow(QStringLiteral("Channels"), QString::number(header.info.channels));
        addRow(QStringLiteral("Rate"), QStringLiteral("%1 Hz").arg(groupedNumber(header.info.sampleRate)));
        // A header with 0 bits per sample is shown as compressed; 16 shows as "16".
        addRow(QStringLiteral("Bits"), header.bitsPerSample ? QString::number(header.bitsPerSample)
                                                            : QStringLiteral("4 (compressed)"));
        // Always three decimals: a second and a half reads "1.500 s".
        addRow(QStringLiteral("Duration"), QStringLiteral("%1 s").arg(header.info.duration(), 0, 'f', 3));
    } catch (const SoundError &error) {
        addRow(QStringLiteral("Format"),
               QStringLiteral("Not a sound the program can play: ") + QString::fromStdString(error.what()));
    }
}

} // namespace quarn
