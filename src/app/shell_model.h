#pragma once

#include "app/indexing_footer.h"
#include "app/profile_summary.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QQuickWindow;

class NavItemsModel;
class Router;
class SearchBarModel;
class ViewerState;

// The shell's view model: the rail (collapsed flag, navigation items and badges, profile
// section, indexing footer) and the window-wide key bindings. Its sources are attached from
// outside through the setters; QML reaches it as `shellModel`.
class ShellModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY
                   sidebarCollapsedChanged)
    Q_PROPERTY(NavItemsModel* navItems READ navItems CONSTANT)

    Q_PROPERTY(bool signedIn READ signedIn NOTIFY profileChanged)
    Q_PROPERTY(bool localOnly READ localOnly NOTIFY profileChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY profileChanged)
    Q_PROPERTY(QString profileSecondLine READ profileSecondLine NOTIFY profileChanged)
    Q_PROPERTY(QString avatarText READ avatarText NOTIFY profileChanged)
    Q_PROPERTY(QString profileTooltip READ profileTooltip NOTIFY profileChanged)

    Q_PROPERTY(bool indexingBusy READ indexingBusy NOTIFY indexingChanged)
    Q_PROPERTY(QString indexingText READ indexingText NOTIFY indexingChanged)
    Q_PROPERTY(QString indexingDetail READ indexingDetail NOTIFY indexingChanged)
    Q_PROPERTY(bool indexingStopped READ indexingStopped NOTIFY indexingChanged)
    Q_PROPERTY(bool indexingPaused READ indexingPaused NOTIFY indexingChanged)
    // Pages are built a little at a time between frames, so that a large page never freezes
    // the window (on in the real window); off, a page is complete as soon as its location is.
    Q_PROPERTY(bool pagesBetweenFrames READ pagesBetweenFrames WRITE setPagesBetweenFrames NOTIFY
                   pagesBetweenFramesChanged)

public:
    ShellModel(Router* router, ViewerState* viewer, SearchBarModel* search,
               QObject* parent = nullptr);

    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    NavItemsModel* navItems() const { return m_navItems; }

    bool signedIn() const { return m_profile.signedIn; }
    bool localOnly() const { return m_profile.localOnly; }
    QString profileName() const { return m_profile.nameLine; }
    QString profileSecondLine() const { return m_profile.secondLine; }
    QString avatarText() const { return m_profile.avatarText; }
    QString profileTooltip() const { return m_profile.tooltip; }

    bool indexingBusy() const { return m_footer.busy; }
    QString indexingText() const { return m_footer.text; }
    QString indexingDetail() const { return m_indexingDetail; }
    bool indexingStopped() const { return m_footer.stopped; }
    bool indexingPaused() const { return m_indexingPaused; }
    bool pagesBetweenFrames() const { return m_pagesBetweenFrames; }
    void setPagesBetweenFrames(bool enabled);

    // Runs once, the first time the shell is shown (the bootstrap, the change feed and the
    // interaction tracker are started there): once the window has drawn the shell's first page
    // (pageShown()) and nothing has been built between frames for a moment (setBuilding()), so that
    // start-up work never holds back the first page or shares the event loop with its building;
    // or after a second at the latest (a window that draws nothing, minimised or hidden, still
    // gets its services).
    void setFirstShownAction(std::function<void()> action);

    // Sources of the rail.
    Q_INVOKABLE void setLibraryCounts(int total, int favorites);
    Q_INVOKABLE void setCollectionCount(int count);
    // `stoppedReason`: why indexing stopped (a full disk), when it did; `paused`: the user
    // paused it.
    Q_INVOKABLE void setIndexingStatus(int queued, const QString& currentFile,
                                       const QString& stoppedReason = QString(),
                                       bool paused = false);
    // Counts and time left of a large run (IndexingFooter::detail); empty otherwise.
    Q_INVOKABLE void setIndexingDetail(const QString& detail);
    void setUser(std::optional<QString> email);
    void setProfile(std::optional<ProfileSummary::Profile> profile);
    Q_INVOKABLE void setSignedInUser(const QString& email) { setUser(email); }
    Q_INVOKABLE void setSignedOut() { setUser(std::nullopt); }
    // No cloud backend is configured: the profile section leads to the local profile.
    Q_INVOKABLE void setLocalOnly(bool localOnly);
    Q_INVOKABLE void setLoadedProfile(const QString& displayName, const QString& initials)
    {
        setProfile(ProfileSummary::Profile{displayName, initials});
    }
    Q_INVOKABLE void clearProfile() { setProfile(std::nullopt); }

public slots:
    void setSidebarCollapsed(bool collapsed);
    void shellShown(QQuickWindow* window = nullptr);
    // The shell's page area shows a page.
    void pageShown();
    // Items are being built between frames.
    void setBuilding(bool building);
    // A click on a navigation item or on the profile section.
    void navigate(const QString& route);
    void openProfile();
    // The window-wide bindings. `inTextField` says the key comes from a focused text field,
    // which keeps Left and Right for its caret. Returns whether the key was taken.
    bool handleKey(int key, int modifiers, bool inTextField = false);
    // Esc: closes the viewer, else clears the search text, else nothing.
    void escape();
    void focusSearch();

signals:
    void sidebarCollapsedChanged();
    void profileChanged();
    void indexingChanged();
    void pagesBetweenFramesChanged();
    // The shell has shown for the first time.
    void shown();
    // Ctrl+K: the search field takes the keyboard focus (`searchFocusNodeProvider`).
    void searchFocusRequested();

private:
    void updateProfile();

    Router* m_router;
    ViewerState* m_viewer;
    SearchBarModel* m_search;
    NavItemsModel* m_navItems;
    bool m_sidebarCollapsed = false;
    std::optional<QString> m_userEmail;
    bool m_localOnly = false;
    std::optional<ProfileSummary::Profile> m_loadedProfile;
    ProfileSummary m_profile;
    IndexingFooter m_footer;
    QString m_indexingDetail;
    bool m_indexingPaused = false;
    std::function<void()> m_firstShownAction;
    bool m_shown = false;
    QMetaObject::Connection m_firstFrame;
    bool m_pageShown = false;
    bool m_building = false;
    // Building comes in bursts (a grid grows its reach in steps, chips arrive with their
    // counts): it counts as over once none has come for a while.
    QTimer m_buildingSettles;
    QTimer m_firstShownFallback;
    void runFirstShownAction();
    bool m_pagesBetweenFrames = false;
};
