"""Sizes of both forms of the page, raw and gzipped, and how long a dropped file takes to
its first result in headless Chromium, against a floor measured in the same run: the same
drop on a page that only reads the file."""
import argparse
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests'))
from browser import Browser  # noqa: E402

FORMS = {'self-contained': ['permatool.html'],
         'hosted': ['index.html', 'permatool.js', 'permatool.wasm']}
DROPS = 21

# The floor: the page's own drop handling without the module, a read and one DOM change.
FLOOR = '''
const [b64, done] = arguments;
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], 'floor.img'));
const target = document.createElement('div');
const start = performance.now();
target.addEventListener('drop', async (e) => {
  const read = new Uint8Array(await e.dataTransfer.files[0].arrayBuffer());
  target.dataset.size = read.length;
  requestAnimationFrame(() => done(performance.now() - start));
});
target.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, cancelable: true}));
'''


def sizes(directory):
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


def drops(directory, seeds):
    import base64
    browser = Browser()
    try:
        browser.load('file://' + os.path.join(directory, 'permatool.html'))
        for name in ('flights', 'dump-flights-bad-checksum'):
            with open(os.path.join(seeds, name), 'rb') as f:
                data = f.read()
            page, floor = [], []
            for _ in range(DROPS):
                page.append(browser.drop(name, data))
                floor.append(browser.js_async(FLOOR, base64.b64encode(data).decode()))
            ratios = sorted(p / f for p, f in zip(page, floor))
            print('drop to first result, %s (%d bytes): median %.1f ms (min %.1f, max %.1f); '
                  'floor median %.1f ms; ratio median %.1f (min %.1f, max %.1f)' %
                  (name, len(data), statistics.median(page), min(page), max(page),
                   statistics.median(floor), statistics.median(ratios), ratios[0], ratios[-1]))
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--seeds', required=True)
    args = parser.parse_args()
    sizes(args.dir)
    drops(os.path.abspath(args.dir), os.path.abspath(args.seeds))


if __name__ == '__main__':
    main()
