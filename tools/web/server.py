#!/usr/bin/env python3
"""Serves build-web/ on 127.0.0.1 only. With --reports DIR it also takes the page's reports
(POST /_report/NAME/KIND, appended to DIR/NAME.KIND) and hands out the files of --files DIR
(GET /_files/NAME) for the browser checks of tools/web/test.sh."""
import argparse
import functools
import http.server
import os
import re
import sys

NAME = re.compile(r"^[A-Za-z0-9_.-]{1,64}$")


class Handler(http.server.SimpleHTTPRequestHandler):
    reports = None
    files = None
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def log_message(self, *args):  # quiet: the checks print their own lines
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        if self.path.startswith("/_files/"):
            name = self.path[len("/_files/"):]
            path = os.path.join(self.files or "", name)
            if not self.files or not NAME.match(name) or not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def do_POST(self):
        parts = self.path.split("/")
        if self.reports is None or len(parts) != 4 or parts[1] != "_report" or not NAME.match(parts[2]) \
                or not NAME.match(parts[3]):
            self.send_error(404)
            return
        length = min(int(self.headers.get("Content-Length", "0")), 64 << 20)
        body = self.rfile.read(length)
        with open(os.path.join(self.reports, parts[2] + "." + parts[3]), "ab") as f:
            f.write(body)
        self.send_response(204)
        self.end_headers()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--reports")
    ap.add_argument("--files")
    ap.add_argument("--port-file", help="write the port actually bound here (use with --port=0)")
    a = ap.parse_args()
    Handler.reports, Handler.files = a.reports, a.files
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), functools.partial(Handler, directory=a.root))
    if a.port_file:
        with open(a.port_file + ".tmp", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(a.port_file + ".tmp", a.port_file)
    print(f"Serving {a.root} at http://127.0.0.1:{server.server_address[1]}/", file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
