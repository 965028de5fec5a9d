"""The project's private PostgreSQL as the tests reach it."""

import os
import subprocess


def private_database_environment(source):
    """The environment of scripts/db-env (the private instance and its
    driver), read from a shell that sourced it."""
    output = subprocess.run(
        ["bash", "-c", 'source "$1" >/dev/null && env -0', "bash", os.path.join(source, "scripts", "db-env")],
        check=True, capture_output=True).stdout
    environment = {}
    for entry in output.split(b"\0"):
        if b"=" in entry:
            name, value = entry.split(b"=", 1)
            environment[name.decode()] = value.decode()
    return environment
