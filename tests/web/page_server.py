"""A small server of a test's own that serves the window's page from its
folder and plays, connection by connection, the messages the test plans,
recording what the page says back (Debian's python3-websockets)."""

import asyncio
import http
import json
import os
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

import browser as b

try:
    import websockets
except ImportError:
    print("python3-websockets is not installed", file=sys.stderr)
    sys.exit(b.SKIP)


class Server:
    """Each connection takes the next plan: the messages to send, then
    whether to keep the connection (recording what the page says) or close
    it. Without a plan, or with `refusing`, the connection is refused with
    403 before it opens."""

    def __init__(self, page_folder):
        self.page_folder = page_folder
        self.plans = []
        self.refusing = False
        self.connections = []  # (monotonic time, the session id asked for, or None)
        self.heard = []
        self.lock = threading.Lock()
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait(10)

    def _run(self, ready):
        loop = asyncio.new_event_loop()

        async def start():
            server = await websockets.serve(self._talk, "127.0.0.1", 0,
                                            process_request=self._request)
            self.port = server.sockets[0].getsockname()[1]
            ready.set()
            await asyncio.Future()

        loop.run_until_complete(start())

    async def _request(self, path, headers):
        target = urlsplit(path)
        if target.path == "/ws":
            with self.lock:
                asked = parse_qs(target.query).get("session", [None])[0]
                self.connections.append((time.monotonic(), asked))
                if self.refusing or not self.plans:
                    return http.HTTPStatus.FORBIDDEN, [], b""
            return None
        name = target.path.lstrip("/") or "index.html"
        if name not in ("index.html", "app.js", "app.css"):
            return http.HTTPStatus.NOT_FOUND, [], b""
        kind = {"html": "text/html", "js": "text/javascript", "css": "text/css"}
        with open(os.path.join(self.page_folder, name), "rb") as file:
            body = file.read()
        return http.HTTPStatus.OK, [("Content-Type", kind[name.rsplit(".", 1)[1]])], body

    async def _talk(self, socket):
        with self.lock:
            messages, keep = self.plans.pop(0)
        for message in messages:
            await socket.send(json.dumps(message))
        if not keep:
            return
        async for said in socket:
            with self.lock:
                self.heard.append(said)

    def plan(self, *messages, keep=False):
        with self.lock:
            self.plans.append((list(messages), keep))

    def count(self):
        with self.lock:
            return len(self.connections)

    def asked(self):
        with self.lock:
            return self.connections[-1][1]
