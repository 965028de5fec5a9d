"""What the web-reports benchmarks share: processors of their own for the
server, the load and the benchmark's PostgreSQL backends; logins; wrk,
pgbench and nginx runs with their figures; the machine's load, free memory
and free disk watched while a benchmark runs; the texts, counts and table
rows of the pages read back for the checks against SQL.

Processors (taskset lists, such as 11-12):
  VNT_BENCH_SERVER_CPUS  the server under test and nginx
  VNT_BENCH_LOAD_CPUS    wrk and pgbench
  VNT_BENCH_DB_CPUS      every PostgreSQL backend serving the benchmark's
                         databases (the server's and pgbench's); when not
                         set, only pgbench's backends are moved, onto the
                         server's processors, so that the SQL anchor gets
                         the processors the server had
Limits (the machine is shared):
  VNT_BENCH_MIN_FREE_MB       free memory below which the benchmark stops
                              its server (default 1500)
  VNT_BENCH_MIN_FREE_DISK_MB  free disk below which it stops filling or
                              measuring (default 2500)"""

import html
import http.cookiejar
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.ports import unused_port  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402

PASSWORD = "bench-password-7"
PGBENCH = "/usr/lib/postgresql/15/bin/pgbench"


# ---- processors ----
def cpus_of(variable):
    return os.environ.get(variable) or None


def on_cpus(variable, command):
    """The command under taskset when the variable names processors."""
    cpus = cpus_of(variable)
    return ["taskset", "-c", cpus] + command if cpus else command


