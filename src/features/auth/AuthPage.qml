import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"
import "qrc:/features/shell"

// Sign in or create an account, by e-mail and password or with Google. Fills the window: the
// brand panel on the left from 880 wide, the form on the right. Without a configured backend the
// form gives way to one line on how to configure it and a way into the library. A focus scope:
// the navigator focuses the page it shows, and the first field keeps the focus within it.
FocusScope {
    id: page

    objectName: "AuthPage"
    property int collectionId: -1
    readonly property bool wide: width >= 880
    readonly property bool localOnly: !accountModel.backendConfigured
    readonly property alias form: form

    function submit() {
        form.submit(nameField.text, emailField.text, passwordField.text)
    }
    function clearFields() {
        nameField.text = ""
        emailField.text = ""
        passwordField.text = ""
    }
    function focusFirstField() {
        if (page.localOnly)
            continueButton.forceActiveFocus()
        else if (form.signUpMode)
            nameField.input.forceActiveFocus()
        else
            emailField.input.forceActiveFocus()
    }

    // The fields are discarded with the page; nothing typed outlives it.
    StackView.onRemoved: clearFields()
    Component.onCompleted: focusFirstField()

    AuthForm {
        id: form
        account: accountModel
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    BrandPanel {
        id: brand
        visible: page.wide
        width: page.wide ? Math.round(page.width * 6 / 11) : 0
        height: page.height
    }

    Item {
        id: formSide
        x: brand.width
        width: page.width - brand.width
        height: page.height

        Flickable {
            id: flick
            objectName: "formScroll"
            anchors.fill: parent
            anchors.topMargin: 46
            contentWidth: width
            contentHeight: Math.max(height, panel.implicitHeight + 64)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: panel
                objectName: "formPanel"
                width: Math.min(380, formSide.width - 48)
                x: Math.round((formSide.width - width) / 2)
                // Centred in the whole window height, never under the drag strip.
                y: Math.max(16, Math.round((page.height - implicitHeight) / 2) - 46)
                spacing: 0

                Accessible.role: Accessible.Form
                Accessible.name: titleText.text
                Accessible.description: form.errorMessage.length > 0 ? form.errorMessage : form.noticeMessage

                // Without the brand panel the form carries the brand itself.
                Row {
                    objectName: "compactBrand"
                    visible: !page.wide
                    spacing: 10
                    Rectangle {
                        width: 34
                        height: 34
                        radius: 8
                        color: Theme.primaryBlue
                        Image {
                            anchors.fill: parent
                            anchors.margins: 7
                            source: "qrc:/assets/logo_white.png"
                            sourceSize: Qt.size(48, 48)
                            smooth: true
                            mipmap: true
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Lorimek"
                        font: Theme.headline(Font.Bold, 20, -0.4)
                        color: Theme.ink
                        Accessible.ignored: true
                    }
                }
                Item { width: 1; height: page.wide ? 0 : 28 }
                Text {
                    id: titleText
                    objectName: "pageTitle"
                    width: parent.width
                    text: page.localOnly ? "Use Lorimek on this computer" : form.title
                    font: Theme.headline(Font.Bold, 28, -0.4)
                    color: Theme.ink
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { width: 1; height: 8 }
                Text {
                    objectName: "subtitle"
                    visible: !page.localOnly
                    width: parent.width
                    text: form.subtitle
                    font: Theme.body(14)
                    color: Theme.muted
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                // Local-only mode: what is missing and how to add it, and the way in.
                Column {
                    objectName: "localOnlyPanel"
                    visible: page.localOnly
                    width: parent.width
                    spacing: 0

                    Item { width: 1; height: 4 }
                    Text {
                        objectName: "localOnlyMessage"
                        width: parent.width
                        text: accountModel.localOnlyMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.body(14)
                        lineHeight: 1.45
                        color: Theme.slate
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { width: 1; height: 28 }
                    Button {
                        id: continueButton
                        objectName: "continueButton"
                        width: parent.width
                        height: 50
                        text: "Continue without an account"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: appRouter.go("/")
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                    }
                }

                // The form itself.
                Column {
                    id: credentials
                    objectName: "credentials"
                    visible: !page.localOnly
                    width: parent.width
                    spacing: 0

                    Item { width: 1; height: 28 }
                    Button {
                        id: googleButton
                        objectName: "googleButton"
                        width: parent.width
                        height: 46
                        enabled: !form.busy
                        text: "Continue with Google"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: form.signInWithGoogle()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 10
                                opacity: googleButton.enabled ? 1 : 0.5
                                Image {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    source: "qrc:/assets/google_logo.png"
                                    sourceSize: Qt.size(36, 36)
                                    smooth: true
                                    mipmap: true
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: googleButton.text
                                    font: Theme.body(14, Font.DemiBold)
                                    color: Theme.ink
                                }
                            }
                        }
                        background: Rectangle {
                            radius: 10
                            color: googleButton.down ? Theme.chipGrey : googleButton.hovered ? "#F8FAFC" : "white"
                            border.width: googleButton.activeFocus ? 1.5 : 1
                            border.color: googleButton.activeFocus ? Theme.primaryBlue : Theme.outline
                            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }
                        }
                    }

                    Item { width: 1; height: 22 }
                    Item {
                        width: parent.width
                        height: dividerText.implicitHeight
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.right: dividerText.left
                            anchors.rightMargin: 12
                            height: 1
                            color: Theme.outline
                        }
                        Text {
                            id: dividerText
                            anchors.centerIn: parent
                            text: "or with email"
                            font: Theme.body(12)
                            color: Theme.muted
                            Accessible.ignored: true
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: dividerText.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            height: 1
                            color: Theme.outline
                        }
                    }
                    Item { width: 1; height: 22 }

                    Column {
                        width: parent.width
                        spacing: 16

                        AuthField {
                            id: nameField
                            objectName: "nameField"
                            visible: form.signUpMode
                            width: parent.width
                            label: "Name"
                            icon: "person"
                            hint: "Ada Lovelace"
                            input.KeyNavigation.tab: emailField.input
                            onSubmitted: emailField.input.forceActiveFocus()
                        }
                        AuthField {
                            id: emailField
                            objectName: "emailField"
                            width: parent.width
                            label: "Email"
                            icon: "mail"
                            hint: "ada@example.com"
                            error: form.emailError
                            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            input.KeyNavigation.tab: passwordField.input
                            onTextChanged: form.clearEmailError()
                            onSubmitted: passwordField.input.forceActiveFocus()
                        }
                        AuthField {
                            id: passwordField
                            objectName: "passwordField"
                            width: parent.width
                            label: "Password"
                            icon: "lock"
                            hint: "••••••••"
                            password: true
                            revealed: !form.passwordHidden
                            error: form.passwordError
                            input.KeyNavigation.tab: submitButton
                            onTextChanged: form.clearPasswordError()
                            onRevealToggled: form.togglePasswordHidden()
                            onSubmitted: page.submit()
                        }

                        AuthBanner {
                            objectName: "errorBanner"
                            width: parent.width
                            tone: Theme.dangerRed
                            icon: "error"
                            message: form.errorMessage
                        }
                        AuthBanner {
                            objectName: "noticeBanner"
                            width: parent.width
                            tone: Theme.successGreen
                            icon: "drafts"
                            message: form.noticeMessage
                        }

                        Button {
                            id: submitButton
                            objectName: "submitButton"
                            width: parent.width
                            height: 50
                            enabled: !form.busy
                            text: form.submitText
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            Accessible.description: form.busy ? "Working…" : ""
                            Accessible.onPressAction: clicked()
                            onClicked: page.submit()
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()

                            contentItem: Item {
                                Text {
                                    anchors.centerIn: parent
                                    visible: !form.busy
                                    text: submitButton.text
                                    font: Theme.body(14, Font.DemiBold)
                                    color: "white"
                                }
                                Spinner {
                                    objectName: "submitSpinner"
                                    anchors.centerIn: parent
                                    visible: form.busy
                                    width: 20
                                    height: 20
                                    color: "white"
                                }
                            }
                            background: Rectangle {
                                radius: 10
                                color: Theme.primaryBlue
                                opacity: submitButton.enabled || form.busy ? 1 : 0.5
                                Rectangle {
                                    anchors.fill: parent
                                    radius: parent.radius
                                    color: Qt.rgba(1, 1, 1, (submitButton.hovered || submitButton.down) && submitButton.enabled ? 0.12 : 0)
                                }
                                // The keyboard focus ring.
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: -3
                                    radius: parent.radius + 3
                                    color: "transparent"
                                    border.width: 2
                                    border.color: Theme.alpha(Theme.primaryBlue, 0.35)
                                    visible: submitButton.visualFocus
                                }
                            }
                        }
                    }

                    Item { width: 1; height: 22 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 2
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: form.footerQuestion
                            font: Theme.body(13)
                            color: Theme.muted
                        }
                        Button {
                            id: modeLink
                            objectName: "modeLink"
                            anchors.verticalCenter: parent.verticalCenter
                            flat: true
                            enabled: !form.busy
                            text: form.footerLink
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 4
                            bottomPadding: 4
                            Accessible.role: Accessible.Link
                            Accessible.name: text
                            Accessible.onPressAction: clicked()
                            onClicked: form.toggleMode()
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()

                            contentItem: Text {
                                text: modeLink.text
                                font: Theme.body(13, Font.DemiBold)
                                color: modeLink.hovered ? Theme.navy : Theme.primaryBlue
                                opacity: modeLink.enabled ? 1 : 0.5
                            }
                            background: Rectangle {
                                radius: 6
                                color: modeLink.visualFocus ? Theme.alpha(Theme.primaryBlue, 0.08) : "transparent"
                            }
                        }
                    }
                }
            }
        }
    }

    WindowDragArea {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 46
    }
    WindowControls {
        anchors.top: parent.top
        anchors.right: parent.right
    }
}
