/*
 * Holds the library pages' shared state and derives the values QML reads from it. Most setters
 * store their input and emit a change signal only on a real change. The folders, paused and status
 * setters all feed updateEmptyMessage, which rebuilds the empty-library text from the three
 * together. Search results are copied into an owned list model. Favourites are written through an
 * injected function, and a failed write is only logged.
 */
#include "app/library_view_model.h"

#include "app/screenshot_list_model.h"
#include "core/utils/formatters.h"
#include "providers/library_controller.h"
#include "providers/search_results.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcLibraryView, "lorimek.app.library")

LibraryViewModel::LibraryViewModel(QObject* parent)
    : QObject(parent)
    , m_searchResults(new ScreenshotListModel(this))
{
    // Computed from the defaults (no folders, not paused, no status), so emptyMessage has text
    // before any source is attached.
    updateEmptyMessage();
}

void LibraryViewModel::setControllers(LibraryControllers* controllers)
{
    if (controllers == m_controllers) {
        return;
    }
    m_controllers = controllers;
    emit controllersChanged();
}

QVariantList LibraryViewModel::categoryChips() const
{
    QVariantList chips;
    // The "All" chip always comes first and is selected exactly when no category is selected.
    chips.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("All")},
                             {QStringLiteral("category"), QString()},
                             {QStringLiteral("selected"), m_selectedCategory.isEmpty()}});
    // Only the first chipCategories entries become chips, in the order given; with 8 categories
    // the list holds "All" plus 5.
    const int shown = int(std::min<qsizetype>(m_categories.size(), chipCategories));
    for (int i = 0; i < shown; ++i) {
        const CategoryCount& entry = m_categories.at(i);
        chips.append(
            QVariantMap{{QStringLiteral("label"),
                         entry.category + QLatin1Char(' ') + QString::number(entry.count)},
                        {QStringLiteral("category"), entry.category},
                        {QStringLiteral("selected"), entry.category == m_selectedCategory}});
    }
    return chips;
}

void LibraryViewModel::setCategories(const QList<CategoryCount>& categories)
{
    if (categories == m_categories) {
        return;
    }
    m_categories = categories;
    emit categoryChipsChanged();
}

void LibraryViewModel::setSelectedCategory(const QString& category)
{
    if (category == m_selectedCategory) {
        return;
    }
    m_selectedCategory = category;
    emit selectedCategoryChanged();
    // Each chip carries a selected flag, so a new selection also changes the chips.
    emit categoryChipsChanged();
}

void LibraryViewModel::setWatchedFolders(const QStringList& folders)
{
    // There is no equality check here; updateEmptyMessage emits only when the rebuilt text
    // differs.
    m_watchedFolders = folders;
    updateEmptyMessage();
}

void LibraryViewModel::setIndexingPaused(bool paused)
{
    m_indexingPaused = paused;
    updateEmptyMessage();
}

void LibraryViewModel::setIndexingStatus(const std::optional<IndexingStatus>& status)
{
    m_indexingStatus = status;
    updateEmptyMessage();
}

void LibraryViewModel::updateEmptyMessage()
{
    const QString message =
        emptyLibraryMessage(m_watchedFolders, m_indexingPaused, m_indexingStatus);
    if (message == m_emptyMessage) {
        return;
    }
    m_emptyMessage = message;
    emit emptyMessageChanged();
}

int LibraryViewModel::searchCount() const
{
    return m_searchResults->count();
}

void LibraryViewModel::setSearchResults(const SearchResults& results)
{
    // searchChanged is emitted on every call, even when nothing differs.
    m_searchActive = results.isActive();
    m_searchLoading = results.loading();
    m_searchResults->setItems(results.items());
    emit searchChanged();
}

void LibraryViewModel::setFavoriteWriter(std::function<Status(qint64, bool)> write)
{
    m_writeFavorite = std::move(write);
}

void LibraryViewModel::setFavorite(qint64 id, bool favorite)
{
    // Until a writer is attached, toggling a favourite does nothing.
    if (!m_writeFavorite) {
        return;
    }
    if (const Status stored = m_writeFavorite(id, favorite); !stored.ok()) {
        qCWarning(lcLibraryView) << "favourite not stored:" << stored.error();
    }
}

QString LibraryViewModel::itemsLine(qint64 total) const
{
    return Formatters::itemsCapturedLine(total);
}

QString LibraryViewModel::resultsLine(qint64 count) const
{
    return Formatters::resultsFoundLine(count);
}

QString LibraryViewModel::statusLine(bool paused, const std::optional<IndexingStatus>& status)
{
    if (paused) {
        return QStringLiteral("Indexing is paused \u2014 resume in Settings.");
    }
    // Treated as idle when there is no status, or no current file and an empty queue. A status
    // with queued 2 and no file still reaches the scanning line, using "your folders".
    if (!status || (!status->currentFile && status->queued == 0)) {
        return QStringLiteral("Watching for new screenshots.");
    }
    return QStringLiteral("Scanning ") +
           status->currentFile.value_or(QStringLiteral("your folders")) + QStringLiteral("\u2026");
}

QString LibraryViewModel::emptyLibraryMessage(const QStringList& folders, bool paused,
                                              const std::optional<IndexingStatus>& status)
{
    QString list;
    // Each watched folder goes on its own line with a bullet prefix.
    if (folders.isEmpty()) {
        list = QStringLiteral("No folders configured yet.");
    } else {
        QStringList lines;
        for (const QString& folder : folders) {
            lines.append(QStringLiteral("\u2022 ") + folder);
        }
        list = lines.join(QLatin1Char('\n'));
    }
    return QStringLiteral("Lorimek automatically detects screenshots saved to your watched "
                          "folders, reads the text inside them, and makes everything "
                          "searchable.\n\n") +
           statusLine(paused, status) + QStringLiteral("\n\nWatched folders:\n") + list +
           QStringLiteral("\n\nTake a screenshot with Win+Shift+S (save to file), Print Screen, "
                          "or save an image into a watched folder \u2014 it will show up here.");
}