def pin_process(pid, cpus):
    """Moves every thread of a running process to the processors (the
    threads it starts later follow their creators)."""
    if cpus:
        subprocess.run(["taskset", "-a", "-p", "-c", cpus, str(pid)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def pin_server(process):
    pin_process(process.pid, cpus_of("VNT_BENCH_SERVER_CPUS"))


def conditions():
    """The processors and the machine's load, for the figures' heading."""
    return "server on %s, load on %s, benchmark's PostgreSQL backends on %s; load average %s" % (
        cpus_of("VNT_BENCH_SERVER_CPUS") or "any processor", cpus_of("VNT_BENCH_LOAD_CPUS") or "any processor",
        cpus_of("VNT_BENCH_DB_CPUS") or "any processor (pgbench's on the server's)", load_average())


def load_average():
    with open("/proc/loadavg") as average:
        return " ".join(average.read().split()[:3])


class BackendPinner:
    """Moves the PostgreSQL backends that serve the databases onto
    processors of their own, checking twice a second for new ones, until
    stopped. Only processes of the benchmark's own connections are moved."""

    def __init__(self, deployment, databases, cpus):
        self.deployment = deployment
        self.databases = list(databases)
        self.cpus = cpus
        self.pinned = set()
        self.stopping = threading.Event()
        self.thread = None

    def pin_now(self):
        if not self.cpus:
            return
        names = ", ".join("'%s'" % name for name in self.databases)
        listed = self.deployment.sql("select pid from pg_stat_activity where datname in (%s)" % names,
                                     database=self.deployment.environment["VNT_DB_NAME"])
        for pid in listed.split():
            if pid.isdigit() and int(pid) not in self.pinned:
                try:
                    pin_process(int(pid), self.cpus)
                    self.pinned.add(int(pid))
                except subprocess.CalledProcessError:
                    pass  # the backend ended meanwhile

    def _run(self):
        while not self.stopping.wait(0.5):
            try:
                self.pin_now()
            except subprocess.CalledProcessError:
                pass

    def __enter__(self):
        if self.cpus:
            self.pin_now()
            self.thread = threading.Thread(target=self._run, daemon=True)
            self.thread.start()
        return self

    def __exit__(self, *exception):
        self.stopping.set()
        if self.thread:
            self.thread.join()


# ---- the machine ----
def free_memory_mb():
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) // 1024
    return 0


def free_disk_mb(path):
    """The free megabytes of the file system a path is on (or would be on,
    for a path not made yet)."""
    while not os.path.exists(path) and os.path.dirname(path) != path:
        path = os.path.dirname(path)
    usage = shutil.disk_usage(path)
    return usage.free // (1024 * 1024)


class MachineWatch:
    """Watches free memory and the free disk of the paths' file systems once
    a second while a benchmark runs; when either falls below its limit it
    runs the stop callbacks (which end the benchmark's own processes) and
    remembers why, so that the benchmark ends with that reason rather than
    starving the other users of the machine."""

    def __init__(self, *disk_paths):
        self.disk_paths = [path for path in disk_paths if path]
        self.min_memory = int(os.environ.get("VNT_BENCH_MIN_FREE_MB", "1500"))
        self.min_disk = int(os.environ.get("VNT_BENCH_MIN_FREE_DISK_MB", "2500"))
        self.reason = None
        self.stops = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def check(self):
        memory = free_memory_mb()
        if memory < self.min_memory:
            return "free memory fell to %d MB (limit %d MB)" % (memory, self.min_memory)
        for path in self.disk_paths:
            disk = free_disk_mb(path)
            if disk < self.min_disk:
                return "free disk of %s fell to %d MB (limit %d MB)" % (path, disk, self.min_disk)
        return None

    def require_disk(self, megabytes, what, path):
        free = free_disk_mb(path)
        if free < megabytes + self.min_disk:
            raise RuntimeError("%s needs about %d MB in %s and %d MB stay free; %d MB are free"
                               % (what, megabytes, path, self.min_disk, free))

    def _run(self):
        while not self.stopping.wait(1):
            reason = self.check()
            if reason and not self.reason:
                self.reason = reason
                print("stopping: " + reason, flush=True)
                for stop in self.stops:
                    try:
                        stop()
                    except Exception:  # noqa: BLE001 - every stop gets its turn
                        pass

    def raise_if_stopped(self):
        if self.reason:
            raise RuntimeError("the benchmark stopped: " + self.reason)

    def __enter__(self):
        reason = self.check()
        if reason:
            raise RuntimeError("not started: " + reason)
        self.thread.start()
        return self

    def __exit__(self, *exception):
        self.stopping.set()
        self.thread.join()


def kill_process(process):
    """Ends a process the benchmark started."""
    if process is not None and process.poll() is None:
        process.send_signal(signal.SIGKILL)


def process_memory_kb(pid, field):
    """A memory field of a process's /proc status, in KiB (VmRSS, VmHWM)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def process_cpu_seconds(pid):
    """The processor time (user and system) a process has used so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until_idle(pid, most=300):
    """Waits (at most `most` seconds) until the process used less than a
    twentieth of a processor over a second: background work (a session cache
    file being written, a refresh) would otherwise count as the pages'."""
    ended = time.monotonic() + most
    while time.monotonic() < ended:
        began = process_cpu_seconds(pid)
        time.sleep(1)
        if process_cpu_seconds(pid) - began < 0.05:
            return


# ---- requests ----
def fetch(url, cookie=None, data=None, timeout=900):
    request = urllib.request.Request(url, data=data, headers={"Cookie": cookie} if cookie else {})
    with urllib.request.urlopen(request, timeout=timeout) as response:
        return response.read()


def timed_fetch(url, cookie=None):
    began = time.monotonic()
    body = fetch(url, cookie)
    return body, time.monotonic() - began


def log_in_first_administrator(url, setup_code):
    """Creates the first administrator from the local host (the first-user
    form's token and the server's set-up code) and gives its login cookies
    (user name and session token) as one Cookie header value."""
    cookies = http.cookiejar.CookieJar()
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(cookies))
    with opener.open(url + "webreports", timeout=60) as response:
        token = re.search(r'name="FormToken" value="([0-9a-f]{64})"', response.read().decode("latin-1"))
    fields = {"NewUserUsername": "admin", "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD,
              "SetupCode": setup_code or "", "FormToken": token.group(1) if token else ""}
    with opener.open(url + "webreports", urllib.parse.urlencode(fields).encode(), timeout=60) as response:
        response.read()
    return login_cookie(cookies)


