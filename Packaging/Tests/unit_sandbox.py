"""The part of a unit's sandbox that a test can set up without systemd, so
that a service started as its unit says meets the limits systemd would put
on it: a mount namespace of its own where every file system is read-only but
the unit's ReadWritePaths (each a mount of its own, as systemd makes them),
/proc/sys and /sys among them (ProtectKernelTunables, ProtectControlGroups);
a /tmp and /var/tmp of its own (PrivateTmp); the home folders hidden or
read-only (ProtectHome); a /dev with the pseudo devices only (PrivateDevices);
then its User= with that user's groups, no new privileges, the capabilities
of CapabilityBoundingSet= and its UMask=. The system-call filters systemd adds
(RestrictAddressFamilies, RestrictNamespaces, MemoryDenyWriteExecute,
SystemCallArchitectures and the like) are not set up here: systemd-analyze
verify checks their text.

It needs root, util-linux's unshare and setpriv, and mount."""

import os
import pwd
import re
import shlex

# Options this module sets up, with the values the units may give them.
HANDLED = {
    "ProtectSystem": {"strict"},
    "PrivateTmp": {"yes"},
    "PrivateDevices": {"yes"},
    "ProtectHome": {"yes", "read-only"},
    "ProtectKernelTunables": {"yes"},
    "ProtectControlGroups": {"yes"},
    "NoNewPrivileges": {"yes"},
}
PSEUDO_DEVICES = ("null", "zero", "full", "random", "urandom", "tty")
HOMES = ("/home", "/root", "/run/user")


def unit_words(value):
    """The words of a unit's list setting as systemd reads what the service
    host writes (ReadWritePaths): its double quotes, the escapes of
    backslash and quote, and "%%" undone; a word's leading "-" (ignore a
    missing path) kept."""
    return [word.replace("%%", "%") for word in shlex.split(value)]


def mount_points():
    """Every mount point of this namespace, parents first."""
    points = []
    with open("/proc/self/mountinfo") as info:
        for line in info:
            point = re.sub(r"\\([0-7]{3})", lambda match: chr(int(match.group(1), 8)), line.split()[4])
            points.append(point)
    return points


def below(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def setup_script(fields):
    """The shell lines that make the namespace's file systems as the unit's
    fields say."""
    first = lambda key: fields.get(key, [""])[-1]  # noqa: E731
    lines = ["set -e"]
    writable = []
    for value in fields.get("ReadWritePaths", []):
        for word in unit_words(value):
            optional = word.startswith("-")
            path = word[1:] if optional else word
            if os.path.isdir(path):
                writable.append(path)
            elif not optional:
                raise AssertionError("ReadWritePaths names %s, which is missing" % path)
    q = shlex.quote
    if first("ProtectSystem") == "strict":
        for path in writable:
            lines.append("mount -n --bind %s %s" % (q(path), q(path)))
        for point in mount_points():
            if below(point, "/proc") or below(point, "/dev") or any(below(point, path) for path in writable):
                continue
            lines.append("mount -n -o remount,bind,ro %s" % q(point))
        if first("ProtectKernelTunables") == "yes":
            lines.append("mount -n --bind /proc/sys /proc/sys && mount -n -o remount,bind,ro /proc/sys")
    if first("PrivateTmp") == "yes":
        lines += ["mount -n -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp",
                  "mount -n -t tmpfs -o mode=1777,nosuid,nodev tmpfs /var/tmp"]
    if first("PrivateDevices") == "yes":
        # Made in the private /tmp, then moved over /dev.
        lines += ["mkdir /tmp/.dev", "mount -n -t tmpfs -o mode=755,nosuid tmpfs /tmp/.dev"]
        for name in PSEUDO_DEVICES:
            lines.append("touch /tmp/.dev/%s && mount -n --bind /dev/%s /tmp/.dev/%s" % (name, name, name))
        lines += ["mkdir /tmp/.dev/shm /tmp/.dev/pts", "mount -n --bind /dev/shm /tmp/.dev/shm",
                  "mount -n --bind /dev/pts /tmp/.dev/pts", "ln -s pts/ptmx /tmp/.dev/ptmx",
                  "ln -s /proc/self/fd /tmp/.dev/fd"]
        if os.path.islink("/dev/log"):
            lines.append("ln -s %s /tmp/.dev/log" % q(os.readlink("/dev/log")))
        lines += ["mount -n --move /tmp/.dev /dev", "rmdir /tmp/.dev"]
    if first("ProtectHome") == "yes":
        for home in HOMES:
            if os.path.isdir(home):
                lines.append("mount -n -t tmpfs -o ro,mode=000 tmpfs %s" % q(home))
    return lines


def sandboxed_command(fields, command):
    """The command that starts `command` (a list) in the unit's sandbox, as
    root; the process keeps one id from the first program to the service."""
    for key, values in HANDLED.items():
        given = fields.get(key, [None])[-1]
        assert given is None or given in values, "%s=%s is not set up here" % (key, given)
    lines = setup_script(fields)
    identity = ["setpriv"]
    user = fields.get("User", [None])[-1]
    if user:
        entry = pwd.getpwnam(user)
        identity += ["--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--init-groups"]
    if fields.get("NoNewPrivileges", ["no"])[-1] == "yes":
        identity.append("--no-new-privs")
    if "CapabilityBoundingSet" in fields:
        kept = fields["CapabilityBoundingSet"][-1].split()
        identity.append("--bounding-set=-all" + "".join(",+" + name[len("CAP_"):].lower() for name in kept))
        identity.append("--inh-caps=-all")
    umask = fields.get("UMask", [None])[-1]
    if umask:
        lines.append("umask %s" % umask)
    lines.append('exec "$@"')
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", "\n".join(lines), "sh"] + identity + \
        ["--"] + command
