/*
 * Tests the models behind the main window. ViewerState is checked stepping through a screenshot
 * list and mirroring a shared SelectedScreenshotState, and ShellModel for key handling in a fixed
 * priority order. Further tests cover the indexing footer and its detail line, the profile section
 * and its click target, nav badges and the active item, search-driven navigation, a one-shot
 * first-shown action and UpdateBannerModel. Most tests build a UiModels, which wires router,
 * search, viewer and shell together, so a key or edit in one model is judged by its effect on
 * another.
 */
#include "app/indexing_footer.h"
#include "app/nav_items_model.h"
#include "app/profile_summary.h"
#include "app/router.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/ui_models.h"
#include "app/update_banner_model.h"
#include "app/viewer_state.h"
#include "providers/library_state.h"
#include "services/indexing/indexing_progress.h"

#include <QSignalSpy>
#include <QtTest>

class TestShellModel : public QObject {
    Q_OBJECT

private slots:
    void stepping_data();
    void stepping();
    void steppingWithoutOpenScreenshotOrMissingFromList();
    void everyChangeOfTheOpenScreenshotIsAnOpening();
    void attachedToTheGraphState();
    void escapeOrder();
    void keyBindings_data();
    void keyBindings();
    void leftRightInTextField();
    void footerText_data();
    void footerText();
    void footerFollowsStatus();
    void footerStoppedAndLargeRuns();
    void profileSummary_data();
    void profileSummary();
    void activeItem_data();
    void activeItem();
    void badges();
    void typingNavigatesToDashboard_data();
    void typingNavigatesToDashboard();
    void clearDoesNotNavigate();
    void profileClickTarget();
    void localOnlyProfileSection();
    void firstShownActionRunsOnce();
    void updateBanner();
};

// Builds count screenshots in which entry i (1-based) has id i*10 and path /shots/i.png.
// entries(3) therefore holds ids 10, 20 and 30 at indices 0 to 2, which keeps indices and ids
// apart in assertions.
static QList<Screenshot> entries(int count)
{
    QList<Screenshot> list;
    for (int i = 1; i <= count; ++i) {
        list.append(Screenshot()
                        .withId(i * 10)
                        .withPath(QStringLiteral("/shots/%1.png").arg(i))
                        .withTitle(QStringLiteral("Shot %1").arg(i)));
    }
    return list;
}

// Turns a screenshot into the map form openFrom accepts, with id, path and title keys.
static QVariantMap variant(const Screenshot& shot)
{
    return {{"id", shot.id()}, {"path", shot.path()}, {"title", shot.title()}};
}

void TestShellModel::stepping_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<bool>("moved");
    // Stepping moves one place and never wraps. At either end the selection stays and stepViewer
    // returns false; for example, index 2 with +1 stays on id 30.
    QTest::newRow("right in the middle") << 1 << +1 << 2 << true;
    QTest::newRow("left in the middle") << 1 << -1 << 0 << true;
    QTest::newRow("right on the last") << 2 << +1 << 2 << false;
    QTest::newRow("left on the first") << 0 << -1 << 0 << false;
}

void TestShellModel::stepping()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, expectedIndex);
    QFETCH(bool, moved);
    ViewerState viewer;
    const auto list = entries(3);
    viewer.open(list, list.at(start));
    QSignalSpy spy(&viewer, &ViewerState::selectedChanged);
    QCOMPARE(viewer.stepViewer(delta), moved);
    QCOMPARE(viewer.selected()->id(), list.at(expectedIndex).id());
    // selectedChanged fires only when the selection moved, and stepping never changes the list's
    // size.
    QCOMPARE(spy.count(), moved ? 1 : 0);
    QCOMPARE(viewer.list().size(), 3);
}

