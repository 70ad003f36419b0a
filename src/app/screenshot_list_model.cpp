#include "app/screenshot_list_model.h"

#include "app/list_diff.h"

ScreenshotListModel::ScreenshotListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ScreenshotListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ScreenshotListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const Screenshot& shot = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return shot.id();
    case PathRole:
        return shot.path();
    case TitleRole:
        return shot.title();
    case Qt::DisplayRole:
    case AccessibleNameRole:
        // Qt::DisplayRole gives the same text as the accessible name.
        return accessibleName(shot);
    case FileNameRole:
        return shot.fileName();
    case AspectRatioRole:
        return shot.aspectRatio();
    case IsFavoriteRole:
        return shot.isFavorite();
    case TakenAtRole:
        return shot.takenAt();
    case OcrTextRole:
        return shot.ocrText();
    case CategoryRole:
        return shot.category();
    case ThumbnailRole:
        // Built on each request from the path and content hash, so a changed file yields a new
        // address.
        return thumbnailUrl(shot.path(), shot.contentHash());
    default:
        return {};
    }
}

QHash<int, QByteArray> ScreenshotListModel::roleNames() const
{
    return roles();
}

// Static so the role names are available without a model instance; roleNames only returns them.
QHash<int, QByteArray> ScreenshotListModel::roles()
{
    return {{IdRole, "screenshotId"},       {PathRole, "path"},
            {TitleRole, "title"},           {AccessibleNameRole, "accessibleName"},
            {FileNameRole, "fileName"},     {AspectRatioRole, "aspectRatio"},
            {IsFavoriteRole, "isFavorite"}, {TakenAtRole, "takenAt"},
            {OcrTextRole, "ocrText"},       {CategoryRole, "category"},
            {ThumbnailRole, "thumbnail"}};
}

void ScreenshotListModel::setItems(const QList<Screenshot>& items)
{
    const int before = count();
    QList<qint64> from;
    from.reserve(m_items.size());
    for (const Screenshot& shot : std::as_const(m_items)) {
        from.append(shot.id());
    }
    QList<qint64> to;
    to.reserve(items.size());
    for (const Screenshot& shot : items) {
        to.append(shot.id());
    }
    // Kept rows hold their old records until the end, for the comparison below.
    typename ListDiff<qint64>::Steps steps;
    steps.remove = [&](int first, int last) {
        beginRemoveRows({}, first, last);
        m_items.remove(first, last - first + 1);
        endRemoveRows();
    };
    steps.insert = [&](int first, int last) {
        beginInsertRows({}, first, last);
        // Inserted rows get empty records first, then the record at the same row of the new list.
        // The callback therefore expects row numbers that are already positions in `items`.
        m_items.insert(first, last - first + 1, Screenshot());
        for (int row = first; row <= last; ++row) {
            m_items[row] = items.at(row);
        }
        endInsertRows();
    };
    // A search ranked again reorders its rows: moved, the cards and the focus stay.
    steps.move = [&](int fromRow, int toRow) {
        beginMoveRows({}, fromRow, fromRow, {}, toRow);
        m_items.move(fromRow, toRow);
        endMoveRows();
    };
    if (!ListDiff<qint64>::apply(from, to, steps)) {
        // When the diff gives up, views rebuild every row.
        beginResetModel();
        m_items = items;
        endResetModel();
    } else {
        Q_ASSERT(m_items.size() == items.size());
        // Kept rows that changed: one notification per run of changed rows.
        int runStart = -1;
        // Runs one row past the end so that a run reaching the last row is closed. With 3 rows and
        // rows 1 and 2 changed, the extra pass at row 3 emits dataChanged(1, 2).
        for (int row = 0; row <= count(); ++row) {
            const bool changed = row < count() && !sameContent(m_items.at(row), items.at(row));
            if (row < count()) {
                // Every kept row takes the new record, changed or not, so afterwards m_items
                // equals `items`.
                m_items[row] = items.at(row);
            }
            if (changed && runStart < 0) {
                runStart = row;
            } else if (!changed && runStart >= 0) {
                emit dataChanged(index(runStart), index(row - 1));
                runStart = -1;
            }
        }
    }
    // countChanged fires only when the row count differs; itemsReplaced fires on every call.
    if (count() != before) {
        emit countChanged();
    }
    emit itemsReplaced();
}

int ScreenshotListModel::rowOf(qint64 id) const
{
    // A linear scan that returns the first row with that id, or -1 when none has it.
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row).id() == id) {
            return row;
        }
    }
    return -1;
}

QUrl ScreenshotListModel::thumbnailUrl(const QString& path, const QString& version)
{
    if (path.isEmpty()) {
        return {};
    }
    // The path travels percent-encoded as one segment, so "#", "?" and "%" stay part of it; the
    // content hash makes a changed file a new address for the image cache.
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QStringLiteral("thumbnail"));
    // For example, "/shots/a b#1.png" becomes the path "/%2Fshots%2Fa%20b%231.png", because
    // toPercentEncoding also encodes the slashes.
    url.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(path)),
                QUrl::StrictMode);
    // Without a hash the address has no query.
    if (!version.isEmpty()) {
        url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(version)),
                     QUrl::StrictMode);
    }
    return url;
}

QString ScreenshotListModel::accessibleName(const Screenshot& screenshot)
{
    // A title of only spaces counts as empty, and the file name is used instead.
    return screenshot.title().trimmed().isEmpty() ? screenshot.fileName() : screenshot.title();
}

bool ScreenshotListModel::sameContent(const Screenshot& a, const Screenshot& b)
{
    // Compares width and height rather than aspectRatio. It also compares contentHash, which the
    // thumbnail address depends on.
    return a.id() == b.id() && a.path() == b.path() && a.title() == b.title() &&
           a.fileName() == b.fileName() && a.width() == b.width() && a.height() == b.height() &&
           a.isFavorite() == b.isFavorite() && a.takenAt() == b.takenAt() &&
           a.ocrText() == b.ocrText() && a.category() == b.category() &&
           a.contentHash() == b.contentHash();
}
