"""Sizes of both forms of the page, raw and gzipped; in headless Chromium, how long the page
takes to be ready with the CPU slowed as on a phone, against a blank page loaded in the
same browser, and how long a dropped file takes to its first result, against a floor
measured in the same run: the same drop on a page that only reads the file."""
import argparse
import base64
import gzip
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests'))
from browser import Browser  # noqa: E402

FORMS = {'self-contained': ['permatool.html'],
         'hosted': ['index.html', 'permatool.js', 'permatool.wasm', 'sw.js',
                    'manifest.webmanifest']}
DROPS = 21
LOADS = 15
# A mid-range phone against the machine the bench runs on.
CPU_SLOWDOWN = 4

# Notes when the page says it is ready, in ms from the start of its navigation.
WATCH_READY = '''
new MutationObserver((_, seen) => {
  if (document.body && document.body.dataset.ready === 'yes') {
    window.readyMs = performance.now();
    seen.disconnect();
  }
}).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-ready']});
'''
BLANK = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>blank</title></head>' \
    '<body></body></html>'

# The floor: the page's own drop handling without the module, a read and one DOM change, seen
# as the page's result is seen (a frame's wait would add up to a frame's time at random).
FLOOR = '''
const [b64, done] = arguments;
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], 'floor.img'));
const target = document.createElement('div');
const start = performance.now();
const seen = new MutationObserver(() => {
  seen.disconnect();
  done(performance.now() - start);
});
seen.observe(target, {attributes: true});
target.addEventListener('drop', async (e) => {
  const read = new Uint8Array(await e.dataTransfer.files[0].arrayBuffer());
  target.dataset.size = read.length;
});
target.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, cancelable: true}));
'''


def sizes(directory):
    """Prints each form's files and total, raw and gzipped; returns the totals gzipped."""
    totals = {}
    for form, names in FORMS.items():
        raw = packed = 0
        for name in names:
            with open(os.path.join(directory, name), 'rb') as f:
                data = f.read()
            z = len(gzip.compress(data, 9, mtime=0))
            raw += len(data)
            packed += z
            print('%-15s %-15s %8d bytes  %7d gzipped' % (form, name, len(data), z))
        print('%-15s %-15s %8d bytes  %7d gzipped (%.1f KiB)' %
              (form, 'total', raw, packed, packed / 1024))
        totals[form] = packed
    return totals


def ratios_row(what, page, floor):
    ratios = sorted(p / f for p, f in zip(page, floor))
    print('%s: median %.1f ms (min %.1f, max %.1f); floor median %.1f ms; '
          'ratio median %.2f (min %.2f, max %.2f)' %
          (what, statistics.median(page), min(page), max(page), statistics.median(floor),
           statistics.median(ratios), ratios[0], ratios[-1]))


def ready(browser, page_url):
    """The page opened from disk until it says it is ready, against a blank page until its
    load event, in turn, the CPU slowed CPU_SLOWDOWN times."""
    driver = browser.driver
    folder = tempfile.mkdtemp(prefix='page-bench-')
    try:
        blank = os.path.join(folder, 'blank.html')
        with open(blank, 'w') as f:
            f.write(BLANK)
        watch = driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                       {'source': WATCH_READY})
        driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': CPU_SLOWDOWN})
        page, floor = [], []
        for _ in range(LOADS):
            driver.get(page_url)
            page.append(browser.wait(lambda: browser.js('return window.readyMs'),
                                     'the page to be ready'))
            driver.get('file://' + blank)
            floor.append(browser.js(
                "return performance.getEntriesByType('navigation')[0].loadEventEnd"))
        ratios_row('ready, CPU %dx slower, against a blank page' % CPU_SLOWDOWN, page, floor)
    finally:
        driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': 1})
        driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', watch)
        shutil.rmtree(folder)


def drops(browser, page_url, seeds):
    browser.load(page_url)
    for name in ('flights', 'dump-flights-bad-checksum'):
        with open(os.path.join(seeds, name), 'rb') as f:
            data = f.read()
        page, floor = [], []
        for _ in range(DROPS):
            page.append(browser.drop(name, data))
            floor.append(browser.js_async(FLOOR, base64.b64encode(data).decode()))
        ratios_row('drop to first result, %s (%d bytes)' % (name, len(data)), page, floor)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--seeds')
    parser.add_argument('--size-limit-kib', type=float,
                        help='only the sizes: fail if the one-file page is past this, gzipped')
    args = parser.parse_args()
    packed = sizes(args.dir)['self-contained']
    if args.size_limit_kib is not None:
        limit = args.size_limit_kib * 1024
        print('the one-file page, gzipped: %d bytes of at most %d' % (packed, limit))
        sys.exit(0 if packed <= limit else 1)
    page_url = 'file://' + os.path.join(os.path.abspath(args.dir), 'permatool.html')
    browser = Browser()
    try:
        ready(browser, page_url)
        drops(browser, page_url, os.path.abspath(args.seeds))
    finally:
        browser.close()


if __name__ == '__main__':
    main()