void TestShellModel::steppingWithoutOpenScreenshotOrMissingFromList()
{
    ViewerState viewer;
    // A list alone opens nothing, so there is no current position to step from.
    viewer.setList(entries(3));
    QVERIFY(!viewer.stepViewer(+1));
    QVERIFY(!viewer.isOpen());

    // The list changed under the open screenshot: Left and Right do nothing.
    viewer.open(entries(3), entries(3).at(1));
    viewer.setList(entries(1));
    QVERIFY(!viewer.stepViewer(+1));
    QVERIFY(!viewer.stepViewer(-1));
    QCOMPARE(viewer.selected()->id(), qint64(20));

    // Closing keeps the list.
    viewer.closeViewer();
    QVERIFY(!viewer.isOpen());
    QCOMPARE(viewer.list().size(), 1);
    QVERIFY(viewer.imageSource().isEmpty());
}

void TestShellModel::everyChangeOfTheOpenScreenshotIsAnOpening()
{
    ViewerState viewer;
    QSignalSpy opened(&viewer, &ViewerState::opened);
    // openFrom at index 0 emits opened for id 10 and the first step emits it for id 20. The second
    // step is at the end of the two-entry list and emits nothing, hence two emissions.
    viewer.openFrom({variant(entries(3).at(0)), variant(entries(3).at(1))}, 0);
    viewer.stepViewer(+1);
    viewer.stepViewer(+1); // at the end: no opening
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(0).at(0).toLongLong(), 10);
    QCOMPARE(opened.at(1).at(0).toLongLong(), 20);
    // imageSource is derived from the selected screenshot's path through viewerImageUrl.
    QCOMPARE(viewer.imageSource(), ViewerState::viewerImageUrl(QStringLiteral("/shots/2.png")));
}

void TestShellModel::attachedToTheGraphState()
{
    SelectedScreenshotState state;
    state.set(entries(3).at(2));
    ViewerState viewer;
    // attach makes the viewer follow the shared state, so it opens at once on the screenshot
    // already set there, id 30.
    viewer.attach(state);
    QVERIFY(viewer.isOpen());
    QCOMPARE(viewer.selected()->id(), qint64(30));

    QSignalSpy opened(&viewer, &ViewerState::opened);
    viewer.setList(entries(3));
    // Stepping back from id 30 writes id 20 into the shared state as well, and counts as an
    // opening.
    QVERIFY(viewer.stepViewer(-1));
    QCOMPARE(state.screenshot()->id(), qint64(20));
    QCOMPARE(opened.count(), 1);

    // A card click elsewhere writes the state directly; the viewer follows.
    state.set(entries(3).at(0));
    // A direct write to the state emits opened too, raising the count to two.
    QCOMPARE(viewer.selected()->id(), qint64(10));
    QCOMPARE(opened.count(), 2);

    // Closing the viewer also clears the shared state, so both sides agree nothing is open.
    viewer.closeViewer();
    QVERIFY(!state.screenshot().has_value());
    QVERIFY(!viewer.isOpen());
}

