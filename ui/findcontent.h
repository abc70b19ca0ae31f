#pragma once

#include "search/searchpattern.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace quarn {

class ArchiveStack;
class ContentFinder;
class DirectoryNode;
class FileIndex;
class FindContentBar;
class FindResultsModel;

// "Containing:" in the Find window: what its bar asks for, the search of
// the files the path query finds (on a worker, a step at a time) and the
// rows it gives the results, as they are found. The window runs its path
// query as ever and hands what it finds here while a content query is on.
class FindContent : public QObject {
    Q_OBJECT

public:
    // The files searched are those of the model's archives.
    FindContent(FindResultsModel *model, QWidget *window);
    ~FindContent() override;

    FindContentBar *bar() const { return m_bar; }

    // For each query the window runs: stops the search before it and reads
    // the bar anew. False for a pattern that cannot be looked for: the rows
    // are emptied and status() tells why.
    bool prepare();
    // Whether the last query prepared looks inside the files.
    bool isActive() const { return m_pattern.has_value(); }
    // What the path query found: the rows, or with a content query the
    // files to search for it, in the order shown.
    void showFound(std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                   std::shared_ptr<const std::vector<std::uint32_t>> shadowed, const DirectoryNode *scope);
    // Stops the search (the window closed); wasCut() tells it is to be run again.
    void stop();
    bool wasCut() const { return m_cut; }
    bool isSearching() const;

    // The status line: `selection` (the rows' count and selection) and how
    // far the search has come, or why the pattern cannot be looked for.
    QString status(const QString &selection) const;
    // The first match in the file of `row`, as offset and length; none
    // outside a content query.
    std::optional<std::pair<std::int64_t, std::int64_t>> matchAt(int row) const;

signals:
    // The bar's query changed.
    void changed();
    // status() changed.
    void progressed();

private:
    FindResultsModel *m_model;
    FindContentBar *m_bar;
    ContentFinder *m_finder;
    std::optional<SearchPattern> m_pattern; // of the query prepared
    QString m_error;                        // why the bar's query cannot be looked for
    QString m_failure;                      // why the search could not start
    bool m_cut = false;
};

} // namespace quarn
