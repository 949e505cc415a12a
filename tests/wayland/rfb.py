#!/usr/bin/env python3
"""A small VNC (RFB 3.8) client that only sends input: pointer moves and
clicks, and keys, as a person at the desktop would. Enough to drive wayvnc
without a password (security type None); it never asks for the screen.

    rfb.py HOST PORT COMMAND ARG...  runs one command, then ends
    rfb.py HOST PORT                 reads commands from standard input, one
                                     a line, and answers each with "ok" once
                                     sent

Commands:
    move X Y            the pointer to X,Y of the screen
    click X Y [BUTTON]  press and release BUTTON (1 left, 2 middle, 3 right)
    key COMBO...        each in turn, e.g. Escape, Return, e, alt+y, ctrl+Return
    type TEXT           the characters of TEXT, one key each (no shift needed)
The commands of one run share one connection, so the desktop sees one
keyboard and one pointer throughout.
"""
import socket
import struct
import sys
import time

# X keysyms for the keys that are not characters.
KEYSYMS = {
    "BackSpace": 0xFF08, "Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "Delete": 0xFFFF,
    "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "End": 0xFF57,
    "space": 0x20, "shift": 0xFFE1, "ctrl": 0xFFE3, "alt": 0xFFE9, "super": 0xFFEB,
}
# What a key is held for, and the pause between keys: a real press, well
# below any repeat delay, and time for the client to take it in.
HOLD_S = 0.02
GAP_S = 0.03


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and 0x20 <= ord(name) <= 0x7E:
        return ord(name)
    raise ValueError("unknown key: " + name)


class Rfb:
    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=15)
        self.x = self.y = 0
        version = self._read(12)
        if not version.startswith(b"RFB 003."):
            raise IOError("not an RFB server: %r" % version)
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        if count == 0:
            length = struct.unpack(">I", self._read(4))[0]
            raise IOError("refused: " + self._read(length).decode(errors="replace"))
        if 1 not in self._read(count):
            raise IOError("the server wants a password (no security type None)")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise IOError("security handshake failed")
        self.sock.sendall(b"\x01")  # ClientInit: share the desktop
        self.width, self.height = struct.unpack(">HH", self._read(4))
        self._read(16)  # pixel format
        self._read(struct.unpack(">I", self._read(4))[0])  # desktop name

    def _read(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise IOError("the server closed the connection")
            data += chunk
        return data

    def pointer(self, x, y, buttons=0):
        self.x, self.y = x, y
        self.sock.sendall(struct.pack(">BBHH", 5, buttons, x, y))

    def key_event(self, sym, down):
        self.sock.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, sym))

    def combo(self, text):
        syms = [keysym(part) for part in (text.split("+") if len(text) > 1 else [text])]
        for sym in syms:
            self.key_event(sym, True)
        time.sleep(HOLD_S)
        for sym in reversed(syms):
            self.key_event(sym, False)
        time.sleep(GAP_S)

    def run(self, words):
        command, args = words[0], words[1:]
        if command == "move":
            self.pointer(int(args[0]), int(args[1]))
        elif command == "click":
            x, y = int(args[0]), int(args[1])
            mask = 1 << (int(args[2]) - 1 if len(args) > 2 else 0)
            # Moved there first, so the desktop knows where the press lands.
            self.pointer(x, y)
            time.sleep(GAP_S)
            self.pointer(x, y, mask)
            time.sleep(HOLD_S)
            self.pointer(x, y)
        elif command == "key":
            for combo in args:
                self.combo(combo)
        elif command == "type":
            for char in " ".join(args):
                self.combo(char)
        else:
            raise ValueError("unknown command: " + command)
        time.sleep(GAP_S)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    rfb = Rfb(argv[1], int(argv[2]))
    if len(argv) > 3:
        rfb.run(argv[3:])
        return 0
    for line in sys.stdin:
        words = line.split()
        if words:
            try:
                rfb.run(words)
                print("ok", flush=True)
            except (ValueError, IndexError) as error:
                print("error: %s" % error, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
