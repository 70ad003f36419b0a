/*
 * Collects the rail's state from setters that outside sources call, and runs a one-time start-up
 * action when the shell first shows. shellShown() arms a queued frame-swap connection and a
 * one-second fallback. pageShown() and setBuilding(), with its 150 ms settle timer, gate the frame
 * path. runFirstShownAction() consumes the action and cuts both triggers. Keys map onto the
 * router, viewer and search model, any of which may be null.
 */
#include "app/shell_model.h"

#include "app/nav_items_model.h"
#include "app/router.h"
#include "app/search_bar_model.h"
#include "app/viewer_state.h"

#include <QQuickWindow>

ShellModel::ShellModel(Router* router, ViewerState* viewer, SearchBarModel* search, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_viewer(viewer)
    , m_search(search)
    , m_navItems(new NavItemsModel(this))
    , m_profile(ProfileSummary::describe(std::nullopt, std::nullopt))
    , m_footer(IndexingFooter::describe(0, QString()))
{
    // Building counts as over only 150 ms after the last setBuilding(false) with no new true; a
    // frame drawn meanwhile was skipped, so the settle runs the action itself.
    m_buildingSettles.setSingleShot(true);
    m_buildingSettles.setInterval(150);
    connect(&m_buildingSettles, &QTimer::timeout, this, [this]() {
        m_building = false;
        if (m_shown && m_pageShown && m_firstFrame) {
            runFirstShownAction();
        }
    });
    // Runs the action after one second even if no frame has passed the page and building checks.
    m_firstShownFallback.setSingleShot(true);
    m_firstShownFallback.setInterval(1000);
    connect(&m_firstShownFallback, &QTimer::timeout, this, &ShellModel::runFirstShownAction);
    if (m_router) {
        m_navItems->setLocation(m_router->location());
        connect(m_router, &Router::locationChanged, this,
                [this]() { m_navItems->setLocation(m_router->location()); });
    }
}

void ShellModel::setFirstShownAction(std::function<void()> action)
{
    m_firstShownAction = std::move(action);
    // Once shown with the fallback no longer pending, the start-up moment has passed and the
    // action runs at once; std::exchange empties the member before calling, so it runs only once.
    if (m_shown && !m_firstShownFallback.isActive() && m_firstShownAction) {
        std::exchange(m_firstShownAction, {})();
    }
}

void ShellModel::setLibraryCounts(int total, int favorites)
{
    m_navItems->setCounts(total, favorites);
}

void ShellModel::setCollectionCount(int count)
{
    m_navItems->setCollectionCount(count);
}

void ShellModel::setIndexingStatus(int queued, const QString& currentFile,
                                   const QString& stoppedReason, bool paused)
{
    const IndexingFooter footer =
        IndexingFooter::describe(queued, currentFile, stoppedReason, paused);
    // The same busy flag, text and paused flag give the same footer on the rail, so nothing is
    // emitted.
    if (footer.busy == m_footer.busy && footer.text == m_footer.text &&
        paused == m_indexingPaused) {
        return;
    }
    m_footer = footer;
    m_indexingPaused = paused;
    emit indexingChanged();
}

void ShellModel::setIndexingDetail(const QString& detail)
{
    if (detail == m_indexingDetail) {
        return;
    }
    m_indexingDetail = detail;
    emit indexingChanged();
}

void ShellModel::setUser(std::optional<QString> email)
{
    m_userEmail = std::move(email);
    updateProfile();
}

void ShellModel::setProfile(std::optional<ProfileSummary::Profile> profile)
{
    m_loadedProfile = std::move(profile);
    updateProfile();
}

void ShellModel::setLocalOnly(bool localOnly)
{
    if (localOnly == m_localOnly) {
        return;
    }
    m_localOnly = localOnly;
    updateProfile();
}

// Only setLocalOnly compares first; setUser and setProfile always rebuild and emit profileChanged,
// even for an unchanged value.
void ShellModel::updateProfile()
{
    m_profile = ProfileSummary::describe(m_userEmail, m_loadedProfile, m_localOnly);
    emit profileChanged();
}

void ShellModel::setSidebarCollapsed(bool collapsed)
{
    if (collapsed == m_sidebarCollapsed) {
        return;
    }
    m_sidebarCollapsed = collapsed;
    emit sidebarCollapsedChanged();
}

void ShellModel::setPagesBetweenFrames(bool enabled)
{
    if (enabled == m_pagesBetweenFrames) {
        return;
    }
    m_pagesBetweenFrames = enabled;
    emit pagesBetweenFramesChanged();
}

void ShellModel::shellShown(QQuickWindow* window)
{
    if (m_shown) {
        return;
    }
    m_shown = true;
    // The queued connection brings each swap back to this object's thread; a swap before
    // pageShown() or during building is skipped, leaving the action to the settle timer or the
    // fallback.
    if (window) {
        // Emitted on the render thread where there is one.
        m_firstFrame = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this]() {
                if (m_pageShown && !m_building) {
                    runFirstShownAction();
                }
            },
            Qt::QueuedConnection);
        m_firstShownFallback.start();
    } else {
        // With no window there is no frame to wait for, so the action runs before shown() is
        // emitted.
        runFirstShownAction();
    }
    emit shown();
}

void ShellModel::pageShown()
{
    m_pageShown = true;
}

void ShellModel::setBuilding(bool building)
{
    // A false with no building pending does nothing; true, false, then true within 150 ms cancels
    // the settle and keeps m_building set.
    if (building) {
        m_buildingSettles.stop();
        m_building = true;
    } else if (m_building) {
        m_buildingSettles.start();
    }
}

void ShellModel::runFirstShownAction()
{
    // Whichever path fires first consumes the action; later calls find it empty and do nothing.
    disconnect(m_firstFrame);
    m_firstShownFallback.stop();
    if (m_firstShownAction) {
        std::exchange(m_firstShownAction, {})();
    }
}

void ShellModel::navigate(const QString& route)
{
    if (m_router) {
        m_router->go(route);
    }
}

void ShellModel::openProfile()
{
    navigate(m_profile.signedIn || m_profile.localOnly ? QStringLiteral("/profile")
                                                       : QStringLiteral("/auth"));
}

bool ShellModel::handleKey(int key, int modifiers, bool inTextField)
{
    // The keypad flag only says where an arrow key sits on the keyboard.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    // Ctrl with any other key, and any other modifier mix such as Shift+Left, is left untaken.
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_K) {
            focusSearch();
            return true;
        }
        if (key == Qt::Key_Comma) {
            navigate(QStringLiteral("/settings"));
            return true;
        }
        return false;
    }
    if (mods != Qt::NoModifier) {
        return false;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // In a text field the arrows belong to the caret unless the viewer is open; otherwise Left
        // steps -1 and Right +1, and the key counts as taken even with no viewer.
        if (inTextField && !(m_viewer && m_viewer->isOpen())) {
            return false;
        }
        if (m_viewer) {
            m_viewer->stepViewer(key == Qt::Key_Left ? -1 : +1);
        }
        return true;
    case Qt::Key_Escape:
        escape();
        return true;
    default:
        return false;
    }
}

void ShellModel::escape()
{
    if (m_viewer && m_viewer->isOpen()) {
        m_viewer->closeViewer();
        return;
    }
    if (m_search && m_search->hasText()) {
        m_search->setText(QString());
    }
}

void ShellModel::focusSearch()
{
    emit searchFocusRequested();
}
