/*
 * Computes card geometry in two styles. Masonry puts each card in the currently shortest column,
 * at a height set by its aspect ratio. Day groups give each run of equal labels a full-width
 * header followed by a fixed-aspect grid. Both use columnsFor for the column count and fill a
 * Placement whose slots come in list order with tops never decreasing, and which also records the
 * total height and the tallest slot.
 */
#include "app/card_layout.h"

#include <algorithm>
#include <cmath>

namespace CardLayout {

int columnsFor(qreal available, qreal maxColumn, qreal gap)
{
    if (available <= 0) {
        return 1;
    }
    // Counts the columns of maxColumn plus a gap that fit, with no gap after the last one, and
    // rounds up so columns shrink rather than leave space. The epsilon stops an exact fit from
    // gaining a column: 812 wide with 260 and 16 gives 828 / 276 = 3.0, so 3 columns, not 4. A
    // width of 600 gives 2.23, so 3 narrower columns.
    return std::max(1, int(std::ceil((available + gap) / (maxColumn + gap) - 1e-9)));
}

Placement masonry(const QList<double>& aspectRatios, qreal width, qreal top)
{
    Placement placement;
    const qreal available = std::max<qreal>(0, width - 2 * masonrySide);
    placement.columns = columnsFor(available, masonryMaxColumn, masonryGap);
    placement.columnWidth =
        std::max<qreal>(1, (available - masonryGap * (placement.columns - 1)) / placement.columns);
    QList<qreal> bottoms(placement.columns, top);
    placement.places.reserve(aspectRatios.size());
    const int count = int(aspectRatios.size());
    for (int row = 0; row < count; ++row) {
        // min_element picks the first of equal bottoms, so ties go to the leftmost column; since
        // only that minimum grows, each new top is at least the previous one.
        const auto shortest = std::min_element(bottoms.begin(), bottoms.end());
        const int column = int(shortest - bottoms.begin());
        // A missing or non-positive ratio falls back to 0.8, so a 200-wide column gives a 250-high
        // card.
        const double ratio = aspectRatios.at(row) > 0 ? aspectRatios.at(row) : 0.8;
        const qreal height = placement.columnWidth / ratio;
        Slot slot;
        slot.rect = QRectF(masonrySide + column * (placement.columnWidth + masonryGap), *shortest,
                           placement.columnWidth, height);
        slot.row = row;
        slot.groupFirst = 0;
        slot.groupSize = count;
        placement.tallest = std::max(placement.tallest, height);
        *shortest += height + masonryGap;
        placement.places.append(slot);
    }
    const qreal deepest = *std::max_element(bottoms.begin(), bottoms.end());
    // The last card's trailing gap gives way to the bottom margin; an empty list ends at top, with
    // no margin.
    placement.height = count > 0 ? deepest - masonryGap + masonryBottom : top;
    return placement;
}

Placement dayGroups(const QStringList& labels, qreal width, qreal top)
{
    Placement placement;
    const qreal available = std::max<qreal>(0, width - 2 * groupSide);
    placement.columns = columnsFor(available, groupMaxColumn, groupGap);
    placement.columnWidth =
        std::max<qreal>(1, (available - groupGap * (placement.columns - 1)) / placement.columns);
    const qreal cellHeight = placement.columnWidth / groupCellAspect;
    placement.tallest = std::max(cellHeight, groupHeaderHeight);
    placement.places.reserve(labels.size() + 16);

    qreal y = top;
    const int count = int(labels.size());
    for (int first = 0; first < count;) {
        int end = first + 1;
        // Only adjacent equal labels join; the same label further on starts a new group with its
        // own header.
        while (end < count && labels.at(end) == labels.at(first)) {
            ++end;
        }
        const int size = end - first;
        y += groupHeaderAbove;
        Slot header;
        header.rect = QRectF(groupSide, y, available, groupHeaderHeight);
        header.row = first;
        header.header = true;
        header.groupFirst = first;
        header.groupSize = size;
        header.label = labels.at(first);
        placement.places.append(header);
        y += groupHeaderHeight + groupHeaderBelow;
        for (int i = 0; i < size; ++i) {
            const int column = i % placement.columns;
            const int line = i / placement.columns;
            Slot card;
            card.rect =
                QRectF(groupSide + column * (placement.columnWidth + groupGap),
                       y + line * (cellHeight + groupGap), placement.columnWidth, cellHeight);
            card.row = first + i;
            card.groupFirst = first;
            card.groupSize = size;
            placement.places.append(card);
        }
        const int lines = (size + placement.columns - 1) / placement.columns;
        // No gap follows the last line: 5 cards in 3 columns take 2 lines, one gap; the next
        // header's space above parts the groups.
        y += lines * cellHeight + (lines - 1) * groupGap;
        first = end;
    }
    placement.height = y + (count > 0 ? groupBottom : 0);
    return placement;
}

} // namespace CardLayout
