/*
 * Builds Screenshot values from SQLite result rows and supplies the record's copy-and-replace
 * setters, its tag decoding and its aspect ratio. fromRow makes a one-off Reader. A Reader finds
 * each field's column position by name once, then read() pulls the current row through the
 * NULL-tolerant helpers textAt and intAt, so missing or NULL columns leave the member defaults in
 * place. Tags are stored as JSON text and pass through decodeTags. The with… setters come from one
 * macro: each copies the record and replaces one member.
 */
#include "data/models/screenshot.h"

#include "data/db/sql_statement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// A negative index means the statement has no column of that name, the Reader's -1. It is treated
// like a SQL NULL, so callers fall back to their defaults.
bool isNull(sqlite3_stmt* stmt, int column)
{
    return column < 0 || sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

QString textAt(sqlite3_stmt* stmt, int column)
{
    if (isNull(stmt, column)) {
        return QString();
    }
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // The length comes from sqlite3_column_bytes, fetched after sqlite3_column_text, so the whole
    // stored text is converted and not just the part up to a zero byte.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt, column)) : QString();
}

qint64 intAt(sqlite3_stmt* stmt, int column)
{
    return isNull(stmt, column) ? 0 : sqlite3_column_int64(stmt, column);
}

} // namespace

Screenshot Screenshot::fromRow(const SqlStatement& row)
{
    // Resolves the column names for this single row. Reading many rows of one statement through
    // one shared Reader avoids repeating the lookup.
    return Reader(row).read();
}

Screenshot::Reader::Reader(const SqlStatement& statement)
    : m_statement(statement)
{
    // The order must match the Field enum, because names[field] is indexed by enum value.
    static constexpr const char* names[FieldCount] = {
        "id",       "path",   "file_name",   "folder", "content_hash", "taken_at",
        "ocr_text", "title",  "summary",     "tags",   "category",     "source_app",
        "width",    "height", "is_favorite", "status"};
    // -1 marks a field whose column is absent, which read() turns into the default value.
    std::fill(std::begin(m_index), std::end(m_index), -1);
    sqlite3_stmt* stmt = statement.handle();
    const int count = sqlite3_column_count(stmt);
    for (int column = 0; column < count; ++column) {
        const char* name = sqlite3_column_name(stmt, column);
        for (int field = 0; field < FieldCount; ++field) {
            // The first column with a matching name wins, and the break lets one column fill at
            // most one field. If a join returns two "id" columns, the earlier one is used.
            if (m_index[field] < 0 && std::strcmp(name, names[field]) == 0) {
                m_index[field] = column;
                break;
            }
        }
    }
}

Screenshot Screenshot::Reader::read() const
{
    sqlite3_stmt* stmt = m_statement.handle();
    Screenshot s;
    s.m_id = intAt(stmt, m_index[Id]);
    s.m_path = textAt(stmt, m_index[Path]);
    s.m_fileName = textAt(stmt, m_index[FileName]);
    s.m_folder = textAt(stmt, m_index[Folder]);
    s.m_contentHash = textAt(stmt, m_index[ContentHash]);
    s.m_takenAtMs = intAt(stmt, m_index[TakenAt]);
    // Every row read counts as having a capture time: a NULL or absent taken_at becomes 0 ms since
    // the epoch.
    s.m_hasTakenAt = true;
    s.m_ocrText = textAt(stmt, m_index[OcrText]);
    s.m_title = textAt(stmt, m_index[Title]);
    s.m_summary = textAt(stmt, m_index[Summary]);
    const int tags = m_index[Tags];
    // Only TEXT values are decoded. NULL, blob or numeric values leave the tag list empty. The
    // bytes go to the parser without first becoming a QString.
    if (tags >= 0 && sqlite3_column_type(stmt, tags) == SQLITE_TEXT) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, tags));
        s.m_tags = decodeTags(QByteArrayView(data, data ? sqlite3_column_bytes(stmt, tags) : 0));
    }
    s.m_category = textAt(stmt, m_index[Category]);
    s.m_sourceApp = textAt(stmt, m_index[SourceApp]);
    s.m_width = intAt(stmt, m_index[Width]);
    s.m_height = intAt(stmt, m_index[Height]);
    s.m_isFavorite = intAt(stmt, m_index[IsFavorite]) != 0;
    s.m_status = indexStatusFromName(textAt(stmt, m_index[Status]));
    return s;
}

QStringList Screenshot::decodeTags(const QString& json)
{
    // Converts to UTF-8 and hands over to the byte-view overload, so both overloads follow the
    // same rules.
    return decodeTags(QByteArrayView(json.toUtf8()));
}

QStringList Screenshot::decodeTags(QByteArrayView json)
{
    // No tags at all, the common case, without the parser.
    if (json.isEmpty() || json == "[]") {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    const QJsonArray array = document.array();
    QStringList tags;
    tags.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString()) {
            // A single non-string element discards the whole list, not just that element: ["a", 3]
            // gives no tags.
            return {};
        }
        tags.append(value.toString());
    }
    return tags;
}

double Screenshot::aspectRatio() const
{
    if (m_width > 0 && m_height > 0) {
        // For example, 1920x1080 gives 1.78, which is kept. 3000x500 gives 6.0, clamped to 2.1.
        // 400x1000 gives 0.4, raised to 0.55.
        return std::clamp(double(m_width) / double(m_height), 0.55, 2.1);
    }
    return 0.8;
}

// Defines with<Name>(value): copy *this, assign the one member, return the copy. The original is
// never changed.
#define LORIMEK_SCREENSHOT_WITH(Name, Type, member)                                                \
    Screenshot Screenshot::with##Name(Type value) const                                            \
    {                                                                                              \
        Screenshot copy = *this;                                                                   \
        copy.member = value;                                                                       \
        return copy;                                                                               \
    }

LORIMEK_SCREENSHOT_WITH(Id, qint64, m_id)
LORIMEK_SCREENSHOT_WITH(Path, const QString&, m_path)
LORIMEK_SCREENSHOT_WITH(FileName, const QString&, m_fileName)
LORIMEK_SCREENSHOT_WITH(Folder, const QString&, m_folder)
LORIMEK_SCREENSHOT_WITH(ContentHash, const QString&, m_contentHash)
LORIMEK_SCREENSHOT_WITH(OcrText, const QString&, m_ocrText)
LORIMEK_SCREENSHOT_WITH(Title, const QString&, m_title)
LORIMEK_SCREENSHOT_WITH(Summary, const QString&, m_summary)
LORIMEK_SCREENSHOT_WITH(Tags, const QStringList&, m_tags)
LORIMEK_SCREENSHOT_WITH(Category, const QString&, m_category)
LORIMEK_SCREENSHOT_WITH(SourceApp, const QString&, m_sourceApp)
LORIMEK_SCREENSHOT_WITH(Width, qint64, m_width)
LORIMEK_SCREENSHOT_WITH(Height, qint64, m_height)
LORIMEK_SCREENSHOT_WITH(Favorite, bool, m_isFavorite)
LORIMEK_SCREENSHOT_WITH(Status, IndexStatus, m_status)

#undef LORIMEK_SCREENSHOT_WITH

Screenshot Screenshot::withTakenAt(const QDateTime& takenAt) const
{
    Screenshot copy = *this;
    // An invalid QDateTime clears the capture time, so takenAt() on the copy is invalid again, and
    // the stored milliseconds go back to 0.
    copy.m_hasTakenAt = takenAt.isValid();
    copy.m_takenAtMs = copy.m_hasTakenAt ? takenAt.toMSecsSinceEpoch() : 0;
    return copy;
}
