/*
 * Runs a content query on top of the window's path query. prepare() comes first: it ends the
 * search before it and turns the bar's input into a pattern, and whether m_pattern is then set
 * decides if showFound() hands the rows straight to the model or has them searched first. Matches
 * go from the finder to the model directly, while progress and failures go out by progressed(),
 * after which status() puts them into words.
 */
#include "ui/findcontent.h"

#include "archive/archivestack.h"
#include "find/fileindex.h"
#include "ui/contentfinder.h"
#include "ui/findcontentbar.h"
#include "ui/findresultsmodel.h"
#include "ui/uitext.h"

namespace quarn {

FindContent::FindContent(FindResultsModel *model, QWidget *window)
    : QObject(window)
    , m_model(model)
    , m_bar(new FindContentBar(window))
    , m_finder(new ContentFinder(this))
{
    connect(m_bar, &FindContentBar::changed, this, &FindContent::changed);
    // The model drops what arrives here unless setSearched() has begun a content query in it.
    connect(m_finder, &ContentFinder::found, m_model, &FindResultsModel::addMatches);
    connect(m_finder, &ContentFinder::progressed, this, &FindContent::progressed);
    connect(m_finder, &ContentFinder::failed, this, [this](const QString &message) {
        m_failure = message;
        emit progressed();
    });
}

FindContent::~FindContent() = default;

bool FindContent::prepare()
{
    // The finder's stop(), not this class's: a search replaced by a new query does not count as
    // cut.
    m_finder->stop();
    m_cut = false;
    m_pattern.reset();
    m_error.clear();
    m_failure.clear();
    if (!m_bar->isActive())
        return true;
    try {
        m_pattern = m_bar->pattern();
    } catch (const PatternError &error) {
        m_error = QString::fromStdString(error.what());
        if (!m_error.isEmpty())
            m_error[0] = m_error[0].toUpper(); // a sentence of its own here
        // Otherwise the rows of the query before would stay beside the error. m_pattern is still
        // empty here, so isActive() is false although the bar holds text.
        m_model->setResults(nullptr, nullptr);
        return false;
    }
    return true;
}

void FindContent::showFound(std::shared_ptr<const FileIndex> index,
                            std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                            std::shared_ptr<const std::vector<std::uint32_t>> shadowed, const DirectoryNode *scope)
{
    if (!m_pattern || !m_model->archives()) {
        m_model->setResults(std::move(index), std::move(numbers), std::move(shadowed), scope);
        return;
    }
    // Only the files in the tree: a shadowed version is no file of the stack's.
    m_model->setSearched(index, numbers, scope);
    // Moved only now, as the model needed its own copies above; it must also be ready before the
    // first matches come.
    m_finder->search(*m_pattern, m_model->archives(), std::move(index), std::move(numbers));
}

void FindContent::stop()
{
    // A search that has run to its end is not cut, so it need not be run again.
    if (!m_finder->isSearching())
        return;
    m_finder->stop();
    m_cut = true;
}

bool FindContent::isSearching() const
{
    return m_finder->isSearching();
}

QString FindContent::status(const QString &selection) const
{
    if (!m_error.isEmpty())
        return m_error;
    if (!m_failure.isEmpty())
        return QStringLiteral("The search failed: ") + m_failure;
    if (!m_pattern)
        return selection;
    QString text = selection;
    const ContentFinder::Progress &progress = m_finder->progress();
    if (m_finder->isSearching())
        text += QStringLiteral("; searching, %1 of %2 read")
                    .arg(sizeText(progress.bytesRead), sizeText(progress.bytesToRead));
    if (progress.unread > 0)
        text += QStringLiteral("; ") + counted(progress.unread, "file", "files") + QStringLiteral(" could not be read");
    return text;
}

std::optional<std::pair<std::int64_t, std::int64_t>> FindContent::matchAt(int row) const
{
    // Offset 0 is a real match, so none is told by a negative number. The length is the pattern's:
    // a four-byte pattern first found at 16 gives (16, 4).
    const std::int64_t first = m_pattern ? m_model->firstMatchAt(row) : -1;
    if (first < 0)
        return std::nullopt;
    return std::make_pair(first, static_cast<std::int64_t>(m_pattern->bytes().size()));
}

} // namespace quarn
