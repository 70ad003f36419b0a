/*
 * Serves as a list model whose rows are a contiguous slice of the full card placement. rebuild
 * recomputes every slot from the source and reconciles the current rows with the new slice by key,
 * while updateWindow only trims or extends the ends as the viewport moves. m_window always mirrors
 * places[m_range.first, m_range.last), with m_windowKeys parallel to it. After a fresh start, a
 * single-shot timer widens m_reach step by step, so visibleRange first covers only the viewport.
 * Source rows reported as changed are gathered here and announced at the next rebuild.
 */
#include "app/card_window_model.h"

#include "app/list_diff.h"
#include "app/screenshot_list_model.h"
#include "core/utils/formatters.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>

// At the default warning threshold, the rebuild timing below prints only when debug output of this
// category is enabled.
Q_LOGGING_CATEGORY(lcCardTiming, "lorimek.library.timing.cards", QtWarningMsg)

namespace {
// Longer than the wait for the next frame, so the cards in view are drawn before more are built.
constexpr int reachStepMs = 16;
// About a row of cards or two per step.
constexpr qreal reachStep = 300;
} // namespace

CardWindowModel::CardWindowModel(QObject* parent)
    : QAbstractListModel(parent)
{
    // Single-shot, so each growth step waits a full interval after the previous step's work
    // instead of ticks piling up.
    m_reachGrowth.setSingleShot(true);
    m_reachGrowth.setInterval(reachStepMs);
    connect(&m_reachGrowth, &QTimer::timeout, this, &CardWindowModel::growReach);
}

int CardWindowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CardWindowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const CardLayout::Slot& slot = m_window.at(index.row());
    switch (role) {
    case KindRole:
        return slot.header ? QStringLiteral("header") : QStringLiteral("card");
    case RowRole:
        return slot.row;
    case CardXRole:
        return slot.rect.x();
    case CardYRole:
        return slot.rect.y();
    case CardWidthRole:
        return slot.rect.width();
    case CardHeightRole:
        return slot.rect.height();
    case LabelRole:
        return slot.label;
    case GroupFirstRole:
        return slot.groupFirst;
    case GroupSizeRole:
        return slot.groupSize;
    default:
        // Other roles are forwarded to the source for cards only; headers and rows the source no
        // longer has give an empty value.
        if (slot.header || !m_source || slot.row >= m_source->count()) {
            return {};
        }
        return m_source->data(m_source->index(slot.row), role);
    }
}

QHash<int, QByteArray> CardWindowModel::roleNames() const
{
    // The model's own names are inserted after the source's, so they win on any equal role id.
    QHash<int, QByteArray> names = ScreenshotListModel::roles();
    names.insert(KindRole, "kind");
    names.insert(RowRole, "row");
    names.insert(CardXRole, "cardX");
    names.insert(CardYRole, "cardY");
    names.insert(CardWidthRole, "cardWidth");
    names.insert(CardHeightRole, "cardHeight");
    names.insert(LabelRole, "label");
    names.insert(GroupFirstRole, "groupFirst");
    names.insert(GroupSizeRole, "groupSize");
    return names;
}

void CardWindowModel::setSource(ScreenshotListModel* source)
{
    if (source == m_source) {
        return;
    }
    if (m_source) {
        // Drops every connection from the old source to this model, including the dataChanged
        // lambda below.
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& first, const QModelIndex& last) {
                    // Changes are only recorded here; views hear of them when the next rebuild
                    // finds those rows in the window.
                    for (int row = first.row(); row <= last.row(); ++row) {
                        m_changedSourceRows.insert(row);
                    }
                });
        connect(m_source, &ScreenshotListModel::itemsReplaced, this, &CardWindowModel::rebuild);
        connect(m_source, &QObject::destroyed, this, &CardWindowModel::rebuild);
    }
    emit sourceChanged();
    rebuild();
}

void CardWindowModel::setArrangement(Arrangement arrangement)
{
    if (arrangement == m_arrangement) {
        return;
    }
    m_arrangement = arrangement;
    emit arrangementChanged();
    rebuild();
}