void TestShellModel::escapeOrder()
{
    UiModels models;
    models.viewer().open(entries(2), entries(2).at(0));
    models.search().setText(QStringLiteral("invoice"));

    // Escape closes one thing per press, and the open viewer comes first while the search text is
    // left alone.
    QVERIFY(models.shell().handleKey(Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!models.viewer().isOpen());
    QCOMPARE(models.search().text(), QStringLiteral("invoice"));

    // With the viewer closed, the next Escape clears the search text.
    QVERIFY(models.shell().handleKey(Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(models.search().text(), QString());

    QSignalSpy text(&models.search(), &SearchBarModel::textChanged);
    QSignalSpy viewer(&models.viewer(), &ViewerState::selectedChanged);
    // With nothing left to close, Escape changes neither model, so neither signal fires.
    models.shell().handleKey(Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(text.count(), 0);
    QCOMPARE(viewer.count(), 0);
}

void TestShellModel::keyBindings_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("focusRequests");
    QTest::addColumn<qint64>("openId");

    // Each row starts on /recent with id 20 open. Ctrl+K asks for search focus without navigating,
    // Ctrl+comma goes to /settings, and the bare arrows step the viewer.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl << true << "/recent" << 1 << qint64(20);
    QTest::newRow("Ctrl+comma") << int(Qt::Key_Comma) << ctrl << true << "/settings" << 0
                                << qint64(20);
    QTest::newRow("K alone") << int(Qt::Key_K) << 0 << false << "/recent" << 0 << qint64(20);
    // Extra modifiers disable a binding: Ctrl+Shift+K and Alt+comma are not handled and change
    // nothing.
    QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << int(ctrl | Qt::ShiftModifier) << false
                                  << "/recent" << 0 << qint64(20);
    QTest::newRow("Alt+comma") << int(Qt::Key_Comma) << int(Qt::AltModifier) << false << "/recent"
                               << 0 << qint64(20);
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << true << "/recent" << 0 << qint64(10);
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << true << "/recent" << 0 << qint64(30);
    // The keypad modifier is ignored for arrows, while Ctrl, Shift or Meta with an arrow leaves
    // the key unhandled and id 20 still open.
    QTest::newRow("keypad Right") << int(Qt::Key_Right) << int(Qt::KeypadModifier) << true
                                  << "/recent" << 0 << qint64(30);
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << ctrl << false << "/recent" << 0
                                << qint64(20);
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << false << "/recent"
                                << 0 << qint64(20);
    QTest::newRow("Meta+Left") << int(Qt::Key_Left) << int(Qt::MetaModifier) << false << "/recent"
                               << 0 << qint64(20);
}

void TestShellModel::keyBindings()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, handled);
    QFETCH(QString, location);
    QFETCH(int, focusRequests);
    QFETCH(qint64, openId);

    UiModels models;
    models.router().go(QStringLiteral("/recent"));
    models.viewer().open(entries(3), entries(3).at(1));
    QSignalSpy focus(&models.shell(), &ShellModel::searchFocusRequested);
    // handleKey reports whether the key was consumed; the other three checks confirm that
    // unhandled rows had no side effect on location, focus or selection.
    QCOMPARE(models.shell().handleKey(key, modifiers), handled);
    QCOMPARE(models.router().location(), location);
    QCOMPARE(focus.count(), focusRequests);
    QCOMPARE(models.viewer().selected()->id(), openId);
}

void TestShellModel::leftRightInTextField()
{
    UiModels models;
    // Without an open screenshot the caret keeps its keys.
    QVERIFY(!models.shell().handleKey(Qt::Key_Left, Qt::NoModifier, true));
    // With one open, stepping wins.
    models.viewer().open(entries(3), entries(3).at(1));
    // The third argument marks the key as coming from a text field. An open viewer still takes
    // Right there, stepping from id 20 to id 30.
    QVERIFY(models.shell().handleKey(Qt::Key_Right, Qt::NoModifier, true));
    QCOMPARE(models.viewer().selected()->id(), qint64(30));
    // Esc and Ctrl+K work from the field too.
    QSignalSpy focus(&models.shell(), &ShellModel::searchFocusRequested);
    QVERIFY(models.shell().handleKey(Qt::Key_K, Qt::ControlModifier, true));
    QCOMPARE(focus.count(), 1);
    QVERIFY(models.shell().handleKey(Qt::Key_Escape, Qt::NoModifier, true));
    QVERIFY(!models.viewer().isOpen());
}

void TestShellModel::footerText_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("currentFile");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("text");
    // describe chooses the text by priority: a current file beats the queue count, a positive
    // queue beats idle, and a zero or negative queue reads as idle and not busy.
    QTest::newRow("idle") << 0 << "" << false << "All screenshots indexed";
    QTest::newRow("three waiting")
        << 3 << "" << true << QString::fromUtf8("Indexing 3 queued\u2026");
    QTest::newRow("a file under way") << 0 << "shot.png" << true << "Indexing shot.png";
    QTest::newRow("file wins over queue")
        << 7 << "/home/ada/Pictures/Screenshots/a b.png" << true << "Indexing a b.png";
    QTest::newRow("thousands in full")
        << 12345 << "" << true << QString::fromUtf8("Indexing 12345 queued\u2026");
    QTest::newRow("negative queue is idle") << -1 << "" << false << "All screenshots indexed";
}

