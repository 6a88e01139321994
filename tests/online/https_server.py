#!/usr/bin/env python3
"""Local HTTPS server for the online tests. Listens on 127.0.0.1 on an
ephemeral port, prints "PORT PID" on its first line, and serves fixed replies
chosen by the request path and the zoom parameter of static-map requests.
Arguments: certificate, key, and optionally a JPEG file served for the API key
IMAGEKEY."""
import gzip
import http.server
import ssl
import sys
import threading
import time
import urllib.parse

# A real image when one is given (third argument), so that replies decode.
JPEG = bytes([0xFF, 0xD8, 0xFF, 0xE0]) + b"\x00\x10JFIF\x00" + b"\x00" * 64 + bytes([0xFF, 0xD9])
KEYS = ("TESTKEY", "A&B+C D=E/%")
bomb = {}
VERSIONS = b"Other,2.0\r\nPlotbook-Flat-Extra,3.0\r\nPlotbook-Flat, 1.6 ,\r\n"
# A real picture, served for the key IMAGEKEY when a file is given as the
# third argument.
IMAGE = open(sys.argv[3], "rb").read() if len(sys.argv) > 3 else b""
counts = {"requests": 0}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="application/octet-stream", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def endless(self, ctype, first):
        """A reply without a length that never ends (until the client leaves)."""
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"\x00" * 65536
        try:
            self.wfile.write(first)
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def drip(self, first):
        """Announces a large reply and sends one byte every 0.3 s: above the
        low-speed floor of 1 byte/s, so only an overall limit ends it."""
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(first)
            self.wfile.flush()
            for _ in range(400):
                time.sleep(0.3)
                self.wfile.write(b"\x00")
                self.wfile.flush()
        except OSError:
            pass

    def gzip_bomb(self):
        return self.reply(200, bomb["body"], "image/jpeg", {"Content-Encoding": "gzip"})

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/count":
            with lock:
                n = counts["requests"]
            return self.reply(200, str(n).encode(), "text/plain")
        with lock:
            counts["requests"] += 1
        if url.path.endswith("/endless/soft/versions.txt") or url.path == "/endless.txt":
            return self.endless("text/plain", b"Plotbook-Flat,1.6\n")
        if url.path == "/soft/versions.txt":
            return self.reply(200, VERSIONS, "text/plain")
        if url.path == "/redirect/soft/versions.txt":
            return self.reply(302, b"", "text/html", {"Location": "/soft/versions.txt"})
        if url.path == "/long-version/soft/versions.txt":
            return self.reply(200, b"Plotbook-Flat," + b"1." * (4 << 20) + b"1\n", "text/plain")
        if url.path == "/version-line/soft/versions.txt":
            return self.reply(200, b"Plotbook-Flat," + b"9" * 65 + b"\n", "text/plain")
        if url.path == "/version-nul/soft/versions.txt":
            return self.reply(200, b"Plotbook-Flat,1.6\x001.7.0\n", "text/plain")
        if url.path == "/version-escape/soft/versions.txt":
            return self.reply(200, b"Plotbook-Flat,1.6\x1b[2J\n", "text/plain")
        if url.path == "/version-64/soft/versions.txt":
            return self.reply(200, b"Plotbook-Flat," + b"9" * 64 + b"\n", "text/plain")
        if url.path == "/latin1.txt":
            return self.reply(200, "Caf\u00e9,1.0\n".encode("latin-1"), "text/plain")
        if url.path == "/echo-accept":
            return self.reply(200, self.headers.get_all("Accept", ["<none>"])[0].encode(), "text/plain")
        if url.path != "/staticmap/v5/map":
            return self.reply(404, b"<html><body>Not here</body></html>", "text/html")
        query = urllib.parse.parse_qs(url.query)
        if query.get("key", [""])[0] == "IMAGEKEY" and IMAGE:
            return self.reply(200, IMAGE, "image/jpeg")
        if query.get("key", [""])[0] not in KEYS:
            return self.reply(403, b'{"error":"bad key"}', "application/json")
        zoom = query.get("zoom", ["0"])[0]
        if zoom == "1":
            return self.reply(200, JPEG, "image/jpeg")
        if zoom == "2":
            return self.reply(400, b'{"info":{"messages":["Illegal zoom"]}}', "application/json")
        if zoom == "3":
            return self.reply(200, b"ok", "text/plain")
        if zoom == "4":
            return self.reply(404, b"<html><body>No such map</body></html>", "text/html")
        if zoom == "5":
            return self.reply(200, gzip.compress(JPEG), "image/jpeg", {"Content-Encoding": "gzip"})
        if zoom == "6":
            return self.reply(302, b"", "text/html", {"Location": self.path.replace("zoom=6", "zoom=1")})
        if zoom == "7":
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", str(len(JPEG)))
            self.end_headers()
            self.wfile.write(JPEG[:2])
            self.wfile.flush()
            time.sleep(30)
            return
        if zoom == "8":
            return self.endless("image/jpeg", JPEG[:2])
        if zoom == "9":
            return self.gzip_bomb()
        if zoom == "10":
            return self.drip(JPEG[:2])
        if zoom == "11":
            return self.reply(200, bytes([0xFF, 0xD8]) + b"garbage!" * 9 + b"garbag", "image/jpeg")
        if zoom == "12":
            return self.reply(200, JPEG[:20], "image/jpeg")
        if zoom == "13":
            time.sleep(1.0)   # two clients asking at once overlap
            return self.reply(200, JPEG, "image/jpeg")
        if zoom == "14":
            key = query["key"][0]
            return self.reply(400, ('{"error":"The key ' + key + ' is not valid"}').encode(), "application/json")
        if zoom == "15":
            return self.reply(200, b"\x00\x00Service failure: quota", "text/plain")
        if zoom == "16":
            # A small image whose frame header claims 60000 x 60000 pixels.
            at = JPEG.find(b"\xFF\xC0")
            big = JPEG[:at + 5] + (60000).to_bytes(2, "big") * 2 + JPEG[at + 9:]
            return self.reply(200, big, "image/jpeg")
        return self.reply(200, JPEG, "image/jpeg")


def main():
    global JPEG
    cert, key = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        with open(sys.argv[3], "rb") as f:
            JPEG = f.read()
    # 32 MiB of image start and zeros in about 32 KiB.
    bomb["body"] = gzip.compress(JPEG[:2] + bytes(32 << 20), 9)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    import os
    print(f"{server.server_address[1]} {os.getpid()}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
