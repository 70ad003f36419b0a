#pragma once

#include <QRgb>
#include <QString>

#include <optional>

class SqlStatement;

// A named group of screenshots with its colour, member count and cover. Immutable.
class Collection {
public:
    static constexpr QRgb defaultColor = 0xFF7C6CF0;

    Collection() = default;
    Collection(qint64 id, QString name, QRgb color = defaultColor, qint64 itemCount = 0,
               std::optional<QString> coverPath = std::nullopt);

    // Reads the current row of a collection query (c.* plus item_count and cover_path).
    static Collection fromRow(const SqlStatement& row);

    qint64 id() const { return m_id; }
    const QString& name() const { return m_name; }
    // ARGB colour value.
    QRgb color() const { return m_color; }
    qint64 itemCount() const { return m_itemCount; }
    // Path of the most recently added member; none for an empty collection and from byId().
    const std::optional<QString>& coverPath() const { return m_coverPath; }

    bool operator==(const Collection&) const = default;

private:
    qint64 m_id = 0;
    QString m_name;
    QRgb m_color = defaultColor;
    qint64 m_itemCount = 0;
    std::optional<QString> m_coverPath;
};
