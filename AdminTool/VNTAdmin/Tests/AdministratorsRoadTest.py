"""The administrator's road of AdminTool/README.md ("A new deployment, step
by step"), run as the page shows it: every sh block of that section, in
order, in one bash shell from the checkout, with a deployment folder, free
ports and a database of the test's own given through the variables the first
block reads. Then checks what the page promises: the action signed and
propagated, the agents' gather of the action site and of the content site
the road publishes and subscribes to, their reports taken, the action's
result in the database as fixed, the web-reports pages listing both agents
by name and as many Patchels as the database holds for the content site,
with a result of each Patchel from each agent, and nothing written into the
checkout. Before the
last block stops the services, the test tries on the road's deployment what
must be refused without a change (subscribing the deployment to its own
action site, an upgrade nobody answers), runs the diagnostics tool on the
installation the road made, whose checks must tell the truth about it,
posts an agent's upload to the child relay, which must reach the parent, and
gives the deployment Patchels the reports cannot read: a record of the
content site written as an older site loader stored it, and a second content
site with two readable Patchels and two that are not. The site loader must
refuse the second site's two with a line naming each, the web-reports server
leave the older record out with a line naming it, and All Patchels show
every other Patchel of both sites with View Errors empty. The second site
also carries two report documents, which a read-only user the road's
administrator makes opens: one sorted in the old parameter form lists both
agents, one whose old-form sort names a parameter no report may carry shows
the reason within a bound. It carries two wizard files as well: the
web-reports server checks them against the schema it ships, shows the valid
one's wizard on its relevance page and names the one the schema refuses in
its log. The services the blocks start are stopped, and the databases
dropped, whatever happens."""

import argparse
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.database import private_database_environment  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402

SECTION = "## A new deployment, step by step"

# What the test runs on the road's deployment before its last block stops the
# services: the refusals that must change nothing, and the diagnostics tool
# on the installation the road made. Each prints a line the checks below
# read.
AFTER_THE_ROAD = r"""
query() { "$bin/Tools/DatabaseQuery/vntdb" "${db[@]}" "$1" | tail -n 1; }  # the value below the column's name
subscription="select md5(SubscribeSMIME) from SITENAMEMAP where Sitename = 'ActionSite'"
before=$(query "$subscription")
status=0
"$admin" subscribe "${db[@]}" --masthead "$deployment/ActionSite.apxm" "${site_key[@]}" </dev/null || status=$?
echo "own masthead subscribed: status $status"
[ "$(query "$subscription")" = "$before" ] && echo "own masthead subscribed: the action site's subscription kept"
status=0
"$admin" upgrade --dsn "$VNT_DB_DSN" --database "${database}_unanswered" --user "$VNT_DB_USER" \
  --password-file "$VNT_DB_DIR/superuser-password" --create-database </dev/null || status=$?
echo "unanswered upgrade: status $status"
echo "unanswered upgrade: databases $(query "select count(*) from pg_database where datname = '${database}_unanswered'")"
status=0
"$bin/Diagnostics/Application/VNTDiagnostics" --json >"$deployment/diagnostics.json" || status=$?
echo "diagnostics: status $status"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/Diagnostics/Application/VNTDiagnostics" \
  >"$deployment/diagnostics-window.out" 2>&1 || status=$?
echo "diagnostics window without a display: status $status, $(cat "$deployment/diagnostics-window.out")"
upload=$deployment/relay-upload.txt
echo "a file an agent behind the relay uploads" >"$upload"
upload_sha1=$(sha1sum "$upload" | cut -d " " -f 1)
upload_size=$(stat -c %s "$upload")
echo "relay upload: $(curl -s -m 30 --data-binary @"$upload" \
  "http://127.0.0.1:$relay_port/cgi-bin/vivazododuvo/PostFile.exe?sha1=$upload_sha1&range=0,$((upload_size - 1)),$upload_size")"
arrived="$root/VNT Server/UploadManagerData/BufferDir/sha1/$upload_sha1"
deadline=$((SECONDS + 60))
until cmp -s "$arrived" "$upload" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
cmp -s "$arrived" "$upload" && echo "relay upload: at the parent"
"""

