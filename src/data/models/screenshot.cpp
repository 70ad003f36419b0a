#include "data/models/screenshot.h"

#include "data/db/sql_statement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// Column positions of one result row, found in a single pass so that optional columns may be
// absent from the statement.
struct Columns {
    enum Field {
        Id,
        Path,
        FileName,
        Folder,
        ContentHash,
        TakenAt,
        OcrText,
        Title,
        Summary,
        Tags,
        Category,
        SourceApp,
        Width,
        Height,
        IsFavorite,
        Status,
        FieldCount
    };

    explicit Columns(sqlite3_stmt* stmt)
    {
        static constexpr const char* names[FieldCount] = {
            "id",       "path",   "file_name",   "folder", "content_hash", "taken_at",
            "ocr_text", "title",  "summary",     "tags",   "category",     "source_app",
            "width",    "height", "is_favorite", "status"};
        std::fill(std::begin(index), std::end(index), -1);
        const int count = sqlite3_column_count(stmt);
        for (int column = 0; column < count; ++column) {
            const char* name = sqlite3_column_name(stmt, column);
            for (int field = 0; field < FieldCount; ++field) {
                if (index[field] < 0 && std::strcmp(name, names[field]) == 0) {
                    index[field] = column;
                    break;
                }
            }
        }
    }

    int index[FieldCount];
};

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
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt, column)) : QString();
}

qint64 intAt(sqlite3_stmt* stmt, int column)
{
    return isNull(stmt, column) ? 0 : sqlite3_column_int64(stmt, column);
}

} // namespace

Screenshot Screenshot::fromRow(const SqlStatement& row)
{
    sqlite3_stmt* stmt = row.handle();
    const Columns columns(stmt);
    const auto at = [&](Columns::Field field) { return columns.index[field]; };

    Screenshot s;
    s.m_id = intAt(stmt, at(Columns::Id));
    s.m_path = textAt(stmt, at(Columns::Path));
    s.m_fileName = textAt(stmt, at(Columns::FileName));
    s.m_folder = textAt(stmt, at(Columns::Folder));
    s.m_contentHash = textAt(stmt, at(Columns::ContentHash));
    s.m_takenAt = QDateTime::fromMSecsSinceEpoch(intAt(stmt, at(Columns::TakenAt)));
    s.m_ocrText = textAt(stmt, at(Columns::OcrText));
    s.m_title = textAt(stmt, at(Columns::Title));
    s.m_summary = textAt(stmt, at(Columns::Summary));
    const int tags = at(Columns::Tags);
    if (tags >= 0 && sqlite3_column_type(stmt, tags) == SQLITE_TEXT) {
        s.m_tags = decodeTags(textAt(stmt, tags));
    }
    s.m_category = textAt(stmt, at(Columns::Category));
    s.m_sourceApp = textAt(stmt, at(Columns::SourceApp));
    s.m_width = intAt(stmt, at(Columns::Width));
    s.m_height = intAt(stmt, at(Columns::Height));
    s.m_isFavorite = intAt(stmt, at(Columns::IsFavorite)) != 0;
    s.m_status = indexStatusFromName(textAt(stmt, at(Columns::Status)));
    return s;
}

QStringList Screenshot::decodeTags(const QString& json)
{
    if (json.isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    const QJsonArray array = document.array();
    QStringList tags;
    tags.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString()) {
            return {};
        }
        tags.append(value.toString());
    }
    return tags;
}

double Screenshot::aspectRatio() const
{
    if (m_width > 0 && m_height > 0) {
        return std::clamp(double(m_width) / double(m_height), 0.55, 2.1);
    }
    return 0.8;
}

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
LORIMEK_SCREENSHOT_WITH(TakenAt, const QDateTime&, m_takenAt)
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
