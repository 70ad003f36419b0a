/*
 * Keeps the search field's text, loading flag and result summary, and signals only when a setter
 * gets a new value; edit() also routes to the dashboard, while clear() does not.
 */
#include "app/search_bar_model.h"

#include "app/router.h"

SearchBarModel::SearchBarModel(Router* router, QObject* parent)
    : QObject(parent)
    , m_router(router)
{
}

void SearchBarModel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    emit textChanged(m_text);
}

void SearchBarModel::setResults(bool active, int count)
{
    if (active == m_resultsActive && count == m_resultCount) {
        return;
    }
    m_resultsActive = active;
    m_resultCount = count;
    emit resultsChanged();
}

void SearchBarModel::setLoading(bool loading)
{
    if (loading == m_loading) {
        return;
    }
    m_loading = loading;
    emit loadingChanged();
}

void SearchBarModel::edit(const QString& text)
{
    setText(text);
    // Text such as "  " is still stored but causes no navigation, and when the location is already
    // "/" go() is not called again.
    if (m_router && !text.trimmed().isEmpty() && m_router->location() != QLatin1String("/")) {
        m_router->go(QStringLiteral("/"));
    }
}

void SearchBarModel::clear()
{
    setText(QString());
}
