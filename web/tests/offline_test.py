"""The hosted page kept for use without a network: after its first visit from 127.0.0.1 it
is installable, its service worker holds exactly its files, and with the server stopped and
the network off it opens and checks an image; a new build replaces what it keeps."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import installed
from browser import Browser, missing, parse_arguments
from host import Host

ARGS = None
# What the worker must keep: the page and everything it loads or is installed by.
KEPT = ['index.html', 'permatool.js', 'permatool.wasm', 'manifest.webmanifest',
        'icon-192.png', 'icon-512.png']

KEPT_NOW = '''
const done = arguments[0];
(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    kept[name] = (await (await caches.open(name)).keys()).map((r) => r.url).sort();
  }
  return kept;
})().then(done, (e) => done(String(e)));
'''


def worker_version(directory):
    with open(os.path.join(directory, 'sw.js')) as f:
        return re.search(r"const VERSION = '([0-9a-f]+)';", f.read()).group(1)


class OfflinePage(unittest.TestCase):
    def setUp(self):
        # A copy of the built files, so a next build can be made without touching the build.
        self.served = tempfile.mkdtemp(prefix='page-served-')
        self.addCleanup(shutil.rmtree, self.served)
        for name in KEPT + ['sw.js']:
            shutil.copy(os.path.join(ARGS.dir, name), self.served)
        self.host = Host(self.served)
        self.addCleanup(lambda: self.host.stop())
        self.browser = Browser(ARGS.engine)
        self.addCleanup(self.browser.close)

    def kept(self):
        return self.browser.js_async(KEPT_NOW)

    def expected(self):
        cache = 'permatool %s %s' % (self.host.url, worker_version(self.served))
        return {cache: sorted(self.host.url + name for name in KEPT)}

    def check_an_image(self):
        path = os.path.join(self.served, 'flight.img')
        shutil.copy(os.path.join(ARGS.seeds, 'flights'), path)
        self.browser.pick(path)
        native = subprocess.run([ARGS.permatool, 'check', 'flight.img'], cwd=self.served,
                                capture_output=True, text=True)
        os.remove(path)
        self.assertEqual(self.browser.text('verdict'), native.stdout + native.stderr)

    def first_visit(self):
        self.browser.load(self.host.url)
        self.browser.wait(lambda: self.browser.js(
            'return navigator.serviceWorker.controller !== null'), 'the worker to take the page')
        self.browser.wait(lambda: self.kept() == self.expected(), 'the page to be kept')

    def test_installable_and_works_with_no_server_and_no_network(self):
        self.first_visit()
        with self.subTest('installable'):
            driver = self.browser.driver
            manifest = driver.execute_cdp_cmd('Page.getAppManifest', {})
            self.assertEqual(manifest['url'], self.host.url + 'manifest.webmanifest')
            self.assertEqual(manifest['errors'], [])
            self.assertEqual(driver.execute_cdp_cmd('Page.getInstallabilityErrors', {}),
                             {'installabilityErrors': []})

        self.host.stop()
        with self.subTest('network off'):
            self.browser.offline()
            self.addCleanup(self.browser.offline, False)
        self.browser.load(self.host.url)
        self.assertTrue(self.browser.js('return navigator.serviceWorker.controller !== null'))
        self.check_an_image()
        self.assertEqual(self.kept(), self.expected())

    def test_a_new_build_replaces_what_is_kept(self):
        self.first_visit()
        old = self.expected()
        # The next build: one of the page's files differs, and so the worker made from them.
        with open(os.path.join(self.served, 'index.html'), 'a') as f:
            f.write('<!-- the next build -->\n')
        subprocess.run([ARGS.cmake, '-DWORKER=' + os.path.join(ARGS.worker, 'sw.js'),
                        '-DDIR=' + self.served, '-DFILES=' + ';'.join(KEPT),
                        '-DOUTPUT=' + os.path.join(self.served, 'sw.js'),
                        '-P', os.path.join(ARGS.worker, 'VersionWorker.cmake')], check=True)
        new = self.expected()
        self.assertNotEqual(new, old)
        # The open tab keeps the build it started with; once it is closed, the next visit
        # gets the new build, which is all that is kept.
        self.browser.load(self.host.url)
        self.browser.wait(lambda: self.browser.js(
            'return navigator.serviceWorker.getRegistration().then('
            '(r) => !!(r && (r.waiting || r.installing)))'), 'the new worker')
        self.browser.reopen()
        self.browser.load(self.host.url)
        self.browser.wait(lambda: self.kept() == new, 'the new build to replace the old')
        self.browser.load(self.host.url)
        self.assertIn('<!-- the next build -->', self.browser.js(
            "return fetch('index.html').then((r) => r.text())"))

    def test_the_one_file_page_has_no_worker(self):
        with open(os.path.join(ARGS.dir, 'permatool.html')) as f:
            page = f.read()
        self.assertNotIn('serviceWorker', page)
        self.assertNotIn('rel="manifest"', page)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--cmake', required=True, help='cmake, to make a next build\'s worker')
    parser.add_argument('--worker', required=True, help='the worker\'s sources')
    ARGS, rest = parse_arguments(parser, 'worker')
    lacking = missing(ARGS.engine)
    if lacking:
        installed.absent('the %s engine' % ARGS.engine, lacking)
    run = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    installed.list_skips(ARGS.engine, run)
    sys.exit(not run.wasSuccessful())


if __name__ == '__main__':
    main()