# A second content site with Patchels the reports cannot read, on the road's
# running deployment: first a record of the first site that an older loader
# stored without looking at its fields (settings that do not parse), then the
# second site published beside the first and subscribed to, whose loading
# makes the web-reports server read every site's Patchels again. The site
# loader refuses the second site's unreadable Patchels, the web-reports server
# leaves the older record out, and All Patchels shows every other Patchel of
# both sites. Each line printed starts with "second site" for the checks.
SECOND_SITE = r"""
current=$(query "select Sitename from SITENAMEMAP where SiteURL like '%/sites/DemoContent'")
"$bin/Tools/DatabaseQuery/vntdb" "${db[@]}" >/dev/null <<SQL
begin;
insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType,
    Name, Fields)
  select Sitename, 90, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, 'Older Loader Record',
    convert_to(replace(replace(convert_from(Fields, 'UTF8'), 'Demo Editor 2.1 Available', 'Older Loader Record'),
      '</Object>', '<Fields><Name>ActionSettings</Name><Number>0</Number><Contents>&lt;no settings</Contents>'
      || '</Fields></Object>'), 'UTF8')
  from EXTERNAL_OBJECT_DEFS where Sitename = '$current' and ID = 1 and IsPatchel = 1;
insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion)
  select Sitename, 90, IsPatchel, LatestVersion, FirstVersion from VERSIONS
  where Sitename = '$current' and ID = 1 and IsPatchel = 1;
commit;
SQL
echo "second site: older records $(query "select count(*) from EXTERNAL_OBJECT_DEFS where Sitename = '$current'
  and ID = 90")"
"$bin/Tools/SitePublisher/vntpublishsite" --name MoreContent --organization "Example Content" \
  --url "http://127.0.0.1:$content_port" --input "$second_site" --output "$deployment/content" \
  --certificate "$publisher/site-chain.pem" --key "$publisher/site.key" --key-password-file "$publisher/site-password"
"$admin" subscribe "${db[@]}" --masthead "$deployment/content/MoreContent.epxm" --site-key "$pki/site.key" \
  --key-password-file "$pki/site-password"
all_patchels() { curl -s -b "$jar" "$url?page=CreateNewReport2&ReportType=tf" || true; }
for attempt in $(seq 240); do
  page=$(all_patchels)
  case "$page" in *"(6 Patchels found"*) break ;; esac
  sleep 0.5
done
echo "second site: All Patchels $(grep -o "([0-9]* Patchels found" <<<"$page" | head -n 1 || true)"
{ grep -o "More Content [A-Za-z]* [A-Za-z]*\|Older Loader Record\|Demo [A-Za-z0-9. ]* Available" <<<"$page" || true; } |
  sort -u | sed 's/^/second site: shown /'
echo "second site: stored $(query "select count(*) from EXTERNAL_OBJECT_DEFS o join SITENAMEMAP s
  on s.Sitename = o.Sitename where o.IsPatchel = 1 and s.SiteURL like '%/sites/MoreContent'")"
errors=$(curl -s -b "$jar" "$url?page=ViewErrors" || true)
{ grep -o "No errors\." <<<"$errors" || true; } | sed 's/^/second site: View Errors /'
# The lines the services log, each waited for a bounded while: their log
# writers write their queues about once a second.
logged() {
  local attempt
  for attempt in $(seq 60); do
    grep -rqa "$1" "$root/var/log" && break
    sleep 0.5
  done
  grep -rhoa "$1" "$root/var/log" || true
}
logged "Patchel #[0-9]* of the site MoreContent[^ ]* cannot be read" | sort -u | sed 's/^/second site: loader /'
logged "Patchel [0-9]* of the site DemoContent[^ ]* is left out of the reports: its record cannot be read" |
  sort -u | sed 's/^/second site: reports /'
wizards=$(curl -s -b "$jar" --get --data-urlencode "page=EvaluateRelevance" \
  --data-urlencode 'expr=(name of it & " from " & name of site of it) of vnt wizards' "$url" || true)
{ grep -o "More Content [A-Za-z]* Wizard from [A-Za-z0-9_]*" <<<"$wizards" || true; } | sort -u |
  sed 's/^/second site: wizard shown /'
logged "The wizard file [^ ]*/More Content [A-Za-z]* Wizard.rir of site [0-9-]* is not loaded: XML validation error" |
  sort -u | sed -E 's|^The wizard file [^ ]*/(.*[.]rir) of site .*$|second site: wizard refused \1|'
"""

