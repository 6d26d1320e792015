"""A fake GUI for the analyzer's GUI link, in the Python standard library only.

It listens on 127.0.0.1:3111 (the analyzer is the client), reads each connection's stream as texts ended
by a backquote, each text as pairs split at ";" and each pair as name and text split at the first "~",
and sends one command per write with a pause after it (the link has no framing: texts written together
are read as one).

Run as a program it is the GUI of scripts/run-simulation: it shows every text and sends start, stop,
prime and reset (2, 1, 4, 3) typed on standard input.
"""

import select
import socket
import sys
import threading
import time

PORT = 3111
TERMINATOR = "`"
COMMANDS = {"start": "2", "stop": "1", "prime": "4", "reset": "3"}


def pairs(text):
    """The (name, text) pairs of one text without its terminator."""
    result = []
    for pair in text.split(";"):
        name, _, value = pair.partition("~")
        result.append((name, value))
    return result


class Connection:
    """One connection from the analyzer; its texts are collected as they arrive."""

    def __init__(self, connection, accepted_at, on_text=None, reading=True):
        self.connection = connection
        self.accepted_at = accepted_at
        self._on_text = on_text
        self._lock = threading.Condition()
        self.texts = []  # (time.monotonic(), text without the terminator)
        self.closed_at = None
        # A GUI that has stopped reading leaves the analyzer's texts in the sockets.
        if reading:
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = self.connection.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            while TERMINATOR.encode() in pending:
                text, _, pending = pending.partition(TERMINATOR.encode())
                decoded = text.decode("utf-8", errors="replace")
                with self._lock:
                    self.texts.append((time.monotonic(), decoded))
                    self._lock.notify_all()
                if self._on_text:
                    self._on_text(decoded)
        with self._lock:
            self.closed_at = time.monotonic()
            self._lock.notify_all()

    def send(self, command, pause=0.3):
        """One command per write; the pause keeps the next one out of the same read."""
        sent_at = time.monotonic()
        self.connection.sendall(command.encode())
        time.sleep(pause)
        return sent_at

    def all_texts(self):
        with self._lock:
            return [text for _, text in self.texts]

    def wait_for(self, predicate, timeout, what="a text"):
        """Waits until predicate(list of (time, text)) gives a true value, and returns it."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                result = predicate(list(self.texts))
                if result:
                    return result
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError("timed out after %.0f s waiting for %s; texts: %r"
                                         % (timeout, what, [text for _, text in self.texts][-10:]))
                self._lock.wait(min(remaining, 0.5))

    def wait_for_text(self, text, timeout, after=0):
        """Waits for a text equal to text among those from index after on; returns (time, index)."""

        def found(texts):
            for index in range(after, len(texts)):
                if texts[index][1] == text:
                    return texts[index][0], index
            return None

        return self.wait_for(found, timeout, what=repr(text))

    def wait_closed(self, timeout):
        deadline = time.monotonic() + timeout
        with self._lock:
            while self.closed_at is None:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._lock.wait(min(remaining, 0.5))
            return self.closed_at

    def close(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.connection.close()


class FakeGui:
    """Listens before the analyzer starts; every connection it accepts is kept, in order."""

    def __init__(self, port=PORT, on_text=None, receive_buffer=None, reading=True):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if receive_buffer:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        self._on_text = on_text
        self._reading = reading
        self._lock = threading.Condition()
        self.connections = []
        self._closing = False
        self._acceptor = threading.Thread(target=self._accept, daemon=True)
        self._acceptor.start()

    def _accept(self):
        while not self._closing:
            if not select.select([self.listener], [], [], 0.2)[0]:
                continue
            try:
                connection, _ = self.listener.accept()
            except OSError:
                break
            with self._lock:
                self.connections.append(Connection(connection, time.monotonic(), self._on_text, self._reading))
                self._lock.notify_all()

    def connection(self, index=0, timeout=60):
        """The index-th connection, waiting for it."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self.connections) <= index:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError("no connection %d from the analyzer within %.0f s" % (index, timeout))
                self._lock.wait(min(remaining, 0.5))
            return self.connections[index]

    def close(self):
        self._closing = True
        self._acceptor.join(timeout=5)
        self.listener.close()
        with self._lock:
            for connection in self.connections:
                connection.close()


def main():
    def show(text):
        print("GUI  " + "  ".join("%s: %s" % (name, value.strip()) for name, value in pairs(text)), flush=True)

    gui = FakeGui(on_text=show)
    print("GUI  listening on 127.0.0.1:%d; type start, stop, prime or reset" % PORT, flush=True)
    try:
        for line in sys.stdin:
            word = line.strip().lower()
            if word not in COMMANDS:
                if word:
                    print("GUI  commands: start, stop, prime, reset", flush=True)
                continue
            with gui._lock:
                current = gui.connections[-1] if gui.connections else None
            if current is None or current.closed_at is not None:
                print("GUI  the analyzer is not connected (it connects about 10 s after each start)", flush=True)
                continue
            current.send(COMMANDS[word], pause=0)
            print("GUI  sent %s (%s)" % (COMMANDS[word], word), flush=True)
    except KeyboardInterrupt:
        pass
    finally:
        gui.close()


if __name__ == "__main__":
    main()
