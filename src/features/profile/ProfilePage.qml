import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// Who is signed in and how large the library is, and signing out. Without a configured backend:
// the statistics and how to turn cloud sync on.
Item {
    id: page

    objectName: "ProfilePage"
    property int collectionId: -1

    readonly property bool localOnly: !accountModel.backendConfigured
    // What fills the page: "signedOut", "loading", "failed" or "profile" ("local" without backend).
    readonly property string view: localOnly ? "local"
                                   : !accountModel.signedIn ? "signedOut"
                                   : accountModel.profileStatus === AccountModel.Loading ? "loading"
                                   : accountModel.profileStatus === AccountModel.Failed ? "failed"
                                   : accountModel.profileStatus === AccountModel.Missing ? "signedOut"
                                   : "profile"

    Component.onCompleted: accountModel.refreshProfile()

    // Signing out ends here only while the page is still shown; the guard then leads to "/auth".
    Connections {
        target: accountModel
        function onSignedOut() { appRouter.go("/") }
    }

    SignedOutCard {
        anchors.centerIn: parent
        visible: page.view === "signedOut"
    }

    Flickable {
        id: flick
        objectName: "profileScroll"
        visible: page.view !== "signedOut"
        anchors.fill: parent
        contentWidth: width
        contentHeight: list.implicitHeight + 72
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        Column {
            id: list
            x: 40
            y: 32
            width: Math.min(720, flick.width - 80)
            spacing: 16

            Text {
                objectName: "pageTitle"
                text: "Profile"
                font: Theme.headline(Font.Bold, 32, -0.64)
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { width: 1; height: 8 }

            Item {
                visible: page.view === "loading"
                width: parent.width
                height: 160
                Spinner {
                    objectName: "profileSpinner"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                }
            }

            ProfileCard {
                objectName: "failedCard"
                visible: page.view === "failed"
                width: parent.width
                Accessible.name: "Profile"
                Text {
                    objectName: "failedText"
                    width: parent.width
                    text: "Could not load profile: " + accountModel.profileError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.body(14)
                    color: Theme.dangerRed
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }

            // Identity.
            Loader {
                width: parent.width
                active: page.view === "profile"
                visible: active
                sourceComponent: FadeIn {
                    delay: 0
                    width: list.width
                    ProfileCard {
                        objectName: "identityCard"
                        width: list.width
                        Accessible.name: accountModel.displayName

                        Row {
                            spacing: 20
                            Rectangle {
                                width: 64
                                height: 64
                                radius: 16
                                color: Theme.primaryBlue
                                Text {
                                    objectName: "initials"
                                    anchors.centerIn: parent
                                    text: accountModel.initials
                                    font: Theme.headline(Font.Bold, 24)
                                    color: "white"
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: list.width - 48 - 84
                                spacing: 4
                                Text {
                                    objectName: "displayName"
                                    width: parent.width
                                    text: accountModel.displayName
                                    textFormat: Text.PlainText
                                    font: Theme.headline(Font.DemiBold, 20)
                                    color: Theme.ink
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "email"
                                    width: parent.width
                                    text: accountModel.email
                                    textFormat: Text.PlainText
                                    font: Theme.body(14)
                                    color: Theme.slate
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "memberSince"
                                    visible: text.length > 0
                                    text: accountModel.memberSince
                                    font: Theme.body(13)
                                    color: Theme.muted
                                }
                            }
                        }
                    }
                }
            }

            // Statistics: shown with a profile and in local-only mode.
            Loader {
                width: parent.width
                active: page.view === "profile" || page.view === "local"
                visible: active
                sourceComponent: FadeIn {
                    delay: page.localOnly ? 0 : 140
                    width: list.width
                    ProfileCard {
                        objectName: "statisticsCard"
                        width: list.width
                        Accessible.name: "Library"
                        padding: 20

                        Row {
                            width: parent.width
                            Repeater {
                                model: [
                                    { value: accountModel.totalScreenshots, caption: "Screenshots", name: "totalFigure" },
                                    { value: accountModel.favoriteScreenshots, caption: "Favorites", name: "favoritesFigure" }
                                ]
                                delegate: Item {
                                    required property var modelData
                                    required property int index
                                    width: parent.width / 2
                                    height: 64
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: modelData.value + " " + modelData.caption

                                    Rectangle {
                                        visible: index > 0
                                        width: 1
                                        height: parent.height
                                        color: Theme.hairline
                                    }
                                    Column {
                                        anchors.centerIn: parent
                                        spacing: 2
                                        Text {
                                            objectName: modelData.name
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            text: String(modelData.value)
                                            font: Theme.headline(Font.Bold, 24)
                                            color: Theme.ink
                                        }
                                        Text {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            text: modelData.caption
                                            font: Theme.body(13)
                                            color: Theme.muted
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Account: signing out, or in local-only mode how to turn cloud sync on.
            Loader {
                width: parent.width
                active: page.view === "profile" || page.view === "local"
                visible: active
                sourceComponent: FadeIn {
                    delay: page.localOnly ? 140 : 210
                    width: list.width
                    ProfileCard {
                        objectName: page.localOnly ? "localOnlyCard" : "accountCard"
                        width: list.width
                        Accessible.name: page.localOnly ? "Local-only mode" : "Account"

                        Column {
                            width: parent.width
                            spacing: 16

                            Row {
                                visible: page.localOnly
                                spacing: 12
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    name: "cloud_off"
                                    color: Theme.muted
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Local-only mode"
                                    font: Theme.headline(Font.DemiBold, 15)
                                    color: Theme.ink
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                            }
                            Text {
                                objectName: page.localOnly ? "localOnlyMessage" : "signOutText"
                                width: parent.width
                                text: page.localOnly ? accountModel.localOnlyMessage
                                                     : "Sign out of this device. Your local library stays on your computer."
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.body(14)
                                lineHeight: 1.45
                                color: Theme.slate
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Button {
                                id: signOutButton
                                objectName: "signOutButton"
                                visible: !page.localOnly
                                enabled: !accountModel.signingOut
                                text: "Sign out"
                                leftPadding: 16
                                rightPadding: 18
                                Accessible.role: Accessible.Button
                                Accessible.name: text
                                Accessible.onPressAction: clicked()
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()
                                onClicked: accountModel.signOut()

                                contentItem: Row {
                                    spacing: 8
                                    opacity: signOutButton.enabled ? 1 : 0.5
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 18
                                        height: 18
                                        name: "logout"
                                        color: Theme.dangerRed
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: signOutButton.text
                                        font: Theme.body(13, Font.DemiBold)
                                        color: Theme.dangerRed
                                    }
                                }
                                background: Rectangle {
                                    implicitHeight: 40
                                    radius: 8
                                    color: signOutButton.hovered || signOutButton.visualFocus ? Theme.alpha(Theme.dangerRed, 0.06) : "white"
                                    border.width: 1
                                    border.color: Theme.alpha(Theme.dangerRed, signOutButton.visualFocus ? 0.8 : 0.45)
                                    Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