void CardWindowModel::setWidth(qreal width)
{
    // Adding 1 lets qFuzzyCompare, which fails for values at zero, treat 0 and 0 as equal; the
    // other float setters use the same test.
    if (qFuzzyCompare(width + 1, m_width + 1)) {
        return;
    }
    m_width = width;
    emit widthChanged();
    // A new width changes the columns and every slot, so the whole placement is rebuilt, not only
    // the window.
    rebuild();
}

void CardWindowModel::setTopInset(qreal inset)
{
    if (qFuzzyCompare(inset + 1, m_topInset + 1)) {
        return;
    }
    m_topInset = inset;
    emit topInsetChanged();
    rebuild();
}

void CardWindowModel::setViewportY(qreal y)
{
    if (qFuzzyCompare(y + 1, m_viewportY + 1)) {
        return;
    }
    m_viewportY = y;
    emit viewportChanged();
    // Scrolling leaves the placement as it is; only the ends of the window move.
    updateWindow();
}

void CardWindowModel::setViewportHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_viewportHeight + 1)) {
        return;
    }
    m_viewportHeight = height;
    emit viewportChanged();
    updateWindow();
}

void CardWindowModel::setCacheExtent(qreal extent)
{
    if (qFuzzyCompare(extent + 1, m_cacheExtent + 1)) {
        return;
    }
    m_cacheExtent = extent;
    // Shrinking the extent cuts the reach at once; when the reach is below the extent, the timer
    // grows it toward the extent in steps.
    m_reach = std::min(m_reach, extent);
    emit viewportChanged();
    updateWindow();
    if (m_reach < m_cacheExtent && !m_reachGrowth.isActive()) {
        m_reachGrowth.start();
    }
}

void CardWindowModel::setReferenceTime(const QDateTime& time)
{
    if (time == m_referenceTime) {
        return;
    }
    m_referenceTime = time;
    // This shares the arrangement's signal because a new "today" changes the day labels and so the
    // groups.
    emit arrangementChanged();
    rebuild();
}

QRectF CardWindowModel::cardRect(int row) const
{
    if (row < 0 || row >= m_slotOfRow.size()) {
        return {};
    }
    // This works for any list row, not only rows in the window, since m_slotOfRow covers the whole
    // placement.
    return m_placement.places.at(m_slotOfRow.at(row)).rect;
}

bool CardWindowModel::samePlace(const CardLayout::Slot& a, const CardLayout::Slot& b) const
{
    // A masonry card's group is always the whole list, whatever its length.
    const bool sameGroup =
        m_arrangement == Masonry || (a.groupFirst == b.groupFirst && a.groupSize == b.groupSize);
    // Group fields count only in day groups: in masonry, groupSize is the list length, so
    // appending a page would otherwise flag every kept card.
    return a.rect == b.rect && a.row == b.row && a.header == b.header && a.label == b.label &&
           sameGroup;
}

qint64 CardWindowModel::keyOf(const CardLayout::Slot& slot) const
{
    if (slot.header) {
        // Negative, so it never meets a screenshot id.
        return -1 - qint64(qHash(slot.label) & 0x3fffffffffffffffULL);
    }
    // A card whose row the source no longer has gets key 0.
    return m_source && slot.row < m_source->count() ? m_source->at(slot.row).id() : 0;
}

