#pragma once

#include <QObject>
#include <QString>

class Router;

// The top bar's side of the shared search: the search text (`searchTextProvider`), whether a
// search is waiting or running, and the field's reactions. The search controller is attached by
// following `textChanged` and calling setText/setLoading.
class SearchBarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    // The outcome of the current search: whether one is shown, and how many screenshots it found.
    Q_PROPERTY(bool resultsActive READ resultsActive NOTIFY resultsChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)

public:
    explicit SearchBarModel(Router* router, QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool loading() const { return m_loading; }
    bool hasText() const { return !m_text.isEmpty(); }
    bool resultsActive() const { return m_resultsActive; }
    int resultCount() const { return m_resultCount; }

public slots:
    void setText(const QString& text);
    void setLoading(bool loading);
    void setResults(bool active, int count);
    // Every edit of the field: the text becomes the search text; a text with something besides
    // white space takes the user to the dashboard, where the results are.
    void edit(const QString& text);
    // The clear button: the search text becomes empty, without navigating.
    void clear();

signals:
    void textChanged(const QString& text);
    void loadingChanged();
    void resultsChanged();

private:
    Router* m_router;
    QString m_text;
    bool m_loading = false;
    bool m_resultsActive = false;
    int m_resultCount = 0;
};
