"""Headless Chromium through Debian's chromedriver (selenium)."""
import os
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
PROGRAMS = (CHROMIUM, CHROMEDRIVER)


class Engine:
    def __init__(self, profile, downloads, window):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ('--headless=new', '--disable-gpu', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--no-first-run',
                    # A container's small /dev/shm must not crash the renderer.
                    '--disable-dev-shm-usage',
                    '--window-size=%d,%d' % window,
                    '--user-data-dir=' + profile):
            options.add_argument(arg)
        # Chromium's sandbox cannot start as root.
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        self.driver = webdriver.Chrome(options=options, service=Service(CHROMEDRIVER))
        self.downloads = downloads
        self._save_downloads()

    def _save_downloads(self):
        self.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})

    def reopen(self):
        old = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        new = self.driver.current_window_handle
        self.driver.switch_to.window(old)
        self.driver.close()
        self.driver.switch_to.window(new)
        self._save_downloads()

    def close(self):
        self.driver.quit()

    def idle(self, seconds):
        time.sleep(seconds)

    def navigate(self, url):
        self.driver.get(url)

    def evaluate(self, expression):
        return self.driver.execute_script('return ' + expression)

    def evaluate_async(self, expression, seconds):
        self.driver.set_script_timeout(seconds)
        return self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1]; (%s).then(done);' % expression)

    def element(self, selector):
        return self.driver.find_element('css selector', selector)

    def choose_file(self, selector, path):
        self.element(selector).send_keys(path)

    def click(self, selector):
        self.element(selector).click()

    def type(self, selector, keys):
        target = self.driver.switch_to.active_element if selector is None else \
            self.element(selector)
        target.send_keys(keys)

    def window(self, width, height, phone):
        if phone:
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                        {'width': width, 'height': height,
                                         'deviceScaleFactor': 2, 'mobile': True})
            self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                        {'enabled': True, 'maxTouchPoints': 5})
        else:
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                        {'width': width, 'height': height,
                                         'deviceScaleFactor': 1, 'mobile': False})
            self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                        {'enabled': False})

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def offline(self, off):
        self.driver.execute_cdp_cmd('Network.enable', {})
        self.driver.execute_cdp_cmd('Network.emulateNetworkConditions',
                                    {'offline': off, 'latency': 0, 'downloadThroughput': -1,
                                     'uploadThroughput': -1})
        return True

    def download_finished(self, path):
        # Chromium writes NAME.crdownload and renames it NAME when done.
        return (not path.endswith('.crdownload') and os.path.exists(path) and
                not os.path.exists(path + '.crdownload'))
