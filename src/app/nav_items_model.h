#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

// The rail's navigation items, their badges and which one is active for the current location.
class NavItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        RouteRole,
        IconRole,
        ActiveIconRole,
        BadgeRole,     // the count, or -1 for an item without a badge
        BadgeTextRole, // the pill's text; empty when no pill is shown
        ActiveRole,
        DividerBeforeRole,
    };

    explicit NavItemsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether the item for `route` is active at `location`.
    static bool isActive(const QString& route, const QString& location);
    // The pill's text for a count: the plain decimal number, or empty for 0 and below.
    static QString badgeText(int count);

    void setLocation(const QString& location);
    void setCounts(int total, int favorites);
    void setCollectionCount(int count);

    Q_INVOKABLE QString activeRoute() const;
    Q_INVOKABLE int badgeFor(const QString& route) const;

private:
    struct Item {
        QString label;
        QString route;
        QString icon;
        QString activeIcon;
        int badge = -1;
        bool dividerBefore = false;
    };
    void setBadge(int row, int count);

    QVector<Item> m_items;
    QString m_location;
};
