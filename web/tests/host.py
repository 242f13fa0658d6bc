"""The built page served on 127.0.0.1, as a web host serves it."""
import functools
import http.server
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {'.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.html': 'text/html', '.webmanifest': 'application/manifest+json',
                      '.png': 'image/png', '': 'application/octet-stream'}

    def log_message(self, *args):
        pass


class Host:
    """Serves `directory` on a port of its own (or `port`) until stopped."""

    def __init__(self, directory, port=0):
        handler = functools.partial(QuietHandler, directory=directory)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
        self.port = self.server.server_address[1]
        self.url = 'http://127.0.0.1:%d/' % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
