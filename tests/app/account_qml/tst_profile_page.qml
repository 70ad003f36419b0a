import QtQuick
import QtTest
import Lorimek
import "qrc:/widgets"

// The profile page's states against the loopback backend: signed out, loading, failed, the three
// cards and signing out; and local-only mode.
// The page sits on the shell's ambient background, as it does in the window.
AmbientBackground {
    id: stage
    width: 1180
    height: 820

    TestCase {
        name: "ProfilePage"
        when: windowShown

        function openPage() {
            appRouter.go("/profile")
            const component = Qt.createComponent("qrc:/features/profile/ProfilePage.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page)
            return page
        }
        function shown(page, name) {
            const item = findChild(page, name)
            return item !== null && item.visible
        }
        function signedInAda() {
            verify(harness.start("backend"))
            harness.addUser("ada@example.com", "analytical", "", true)
            harness.setProfileRow("ada@example.com", "Ada King Lovelace", "2024-03-05T10:20:30Z")
            harness.addScreenshots(2841, 36)
            harness.signIn("ada@example.com", "analytical")
            tryCompare(accountModel, "signedIn", true)
            tryCompare(accountModel, "profileStatus", AccountModel.Loaded)
        }

        function test_signedOut() {
            verify(harness.start("backend"))
            const page = openPage()
            verify(shown(page, "signedOutCard"))
            verify(!shown(page, "profileScroll"))
            const button = findChild(page, "signInButton")
            compare(button.text, "Sign in or create account")
            mouseClick(button)
            compare(appRouter.location, "/auth")
        }

        function test_spinnerUntilTheProfileArrives() {
            verify(harness.start("backend"))
            harness.addUser("grace@example.com", "hopper99", "Grace Hopper", true)
            harness.answerNext("/rest/v1/profiles", 200,
                               '[{"email":"grace@example.com","full_name":"Grace Brewster Hopper","created_at":"2023-12-09T08:00:00Z"}]', 400)
            const page = openPage()
            harness.signIn("grace@example.com", "hopper99")
            tryVerify(() => shown(page, "profileSpinner"))
            verify(!shown(page, "identityCard"))
            tryVerify(() => shown(page, "identityCard"))
            verify(!shown(page, "profileSpinner"))
            compare(findChild(page, "displayName").text, "Grace Brewster Hopper")
            compare(findChild(page, "initials").text, "GH")
            compare(findChild(page, "memberSince").text, "Member since December 2023")
        }

        function test_failedProfile() {
            verify(harness.start("failingProfile"))
            const page = openPage()
            tryVerify(() => shown(page, "failedCard"))
            compare(findChild(page, "failedText").text, "Could not load profile: the profiles table is unreachable")
            verify(!shown(page, "identityCard"))
            verify(!shown(page, "statisticsCard"))
            verify(!shown(page, "accountCard"))
        }

        function test_cardsAndSignOut() {
            signedInAda()
            const page = openPage()
            tryVerify(() => shown(page, "accountCard"))
            compare(findChild(page, "pageTitle").text, "Profile")
            compare(findChild(page, "displayName").text, "Ada King Lovelace")
            compare(findChild(page, "initials").text, "AL")
            compare(findChild(page, "email").text, "ada@example.com")
            compare(findChild(page, "memberSince").text, "Member since March 2024")
            tryCompare(findChild(page, "totalFigure"), "text", "2841")
            compare(findChild(page, "favoritesFigure").text, "36")
            // The cards come in one after another.
            const tops = ["identityCard", "statisticsCard", "accountCard"].map(name => findChild(page, name).mapToItem(page, 0, 0).y)
            verify(tops[0] < tops[1] && tops[1] < tops[2], tops)
            wait(600)
            grabImage(stage).save(renderDir + "/profile.png")

            const signOut = findChild(page, "signOutButton")
            compare(signOut.text, "Sign out")
            mouseClick(signOut)
            // Back to "/", which the guard turns into the sign-in page; the library stays.
            tryCompare(accountModel, "signedIn", false)
            tryCompare(appRouter, "location", "/auth")
            compare(accountModel.totalScreenshots, 2841)
            compare(harness.requestCount("POST", "/auth/v1/logout"), 1)
        }

        function test_localOnly() {
            verify(harness.start("local"))
            harness.addScreenshots(12, 3)
            const page = openPage()
            tryVerify(() => shown(page, "localOnlyCard"))
            verify(shown(page, "statisticsCard"))
            verify(!shown(page, "identityCard"))
            verify(!shown(page, "signOutButton"))
            verify(!shown(page, "signedOutCard"))
            compare(findChild(page, "totalFigure").text, "12")
            compare(findChild(page, "favoritesFigure").text, "3")
            const message = findChild(page, "localOnlyMessage").text
            compare(message, accountModel.localOnlyMessage)
            verify(message.indexOf("LORIMEK_SUPABASE_URL") >= 0, message)
            wait(500)
            grabImage(stage).save(renderDir + "/profile_local.png")
        }
    }
}