void TestShellModel::footerText()
{
    QFETCH(int, queued);
    QFETCH(QString, currentFile);
    QFETCH(bool, busy);
    QFETCH(QString, text);
    const IndexingFooter footer = IndexingFooter::describe(queued, currentFile);
    QCOMPARE(footer.busy, busy);
    QCOMPARE(footer.text, text);
}

void TestShellModel::footerFollowsStatus()
{
    UiModels models;
    QCOMPARE(models.shell().indexingText(), QStringLiteral("All screenshots indexed"));
    QSignalSpy spy(&models.shell(), &ShellModel::indexingChanged);
    // setIndexingStatus emits indexingChanged only when the status differs. Repeating two queued
    // adds no signal, and returning to zero emits the second one.
    models.shell().setIndexingStatus(2, QString());
    QVERIFY(models.shell().indexingBusy());
    models.shell().setIndexingStatus(2, QString()); // no change, no signal
    QCOMPARE(spy.count(), 1);
    models.shell().setIndexingStatus(0, QString());
    QVERIFY(!models.shell().indexingBusy());
    QCOMPARE(spy.count(), 2);
}

void TestShellModel::footerStoppedAndLargeRuns()
{
    // A stopped pipeline is not "all indexed"; work under way still shows first.
    const IndexingFooter stopped = IndexingFooter::describe(0, {}, "database or disk is full");
    // With nothing queued, the third argument turns the text into a stopped message, with stopped
    // set and busy clear.
    QCOMPARE(stopped.text, QString("Indexing stopped: database or disk is full"));
    QVERIFY(stopped.stopped && !stopped.busy);
    // With two queued, the same error does not mark the footer stopped, because active work takes
    // priority.
    QVERIFY(!IndexingFooter::describe(2, {}, "database or disk is full").stopped);

    // The second line counts a large run only.
    IndexingProgress progress;
    IndexingStatus status;
    status.queued = 3;
    progress.update(status, 0);
    // Three queued is below kBatch, so the detail line is empty; at kBatch queued it reports the
    // done and left counts.
    QCOMPARE(IndexingFooter::detail(progress), QString());
    status.queued = IndexingFooter::kBatch;
    progress.update(status, 0);
    QCOMPARE(IndexingFooter::detail(progress), QString::fromUtf8("0 done \u00b7 10 left"));

    UiModels models;
    // The shell model exposes the same stopped state, and it passes a detail string through
    // unchanged.
    models.shell().setIndexingStatus(0, {}, "database or disk is full");
    QVERIFY(models.shell().indexingStopped());
    models.shell().setIndexingDetail("1 done");
    QCOMPARE(models.shell().indexingDetail(), QString("1 done"));
}

void TestShellModel::profileSummary_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("tooltip");
    // Signed out shows a sign-in prompt with no avatar. Signed in before the profile loads falls
    // back to the e-mail with a question-mark avatar, and a loaded profile supplies the name and
    // initials.
    QTest::newRow("signed out") << false << "" << false << "Sign in"
                                << "Not signed in"
                                << ""
                                << "Sign in";
    QTest::newRow("signed in, loading") << true << "ada@example.com" << false << "ada@example.com"
                                        << ""
                                        << "?"
                                        << "ada@example.com";
    QTest::newRow("signed in, loaded") << true << "ada@example.com" << true << "Ada Lovelace"
                                       << ""
                                       << "AL"
                                       << "Ada Lovelace";
    // An empty e-mail while signed in leaves the name and tooltip empty but keeps the placeholder
    // avatar.
    QTest::newRow("signed in, no e-mail") << true << "" << false << ""
                                          << ""
                                          << "?"
                                          << "";
}

void TestShellModel::profileSummary()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, email);
    QFETCH(bool, loaded);
    QFETCH(QString, name);
    QFETCH(QString, second);
    QFETCH(QString, avatar);
    QFETCH(QString, tooltip);
    // A missing e-mail means signed out, and a missing profile means it has not loaded; every
    // loaded case uses the same fixed name and initials.
    const auto summary = ProfileSummary::describe(
        signedIn ? std::optional<QString>(email) : std::nullopt,
        loaded ? std::optional<ProfileSummary::Profile>({"Ada Lovelace", "AL"}) : std::nullopt);
    QCOMPARE(summary.signedIn, signedIn);
    QCOMPARE(summary.nameLine, name);
    QCOMPARE(summary.secondLine, second);
    QCOMPARE(summary.avatarText, avatar);
    QCOMPARE(summary.tooltip, tooltip);
}

