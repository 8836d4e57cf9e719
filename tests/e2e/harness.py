"""Runs the real programs in a scratch world: a program folder, an engine
database, a drive map, an answer script, caller windows and a journal."""

import json
import os
import shutil
import socket
import sqlite3
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

BIN = Path(os.environ.get("STMTLINK_BIN", Path(__file__).resolve().parents[2] / "build" / "bin"))
ROOT = Path(__file__).resolve().parents[2]
TOOLS = Path(os.environ.get("STMTLINK_TOOLS", BIN.parent / "tools"))
# The document viewer validates every document a run wrote (a Linux program:
# under Wine, the Linux build's).
VIEW = Path(os.environ.get("STMTLINK_VIEW", BIN / "stmtlink-view"))
# STMTLINK_E2E_WINE=1: the Windows programs of BIN run under Wine
# (tools/wine-run.sh, in the prefix STMTLINK_WINEPREFIX). Drive C: is the
# world's folder c/, every other host path is reached through Wine's Z:.
WINE = os.environ.get("STMTLINK_E2E_WINE") == "1"
# The variables that hold host paths, given to the Windows programs in
# Windows form; the drive map and the socket folder are not read there.
PATH_VARIABLES = ("STMTLINK_ENGINE_DB", "STMTLINK_PROGRAM_DIR", "STMTLINK_UI_SCRIPT",
                  "STMTLINK_JOURNAL")
LINUX_ONLY_VARIABLES = ("STMTLINK_DRIVES", "STMTLINK_SHARES", "STMTLINK_WINDOWS", "TMPDIR")
# The front end the runs use: "script", or "gui" for the same runs through
# the real windows (on a display, e.g. under xvfb-run).
UI = os.environ.get("STMTLINK_E2E_UI", "script")


def engine_schema():
    """The schema the engine stand-in keeps, as its own build tool prints it."""
    global _schema
    if _schema is None:
        _schema = subprocess.run([str(TOOLS / "make_engine_db"), "--schema"], check=True,
                                 capture_output=True).stdout.decode("utf-8")
    return _schema


_schema = None

CP = "cp932"


def cp(text):
    """The CP932 bytes of a text."""
    return text.encode(CP)


