"""Renders the pictures kept in the tree, in headless Chromium: the hosted page's icons from
their drawing, and the README's picture of the real page on a phone with a logbook open."""
import argparse
import base64
import os
import shutil
import tempfile

from browser import Browser
from states import SIZES, States, use_size

ICON_SIZES = (192, 512)


def capture(driver, path, width, height):
    """The screen's `width` by `height` CSS pixels from the top left of what it shows, a
    pixel of the PNG for each: a small file."""
    x, y, ratio = driver.execute_script(
        'return [window.scrollX, window.scrollY, window.devicePixelRatio]')
    shot = driver.execute_cdp_cmd('Page.captureScreenshot', {
        'format': 'png', 'clip': {'x': x, 'y': y, 'width': width, 'height': height,
                                  'scale': 1 / ratio}})
    with open(path, 'wb') as f:
        f.write(base64.b64decode(shot['data']))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True, help='the built page')
    parser.add_argument('--icon', required=True, help='the icon\'s drawing (SVG)')
    parser.add_argument('--icons', required=True, help='where icon-N.png go')
    parser.add_argument('--picture', required=True, help='the README\'s picture (PNG)')
    args = parser.parse_args()
    browser = Browser()
    folder = tempfile.mkdtemp(prefix='page-pictures-')
    try:
        driver = browser.driver
        for size in ICON_SIZES:
            use_size(browser, ('icon', size, size, False))
            browser.visit('file://' + os.path.abspath(args.icon))
            capture(driver, os.path.join(args.icons, 'icon-%d.png' % size), size, size)
        phone = dict((s[0], s) for s in SIZES)['phone']
        use_size(browser, phone)
        States(browser, 'file://' + os.path.join(os.path.abspath(args.dir), 'permatool.html'),
               folder).reach('sound')
        # From the verdict down: what the page says about the file.
        browser.js("document.querySelector('h2').scrollIntoView()")
        capture(driver, args.picture, phone[1], phone[2])
    finally:
        browser.close()
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
