#!/usr/bin/python3
"""A small FTP server on loopback for the tests of the self-update.

  ftpserver.py ROOT USER PASSWORD [--cut NAME:BYTES]

Serves ROOT to USER on 127.0.0.1 at a free port, which it prints as the first
line of its output. With --cut, the transfer of NAME stops after BYTES bytes
and both connections of that client are dropped, as a broken line would.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

CUT = {}


class CutLine(Exception):
    pass


class CutFile:
    """Hands out the file's first bytes, then breaks."""

    def __init__(self, f, limit):
        self._f = f
        self._left = limit
        self.name = f.name
        self.closed = False

    def read(self, n):
        if self._left <= 0:
            raise CutLine()
        data = self._f.read(min(n, self._left))
        self._left -= len(data)
        return data

    def close(self):
        self.closed = True
        self._f.close()


class CuttingFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        base = filename.replace("\\", "/").rsplit("/", 1)[-1]
        if "r" in mode and base in CUT:
            return CutFile(f, CUT[base])
        return f


class CuttingDTP(DTPHandler):
    def handle_error(self):
        if isinstance(sys.exc_info()[1], CutLine):
            cmd = self.cmd_channel
            self.close()
            cmd.close()
            return
        super().handle_error()


def main(argv):
    root, user, password = argv[1:4]
    rest = argv[4:]
    while rest:
        if rest[0] == "--cut":
            name, count = rest[1].rsplit(":", 1)
            CUT[name] = int(count)
            rest = rest[2:]
        else:
            raise SystemExit("unknown option " + rest[0])
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = auth
    handler.abstracted_fs = CuttingFS
    handler.dtp_handler = CuttingDTP
    handler.use_sendfile = False
    handler.banner = "test server"
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main(sys.argv)
