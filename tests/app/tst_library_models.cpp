/*
 * Tests the library's list models and layout helpers against fixed data built by shot().
 * ScreenshotListModel receives whole lists through setItems and must work out the changes itself,
 * as inserts, removals, moves or single-row changes rather than resets. CardWindowModel takes a
 * list model as its source and keeps rows only for the cards near the viewport, placed as the
 * CardLayout checks describe. QAbstractItemModelTester watches most models, so a signal that does
 * not fit the model's rows fails the test. ViewerState's desktop actions go to ScriptedFiles,
 * which records each call and returns a chosen outcome.
 */
#include "app/card_layout.h"
#include "app/card_window_model.h"
#include "app/library_view_model.h"
#include "app/screenshot_list_model.h"
#include "app/viewer_state.h"
#include "providers/search_results.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// Aspect 16/9 gives width 1777 for height 1000. Without a time, takenAt is a fixed instant minus
// id milliseconds, so a higher id is older and shots(1, n) runs from newest to oldest.
Screenshot shot(qint64 id, double aspect = 16.0 / 9, const QDateTime& takenAt = QDateTime())
{
    return Screenshot()
        .withId(id)
        .withPath(QStringLiteral("/shots/%1.png").arg(id))
        .withFileName(QStringLiteral("%1.png").arg(id))
        .withTitle(QStringLiteral("Shot %1").arg(id))
        .withWidth(qint64(1000 * aspect))
        .withHeight(1000)
        .withTakenAt(takenAt.isValid() ? takenAt
                                       : QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 - id))
        .withOcrText(QStringLiteral("  text of %1 \n").arg(id));
}

// Both ends are included: shots(1, 6) holds ids 1 to 6.
QList<Screenshot> shots(qint64 first, qint64 last)
{
    QList<Screenshot> list;
    for (qint64 id = first; id <= last; ++id) {
        list.append(shot(id));
    }
    return list;
}

// Reads one role from every row of column 0, as 64-bit ids.
QList<qint64> idsOf(const QAbstractItemModel& model, int role)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.append(model.data(model.index(row, 0), role).toLongLong());
    }
    return ids;
}

// Desktop actions that answer as told and remember what they were asked.
class ScriptedFiles : public PlatformFiles {
public:
    // answer is the outcome every action returns; calls records each action as its verb and path,
    // in order.
    FileActionResult answer;
    QStringList calls;
    QCoro::Task<FileActionResult> open(QString path) override
    {
        calls.append("open " + path);
        co_return answer;
    }
    QCoro::Task<FileActionResult> revealInExplorer(QString path) override
    {
        calls.append("reveal " + path);
        co_return answer;
    }
    QCoro::Task<FileActionResult> copyImage(QString path) override
    {
        calls.append("copy " + path);
        co_return answer;
    }
    QCoro::Task<FileActionResult> openUrl(QString url) override
    {
        calls.append("url " + url);
        co_return answer;
    }
};

} // namespace

// The interface's library models: list updates that keep rows, the card layouts and the window
// of cards that exist, the dashboard's texts and chips, and the viewer's list and actions.
class TestLibraryModels : public QObject {
    Q_OBJECT

private slots:
    void refreshKeepsRowsAndTellsOnlyChanges()
    {
        ScreenshotListModel model;
        QAbstractItemModelTester tester(&model);
        // A list of 4,800 shows that refreshes compare the items rather than rebuild the model.
        model.setItems(shots(1, 4800));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // The same 4,800 again: nothing to tell.
        model.setItems(shots(1, 4800));
        QCOMPARE(inserted.size() + removed.size() + changed.size() + reset.size(), 0);

        // One favourite toggled: one row changes.
        QList<Screenshot> next = shots(1, 4800);
        next[10] = next[10].withFavorite(true);
        model.setItems(next);
        QCOMPARE(changed.size(), 1);
        // Both ends of the changed range are row 10, so only that row is announced.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 10);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 10);
        QVERIFY(model.data(model.index(10), ScreenshotListModel::IsFavoriteRole).toBool());

        // A new screenshot on top, the oldest gone: one insertion, one removal.
        next.prepend(shot(0));
        next.removeLast();
        model.setItems(next);
        QCOMPARE(inserted.size(), 1);
        // The second argument of rowsInserted is the first new row: the new shot lands at row 0.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 4799); // its row before the insertion
        QCOMPARE(reset.size(), 0);
        QCOMPARE(idsOf(model, ScreenshotListModel::IdRole).mid(0, 3), (QList<qint64>{0, 1, 2}));
    }

