"""The states a pilot sees the page in, each reached through the page's file input and
buttons from a fresh load, and the two screen sizes it is held to."""
import base64
import os

IMAGE_SIZE = 909
RECORD_BASE, RECORD_SIZE = 8, 18
# Settings bytes in the image: table, sink, window, record, filter.
FACTORY_SETTINGS = (20, 250, 1, 0, 8)
# Each stored outside its range: the instrument reads 39, 50, 1, 49 and 16 instead.
OUT_OF_RANGE_SETTINGS = (45, 30, 0, 60, 20)

# name, CSS width and height, a phone's screen
SIZES = [('desktop', 1280, 800, False), ('phone', 360, 640, True)]


def flights():
    """A dozen flights over two seasons: year, month, day, hours, minutes, seconds of the
    flight, launch hour and minute, launch, maximum and landing altitude in m, best climb
    and sink in cm/s."""
    days = [(25, 4, 12), (25, 5, 3), (25, 5, 18), (25, 6, 7), (25, 7, 21), (25, 8, 2),
            (26, 3, 29), (26, 4, 19), (26, 5, 10), (26, 6, 14), (26, 7, 5), (26, 8, 30)]
    for n, day in enumerate(days):
        yield day + (n % 3, 7 * n % 60, 11 * n % 60, 10 + n % 6, 5 * n % 60,
                     1180 + 40 * n, 1900 + 137 * n, 560 + 15 * n, 180 + 23 * n, 210 + 9 * n)


def image(settings=FACTORY_SETTINGS, bad_checksum=False):
    data = bytearray(IMAGE_SIZE)
    data[:len(settings)] = bytes(settings)
    # An unused record as a reset leaves it: the first of January of year 0.
    for i in range(50):
        data[RECORD_BASE + RECORD_SIZE * i + 1:RECORD_BASE + RECORD_SIZE * i + 3] = b'\1\1'
    for i, f in enumerate(flights()):
        at = RECORD_BASE + RECORD_SIZE * i
        data[at:at + 8] = bytes(f[:8])
        for k, word in enumerate(f[8:]):
            data[at + 8 + 2 * k:at + 10 + 2 * k] = word.to_bytes(2, 'little')
    data[-1] = (sum(data[:-1]) + (1 if bad_checksum else 0)) % 256
    return bytes(data)


def use_size(browser, size):
    _, width, height, phone = size
    browser.window(width, height, phone)


class States:
    """Brings the page at `url` in `browser` into each state; files it opens go to `folder`."""

    def __init__(self, browser, url, folder):
        self.browser = browser
        self.url = url
        self.folder = folder

    def file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def open(self, name, data):
        self.browser.pick(self.file(name, data))

    def click(self, element_id):
        self.browser.click('#' + element_id)

    def no_file(self):
        pass

    def sound(self):
        self.open('flight.img', image())

    def bad_checksum(self):
        self.open('flight.img', image(bad_checksum=True))

    def out_of_range(self):
        self.open('flight.img', image(OUT_OF_RANGE_SETTINGS))

    def refused_file(self):
        self.sound()
        self.open('photo.jpg', b'\xff\xd8\xff\xe0' + bytes(2000))

    def dialog_open(self):
        self.sound()
        self.click('reset')

    def compare(self):
        self.sound()
        # The second file goes into the page's other file input, beside the open one.
        second = self.browser.js(
            "return [...document.querySelectorAll('input[type=file]')]"
            ".filter((i) => i.id !== 'file').map((i) => i.id)")
        if not second:
            return 'the page has no input to compare a second file with'
        self.browser.js("document.body.dataset.ready = 'picking'")
        self.browser.driver.find_element('id', second[0]).send_keys(
            self.file('other.img', image(bad_checksum=True)))
        self.browser.wait(lambda: self.browser.js('return document.body.dataset.ready')
                          == 'result', 'the page to compare the second file')
        return None

    ALL = ['no_file', 'sound', 'bad_checksum', 'out_of_range', 'refused_file', 'dialog_open',
           'compare']

    def reach(self, state):
        """Loads the page anew and brings it into `state`; says why when the page has no
        such state yet."""
        self.browser.load(self.url)
        return getattr(self, state)()


def screenshot(driver, path):
    """The whole page, past the bottom of the screen too, as a PNG at `path`."""
    width, height = driver.execute_script(
        'const e = document.documentElement; return [e.scrollWidth, e.scrollHeight]')
    shot = driver.execute_cdp_cmd('Page.captureScreenshot', {
        'format': 'png', 'captureBeyondViewport': True,
        'clip': {'x': 0, 'y': 0, 'width': width, 'height': height, 'scale': 1}})
    with open(path, 'wb') as f:
        f.write(base64.b64decode(shot['data']))