# The second site's report documents, opened by a read-only user the road's
# administrator makes: one whose sort travels in the old form (bare columns
# and "SortOrder" directions), which opens listing both agents, and one whose
# old-form sort names a parameter no report may carry ("Computer SortOrder"),
# whose rewriting of old sort parameters once never ended and which shows its
# reason instead (the page is asked for with a bound: the request once kept a
# thread of the server at full processor for ever). Each line printed starts
# with "site report" for the checks.
SITE_REPORTS = r"""
"$reg" set "$product\\VNTReports" AllowReadOnlyUsers REG_DWORD 1
token=$(curl -s -b "$jar" "$url?page=ChangePassword" | grep -o 'name="FormToken" value="[0-9a-f]*"' | head -n 1 |
  cut -d'"' -f4)
curl -s -b "$jar" -o /dev/null --data-urlencode page=AdministerUsers --data-urlencode newUserFormSubmit=1 \
  --data-urlencode NewUserUsername=reader --data-urlencode NewUserPassword=reader-road-7 \
  --data-urlencode NewUserPassword2=reader-road-7 --data-urlencode UserClass=normal --data-urlencode ReadOnlyUser=1 \
  --data-urlencode FormToken="$token" "$url"
reader_jar=$deployment/reader-cookies
curl -s -b "$reader_jar" -c "$reader_jar" -o /dev/null --data-urlencode page=LoggingIn \
  --data-urlencode fwdpage=CreateNewReport --data-urlencode Username=reader --data-urlencode Password=reader-road-7 \
  "$url"
site_report() {  # the report's identifier as the management page links it
  curl -s -b "$reader_jar" "$url?page=StoredReport" |
    grep -o "ReportID=[^\"&']*[^>]*>$1<" | head -n 1 | sed 's/^ReportID=\([^"&'"'"']*\).*/\1/' || true
}
for attempt in $(seq 240); do
  legacy=$(site_report "Agents By Name")
  hostile=$(site_report "Agents Sorted Oddly")
  [ -n "$legacy" ] && [ -n "$hostile" ] && break
  sleep 0.5
done
echo "site report: identifiers '$legacy' '$hostile'"
page=$(curl -s --max-time 60 -b "$reader_jar" "$url?page=Report&ReportID=$legacy" || true)
echo "site report: legacy sort $(grep -o "([0-9]* computers found" <<<"$page" | head -n 1 || true)"
status=0
page=$(curl -s --max-time 60 -b "$reader_jar" "$url?page=Report&ReportID=$hostile") || status=$?
echo "site report: hostile status $status"
{ grep -o "The parameter &quot;[^&]*&quot; is not one a report may carry\.\|Agents Sorted Oddly" <<<"$page" ||
  true; } | sort -u | sed 's/^/site report: shown /'
"""

# The second site's Patchel files: two the reports read, one whose action
# settings do not parse and a baseline whose components are no component
# list. Each is the number, its subject, its further headers and its
# action's further headers.
SECOND_SITE_PATCHELS = [
    (21, "More Content Fix One", "", ""),
    (22, "More Content Bad Settings", "", "ActionSettings: <ActionSettings><Settings>\n"),
    (23, "More Content Bad Components", "X-Patchel-Type: Baseline\nComponentsXML: <Other/>\n", ""),
    (24, "More Content Fix Two", "", ""),
]
SECOND_SITE_PATCHEL = """MIME-Version: 1.0
Content-Type: multipart/related; boundary="patchel-{number}"
Subject: {subject}
X-Patchel-ID: {number}
{headers}X-Patchel-Source: Example Content
X-Relevant-When: true

--patchel-{number}
Content-Type: text/html; charset=us-ascii

<!-- StartVNTPatchelMessage --><P>{subject}.</P><P><A HREF="cid:Action1">Click here</A> to deploy this action.</P>\
<!-- EndVNTPatchelMessage -->
--patchel-{number}
Content-Type: application/x-Patchel-Windows-Shell
Content-ID: Action1
{action_headers}
echo {number}
--patchel-{number}--
"""


