"""The pilot's page in a browser engine (--engine): the self-contained page opened from disk,
and the hosted page served on a port of its own, held to the native permatool's words and
bytes."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import installed
from browser import Browser, missing, parse_arguments
from host import Host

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


def image(settings=None, flights=None, bad=False):
    """The factory image with `settings` (bytes from offset 0) and `flights`: {record: (date
    (y, m, d), duration (h, m, s), time of day (h, m), launch, max, lz, climb, sink)}."""
    data = bytearray(seed('factory'))
    if settings is not None:
        data[:len(settings)] = bytes(settings)
    for i, (date, duration, logged, *words) in (flights or {}).items():
        at = RECORD_BASE + RECORD_SIZE * i
        data[at:at + 8] = bytes(date + duration + logged)
        for offset, value in zip(sorted(WORDS.values()), words):
            data[at + offset:at + offset + 2] = value.to_bytes(2, 'little')
    return with_checksum(data, bad)


# Every setting outside its read range: table, sink, window, record, filter.
OUT_OF_RANGE = (45, 30, 0, 60, 20)


def season():
    """A dozen flights over two years, records 2 to 13, the last one in use past every axis
    but the rates."""
    flights = {}
    for n in range(12):
        year, month = (25, 4 + n) if n < 6 else (26, n - 2)
        flights[2 + n] = ((year, month, 3 + 2 * n), (n % 3, 7 * n % 60, 59 - n), (9 + n, 5 * n),
                          1100 + 37 * n, 1500 + 211 * n * n // 3, 400 + 11 * n, 80 + 29 * n,
                          95 + 31 * n)
    return image(flights=flights)


def native(args, path, options=(), files=()):
    """permatool `args` on `path` (and `files` after it) with `options` before it, run beside
    it so that its words name the file as the page does: (status, stdout, stderr, bytes of
    the file afterwards)."""
    result = subprocess.run([ARGS.permatool] + args[:1] + list(options) +
                            ['--', os.path.basename(path)] + list(files) + args[1:],
                            cwd=os.path.dirname(path), capture_output=True)
    with open(path, 'rb') as f:
        after = f.read()
    return result.returncode, result.stdout.decode(), result.stderr.decode(), after


def native_report(path, units='metric'):
    """The report the page gives in `units`: each command as permatool prints it there."""
    parts = []
    for command in ('check', 'show', 'log'):
        _, out, err, _ = native([command], path, ('--units', units))
        parts.append('$ permatool %s --units %s %s\n%s%s' % (command, units,
                                                             os.path.basename(path), err, out))
    return '\n'.join(parts)


class Files:
    """Files the tests make, in a folder of their own that goes with them."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='page-files-')

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path


# WebDriver's codes of the keys the tests press.
ENTER, ESCAPE, END, ARROW_RIGHT = '\ue007', '\ue00c', '\ue010', '\ue014'
# Width and height in CSS pixels, and whether it is a phone's screen.
DESKTOP = (1280, 800, False)
PHONE = (360, 640, True)