    // A search ranked again (an opened result rises) reorders the list: its rows move, so the
    // cards, and the focus on one of them, stay; the window of cards follows the same way.
    void reorderedListMovesItsRows()
    {
        ScreenshotListModel model;
        QAbstractItemModelTester tester(&model);
        CardWindowModel window;
        QAbstractItemModelTester windowTester(&window);
        // With a width and a viewport height the window can lay out cards as soon as it gets a
        // source.
        window.setWidth(1200);
        window.setViewportHeight(800);
        window.setSource(&model);
        model.setItems(shots(1, 6));
        // Persistent indexes follow moved rows; they stay valid only if the models move rows
        // instead of resetting.
        const QPersistentModelIndex five = model.index(4);
        const QPersistentModelIndex fiveCard = window.index(4);
        QCOMPARE(window.data(fiveCard, ScreenshotListModel::IdRole).toLongLong(), 5);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy windowReset(&window, &QAbstractItemModel::modelReset);

        QList<Screenshot> next = shots(1, 6);
        std::reverse(next.begin(), next.end()); // 6 5 4 3 2 1
        next.removeAt(2);                       // 4 gone
        next.insert(1, shot(7));                // new
        model.setItems(next);
        QCOMPARE(reset.size() + windowReset.size(), 0);
        // Id 5 was row 4 and is now row 2, below 6 and the new 7, in the list and in the window
        // alike.
        QCOMPARE(idsOf(model, ScreenshotListModel::IdRole), (QList<qint64>{6, 7, 5, 3, 2, 1}));
        QCOMPARE(idsOf(window, ScreenshotListModel::IdRole), (QList<qint64>{6, 7, 5, 3, 2, 1}));
        QVERIFY(five.isValid());
        QCOMPARE(five.row(), 2);
        QVERIFY(fiveCard.isValid());
        QCOMPARE(fiveCard.row(), 2);
    }

    void rolesForCards()
    {
        ScreenshotListModel model;
        // The path holds a space, a # and a %, each of which would break a URL that was not
        // encoded.
        model.setItems({shot(7).withTitle(QString()).withPath("/a b/#1 100%.png")});
        const QModelIndex index = model.index(0);
        QCOMPARE(model.data(index, ScreenshotListModel::AccessibleNameRole).toString(),
                 QStringLiteral("7.png")); // no title yet: the file name
        const QUrl thumbnail = model.data(index, ScreenshotListModel::ThumbnailRole).toUrl();
        QCOMPARE(thumbnail.scheme(), QStringLiteral("image"));
        QCOMPARE(thumbnail.host(), QStringLiteral("thumbnail"));
        QVERIFY(!thumbnail.toString(QUrl::FullyEncoded).contains(' '));
        QCOMPARE(QUrl::fromPercentEncoding(thumbnail.path(QUrl::FullyEncoded).mid(1).toUtf8()),
                 QStringLiteral("/a b/#1 100%.png"));
    }

