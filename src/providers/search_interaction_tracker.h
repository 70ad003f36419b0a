#pragma once

#include "data/models/screenshot.h"

#include <QObject>
#include <QString>

#include <optional>

class SearchPersonalizationRepository;

// Credits the words of the current search to each screenshot opened while search text is
// present, so later searches with those words rank it (and its category) higher.
class SearchInteractionTracker : public QObject {
    Q_OBJECT

public:
    explicit SearchInteractionTracker(SearchPersonalizationRepository& personalization,
                                      QObject* parent = nullptr);

public slots:
    // Connected to changes of the open screenshot (none: the viewer closed), with the search
    // text of that moment. Store failures lose this recording only; they never escape.
    void onSelectedScreenshotChanged(const std::optional<Screenshot>& screenshot,
                                     const QString& searchText);
    void onScreenshotOpened(const Screenshot& screenshot, const QString& searchText);

private:
    SearchPersonalizationRepository& m_personalization;
};
