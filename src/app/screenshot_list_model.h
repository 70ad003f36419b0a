#pragma once

#include "data/models/screenshot.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>

// The screenshots a view shows, as a list model for QML. A new list is applied as row
// insertions, removals and changes against the current one, so the delegates of screenshots
// that stay are kept (a refresh of thousands of unchanged items changes nothing on screen).
class ScreenshotListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PathRole,
        TitleRole,
        AccessibleNameRole,
        FileNameRole,
        AspectRatioRole,
        IsFavoriteRole,
        TakenAtRole,
        OcrTextRole,
        CategoryRole,
        ThumbnailRole,
    };

    explicit ScreenshotListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    static QHash<int, QByteArray> roles();

    int count() const { return int(m_items.size()); }
    const QList<Screenshot>& items() const { return m_items; }
    const Screenshot& at(int row) const { return m_items.at(row); }
    void setItems(const QList<Screenshot>& items);

    // Row of the screenshot with this id, or -1.
    Q_INVOKABLE int rowOf(qint64 id) const;

    // The address cards load their image from: the thumbnail provider, keyed by the path, with
    // the content hash as version.
    static QUrl thumbnailUrl(const QString& path, const QString& version = QString());
    // What a card is called: its title, or its file name while it has none.
    static QString accessibleName(const Screenshot& screenshot);
    // Whether two records of the same screenshot differ in anything a card shows.
    static bool sameContent(const Screenshot& a, const Screenshot& b);

signals:
    void countChanged();
    // After every setItems(), once all its row changes have been announced.
    void itemsReplaced();

private:
    QList<Screenshot> m_items;
};
