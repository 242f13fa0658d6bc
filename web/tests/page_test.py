"""The pilot's page in a browser engine (--engine): the self-contained page opened from disk,
and the hosted page served on a port of its own, held to the native permatool's words and
bytes."""
import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

import installed
from browser import ENGINES, Browser, missing

ARGS = None
IMAGE_SIZE = 909
DUMP_IMAGE_AT = 0x4004
RECORD_BASE, RECORD_SIZE = 8, 18
# Word fields of a record: offset in the record.
WORDS = {'launch': 8, 'max': 10, 'lz': 12, 'climb': 14, 'sink': 16}
SINK, WINDOW = 1, 2  # setting bytes


def seed(name):
    with open(os.path.join(ARGS.seeds, name), 'rb') as f:
        return f.read()


def with_checksum(image, bad=False):
    image = bytearray(image)
    image[IMAGE_SIZE - 1] = (sum(image[:IMAGE_SIZE - 1]) + (1 if bad else 0)) % 256
    return bytes(image)


def logbook(bad=False, sink=None):
    """The factory image with three flights in records 0, 1 and 3, one past every axis."""
    image = bytearray(seed('factory'))
    flights = {
        0: dict(date=(24, 5, 17), launch=1200, max=2400, lz=800, climb=350, sink=420),
        1: dict(date=(24, 6, 2), launch=300, max=65535, lz=250, climb=1500, sink=60000),
        3: dict(date=(25, 1, 9), launch=90, max=180, lz=90, climb=120, sink=100),
    }
    for i, f in flights.items():
        at = RECORD_BASE + RECORD_SIZE * i
        image[at:at + 8] = bytes(f['date'] + (1, 2, 3, 12, 30))
        for key, offset in WORDS.items():
            image[at + offset:at + offset + 2] = f[key].to_bytes(2, 'little')
    if sink is not None:
        image[SINK] = sink
    image[WINDOW] = 4
    return with_checksum(image, bad)


def native(args, path):
    """permatool `args` on `path`, run beside it so that its words name the file as the page
    does: (status, stdout, stderr, bytes of the file afterwards)."""
    result = subprocess.run([ARGS.permatool] + args[:1] + [os.path.basename(path)] + args[1:],
                            cwd=os.path.dirname(path), capture_output=True)
    with open(path, 'rb') as f:
        after = f.read()
    return result.returncode, result.stdout.decode(), result.stderr.decode(), after


def native_report(path):
    parts = []
    for command in ('check', 'show', 'log'):
        _, out, err, _ = native([command], path)
        parts.append('$ permatool %s %s\n%s%s' % (command, os.path.basename(path), err, out))
    return '\n'.join(parts)