class World:
    """One scratch installation. Drive C: is the folder c/ of the world."""

    def __init__(self, tmp):
        self.root = Path(tmp)
        self.c = self.root / "c"
        self.program = self.c / "prog"
        self.program.mkdir(parents=True)
        self.settings = self.c / "settings"
        self.out = self.c / "out"
        self.out.mkdir()
        self.windows = self.root / "windows"
        self.windows.mkdir()
        self.journal_path = self.root / "journal.jsonl"
        self.db_path = self.root / "ledgora.db"
        self.env_extra = {}
        (self.program / "ZeimarkDef.ini").write_bytes(b"[ProgramLevel]\r\nQX71=3\r\n")
        (self.program / "SUPPORT.INF").write_bytes(
            cp("[=製品名=]Zeimark 法人税申告\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]22.03.01\r\n"))
        self.sockets = {}
        self.last_events = []  # the journal of the last run
        self.seen_events = 0
        # Documents a test cuts or changes by hand, left out of the schema
        # validation of the written documents.
        self.hand_made = self.root / HAND_MADE
        self.hand_made.mkdir()

    # Engine database -------------------------------------------------------
    def make_db(self, sql, settings_folder="C:\\settings\\"):
        if self.db_path.exists():
            self.db_path.unlink()
        con = sqlite3.connect(self.db_path)
        con.executescript(engine_schema())
        con.execute("INSERT OR REPLACE INTO engine_settings VALUES ('settings_folder', ?)",
                    (settings_folder,))
        con.executescript(sql)
        con.commit()
        con.close()

    # Caller windows ---------------------------------------------------------
    def caller_window(self, handle):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        s.bind(str(self.windows / str(handle)))
        s.setblocking(False)
        self.sockets[handle] = s
        return s

    def datagrams(self, handle):
        if WINE:
            # The Windows programs call real windows (handle 4321 is none
            # under Wine); what they called is read from the journal, which
            # records every call.
            got = []
            for e in self.last_events[self.seen_events:]:
                if e.get("hwnd") != handle:
                    continue
                if e["ev"] == "enable":
                    got.append(f"enable {int(e['enabled'])}")
                elif e["ev"] == "foreground":
                    got.append("foreground")
                elif e["ev"] == "post":
                    got.append(f"post {e['msg']} {e['wparam']} {e['lparam']}")
            self.seen_events = len(self.last_events)
            return got
        got = []
        s = self.sockets[handle]
        while True:
            try:
                got.append(s.recv(4096).decode("ascii"))
            except BlockingIOError:
                return got

    # Wine ---------------------------------------------------------------------
    def windows_path(self, host):
        """The Windows form of a host path under Wine: C: is the world's c/,
        Z: the host's root."""
        path = Path(os.path.abspath(host))
        try:
            rel = path.relative_to(self.c)
            return "C:\\" + "\\".join(rel.parts)
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    def wine_drives(self):
        """Makes drive C: of the Wine prefix this world's c/; the system's own
        folders stay reachable through links back to the prefix's drive_c."""
        prefix = Path(os.environ["STMTLINK_WINEPREFIX"])
        drive_c = prefix / "drive_c"
        for name in ("windows", "users", "ProgramData", "Program Files"):
            link = self.c / name
            if not link.exists() and (drive_c / name).exists():
                link.symlink_to(drive_c / name)
        # The temporary folder comes from Wine's registry, not from TMPDIR: it
        # is the world's c/tmp, as on Linux (set once per prefix).
        c = prefix / "dosdevices" / "c:"
        marker = prefix / "stmtlink-e2e-temp"
        if not marker.exists():
            if c.is_symlink() or c.exists():
                c.unlink()
            c.symlink_to(drive_c)
            wine_env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                            LANG="ja_JP.UTF-8")
            for name in ("TEMP", "TMP"):
                subprocess.run(["wine", "reg", "add", "HKCU\\Environment", "/v", name, "/d",
                                "C:\\tmp", "/f"], env=wine_env, check=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-k"], env=wine_env, check=False)
            subprocess.run(["wineserver", "-w"], env=wine_env, check=False)
            # C:\tmp also where C: is the prefix's own (the unit tests').
            (drive_c / "tmp").mkdir(exist_ok=True)
            marker.touch()
        if c.is_symlink() or c.exists():
            c.unlink()
        c.symlink_to(self.c)

    def wine_command(self, edition, args, env):
        """The command and environment of a Windows program under Wine."""
        self.wine_drives()
        e = dict(env)
        for k in PATH_VARIABLES:
            if e.get(k):
                e[k] = self.windows_path(e[k])
        for k in LINUX_ONLY_VARIABLES:
            e.pop(k, None)
        for k in ("STMTLINK_WINEPREFIX", "WINEDEBUG"):
            if k in os.environ:
                e[k] = os.environ[k]
        return [str(ROOT / "tools" / "wine-run.sh"), str(BIN / f"stmtlink-{edition}.exe"),
                *args], e

    # Running ----------------------------------------------------------------
    def program_env(self, ui="script", db=None):
        """The environment of a program started in this world: its folders,
        drive map, engine database (this world's unless `db` names another)
        and the sanitizers' options of the test run."""
        e = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.root),
            "TMPDIR": str(self.c / "tmp"),
            "STMTLINK_ENGINE_DB": str(db or self.db_path),
            "STMTLINK_PROGRAM_DIR": str(self.program),
            "STMTLINK_DRIVES": "C=fixed:" + str(self.c),
            "STMTLINK_UI": ui,
        }
        (self.c / "tmp").mkdir(exist_ok=True)
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if k in os.environ:
                e[k] = os.environ[k]
        return e

    def run(self, edition="birch", args=(), script=None, env=None):
        if self.journal_path.exists():
            self.journal_path.unlink()
        e = self.program_env(UI)
        e["STMTLINK_JOURNAL"] = str(self.journal_path)
        e["STMTLINK_WINDOWS"] = str(self.windows)
        for k in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            if UI == "gui" and k in os.environ:
                e[k] = os.environ[k]
        e.update(self.env_extra)
        # The windows wait for a person unless a script drives them; an empty
        # script gives every default, as no script does without windows.
        if script is None and UI == "gui":
            script = ""
        if script is not None:
            p = self.root / "answers.txt"
            p.write_text(script, encoding="utf-8")
            e["STMTLINK_UI_SCRIPT"] = str(p)
        if env:
            e.update(env)
        command = [str(BIN / f"stmtlink-{edition}"), *args]
        if WINE:
            command, e = self.wine_command(edition, args, e)
        proc = subprocess.run(command, env=e, capture_output=True, timeout=120)
        result = Result(proc, self.journal_path)
        self.last_events, self.seen_events = result.events, 0
        return result


    def start(self, edition="birch", env=None):
        """Starts a program that a person drives through its windows (no
        answer script); returns the running program."""
        if self.journal_path.exists():
            self.journal_path.unlink()
        e = self.program_env("gui")
        e["STMTLINK_JOURNAL"] = str(self.journal_path)
        e["STMTLINK_WINDOWS"] = str(self.windows)
        for k in ("DISPLAY", "XAUTHORITY"):
            if k in os.environ:
                e[k] = os.environ[k]
        e.update(self.env_extra)
        if env:
            e.update(env)
        stderr = open(self.root / "stderr.txt", "wb")
        proc = subprocess.Popen([str(BIN / f"stmtlink-{edition}")], env=e,
                                stderr=stderr, stdin=subprocess.DEVNULL)
        stderr.close()
        return Running(proc, self)


