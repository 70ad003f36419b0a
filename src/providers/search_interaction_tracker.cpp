/*
 * Records which screenshots a user opens while searching, so later searches can favour them.
 * Selection changes come in with the current search text. Openings with blank text, or with text
 * that yields no personalization tokens, are skipped. The rest go to the personalization
 * repository, and any failure there is only logged.
 */
#include "providers/search_interaction_tracker.h"

#include "core/utils/log.h"
#include "data/repositories/search_personalization_repository.h"
#include "services/search/query_understanding.h"
#include "services/search/search_service.h"

#include <exception>

SearchInteractionTracker::SearchInteractionTracker(SearchPersonalizationRepository& personalization,
                                                   QObject* parent)
    : QObject(parent)
    , m_personalization(personalization)
{
}

void SearchInteractionTracker::onSelectedScreenshotChanged(
    const std::optional<Screenshot>& screenshot, const QString& searchText)
{
    // An empty optional means the viewer closed, which records nothing.
    if (screenshot)
        onScreenshotOpened(*screenshot, searchText);
}

void SearchInteractionTracker::onScreenshotOpened(const Screenshot& screenshot,
                                                  const QString& searchText)
{
    if (searchText.trimmed().isEmpty())
        return;
    // The same words the search looks up; the time of day does not change them.
    const QStringList tokens =
        SearchService::personalizationTokens(QueryUnderstanding::understand(searchText));
    // Tokens come from the understood query, not the raw text, so text made only of words that
    // produce no tokens is also skipped here.
    if (tokens.isEmpty())
        return;
    const Status recorded = m_personalization.recordOpen(screenshot.category(), tokens,
                                                         screenshot.id(), screenshot.tags());
    // A failed Status is logged and dropped. The selection change that triggered this goes on
    // regardless.
    if (!recorded.ok())
        qCWarning(lcLorimek) << "recording a search opening failed:" << recorded.error();
}
