import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek

// The sign-in page against the loopback backend (and without one): texts of both modes,
// validation on submit, the keyboard flow, busy state, the error and notice boxes, Google, the
// mode link, navigation, late completions and local-only mode.
Item {
    id: stage
    width: 1440
    height: 900

    Component {
        id: stackComponent
        StackView { }
    }
    Component {
        id: elsewhere
        Item { objectName: "elsewhere" }
    }

    TestCase {
        id: testCase
        name: "AuthPage"
        when: windowShown

        function openPage(mode, size) {
            verify(harness.start(mode))
            appRouter.go("/auth")
            const component = Qt.createComponent("qrc:/features/auth/AuthPage.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, stage, {
                width: size ? size.width : stage.width,
                height: size ? size.height : stage.height
            })
            verify(page)
            waitForRendering(page)
            return page
        }
        function child(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item
        }
        function input(page, field) { return child(page, field + "FieldInput") }
        function fill(page, name, email, password) {
            input(page, "name").text = name
            input(page, "email").text = email
            input(page, "password").text = password
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function save(item, file) {
            const image = grabImage(item)
            image.save(renderDir + "/" + file)
            return image
        }

        function test_firstVisitIsSignUpWithKeyboardFlow() {
            const page = openPage("backend")
            compare(child(page, "pageTitle").text, "Create your account")
            verify(child(page, "nameField").visible)
            compare(child(page, "submitButton").text, "Create account")
            compare(child(page, "modeLink").text, "Sign in")
            verify(!child(page, "localOnlyPanel").visible)
            // Labels are the fields' accessible names.
            compare(input(page, "name").Accessible.name, "Name")
            compare(input(page, "email").Accessible.name, "Email")
            compare(input(page, "password").Accessible.name, "Password")

            // Tab runs name, email, password, submit; Enter moves on and finally submits.
            tryVerify(() => input(page, "name").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(input(page, "email").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(input(page, "password").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(child(page, "submitButton").activeFocus)

            input(page, "name").forceActiveFocus()
            typeText("Ada")
            keyClick(Qt.Key_Return)
            verify(input(page, "email").activeFocus)
            typeText("ada@example.com")
            keyClick(Qt.Key_Return)
            verify(input(page, "password").activeFocus)
            typeText("secret1")
            keyClick(Qt.Key_Return)
            // Created and signed in (the backend confirms at once): on to the library.
            tryCompare(appRouter, "location", "/")
            compare(harness.requestCount("POST", "/auth/v1/signup"), 1)
            const body = JSON.parse(harness.lastRequestBody("/auth/v1/signup"))
            compare(body.email, "ada@example.com")
            compare(body.data.full_name, "Ada")
        }

        function test_validation_data() {
            return [
                { tag: "empty", email: "", password: "", emailError: "Enter your email", passwordError: "At least 6 characters" },
                { tag: "blank email", email: "   ", password: "secret1", emailError: "Enter your email", passwordError: "" },
                { tag: "no dot", email: "ada@example", password: "secret1", emailError: "Enter a valid email", passwordError: "" },
                { tag: "no at", email: "ada.example.com", password: "secret1", emailError: "Enter a valid email", passwordError: "" },
                { tag: "exactly 6", email: "ada@example.com", password: "abcdef", emailError: "", passwordError: "" },
                { tag: "5", email: "ada@example.com", password: "abcde", emailError: "", passwordError: "At least 6 characters" },
                { tag: "six spaces", email: "ada@example.com", password: "      ", emailError: "", passwordError: "" },
                { tag: "trimmed email", email: "  ada@example.com \t", password: "secret1", emailError: "", passwordError: "" }
            ]
        }
        function test_validation(data) {
            const page = openPage("backend")
            fill(page, "", data.email, data.password)
            mouseClick(child(page, "submitButton"))
            compare(page.form.emailError, data.emailError)
            compare(page.form.passwordError, data.passwordError)
            const emailMessage = child(page, "emailFieldError")
            compare(emailMessage.visible, data.emailError.length > 0)
            compare(emailMessage.text, data.emailError)
            compare(child(page, "passwordFieldError").visible, data.passwordError.length > 0)
            const valid = data.emailError === "" && data.passwordError === ""
            if (valid) {
                tryCompare(appRouter, "location", "/")
                const body = JSON.parse(harness.lastRequestBody("/auth/v1/signup"))
                compare(body.email, "ada@example.com")      // sent trimmed
                compare(body.password, data.password)       // sent exactly as typed
            } else {
                wait(50)
                compare(harness.requestCount("POST", "/auth/v1/signup"), 0)
                compare(appRouter.location, "/auth")
            }
        }

        function test_editingClearsThatFieldsMessage() {
            const page = openPage("backend")
            mouseClick(child(page, "submitButton"))
            compare(page.form.emailError, "Enter your email")
            input(page, "email").text = "a"
            compare(page.form.emailError, "")
            compare(page.form.passwordError, "At least 6 characters")
        }

        function test_confirmationNeeded() {
            const page = openPage("backend")
            harness.setAutoConfirm(false)
            fill(page, "Grace Hopper", "grace@example.com", "hopper99")
            mouseClick(child(page, "submitButton"))
            // Busy: the spinner replaces the label; Google and the mode link wait too.
            verify(page.form.busy)
            verify(child(page, "submitSpinner").visible)
            verify(!child(page, "submitButton").enabled)
            verify(!child(page, "googleButton").enabled)
            verify(!child(page, "modeLink").enabled)
            tryCompare(page.form, "busy", false)

            compare(page.form.noticeMessage, "Account created. Check your inbox to confirm your email, then sign in.")
            verify(child(page, "noticeBanner").visible)
            compare(child(page, "noticeBanner").Accessible.role, Accessible.AlertMessage)
            verify(!child(page, "errorBanner").visible)
            compare(page.form.signUpMode, false)
            compare(child(page, "pageTitle").text, "Welcome back")
            verify(!child(page, "nameField").visible)
            compare(input(page, "email").text, "grace@example.com")
            compare(input(page, "password").text, "hopper99")
            compare(appRouter.location, "/auth")
            save(page, "auth_notice.png")
        }

        function test_errorIsPlainTextAndModeSwitchClearsIt() {
            const page = openPage("backend")
            mouseClick(child(page, "modeLink"))
            compare(page.form.signUpMode, false)
            compare(child(page, "submitButton").text, "Sign in")
            compare(child(page, "modeLink").text, "Sign up")
            const markup = "<b>Invalid</b> login credentials <a href='x'>retry</a>"
            harness.refuseNext("/auth/v1/token", 400, markup, 0)
            fill(page, "", "ada@example.com", "wrong-password")
            mouseClick(child(page, "submitButton"))
            tryCompare(page.form, "errorMessage", markup)
            const text = findChild(child(page, "errorBanner"), "bannerText")
            compare(text.textFormat, Text.PlainText)
            compare(text.text, markup)
            compare(findChild(page, "formPanel").Accessible.description, markup)
            compare(appRouter.location, "/auth")
            compare(input(page, "password").text, "wrong-password")
            save(page, "auth_error.png")

            mouseClick(child(page, "modeLink"))
            compare(page.form.errorMessage, "")
            verify(!child(page, "errorBanner").visible)
            compare(input(page, "email").text, "ada@example.com")
        }

        function test_signInWithAnExistingAccount() {
            const page = openPage("backend")
            harness.addUser("ada@example.com", "analytical", "Ada Lovelace", true)
            mouseClick(child(page, "modeLink"))
            fill(page, "", " ada@example.com", "analytical")
            input(page, "password").forceActiveFocus()
            keyClick(Qt.Key_Enter)
            tryCompare(appRouter, "location", "/")
            tryCompare(accountModel, "signedIn", true)
        }

        function test_signInWithoutSecretService() {
            const page = openPage("noSecretService")
            harness.addUser("ada@example.com", "analytical", "Ada Lovelace", true)
            mouseClick(child(page, "modeLink"))
            fill(page, "", "ada@example.com", "analytical")
            mouseClick(child(page, "submitButton"))
            // What is missing and how to start it, and the page stays.
            tryVerify(function() { return page.form.errorMessage.indexOf("Secret Service") >= 0 })
            verify(page.form.errorMessage.indexOf("gnome-keyring-daemon --unlock") >= 0)
            verify(child(page, "errorBanner").visible)
            compare(appRouter.location, "/auth")
            compare(accountModel.signedIn, false)
        }

        function test_completionAfterThePageWentAway() {
            const page = openPage("backend")
            mouseClick(child(page, "modeLink"))
            harness.refuseNext("/auth/v1/token", 400, "Invalid login credentials", 300)
            fill(page, "", "ada@example.com", "secret1")
            const form = page.form
            const answered = harness.answeredCount()
            mouseClick(child(page, "submitButton"))
            verify(form.busy)
            page.destroy()
            // However slow the machine: the refusal goes out, then the client gets a moment to
            // hand it to the page that is no longer there.
            tryVerify(() => harness.answeredCount() > answered, 10000)
            wait(200)
            compare(harness.requestCount("POST", "/auth/v1/token"), 1)
            compare(appRouter.location, "/auth")
        }

        function test_google() {
            const page = openPage("backend")
            mouseClick(child(page, "googleButton"))
            tryCompare(page.form, "busy", false)
            verify(harness.openedUrl.indexOf("/auth/v1/authorize?") > 0, harness.openedUrl)
            verify(harness.openedUrl.indexOf("provider=google") > 0, harness.openedUrl)
            compare(page.form.errorMessage, "")
            // No session yet: the page stays until the browser comes back through the link.
            compare(appRouter.location, "/auth")
            harness.completeGoogleSignIn("grace@example.com")
            tryCompare(appRouter, "location", "/")
        }

        function test_passwordEyeAndEcho() {
            const page = openPage("backend")
            const password = input(page, "password")
            compare(password.echoMode, TextInput.Password)
            verify(!password.selectByMouse)
            const eye = child(page, "passwordFieldReveal")
            compare(eye.Accessible.name, "Show password")
            mouseClick(eye)
            compare(page.form.passwordHidden, false)
            compare(password.echoMode, TextInput.Normal)
            compare(eye.Accessible.name, "Hide password")
            mouseClick(eye)
            compare(password.echoMode, TextInput.Password)
        }

        function test_passwordNeverReachesTheClipboard() {
            const page = openPage("backend")
            const password = input(page, "password")
            password.text = "correct horse"
            mouseClick(child(page, "passwordFieldReveal"))  // shown as plain text
            compare(password.echoMode, TextInput.Normal)
            for (const key of [StandardKey.Copy, StandardKey.Cut]) {
                harness.setClipboardText("sentinel")
                password.forceActiveFocus()
                password.selectAll()
                keySequence(key)
                compare(harness.clipboardText(), "sentinel")
                compare(password.text, "correct horse")
            }
            // The e-mail field copies as any field does.
            const email = input(page, "email")
            email.text = "ada@example.com"
            email.forceActiveFocus()
            email.selectAll()
            keySequence(StandardKey.Copy)
            compare(harness.clipboardText(), "ada@example.com")
        }

        function test_fieldsClearedWhenThePageGoesAway() {
            verify(harness.start("backend"))
            const stack = createTemporaryObject(stackComponent, stage, { width: stage.width, height: stage.height })
            stack.push("qrc:/features/auth/AuthPage.qml", {}, StackView.Immediate)
            const page = stack.currentItem
            compare(page.objectName, "AuthPage")
            const password = input(page, "password")
            const email = input(page, "email")
            let last = null
            password.textChanged.connect(() => last = password.text)
            email.text = "ada@example.com"
            password.text = "analytical"
            compare(last, "analytical")
            // The navigator replaces the page on the way out, as it does here.
            stack.replace(null, elsewhere, {}, StackView.Immediate)
            compare(last, "")
            compare(stack.currentItem.objectName, "elsewhere")
        }

        function test_localOnly() {
            const page = openPage("local")
            verify(child(page, "localOnlyPanel").visible)
            verify(!child(page, "credentials").visible)
            const message = child(page, "localOnlyMessage").text
            verify(message.indexOf("LORIMEK_SUPABASE_URL") >= 0, message)
            verify(message.indexOf("LORIMEK_SUPABASE_PUBLISHABLE_KEY") >= 0, message)
            verify(message.indexOf("backend.json") >= 0, message)
            compare(child(page, "continueButton").text, "Continue without an account")
            save(page, "auth_local.png")
            tryVerify(() => child(page, "continueButton").activeFocus)
            keyClick(Qt.Key_Return)
            compare(appRouter.location, "/")
        }

        function test_renderWideAndNarrow() {
            let page = openPage("backend")
            wait(300)
            let image = save(page, "auth_wide.png")
            // The brand panel takes 6 of 11 parts and is dark; the form side is the page colour.
            verify(child(page, "brandPanel").visible)
            compare(child(page, "brandPanel").width, Math.round(1440 * 6 / 11))
            const dark = image.pixel(40, 860)
            verify(dark.r < 0.15 && dark.g < 0.15 && dark.b < 0.2, "brand " + dark)
            const light = image.pixel(1400, 860)
            verify(light.r > 0.9, "form side " + light)
            const panel = child(page, "formPanel")
            compare(panel.width, 380)

            page = openPage("backend", Qt.size(860, 640))
            wait(300)
            image = save(page, "auth_narrow.png")
            verify(!child(page, "brandPanel").visible)
            verify(Math.abs(child(page, "formPanel").x + 190 - 430) <= 1)
            // Too low for the whole form: it scrolls.
            const scroll = child(page, "formScroll")
            verify(scroll.contentHeight > scroll.height)
        }
    }
}