def poll(condition, what, timeout=60):
    """The first true value of condition(), asked every 20 ms; fails after
    `timeout` seconds naming what was awaited."""
    end = time.monotonic() + timeout
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > end:
            raise AssertionError("waited %d s for %s" % (timeout, what))
        time.sleep(0.02)


class Running:
    """A program being driven with real key events on the display."""

    def __init__(self, proc, world):
        self.proc = proc
        self.world = world

    def events(self):
        try:
            text = self.world.journal_path.read_text("utf-8")
        except FileNotFoundError:
            return []
        # The last line may still be being written.
        return [json.loads(l) for l in text.splitlines() if l.endswith("}")]

    def waits(self, dialog=130):
        return [e for e in self.events() if e["ev"] == "dialog-wait" and e["id"] == dialog]

    def await_wait(self, what, test, dialog=130):
        """The latest wait of the dialog for the user once `test` holds for it."""
        def latest():
            w = self.waits(dialog)
            return w[-1] if w and test(w[-1]) else None
        return poll(latest, what)

    def stderr(self):
        return (self.world.root / "stderr.txt").read_bytes().decode("utf-8", "replace")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=60)


class Screen:
    """The virtual display as a person meets it: a small window manager
    (started when none runs) gives the windows their frames and the keyboard
    focus, and xdotool types real keys into whatever has the focus."""

    def __init__(self):
        self.wm = None
        if not self._wm_running():
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            poll(self._wm_running, "the window manager")

    @staticmethod
    def _wm_running():
        r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                           text=True)
        return "window id #" in r.stdout

    def close(self):
        if self.wm:
            self.wm.terminate()
            self.wm.wait(timeout=30)

    @staticmethod
    def xdotool(*args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()

    def window(self, name, other_than=()):
        """The id of the shown window of the program named `name`, once
        there is one (other than the given ones)."""
        def find():
            for wid in self.xdotool("search", "--onlyvisible", "--classname", "stmtlink").split():
                if wid not in other_than and self.xdotool("getwindowname", wid) == name:
                    return wid
            return None
        return poll(find, "the window " + name)

    def focused(self, wid):
        """Waits until the window holds the keyboard focus."""
        poll(lambda: self.xdotool("getwindowfocus") == wid, "the focus on window " + wid)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


class Result:
    def __init__(self, proc, journal_path):
        self.status = proc.returncode
        self.stderr = proc.stderr.decode("utf-8", "replace")
        self.events = []
        if journal_path.exists():
            for line in journal_path.read_text(encoding="utf-8").splitlines():
                self.events.append(json.loads(line))

    def of(self, ev):
        return [e for e in self.events if e["ev"] == ev]

    def msgboxes(self):
        return [(m["text"], m["ownerName"]) for m in self.of("msgbox")]

    def engine_calls(self):
        return [(e["call"], e["result"]) for e in self.of("engine")]


def _sockets(folder, names):
    return [n for n in names if stat.S_ISSOCK(os.lstat(os.path.join(folder, n)).st_mode)]


# Files a test makes to look like documents (cut, changed or broken ones) go
# under this folder of the world, which the validation pass leaves out.
HAND_MADE = "hand-made"
DECLARATION = b'<?xml version="1.0" encoding="Shift_JIS"?>'


def invalid_documents(root):
    """Every document under the world's root, as the programs write them (an
    .xml file that opens with their declaration), that the document schema
    refuses: (path, what stmtlink-view --validate said)."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        if Path(dirpath) == Path(root):
            dirnames[:] = [d for d in dirnames if d != HAND_MADE]
        for name in filenames:
            path = Path(dirpath) / name
            if not name.lower().endswith(".xml") or not path.is_file() or path.is_symlink():
                continue
            with open(path, "rb") as f:
                if f.read(len(DECLARATION)) != DECLARATION:
                    continue
            p = subprocess.run([str(VIEW), "--validate", str(path)],
                               capture_output=True, timeout=60)
            if p.returncode != 0:
                found.append((path.relative_to(root),
                              p.stderr.decode("utf-8", "replace").strip()))
    return found


def linux_only(reason):
    """A test of the Linux build's own host (drive maps, host paths, sockets,
    the window module): skipped against the Windows programs under Wine.
    README names these."""
    return unittest.skipIf(WINE, "Linux only: " + reason)


class WorldTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.w = World(self._tmp.name)

    def tearDown(self):
        for s in self.w.sockets.values():
            s.close()
        if WINE:
            # Drive C: back to the prefix's own folder.
            c = Path(os.environ["STMTLINK_WINEPREFIX"]) / "dosdevices" / "c:"
            if c.is_symlink():
                c.unlink()
                c.symlink_to("../drive_c")
        # Every document the test's runs wrote must be valid against the
        # document schema.
        invalid = invalid_documents(self._tmp.name)
        # STMTLINK_E2E_KEEP=DIR keeps every world's files (documents,
        # settings, journals) under DIR/<test id>, to compare two builds.
        keep = os.environ.get("STMTLINK_E2E_KEEP")
        if keep:
            shutil.copytree(self._tmp.name, os.path.join(keep, self.id()), symlinks=True,
                            ignore=_sockets, dirs_exist_ok=True)
        self._tmp.cleanup()
        if invalid:
            self.fail("documents not valid against the document schema:\n" +
                      "\n".join(f"  {path}: {why}" for path, why in invalid))


# A small company, enough for a run to pass the conditions dialog.
BASIC_COMPANY = """
INSERT INTO engine_settings VALUES ('current_user', 'u1');
INSERT INTO users VALUES ('u1', 0, 1);
INSERT INTO data_sets (cursor_order, data_id, data_no, company_name, period_start, period_end)
  VALUES (1, 'D0001', 1, '株式会社テスト', 20240101, 20241231);
"""