void CardWindowModel::rebuild()
{
    QElapsedTimer clock;
    clock.start();
    const int rows = m_source ? m_source->count() : 0;
    if (m_arrangement == Masonry) {
        QList<double> ratios;
        ratios.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            ratios.append(m_source->at(row).aspectRatio());
        }
        m_placement = CardLayout::masonry(ratios, m_width, m_topInset);
    } else {
        const QDateTime now =
            m_referenceTime.isValid() ? m_referenceTime : QDateTime::currentDateTime();
        QStringList labels;
        labels.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            labels.append(Formatters::dayHeader(m_source->at(row).takenAt(), now));
        }
        m_placement = CardLayout::dayGroups(labels, m_width, m_topInset);
    }
    // Resizes the row map to the list length; each card slot then writes its index, and headers
    // are skipped.
    m_slotOfRow.fill(0, rows);
    for (int i = 0; i < m_placement.places.size(); ++i) {
        const CardLayout::Slot& slot = m_placement.places.at(i);
        if (!slot.header) {
            m_slotOfRow[slot.row] = i;
        }
    }
    // Emitted before the rows change, so contentHeight and columns are current when delegates
    // react.
    emit placementChanged();

    const int before = count();
    Range range = visibleRange();
    QList<qint64> keys;
    auto takeKeys = [&]() {
        keys.clear();
        keys.reserve(range.last - range.first);
        for (int i = range.first; i < range.last; ++i) {
            keys.append(keyOf(m_placement.places.at(i)));
        }
    };
    takeKeys();
    const bool nothingStays = std::none_of(
        keys.cbegin(), keys.cend(), [this](qint64 key) { return m_windowKeys.contains(key); });
    // No restart happens when the reach is already zero, since it cannot shrink further.
    if (!keys.isEmpty() && nothingStays && m_reach > 0) {
        // A first view or a whole new list: the cards in view first.
        restartReach();
        // With the reach at zero, the range covers only the viewport, so the keys are taken again.
        range = visibleRange();
        takeKeys();
    }
    ListDiff<qint64>::Steps steps;
    steps.remove = [this](int first, int last) {
        beginRemoveRows({}, first, last);
        m_window.remove(first, last - first + 1);
        m_windowKeys.remove(first, last - first + 1);
        endRemoveRows();
    };
    // j is a position in the new window, so the slot comes from range.first + j and the key from
    // keys at j.
    steps.insert = [this, &range, &keys](int first, int last) {
        beginInsertRows({}, first, last);
        for (int j = first; j <= last; ++j) {
            m_window.insert(j, m_placement.places.at(range.first + j));
            m_windowKeys.insert(j, keys.at(j));
        }
        endInsertRows();
    };
    steps.move = [this](int from, int to) {
        beginMoveRows({}, from, from, {}, to);
        m_window.move(from, to);
        m_windowKeys.move(from, to);
        endMoveRows();
    };
    if (ListDiff<qint64>::apply(m_windowKeys, keys, steps)) {
        // Kept rows may have moved or changed: take the new places and announce the rows whose
        // place or screenshot changed, one run at a time (a page appended below changes none).
        const QList<CardLayout::Slot> previous = m_window;
        m_window = m_placement.places.mid(range.first, range.last - range.first);
        int runStart = -1;
        // The loop runs one past the end to flush a run that reaches the last row: if rows 2 and 3
        // changed and row 4 did not, one dataChanged covers 2 to 3.
        for (int row = 0; row <= count(); ++row) {
            const bool changed =
                row < count() && (!samePlace(previous.at(row), m_window.at(row)) ||
                                  m_changedSourceRows.contains(m_window.at(row).row));
            if (changed && runStart < 0) {
                runStart = row;
            } else if (!changed && runStart >= 0) {
                emit dataChanged(index(runStart), index(row - 1));
                runStart = -1;
            }
        }
    } else {
        // When apply returns false, the rows are replaced wholesale and every delegate is made
        // again.
        beginResetModel();
        m_window = m_placement.places.mid(range.first, range.last - range.first);
        m_windowKeys = keys;
        endResetModel();
    }
    m_range = range;
    // Each recorded source change is announced at most once, whether or not its row was in the
    // window.
    m_changedSourceRows.clear();
    if (count() != before) {
        emit countChanged();
    }
    qCDebug(lcCardTiming) << "rebuilt" << rows << "rows," << count() << "cards in"
                          << clock.elapsed() << "ms";
}

