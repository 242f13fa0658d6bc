"""Headless Firefox ESR through its own WebDriver BiDi endpoint: a websocket, no driver."""
import base64
import json
import os
import subprocess
import time

import websocket

FIREFOX = '/usr/bin/firefox-esr'
PROGRAMS = (FIREFOX,)
# A quiet profile that saves downloads to one folder without asking.
PREFERENCES = {
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': True,
    'browser.download.always_ask_before_handling_new_types': False,
    'browser.download.start_downloads_in_tmp_dir': False,
    'browser.download.alwaysOpenPanel': False,
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.homepage_override.mstone': 'ignore',
    'datareporting.policy.dataSubmissionEnabled': False,
    'toolkit.telemetry.reportingpolicy.firstRun': False,
    'app.update.disabledForTesting': True,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
}
# Selenium's key codes are WebDriver's, which BiDi's key actions take as they are.
MODIFIERS = {'\ue008', '\ue009', '\ue00a', '\ue03d'}  # shift, control, alt, meta


class Engine:
    def __init__(self, profile, downloads, window):
        prefs = dict(PREFERENCES, **{'browser.download.dir': downloads})
        with open(os.path.join(profile, 'user.js'), 'w') as f:
            for name, value in prefs.items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        self.log = os.path.join(profile, 'firefox.log')
        with open(self.log, 'w') as log:
            self.process = subprocess.Popen(
                [FIREFOX, '--headless', '--no-remote', '--profile', profile,
                 '--remote-debugging-port', '0', '--width', str(window[0]),
                 '--height', str(window[1]), 'about:blank'],
                stdout=log, stderr=subprocess.STDOUT)
        try:
            self.socket = websocket.create_connection(self._endpoint(profile) + '/session',
                                                      suppress_origin=True)
            self.next_id = 0
            self.command('session.new', capabilities={})
            # The window Firefox starts with never gets the focus when headless, so no focus
            # event would fire in it; one the session opens does.
            first = self.command('browsingContext.getTree')['contexts'][0]['context']
            self.context = self.command('browsingContext.create', type='window')['context']
            self.command('browsingContext.close', context=first)
            self.size = window
            self.window(*window, False)
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def _endpoint(self, profile, seconds=60):
        """The port Firefox chose, from the file it writes into the profile once listening."""
        server = os.path.join(profile, 'WebDriverBiDiServer.json')
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            try:
                with open(server) as f:
                    where = json.load(f)
                return 'ws://%s:%d' % (where['ws_host'], where['ws_port'])
            except (OSError, ValueError, KeyError):
                time.sleep(0.05)  # not written yet, or not whole
        with open(self.log) as f:
            raise RuntimeError('firefox gave no BiDi endpoint:\n' + f.read())

    def close(self):
        try:
            self.command('browser.close')
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def command(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get('id') != self.next_id:
                continue  # an event: none is subscribed to
            if message.get('type') == 'error':
                raise RuntimeError('%s: %s: %s' % (method, message.get('error'),
                                                   message.get('message')))
            return message['result']

    def reopen(self):
        old = self.context
        self.context = self.command('browsingContext.create', type='tab')['context']
        self.command('browsingContext.close', context=old)
        self.window(*self.size, False)

    def idle(self, seconds):
        time.sleep(seconds)

    def navigate(self, url):
        self.command('browsingContext.navigate', context=self.context, url=url, wait='complete')

    def _evaluate(self, expression, wait):
        result = self.command('script.evaluate', expression=expression, awaitPromise=wait,
                              target={'context': self.context})
        if result['type'] == 'exception':
            raise RuntimeError(result['exceptionDetails'].get('text'))
        value = result['result']
        return value.get('value') if value['type'] == 'string' else None

    def evaluate(self, expression):
        return self._evaluate(expression, False)

    def evaluate_async(self, expression, seconds):
        return self._evaluate(
            'Promise.race([%s, new Promise((_, late) => setTimeout(() => late('
            "new Error('no result in %d s')), %d))])" % (expression, seconds, seconds * 1000),
            True)

    def element(self, selector):
        """A reference to the element, scrolled into view as WebDriver's click does."""
        result = self.command(
            'script.callFunction', target={'context': self.context}, awaitPromise=False,
            functionDeclaration='(s) => { const e = document.querySelector(s); '
                                "if (e) e.scrollIntoView({block: 'center'}); return e; }",
            arguments=[{'type': 'string', 'value': selector}])
        node = result.get('result', {})
        if node.get('type') != 'node':
            raise AssertionError('no element ' + selector)
        return {'sharedId': node['sharedId']}

    def choose_file(self, selector, path):
        self.command('input.setFiles', context=self.context, element=self.element(selector),
                     files=[path])

    def _actions(self, *sources):
        self.command('input.performActions', context=self.context, actions=list(sources))
        self.command('input.releaseActions', context=self.context)

    def click(self, selector):
        self._actions({'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                       'actions': [{'type': 'pointerMove', 'x': 0, 'y': 0, 'origin': {
                           'type': 'element', 'element': self.element(selector)}},
                                   {'type': 'pointerDown', 'button': 0},
                                   {'type': 'pointerUp', 'button': 0}]})

    def type(self, selector, keys):
        if selector is not None:
            self.command('script.callFunction', target={'context': self.context},
                         awaitPromise=False, arguments=[{'type': 'string', 'value': selector}],
                         functionDeclaration='(s) => { document.querySelector(s).focus(); }')
        actions, held = [], []
        for key in keys:
            actions.append({'type': 'keyDown', 'value': key})
            if key in MODIFIERS:
                held.append(key)
            else:
                actions.append({'type': 'keyUp', 'value': key})
        actions += [{'type': 'keyUp', 'value': key} for key in reversed(held)]
        self._actions({'type': 'key', 'id': 'keyboard', 'actions': actions})

    def window(self, width, height, phone):
        self.command('browsingContext.setViewport', context=self.context,
                     viewport={'width': width, 'height': height},
                     devicePixelRatio=2 if phone else 1)

    def screenshot(self):
        return base64.b64decode(self.command('browsingContext.captureScreenshot',
                                             context=self.context)['data'])

    def offline(self, off):
        try:
            self.command('emulation.setNetworkConditions', contexts=[self.context],
                         networkConditions={'type': 'offline'} if off else None)
        except RuntimeError:
            return False
        return True

    def download_finished(self, path):
        # Firefox writes NAME.part and puts NAME in its place when done.
        return (not path.endswith('.part') and os.path.exists(path) and
                not os.path.exists(path + '.part'))
