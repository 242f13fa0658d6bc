"""Every state of the page at a desktop's and a phone's size: axe-core's default rules find
no violation, and a screenshot of each is written for a person to look at."""
import argparse
import os
import shutil
import sys
import tempfile
import unittest

from browser import Browser
from installed import absent
from states import SIZES, States, screenshot, use_size

ARGS = None

# axe's own report of each violation, in a line a failing test can print.
RUN_AXE = '''
const done = arguments[0];
axe.run(document).then((r) => done(r.violations.map((v) =>
  v.id + ' (' + v.impact + '): ' + v.help + ': ' +
  v.nodes.map((n) => n.target.join(' ') + ' ' + n.failureSummary).join('; '))),
  (e) => done(['axe failed: ' + e]));
'''


class PageStates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.axe) as f:
            cls.axe = f.read()
        cls.folder = tempfile.mkdtemp(prefix='page-states-')
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)
        cls.addClassCleanup(cls.browser.restore_window)
        os.makedirs(ARGS.shots, exist_ok=True)

    def test_every_state_at_both_sizes(self):
        driver = self.browser.driver
        states = States(self.browser, 'file://' + os.path.join(ARGS.dir, 'permatool.html'),
                        self.folder)
        for size in SIZES:
            use_size(self.browser, size)
            for state in States.ALL:
                with self.subTest(state=state, size=size[0]):
                    missing = states.reach(state)
                    if missing:
                        self.skipTest(missing)
                    screenshot(driver, os.path.join(ARGS.shots, '%s-%s.png' % (state, size[0])))
                    self.browser.js(self.axe)
                    self.assertEqual(self.browser.js_async(RUN_AXE, seconds=60), [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True, help='the built page')
    parser.add_argument('--axe', required=True, help='axe.min.js of axe-core')
    parser.add_argument('--shots', required=True, help='where the screenshots go')
    ARGS, rest = parser.parse_known_args()
    for name in ('dir', 'axe', 'shots'):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if not os.path.exists(ARGS.axe):
        absent('axe-core', 'run `npm ci` in web/')
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