void CardWindowModel::updateWindow()
{
    Range next = visibleRange();
    // Ranges that do not overlap share no delegates, as after a long jump.
    const bool nothingStays = next.first >= m_range.last || next.last <= m_range.first;
    if (next.last > next.first && nothingStays && m_reach > 0) {
        // A first view or a jump far away: the cards in view first.
        restartReach();
        next = visibleRange();
    }
    // Same slice: nothing to insert or remove.
    if (next.first == m_range.first && next.last == m_range.last) {
        return;
    }
    const int before = count();
    const QList<CardLayout::Slot>& places = m_placement.places;
    auto insertSlots = [this, &places](int row, int firstSlot, int n) {
        beginInsertRows({}, row, row + n - 1);
        for (int k = 0; k < n; ++k) {
            m_window.insert(row + k, places.at(firstSlot + k));
            m_windowKeys.insert(row + k, keyOf(places.at(firstSlot + k)));
        }
        endInsertRows();
    };
    auto removeRows = [this](int row, int n) {
        beginRemoveRows({}, row, row + n - 1);
        m_window.remove(row, n);
        m_windowKeys.remove(row, n);
        endRemoveRows();
    };
    // Without overlap, every row goes and the new slice is inserted from row 0.
    const bool disjoint = next.first >= m_range.last || next.last <= m_range.first;
    if (disjoint) {
        if (count() > 0) {
            removeRows(0, count());
        }
        if (next.last > next.first) {
            insertSlots(0, next.first, next.last - next.first);
        }
    } else {
        // Front, then back; afterwards the rows are places [next.first, next.last).
        if (next.first > m_range.first) {
            removeRows(0, next.first - m_range.first);
        } else if (next.first < m_range.first) {
            insertSlots(0, next.first, m_range.first - next.first);
        }
        if (next.last < m_range.last) {
            // After the front step, row 0 holds slot next.first, so slot s sits at row s -
            // next.first. Going from [10, 30) to [14, 40) removes rows 0 to 3, then inserts slots
            // 30 to 39 at row 16.
            removeRows(next.last - next.first, m_range.last - next.last);
        } else if (next.last > m_range.last) {
            insertSlots(m_range.last - next.first, m_range.last, next.last - m_range.last);
        }
    }
    m_range = next;
    if (count() != before) {
        emit countChanged();
    }
}

void CardWindowModel::restartReach()
{
    // With no cache extent there is nothing to grow into, so the reach stays as it is.
    if (m_cacheExtent <= 0) {
        return;
    }
    m_reach = 0;
    m_reachGrowth.start();
}

void CardWindowModel::growReach()
{
    // Steps of 300 up to the extent: the default 900 takes three steps.
    m_reach = std::min(m_cacheExtent, m_reach + reachStep);
    updateWindow();
    if (m_reach < m_cacheExtent) {
        m_reachGrowth.start();
    }
}

CardWindowModel::Range CardWindowModel::visibleRange() const
{
    // A view without a size yet (a page being built) would build cards at a width it never
    // shows them at.
    if (m_width <= 0 || m_viewportHeight <= 0) {
        // An empty range leaves the model with no rows in both rebuild and updateWindow.
        return Range{};
    }
    const QList<CardLayout::Slot>& places = m_placement.places;
    // The band is the viewport widened by the reach on both sides: viewportY 1000, height 800 and
    // reach 900 give 100 to 2700.
    const qreal top = m_viewportY - m_reach;
    const qreal bottom = m_viewportY + std::max<qreal>(0, m_viewportHeight) + m_reach;
    auto byTop = [](const CardLayout::Slot& slot, qreal y) { return slot.rect.top() < y; };
    // Tops never decrease, and nothing is taller than the tallest slot.
    int first =
        int(std::lower_bound(places.cbegin(), places.cend(), top - m_placement.tallest, byTop) -
            places.cbegin());
    // A slot whose top lies more than tallest above the band ends before the band, so the search
    // may start there. The scan then skips slots ending at or above the band top. Because the
    // slice stays contiguous, in masonry it may hold a short slot of another column that ends
    // above the band.
    while (first < places.size() && places.at(first).rect.bottom() <= top) {
        ++first;
    }
    // Slots whose top is at or below the band bottom are left out; std::max keeps the range empty
    // rather than negative.
    int last =
        int(std::lower_bound(places.cbegin(), places.cend(), bottom, byTop) - places.cbegin());
    return Range{first, std::max(first, last)};
}
