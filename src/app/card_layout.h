#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// Where the cards of a library view go. Pure geometry: the window model builds on it.
namespace CardLayout {

// One placed item: a card (of source row `row`) or a day group's header row.
struct Slot {
    QRectF rect;
    int row = -1;        // the card's row in the list; for a header, its group's first row
    bool header = false; // a day group's header row
    int groupFirst = 0;  // the rows of the card's (or header's) group: the viewer's list
    int groupSize = 0;
    QString label; // header only
};

struct Placement {
    QList<Slot> places; // tops never decrease along the list
    qreal height = 0;   // the whole content, margins included
    qreal tallest = 0;  // the highest slot
    int columns = 1;
    qreal columnWidth = 0;
};

// Masonry: as many columns as fit at most 260 wide with 16 between them and 32 at either side;
// each card as high as its aspect ratio needs, in the shortest column (the leftmost of equals),
// 16 apart; cards start at `top`, 32 below the last. One group of all rows.
Placement masonry(const QList<double>& aspectRatios, qreal width, qreal top);

// Day groups: per group a header row (24 above, 12 below) and a regular grid of columns at most
// 296 wide, 16 apart, cells 1.06 times as wide as high, 24 at either side; 24 below the last.
// `labels` holds each row's day label; a row joins the previous group when its label is equal.
Placement dayGroups(const QStringList& labels, qreal width, qreal top);

constexpr qreal masonryMaxColumn = 260;
constexpr qreal masonryGap = 16;
constexpr qreal masonrySide = 32;
constexpr qreal masonryBottom = 32;
constexpr qreal groupMaxColumn = 296;
constexpr qreal groupGap = 16;
constexpr qreal groupSide = 24;
constexpr qreal groupHeaderAbove = 24;
constexpr qreal groupHeaderBelow = 12;
constexpr qreal groupHeaderHeight = 20;
constexpr qreal groupCellAspect = 1.06;
constexpr qreal groupBottom = 24;

// Columns of at most `maxColumn` with `gap` between them across `available`: at least one.
int columnsFor(qreal available, qreal maxColumn, qreal gap);

} // namespace CardLayout
