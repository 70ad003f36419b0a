#!/usr/bin/python3
"""The real application, driven the way a screen reader and a keyboard user drive it.

Indexes a few generated screenshots with lorimek-cli, starts lorimek under Xvfb with its own
session bus and accessibility bus, then through AT-SPI: finds the cards by their titles, opens
one and closes the viewer, goes through the library by keyboard alone (Tab to a card, Enter,
Right to step, the copy-text button, Escape), and types a search until the results heading
shows.

    tst_e2e_desktop.py --app PATH/lorimek --cli PATH/lorimek-cli

Without a session of its own it starts one (xvfb-run, dbus-run-session) and runs inside it.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TITLES = [
    "Invoice from Northwind Traders",
    "Build pipeline failure",
    "Flight booking to Lisbon",
]
INSIDE = "LORIMEK_E2E_SESSION"


def fail(message):
    print("FAIL: " + message, flush=True)
    raise SystemExit(1)


def relaunch_in_session():
    """xvfb-run gives the display (the same set-up as the other tests under Xvfb, with its own
    authority cookie; no reset when the last client leaves, so a helper that connects and goes
    before the application starts does not restart the server under it), dbus-run-session the
    session bus inside it."""
    for program in ("dbus-run-session", "xvfb-run", "xdotool", "xclip", "convert"):
        if shutil.which(program) is None:
            fail(program + " is missing (scripts/install-deps)")
    work = tempfile.mkdtemp(prefix="lorimek-e2e-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    server_log = os.path.join(work, "xvfb.log")
    # The whole session (its keyring and accessibility services too) lives in the work folder.
    env = dict(os.environ, **{INSIDE: work, "HOME": home,
                              "XDG_CACHE_HOME": os.path.join(work, "cache"),
                              "XDG_CONFIG_HOME": os.path.join(work, "config"),
                              "XDG_DATA_HOME": os.path.join(work, "share")})
    for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    command = ["xvfb-run", "-a", "-e", server_log,
               "-s", "-screen 0 1920x1080x24 -nolisten tcp -noreset",
               "dbus-run-session", "--", sys.executable] + sys.argv
    try:
        result = subprocess.call(command, env=env, timeout=600)
        if result != 0 and os.path.exists(server_log):
            print("Xvfb said:\n" + open(server_log, errors="replace").read()[-3000:], flush=True)
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def display_reachable():
    return subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                          timeout=20).returncode == 0


def display_report():
    """What a failure to reach the display needs for its diagnosis."""
    lines = ["DISPLAY=%r XAUTHORITY=%r" % (os.environ.get("DISPLAY"),
                                          os.environ.get("XAUTHORITY"))]
    try:
        lines.append("/tmp/.X11-unix: %r" % sorted(os.listdir("/tmp/.X11-unix")))
    except OSError as error:
        lines.append("/tmp/.X11-unix: %s" % error)
    servers = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                args = cmdline.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xvfb":
            servers.append("%s %s" % (pid, b" ".join(args).decode(errors="replace")))
    lines.append("X servers running: %r" % servers)
    return "\n".join(lines)


def make_screenshots(folder):
    """Window-like images whose text the recognition reads back."""
    font = subprocess.run(["fc-match", "-f", "%{file}", "Inter"], capture_output=True,
                          text=True).stdout.strip()
    os.makedirs(folder)
    for index, title in enumerate(TITLES):
        path = os.path.join(folder, "shot-%d.png" % index)
        subprocess.run(["convert", "-size", "1400x800", "xc:#f8fafc",
                        "-fill", "#1e293b", "-draw", "rectangle 0,0 1400,56",
                        "-fill", "#e2e8f0", "-draw", "rectangle 0,56 260,800",
                        "-font", font, "-fill", "black",
                        "-pointsize", "40", "-annotate", "+320+160", title,
                        "-pointsize", "26", "-annotate", "+320+240",
                        "Total due 1280.00 EUR for order %d" % (4100 + index),
                        path], check=True)


def index_library(cli, data, shots):
    run = subprocess.run([cli, "--data-dir", data, "index", shots], capture_output=True,
                         text=True, timeout=240)
    if run.returncode != 0:
        fail("lorimek-cli index: " + run.stdout + run.stderr)
    titles = []
    for row in range(1, len(TITLES) + 1):
        shown = subprocess.run([cli, "--data-dir", data, "show", "--json", str(row)],
                               capture_output=True, text=True, check=True)
        titles.append(json.loads(shown.stdout)["title"])
    return titles


class Window:
    """The application's accessible tree, read fresh on every question."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi

    def application(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Lorimek":
                return app
        return None

    def showing(self, node):
        states = node.getState()
        return states.contains(self.pyatspi.STATE_SHOWING) and states.contains(
            self.pyatspi.STATE_VISIBLE)

    def find_all(self, role, name=None, root=None):
        found = []
        seen = set()

        def walk(node, depth):
            if node is None or depth > 40:
                return
            try:
                key = (node.path if hasattr(node, "path") else None, node.name,
                       node.getRoleName(), depth)
                if not self.showing(node) and depth > 2:
                    return
                if node.getRoleName() == role and (name is None or node.name == name):
                    if key not in seen:
                        seen.add(key)
                        found.append(node)
                for child in node:
                    walk(child, depth + 1)
            except Exception:
                # A node that went away while it was read: the next look reads it again.
                return

        walk(root or self.application(), 0)
        return found

    def describe(self):
        """The showing part of the tree, one node a line, for a failure's report."""
        lines = []

        def walk(node, depth):
            try:
                if depth > 40 or (depth > 2 and not self.showing(node)):
                    return
                lines.append("  " * depth + "[%s] %r" % (node.getRoleName(), node.name))
                for child in node:
                    walk(child, depth + 1)
            except Exception:
                return

        walk(self.application(), 0)
        return "\n".join(lines)

    def find(self, role, name=None):
        nodes = self.find_all(role, name)
        return nodes[0] if nodes else None

    def focused(self):
        """The deepest showing node with the focus (a focus scope holds it too)."""

        def walk(node, depth):
            if node is None or depth > 40:
                return None
            try:
                if depth > 2 and not self.showing(node):
                    return None
                for child in node:
                    hit = walk(child, depth + 1)
                    if hit is not None:
                        return hit
                if node.getState().contains(self.pyatspi.STATE_FOCUSED):
                    if node.getRoleName() not in ("frame", "application", "layered pane"):
                        return node
            except Exception:
                return None
            return None

        return walk(self.application(), 0)

    def has_focus(self, role, name):
        """Whether the focused node (one walk of the tree) has this role and name."""
        node = self.focused()
        return node is not None and node.getRoleName() == role and node.name == name


WINDOW = None
APP = None
SKIPPED = 77  # the skip code ctest is told about


def wait_until(check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.5)
    return False


def wait_for(what, check, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        if APP is not None and APP.poll() is not None:
            fail("the application exited (code %d) while waiting for %s\n%s"
                 % (APP.returncode, what, display_report()))
        time.sleep(0.2)
    if WINDOW is not None and WINDOW.application() is not None:
        print(WINDOW.describe())
    fail("timed out waiting for " + what)


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.15)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def clipboard():
    run = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                         text=True, timeout=5)
    return run.stdout


