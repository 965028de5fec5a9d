"""What the Python tests of every module share: ports for servers that must
be told theirs, bounded waits for what another process does, starting and
stopping the programs under test (their standard error kept, and shown
when a wait finds one ended or a test fails), and the private PostgreSQL's
environment. A test puts Shared/TestSupport/python on sys.path and imports
the modules it needs (README.md beside this folder)."""