def log_in(url, name, password=PASSWORD):
    """Logs a user in through the login form; its login cookies as one
    Cookie header value."""
    cookies = http.cookiejar.CookieJar()
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(cookies))
    fields = {"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": name, "Password": password}
    with opener.open(url + "webreports", urllib.parse.urlencode(fields).encode(), timeout=60) as response:
        response.read()
    return login_cookie(cookies)


def login_cookie(cookies):
    header = "; ".join("%s=%s" % (cookie.name, cookie.value) for cookie in cookies
                       if cookie.name.startswith("VNTReportsLogin"))
    if "VNTReportsLoginSession" not in header:
        raise RuntimeError("the user was not logged in")
    return header


def post_change(url, cookie, fields):
    """Posts a form that changes something, with the login's form token."""
    page = fetch(url + "webreports?page=ChangePassword", cookie).decode("latin-1")
    token = re.search(r'name="FormToken" value="([0-9a-f]{64})"', page)
    if not token:
        raise RuntimeError("no form token for the login")
    data = urllib.parse.urlencode(dict(fields, FormToken=token.group(1))).encode("latin-1")
    return fetch(url + "webreports", cookie, data).decode("latin-1")


def create_restricted_user(url, admin_cookie, user, filter_name, property_name, value):
    """Saves a filter of the administrator that keeps the computers whose
    property has the value, and creates a user restricted by it."""
    post_change(url, admin_cookie, {
        "page": "SaveFilterPage", "SaveFilter": "1", "FilterName": filter_name, "PropertyFilter": property_name,
        property_name + "Type": "Include", property_name + "Values": value, "oldPage": "CreateNewReport"})
    page = post_change(url, admin_cookie, {
        "page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": user, "NewUserPassword": PASSWORD,
        "NewUserPassword2": PASSWORD, "UserClass": "savedfilter", "SavedUserFilter": "admin/" + filter_name})
    if "successfully created" not in page:
        raise RuntimeError("the restricted user was not created: " + page_text(page)[-500:])
    return log_in(url, user)


# ---- wrk, pgbench, nginx ----
# A wrk script that posts one body and checks every answer: status 200 and
# the expected text in the body ("right"), anything else "wrong"; wrk prints
# both counts at the end.
CHECKED_POST_SCRIPT = """
wrk.method = "POST"
wrk.body = %s
wrk.headers["Content-Type"] = %s
local expected = %s
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) right = 0; wrong = 0 end
function response(status, headers, body)
  if status == 200 and string.find(body, expected, 1, true) then right = right + 1 else wrong = wrong + 1 end
end
function done(summary, latency, requests)
  local r, w = 0, 0
  for _, thread in ipairs(threads) do r = r + thread:get("right"); w = w + thread:get("wrong") end
  io.write(string.format("checked answers: %%d right, %%d wrong\\n", r, w))
end
"""


def lua_text(text):
    """A Lua string literal of the text (bytes as decimal escapes)."""
    return '"' + "".join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\' else "\\%03d" % b
                         for b in text.encode()) + '"'


def checked_post_script(body, content_type, expected):
    """A wrk script file (its path) for CHECKED_POST_SCRIPT; the caller
    removes it."""
    handle, path = tempfile.mkstemp(prefix="bench-wrk-", suffix=".lua")
    with os.fdopen(handle, "w") as script:
        script.write(CHECKED_POST_SCRIPT % (lua_text(body), lua_text(content_type), lua_text(expected)))
    return path


