/*
 * Builds an immutable Collection from its fields, or from the current row of a SqlStatement, with
 * NULL columns turned into defaults.
 */
#include "data/models/collection.h"

#include "data/db/sql_statement.h"

Collection::Collection(qint64 id, QString name, QRgb color, qint64 itemCount,
                       std::optional<QString> coverPath)
    : m_id(id)
    , m_name(std::move(name))
    , m_color(color)
    , m_itemCount(itemCount)
    , m_coverPath(std::move(coverPath))
{
}

Collection Collection::fromRow(const SqlStatement& row)
{
    // The colour is read as int64 and kept to its low 32 bits. A NULL colour gives defaultColor,
    // and a NULL item_count gives 0.
    const QRgb color = row.isNull("color") ? defaultColor : QRgb(quint32(row.int64("color")));
    const qint64 itemCount = row.isNull("item_count") ? 0 : row.int64("item_count");
    std::optional<QString> cover;
    if (!row.isNull("cover_path")) {
        cover = row.text("cover_path");
    }
    return Collection(row.int64("id"), row.text("name"), color, itemCount, std::move(cover));
}
