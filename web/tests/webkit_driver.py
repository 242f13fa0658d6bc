"""WebKitGTK (Safari's engine) in this process, in a window on an Xvfb display of its own."""
import atexit
import json
import os
import subprocess
import time

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
gi.require_version('WebKit2', '4.1')

XVFB = '/usr/bin/Xvfb'
PROGRAMS = (XVFB,)

# Selenium's key codes (WebDriver's) as GDK names; the modifiers are held to the end.
KEYS = {'\ue003': 'BackSpace', '\ue004': 'Tab', '\ue006': 'Return', '\ue007': 'Return',
        '\ue00c': 'Escape', '\ue00d': 'space', '\ue00e': 'Page_Up', '\ue00f': 'Page_Down',
        '\ue010': 'End', '\ue011': 'Home', '\ue012': 'Left', '\ue013': 'Up',
        '\ue014': 'Right', '\ue015': 'Down', '\ue017': 'Delete'}
MODIFIERS = {'\ue008': 'SHIFT_MASK', '\ue009': 'CONTROL_MASK', '\ue00a': 'MOD1_MASK'}


def display():
    """The number of this process's Xvfb display, started on first use: GTK opens one
    display for the life of a process."""
    if 'PAGE_XVFB_DISPLAY' not in os.environ:
        read, write = os.pipe()
        server = subprocess.Popen([XVFB, '-displayfd', str(write), '-screen', '0',
                                   '1920x1200x24', '-nolisten', 'tcp', '-noreset'],
                                  pass_fds=[write], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as said:
            number = said.readline().strip()
        if not number:
            server.wait()
            raise RuntimeError('Xvfb did not start')
        atexit.register(lambda: (server.terminate(), server.wait()))
        os.environ['PAGE_XVFB_DISPLAY'] = number
    return ':' + os.environ['PAGE_XVFB_DISPLAY']


class Engine:
    def __init__(self, profile, downloads, window):
        os.environ['DISPLAY'] = display()
        os.environ['GDK_BACKEND'] = 'x11'
        from gi.repository import Gdk, GLib, Gtk, WebKit2
        self.Gdk, self.GLib, self.Gtk, self.WebKit2 = Gdk, GLib, Gtk, WebKit2
        # Kept in memory: WebKit's processes write a profile on disk after the view is gone.
        data = WebKit2.WebsiteDataManager.new_ephemeral()
        self.context = WebKit2.WebContext(website_data_manager=data)
        self.size = window
        self.downloads = downloads
        self.finished = set()
        self.chosen = None
        self._open_view()
        self.context.connect('download-started', self._download)

    def _open_view(self):
        WebKit2 = self.WebKit2
        self.view = WebKit2.WebView(web_context=self.context)
        settings = self.view.get_settings()
        settings.set_enable_write_console_messages_to_stdout(False)
        # Drawn by GTK into the X window, where a screenshot can read it.
        settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
        self.toplevel = self.Gtk.Window()
        self.toplevel.add(self.view)
        self.toplevel.set_default_size(*self.size)
        self.toplevel.show_all()
        self.loaded = False
        self.view.connect('load-changed', self._load_changed)
        self.view.connect('run-file-chooser', self._choose)
        self.view.connect('script-dialog', self._answer)
        self.pump(lambda: self.view.get_window() is not None, 'the window')

    def reopen(self):
        self.toplevel.destroy()
        self._open_view()

    def close(self):
        self.toplevel.destroy()
        self.idle(0)

    def pump(self, ready, what, seconds=20):
        """Runs GTK's loop until `ready()` holds."""
        loop = self.GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while loop.pending():
                loop.iteration(False)
            value = ready()
            if value:
                return value
            if time.monotonic() > end:
                raise AssertionError('webkit: timed out waiting for ' + what)
            loop.iteration(False)
            time.sleep(0.001)

    def idle(self, seconds):
        end = time.monotonic() + seconds
        self.pump(lambda: time.monotonic() >= end, 'nothing', seconds + 1)

    def _load_changed(self, view, event):
        if event == self.WebKit2.LoadEvent.FINISHED:
            self.loaded = True

    def navigate(self, url):
        self.loaded = False
        self.view.load_uri(url)
        self.pump(lambda: self.loaded, 'the page at ' + url)

    def _finish(self, start, finish, what, seconds=40):
        outcome = {}

        def done(view, result):
            try:
                outcome['value'] = finish(result)
            except Exception as e:  # GLib.Error: kept for the caller's thread of control
                outcome['error'] = e
        start(done)
        self.pump(lambda: outcome, what, seconds)
        if 'error' in outcome:
            raise RuntimeError('webkit: %s: %s' % (what, outcome['error']))
        return outcome['value']

    @staticmethod
    def _string(value):
        return None if value is None or not value.is_string() else value.to_string()

    def evaluate(self, expression):
        return self._string(self._finish(
            lambda done: self.view.evaluate_javascript(expression, -1, None, None, None, done),
            self.view.evaluate_javascript_finish, 'a script'))

    def evaluate_async(self, expression, seconds):
        return self._string(self._finish(
            lambda done: self.view.call_async_javascript_function(
                'return ' + expression, -1, None, None, None, None, done),
            self.view.call_async_javascript_function_finish, 'a script', seconds))

    def _centre(self, selector):
        """Where the element is in the view, scrolled into view as WebDriver's click does."""
        at = json.loads(self.evaluate(
            '(() => { const e = document.querySelector(%s); if (!e) return "null"; '
            "e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect(); "
            'return JSON.stringify([r.left + r.width / 2, r.top + r.height / 2]); })()'
            % json.dumps(selector)))
        if at is None:
            raise AssertionError('no element ' + selector)
        return round(at[0]), round(at[1])

    @staticmethod
    def _answer(view, dialog):
        # As WebDriver does: a page asking before it goes is left, any other dialog closed.
        kind = dialog.get_dialog_type()
        if kind == kind.BEFORE_UNLOAD_CONFIRM:
            dialog.confirm_set_confirmed(True)
        return True

    def _choose(self, view, request):
        if self.chosen is None:
            return False
        request.select_files([self.chosen])
        self.chosen = None
        return True

    def choose_file(self, selector, path):
        self.chosen = path
        self.click(selector)
        self.pump(lambda: self.chosen is None, 'the file chooser')

    def _send(self, kind, fill):
        """Hands GTK an input event as the X server would: WebKit takes it as the user's."""
        event = self.Gdk.Event.new(kind)
        event.set_device(self.seat_device(kind))
        fill(event)
        self.Gtk.main_do_event(event)

    def seat_device(self, kind):
        seat = self.Gdk.Display.get_default().get_default_seat()
        keys = (self.Gdk.EventType.KEY_PRESS, self.Gdk.EventType.KEY_RELEASE)
        return seat.get_keyboard() if kind in keys else seat.get_pointer()

    # WebKit hands input to the page in its own time, where WebDriver's click and keys return
    # once the page has had them: the page counts them, and a task after the last is done.
    def _expect(self, kind, count):
        self.evaluate('(() => { const left = {n: %d}; window.__pageInput = left; '
                      'const seen = () => { if (--left.n <= 0) { removeEventListener(%s, seen, '
                      'true); setTimeout(() => { left.done = true; }); } }; '
                      'addEventListener(%s, seen, true); })()'
                      % (count, json.dumps(kind), json.dumps(kind)))

    def _settle(self, what):
        self.pump(lambda: self.evaluate('String(window.__pageInput.done === true)') == 'true',
                  what)

    def click(self, selector):
        x, y = self._centre(selector)
        window = self.view.get_window()
        _, left, top = window.get_origin()

        def fill(event):
            button = event.button
            button.window, button.send_event, button.time = window, 1, 0
            button.x, button.y, button.x_root, button.y_root = x, y, left + x, top + y
            button.button = 1
        self._expect('pointerup', 1)
        for kind in (self.Gdk.EventType.BUTTON_PRESS, self.Gdk.EventType.BUTTON_RELEASE):
            self._send(kind, fill)
        self._settle('the click on ' + selector)

    def type(self, selector, keys):
        if selector is not None:
            self.evaluate('document.querySelector(%s).focus()' % json.dumps(selector))
        Gdk = self.Gdk
        window = self.view.get_window()
        keymap = Gdk.Keymap.get_for_display(Gdk.Display.get_default())
        held = Gdk.ModifierType(0)
        self._expect('keyup', sum(key not in MODIFIERS for key in keys))
        for key in keys:
            if key in MODIFIERS:
                held |= getattr(Gdk.ModifierType, MODIFIERS[key])
                continue
            name = KEYS.get(key)
            keyval = Gdk.keyval_from_name(name) if name else Gdk.unicode_to_keyval(ord(key))
            found, entries = keymap.get_entries_for_keyval(keyval)

            def fill(event):
                k = event.key
                k.window, k.send_event, k.time, k.state, k.keyval = window, 1, 0, held, keyval
                if found:
                    k.hardware_keycode, k.group = entries[0].keycode, entries[0].group
            for kind in (Gdk.EventType.KEY_PRESS, Gdk.EventType.KEY_RELEASE):
                self._send(kind, fill)
        self._settle('the keys typed into ' + (selector or 'the focus'))

    def window(self, width, height, phone):
        self.toplevel.resize(width, height)
        self.pump(lambda: json.loads(self.evaluate('JSON.stringify([innerWidth, innerHeight])'))
                  == [width, height], 'the window at %dx%d' % (width, height))

    def screenshot(self):
        window = self.view.get_window()
        picture = self.Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(),
                                                  window.get_height())
        return picture.save_to_bufferv('png', [], [])[1]

    def offline(self, off):
        return False

    def _download(self, context, download):
        def destination(download, name):
            download.set_destination(os.path.join(self.downloads, name))
            return True
        download.connect('decide-destination', destination)
        download.connect('finished', lambda d: self.finished.add(d.get_destination()))

    def download_finished(self, path):
        return path in self.finished or 'file://' + path in self.finished