def run_wrk(url, connections, seconds, cookie=None, script=None):
    """wrk on the load's processors; requests/s, p50 and p99 in ms, and the
    count of answers that were no success or timed out; with a checking
    script (checked_post_script) the counts of right and wrong answers."""
    command = ["wrk", "-t%d" % min(2, connections), "-c%d" % connections, "-d%ds" % seconds, "--latency",
               "--timeout", "120s"]
    if cookie:
        command += ["-H", "Cookie: " + cookie]
    if script:
        command += ["-s", script]
    output = subprocess.run(on_cpus("VNT_BENCH_LOAD_CPUS", command + [url]), check=True, capture_output=True,
                            text=True).stdout
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    timeouts = re.search(r"Socket errors:.*timeout (\d+)", output)
    checked = re.search(r"checked answers: (\d+) right, (\d+) wrong", output)
    result = {"rate": float(re.search(r"^Requests/sec:\s+(\S+)", output, re.M).group(1)),
              "p50": wrk_milliseconds(re.search(r"^\s+50%\s+(\S+)", output, re.M).group(1)),
              "p99": wrk_milliseconds(re.search(r"^\s+99%\s+(\S+)", output, re.M).group(1)),
              "requests": int(re.search(r"(\d+) requests in", output).group(1)),
              "errors": int(errors.group(1)) if errors else 0,
              "timeouts": int(timeouts.group(1)) if timeouts else 0}
    if checked:
        result["right"], result["wrong"] = int(checked.group(1)), int(checked.group(2))
    return result


def run_slow_client(url, connections, seconds, cookie=None, least=2):
    """For pages that take seconds, where wrk would end its run before they
    answer: as many client threads as connections, each asking again and
    again until the seconds have passed and it had at least `least`
    answers; the same figures as run_wrk."""
    latencies, failures = [], []
    began = time.monotonic()

    def client():
        count = 0
        while count < least or time.monotonic() - began < seconds:
            start = time.monotonic()
            try:
                fetch(url, cookie)
                latencies.append((time.monotonic() - start) * 1000)
            except OSError as error:
                failures.append(error)
            count += 1

    threads = [threading.Thread(target=client) for _ in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - began
    ordered = sorted(latencies)
    return {"rate": len(ordered) / elapsed, "p50": ordered[len(ordered) // 2] if ordered else None,
            "p99": ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))] if ordered else None,
            "requests": len(ordered), "errors": len(failures), "timeouts": 0, "own client": True}


def wrk_milliseconds(text):
    number, unit = re.match(r"([0-9.]+)(\w+)", text).groups()
    return float(number) * {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}[unit]


def format_ms(milliseconds):
    if milliseconds is None:
        return "-"
    if milliseconds >= 1000:
        return "%.2f s" % (milliseconds / 1000)
    if milliseconds >= 10:
        return "%.0f ms" % milliseconds
    return "%.2f ms" % milliseconds


def format_rate(rate):
    if rate is None:
        return "-"
    return "%.1f/s" % rate if rate < 100 else "{:,.0f}/s".format(rate)


def time_page(url, connections, seconds, cookie, slow, server_pid=None):
    """wrk's figures of a page, or the benchmark's own client threads' for a
    page of seconds: wrk ends its run before such a page answers often
    enough (also where a page alone took less than a second but every
    connection was still waiting for its first answer at the end). With the
    server's process, also its processor time per answer ("cpu", ms), timed
    once the server is idle."""
    began = None
    if server_pid:
        wait_until_idle(server_pid)
        began = process_cpu_seconds(server_pid)
    result = None
    if not slow:
        result = run_wrk(url, connections, seconds, cookie)
        if result["requests"] < connections:
            result = None
    if result is None:
        result = run_slow_client(url, connections, seconds, cookie)
    if began is not None and result["requests"]:
        result["cpu"] = (process_cpu_seconds(server_pid) - began) * 1000 / result["requests"]
    return result


