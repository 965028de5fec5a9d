#!/usr/bin/env python3
"""Measures VNTWebReportsServer beside nginx on this machine. One server of
its own (a temporary installation root and a reporting database of its own on
the private PostgreSQL) reports over an enterprise database of its own, filled
with the generated reports of many computers (10,000 by default) that each
carry a result of every Patchel of a generated site (1,000 by default)
through the filling service's passes. It gets its first administrator and is
given time to load the enterprise database whole; wrk then asks, under the
same number of concurrent connections, for

- the Create Report page with the administrator's login cookies (the
  session is looked up in the reporting database and the page written for
  the user at every request),
- the login page without a cookie,
- the XML relevance answer of a small plural expression with the login
  cookies (session look-up, one evaluation through the engine under the
  evaluation lock, the XML document),
- the first page of All Computers (100 rows, by name) with the cookies, and
  its last page sorted by computer ID, highest first (every request
  walks, sorts and pages all the computers),
- the XML relevance answer of an expression that counts the computers
  whose names end in 7 (every request walks all the computers through the
  session inspectors),
- the same Create Report page, XML answers and All Computers page saved as
  static files and served by nginx with one worker, as the reference.

Prints how long the fill and the load took, the count's answer, then
requests per second, p50 and p99 of each. VNT_BENCH_SERVER_CPUS and
VNT_BENCH_LOAD_CPUS (taskset lists, such as 2-3) put the servers (ours and
nginx) and wrk on processors of their own. Nothing here runs in CI.

Usage: webreports_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                           [--computers N] [--patchels N]"""

import argparse
import http.cookiejar
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402

PASSWORD = "bench-password-7"


def on_cpus(variable, command):
    """The command under taskset when the variable names processors."""
    cpus = os.environ.get(variable)
    return ["taskset", "-c", cpus] + command if cpus else command


def pin_server(process):
    """Moves every thread of the running server to VNT_BENCH_SERVER_CPUS (the
    threads it starts later follow their creators)."""
    cpus = os.environ.get("VNT_BENCH_SERVER_CPUS")
    if cpus:
        subprocess.run(["taskset", "-a", "-p", "-c", cpus, str(process.pid)], check=True, stdout=subprocess.DEVNULL)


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
    header = "; ".join("%s=%s" % (cookie.name, cookie.value) for cookie in cookies
                       if cookie.name.startswith("VNTReportsLogin"))
    if not header:
        raise RuntimeError("the first administrator was not logged in")
    return header


def fetch(url, cookie=None):
    request = urllib.request.Request(url, headers={"Cookie": cookie} if cookie else {})
    with urllib.request.urlopen(request, timeout=60) as response:
        return response.read()


RELEVANCE = "(1; 2; 3; 4; 5; 6; 7; 8) whose (it mod 2 = 0)"
# Counts the generated computers whose names end in 7: a tenth of them.
COUNT_RELEVANCE = 'number of vnt computers whose (name of it ends with "7")'


def wait_for_load(url, cookie, computers, seconds=1800):
    """Waits until the server says every database is loaded and the All
    Computers page counts every computer; gives the page's URL."""
    page_url = url + "webreports?page=CreateNewReport2&ReportType=sc"
    found = b"(%d computers found." % computers
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if fetch(url + "webreports?page=RefreshStoreOnly", cookie).strip().endswith(b"1") and \
                found in fetch(page_url, cookie):
            return page_url
        time.sleep(2)
    raise RuntimeError("the enterprise database was not loaded in %d s" % seconds)


