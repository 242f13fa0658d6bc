"""Opens each page file given from disk in headless Chromium: it must come up ready and show
the version. Usage: page_opens.py PAGE... VERSION"""
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'web' / 'tests'))
from browser import Browser  # noqa: E402

*pages, version = sys.argv[1:]
browser = Browser()
try:
    for page in pages:
        browser.load(pathlib.Path(os.path.abspath(page)).as_uri())
        shown = browser.text('version')
        if not shown.startswith('permatool ' + version):
            sys.exit(f'{page}: the page shows the version {shown!r}')
        print(f'{os.path.basename(page)}: ready, {shown}')
finally:
    browser.close()
