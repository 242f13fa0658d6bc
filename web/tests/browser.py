"""The page in a browser, for its tests and its benchmark: one seam over three engines, so
that each test is written once. Chromium through Debian's chromedriver, Firefox ESR through
its own WebDriver BiDi endpoint, WebKitGTK in this process under an Xvfb of its own; no
driver is downloaded. What an engine cannot do raises unittest.SkipTest naming the engine and
the case, so that a test skips by name instead of passing silently."""
import base64
import importlib
import json
import os
import shutil
import tempfile
import time
import unittest

ENGINES = ('chromium', 'firefox', 'webkit')
PACKAGES = {'chromium': 'chromium chromium-driver python3-selenium',
            'firefox': 'firefox-esr python3-websocket',
            'webkit': 'gir1.2-webkit2-4.1 python3-gi xvfb'}
# The window a test starts in, the size of a laptop's screen.
WINDOW = (1280, 800)
# What a script threw, with where, in words.
THROWN = "e instanceof Error ? e + '\\n' + e.stack : String(e)"


def missing(engine):
    """What of `engine` is not installed, in Debian's package names, or None."""
    try:
        module = importlib.import_module(engine + '_driver')
    except (ImportError, ValueError) as e:  # a Python module, a GObject typelib
        return '%s (Debian: %s)' % (e, PACKAGES[engine])
    lacking = [path for path in module.PROGRAMS if not os.access(path, os.X_OK)]
    return lacking and 'no %s (Debian: %s)' % (', '.join(lacking), PACKAGES[engine])


def parse_arguments(parser, *paths):
    """Parses a check's options in an engine: the built page, the seeds, the native permatool,
    the engine, and those `parser` already has; makes those and `paths` absolute. Returns the
    options and the rest, for unittest."""
    parser.add_argument('--dir', required=True, help='the built page')
    parser.add_argument('--seeds', required=True)
    parser.add_argument('--permatool', required=True, help='the native permatool')
    parser.add_argument('--engine', choices=ENGINES, default='chromium')
    args, rest = parser.parse_known_args()
    for name in ('dir', 'seeds', 'permatool') + paths:
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return args, rest


class Keys:
    """WebDriver's codes of the keys the tests press, as selenium names them."""
    TAB = '\ue004'
    ENTER = '\ue007'
    ESCAPE = '\ue00c'
    CONTROL = '\ue009'


class ScriptError(AssertionError):
    """A script run in the page threw."""