# The second site's wizard files: one of the wizard file's structure, and one
# whose page holds its HTML as markup rather than as text, which the schema
# refuses.
SECOND_SITE_WIZARDS = {
    "More Content Status Wizard.rir": """<?xml version="1.0" encoding="UTF-8"?>
<Wizard>
  <UIHooks Menu="Wizards" NavBar="Dashboards" LaunchType="Document" RequiresAuthoring="false"/>
  <Title>More Content Status Wizard</Title>
  <DefaultPage>start</DefaultPage>
  <Page Name="start">
    <Title>Status</Title>
    <HTML><![CDATA[<p>Computers: <?relevance number of vnt computers?></p>]]></HTML>
  </Page>
</Wizard>
""",
    "More Content Broken Wizard.rir": """<?xml version="1.0" encoding="UTF-8"?>
<Wizard>
  <Title>More Content Broken Wizard</Title>
  <Page Name="start"><HTML><p>markup where a text belongs</p></HTML></Page>
</Wizard>
""",
}


def write_second_site(folder):
    """The second site's input folder, one Patchel file each, its report
    documents and its wizard files."""
    os.makedirs(folder)
    for number, subject, headers, action_headers in SECOND_SITE_PATCHELS:
        with open(os.path.join(folder, "Patchel %d.pxf" % number), "w", encoding="ascii", newline="\n") as out:
            out.write(SECOND_SITE_PATCHEL.format(number=number, subject=subject, headers=headers,
                                                 action_headers=action_headers))
    for file_name, (name, parameters) in SITE_REPORT_DOCUMENTS.items():
        with open(os.path.join(folder, file_name), "w", encoding="ascii", newline="\n") as out:
            out.write(SITE_REPORT_DOCUMENT.format(name=name, parameters=parameters))
    for name, text in SECOND_SITE_WIZARDS.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


SITE_REPORT_DOCUMENTS = {
    "Agents By Name.vntwrpt": ("Agents By Name",
                               "page=CreateNewReport2&amp;ReportType=sc&amp;SortColumn=0&amp;SortOrder=0"),
    "Agents Sorted Oddly.vntwrpt": ("Agents Sorted Oddly",
                                    "page=CreateNewReport2&amp;ReportType=sc&amp;Computer%20SortOrder=1"),
}
SITE_REPORT_DOCUMENT = """<?xml version="1.0" encoding="UTF-8"?>
<VNTWebReport><Name>{name}</Name><Description>The agents of the deployment.</Description>\
<Type>TemplateReport</Type><Category>Computers</Category><Source>Example Content</Source><Data></Data>\
<URLParameters>{parameters}</URLParameters></VNTWebReport>
"""


def site_report_failures(output):
    """What the site reports' lines say went wrong."""
    lines = re.findall(r"^site report: (.*)$", output, re.MULTILINE)
    failures = []
    if not any(re.fullmatch(r"identifiers '\S+' '\S+'", line) for line in lines):
        failures.append("the management page does not link both site reports")
    if "legacy sort (2 computers found" not in lines:
        failures.append("the site report sorted in the old form does not list both agents")
    if "hostile status 0" not in lines:
        failures.append("the site report with an odd old-form sort gave no answer")
    # A parameter name holding a blank is one the pages' own forms post
    # (a property's filter): the report opens with it.
    if "shown Agents Sorted Oddly" not in lines or any(line.startswith("shown The parameter") for line in lines):
        failures.append("the site report with an odd old-form sort does not open")
    return failures


