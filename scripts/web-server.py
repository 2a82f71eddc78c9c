#!/usr/bin/env python3
"""Serves the web pages (build/web/page) on 127.0.0.1 with Python's file server, every
answer under the pages' own Content-Security-Policy (the one their meta elements state)
and with nosniff, as a strict host would serve them. Prints the port it listens on.

Usage: web-server.py DIRECTORY [PORT]   (PORT 0 takes an unused one)
"""
import functools
import http.server
import sys

# The policy of the program pages: scripts and WebAssembly only from the pages' own folder,
# no eval, no inline script or style; the preview's image from a blob: URL.
POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self' blob:; connect-src 'self'; base-uri 'none'; form-action 'none'")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def end_headers(self):
        self.send_header('Content-Security-Policy', POLICY + "; frame-ancestors 'none'")
        self.send_header('X-Content-Type-Options', 'nosniff')
        super().end_headers()


def main():
    if not 2 <= len(sys.argv) <= 3:
        sys.exit('usage: web-server.py DIRECTORY [PORT]')
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8640
    handler = functools.partial(Handler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'port {server.server_address[1]}', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
