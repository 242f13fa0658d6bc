"""Headless Chromium driving the page, for its tests and its benchmark."""
import base64
import os
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'


class Browser:
    """One headless Chromium with a profile and a download folder of its own."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix='page-profile-')
        self.downloads = tempfile.mkdtemp(prefix='page-downloads-')
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ('--headless=new', '--disable-gpu', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--no-first-run',
                    # A container's small /dev/shm must not crash the renderer.
                    '--disable-dev-shm-usage',
                    '--user-data-dir=' + self.profile):
            options.add_argument(arg)
        # Chromium's sandbox cannot start as root.
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(options=options, service=Service(CHROMEDRIVER))
        self.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, what, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError('timed out waiting for ' + what)

    def load(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js('return document.body.dataset.ready') == 'yes',
                  'the module to load')

    def pick(self, path):
        """Opens `path` through the page's file picker."""
        self.js("document.body.dataset.ready = 'picking'")
        self.driver.find_element('id', 'file').send_keys(path)
        self.wait(lambda: self.js('return document.body.dataset.ready') == 'result',
                  'the page to read ' + path)

    def drop(self, name, data):
        """Drops a file of `data` named `name` on the page, as a drag from the desktop does;
        returns the milliseconds from the drop to the page's first result."""
        return self.driver.execute_async_script('''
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

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def report(self):
        return self.js("return document.getElementById('report').value")

    def downloaded(self, name):
        """The bytes of the finished download `name`."""
        path = os.path.join(self.downloads, name)
        self.wait(lambda: os.path.exists(path) and not os.path.exists(path + '.crdownload'),
                  'the download of ' + name)
        with open(path, 'rb') as f:
            data = f.read()
        os.remove(path)
        return data

    def pick_into(self, picker, path):
        """Gives `path` to the page's file input `picker`, as pick does to the first."""
        self.js("document.body.dataset.ready = 'picking'")
        self.driver.find_element('id', picker).send_keys(path)
        self.wait(lambda: self.js('return document.body.dataset.ready') == 'result',
                  'the page to read ' + path)

    def downloaded_only(self):
        """The name and bytes of the one finished download, whatever the browser named it."""
        def done():
            names = os.listdir(self.downloads)
            return len(names) == 1 and not names[0].endswith('.crdownload') and names[0]
        name = self.wait(done, 'one download')
        return name, self.downloaded(name)

    def click(self, selector):
        """Clicks the element `selector` finds, as a pilot's mouse or finger does."""
        self.driver.find_element('css selector', selector).click()

    def press(self, keys):
        """Types `keys` into whatever has the focus."""
        self.driver.switch_to.active_element.send_keys(keys)

    def window(self, width, height, phone=False):
        """Makes the page's viewport `width` x `height` CSS pixels; `phone` also gives it a
        phone's pixel ratio and touch screen."""
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2 if phone else 1,
            'mobile': phone})

    def type(self, selector, keys):
        """Focuses `selector` and types `keys` as a keyboard does."""
        self.driver.find_element('css selector', selector).send_keys(keys)

    def restore_window(self):
        self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