def second_site_failures(output):
    """What the second site's lines say went wrong."""
    lines = re.findall(r"^second site: (.*)$", output, re.MULTILINE)
    failures = []
    wanted = {
        "older records 1": "the older loader's record was not written",
        "All Patchels (6 Patchels found": "All Patchels does not show the six readable Patchels of both sites",
        "shown More Content Fix One": "All Patchels does not show the second site's first Patchel",
        "shown More Content Fix Two": "All Patchels does not show the second site's second Patchel",
        "shown Demo Editor 2.1 Available": "All Patchels does not show the first site's Patchel",
        "stored 2": "the site loader did not store exactly the second site's two readable Patchels",
        "View Errors No errors.": "View Errors holds an error",
        "wizard refused More Content Broken Wizard.rir":
            "the web-reports server's log does not name the wizard file the schema refuses",
    }
    for line, complaint in wanted.items():
        if line not in lines:
            failures.append(complaint)
    for line in lines:
        if line.startswith("shown More Content Bad") or line == "shown Older Loader Record":
            failures.append("All Patchels shows an unreadable Patchel: %s" % line)
        if line.startswith("wizard shown More Content Broken"):
            failures.append("the relevance page shows the wizard the schema refuses: %s" % line)
    for number in (22, 23):
        if not any(re.fullmatch(r"loader Patchel #%d of the site MoreContent\S* cannot be read" % number, line)
                   for line in lines):
            failures.append("the site loader's log does not name the refused Patchel #%d" % number)
    if not any(re.fullmatch(r"wizard shown More Content Status Wizard from MoreContent\S*", line) for line in lines):
        failures.append("the relevance page does not show the second site's wizard")
    if not any(re.fullmatch(r"reports Patchel 90 of the site DemoContent\S* is left out .*", line) for line in lines):
        failures.append("the web-reports server's log does not name the older loader's record")
    return failures


# The checks of the diagnostics tool that pass on the road's installation
# (the services the road starts in the console, without unit files, pass
# both their checks), and those whose sentence says what the road did not
# set up.
DIAGNOSTICS_PASSING = ["no_webserver", "client_register_failed", "postresults_failed", "vntgathermirror_failed",
                       "vntgathermirrornew_failed", "vntmirrorrequest_failed", "hostname_not_localhost",
                       "reportingest_no_install", "reportingest_no_run", "siteloader_no_install",
                       "siteloader_no_run"]
DIAGNOSTICS_SENTENCES = {
    "mirrorservice_no_install": "The service does not exist",
}


def road_blocks(readme):
    """The sh blocks of the section, in order."""
    with open(readme, encoding="utf-8") as page:
        text = page.read()
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    return re.findall(r"^```sh\n(.*?)^```$", section, re.MULTILINE | re.DOTALL)