def resident(deployment):
    """The server's resident memory, as the kernel reports it."""
    with open("/proc/%d/status" % deployment.process.pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return "server resident memory %d MB" % (int(line.split()[1]) // 1024)
    return "server resident memory unknown"


def sorted_last_page(page_url):
    """The URL of the All Computers page sorted by computer ID, highest
    first, at its last page (the parameters the heading's form posts after
    two clicks on it)."""
    return page_url + "&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=1000000"  # beyond the last shows the last


def profile_writer_share(deployment, url, cookie, seconds, connections):
    """The share of the server's samples in the page writer (HTMLWriter and
    WebReportsHTML and the page pieces) while wrk asks for the page, from
    perf; None without perf."""
    if shutil.which("perf") is None:
        return None
    data = tempfile.mktemp(prefix="webreports-perf-")
    recorder = subprocess.Popen(["perf", "record", "-F", "499", "-g", "-o", data, "-p", str(deployment.process.pid)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    subprocess.run(on_cpus("VNT_BENCH_LOAD_CPUS",
                           ["wrk", "-t2", "-c%d" % connections, "-d%ds" % seconds, "-H", "Cookie: " + cookie, url]),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recorder.send_signal(2)
    recorder.wait()
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol"],
                            capture_output=True, text=True).stdout
    os.unlink(data)
    total = writer = 0.0
    for line in report.splitlines():
        match = re.match(r"\s*([0-9.]+)%\s+(?:\S+\s+)?\[[.k]\]\s+(.*)", line)
        if not match:
            continue
        share = float(match.group(1))
        total += share
        symbol = match.group(2)
        if re.search(r"HTMLWriter|WebReportsHTML|EscapeTextForMode|FlexChart|Severity\w*Chart|WriteTimeIntervals"
                     r"|MakeLink|MakeHiddenFormLink|WritePage|WriteNavigation", symbol):
            writer += share
    return writer, total


def start_nginx(work, files):
    """Serves the files (name to content) and gives the process and the base URL."""
    root = os.path.join(work, "root")
    os.makedirs(root)
    for name, content in files.items():
        with open(os.path.join(root, name), "wb") as out:
            out.write(content)
    subprocess.run(["chmod", "-R", "a+rX", work], check=True)
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    conf = os.path.join(work, "nginx.conf")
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
""".format(w=work, p=port, r=root))
    process = subprocess.Popen(on_cpus("VNT_BENCH_SERVER_CPUS", ["nginx", "-c", conf, "-g", "daemon off;"]),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = "http://127.0.0.1:%d/" % port
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            fetch(url + next(iter(files)))
            return process, url
        except OSError:
            time.sleep(0.1)
    process.terminate()
    raise RuntimeError("nginx did not start")


def measure(label, url, arguments, cookie=None):
    command = ["wrk", "-t2", "-c%d" % arguments.connections, "-d%ds" % arguments.seconds, "--latency"]
    if cookie:
        command += ["-H", "Cookie: " + cookie]
    output = subprocess.run(on_cpus("VNT_BENCH_LOAD_CPUS", command + [url]), check=True, capture_output=True,
                            text=True).stdout
    rate = re.search(r"^Requests/sec:\s+(\S+)", output, re.M).group(1)
    p50 = re.search(r"^\s+50%\s+(\S+)", output, re.M).group(1)
    p99 = re.search(r"^\s+99%\s+(\S+)", output, re.M).group(1)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    note = "   (%s non-2xx answers)" % errors.group(1) if errors else ""
    print("%-48s %10s req/s   p50 %-9s p99 %-9s%s" % (label, rate, p50, p99, note), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--computers", type=int, default=10000)
    parser.add_argument("--patchels", type=int, default=1000)
    arguments = parser.parse_args()
    for tool in ("wrk", "nginx"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)

    deployment = Deployment(arguments.build, arguments.source)
    work = tempfile.mkdtemp(prefix="webreports-bench-")
    nginx = None
    try:
        began = time.monotonic()
        deployment.add_enterprise_database("Main", arguments.computers, arguments.patchels)
        filled = time.monotonic()
        print("%d computers with %d Patchel results each filled in %.0f s"
              % (arguments.computers, arguments.patchels, filled - began), flush=True)
        deployment.start()
        pin_server(deployment.process)
        cookie = log_in_first_administrator(deployment.url, deployment.setup_code())
        computer_list = wait_for_load(deployment.url, cookie, arguments.computers)
        print("server started and loaded in %.0f s; %s" % (time.monotonic() - filled, resident(deployment)),
              flush=True)
        computer_page = fetch(computer_list, cookie)
        computer_sorted = sorted_last_page(computer_list)
        sorted_page = fetch(computer_sorted, cookie)
        last_first = (arguments.computers - 1) // 100 * 100 + 1  # 100 rows a page, the user's default
        if b"Displaying computers %d-%d)" % (last_first, arguments.computers) not in sorted_page:
            raise RuntimeError("the sorted All Computers page is not the last one")
        count_url = deployment.url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(COUNT_RELEVANCE)
        count = fetch(count_url, cookie)
        said = re.findall(rb"<(?:answer|error)[^>]*>([^<]*)</", count)
        print("%s: %s" % (COUNT_RELEVANCE, b" ".join(said or [count[:300]]).decode(errors="replace")), flush=True)
        if b"<answer>" not in count:
            raise RuntimeError("the count has no answer: %r" % count[:300])
        create_report = deployment.url + "webreports?page=CreateNewReport"
        page = fetch(create_report, cookie)
        if b"Please choose a report type" not in page:
            raise RuntimeError("the session cookie did not open the Create Report page")
        relevance = deployment.url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(RELEVANCE)
        answer = fetch(relevance, cookie)
        if b"<answer>8</answer>" not in answer:
            raise RuntimeError("the relevance answer is not the expected one: %r" % answer)
        overview = deployment.url + "webreports?page=Main"
        overview_page = fetch(overview, cookie)
        if b"Computers Total" not in overview_page:
            raise RuntimeError("the Overview page has no vulnerability chart")
        nginx, static_url = start_nginx(work, {"CreateReport.html": page, "Relevance.xml": answer,
                                               "AllComputers.html": computer_page, "Overview.html": overview_page,
                                               "Count.xml": count})
        print("%d connections, %ds each, wrk -t2; Create Report page of %d bytes, relevance answer of %d bytes, "
              "All Computers page of %d bytes" % (arguments.connections, arguments.seconds, len(page), len(answer),
                                                 len(computer_page)))
        measure("VNTWebReportsServer Create Report (session)", create_report, arguments, cookie)
        measure("VNTWebReportsServer login page", deployment.url + "webreports", arguments)
        measure("VNTWebReportsServer relevance XML (session)", relevance, arguments, cookie)
        measure("VNTWebReportsServer relevance count, %d computers" % arguments.computers, count_url, arguments,
                cookie)
        measure("VNTWebReportsServer All Computers, page 1", computer_list, arguments, cookie)
        measure("VNTWebReportsServer All Computers, sorted, last", computer_sorted, arguments, cookie)
        measure("nginx, 1 worker, Create Report as a file", static_url + "CreateReport.html", arguments)
        measure("nginx, 1 worker, relevance answer as a file", static_url + "Relevance.xml", arguments)
        measure("nginx, 1 worker, count answer as a file", static_url + "Count.xml", arguments)
        measure("nginx, 1 worker, All Computers as a file", static_url + "AllComputers.html", arguments)
        print("Overview page of %d bytes" % len(overview_page), flush=True)
        measure("VNTWebReportsServer Overview (session)", overview, arguments, cookie)
        measure("nginx, 1 worker, Overview as a file", static_url + "Overview.html", arguments)
        shares = profile_writer_share(deployment, overview, cookie, arguments.seconds, arguments.connections)
        if shares is not None:
            print("Overview: %.1f%% of the server's samples in the page writer (of %.1f%% attributed)" % shares)
    finally:
        if nginx is not None:
            nginx.terminate()
            nginx.wait()
        deployment.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
