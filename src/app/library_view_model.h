#pragma once

#include "app/screenshot_list_model.h"
#include "core/utils/result.h"
#include "data/models/indexing_status.h"
#include "data/models/screenshot_records.h"
#include "providers/library_controller.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class SearchResults;

// What the library pages share, for QML as `library`: the controllers their feeds watch, the
// dashboard's category (`selectedCategoryProvider`) and chips (`categoriesProvider`), the search
// results, the empty library's message, and the favourite toggle. Its sources are attached from
// outside (the graph binding, or a test).
class LibraryViewModel : public QObject {
    Q_OBJECT
    // "" for none (no category is ever empty).
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY
                   selectedCategoryChanged)
    // "All" and the first five categories: [{label, category, selected}], "All" having "".
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY categoryChipsChanged)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY categoryChipsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyMessageChanged)
    Q_PROPERTY(bool searchActive READ searchActive NOTIFY searchChanged)
    Q_PROPERTY(bool searchLoading READ searchLoading NOTIFY searchChanged)
    Q_PROPERTY(int searchCount READ searchCount NOTIFY searchChanged)
    Q_PROPERTY(ScreenshotListModel* searchResults READ searchResults CONSTANT)

public:
    static constexpr int chipCategories = 5;

    explicit LibraryViewModel(QObject* parent = nullptr);

    LibraryControllers* controllers() const { return m_controllers; }
    void setControllers(LibraryControllers* controllers);

    QString selectedCategory() const { return m_selectedCategory; }
    QVariantList categoryChips() const;
    bool hasCategories() const { return !m_categories.isEmpty(); }
    void setCategories(const QList<CategoryCount>& categories);

    QString emptyMessage() const { return m_emptyMessage; }
    void setWatchedFolders(const QStringList& folders);
    void setIndexingPaused(bool paused);
    void setIndexingStatus(const std::optional<IndexingStatus>& status);

    bool searchActive() const { return m_searchActive; }
    bool searchLoading() const { return m_searchLoading; }
    int searchCount() const;
    ScreenshotListModel* searchResults() const { return m_searchResults; }
    void setSearchResults(const SearchResults& results);

    // How a favourite is stored (the screenshot store once bound).
    void setFavoriteWriter(std::function<Status(qint64 id, bool favorite)> write);

    Q_INVOKABLE void setFavorite(qint64 id, bool favorite);
    Q_INVOKABLE QString itemsLine(qint64 total) const;
    Q_INVOKABLE QString resultsLine(qint64 count) const;

    // The empty dashboard's message: what Lorimek does, the status line, the watched folders and
    // how to take a screenshot.
    static QString emptyLibraryMessage(const QStringList& folders, bool paused,
                                       const std::optional<IndexingStatus>& status);
    static QString statusLine(bool paused, const std::optional<IndexingStatus>& status);

public slots:
    void setSelectedCategory(const QString& category);

signals:
    void controllersChanged();
    void selectedCategoryChanged();
    void categoryChipsChanged();
    void emptyMessageChanged();
    void searchChanged();

private:
    void updateEmptyMessage();

    QPointer<LibraryControllers> m_controllers;
    QString m_selectedCategory;
    QList<CategoryCount> m_categories;
    QStringList m_watchedFolders;
    bool m_indexingPaused = false;
    std::optional<IndexingStatus> m_indexingStatus;
    QString m_emptyMessage;
    bool m_searchActive = false;
    bool m_searchLoading = false;
    ScreenshotListModel* m_searchResults;
    std::function<Status(qint64, bool)> m_writeFavorite;
};