    void masonryColumnsAndShortestColumn()
    {
        // 1,200 wide: 1,136 between the margins, five columns of at most 260 with 16 gaps.
        const CardLayout::Placement placement =
            CardLayout::masonry({1.0, 2.0, 1.0, 1.0, 0.55}, 1200, 100);
        // The column width is (1136 − 64) / 5 = 214.4; a card's height is the width divided by its
        // aspect, so aspect 2 gives half the width.
        QCOMPARE(placement.columns, 5);
        QCOMPARE(placement.columnWidth, (1136.0 - 4 * 16) / 5);
        const qreal w = placement.columnWidth;
        QCOMPARE(placement.places.at(0).rect, QRectF(32, 100, w, w));
        QCOMPARE(placement.places.at(1).rect, QRectF(32 + w + 16, 100, w, w / 2));
        // Columns start at x = 32 and step by w + 16.
        QCOMPARE(placement.places.at(4).rect.x(), 32 + 4 * (w + 16));
        // The sixth goes under the shortest column: the wide second card's.
        const CardLayout::Placement more =
            CardLayout::masonry({1.0, 2.0, 1.0, 1.0, 0.55, 1.0}, 1200, 100);
        // After five cards the columns are w, w/2, w, w and w/0.55 high; the second is the
        // shortest, so the sixth card starts at 100 + w/2 + 16.
        QCOMPARE(more.places.at(5).rect.topLeft(), QPointF(32 + w + 16, 100 + w / 2 + 16));
        // The height is the tallest column, w/0.55 ≈ 389.8, plus the top of 100 and a bottom
        // margin of 32.
        QCOMPARE(more.height, 100 + w / 0.55 + 32);
        // With no cards only the top offset remains.
        QCOMPARE(CardLayout::masonry({}, 1200, 100).height, 100.0);
        QCOMPARE(CardLayout::masonry({1.0}, 200, 0).columns, 1); // narrower than one column
    }

    void dayGroupsRegularGrid()
    {
        const CardLayout::Placement placement =
            CardLayout::dayGroups({"Today", "Today", "Today", "Today", "Yesterday"}, 1048, 60);
        // 1,000 between the margins: columns of at most 296 -> 4 of (1000 - 48) / 4.
        QCOMPARE(placement.columns, 4);
        // Cards are w = 238 wide and w / 1.06 ≈ 224.5 high.
        const qreal w = (1000.0 - 3 * 16) / 4;
        const qreal h = w / 1.06;
        // Two headers and five cards make 7 places.
        QCOMPARE(placement.places.size(), 7);
        QVERIFY(placement.places.at(0).header);
        QCOMPARE(placement.places.at(0).label, QStringLiteral("Today"));
        QCOMPARE(placement.places.at(0).groupSize, 4);
        QCOMPARE(placement.places.at(0).rect.top(), 60.0 + 24);
        // The first card sits below the header's 20 and a gap of 12, at y = 116 and x = 24.
        QCOMPARE(placement.places.at(1).rect, QRectF(24, 60 + 24 + 20 + 12, w, h));
        QCOMPARE(placement.places.at(4).rect.left(), 24 + 3 * (w + 16));
        const CardLayout::Slot& yesterday = placement.places.at(5);
        QVERIFY(yesterday.header);
        // Yesterday's header follows one row of cards and a gap of 24: 116 + 224.5 + 24 = 364.5.
        QCOMPARE(yesterday.rect.top(), 60 + 24 + 20 + 12 + h + 24);
        // groupFirst is the index of the group's first card among the cards, 4 here, not its place
        // index.
        QCOMPARE(placement.places.at(6).groupFirst, 4);
        QCOMPARE(placement.places.at(6).groupSize, 1);
        // The total height ends one row of cards and a 24 gap below Yesterday's header.
        QCOMPARE(placement.height, yesterday.rect.top() + 20 + 12 + h + 24);
    }

