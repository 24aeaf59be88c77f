#!/usr/bin/env python3
"""Reads the main window through the accessibility bus, as a screen reader does.

Starts the program on a virtual display (Xvfb) inside a private D-Bus session, over a simulated card
with a known newest page, then checks through AT-SPI that every control has a meaningful name, that
the message pane's text can be read, and that a new message is announced by an alert.

Usage: atspi_names.py VORLIX VORLIX_CARD. Exits 77 (skipped) when the tools it needs are missing.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xsession  # noqa: E402
from xsession import skip  # noqa: E402

NEWEST = "アクセシビリティの確認 http://example.jp/"
ARRIVING = "読み上げられる新着"
TOOL_TIPS = ["１つ前のﾒｯｾｰｼﾞ", "１つ後のﾒｯｾｰｼﾞ", "ﾒｯｾｰｼﾞ保護", "ﾒｯｾｰｼﾞ削除", "ﾒｯｾｰｼﾞ検索",
             "新着ﾒｯｾｰｼﾞのﾁｪｯｸ", "スクロール表示（小）", "スクロール表示（大）", "フラッシュ表示（小）",
             "フラッシュ表示（大）"]


def outside_session():
    """Checks the tools, then runs this script again inside a private D-Bus session."""
    xsession.require_tools("Xvfb", "dbus-run-session", "dbus-daemon")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("at-spi2-core is not installed")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is not installed")
    env = dict(os.environ, VORLIX_ATSPI_SESSION="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env,
                          timeout=180).returncode


def wait_for(what, probe, seconds=30):
    return xsession.wait_for(what, probe, seconds, interval=0.2)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def inside_session(vorlix, card_tool):
    import pyatspi

    work, runtime = xsession.make_work("vorlix-atspi-")
    card = os.path.join(work, "card")
    subprocess.run([card_tool, "init", card], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([card_tool, "page", card, NEWEST], check=True, stdout=subprocess.DEVNULL)

    xvfb, display = xsession.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(work, "config"), VORLIX_DRIVES=f"E={card}")
    os.environ["DISPLAY"] = env["DISPLAY"]
    checks = xsession.Checks()
    check = checks.check
    program = None
    try:
        program = subprocess.Popen([vorlix], cwd=work, env=env)
        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "Vorlix":
                    return app
            return None

        def window():
            app = application()
            if app is None:
                return None
            for node in descendants(app):
                if node.getRoleName() == "frame" and node.name == "Vorlix Ver1.0":
                    return node
            return None

        frame = wait_for("the main window on the accessibility bus", window)

        def showing(node):
            return node.getState().contains(pyatspi.STATE_SHOWING)

        # What a screen reader meets: the controls on screen (the hidden socket box is not one).
        def controls():
            return [(n.getRoleName(), n.name, n.description, n) for n in descendants(frame) if showing(n)]

        def named(role, name):
            return [n for r, nm, _, n in controls() if r == role and nm == name]

        check("the channel tree is named チャネル", named("tree", "チャネル") or named("tree table", "チャネル"))
        check("the message list is named メッセージリスト", named("list", "メッセージリスト"))
        panes = [n for r, nm, _, n in controls() if nm == "メッセージ" and r in ("label", "static")]
        check("the message pane is named メッセージ", panes)
        if panes:
            def pane_text():
                text = panes[0].queryText()
                return text.getText(0, text.characterCount)
            # The card keeps a page's text in a fixed field; the pane shows it as the card gives it.
            try:
                wait_for("the newest message in the pane", lambda: pane_text().strip() == NEWEST, 10)
            except AssertionError:
                check(f"the pane's text is the newest message (it reads {pane_text()!r})", False)
        buttons = {nm for r, nm, _, _ in controls() if r in ("push button", "toggle button")}
        for tip in TOOL_TIPS:
            check(f"a toolbar button is named {tip}", tip in buttons)
        panels = {d: nm for r, nm, d, _ in controls() if d in ("ｽﾃｰﾀｽ", "日付", "時刻")}
        for which in ("ｽﾃｰﾀｽ", "日付", "時刻"):
            check(f"the status panel {which} is there and shows something", panels.get(which))
        nameless = sorted({f"{r} in {n.parent.getRoleName()} {n.parent.name!r}" for r, nm, _, n in controls()
                           if not nm and r in ("push button", "list", "tree", "tree table", "text", "entry")})
        check(f"no control without a name (nameless: {nameless})", not nameless)

        # A page arrives; the check from the toolbar finds it and the alert appears.
        subprocess.run([card_tool, "page", card, ARRIVING], check=True, stdout=subprocess.DEVNULL)
        check_button = named("push button", "新着ﾒｯｾｰｼﾞのﾁｪｯｸ")
        if check_button:
            check_button[0].queryAction().doAction(0)

            def alert():
                app = application()
                for node in descendants(app):
                    if node.getRoleName() == "alert" and node.name == "新着メッセージあり":
                        return node
                return None
            found = wait_for("the new-message alert", alert)
            labels = [n.name for n in descendants(found)]
            check("the alert says a message came", "新着メッセージが届きました！" in labels)
    finally:
        if program is not None:
            xsession.stop(program)
        xsession.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)
    return checks.report("all names found")


if __name__ == "__main__":
    vorlix, card_tool = xsession.program_and_card_tool(__doc__)
    if os.environ.get("VORLIX_ATSPI_SESSION") != "1":
        sys.exit(outside_session())
    sys.exit(inside_session(vorlix, card_tool))