void TestShellModel::activeItem_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("active");
    QTest::newRow("dashboard") << "/"
                               << "/";
    QTest::newRow("collections") << "/collections"
                                 << "/collections";
    // A collection detail highlights the Collections item, while /profile and /auth highlight
    // none.
    QTest::newRow("collection detail") << "/collections/5"
                                       << "/collections";
    QTest::newRow("favorites") << "/favorites"
                               << "/favorites";
    QTest::newRow("recent") << "/recent"
                            << "/recent";
    QTest::newRow("settings") << "/settings"
                              << "/settings";
    QTest::newRow("profile") << "/profile"
                             << "";
    QTest::newRow("auth") << "/auth"
                          << "";
}

void TestShellModel::activeItem()
{
    QFETCH(QString, location);
    QFETCH(QString, active);
    UiModels models;
    QVERIFY(models.router().go(location));
    NavItemsModel* items = models.shell().navItems();
    QCOMPARE(items->activeRoute(), active);
    // Counts active rows to prove at most one item is marked, and none when the active route is
    // empty.
    int activeCount = 0;
    for (int row = 0; row < items->rowCount(); ++row) {
        activeCount += items->data(items->index(row), NavItemsModel::ActiveRole).toBool() ? 1 : 0;
    }
    QCOMPARE(activeCount, active.isEmpty() ? 0 : 1);
}

void TestShellModel::badges()
{
    UiModels models;
    NavItemsModel* items = models.shell().navItems();
    QSignalSpy changed(items, &NavItemsModel::dataChanged);
    // The first value of setLibraryCounts becomes the badge for /, and setCollectionCount sets the
    // badge for /collections. The spy expects two dataChanged emissions in all from these two
    // calls.
    models.shell().setLibraryCounts(12345, 0);
    models.shell().setCollectionCount(3);
    QCOMPARE(items->badgeFor(QStringLiteral("/")), 12345);
    auto text = [&](int row) {
        return items->data(items->index(row), NavItemsModel::BadgeTextRole).toString();
    };
    QCOMPARE(text(0), QStringLiteral("12345"));
    QCOMPARE(text(1), QStringLiteral("3"));
    QCOMPARE(text(2), QString()); // a count of 0 shows no pill
    QCOMPARE(text(3), QString()); // Recent has no badge
    QCOMPARE(text(4), QString());
    // The row at index 4 carries a divider above it.
    QVERIFY(items->data(items->index(4), NavItemsModel::DividerBeforeRole).toBool());
    QCOMPARE(changed.count(), 2);
    // badgeText writes numbers in full, so 1000 stays 1000.
    QCOMPARE(NavItemsModel::badgeText(1000), QStringLiteral("1000"));
}

void TestShellModel::typingNavigatesToDashboard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("location");
    QTest::newRow("a letter") << "i"
                              << "/";
    // edit navigates to / only when the typed text holds a non-space character. Whitespace or
    // empty text keeps /favorites, and the text is stored either way.
    QTest::newRow("spaces only") << "   "
                                 << "/favorites";
    QTest::newRow("space then letter") << "  x"
                                       << "/";
    QTest::newRow("empty") << ""
                           << "/favorites";
}

void TestShellModel::typingNavigatesToDashboard()
{
    QFETCH(QString, typed);
    QFETCH(QString, location);
    UiModels models;
    models.search().setText(QStringLiteral("old"));
    QVERIFY(models.router().go(QStringLiteral("/favorites")));
    models.search().edit(typed);
    QCOMPARE(models.search().text(), typed);
    QCOMPARE(models.router().location(), location);
}