    void onlyCardsNearTheViewExist()
    {
        ScreenshotListModel list;
        // 2,000 shots make the content far taller than the view, so the window can hold only part
        // of it.
        list.setItems(shots(1, 2000));
        CardWindowModel window;
        QAbstractItemModelTester tester(&window);
        window.setWidth(1200);
        window.setTopInset(100);
        window.setViewportHeight(800);
        window.setSource(&list);
        // The cards in view come first; those within 900 below follow in steps.
        auto lowestTop = [&window]() {
            qreal lowest = 0;
            for (int row = 0; row < window.count(); ++row) {
                lowest = std::max(
                    lowest, window.data(window.index(row), CardWindowModel::CardYRole).toReal());
            }
            return lowest;
        };
        QVERIFY(window.count() > 0);
        // Right after setSource only cards that start inside the 800-high view exist.
        QVERIFY(lowestTop() < 800);
        const int inView = window.count();
        // The extent is reached when the card after the last one held would start at or below 800
        // + 900.
        auto reachesTheExtent = [&window]() {
            const int lastRow =
                window.data(window.index(window.count() - 1), CardWindowModel::RowRole).toInt();
            return window.cardRect(lastRow + 1).top() >= 800 + 900;
        };
        QVERIFY(!reachesTheExtent());
        // The cards below the view are added over later turns of the event loop, so the extent is
        // reached only after waiting.
        QTRY_VERIFY(reachesTheExtent());
        QVERIFY(window.count() > inView);
        QVERIFY(window.count() < 200);
        const int settled = window.count();
        // After 100 ms the count is the same: the window stops growing once the extent is filled.
        QTest::qWait(100);
        QCOMPARE(window.count(), settled);
        // Everything within 900 below the view, nothing beyond.
        for (int row = 0; row < window.count(); ++row) {
            const qreal y = window.data(window.index(row), CardWindowModel::CardYRole).toReal();
            QVERIFY(y < 800 + 900);
        }
        const int lastRow =
            window.data(window.index(window.count() - 1), CardWindowModel::RowRole).toInt();
        QVERIFY(window.cardRect(lastRow + 1).top() >= 800 + 900);

        // Scrolling adds and removes rows at the ends and keeps the rest.
        QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
        const qint64 keptId =
            window.data(window.index(window.count() - 1), ScreenshotListModel::IdRole).toLongLong();
        // Scrolling to 1000 must add and drop rows at the ends with neither a reset nor a
        // dataChanged, and the last card held before stays.
        window.setViewportY(1000);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 0);
        QVERIFY(idsOf(window, ScreenshotListModel::IdRole).contains(keptId));
        const qreal firstY = window.data(window.index(0), CardWindowModel::CardYRole).toReal();
        const qreal firstH = window.data(window.index(0), CardWindowModel::CardHeightRole).toReal();
        QVERIFY(firstY + firstH > 100);