def start_application(program, data, env, log_path):
    """The application, once more if it could not reach a display that other clients reach."""
    for attempt in (1, 2):
        log = open(log_path, "w")
        app = subprocess.Popen([program, "--data-dir", data], env=env, stdout=log, stderr=log)
        try:
            app.wait(timeout=3)
        except subprocess.TimeoutExpired:
            return app, log
        log.close()
        said = open(log_path, errors="replace").read()
        if attempt == 2 or "could not connect to display" not in said:
            fail("the application exited at once (code %d):\n%s\n%s"
                 % (app.returncode, said[-3000:], display_report()))
        print("the application could not connect to the display; starting it again\n"
              + display_report(), flush=True)
        time.sleep(2)


def run_checks(args, work):
    import pyatspi

    shots = os.path.join(work, "Screenshots")
    data = os.path.join(work, "data")
    make_screenshots(shots)
    titles = index_library(args.cli, data, shots)
    print("indexed: " + ", ".join(titles), flush=True)

    if not wait_until(display_reachable, 20):
        # No X client at all reaches the server that xvfb-run started: the machine cannot host
        # a desktop test, which says nothing about the application.
        print("SKIP: no X client can reach the display\n" + display_report(), flush=True)
        raise SystemExit(SKIPPED)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    global APP, WINDOW
    app, log = start_application(args.app, data, env, os.path.join(work, "lorimek.log"))
    APP = app
    try:
        window = WINDOW = Window(pyatspi)
        wait_for("the application on the accessibility bus", window.application, 60)

        # The cards, found by their titles.
        for title in titles:
            wait_for("the card " + repr(title), lambda t=title: window.find("push button", t), 60)
        print("cards found by title", flush=True)

        # Open one through its accessible action, close the viewer with Escape.
        card = window.find("push button", titles[1])
        card.queryAction().doAction(0)
        wait_for("the viewer of " + repr(titles[1]),
                 lambda: window.find("dialog", titles[1]))
        for label in ("Copy image", "Show in folder", "Open with default app",
                      "Screenshot actions", "Close (Esc)"):
            if window.find("push button", label) is None:
                fail("the viewer has no button " + repr(label))
        keys("Escape")
        wait_for("the viewer to close", lambda: window.find("dialog") is None)
        print("opened a card and closed the viewer", flush=True)

        bars = window.find_all("scroll bar")
        if not bars or any(not bar.name for bar in bars):
            fail("scroll bars without a name: %r" % [bar.name for bar in bars])
        print("scroll bars named: %r" % [bar.name for bar in bars], flush=True)

        # Keyboard alone: Tab to a card, Enter opens it, Right steps, copy its text, Escape.
        first = None
        for _ in range(40):
            keys("Tab")
            node = window.focused()
            if node is not None and node.getRoleName() == "push button" and node.name in titles:
                first = node.name
                break
        if first is None:
            fail("Tab never reached a card")
        # The card's screenshot menu: Tab reaches its button, Return opens, Escape closes.
        keys("Tab")
        wait_for("the focus on the card's menu button",
                 lambda: window.has_focus("push button", "Screenshot actions"))
        keys("Return")
        wait_for("the screenshot menu", lambda: window.find("menu item", "Add to collection"))
        keys("Escape")
        wait_for("the menu to close",
                 lambda: window.find("menu item", "Add to collection") is None)
        keys("shift+Tab")
        wait_for("the focus back on the card", lambda: window.has_focus("push button", first))
        keys("Return")
        wait_for("the viewer of " + repr(first), lambda: window.find("dialog", first))
        keys("Right")
        stepped = wait_for("a step to another screenshot",
                           lambda: next((d.name for d in window.find_all("dialog")
                                         if d.name != first and d.name in titles), None))
        copy = window.find("push button", "Copy text from screenshot")
        if copy is None:
            fail("no copy-text button for a screenshot with text")
        for _ in range(12):
            node = window.focused()
            if node is not None and node.name == "Copy text from screenshot":
                break
            keys("Tab")
        else:
            fail("Tab never reached the copy-text button")
        keys("Return")
        wait_for("the recognised text on the clipboard",
                 lambda: "Total due" in clipboard() and stepped.split()[0] in clipboard())
        keys("Escape")
        wait_for("the viewer to close", lambda: window.find("dialog") is None)
        print("keyboard: opened %r, stepped to %r, copied its text" % (first, stepped),
              flush=True)

        # A search typed into the field named "Search" shows the results heading.
        keys("ctrl+k")
        wait_for("the focus in the search field", lambda: window.has_focus("text", "Search"))
        type_text("northwind")
        wait_for("the results heading", lambda: window.find("heading", "Search Results"))
        wait_for("one result", lambda: window.find("label", "1 result found."))
        invoice = next(t for t in titles if "Northwind" in t)
        wait_for("the matching card", lambda: window.find("push button", invoice))
        others = [t for t in titles if t != invoice and window.find("push button", t)]
        if others:
            fail("cards that do not match are still shown: %r" % others)
        print("search shows the results heading", flush=True)
    finally:
        app.terminate()
        try:
            app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
        bus.terminate()
        log.close()
    print("PASS", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    work = os.environ.get(INSIDE)
    if not work:
        return relaunch_in_session()
    try:
        run_checks(args, work)
    except SystemExit:
        log = os.path.join(work, "lorimek.log")
        if os.path.exists(log):
            print(open(log).read()[-4000:])
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
