import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek

// The whole window as a user meets it: with the loopback backend, create an account, see the
// profile, sign out and sign in again; without a backend, into the library, its profile, and
// images and a folder dropped on the window.
Item {
    id: stage
    width: 1280
    height: 800

    TestCase {
        name: "AccountJourney"
        when: windowShown

        function openWindow(mode) {
            verify(harness.start(mode))
            harness.watchOnly("watched")
            appRouter.go("/")
            const component = Qt.createComponent("qrc:/app/AppNavigator.qml")
            compare(component.status, Component.Ready, component.errorString())
            const navigator = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(navigator)
            return navigator
        }
        function settledOn(navigator, name) {
            tryVerify(() => !navigator.busy && navigator.currentItem && navigator.currentItem.objectName === name,
                      5000, "the window never showed " + name)
            return navigator.currentItem
        }
        function shellPage(shell, name) {
            const pages = findChild(shell, "shellPages")
            tryVerify(() => !pages.busy && pages.currentItem && pages.currentItem.objectName === name,
                      5000, "the shell never showed " + name)
            return pages.currentItem
        }
        function shown(item, name) {
            const found = findChild(item, name)
            return found !== null && found.visible
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_createAccountSeeProfileSignOutAndBack() {
            const navigator = openWindow("backend")
            let auth = settledOn(navigator, "AuthPage")
            compare(appRouter.location, "/auth")
            compare(findChild(auth, "pageTitle").text, "Create your account")

            // By keyboard alone: name, email, password, Enter.
            tryVerify(() => findChild(auth, "nameFieldInput").activeFocus)
            typeText("Ada Lovelace")
            keyClick(Qt.Key_Tab)
            typeText("ada@example.com")
            keyClick(Qt.Key_Tab)
            typeText("analytical")
            keyClick(Qt.Key_Return)

            let shell = settledOn(navigator, "appShell")
            compare(appRouter.location, "/")
            verify(accountModel.signedIn)
            // The backend keeps a profile row for every account.
            harness.setProfileRow("ada@example.com", "Ada Lovelace", "2024-03-05T10:20:30Z")

            mouseClick(findChild(shell, "profileSection"))
            const profile = shellPage(shell, "ProfilePage")
            tryVerify(() => shown(profile, "accountCard"))
            compare(findChild(profile, "displayName").text, "Ada Lovelace")
            compare(findChild(profile, "email").text, "ada@example.com")
            compare(findChild(profile, "memberSince").text, "Member since March 2024")
            tryCompare(findChild(shell, "profileName"), "text", "Ada Lovelace")

            mouseClick(findChild(profile, "signOutButton"))
            auth = settledOn(navigator, "AuthPage")
            compare(appRouter.location, "/auth")
            verify(!accountModel.signedIn)
            // A fresh page: nothing typed before is left in it.
            compare(findChild(auth, "emailFieldInput").text, "")
            compare(findChild(auth, "passwordFieldInput").text, "")

            mouseClick(findChild(auth, "modeLink"))
            compare(findChild(auth, "pageTitle").text, "Welcome back")
            findChild(auth, "emailFieldInput").forceActiveFocus()
            typeText("ada@example.com")
            keyClick(Qt.Key_Return)
            typeText("analytical")
            keyClick(Qt.Key_Return)
            shell = settledOn(navigator, "appShell")
            verify(accountModel.signedIn)
            compare(harness.requestCount("POST", "/auth/v1/signup"), 1)
            compare(harness.requestCount("POST", "/auth/v1/logout"), 1)
        }

        function test_localLibraryProfileAndDrops() {
            const navigator = openWindow("local")
            // No backend: straight into the library.
            const shell = settledOn(navigator, "appShell")
            shellPage(shell, "LibraryPage")
            compare(findChild(shell, "profileName").text, "Local library")
            compare(findChild(shell, "profileSecondLine").text, "Cloud sync off")

            mouseClick(findChild(shell, "profileSection"))
            const profile = shellPage(shell, "ProfilePage")
            compare(appRouter.location, "/profile")
            tryVerify(() => shown(profile, "localOnlyCard"))
            verify(shown(profile, "statisticsCard"))
            verify(!shown(profile, "signOutButton"))
            compare(findChild(profile, "localOnlyMessage").text, accountModel.localOnlyMessage)
            compare(findChild(profile, "totalFigure").text, "0")

            // Two images and a folder of three dropped anywhere on the window.
            const files = [harness.makeImage("Desk/one.png"), harness.makeImage("Desk/two.JPG")]
            harness.makeImage("Desk/Trip/a.png")
            harness.makeImage("Desk/Trip/b.png")
            harness.makeImage("Desk/Trip/day2/c.webp")
            const before = harness.dropCount
            verify(harness.drop(shell, files.concat([harness.path("Desk/Trip")])), "the drop was refused")
            tryVerify(() => harness.dropCount === before + 1, 10000)
            compare(harness.dropMessage, "Indexing 5 screenshots…")
            if (typeof snackBar !== "undefined")
                tryCompare(snackBar, "text", "Indexing 5 screenshots…")
            // Indexed where they lie, and counted on the profile.
            tryVerify(() => harness.storedPaths().length === 5, 10000)
            tryVerify(() => findChild(profile, "totalFigure").text === "5", 10000)
            wait(300)
            grabImage(stage).save(renderDir + "/profile_local_window.png")
        }
    }
}
