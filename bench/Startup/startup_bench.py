#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the first painted main window.

Run under an X server, e.g.

    xvfb-run -a python3 bench/Startup/startup_bench.py [build/bench] [--runs N]

after building TesseraMeridian and TesseraStartupReference in a Release build folder (see README.md, Benchmarks).

Both programs are started with the environment variable TM_REPORT_FIRST_PAINT set: each then prints
"first paint: <ms> ms after main, monotonic <ns> ns" once its main window has been painted for the first time and
ends at once (no settings file, no log end). The script reads the clock before starting the process and takes the
difference to the printed monotonic time, so the loading of the program and its libraries counts as well.
Every run gets a fresh HOME (and XDG folders) and the argument "-ns" (no splash screen).

Rows:
  reference          TesseraStartupReference: a QMainWindow with a menu bar, three toolbars, a tree and a table.
  program            TesseraMeridian with no settings file.                    target <= 1.5 x reference
  program+0 dbs      TesseraMeridian with a settings file written by a run of its own, remembering no database.
  program+3 dbs      The same settings file remembering three databases, one of them a 1,000,000-row table (made
                     here, or TM_BENCH_TABLE_FILE when set).                   target <= 1.2 x program+0 dbs
"""
import argparse
import json
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

ROWS = 1_000_000


def environment(home):
    env = dict(os.environ)
    for sub in ("data", "config", "cache", "run"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "run"), 0o700)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=os.path.join(home, "run"),
               QT_QPA_PLATFORM="xcb")
    env.pop("TM_REPORT_FIRST_PAINT", None)
    return env


def first_paint_ms(program, home):
    env = environment(home)
    env["TM_REPORT_FIRST_PAINT"] = "1"
    start = time.monotonic_ns()
    done = subprocess.run([program, "-ns"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=300, check=False)
    for line in done.stdout.decode(errors="replace").splitlines():
        if line.startswith("first paint:"):
            painted = int(line.rsplit("monotonic", 1)[1].split()[0])
            after_main = float(line.split(":", 1)[1].split("ms", 1)[0])
            return (painted - start) / 1e6, after_main
    raise RuntimeError(f"{program} printed no first-paint line (exit {done.returncode})")


def settings_file(home):
    return os.path.join(home, "data", "Tessera", "Meridian 5 - 64bit", "Settings", "Settings.json")


def write_settings(program, home, databases):
    """A normal run writes the settings file; the remembered databases are then put into it."""
    env = environment(home)
    process = subprocess.Popen([program, "-ns"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 120
    # The window's title appears on the X server once the program is up.
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              check=False).stdout.decode(errors="replace")
        if '"Tessera Meridian' in tree:
            break
        time.sleep(0.2)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=120)
    path = settings_file(home)
    with open(path, encoding="utf-8") as handle:
        settings = json.load(handle)

    def patch(node):
        if isinstance(node, dict):
            if "RememberOpenDatabases" in node and "DbCache" in node:
                node["RememberOpenDatabases"] = True
                node["DbCache"] = {"Type": "TDbCache", "Value": {"Items": [
                    {"Type": "TDbCacheItem", "Value": {
                        "FileName": name, "AliasName": os.path.splitext(os.path.basename(name))[0],
                        "EncryptionKey": "", "OpenReadOnly": False,
                        "DbItems": {"Type": "TDbItemList", "Value": {"Items": []}},
                        "Extensions": {"Type": "TExtensionList", "Value": {"Items": []}},
                        "Layout": ""}} for name in databases]}}
                return True
            return any(patch(value) for value in node.values())
        if isinstance(node, list):
            return any(patch(value) for value in node)
        return False

    if not patch(settings):
        raise RuntimeError("the settings file holds no RememberOpenDatabases/DbCache")
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(settings, handle, separators=(",", ":"))


def make_databases(folder):
    big = os.environ.get("TM_BENCH_TABLE_FILE") or os.path.join(folder, "big.db")
    if not os.path.exists(big):
        with sqlite3.connect(big) as db:
            db.execute("create table items(id integer primary key, name text, note text, amount real)")
            db.execute("insert into items select value, 'name ' || value, 'a note of row ' || value, value * 0.25 "
                       f"from (with recursive n(value) as (select 1 union all select value + 1 from n "
                       f"where value < {ROWS}) select value from n)")
    small = []
    for name in ("shop", "notes"):
        path = os.path.join(folder, name + ".db")
        with sqlite3.connect(path) as db:
            db.execute("create table if not exists t(id integer primary key, what text)")
            db.executemany("insert into t(what) values (?)", [(f"row {i}",) for i in range(100)])
        small.append(path)
    return [big] + small


def median_run(program, home_template, runs):
    totals, after_main = [], []
    for _ in range(runs):
        home = tempfile.mkdtemp(prefix="tm-startup-")
        try:
            if home_template:
                shutil.rmtree(home)
                shutil.copytree(home_template, home)
            total, inner = first_paint_ms(program, home)
            totals.append(total)
            after_main.append(inner)
        finally:
            shutil.rmtree(home, ignore_errors=True)
    return statistics.median(totals), statistics.median(after_main)


def main():
    parser = argparse.ArgumentParser(description="Time to the first painted main window.")
    parser.add_argument("build", nargs="?", default="build/bench", help="the Release build folder")
    parser.add_argument("--runs", type=int, default=9, help="starts of each program (the median counts)")
    options = parser.parse_args()
    build, runs = options.build, options.runs
    program = os.path.join(build, "App", "TesseraMeridian")
    reference = os.path.join(build, "bench", "Startup", "TesseraStartupReference")
    if "DISPLAY" not in os.environ:
        sys.exit("run under an X server, e.g. xvfb-run -a python3 bench/Startup/startup_bench.py")

    work = tempfile.mkdtemp(prefix="tm-startup-data-")
    try:
        databases = make_databases(work)
        remembering = os.path.join(work, "home")
        os.makedirs(remembering)
        write_settings(program, remembering, databases)
        # The same settings file with no databases to reopen: the time "without them".
        remembering_none = os.path.join(work, "home-none")
        os.makedirs(remembering_none)
        write_settings(program, remembering_none, [])
        # One start of each first, so that every measured start finds the libraries in the page cache.
        median_run(reference, None, 1)
        median_run(program, None, 1)

        ref_total, ref_main = median_run(reference, None, runs)
        own_total, own_main = median_run(program, None, runs)
        none_total, none_main = median_run(program, remembering_none, runs)
        dbs_total, dbs_main = median_run(program, remembering, runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"median of {runs} starts each (ms from process start / from main() to the first painted window)")
    print(f"reference       {ref_total:8.1f} {ref_main:8.1f}")
    print(f"program         {own_total:8.1f} {own_main:8.1f}")
    print(f"program+0 dbs   {none_total:8.1f} {none_main:8.1f}   (a settings file remembering no database)")
    print(f"program+3 dbs   {dbs_total:8.1f} {dbs_main:8.1f}   (the same settings file remembering three)")
    ratio = own_total / ref_total
    print(f"program / reference      = {ratio:.2f} (target <= 1.50): {'ok' if ratio <= 1.5 else 'TOO SLOW'}")
    ratio = dbs_total / none_total
    print(f"program+3 dbs / +0 dbs   = {ratio:.2f} (target <= 1.20): {'ok' if ratio <= 1.2 else 'TOO SLOW'}")


if __name__ == "__main__":
    main()