def measure(label, url, arguments, cookie=None):
    """One run under the arguments' connections and seconds (time_page),
    printed."""
    result = time_page(url, arguments.connections, arguments.seconds, cookie, False)
    note = "   (%d non-2xx answers)" % result["errors"] if result["errors"] else ""
    print("%-48s %10s req/s   p50 %-9s p99 %-9s%s" % (label, "%.2f" % result["rate"], format_ms(result["p50"]),
                                                      format_ms(result["p99"]), note), flush=True)
    return result


def measure_checked_post(label, url, body, content_type, expected, arguments):
    """One wrk run posting the body under the arguments' connections and
    seconds, every answer checked for status 200 and the expected text;
    printed with the right answers a second. A wrong answer is counted, not
    fatal: the figures say how many there were."""
    script = checked_post_script(body, content_type, expected)
    try:
        result = run_wrk(url, arguments.connections, arguments.seconds, script=script)
    finally:
        os.unlink(script)
    answers = result["right"] + result["wrong"]
    result["right rate"] = result["rate"] * result["right"] / answers if answers else 0.0
    note = "   (%d of %d answers wrong)" % (result["wrong"], answers) if result["wrong"] else ""
    print("%-48s %10s right answers/s   p50 %-9s p99 %-9s%s" % (
        label, "%.2f" % result["right rate"], format_ms(result["p50"]), format_ms(result["p99"]), note), flush=True)
    return result


def run_pgbench(deployment, database, statements, clients, seconds, pin_cpus):
    """Runs the statements as one pgbench transaction under the clients, on
    the load's processors, with the backends serving them on pin_cpus;
    transactions per second, p50 and p99 in ms, counted from the
    per-transaction log after the first second (by then the backends are
    pinned)."""
    environment = deployment.environment
    work = tempfile.mkdtemp(prefix="bench-pgbench-")
    try:
        script = os.path.join(work, "statements.sql")
        with open(script, "w") as out:
            out.write("".join(statement.strip().rstrip(";") + ";\n" for statement in statements))
        command = on_cpus("VNT_BENCH_LOAD_CPUS", [
            PGBENCH, "-n", "-f", script, "-c", str(clients), "-j", str(min(2, clients)), "-T", str(seconds + 1), "-l",
            "--log-prefix", os.path.join(work, "log"), "-h", environment["VNT_DB_SOCKET_DIR"],
            "-p", environment["VNT_DB_PORT"], "-U", environment["VNT_DB_USER"], database])
        began = time.time()
        with BackendPinner(deployment, [database], pin_cpus):
            subprocess.run(command, check=True, capture_output=True, text=True, cwd=work,
                           env=dict(environment, PGPASSWORD=environment["VNT_DB_PASSWORD"]))
        latencies = []
        first, last = began + 1, None
        for name in os.listdir(work):
            if not name.startswith("log"):
                continue
            with open(os.path.join(work, name)) as log:
                for line in log:
                    fields = line.split()
                    if len(fields) < 6:
                        continue
                    ended = int(fields[4]) + int(fields[5]) / 1e6
                    if ended >= first:
                        latencies.append(int(fields[2]) / 1000.0)
                        last = ended if last is None or ended > last else last
        if not latencies:
            return {"rate": 0.0, "p50": None, "p99": None}
        cuts = statistics.quantiles(latencies, n=100) if len(latencies) > 1 else [latencies[0]] * 99
        return {"rate": len(latencies) / max(last - first, 0.001), "p50": cuts[49], "p99": cuts[98]}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def pgbench(label, deployment, database, statements, arguments):
    """One pgbench run under the arguments' connections and seconds, printed."""
    result = run_pgbench(deployment, database, statements, arguments.connections, arguments.seconds,
                         cpus_of("VNT_BENCH_DB_CPUS") or cpus_of("VNT_BENCH_SERVER_CPUS"))
    print("%-48s %10.2f req/s   p50 %-9s p99 %-9s" % (label, result["rate"], format_ms(result["p50"]),
                                                      format_ms(result["p99"])), flush=True)
    return result