        // Far away: only the cards there, those in view first, then those above it.
        const qreal lastView = window.contentHeight() - 800;
        auto highestBottom = [&window]() {
            qreal highest = std::numeric_limits<qreal>::max();
            for (int row = 0; row < window.count(); ++row) {
                const QModelIndex at = window.index(row);
                highest = std::min(highest,
                                   window.data(at, CardWindowModel::CardYRole).toReal() +
                                       window.data(at, CardWindowModel::CardHeightRole).toReal());
            }
            return highest;
        };
        window.setViewportY(lastView);
        // Right after the jump every card held ends below lastView, and the last one is id 2,000.
        QVERIFY(highestBottom() > lastView);
        QCOMPARE(idsOf(window, ScreenshotListModel::IdRole).last(), 2000);
        // Cards above the view are then added, until one ends less than 500 above lastView
        // (lastView − 900 + 400).
        QTRY_VERIFY(highestBottom() < lastView - 900 + 400);
        QVERIFY(window.count() < 200);
    }

    void newItemKeepsTheCardsThatStay()
    {
        ScreenshotListModel list;
        list.setItems(shots(1, 300));
        CardWindowModel window;
        QAbstractItemModelTester tester(&window);
        window.setWidth(1200);
        window.setViewportHeight(800);
        window.setSource(&list);
        QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&window, &QAbstractItemModel::rowsInserted);
        QList<Screenshot> next = shots(1, 300);
        next.prepend(shot(0));
        // Prepending one shot must reach the window as one insertion, not as a reset.
        list.setItems(next);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(window.data(window.index(0), ScreenshotListModel::IdRole).toLongLong(), 0);
        // A favourite toggled reaches the card's row.
        next[1] = next[1].withFavorite(true);
        list.setItems(next);
        QVERIFY(window.data(window.index(1), ScreenshotListModel::IsFavoriteRole).toBool());
    }

    // A page appended below leaves the cards on screen alone (no re-announced rows, whose every
    // binding would be evaluated again); a favourite toggled announces only its card.
    void appendedPageAnnouncesOnlyWhatChanged()
    {
        ScreenshotListModel list;
        list.setItems(shots(1, 120));
        CardWindowModel window;
        QAbstractItemModelTester tester(&window);
        window.setWidth(1200);
        window.setViewportHeight(800);
        window.setSource(&list);
        const QList<qint64> before = idsOf(window, ScreenshotListModel::IdRole);
        QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&window, &QAbstractItemModel::modelReset);

        // The 120 new items follow the first 120, and the window's rows stay exactly as they were.
        list.setItems(shots(1, 240));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(idsOf(window, ScreenshotListModel::IdRole), before);

        QList<Screenshot> next = shots(1, 240);
        next[2] = next[2].withFavorite(true);
        list.setItems(next);
        QCOMPARE(changed.size(), 1);
        const auto first = changed.at(0).at(0).value<QModelIndex>();
        const auto last = changed.at(0).at(1).value<QModelIndex>();
        // Id 3 is item 2; its card's row is found through its position in before.
        QCOMPARE(first.row(), before.indexOf(3));
        QCOMPARE(last.row(), first.row());
        QVERIFY(window.data(first, ScreenshotListModel::IsFavoriteRole).toBool());
    }

    void dayGroupWindowCarriesHeadersAndGroups()
    {
        // A fixed reference time keeps the Today and Yesterday labels the same whenever the test
        // runs.
        const QDateTime now(QDate(2025, 3, 20), QTime(12, 0));
        ScreenshotListModel list;
        list.setItems({shot(1, 1.0, now.addSecs(-60)), shot(2, 1.0, now.addSecs(-120)),
                       shot(3, 1.0, now.addDays(-1))});
        CardWindowModel window;
        QAbstractItemModelTester tester(&window);
        window.setArrangement(CardWindowModel::DayGroups);
        window.setReferenceTime(now);
        window.setWidth(1000);
        window.setViewportHeight(900);
        window.setSource(&list);
        // Two headers and three cards: Today with ids 1 and 2, Yesterday with id 3.
        QCOMPARE(window.rowCount(), 5);
        auto at = [&window](int row, int role) { return window.data(window.index(row), role); };
        QCOMPARE(at(0, CardWindowModel::KindRole).toString(), QStringLiteral("header"));
        QCOMPARE(at(0, CardWindowModel::LabelRole).toString(), QStringLiteral("Today"));
        QCOMPARE(at(0, CardWindowModel::GroupSizeRole).toInt(), 2);
        QCOMPARE(at(2, CardWindowModel::KindRole).toString(), QStringLiteral("card"));
        QCOMPARE(at(3, CardWindowModel::LabelRole).toString(), QStringLiteral("Yesterday"));
        // GroupFirstRole 2 is the list index of Yesterday's first card (id 3 is the third item),
        // not its window row 4.
        QCOMPARE(at(4, CardWindowModel::GroupFirstRole).toInt(), 2);
        QCOMPARE(at(4, ScreenshotListModel::IdRole).toLongLong(), 3);
    }

    void emptyLibraryMessage_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("hasStatus");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("folderList");
        // Each row gives a state and the two lines it should produce; folders are listed one per
        // line behind a bullet, or replaced by a fixed line when there are none.
        const QStringList two{"/home/ada/Pictures/Screenshots", "/home/ada/Desktop"};
        QTest::newRow("nothing yet")
            << QStringList() << false << 0 << QString() << false << "Watching for new screenshots."
            << "No folders configured yet.";
        QTest::newRow("idle") << two << false << 0 << QString() << true
                              << "Watching for new screenshots."
                              << "• /home/ada/Pictures/Screenshots\n• /home/ada/Desktop";
        // Paused takes precedence over both the queue of 5 and the current file.
        QTest::newRow("paused wins")
            << two << true << 5 << "a.png" << true << "Indexing is paused — resume in Settings."
            << "• /home/ada/Pictures/Screenshots\n• /home/ada/Desktop";
        // A current file is named even with 2 queued; with no file, a queue of 3 gives the general
        // scanning line.
        QTest::newRow("scanning a file")
            << two.mid(0, 1) << false << 2 << "shot.png" << true << "Scanning shot.png…"
            << "• /home/ada/Pictures/Screenshots";
        QTest::newRow("queued only")
            << two.mid(0, 1) << false << 3 << QString() << true << "Scanning your folders…"
            << "• /home/ada/Pictures/Screenshots";
    }
    void emptyLibraryMessage()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, paused);
        QFETCH(int, queued);
        QFETCH(QString, current);
        QFETCH(bool, hasStatus);
        QFETCH(QString, statusLine);
        QFETCH(QString, folderList);
        std::optional<IndexingStatus> status;
        if (hasStatus) {
            // A status exists only when hasStatus is set, and currentFile is set only when a name
            // is given.
            status = IndexingStatus();
            status->queued = queued;
            if (!current.isEmpty()) {
                status->currentFile = current;
            }
        }
        // The whole message is compared, so the text around the two varying lines must match word
        // for word.
        QCOMPARE(LibraryViewModel::emptyLibraryMessage(folders, paused, status),
                 "Lorimek automatically detects screenshots saved to your watched folders, reads "
                 "the text inside them, and makes everything searchable.\n\n" +
                     statusLine + "\n\nWatched folders:\n" + folderList +
                     "\n\nTake a screenshot with Win+Shift+S (save to file), Print Screen, or "
                     "save an image into a watched folder — it will show up here.");
    }

    void chipsAreAllAndTheFirstFive()
    {
        LibraryViewModel library;
        QSignalSpy chipsChanged(&library, &LibraryViewModel::categoryChipsChanged);
        // Six categories, given in falling count.
        library.setCategories({{"receipt", 12},
                               {"code", 9},
                               {"chat", 7},
                               {"design", 5},
                               {"travel", 3},
                               {"music", 1}});
        const QVariantList chips = library.categoryChips();
        // All plus the first five: music, the sixth, is left out.
        QCOMPARE(chips.size(), 6);
        QCOMPARE(chips.first().toMap().value("label").toString(), QStringLiteral("All"));
        QVERIFY(chips.first().toMap().value("selected").toBool());
        QCOMPARE(chips.at(1).toMap().value("label").toString(), QStringLiteral("receipt 12"));
        QCOMPARE(chips.last().toMap().value("label").toString(), QStringLiteral("travel 3"));
        // Selecting code moves the selection from All to the chip at index 2.
        library.setSelectedCategory("code");
        QVERIFY(!library.categoryChips().first().toMap().value("selected").toBool());
        QVERIFY(library.categoryChips().at(2).toMap().value("selected").toBool());
        // At least two changes: one for the categories, one for the selection.
        QVERIFY(chipsChanged.size() >= 2);
    }

    void searchResultsReachTheDashboard()
    {
        LibraryViewModel library;
        // With the third argument true the dashboard reports the search as loading.
        library.setSearchResults(SearchResults(shots(1, 3), SearchQuery::parse("invoice"), true));
        QVERIFY(library.searchActive());
        QVERIFY(library.searchLoading());
        QCOMPARE(library.searchCount(), 3);
        // Empty results end the search: it is no longer active and the count is 0.
        library.setSearchResults(SearchResults());
        QVERIFY(!library.searchActive());
        QCOMPARE(library.searchCount(), 0);
    }

    void cardOpensItsListOrGroup()
    {
        ScreenshotListModel list;
        list.setItems(shots(1, 6));
        ViewerState viewer;
        // Row 3 is id 4 in the whole six-item list.
        viewer.openCard(&list, 3);
        QCOMPARE(viewer.selectedId(), 4);
        QCOMPARE(viewer.listSize(), 6);
        // The extra arguments limit the viewer to rows 2 to 4, where row 3 is position 1.
        viewer.openCard(&list, 3, 2, 3); // the day of rows 2 to 4
        QCOMPARE(viewer.listSize(), 3);
        QCOMPARE(viewer.position(), 1);
        QVERIFY(viewer.stepViewer(+1));
        QCOMPARE(viewer.selectedId(), 5);
        // Stepping past row 4 fails and keeps id 5 selected.
        QVERIFY(!viewer.stepViewer(+1)); // the day ends here
        // The copyable text is the OCR text trimmed: "  text of 5 \n" becomes "text of 5".
        QCOMPARE(viewer.copyableText(), QStringLiteral("text of 5"));
        // A row outside the list changes nothing, and id 5 stays selected.
        viewer.openCard(&list, 99);
        QCOMPARE(viewer.selectedId(), 5);
    }

    void viewerActionsTellTheirOutcome_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        using K = FileActionResult::Kind;
        // Each row gives an action, the outcome the files report and the notice expected; an empty
        // notice means none is sent.
        QTest::newRow("copy image") << "copy" << int(K::Done) << "Screenshot copied to clipboard";
        QTest::newRow("copy image, file gone")
            << "copy" << int(K::FileMissing) << "The file is no longer there";
        QTest::newRow("copy image, unreadable")
            << "copy" << int(K::Unreadable) << "The image could not be copied";
        QTest::newRow("reveal") << "reveal" << int(K::Done) << "";
        QTest::newRow("reveal, file gone")
            << "reveal" << int(K::FileMissing) << "The file is no longer there";
        QTest::newRow("open, file gone")
            << "open" << int(K::FileMissing) << "The file is no longer there";
        // A failed start sends no notice but logs a warning, which the test expects.
        QTest::newRow("open, no opener") << "open" << int(K::StartFailed) << "";
    }
    void viewerActionsTellTheirOutcome()
    {
        QFETCH(QString, action);
        QFETCH(int, kind);
        QFETCH(QString, notice);
        auto files = std::make_shared<ScriptedFiles>();
        files->answer.kind = FileActionResult::Kind(kind);
        ViewerState viewer;
        viewer.setPlatformFiles(files);
        // Opens shot 2, so every action targets /shots/2.png.
        viewer.open(shots(1, 2), shot(2));
        QSignalSpy notices(&viewer, &ViewerState::notice);
        QSignalSpy finished(&viewer, &ViewerState::actionFinished);
        if (FileActionResult::Kind(kind) == FileActionResult::Kind::StartFailed) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("desktop action failed"));
        }
        if (action == "copy") {
            viewer.copyImage();
        } else if (action == "reveal") {
            viewer.showInFolder();
        } else {
            viewer.openWithDefaultApp();
        }
        // actionFinished comes only after the coroutine's answer, hence QTRY.
        QTRY_COMPARE(finished.size(), 1);
        // The action names match the verbs ScriptedFiles records, so each action makes exactly one
        // call on the opened file.
        QCOMPARE(files->calls, QStringList{action + " /shots/2.png"});
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) {
            QCOMPARE(notices.first().first().toString(), notice);
        }
    }

    void copyTextTrimsAndSkipsBlankText()
    {
        QStringList clipboard;
        ViewerState viewer;
        // The clipboard is a lambda collecting each copy, so the desktop clipboard is never
        // touched.
        viewer.setTextClipboard([&clipboard](const QString& text) { clipboard.append(text); });
        QSignalSpy notices(&viewer, &ViewerState::notice);
        viewer.open({shot(1)}, shot(1));
        viewer.copyText();
        QCOMPARE(clipboard, QStringList{"text of 1"});
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Text copied to clipboard"));
        // Text of only blanks trims to empty, and copying it adds nothing to the clipboard.
        viewer.open({shot(2).withOcrText(" \n\t ")}, shot(2).withOcrText(" \n\t "));
        QVERIFY(viewer.copyableText().isEmpty());
        viewer.copyText();
        QCOMPARE(clipboard.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLibraryModels)
#include "tst_library_models.moc"
