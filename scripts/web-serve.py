#!/usr/bin/env python3
"""A plain static server for the browser build, as any static host would serve it: the right MIME
types (application/wasm matters: browsers compile it while it downloads), no special headers, and
no caching by the browser beyond the service worker's own store."""
import argparse
import functools
import http.server
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".html": "text/html; charset=utf-8",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--quiet", action="store_true")
    options = parser.parse_args()
    server = http.server.ThreadingHTTPServer(
        (options.bind, options.port), functools.partial(Handler, directory=options.folder))
    server.verbose = not options.quiet
    # The port actually bound (0 picks a free one), for the test that starts it.
    print(f"serving {options.folder} on http://{options.bind}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
