"""A small DevTools-protocol client for the browser checks: Chromium started with
--remote-debugging-pipe reads commands from its descriptor 3 and writes answers and events to
its descriptor 4, each message JSON ended by a NUL byte. No network port is opened for it.
Through it the checks do what a player's hands do: touches, keys, the history's back."""
import json
import os
import select
import signal
import subprocess
import time


class DevtoolsError(RuntimeError):
    pass


class Browser:
    def __init__(self, args, env=None):
        # Our write end becomes the browser's descriptor 3, its answers come back on 4.
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()

        def wire():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)

        self.proc = subprocess.Popen(args + ["--remote-debugging-pipe"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=wire,
                                     pass_fds=(3, 4), env=env)
        os.close(to_r)
        os.close(from_w)
        self._out, self._in = to_w, from_r
        self._buf = b""
        self._next = 0
        self.events = []
        self.session = None

    def close(self):
        for fd in (self._out, self._in):
            try:
                os.close(fd)
            except OSError:
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def _read(self, timeout):
        """One message, or None when nothing came within the timeout."""
        end = time.monotonic() + timeout
        while b"\0" not in self._buf:
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._in], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._in, 1 << 20)
            if not chunk:
                raise DevtoolsError("the browser closed its end of the pipe")
            self._buf += chunk
        msg, self._buf = self._buf.split(b"\0", 1)
        return json.loads(msg)

    def send(self, method, params=None, timeout=30, session=True):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self._out, json.dumps(msg).encode() + b"\0")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            m = self._read(end - time.monotonic())
            if m is None:
                break
            if m.get("id") == self._next:
                if "error" in m:
                    raise DevtoolsError(f"{method}: {m['error'].get('message')}")
                return m.get("result", {})
            if "method" in m:
                self.events.append(m)
        raise DevtoolsError(f"{method}: no answer within {timeout} s")

    def pump(self, seconds):
        """Collects events for a while (also a plain wait)."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            m = self._read(left)
            if m is not None and "method" in m:
                self.events.append(m)

    def attach_page(self):
        """Attaches to the browser's first page; later commands go to it."""
        for _ in range(100):
            targets = self.send("Target.getTargets", session=False)["targetInfos"]
            pages = [t for t in targets if t["type"] == "page"]
            if pages:
                break
            time.sleep(0.1)
        else:
            raise DevtoolsError("the browser shows no page")
        self.session = self.send("Target.attachToTarget", {"targetId": pages[0]["targetId"], "flatten": True},
                                 session=False)["sessionId"]

    def evaluate(self, expression, timeout=30):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                      timeout=timeout)
        if "exceptionDetails" in r:
            raise DevtoolsError(f"{expression[:60]}: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout, step=0.2):
        """Polls a page expression until it is truthy; returns its last value."""
        end = time.monotonic() + timeout
        value = None
        while time.monotonic() < end:
            value = self.evaluate(expression)
            if value:
                return value
            self.pump(step)
        return value

    # ---- a player's hands ----------------------------------------------------------------
    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def tap(self, x, y, hold=0.08):
        self.touch("touchStart", [(x, y)])
        self.pump(hold)
        self.touch("touchEnd", [])

    def key(self, key, code, keycode, down_for=0.1, modifiers=0):
        base = {"key": key, "code": code, "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode,
                "modifiers": modifiers}
        self.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", **base})
        self.pump(down_for)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", **base})

    def screenshot(self):
        import base64
        return base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])
