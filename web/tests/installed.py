"""What the page's checks need and may not find installed: a tool that `npm ci` in web/
installs, an engine from Debian. Without it a check is a skip that says so, or, under CI,
where .ci/run installs all of them, a failure; a case an engine cannot do is a skip listed at
the end of the run. Run as a script, it runs the npm tool."""
import os
import subprocess
import sys

WEB = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MISSING = 77


def absent(what, how):
    """Exits for a tool or an engine that is not installed."""
    print('%s is not installed: %s' % (what, how))
    sys.exit(1 if os.environ.get('CI') else MISSING)


def list_skips(engine, run):
    """Lists what `engine` skipped in the unittest result `run`: a skip never reads as a pass."""
    for test, reason in run.skipped:
        print('skipped in %s: %s: %s' % (engine, test.id(), reason))


def main():
    tool = os.path.join(WEB, 'node_modules', '.bin', sys.argv[1])
    if not os.access(tool, os.X_OK):
        absent(sys.argv[1], 'run `npm ci` in web/')
    sys.exit(subprocess.call([tool] + sys.argv[2:]))


if __name__ == '__main__':
    main()
