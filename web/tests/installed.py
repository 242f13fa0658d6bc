"""What an engine of the page's tests lacks, said by name: the engine itself, not installed,
makes the test a skip that says so, or, under CI, where .ci/run installs every engine, a
failure; a case it cannot do is a skip listed at the end of the run."""
import os
import sys

MISSING = 77


def absent(what, how):
    """Exits for a tool or an engine that is not installed."""
    print('%s is not installed: %s' % (what, how))
    sys.exit(1 if os.environ.get('CI') else MISSING)


def list_skips(engine, run):
    """Lists what `engine` skipped in the unittest result `run`: a skip never reads as a pass."""
    for test, reason in run.skipped:
        print('skipped in %s: %s: %s' % (engine, test.id(), reason))