class PageCase(unittest.TestCase):
    browser = None
    screen = DESKTOP

    @classmethod
    def setUpClass(cls):
        cls.files = Files()
        cls.addClassCleanup(cls.files.remove)

    def setUp(self):
        self.browser.window(*self.screen)
        self.browser.load(self.url)
        self.addCleanup(self.leave)

    def leave(self):
        # A page with changes not downloaded asks before it goes; the next test starts anew,
        # in the units a new device starts in.
        self.browser.js('file = null; localStorage.clear()')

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
        self.assertEqual(self.browser.downloaded_only()[1], reset[3])

    # 3: the settings form in a pilot's units, the QNH, read only on a bad checksum.
    def test_settings_form(self):
        self.open('set.img', logbook(sink=150))
        value = "return document.getElementById('set-' + arguments[0]).value"
        # Changed means since the file was opened; the factory value is said apart.
        for name in ('sink', 'window', 'record'):
            self.assertNotIn('changed', self.setting_class(name))
            self.assertRegex(self.setting_text(name), r'range .+ to .+, factory ')
            self.assertEqual('differs from factory' in self.setting_text(name), name != 'record',
                             name)
        self.assertTrue(self.browser.js("return !document.getElementById('no-changes').hidden"))
        self.assertEqual(self.browser.js(value, 'sink'), '1.50')

        self.apply('sink', '1.2')
        self.assertIn('changed', self.setting_class('sink'))
        self.assertNotIn('changed', self.setting_class('window'))
        # A refused value goes back to what the image holds, the reason in the field's unit.
        held = self.browser.js('return Array.from(file.bytes)')
        for name, typed, shown, words in (('window', '9', '4', '1 to 8 s'),
                                          ('sink', '0.4', '1.20', '0.50 to 2.50 m/s'),
                                          ('sink', 'fast', '1.20', 'm/s'),
                                          ('sink', '1\t2', '1.20', "'1\t2'")):
            with self.subTest(refused=typed):
                self.apply(name, typed)
                reason = self.browser.text('set-%s-error' % name)
                self.assertIn(words, reason)
                self.assertNotIn('set:', reason)
                self.assertEqual(self.browser.js(value, name), shown)
                self.assertEqual(self.browser.js('return Array.from(file.bytes)'), held)
        self.browser.click(self.setting_form('window') + ' button[type=button]')
        self.click('download')
        expected = native(['set', 'sink=120', 'window=1'],
                          self.files.write('set.img', logbook(sink=150)))[3]
        self.assertEqual(self.browser.downloaded_only()[1], expected)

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
        for typed, words in (('1002.99', '1003.00 to 1023.00 hPa'),
                             ('1023.01', '1003.00 to 1023.00 hPa'), ('abc', 'hPa'), ('', 'hPa')):
            with self.subTest(refused=typed):
                before = self.browser.js('return Array.from(file.bytes)')
                self.apply('table', typed)
                self.assertIn(words, self.browser.text('set-table-error'))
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
        path = self.open('log.img', season())
        rows = "return [...document.querySelectorAll('#log tbody tr')].filter(" \
               "(r) => r.offsetParent !== null).map((r) => [...r.cells].map((c) => c.textContent))"
        self.assertEqual([r[0] for r in self.browser.js(rows)], [str(i) for i in range(2, 14)])
        self.click('unused')
        self.assertEqual(self.browser.js(
            "return document.getElementById('unused').getAttribute('aria-checked')"), 'true')
        self.assertEqual(len(self.browser.js(rows)), 50)
        log = native(['log'], path, ('--units', 'metric'))[1]
        self.assertEqual(self.browser.text('totals'), log[log.index('\n\n') + 2:])
        self.assertIn('per year', self.browser.text('totals'))

        # A column for each flight; its values, as the table has them, are its name.
        flights = self.browser.js(
            "return [...document.querySelectorAll('#chart .flight')].map("
            "(b) => b.getAttribute('aria-label'))")
        table = self.browser.js(rows)
        used = [r for r in table if int(r[0]) in range(2, 14)]
        self.assertEqual(len(flights), len(used))
        for label, row in zip(flights, used):
            for cell in row:
                self.assertIn(' ' + cell, label)
        axes = self.browser.text('chart-plot')
        self.assertIn('5000 m', axes)
        self.assertIn('10 m/s', axes)
        # Keyboard and touch reach every flight's values, as text.
        self.browser.click('#chart .flight:nth-child(3)')
        self.assertEqual(self.browser.text('chart-readout'), flights[2])
        self.browser.js("document.querySelector('#chart .flight').focus()")
        self.assertEqual(self.browser.text('chart-readout'), flights[0])
        self.browser.press(ARROW_RIGHT)
        self.assertEqual(self.browser.text('chart-readout'), flights[1])
        self.browser.press(END)
        self.assertEqual(self.browser.text('chart-readout'), flights[-1])

        # A value past its axis is cut there and marked; the same value draws the same bar
        # whatever else the image holds.
        bars = "return [...document.querySelectorAll('#chart .panel i')].map((b) => " \
               "[b.className, Math.round(b.getBoundingClientRect().height)])"
        self.open('past.img', logbook())
        drawn = self.browser.js(bars)
        self.assertEqual(len(drawn), 15)
        top = max(h for _, h in drawn)
        past = [c for c, h in drawn if 'past' in c]
        self.assertEqual(sorted(past), ['bar-climb past', 'bar-max past', 'bar-sink past'])
        self.assertTrue(all(h == top for c, h in drawn if 'past' in c))
        self.open('other.img', with_checksum(seed('flights')))
        self.open('past.img', logbook())
        self.assertEqual(self.browser.js(bars), drawn)

    # 5: downloads, the list of changes before them, and the warning on leaving.
    def test_downloads_and_leaving(self):
        path = self.open('trip.img', logbook())
        self.assertTrue(self.browser.js("return document.getElementById('download').disabled"))
        self.assertFalse(self.leaving_asks())
        self.click('csv')
        self.assertEqual(self.browser.downloaded_only()[1].decode(),
                         native(['log'], path, ('--csv',))[1])
        self.apply('record', '7')
        change = native(['set', 'record=7'], self.files.write('copy.img', logbook()))
        self.assertIn(change[1].strip().split(';')[0].split(': ', 1)[1],
                      self.browser.text('changes'))
        self.assertTrue(self.leaving_asks())
        self.click('download')
        self.assertEqual(self.browser.downloaded_only()[1], change[3])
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
                # No doubt which file is open: the one before.
                self.assertEqual(self.browser.text('file-title'), 'good.img')
                self.assertIn('good.img', self.browser.text('kept'))
        self.open('good.img', logbook())
        self.assertTrue(self.browser.js("return document.getElementById('message').hidden"))

    def test_fetches_nothing_and_says_so(self):
        self.open('good.img', logbook())
        self.click('csv')
        self.browser.downloaded_only()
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

    # Safari before 16.4 has no DecompressionStream, browsers before 2025 no
    # Uint8Array.fromBase64: there the page unpacks its wasm with its own code.
    def test_wasm_unpacked_without_the_newer_calls(self):
        with open(os.path.join(ARGS.dir, 'permatool.html'), encoding='utf-8') as f:
            page = f.read()
        head = page.index('<head>') + len('<head>')
        older = page[:head] + ('<script>delete window.DecompressionStream; '
                               'delete Uint8Array.fromBase64;</script>') + page[head:]
        self.browser.load('file://' + self.files.write('older.html', older.encode()))
        self.assertFalse(self.browser.js(
            "return 'DecompressionStream' in window || 'fromBase64' in Uint8Array"))
        path = self.open('flight.img', logbook())
        self.assertEqual(self.browser.report(), native_report(path))
        self.browser.load(self.url)

    # A page whose wasm does not come out whole says so, and takes no file.
    def test_says_when_its_core_cannot_start(self):
        with open(os.path.join(ARGS.dir, 'permatool.html'), encoding='utf-8') as f:
            page = f.read()
        text = page.index("const text = '") + len("const text = '")
        broken = page[:text + 100] + 'AAAA' + page[text + 104:]
        self.browser.visit('file://' + self.files.write('broken.html', broken.encode()))
        self.browser.wait(lambda: self.browser.js('return document.body.dataset.ready')
                          == 'failed', 'the page to give up')
        self.assertIn('could not start its core', self.browser.text('message'))
        self.assertTrue(self.browser.js("return document.getElementById('file').disabled"))
        self.browser.load(self.url)


