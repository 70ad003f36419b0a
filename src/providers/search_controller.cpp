/*
 * Feeds the search text through a debouncer into the search service and publishes the outcome as
 * SearchResults. Each text change marks the previous items as loading under the new query, a
 * revision tick re-runs the active query at once, and dispose() blocks every later run or
 * publication.
 */
#include "providers/search_controller.h"

#include "core/utils/log.h"
#include "services/search/search_service.h"

#include <exception>

SearchController::SearchController(SearchService& service, QObject* parent,
                                   std::chrono::milliseconds delay)
    : QObject(parent)
    , m_service(service)
    , m_debouncer(delay)
{
}

SearchController::~SearchController()
{
    dispose();
}

void SearchController::dispose()
{
    m_debouncer.dispose();
    m_disposed = true;
}

void SearchController::setSearchText(const QString& text)
{
    // Setting the same text again emits nothing and schedules nothing.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged(m_searchText);
    _onText(m_searchText);
}

void SearchController::onLibraryRevisionChanged()
{
    // With no active query, a library change does nothing.
    if (!m_results.query().isEmpty())
        _run(m_results.query());
}

void SearchController::_onText(const QString& text)
{
    if (m_disposed)
        return;
    const SearchQuery query = SearchQuery::parse(text);
    if (query.isEmpty()) {
        // An empty parsed query cancels the pending run and publishes empty results immediately.
        m_debouncer.dispose();
        setResults(SearchResults());
        return;
    }
    // The previous items stay on screen, marked as loading under the new query, until the run
    // finishes.
    setResults(SearchResults(m_results.items(), query, true));
    m_debouncer.call([this, query] { _run(query); });
}

void SearchController::_run(const SearchQuery& query)
{
    if (m_disposed)
        return;
    // The text of this moment: a run always belongs to the latest text.
    Result<QList<Screenshot>> items = m_service.search(m_searchText);
    if (!items.ok()) {
        // The state stays as it is; the next keystroke or library change searches again.
        qCWarning(lcLorimek) << "search failed:" << items.error();
        return;
    }
    // The disposed flag is checked again after the service returns, so a controller disposed in
    // the meantime publishes nothing.
    if (m_disposed)
        return;
    setResults(SearchResults(std::move(items).value(), query, false));
}

void SearchController::setResults(SearchResults results)
{
    m_results = std::move(results);
    emit resultsChanged();
}
