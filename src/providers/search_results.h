#pragma once

#include "data/models/screenshot.h"
#include "data/models/search_query.h"

#include <QList>
#include <QMetaType>

// The published state of the search: the latest completed results, the query typed at the
// keystroke that led here (not the refined one), and whether a search is still to come.
class SearchResults {
    Q_GADGET
    Q_PROPERTY(bool loading READ loading CONSTANT)
    Q_PROPERTY(bool active READ isActive CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    SearchResults() = default;
    SearchResults(QList<Screenshot> items, SearchQuery query, bool loading)
        : m_items(std::move(items))
        , m_query(std::move(query))
        , m_loading(loading)
    {
    }

    const QList<Screenshot>& items() const { return m_items; }
    const SearchQuery& query() const { return m_query; }
    bool loading() const { return m_loading; }
    // True when the query is not empty.
    bool isActive() const { return !m_query.isEmpty(); }
    int count() const { return int(m_items.size()); }

    // Same items (by id, in order), query and loading flag.
    bool operator==(const SearchResults& other) const
    {
        return m_items == other.m_items && m_query == other.m_query && m_loading == other.m_loading;
    }
    bool operator!=(const SearchResults& other) const { return !(*this == other); }

private:
    QList<Screenshot> m_items;
    SearchQuery m_query;
    bool m_loading = false;
};

Q_DECLARE_METATYPE(SearchResults)