class Nginx:
    """nginx with one worker on the server's processors, serving files
    (name to content) from a folder of its own on a free port."""

    def __init__(self, files):
        if shutil.which("nginx") is None:
            raise RuntimeError("nginx is not installed")
        self.work = tempfile.mkdtemp(prefix="bench-nginx-")
        root = os.path.join(self.work, "root")
        os.makedirs(root)
        for name, content in files.items():
            with open(os.path.join(root, name), "wb") as out:
                out.write(content)
        subprocess.run(["chmod", "-R", "a+rX", self.work], check=True)
        port = unused_port()
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as out:
            out.write("""worker_processes 1;
pid {w}/nginx.pid;
error_log {w}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  sendfile on;
  keepalive_requests 1000000;
  default_type text/html;
  client_body_temp_path {w};
  proxy_temp_path {w};
  fastcgi_temp_path {w};
  uwsgi_temp_path {w};
  scgi_temp_path {w};
  server {{ listen 127.0.0.1:{p}; root {r}; }}
}}
""".format(w=self.work, p=port, r=root))
        self.process = subprocess.Popen(on_cpus("VNT_BENCH_SERVER_CPUS", ["nginx", "-c", conf, "-g", "daemon off;"]),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = "http://127.0.0.1:%d/" % port
        if wait_until(lambda: fetch(self.url + next(iter(files))) or True, 30, retry_on=OSError):
            return
        self.stop()
        raise RuntimeError("nginx did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


# ---- pages read back ----
def as_text(page):
    return page.decode("latin-1") if isinstance(page, bytes) else page


def page_text(page):
    """A page's visible text: scripts and tags left out, entities read,
    blanks folded."""
    text = re.sub(r"<script.*?</script>", " ", as_text(page), flags=re.S | re.I)
    text = re.sub(r"<[^>]+>", " ", text)
    return re.sub(r"\s+", " ", html.unescape(text)).strip()


def found_counts(page, noun):
    """The counts of the page's "(N <noun> found." lines (the plural noun;
    its singular where N is 1), in page order."""
    singular = noun[:-1] if noun.endswith("s") else noun
    return [int(number.replace(",", "")) for number in
            re.findall(r"\(([\d,]+) (?:%s|%s) found\." % (re.escape(noun), re.escape(singular)), as_text(page))]


def table_rows(page):
    """The data rows of the page's result tables (their cells carry the
    row classes): each row's cell texts, in page order, and where each
    section starts (the position of its "found." line) so that rows can be
    told apart by section."""
    text = as_text(page)
    rows = []
    for match in re.finditer(r"<tr[^>]*>\s*(<td[^>]*class=\"wr_(?:odd|even)RowCell\".*?)</tr>", text, re.S):
        cells = re.findall(r"<td[^>]*>(.*?)</td>", match.group(1), re.S)
        rows.append((match.start(), [page_text(cell) for cell in cells]))
    return rows


def section_rows(page, heading):
    """The rows of the section the heading names: from its "(N ... found."
    line up to the next "found." line. The section's own heading is the
    page's h3 of that text (its fold image before it); the same words may
    stand earlier on the page, in the navigation history's links."""
    text = as_text(page)
    own = re.search(r"<h3[^>]*>(?:\s*<img[^>]*>)?\s*%s\s*</h3>" % re.escape(heading), text)
    if not own:
        return []
    start = text.find(" found.", own.end())
    end = text.find(" found.", start + 1)
    return [cells for position, cells in table_rows(text) if start < position and (end < 0 or position < end)]


def relevance_answers(answer):
    """The answers of an XML relevance answer, or raises with its error."""
    text = as_text(answer)
    error = re.search(r"<error>([^<]*)</error>", text)
    if error:
        raise RuntimeError("the relevance answer is an error: " + html.unescape(error.group(1)))
    return [html.unescape(value) for value in re.findall(r"<answer>([^<]*)</answer>", text)]
