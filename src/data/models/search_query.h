#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// One parsed search line: the free text plus the filters given by operators
// ("tag:work", "category:receipt", "folder:downloads", "before:2024-05-01", "after:"/"since:",
// "is:fav"). Immutable.
class SearchQuery {
public:
    SearchQuery() = default;
    SearchQuery(QString text, QStringList tags, std::optional<QString> category,
                std::optional<QString> folder, std::optional<QDateTime> before,
                std::optional<QDateTime> after, bool favoritesOnly);

    // Never fails: anything that is not a recognised operator with a valid value is free text.
    // Date values are read by Iso8601::parse (an out-of-range month or day is not a date).
    static SearchQuery parse(const QString& raw);

    const QString& text() const { return m_text; }
    const QStringList& tags() const { return m_tags; }
    const std::optional<QString>& category() const { return m_category; }
    const std::optional<QString>& folder() const { return m_folder; }
    const std::optional<QDateTime>& before() const { return m_before; }
    const std::optional<QDateTime>& after() const { return m_after; }
    bool favoritesOnly() const { return m_favoritesOnly; }

    // True when there is nothing to search for: no text and no filter.
    bool isEmpty() const;

    bool operator==(const SearchQuery& other) const;
    bool operator!=(const SearchQuery& other) const { return !(*this == other); }

private:
    QString m_text;
    QStringList m_tags;
    std::optional<QString> m_category;
    std::optional<QString> m_folder;
    std::optional<QDateTime> m_before;
    std::optional<QDateTime> m_after;
    bool m_favoritesOnly = false;
};