class Browser:
    """One browser of `engine` with a profile and a download folder of its own."""

    def __init__(self, engine='chromium'):
        if engine not in ENGINES:
            raise ValueError('no engine %r: one of %s' % (engine, ', '.join(ENGINES)))
        self.engine_name = engine
        self.profile = tempfile.mkdtemp(prefix='page-profile-')
        self.downloads = tempfile.mkdtemp(prefix='page-downloads-')
        try:
            module = importlib.import_module(engine + '_driver')
            self.engine = module.Engine(self.profile, self.downloads, WINDOW)
        except BaseException:
            self._remove_folders()
            raise

    def close(self):
        try:
            self.engine.close()
        finally:
            self._remove_folders()

    def _remove_folders(self):
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def cannot(self, what):
        """Skips the running test or subtest: this engine cannot do `what`."""
        raise unittest.SkipTest('%s cannot %s' % (self.engine_name, what))

    @property
    def driver(self):
        """Chromium's selenium driver, for what only Chromium can do (its DevTools calls)."""
        if self.engine_name != 'chromium':
            self.cannot('take DevTools calls')
        return self.engine.driver

    # ---- Scripts: the body of a function of `arguments`, its result as JSON ----------------

    @staticmethod
    def _result(text):
        if text is None:
            raise ScriptError('the script gave no result')
        outcome = json.loads(text)
        if 'error' in outcome:
            raise ScriptError(outcome['error'])
        return outcome.get('value')

    def js(self, script, *args):
        """Runs `script` with `args` as its `arguments`; returns its result, as JSON has it,
        once settled where it is a promise, as WebDriver does."""
        return self._result(self.engine.evaluate_async(
            'new Promise((done) => done((function () { %s }).apply(null, %s))).then('
            '(value) => JSON.stringify({value}), (e) => JSON.stringify({error: %s}))'
            % (script, json.dumps(list(args)), THROWN), 30))

    def js_async(self, script, *args, seconds=30):
        """Runs `script` with `args` and a last argument to call with its result; waits for
        that call."""
        return self._result(self.engine.evaluate_async(
            'new Promise((done, fail) => { try { (function () { %s }).apply(null, %s.concat('
            '[done])); } catch (e) { fail(e); } }).then((value) => JSON.stringify({value}), '
            '(e) => JSON.stringify({error: %s}))' % (script, json.dumps(list(args)), THROWN),
            seconds))

    def wait(self, condition, what, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            self.engine.idle(0.02)
        raise AssertionError('timed out waiting for ' + what)

    # ---- The page ---------------------------------------------------------------------------

    def visit(self, url):
        """Opens `url` without waiting for the page's module."""
        self.engine.navigate(url)

    def reopen(self):
        """Closes the page's tab and opens a new, empty one, at the first window size."""
        self.engine.reopen()

    def load(self, url):
        self.engine.navigate(url)
        self.wait(lambda: self.js('return document.body.dataset.ready') == 'yes',
                  'the module to load')

    def pick(self, path, picker='file'):
        """Opens `path` through the page's file picker."""
        self.js("document.body.dataset.ready = 'picking'")
        self.engine.choose_file('#' + picker, path)
        self.wait(lambda: self.js('return document.body.dataset.ready') == 'result',
                  'the page to read ' + path)

    def drop(self, name, data):
        """Drops a file of `data` named `name` on the page, as a drag from the desktop does;
        returns the milliseconds from the drop to the page's first result."""
        return self.js_async('''
            const [name, b64, done] = arguments;
            const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], name));
            document.body.dataset.ready = 'dropping';
            const start = performance.now();
            const seen = new MutationObserver(() => {
              if (document.body.dataset.ready === 'result') {
                seen.disconnect();
                done(performance.now() - start);
              }
            });
            seen.observe(document.body, {attributes: true});
            document.getElementById('drop').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        ''', name, base64.b64encode(data).decode())

    def click(self, selector):
        """Clicks the element `selector` finds, as a pilot's mouse or finger does where the
        engine lets a test do so."""
        self.engine.click(selector)

    def press(self, keys):
        """Types `keys` into whatever has the focus, as type does."""
        self.engine.type(None, keys)

    def type(self, selector, keys):
        """Focuses `selector` and types `keys` as a keyboard does; WebDriver's key codes in it
        (selenium.webdriver.common.keys.Keys) press that key, a modifier until the end."""
        self.engine.type(selector, keys)

    def window(self, width, height, phone=False):
        """Makes the page's viewport `width` x `height` CSS pixels; `phone` also gives it a
        phone's pixel ratio and touch screen where the engine can."""
        self.engine.window(width, height, phone)

    def restore_window(self):
        self.engine.window(*WINDOW, False)

    def screenshot(self, path):
        """Writes what the viewport shows to `path`, a PNG."""
        with open(path, 'wb') as f:
            f.write(self.engine.screenshot())

    def offline(self, off=True):
        """Switches the browser's network off, or back on."""
        if not self.engine.offline(off):
            self.cannot('switch its network off')

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def report(self):
        return self.js("return document.getElementById('report').value")

    def downloaded(self, name):
        """The bytes of the finished download `name`."""
        path = os.path.join(self.downloads, name)
        self.wait(lambda: self.engine.download_finished(path), 'the download of ' + name)
        with open(path, 'rb') as f:
            data = f.read()
        os.remove(path)
        return data

    def pick_into(self, picker, path):
        """Gives `path` to the page's file input `picker`, as pick does to the first."""
        self.pick(path, picker)

    def downloaded_only(self):
        """The name and bytes of the one finished download, whatever the browser named it."""
        def done():
            names = os.listdir(self.downloads)
            return (len(names) == 1 and
                    self.engine.download_finished(os.path.join(self.downloads, names[0])) and
                    names[0])
        name = self.wait(done, 'one download')
        return name, self.downloaded(name)