# File names a file system allows, each once a fault of the page's.
NAMES = [('newline', 'n.img\nrecord=3'), ('option after a newline', 'flight.img\n--csv'),
         ('255 bytes', '\u00fc' * 125 + 'a.img'), ('an option', '--help'),
         ('non-ASCII', 'Flug \u00fcber die Alpen.sav'), ('spaces', ' my  flight .img'),
         ('no extension', 'flight'), ('a quote and a backslash', 'say "hi" \\ bye.img')]
# A download's name: the base, the date and time to the second, the original's extension.
DATED = re.compile(r'^(.*)-(\d{4}-\d\d-\d\d-\d{6})(\.[^.]*)?$', re.S)
DOWNLOAD_NAME_BYTES = 200


class Names(PageCase):
    """A file's name is data: it never becomes part of a command, and every download's name
    fits, its date and extension kept."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = 'file://' + os.path.join(ARGS.dir, 'permatool.html')

    def check_dated(self, name, original):
        # A control character, which no browser saves in a name, is named '_'.
        original = re.sub('[\x00-\x1f\x7f]', '_', original)
        dated = DATED.match(name)
        self.assertTrue(dated, name)
        base, stamp, extension = dated.groups()
        self.assertLessEqual(len(name.encode()), DOWNLOAD_NAME_BYTES)
        dot = original.rfind('.')
        self.assertEqual(extension or '', original[dot:] if dot > 0 else '')
        self.assertTrue(original.startswith(base), (base, original))
        made = time.mktime(time.strptime(stamp, '%Y-%m-%d-%H%M%S'))
        self.assertLess(abs(time.time() - made), 60)

    def test_any_name_opens_changes_and_downloads(self):
        for what, name in NAMES:
            with self.subTest(name=what):
                self.browser.load(self.url)
                path = self.files.write(name, logbook())
                self.browser.drop(name, logbook())
                self.assertEqual(self.browser.text('verdict'), native(['check'], path)[1])
                self.assertEqual(self.browser.report(), native_report(path))
                self.apply('sink', '1.00')
                self.click('download')
                note = self.browser.text('download-note')
                self.assertRegex(note, 'started')
                self.assertNotRegex(note, 'saved')
                self.check_dated(note.split(': ', 1)[1], name)
                _, data = self.browser.downloaded_only()
                # permatool cannot write its FILE.bak beside a 255-byte name: a copy's bytes.
                copy = self.files.write('copy.img', logbook())
                self.assertEqual(data, native(['set', 'sink=100'], copy)[3])
                self.click('csv')
                csv_name, data = self.browser.downloaded_only()
                self.assertEqual(data.decode(), native(['log'], path, ('--csv',))[1])


class States(PageCase):
    """What the page says of an image is what the image holds, in the pilot's units."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = 'file://' + os.path.join(ARGS.dir, 'permatool.html')

    def units(self, name):
        self.browser.js("const s = document.getElementById('units'); s.value = arguments[0]; "
                        "s.dispatchEvent(new Event('change'))", name)

    def test_settings_out_of_range(self):
        path = self.open('range.img', image(OUT_OF_RANGE))
        out = native(['check'], path, ('--units', 'metric'))[1]
        self.assertEqual(self.browser.text('verdict'), out)
        for name in ('table', 'sink', 'window', 'record', 'filter'):
            with self.subTest(setting=name):
                self.assertIn('past', self.setting_class(name))
                said = self.browser.text('set-%s-past' % name)
                self.assertTrue(said and said in out, said)
        # Set mends one; the others stay marked.
        self.apply('window', '2')
        self.assertNotIn('past', self.setting_class('window'))
        self.assertIn('past', self.setting_class('sink'))

    # What fix and reset do is said only where they apply.
    def test_repairs_explained_where_they_apply(self):
        hidden = "return document.getElementById(arguments[0]).hidden"
        cases = [('sound.img', season(), False), ('bad.img', season(), True),
                 ('bad-factory.img', image(bad=True), True), ('factory.img', image(), False)]
        for name, data, bad in cases:
            with self.subTest(image=name):
                path = self.open(name, with_checksum(data, bad))
                out = native(['check'], path, ('--units', 'metric'))[1]
                self.assertEqual(self.browser.js(hidden, 'fix-row'), not bad)
                resets = native(['reset'], path)[3] != with_checksum(data, bad)
                self.assertEqual(self.browser.js(hidden, 'reset-row'), not resets)
                if bad:
                    self.assertIn(self.browser.text('fix-words'), out)
                    self.assertIn(self.browser.text('reset-words'), out)

    def test_units_shown_taken_and_remembered(self):
        path = self.open('units.img', season())
        self.units('imperial')
        self.assertEqual(self.browser.report(), native_report(path, 'imperial'))
        self.assertEqual(self.browser.text('verdict'),
                         native(['check'], path, ('--units', 'imperial'))[1])
        self.assertIn('(ft)', self.browser.text('log'))
        self.assertIn('(ft/min)', self.browser.text('log'))
        self.assertIn('16000 ft', self.browser.text('chart-plot'))
        self.assertIn('inHg', self.setting_text('table'))
        # Typed in the chosen unit, rounded to the step the image stores, shown as stored.
        value = "return document.getElementById('set-' + arguments[0]).value"
        for name, typed, stored, shown in (('sink', '300', 152, '299'), ('table', '29.92', 20,
                                           '29.92'), ('sink', '99.4', 50, '98')):
            with self.subTest(typed=typed):
                self.apply(name, typed)
                offset = 1 if name == 'sink' else 0
                self.assertEqual(self.browser.js('return file.bytes[%d]' % offset), stored)
                self.assertEqual(self.browser.js(value, name), shown)
        self.assertIn('ft/min', self.browser.text('changes'))
        # The choice stays on the device; the CSV keeps the stored units.
        self.browser.load(self.url)
        self.assertEqual(self.browser.js("return document.getElementById('units').value"),
                         'imperial')
        path = self.open('units.img', season())
        self.assertEqual(self.browser.report(), native_report(path, 'imperial'))
        self.click('csv')
        self.assertEqual(self.browser.downloaded_only()[1].decode(),
                         native(['log'], path, ('--csv',))[1])
        self.units('metric')
        self.assertEqual(self.browser.report(), native_report(path))

    def test_compare_with_another_file(self):
        path = self.open('open.img', season())
        others = [('same.img', season()), ('other.img', logbook()),
                  ('range.img', image(OUT_OF_RANGE)), ('short.img', bytes(IMAGE_SIZE - 1))]
        for name, data in others:
            with self.subTest(other=name):
                other = self.files.write(name, data)
                self.browser.pick_into('compare-file', other)
                status, out, err, _ = native(['diff'], path, ('--units', 'metric'),
                                             [os.path.basename(other)])
                self.assertEqual(self.browser.text('compared'), out + err)
                self.assertEqual(self.browser.text('file-title'), 'open.img')

    def test_named_for_a_screen_reader(self):
        self.open('names.img', season())
        # The verdict is a live region, announced as a file opens.
        self.assertEqual(self.browser.js(
            "return document.getElementById('verdict').getAttribute('role')"), 'status')
        names = self.browser.js('''
            const named = (e) => {
              const by = e.getAttribute('aria-labelledby');
              return by ? by.split(' ').map((id) => document.getElementById(id).textContent)
                .join(' ').trim() : (e.getAttribute('aria-label') || '');
            };
            return {forms: [...document.querySelectorAll('form')].map(named),
                    table: document.querySelector('#log caption').textContent,
                    region: named(document.getElementById('log-scroll')),
                    chart: named(document.getElementById('chart')),
                    flights: named(document.querySelector('#chart .flights'))};''')
        self.assertEqual(names['forms'], ['QNH (hPa)', 'sink threshold (m/s)', 'time window (s)',
                                          'index of the current flight log record',
                                          'low-pass filter constant'])
        for what in ('table', 'region', 'chart', 'flights'):
            self.assertTrue(names[what], what)

