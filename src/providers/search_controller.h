#pragma once

#include "core/utils/debouncer.h"
#include "providers/search_results.h"

#include <QObject>
#include <QString>

#include <chrono>

class SearchService;

// Connects the search text to the search service: runs a search once typing has paused for
// 140 ms and publishes the outcome; re-runs the current search at once when the library changes
// while a query is active. Owns the shared search text.
class SearchController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(SearchResults results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY resultsChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY resultsChanged)

public:
    static constexpr std::chrono::milliseconds debounceDelay{140};

    explicit SearchController(SearchService& service, QObject* parent = nullptr,
                              std::chrono::milliseconds delay = debounceDelay);
    ~SearchController() override;

    QString searchText() const { return m_searchText; }
    const SearchResults& results() const { return m_results; }
    bool loading() const { return m_results.loading(); }
    bool isActive() const { return m_results.isActive(); }

    // Cancels a scheduled search; later results are dropped and the state no longer changes.
    void dispose();

public slots:
    // A changed text starts (or restarts) the wait; an empty query resets at once.
    void setSearchText(const QString& text);
    void clear() { setSearchText(QString()); }
    // Connected to the library revision: searches again at once while a query is active.
    void onLibraryRevisionChanged();

signals:
    void searchTextChanged(const QString& text);
    void resultsChanged();

private:
    void _onText(const QString& text);
    void _run(const SearchQuery& query);
    void setResults(SearchResults results);

    SearchService& m_service;
    Debouncer m_debouncer;
    QString m_searchText;
    SearchResults m_results;
    bool m_disposed = false;
};
