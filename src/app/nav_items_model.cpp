/*
 * Holds the rail's five fixed items in a vector and serves them to QML through the role names.
 * setLocation decides which item is active. setCounts and setCollectionCount feed badge numbers
 * into the first three rows through setBadge. Each change is announced with dataChanged for just
 * the affected rows and roles.
 */
#include "app/nav_items_model.h"

namespace {
// Row numbers follow the order of m_items in the constructor, and setBadge indexes by them, so
// reordering one means reordering the other.
enum Row { dashboard, collections, favorites, recent, settings };
}

// Dashboard, Collections and Favorites start at 0, a badge with no pill yet. Recent and Settings
// start at -1 and nothing here changes them, so they never get a badge.
NavItemsModel::NavItemsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_items{
          {QStringLiteral("Dashboard"), QStringLiteral("/"), QStringLiteral("dashboard"),
           QStringLiteral("dashboard_filled"), 0, false},
          {QStringLiteral("Collections"), QStringLiteral("/collections"),
           QStringLiteral("folder_special"), QStringLiteral("folder_special_filled"), 0, false},
          {QStringLiteral("Favorites"), QStringLiteral("/favorites"), QStringLiteral("heart"),
           QStringLiteral("heart_filled"), 0, false},
          {QStringLiteral("Recent"), QStringLiteral("/recent"), QStringLiteral("history"),
           QStringLiteral("history"), -1, false},
          {QStringLiteral("Settings"), QStringLiteral("/settings"), QStringLiteral("settings"),
           QStringLiteral("settings_filled"), -1, true},
      }
    , m_location(QStringLiteral("/"))
{
}

int NavItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant NavItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size()) {
        return {};
    }
    const Item& item = m_items.at(index.row());
    switch (role) {
    case LabelRole:
        return item.label;
    case RouteRole:
        return item.route;
    case IconRole:
        return item.icon;
    case ActiveIconRole:
        return item.activeIcon;
    case BadgeRole:
        return item.badge;
    case BadgeTextRole:
        return badgeText(item.badge);
    case ActiveRole:
        return isActive(item.route, m_location);
    case DividerBeforeRole:
        return item.dividerBefore;
    default:
        return {};
    }
}

QHash<int, QByteArray> NavItemsModel::roleNames() const
{
    return {{LabelRole, "label"},   {RouteRole, "route"},
            {IconRole, "icon"},     {ActiveIconRole, "activeIcon"},
            {BadgeRole, "badge"},   {BadgeTextRole, "badgeText"},
            {ActiveRole, "active"}, {DividerBeforeRole, "dividerBefore"}};
}

bool NavItemsModel::isActive(const QString& route, const QString& location)
{
    // A prefix test keeps Collections lit on detail pages, so "/collections/12" activates it.
    // Every other route needs an exact match, so "/" is active only at home.
    if (route == QLatin1String("/collections")) {
        return location.startsWith(route);
    }
    return location == route;
}

QString NavItemsModel::badgeText(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

void NavItemsModel::setLocation(const QString& location)
{
    if (location == m_location) {
        return;
    }
    m_location = location;
    // Any row may turn on or off, so all rows are announced, but only for ActiveRole.
    emit dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1), {ActiveRole});
}

void NavItemsModel::setCounts(int total, int favorites)
{
    setBadge(dashboard, total);
    // Qualified because the parameter `favorites` hides the enumerator of that name here.
    setBadge(Row::favorites, favorites);
}

void NavItemsModel::setCollectionCount(int count)
{
    setBadge(collections, count);
}

QString NavItemsModel::activeRoute() const
{
    // Returns the first active item in row order. At "/collections/12" this is "/collections"; at
    // "/auth" no item is active and the result is empty.
    for (const Item& item : m_items) {
        if (isActive(item.route, m_location)) {
            return item.route;
        }
    }
    return {};
}

int NavItemsModel::badgeFor(const QString& route) const
{
    for (const Item& item : m_items) {
        if (item.route == route) {
            return item.badge;
        }
    }
    return -1;
}

void NavItemsModel::setBadge(int row, int count)
{
    Item& item = m_items[row];
    // Negative counts are clamped to 0, so a badge that has been set never goes back to -1. With 0
    // the badge text is empty and no pill shows.
    const int value = qMax(0, count);
    if (item.badge == value) {
        return;
    }
    item.badge = value;
    emit dataChanged(index(row), index(row), {BadgeRole, BadgeTextRole});
}
