#!/usr/bin/env python3
"""The exports against their validators: for edge-case scripts the systemd
units pass systemd-analyze verify and their OnCalendar give PLAN's times, the
crontab's five fields (read here by a reader of its own) give PLAN's times,
and the Kubernetes YAML parses and carries the same schedules and commands."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    print("python3-yaml is missing")
    sys.exit(77)

BINARY = os.path.abspath(sys.argv[1])
if shutil.which("systemd-analyze") is None:
    print("systemd-analyze is missing")
    sys.exit(77)

FAILURES = []
COMPARED = [0]  # runs compared with PLAN's


def fail(script, what):
    FAILURES.append(f"{what}\n--- script:\n{script!r}")


def run(folder, word, env):
    done = subprocess.run([BINARY, word], cwd=folder, env=env, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


# --- What PLAN says ---------------------------------------------------------

def plan_runs(text):
    """(datetime, command) a line; LOGOFF ends; CLS and SWAP are not carried."""
    runs = []
    for line in text.splitlines():
        stamp, command = line[:10] + " " + line[14:19], line[20:]
        when = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M")
        if re.match(r"(?i)logoff([ \t]|$)", command):
            break
        if re.fullmatch(r"(?i)[ \t]*cls[ \t]*", command) or re.match(r"(?i)swap([ \t]|$)", command):
            continue
        runs.append((when, command))
    return runs


# --- A reader of cron's five fields, of its own ------------------------------

def field_values(field, low, high):
    values = set()
    for part in field.split(","):
        if part == "*":
            values.update(range(low, high + 1))
        elif "-" in part:
            a, b = map(int, part.split("-"))
            values.update(range(a, b + 1))
        else:
            values.add(int(part))
    return values


def cron_times(fields, after, count):
    minutes = field_values(fields[0], 0, 59)
    hours = field_values(fields[1], 0, 23)
    assert fields[2] == "*" and fields[3] == "*", fields
    weekdays = field_values(fields[4], 0, 7)
    times = []
    day = after.date()
    while len(times) < count:
        if (day.isoweekday() % 7) in weekdays or (7 in weekdays and day.isoweekday() == 7):
            for h in sorted(hours):
                for m in sorted(minutes):
                    t = datetime.datetime(day.year, day.month, day.day, h, m)
                    if t > after:
                        times.append(t)
        day += datetime.timedelta(days=1)
    return times[:count]


def sh_unquote(word):
    # 'abc'\''def' as written by the export
    assert word.startswith("'") and word.endswith("'"), word
    return word[1:-1].replace("'\\''", "'")


def check_cron(script, text, plan, now):
    lines = text.splitlines()
    times = []
    assert lines[0].startswith("# qvtakt:"), lines[0]
    for line in lines:
        if line.startswith("#") or not line:
            continue
        fields = line.split(" ", 5)
        rest = fields[5]
        # cron gives % behind a backslash as %, any other as a line end
        if re.search(r"(?<!\\)%", rest):
            fail(script, f"an unescaped % in {line!r}")
        rest = rest.replace("\\%", "%")
        m = re.fullmatch(r"cd '(?:[^']|'\\'')*' && /usr/bin/flock -n '[^']*' (?:/usr/bin/timeout -k 10 \d+ )?/bin/sh -c ('(?:[^']|'\\'')*')", rest)
        if not m:
            fail(script, f"cron line not understood: {line!r}")
            continue
        command = sh_unquote(m.group(1))
        times += [(t, command) for t in cron_times(fields[:5], now, 40)]
    times.sort(key=lambda x: x[0])
    COMPARED[0] += len(plan)
    if times[: len(plan)] != plan:
        fail(script, f"cron: {times[:len(plan)]}\n  PLAN: {plan}")


# --- systemd ---------------------------------------------------------------

def systemd_unquote(word):
    assert word.startswith('"') and word.endswith('"'), word
    out, i, body = "", 0, word[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\":
            n = body[i + 1]
            if n == "x":
                out += chr(int(body[i + 2:i + 4], 16))
                i += 4
                continue
            out += n
            i += 2
        elif c in "%$":
            assert body[i + 1] == c, body
            out += c
            i += 2
        else:
            out += c
            i += 1
    return out


def calendar_times(expression, env):
    done = subprocess.run(["systemd-analyze", "calendar", "--iterations=20", expression],
                          env=env, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        return None
    times = []
    for line in done.stdout.splitlines():
        m = re.match(r"\s*(Next elapse|Iter\. #\d+): \w+ (\S+ \S+)", line)
        if m:
            times.append(datetime.datetime.strptime(m.group(2), "%Y-%m-%d %H:%M:%S"))
    return times


def check_systemd(script, folder, printed, plan, env):
    names = [l for l in printed.splitlines() if l and not l.startswith("#")]
    units = [os.path.join(folder, n) for n in names]
    for unit in units:
        if not os.path.exists(unit):
            fail(script, f"printed but not written: {unit}")
            return
    if not units:
        if plan:
            fail(script, "no units, but PLAN runs tasks")
        return
    verify = subprocess.run(["systemd-analyze", "verify", "--man=no"] + units, env=env,
                            capture_output=True, text=True, timeout=120)
    if verify.returncode != 0 or verify.stderr.strip():
        fail(script, f"systemd-analyze verify: {verify.returncode} {verify.stderr}")
    times = []
    for unit in units:
        if not unit.endswith(".timer"):
            continue
        text = open(unit, encoding="utf-8").read()
        if not text.startswith("# qvtakt:"):
            fail(script, f"{unit} does not begin with the comment")
        calendar = re.search(r"^OnCalendar=(.*)$", text, re.M).group(1)
        service = open(unit[:-6] + ".service", encoding="utf-8").read()
        exec_start = re.search(r"^ExecStart=/usr/bin/flock -n \"[^\"]*\" /bin/sh -c (\".*\")$",
                               service, re.M)
        if not exec_start:
            fail(script, f"ExecStart not understood in {service}")
            continue
        command = systemd_unquote(exec_start.group(1))
        elapses = calendar_times(calendar, env)
        if elapses is None:
            fail(script, f"systemd-analyze calendar refuses {calendar!r}")
            continue
        times += [(t, command) for t in elapses]
    times.sort(key=lambda x: x[0])
    COMPARED[0] += len(plan)
    if times[: len(plan)] != plan:
        fail(script, f"systemd: {times[:len(plan)]}\n  PLAN: {plan}")


# --- Kubernetes ------------------------------------------------------------

def check_kubernetes(script, text, plan, now, zone):
    if not text.startswith("# qvtakt:"):
        fail(script, "the YAML does not begin with the comment")
    try:
        documents = [d for d in yaml.safe_load_all(text) if d is not None]
    except yaml.YAMLError as error:
        fail(script, f"YAML does not parse: {error}")
        return
    times = []
    for d in documents:
        spec = d["spec"]
        job = spec["jobTemplate"]["spec"]
        pod = job["template"]["spec"]
        ok = (d["apiVersion"] == "batch/v1" and d["kind"] == "CronJob"
              and spec["concurrencyPolicy"] == "Forbid" and spec["startingDeadlineSeconds"] == 60
              and job["backoffLimit"] == 0 and pod["restartPolicy"] == "Never"
              and spec.get("timeZone") == zone
              and re.fullmatch(r"[a-z0-9]([-a-z0-9]*[a-z0-9])?", d["metadata"]["name"])
              and len(d["metadata"]["name"]) <= 52)
        if not ok:
            fail(script, f"a CronJob lacks a field: {d}")
        container = pod["containers"][0]
        shell, switch, command = container["command"]
        if (shell, switch) != ("/bin/sh", "-c"):
            fail(script, f"command not through /bin/sh -c: {container['command']}")
        # Kubernetes gives $$ as $ in a container's command
        command = command.replace("$$", "$")
        times += [(t, command) for t in cron_times(spec["schedule"].split(" "), now, 40)]
    times.sort(key=lambda x: x[0])
    COMPARED[0] += len(plan)
    if times[: len(plan)] != plan:
        fail(script, f"Kubernetes: {times[:len(plan)]}\n  PLAN: {plan}")


# --- The scripts -----------------------------------------------------------

SCRIPTS = [
    b"0:00,midnight\n",
    b"23:59,last\n",
    b"0:00,a\n23:59,b\n",
    b"Mo-Fr 7:30,backup.sh\n",
    b"Sa/So 10:00,./garden.sh\n",
    b"Fr-Mo 6:00,wrapping\n",
    b"So 23:59,sunday-late\n",
    b"Mo 0:00,monday-midnight\n",
    b"mo/WE/fr 12:00,english-and-german\n",
    b"Tu/Th 12:00,tuesday-thursday\n",
    b"Mo-So 8:00,every-day\n",
    b"Mi-Mi 8:00,one-day\n",
    b"8:00,first\n8:00,second\n",
    b"Mo-Fr 8:00,work\n8:00,rest-of-week\n",
    b"Sa/So 8:00,weekend\nMo-Fr 8:00,work\n8:00,never\n",
    b"8:00:10,seconds-ignored\n8:00:50,same-minute\n",
    b"12:00,noon\n18:00,LOGOFF\n19:00,after-logoff\n",
    b"12:00,noon\n13:00,LOGOFF at once\n",
    b"12:00,noon\n13:00,logoff now\n",
    b"9:00,date +%H%M\n",
    b"9:00,echo 100%% done\n",
    b"9:00,echo $HOME $$\n",
    b"9:00,echo \"$(date)\"\n",
    b"9:00,echo it's\n",
    b"9:00,echo a\\b \\\\ c\n",
    b"9:00,echo ends in \\\n",
    b"9:00,echo \"q\" 'r'\n",
    b"9:00,echo %% $$ %%%\n",
    b"9:00,echo \x84\x94\x81 \xe1\n",            # code page 437: a o u umlauts, sharp s
    b"9:00,echo \xc3\xa4 \xe2\x82\xac\n",          # UTF-8: a umlaut, euro
    b"9:00,echo\ttab\n",
    b"9:00,SWAP wp.exe\n10:00,after-swap\n",
    b"9:00,swapon -s\n",
    b"9:00,CLS\n10:00,after-cls\n",
    b"9:00,  cls  \n",
    b"9:00,x" + b"y" * 34 + b"\n",
    b"; comment\n9:00,commented ; behind\n",
    b"\xef\xbb\xbf9:00,byte-order-mark\n",
    b"9:00,a\r\n10:00,b\r\n",
    b"".join(b"%d:%02d,task%d\n" % (h, 7 * h % 60, h) for h in range(24)),
    b"".join(b"Mo-Fr %d:00,hourly%d\n" % (h, h) for h in range(0, 24, 3)),
    b"Fr-Mo 23:59,late\nDi-Do 0:00,early\n",
    b"Sa 0:00,sat\nSu 0:00,sun\nMo 0:00,mon\n",
    b"7:30,./run.sh --flag=1\n",
    b"7:30,/usr/bin/env FOO=bar sh -c x\n",
    b"7:30,echo ~ `id`\n",
    b"7:30,echo a|b&c>d<e\n",
    b"7:30,a\n7:31,b\n7:32,c\n",
    b"Mo-Fr 7:30,a\nSa/So 7:30,b\n",
    b"Fr-Mo 8:00,a\nDi 8:00,b\nMi-Do 8:00,c\n",
    b"12:00,\xdb\xb2 blocks \x9b\x9c\n",
    b"ONFAIL,notify.sh\nMo-Fr 7:30,backup.sh\n",
]


def check(script, zone):
    env = dict(os.environ, TZ=zone, LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    before = len(FAILURES)
    for attempt in range(3):
        with tempfile.TemporaryDirectory(prefix="qv-export-") as folder:
            with open(os.path.join(folder, "QVTAKT.TKT"), "wb") as f:
                f.write(script)
            start = datetime.datetime.now(datetime.timezone.utc)
            status, plan_text, errors = run(folder, "PLAN20", env)
            if status != 0 or errors:
                fail(script, f"PLAN: {status} {errors}")
                return
            statuses = {}
            outputs = {}
            for word in ("EXPORTCRON", "EXPORTSYSTEMD", "EXPORTK8S"):
                statuses[word], outputs[word], errors = run(folder, word, env)
                if statuses[word] != 0 or errors:
                    fail(script, f"{word}: {statuses[word]} {errors}")
                    return
            # PLAN's now, in local time as the zone gives it.
            now = datetime.datetime.now().astimezone(__import__("zoneinfo").ZoneInfo(zone))
            now = now.replace(tzinfo=None, second=0, microsecond=0)
            plan = plan_runs(plan_text)
            check_systemd(script, folder, outputs["EXPORTSYSTEMD"], plan, env)
            end = datetime.datetime.now(datetime.timezone.utc)
            if start.replace(second=0, microsecond=0) != end.replace(second=0, microsecond=0):
                del FAILURES[before:]  # a minute passed: read all again
                continue
            check_cron(script, outputs["EXPORTCRON"], plan, now)
            check_kubernetes(script, outputs["EXPORTK8S"], plan, now, zone)
            return


def main():
    for script in SCRIPTS:
        before = len(FAILURES)
        check(script, "UTC")
        # In a zone with daylight saving, where no task sits in a changing hour.
        if len(FAILURES) == before and not re.search(rb"(^|\n)(\w\w[-/\w]* )?[23]:", script):
            check(script, "Europe/Berlin")
    for failure in FAILURES:
        print(failure, end="\n\n")
    print(f"{len(SCRIPTS)} scripts, {COMPARED[0]} runs compared, {len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
