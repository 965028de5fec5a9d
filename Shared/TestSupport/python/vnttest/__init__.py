"""What the Python tests of every module share: ports for servers that must
be told theirs, bounded waits for what another process does, starting and
stopping the programs under test, and the private PostgreSQL's environment.
A test puts Shared/TestSupport/python on sys.path and imports the modules
it needs (README.md beside this folder)."""