void TestShellModel::clearDoesNotNavigate()
{
    UiModels models;
    models.router().go(QStringLiteral("/recent"));
    models.search().setText(QStringLiteral("receipt"));
    QVERIFY(models.search().hasText());
    // clear empties the text without the navigation that edit can trigger.
    models.search().clear();
    QVERIFY(!models.search().hasText());
    QCOMPARE(models.router().location(), QStringLiteral("/recent"));
}

void TestShellModel::profileClickTarget()
{
    UiModels models;
    // With no signed-in user the profile click goes to /auth; once setSignedInUser supplies an
    // e-mail, it goes to /profile.
    models.shell().openProfile();
    QCOMPARE(models.router().location(), QStringLiteral("/auth"));
    models.router().go(QStringLiteral("/"));
    models.shell().setSignedInUser(QStringLiteral("ada@example.com"));
    models.shell().openProfile();
    QCOMPARE(models.router().location(), QStringLiteral("/profile"));
}

void TestShellModel::localOnlyProfileSection()
{
    UiModels models;
    // Local-only mode replaces the sign-in prompt with fixed local-library texts while still
    // reporting signed out.
    models.shell().setLocalOnly(true);
    QVERIFY(!models.shell().signedIn());
    QCOMPARE(models.shell().profileName(), QStringLiteral("Local library"));
    QCOMPARE(models.shell().profileSecondLine(), QStringLiteral("Cloud sync off"));
    QCOMPARE(models.shell().profileTooltip(), QStringLiteral("Local library"));
    // Not to the sign-in page, where nothing can be done without a backend.
    models.shell().openProfile();
    QCOMPARE(models.router().location(), QStringLiteral("/profile"));

    // A session still wins (a backend that turns out to be configured after all).
    models.shell().setSignedInUser(QStringLiteral("ada@example.com"));
    QVERIFY(models.shell().signedIn());
    QCOMPARE(models.shell().profileName(), QStringLiteral("ada@example.com"));
    QVERIFY(models.shell().profileSecondLine().isEmpty());
}

void TestShellModel::firstShownActionRunsOnce()
{
    UiModels models;
    int runs = 0;
    models.shell().setFirstShownAction([&runs]() { ++runs; });
    QCOMPARE(runs, 0);
    // shellShown runs the stored action on the first call only, so the second call leaves the
    // count at one.
    models.shell().shellShown();
    models.shell().shellShown();
    QCOMPARE(runs, 1);
    // An action attached after the shell appeared runs at once.
    int late = 0;
    // Once the shell has been shown, a newly set action runs immediately inside
    // setFirstShownAction.
    models.shell().setFirstShownAction([&late]() { ++late; });
    QCOMPARE(late, 1);
}

void TestShellModel::updateBanner()
{
    UpdateBannerModel banner;
    QList<QUrl> opened;
    // An injected opener records URLs instead of opening them. Before any update is set, the
    // banner is hidden and download opens nothing.
    banner.setUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    QVERIFY(!banner.visible());
    banner.download();
    QVERIFY(opened.isEmpty());

    // setUpdate makes the banner visible and builds its title from the version string.
    banner.setUpdate(QStringLiteral("1.3.0"), QStringLiteral("Faster search"),
                     QStringLiteral("https://lorimek.app/download/app.exe"));
    QVERIFY(banner.visible());
    QCOMPARE(banner.title(), QString::fromUtf8("Update available \u2014 v1.3.0"));
    // A download passes the link to the opener once and leaves the banner visible.
    banner.download();
    QCOMPARE(opened.size(), 1);
    QVERIFY(banner.visible()); // the banner stays after a download

    // A file URL is not passed to the opener, so the count stays at one.
    banner.setUpdate(QStringLiteral("1.3.0"), QString(), QStringLiteral("file:///etc/passwd"));
    banner.download();
    QCOMPARE(opened.size(), 1);

    QSignalSpy dismissed(&banner, &UpdateBannerModel::dismissedChanged);
    // dismiss hides the banner and emits dismissedChanged exactly once.
    banner.dismiss();
    QVERIFY(!banner.visible());
    QCOMPARE(dismissed.count(), 1);
}

QTEST_GUILESS_MAIN(TestShellModel)
#include "tst_shell_model.moc"