class Files:
    """Files the tests make, in a folder of their own."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='page-files-')

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path


class PageCase(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.files = Files()
        cls.addClassCleanup(shutil.rmtree, cls.files.dir)

    def setUp(self):
        self.browser.load(self.url)
        self.addCleanup(self.leave)

    def leave(self):
        # A page with changes not downloaded asks before it goes; the next test starts anew.
        self.browser.js('file = null')

    def open(self, name, data):
        path = self.files.write(name, data)
        self.browser.pick(path)
        return path

    def click(self, element_id):
        self.browser.click('#' + element_id)

    def apply(self, name, text):
        """Types `text` into the setting `name` and applies it."""
        self.browser.js("document.getElementById('set-' + arguments[0]).value = arguments[1]",
                        name, text)
        self.browser.click(self.setting_form(name) + ' button[type=submit]')

    def leaving_asks(self):
        return self.browser.js(
            "const e = new Event('beforeunload', {cancelable: true}); "
            "window.dispatchEvent(e); return e.defaultPrevented")

    @staticmethod
    def setting_form(name):
        return 'form[data-setting="%s"]' % name

    def setting_class(self, name):
        return self.browser.js('return document.querySelector(arguments[0]).className',
                               self.setting_form(name))

    def setting_text(self, name):
        return self.browser.js('return document.querySelector(arguments[0]).innerText',
                               self.setting_form(name))


class SelfContainedPage(PageCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = 'file://' + os.path.join(ARGS.dir, 'permatool.html')

    # 1: picker and drop, the image alone and a backup memory dump.
    def test_opens_image_and_dump_by_picker_and_drop(self):
        image = logbook()
        dump = bytearray(seed('dump-factory'))
        dump[DUMP_IMAGE_AT:DUMP_IMAGE_AT + IMAGE_SIZE] = image
        for name, data in (('flight.img', image), ('memory.dump', bytes(dump))):
            with self.subTest(name=name):
                path = self.open(name, data)
                self.assertEqual(self.browser.text('verdict'), native(['check'], path)[1])
                self.browser.load(self.url)
                self.browser.drop(name, data)
                self.assertEqual(self.browser.report(), native_report(path))

    # 2: the verdict, what fix and reset do, and reset's confirmation.
    def test_verdict_and_repairs(self):
        path = self.open('bad.img', logbook(bad=True))
        _, out, err, _ = native(['check'], path)
        self.assertEqual(self.browser.text('verdict'), out + err)
        fix_words = self.browser.text('fix-words')
        reset_words = self.browser.text('reset-words')
        self.assertTrue(fix_words and fix_words in out + err, fix_words)
        self.assertTrue(reset_words and reset_words in out + err, reset_words)
        self.assertIn('3', reset_words)

        self.click('reset')
        self.assertIn('3', self.browser.text('confirm-yes'))
        self.assertIn(reset_words, self.browser.text('confirm-text'))
        self.click('confirm-no')
        self.assertEqual(self.browser.text('changes'), '')

        self.click('fix')
        fixed = native(['fix'], self.files.write('bad.img', logbook(bad=True)))
        self.assertEqual(self.browser.text('verdict'), native(['check'], path)[1])
        self.assertIn(fixed[1].strip().split(';')[0], self.browser.text('changes'))

        self.click('reset')
        self.click('confirm-yes')
        self.click('download')
        reset = native(['reset'], self.files.write('bad.img', logbook(bad=True)))
        self.assertEqual(self.browser.downloaded('bad-changed.img'), reset[3])

    # 3: the settings form in a pilot's units, the QNH, read only on a bad checksum.
    def test_settings_form(self):
        self.open('set.img', logbook(sink=150))
        self.assertIn('changed', self.setting_class('sink'))
        self.assertIn('changed', self.setting_class('window'))
        self.assertNotIn('changed', self.setting_class('record'))
        self.assertEqual(self.browser.js("return document.getElementById('set-sink').value"),
                         '1.50')
        for name in ('sink', 'window'):
            self.assertRegex(self.setting_text(name), r'range .+ to .+, factory ')

        self.apply('sink', '1.2')
        self.apply('window', '9')
        refused = self.browser.text('set-window-error')
        self.assertIn('1 to 8', refused)
        self.browser.click(self.setting_form('window') + ' button[type=button]')
        self.click('download')
        expected = native(['set', 'sink=120', 'window=1'],
                          self.files.write('set.img', logbook(sink=150)))[3]
        self.assertEqual(self.browser.downloaded('set-changed.img'), expected)

    def test_qnh_picks_the_nearest_table_and_the_lower_of_two(self):
        self.open('qnh.img', logbook())
        cases = [('1013.25', 20), ('1013.5', 20), ('1013.00', 19), ('1013', 19),
                 ('1003.00', 0), ('1023.00', 39), ('1022.76', 39), ('1013.26', 20),
                 ('1013.255', 20)]
        for typed, table in cases:
            with self.subTest(qnh=typed):
                self.apply('table', typed)
                shown = self.setting_text('table')
                self.assertIn('table %d ' % table, shown)
                self.assertEqual(self.browser.js('return file.bytes[0]'), table)
        for typed in ('1002.99', '1023.01', 'abc', ''):
            with self.subTest(refused=typed):
                before = self.browser.js('return Array.from(file.bytes)')
                self.apply('table', typed)
                self.assertIn('1003.00 to 1023.00', self.browser.text('set-table-error'))
                self.assertEqual(self.browser.js('return Array.from(file.bytes)'), before)

    def test_settings_read_only_while_checksum_bad(self):
        self.open('bad.img', logbook(bad=True))
        self.assertFalse(self.browser.js("return document.getElementById('settings-locked')"
                                         ".hidden"))
        for name in ('table', 'sink', 'window', 'record', 'filter'):
            self.assertTrue(self.browser.js(
                "return document.getElementById('set-' + arguments[0]).readOnly", name))
        self.assertEqual(self.browser.js(
            "return [...document.querySelectorAll('#settings button')].filter("
            "(b) => !b.disabled).length"), 0)

    # 4: the logbook, its totals and the chart on fixed axes.
    def test_logbook_and_chart(self):
        path = self.open('log.img', logbook())
        visible = self.browser.js(
            "return [...document.querySelectorAll('#log tbody tr')].filter("
            "(r) => r.offsetParent !== null).map((r) => r.cells[0].textContent)")
        self.assertEqual(visible, ['0', '1', '3'])
        self.click('unused')
        self.assertEqual(self.browser.js(
            "return [...document.querySelectorAll('#log tbody tr')].filter("
            "(r) => r.offsetParent !== null).length"), 50)
        log = native(['log'], path)[1]
        self.assertEqual(self.browser.text('totals'), log[log.rindex('\n\n') + 2:])

        bars = self.browser.js(
            "return [...document.querySelectorAll('#chart rect')].map((r) => "
            "[r.getAttribute('class'), +r.getAttribute('height')])")
        self.assertEqual(len(bars), 15)
        top = max(h for _, h in bars)
        past = [h for c, h in bars if 'past' in c]
        self.assertEqual(len(past), 3)  # max 65535, climb 15 m/s, sink 60000 cm/s
        self.assertTrue(all(h == top for h in past))
        labels = self.browser.js(
            "return [...document.querySelectorAll('#chart .past-label')].map("
            "(t) => t.textContent)")
        self.assertEqual(sorted(labels), ['1500', '60000', '65535'])
        # Each bar is its record's value, as log --csv has it.
        csv = [row.split(',') for row in native(['log', '--csv'], path)[1].split('\r\n')]
        titles = self.browser.js(
            "return [...document.querySelectorAll('#chart rect title')].map((t) => t.textContent)")
        expected = ['%s, record %s: %s' % (csv[0][c], row[0], row[c])
                    for row in csv[1:] if row[-1:] == ['used'] for c in range(9, 14)]
        self.assertEqual(titles, expected)
        self.assertNotIn('path', self.browser.js(
            "return [...document.querySelectorAll('#chart svg *')].map((e) => e.tagName)"))
        # The same value draws the same bar whatever else the image holds.
        first = bars[0]
        self.open('other.img', with_checksum(seed('flights')))
        self.open('log.img', logbook())
        self.assertEqual(self.browser.js(
            "const r = document.querySelector('#chart rect'); "
            "return [r.getAttribute('class'), +r.getAttribute('height')]"), first)

    # 5: downloads, the list of changes before them, and the warning on leaving.
    def test_downloads_and_leaving(self):
        path = self.open('trip.img', logbook())
        self.assertTrue(self.browser.js("return document.getElementById('download').disabled"))
        self.assertFalse(self.leaving_asks())
        self.click('csv')
        self.assertEqual(self.browser.downloaded('trip-log.csv').decode(),
                         native(['log', '--csv'], path)[1])
        self.apply('record', '7')
        change = native(['set', 'record=7'], self.files.write('copy.img', logbook()))
        self.assertIn(change[1].strip().split(';')[0].split(': ', 1)[1],
                      self.browser.text('changes'))
        self.assertTrue(self.leaving_asks())
        self.click('download')
        self.assertEqual(self.browser.downloaded('trip-changed.img'), change[3])
        self.assertFalse(self.leaving_asks())
        with open(path, 'rb') as f:
            self.assertEqual(f.read(), logbook())

    # 6: the report, word for word, for every kept image and the ones made here; a kept file
    # that holds no image gets permatool's message instead.
    def test_report_matches_permatool(self):
        made = {'logbook.img': logbook(), 'logbook-bad.img': logbook(bad=True),
                'Flug über die Alpen.img': logbook()}
        paths = [self.files.write(n, d) for n, d in made.items()]
        paths += [self.files.write(n, seed(n)) for n in sorted(os.listdir(ARGS.seeds))]
        for path in paths:
            with self.subTest(image=os.path.basename(path)):
                self.browser.pick(path)
                status, _, err, _ = native(['check'], path)
                if status == 2:
                    self.assertEqual(self.browser.text('message'), err)
                else:
                    self.assertEqual(self.browser.report(), native_report(path))

    # 7: bad input gets permatool's message and changes nothing else.
    def test_bad_input(self):
        self.open('good.img', logbook())
        report = self.browser.report()
        picture = b'\x89PNG\r\n\x1a\n' + bytes(1200)
        big = os.path.join(self.files.dir, 'huge.img')
        with open(big, 'wb') as f:
            f.truncate(100 * 1024 * 1024)
        cases = [('empty.img', b''), ('short.img', bytes(IMAGE_SIZE - 1)),
                 ('photo.png', picture), ('huge.img', None)]
        for name, data in cases:
            with self.subTest(file=name):
                path = big if data is None else self.files.write(name, data)
                self.browser.pick(path)
                status, _, err, _ = native(['check'], path)
                self.assertEqual(status, 2)
                self.assertEqual(self.browser.text('message'), err)
                self.assertEqual(self.browser.report(), report)
        self.open('good.img', logbook())
        self.assertTrue(self.browser.js("return document.getElementById('message').hidden"))

    def test_fetches_nothing_and_says_so(self):
        self.open('good.img', logbook())
        self.click('csv')
        self.browser.downloaded('good-log.csv')
        self.assertEqual(self.browser.js(
            "return performance.getEntriesByType('resource').map((e) => e.name)"), [])
        self.assertIn('never leaves this computer', self.browser.text('open').lower() +
                      self.browser.js('return document.body.textContent'))
        policy = self.browser.js(
            "return document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
        self.assertIn("default-src 'none'", policy)

    # 8: labels, the keyboard, and a phone's screen.
    def test_labels_and_keyboard(self):
        self.open('keys.img', logbook())
        unlabelled = self.browser.js('''
            return [...document.querySelectorAll('input, button, textarea, select')]
              .filter((c) => !(c.labels && c.labels.length) && !c.getAttribute('aria-label')
                      && !c.getAttribute('aria-labelledby') && !c.textContent.trim())
              .map((c) => c.outerHTML)''')
        self.assertEqual(unlabelled, [])
        self.browser.type('#set-filter', '\ue009a')  # select all
        self.browser.type('#set-filter', '12\ue007')  # Enter
        self.assertEqual(self.browser.js('return file.bytes[4]'), 12)
        self.assertEqual(self.browser.js('return document.activeElement.id'), 'set-filter')
        untabbable = self.browser.js('''
            return [...document.querySelectorAll('#image input, #image button, #image textarea')]
              .filter((c) => !c.disabled && c.tabIndex < 0).map((c) => c.id)''')
        self.assertEqual(untabbable, [])

    def test_phone_screen_scrolls_only_the_log(self):
        self.browser.window(360, 640, phone=True)
        self.addCleanup(self.browser.restore_window)
        self.open('phone.img', logbook())
        self.click('unused')
        self.assertLessEqual(self.browser.js('return document.documentElement.scrollWidth'), 360)
        self.assertTrue(self.browser.js(
            "const s = document.getElementById('log-scroll'); "
            "return s.scrollWidth > s.clientWidth"))
        wide = self.browser.js('''
            const scroll = document.getElementById('log-scroll');
            return [...document.querySelectorAll('body *')]
              .filter((e) => !scroll.contains(e) && e.getBoundingClientRect().right > 360.5)
              .map((e) => e.tagName + '#' + e.id)''')
        self.assertEqual(wide, [])

    # A browser older than those the page names: their names, never a blank or broken page.
    def test_older_browser_is_told_which_it_needs(self):
        with open(os.path.join(ARGS.dir, 'permatool.html'), encoding='utf-8') as f:
            page = f.read()
        script = page.rindex('<script>') + len('<script>')  # the page's own, after the module
        before = page.index('<body>') + len('<body>')
        cases = [('this browser', page, False),
                 ('no WebAssembly', page[:before] + '<script>delete window.WebAssembly;'
                  '</script>' + page[before:], True),
                 ('no dialog', page[:before] + '<script>delete HTMLDialogElement.prototype'
                  '.showModal;</script>' + page[before:], True),
                 ('script that does not parse', page[:script] + '@' + page[script:], True)]
        for name, html, told in cases:
            with self.subTest(browser=name):
                path = self.files.write('old.html', html.encode())
                self.browser.visit('file://' + path)
                self.browser.wait(lambda: self.browser.js('return document.readyState')
                                  == 'complete', 'the page')
                shown = self.browser.js(
                    "const e = document.getElementById('old-browser'); "
                    "return e.offsetParent !== null && e.textContent")
                if told:
                    self.assertRegex(shown, r'Safari 15\.4, Firefox 115,\s+Chrome 100')
                    self.assertTrue(self.browser.js(
                        "return document.getElementById('file').disabled"))
                else:
                    self.assertFalse(shown)
        self.browser.load(self.url)


class HostedPage(PageCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        handler = functools.partial(QuietHandler, directory=ARGS.dir)
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = 'http://127.0.0.1:%d/index.html' % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()

    def test_loads_and_reports(self):
        path = self.open('hosted.img', logbook(bad=True))
        self.assertEqual(self.browser.report(), native_report(path))
        loaded = self.browser.js(
            "return performance.getEntriesByType('resource').map((e) => e.name)")
        origin = self.url.rsplit('/', 1)[0] + '/'
        # The module, and whatever of the files it is installed by the browser asks for.
        self.assertLessEqual({origin + 'permatool.js', origin + 'permatool.wasm'}, set(loaded))
        own = ('permatool.js', 'permatool.wasm', 'sw.js', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png')
        self.assertLessEqual(set(loaded), {origin + name for name in own})


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {'.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.html': 'text/html', '': 'application/octet-stream'}

    def log_message(self, *args):
        pass


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True, help='the built page')
    parser.add_argument('--seeds', required=True)
    parser.add_argument('--permatool', required=True, help='the native permatool')
    parser.add_argument('--engine', choices=ENGINES, default='chromium')
    ARGS, rest = parser.parse_known_args()
    for name in ('dir', 'seeds', 'permatool'):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if not os.access(ARGS.permatool, os.X_OK):
        sys.exit('page_test: no native permatool at %s: build the default preset first, or '
                 'set PAGE_PERMATOOL' % ARGS.permatool)
    lacking = missing(ARGS.engine)
    if lacking:
        installed.absent('the %s engine' % ARGS.engine, lacking)
    PageCase.browser = Browser(ARGS.engine)
    try:
        run = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    finally:
        PageCase.browser.close()
    installed.list_skips(ARGS.engine, run)
    sys.exit(not run.wasSuccessful())


if __name__ == '__main__':
    main()