class Questions(PageCase):
    """No change is lost to a key or a second file: the page asks, the safe answer first."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = 'file://' + os.path.join(ARGS.dir, 'permatool.html')

    def active(self):
        return self.browser.js('return document.activeElement.id')

    def dialog_open(self, dialog_id):
        return self.browser.js('return document.getElementById(arguments[0]).open', dialog_id)

    def press(self, key):
        self.browser.press(key)

    def test_opening_another_file_asks_first(self):
        second = self.files.write('second.img', seed('flights'))
        # How the question is answered, and the file open after it.
        cases = [(ESCAPE, 'first.img'), (ENTER, 'first.img'), (' ', 'first.img'),
                 ('ask-keep', 'first.img'), ('ask-download', 'second.img'),
                 ('ask-discard', 'second.img')]
        for answer, after in cases:
            with self.subTest(answer=answer):
                self.browser.load(self.url)
                self.open('first.img', logbook())
                self.apply('record', '7')
                changed = self.browser.js('return Array.from(file.bytes)')
                self.browser.pick(second)
                self.assertTrue(self.dialog_open('ask'))
                self.assertEqual(self.active(), 'ask-keep')
                self.assertIn('second.img', self.browser.text('ask-discard'))
                if answer.startswith('ask-'):
                    self.click(answer)
                else:
                    self.press(answer)
                self.browser.wait(lambda: not self.dialog_open('ask'), 'the question to close')
                self.browser.wait(lambda: self.browser.text('file-title') == after,
                                  'the page to show ' + after)
                if after == 'first.img':
                    self.assertEqual(self.browser.js('return Array.from(file.bytes)'), changed)
                    self.assertTrue(self.leaving_asks())
                else:
                    self.assertEqual(self.browser.report(), native_report(second))
                if answer == 'ask-download':
                    name, data = self.browser.downloaded_only()
                    self.assertEqual(list(data), changed)
                    self.assertIn(name, self.browser.text('download-note'))
        # Nothing to lose: no question.
        self.browser.load(self.url)
        self.open('first.img', logbook())
        self.browser.pick(second)
        self.assertFalse(self.dialog_open('ask'))
        self.assertEqual(self.browser.text('file-title'), 'second.img')

    def test_reset_asks_and_no_key_erases(self):
        self.open('log.img', logbook())
        before = self.browser.js('return Array.from(file.bytes)')
        for key in (ESCAPE, ENTER, ' '):
            with self.subTest(key=key):
                self.click('reset')
                self.assertTrue(self.dialog_open('confirm'))
                self.assertEqual(self.active(), 'confirm-no')
                self.press(key)
                self.browser.wait(lambda: not self.dialog_open('confirm'), 'the dialog to close')
                self.assertEqual(self.browser.js('return Array.from(file.bytes)'), before)
        self.click('reset')
        self.click('confirm-yes')
        self.assertNotEqual(self.browser.js('return Array.from(file.bytes)'), before)


# What a phone asks of the page: text of 12 px and up, inputs of 16 px (a phone zooms into
# smaller ones), controls of 44 x 44 px, and no sideways scroll of the page itself.
LAYOUT_FAULTS = """
    const seen = (e) => e.getClientRects().length > 0 &&
        getComputedStyle(e).visibility !== 'hidden';
    const px = (e) => parseFloat(getComputedStyle(e).fontSize);
    const name = (e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
        (e.className && typeof e.className === 'string' ? '.' + e.className : '');
    const faults = [];
    const width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width) {
      faults.push('page scrolls sideways: ' + document.documentElement.scrollWidth);
    }
    for (const e of document.querySelectorAll('body *')) {
      if (!seen(e)) continue;
      const text = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (text && px(e) < 12) faults.push(name(e) + ' text ' + px(e) + ' px');
      if (e.matches('input, select, textarea') && px(e) < 16) {
        faults.push(name(e) + ' input text ' + px(e) + ' px');
      }
      if (e.matches('button, input, select, [role=switch]')) {
        const r = e.getBoundingClientRect();
        if (r.width < 44 || r.height < 44) faults.push(name(e) + ' ' + r.width + 'x' + r.height);
      }
    }
    return faults;"""


class Screens(PageCase):
    """Every state of the page at a desktop's and a phone's size."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = 'file://' + os.path.join(ARGS.dir, 'permatool.html')

    def states(self):
        """Walks the page through its states, yielding each one's name."""
        yield 'no file'
        self.open('sound.img', season())
        self.click('unused')
        yield 'sound'
        self.open('bad.img', logbook(bad=True))
        yield 'bad checksum'
        self.open('range.img', image(OUT_OF_RANGE))
        yield 'out of range'
        self.browser.pick(self.files.write('photo.png', bytes(1200)))
        yield 'refused file'
        self.browser.pick_into('compare-file', self.files.write('other.img', seed('flights')))
        yield 'compare'
        self.click('reset')
        yield 'dialog open'

    def test_fits_a_phone_and_a_desktop(self):
        for screen in (DESKTOP, PHONE):
            self.browser.window(*screen)
            self.browser.load(self.url)
            for state in self.states():
                with self.subTest(width=screen[0], state=state):
                    self.assertEqual(self.browser.js(LAYOUT_FAULTS), [])


class HostedPage(PageCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.host = Host(ARGS.dir)
        cls.url = cls.host.url + 'index.html'

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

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


def on_phone(case):
    """`case` again on a phone's screen."""
    return type(case.__name__ + 'OnPhone', (case,), {'screen': PHONE})


SelfContainedPageOnPhone = on_phone(SelfContainedPage)
NamesOnPhone = on_phone(Names)
QuestionsOnPhone = on_phone(Questions)
StatesOnPhone = on_phone(States)


def main():
    global ARGS
    ARGS, rest = parse_arguments(argparse.ArgumentParser())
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
