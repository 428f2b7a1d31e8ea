#!/usr/bin/env python3
"""By names and keys alone: the first steps, a server that refuses the key, one with another key than before, an editor for
one project and commands for the others and the shell, the database through a tunnel, lines of the log, reports without
names, and an account that is not removed after all."""
import errno
import os
import re
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from desktop import BUTTON, ENTRY, LIST, ROW, SELECTED, Platform, Program  # noqa: E402
from desktop import choose_browser, elements, has, keys, mounted, until, words  # noqa: E402

PROGRAM, PLATFORM = sys.argv[1:3]
PROJECT, DOMAIN = "Alpenhof Buchung", "www.alpenhof.sandbox.test"


class Database(socketserver.BaseRequestHandler):
    """Greets as a database does, and repeats what it hears."""

    def handle(self):
        self.request.sendall(b"greeting, ")
        self.request.sendall(self.request.recv(99))


def script(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("#!/bin/bash\n" + text, "utf8")
    path.chmod(0o700)


def fingerprint():
    told = subprocess.run(["ssh-keygen", "-lf", str(host_key)], capture_output=True, text=True, check=True).stdout
    return "ED25519 " + told.split()[1]


def opened():
    """The program that was started since the last call, with its arguments."""
    text = until("a program", record.read_text)
    record.unlink()
    return text


def enter(text, name):
    """Presses Enter on the only hit."""
    app.open_panel()
    words(text)
    until("one hit", lambda: len(app.rows()) == 1 and app.rows()[0].startswith(name))
    keys("Return")


def selected_lines():
    return [f"{e.get_description()} {e.get_name()}" for e in elements(app.finder("Aktivitaet", LIST)())
            if e.get_role() == ROW and has(e, SELECTED)]


def pasted():
    """What has been copied, by way of the search."""
    app.open_panel()
    app.tab_to("Domain suchen")
    keys("ctrl+a", "BackSpace")
    until("an empty search", lambda: app.text_in("Domain suchen") == "")
    keys("ctrl+v")
    text = until("the copied text", lambda: app.text_in("Domain suchen"))
    keys("Escape")
    return text


folder = Path(tempfile.mkdtemp(prefix="reach "))
home, record, ssh, accepted = (folder / name for name in ("home", "record", "ssh", "platform/ssh/authorized_keys"))
point, key, host_key = home / "Harvellon" / DOMAIN, home / "key", folder / "platform/ssh/host_key"
database = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Database)
threading.Thread(target=database.serve_forever, daemon=True).start()
client, applications = Path(os.environ["HOME"], "client"), Path(os.environ["XDG_DATA_HOME"], "applications")
platform = Platform(PLATFORM, str(folder / "platform"))
app = None
try:
    script(ssh, f"""case "$*" in *sandbox.test*) exec '{platform.ready["bin"]}/ssh' \
    "${{@/%:127.0.0.1:3306/:127.0.0.1:{database.server_address[1]}}}" ;; esac
exec /usr/bin/ssh -F /dev/null -o IdentityAgent=none -o 'IdentityFile="{key}"' "$@"\n""")
    # A terminal in which nobody types a passphrase.
    script(Path(platform.ready["bin"], "xdg-terminal-exec"), 'SSH_ASKPASS=/bin/true SSH_ASKPASS_REQUIRE=force "$@"\n')
    for program in (home / ".local/bin/subl", home / "own editor", home / "own terminal", client):
        script(program, f"""echo "${{0##*/}} $*" >'{record}.new' && mv '{record}.new' '{record}'\n""")
    choose_browser("erika")
    (applications / "client.desktop").write_text(f"[Desktop Entry]\nType=Application\nName=Client\nExec={client} %u\n"
                                                 "MimeType=x-scheme-handler/mysql;\n", "utf8")
    environment = dict(platform.environment(str(home)), HARVELLON_SSH=str(ssh))
    if os.geteuid() == 0:  # the administrator's server is the one that counts
        managed = folder / "xdg/harvellon.com/HarvellonConnect.conf"
        managed.parent.mkdir(parents=True)
        managed.write_text(f"[General]\nServer={platform.ready['server']}\n", "utf8")
        environment |= {"XDG_CONFIG_DIRS": str(folder / "xdg"), "HARVELLON_SERVER": "http://127.0.0.1:9"}
    app = Program(PROGRAM, environment, sys.stderr)

    app.open_panel()
    for step in ("Anmelden, offen", "SSH-Schlüssel, offen", "sshfs, erledigt", "Schlüssel anlegen"):
        app.await_element(step)
    app.press("Schlüssel anlegen")
    until("the key", key.exists)
    keys("Escape")
    app.open_panel()
    app.await_element("SSH-Schlüssel, erledigt")
    app.press("Schlüssel kopieren")
    app.press("Anmelden")
    app.await_element("Erika Beispiel")
    assert pasted() == key.with_suffix(".pub").read_text().strip()

    accepted.rename(folder / "kept")
    enter("alpenhof", PROJECT)
    app.press("Hilfe zum Zugang")
    app.tab_to("Zugang prüfen")
    keys("Return")
    app.await_element("Der Server kennt den angebotenen Schlüssel nicht")
    (folder / "kept").rename(accepted)
    keys("Return")
    app.await_element("Der Zugang funktioniert")
    keys("Escape")

    former = fingerprint()
    host_key.unlink()
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(host_key)], check=True)
    os.kill(int((host_key.parent / "sshd.pid").read_text()), signal.SIGHUP)
    enter("alpenhof", PROJECT)
    app.press("Hilfe zum Zugang")
    app.tab_to("Zugang prüfen")
    keys("Return")
    app.await_element("Bisher: " + former)
    app.await_element("Jetzt: " + fingerprint())
    for button in ("Neuen Schlüssel übernehmen", "Wirklich übernehmen"):
        app.tab_to(button)
        keys("Return")
    app.await_element("Der Zugang funktioniert")
    keys("Escape")

    enter("alpenhof", PROJECT)
    until("the mount", lambda: "Gemountet" in app.finder(PROJECT, ROW)().get_description())
    keys("shift+F10")
    app.await_element("Öffnen mit …", ENTRY)
    keys(*["Down"] * 4, "Right")
    app.await_element("Sublime Text", ENTRY)
    for key_names in (("Down", "Return"), ("Return",)):  # the second time by itself
        keys(*key_names)
        assert opened() == f"subl {point}/web\n"

    keys("ctrl+comma")
    app.tab_to("Editor")
    keys("space", "End", "Return")
    app.tab_to("Editor: eigener Befehl")
    words(f'"{home}/own editor" --to=%f')
    app.tab_to("Terminal")
    keys("space", "End", "Return")
    app.tab_to("Terminal: eigener Befehl")
    words(f'"{home}/own terminal" --tab %c')
    app.tab_to("Datenbank")
    keys("space")
    app.await_element("Client über Tunnel")
    keys("Down", "Return", "Escape")
    enter("speiche", "Fahrradladen Speiche")
    assert opened() == f"own editor --to={home}/Harvellon/shop.speiche.sandbox.test/web\n"
    app.open_panel()
    until("the last line", app.finder(f"Gemountet: {home}/Harvellon/shop.speiche", below=app.finder("Aktivitaet")))
    app.press("SSH-Shell", app.finder("Fahrradladen Speiche", ROW))
    shell = opened()
    assert shell.startswith(f"own terminal --tab {ssh} ") and shell.endswith(" ssh4716@shop.speiche.sandbox.test\n"), shell
    app.press("Datenbank in Sequel Ace oeffnen", app.finder("Fahrradladen Speiche", ROW))
    address = re.fullmatch(r"client mysql://u4716:ge%26heim-4716@127\.0\.0\.1:(\d+)/db4716\n", opened())
    port = int(address[1])
    with socket.create_connection(("127.0.0.1", port), 20) as connection:
        connection.sendall(b"it is me")
        assert connection.makefile("rb").read() == b"greeting, it is me"

    app.press("Anzeigen")
    app.tab_to("Aktivitaet")
    keys("Home", "shift+Down", "ctrl+c")
    lines = until("two lines", lambda: len(selected_lines()) == 2 and selected_lines())
    assert pasted() == "\n".join(lines)

    keys("ctrl+comma")
    app.tab_to("Diagnose kopieren")
    keys("Return")
    app.await_element("Diagnose in die Zwischenablage kopiert")
    app.tab_to("Diagnose speichern")
    keys("Return")
    app.await_element("Diagnose gespeichert: ~/Harvellon Connect Diagnose ")
    app.tab_to("Account entfernen")
    keys("Return")
    app.await_element("Entfernen", BUTTON)
    app.tab_to("Abbrechen")
    keys("Return")
    until("the end of the question", lambda: not app.finder("Entfernen", BUTTON)())
    keys("Escape")
    saved, = home.glob("Harvellon Connect Diagnose *.txt")
    assert saved.stat().st_mode & 0o777 == 0o600
    for report in (pasted(), saved.read_text("utf8")):
        for secret in ("erika", "beispiel", "sandbox.test", "alpenhof", "speiche", "heim-4716", "db4716", str(folder)):
            assert secret not in report.lower(), report
        assert "~/Harvellon/projekt-" in report and "hinzugefuegt: name-1." in report
    app.await_element("Erika Beispiel")
    app.finish(lambda: app.process.send_signal(signal.SIGTERM))
    assert not mounted(str(point)) and socket.socket().connect_ex(("127.0.0.1", port)) == errno.ECONNREFUSED
finally:
    if app and app.process.poll() is None:
        app.process.kill()
    platform.close()
    (applications / "client.desktop").unlink(missing_ok=True)
    if not mounted(str(point)):
        shutil.rmtree(folder, ignore_errors=True)