def silent_listener_failures(blocks):
    """The road's own `ready` and its check of the root server, as the page
    writes them, against a port that takes connections and never answers,
    while the service it waits for ends: each check must give up by itself,
    so that `ready` sees the end and stops with the service's output instead
    of waiting for ever."""
    road = "\n".join(blocks)
    definition = re.search(r"^ready\(\) \{.*?^\}$", road, re.MULTILINE | re.DOTALL)
    check = re.search(r"^ready \$! \"\$root/var/log/root-server\.out\" curl .*$", road, re.MULTILINE)
    if not definition or not check:
        return ["the road defines no ready function or no ready check of the root server"]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    held = []
    with tempfile.TemporaryDirectory(prefix="vnt-road-ready-") as root:
        os.makedirs(os.path.join(root, "var", "log"))
        with open(os.path.join(root, "var", "log", "root-server.out"), "w") as out:
            out.write("the service's last words\n")
        pid_file = os.path.join(root, "service.pid")
        # The service stands still (it never ends by itself); the test ends it.
        script = "%s\nsleep 600 &\necho $! >%s\n%s\n" % (definition.group(0), pid_file, check.group(0))
        environment = dict(os.environ, root=root, root_port=str(listener.getsockname()[1]))
        shell = subprocess.Popen(["bash", "-c", script], env=environment, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            # The first check is connected and left unanswered; then the
            # service ends.
            listener.settimeout(60)
            held.append(listener.accept()[0])
            with open(pid_file) as pid:
                os.kill(int(pid.read()), signal.SIGKILL)
            try:
                text, _ = shell.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                return ["the road's ready check waited over 60 s on a port that never answers"]
        finally:
            if shell.poll() is None:
                os.killpg(shell.pid, signal.SIGKILL)
                shell.wait()
            for connection in held:
                connection.close()
            listener.close()
    if shell.returncode == 0 or "ended at its start" not in text or "the service's last words" not in text:
        return ["the road's ready check did not stop with the service's end (status %s): %s" % (shell.returncode, text)]
    return []

def child_relay_failures(output):
    """What the child relay's step says went wrong: the relay registered with
    its parent, its agent was told of the version the parent's new action
    made, and gathered that version with the action."""
    failures = []
    if not re.search(r"^The parent http://127\.0\.0\.1:\d+ passes its notifications on to this relay", output,
                     re.MULTILINE):
        failures.append("VNTAdmin relay did not say where the parent passes its notifications on to")
    action = re.search(r'Action (\d+) "Say hello behind the relay" is signed and propagated\.', output)
    if not action:
        return failures + ["the action behind the relay was not propagated"]
    told = re.findall(r"^127\.1\.1\.1 received GatherAction, argument (\d+),", output, re.MULTILINE)
    # Each notification's gather; the last one is the new version's.
    gathered = re.findall(r"^gathered version (\d+) of \S+/actionsite after its GatherAction notification "
                          r"\(argument (\d+)\): \d+ actions \(([\d, ]+)\)$", output, re.MULTILINE)
    if not told:
        failures.append("the agent behind the relay was told of no new action-site version")
    if not gathered:
        failures.append("the agent behind the relay gathered nothing after its notification")
    elif any(version != argument for version, argument, _ in gathered):
        failures.append("the agent behind the relay was told of a version its relay did not serve: %s" % gathered)
    elif action.group(1) not in gathered[-1][2].split(", ") or gathered[-1][1] != told[-1]:
        failures.append("the agent behind the relay was told of version %s last and gathered version %s with "
                        "the actions %s, not the new action %s" % (told[-1], gathered[-1][0], gathered[-1][2],
                                                                   action.group(1)))
    return failures


def diagnostics_failures(path):
    """What the diagnostics tool got wrong about the road's installation."""
    try:
        with open(path, encoding="utf-8") as report:
            checks = {check["id"]: check for check in json.load(report)["checks"]}
    except (OSError, ValueError, KeyError) as failure:
        return ["the diagnostics tool gave no report (%s)" % failure]
    failures = []
    for check_id in DIAGNOSTICS_PASSING:
        check = checks.get(check_id)
        if check is None or not check["passed"]:
            failures.append("the diagnostics check %s does not pass: %s" % (check_id, check))
    for check_id, sentence in DIAGNOSTICS_SENTENCES.items():
        check = checks.get(check_id)
        if check is None or check["passed"] or check["result"] != sentence:
            failures.append("the diagnostics check %s does not say %r: %s" % (check_id, sentence, check))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    arguments = parser.parse_args()

    blocks = road_blocks(os.path.join(arguments.source, "AdminTool", "README.md"))
    if len(blocks) < 5:
        sys.exit("the README's road has only %d blocks" % len(blocks))
    early = silent_listener_failures(blocks)
    if early:
        sys.exit("; ".join(early))
    work = tempfile.mkdtemp(prefix="vnt-road-")
    database = "road_" + secrets.token_hex(5)
    environment = dict(os.environ)
    environment.update({
        "bin": os.path.abspath(arguments.build),
        "deployment": os.path.join(work, "deployment"),
        "root_port": str(unused_port()),
        "udp_port": str(unused_port()),
        "reports_port": str(unused_port()),
        "content_port": str(unused_port()),
        "relay_port": str(unused_port()),
        "database": database,
        "second_site": os.path.join(work, "second-site"),
    })
    write_second_site(environment["second_site"])
    checkout_before = set(os.listdir(arguments.source))
    script = "set -euo pipefail\n" + "\n".join(blocks[:-1]) + AFTER_THE_ROAD + SECOND_SITE + SITE_REPORTS + blocks[-1]
    shell = subprocess.Popen(["bash", "-c", script], cwd=arguments.source, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        output, _ = shell.communicate(timeout=600)
    except subprocess.TimeoutExpired:
        os.killpg(shell.pid, signal.SIGKILL)
        output, _ = shell.communicate()
        output += "\n(the road did not end within 600 s)"
    finally:
        try:
            os.killpg(shell.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        print(output)
        failures = []
        if shell.returncode != 0:
            failures.append("the road's commands ended with status %s" % shell.returncode)
        expected = [
            (r'Action (\d+) "Say hello" is signed and propagated\.', "the action was not propagated"),
            (r"gathered version \d+ of \S+/cgi-bin/vngather\.exe/actionsite: 1 actions \(\d+\)",
             "the agents did not gather the action site with its action"),
            (r"gathered version 1 of \S+/sites/DemoContent: 6 Patchels, tasks and baselines, 1 analysis$",
             "the agents did not gather the content site with its Patchels"),
            (r"^2 reports taken$", "the agents' reports were not taken"),
            (r"computers found\. Displaying computers 1-2\)", "the web-reports page does not list both agents"),
        ]
        for pattern, complaint in expected:
            if not re.search(pattern, output, re.MULTILINE):
                failures.append(complaint)
        refusals = [
            (r"^own masthead subscribed: status 1$", "subscribing the deployment's own masthead was not refused"),
            (r"names this deployment's own action site", "the refusal of the own masthead has no sentence"),
            (r"^own masthead subscribed: the action site's subscription kept$",
             "subscribing the own masthead changed the action site's subscription"),
            (r"^unanswered upgrade: status 3$", "an upgrade without an answer did not stop with status 3"),
            (r"Do you want to create it", "an upgrade without an answer did not say what it asked"),
            (r"^unanswered upgrade: databases 0$", "an upgrade without an answer created the database"),
            (r"^diagnostics window without a display: status 2, .*give --text or --json",
             "the diagnostics window without a display does not say to use --text"),
            (r"^relay upload: Success: \d+,", "the relay did not take an agent's upload"),
            (r"^relay upload: at the parent$", "an upload to the relay did not reach its parent"),
        ]
        for pattern, complaint in refusals:
            if not re.search(pattern, output, re.MULTILINE):
                failures.append(complaint)
        failures += child_relay_failures(output)
        if re.search(r"^grep: ", output, re.MULTILINE):
            failures.append("a check of the road printed grep's complaint of a file not written yet")
        failures += second_site_failures(output)
        failures += site_report_failures(output)
        failures += diagnostics_failures(os.path.join(environment["deployment"], "diagnostics.json"))
        strays = set(os.listdir(arguments.source)) - checkout_before
        if strays:
            failures.append("the road wrote into the checkout: %s" % sorted(strays))
        action = re.search(r'Action (\d+) "Say hello"', output)
        if action:
            fixed = re.findall(r"^(\d+)\t%s\t3$" % action.group(1), output, re.MULTILINE)
            if len(fixed) != 2:
                failures.append("the database does not hold the action as fixed on both agents")
            names = set(re.findall(r"^SIM-(\d+)$", output, re.MULTILINE))
            if names != set(fixed):
                failures.append("the web-reports page names %s, the database holds %s" % (sorted(names), fixed))
        # All Patchels of the running server against the database: the
        # content site's Patchels; a result of each of its Patchels, tasks
        # and baselines from both agents.
        shown = re.findall(r"^\((\d+) Patchels found$", output, re.MULTILINE)
        held = re.findall(r"^Patchels\t(\d+)$", output, re.MULTILINE)
        gathered = re.findall(r"/sites/DemoContent: (\d+) Patchels, tasks and baselines, 1 analysis$", output, re.MULTILINE)
        results = re.findall(r"^Patchel results\t(\d+)$", output, re.MULTILINE)
        if not shown or not held or shown[-1] != held[-1] or held[-1] == "0":
            failures.append("All Patchels shows %s Patchels, the database holds %s for the content site"
                            % (shown, held))
        elif not gathered or not results or int(results[-1]) != 2 * int(gathered[-1]):
            failures.append("the database holds %s Patchel results, not one of each of the %s gathered per agent"
                            % (results, gathered))
        if failures:
            logs = os.path.join(environment["deployment"], "root", "var", "log")
            for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
                with open(os.path.join(logs, name), errors="replace") as log:
                    print("---- %s (end)\n%s" % (name, log.read()[-3000:]))
            sys.exit("; ".join(failures))
    finally:
        database_environment = private_database_environment(arguments.source)
        for name in (database, database + "reports", database + "_unanswered"):
            subprocess.run([os.path.join(arguments.build, "Tools", "DatabaseQuery", "vntdb"), "--database", "postgres",
                            "drop database if exists %s with (force)" % name],
                           env=database_environment, capture_output=True, check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
