# SPDX-License-Identifier: MIT

"""Proxies. The application asks a proxy even for loopback, unless no_proxy says otherwise."""

import pathlib
import socket
import subprocess
import tempfile

from cell import Cell
from fault_test import FaultTest, add_cells
from peers import free_port, raw, start_server
from switchboard import Line, Switchboard

PROXY = "Deepgram error: The proxy localhost:"
REFUSED = " refused to connect: HTTP "
OK = b"HTTP/1.1 200 Connection established\r\n\r\n"
LOST = "Deepgram error: The connection to the service was lost"
UNSENT = "Deepgram error: A message could not be sent: "
TIMEOUT = "Deepgram WS open timeout (5s) — connect failed"
USER, PASSWORD = "user", "p@ss word"
CREDENTIALS = "user:p%40ss%20word"

SQUID = """http_port 127.0.0.1:{port}
pid_filename none
cache_log /dev/null
access_log none
cache deny all
coredump_dir {folder}
shutdown_lifetime 0 seconds
cache_effective_user proxy
{rules}
"""
RULES = {"open": "http_access allow all",
         "closed": "http_access deny all",
         "guarded": """auth_param basic program {helper} {passwords}
acl known proxy_auth REQUIRED
http_access allow known
http_access deny all"""}


class Proxy(FaultTest):
    @classmethod
    def prepare(cls):
        # The application's proxy is another board, so that one application meets many proxies.
        cls.proxy = Switchboard()
        cls.addClassCleanup(cls.proxy.close)
        cls.squids = {}

    def use_squid(self, kind):
        """Puts a Squid of this kind behind the board: "open", "closed" or "guarded"."""
        if kind not in self.squids:
            self.squids[kind] = self.start_squid(kind)
        self.proxy.peer = self.squids[kind]

    @classmethod
    def start_squid(cls, kind):
        # Squid gives up root's rights, and then cannot enter the desktop's folder.
        folder = pathlib.Path(cls.enterClassContext(tempfile.TemporaryDirectory(prefix="tarvik-squid-")))
        folder.chmod(0o755)
        passwords = folder / "passwords"
        hashed = subprocess.run(["openssl", "passwd", "-apr1", PASSWORD], check=True,
                                capture_output=True, text=True).stdout.strip()
        passwords.write_text(f"{USER}:{hashed}\n")
        port = free_port()
        config = folder / "squid.conf"
        rules = RULES[kind].format(helper="/usr/lib/squid/basic_ncsa_auth", passwords=passwords)
        config.write_text(SQUID.format(port=port, folder=folder, rules=rules))
        start_server(cls.desktop, ["squid", "-N", "-n", f"tests{port}", "-f", config], port)
        return port

    def start_for(self, cell):
        address = f"localhost:{self.proxy.port}"
        variables = {name: value.format(proxy=address) for name, value in cell.environment.items()}
        super().start_for(Cell(cell.name, environment=variables))

    def run_cell(self, cell):
        try:
            super().run_cell(cell)
        finally:
            self.proxy.restore(None)


ENVIRONMENT = {"https_proxy": "http://{proxy}"}


def squid(name, kind="open", fault=lambda _world: None, log=(), opens=True, environment=None, **options):
    """A cell with a Squid of this kind."""
    def before(world):
        world.use_squid(kind)

    def heal(world):
        world.use_squid("open")
    return Cell(name, fault, log, before=before, heal=heal, opens=opens,
                environment=environment or ENVIRONMENT, parts=("Squid",), **options)


def works(near):
    """An answer of the proxy's board: opens the tunnel to whatever the request names."""
    request = b""
    while b"\r\n\r\n" not in request:
        request += near.recv(65536)
    host, _, port = request.split()[1].decode().rpartition(":")
    far = socket.create_connection((host, int(port)))
    near.sendall(OK)
    Line(near, far).wait_until_closed()


def answering(name, *chunks, log, **options):
    """A cell: the proxy answers with these bytes and closes."""
    def before(world):
        def answer(near):
            request = b""
            while b"\r\n\r\n" not in request:
                request += near.recv(65536)
            raw(*chunks)(near)
        world.proxy.answer = answer

    def heal(world):
        world.proxy.answer = works
    return Cell(name, before=before, heal=heal, opens=False, log=log, environment=ENVIRONMENT, **options)


def misused(name, proxy, log, **options):
    """A cell: the address of the proxy is none. The next recording has another."""
    return Cell(name, opens=False, log=log, environment={"https_proxy": proxy}, is_lasting=True, **options)


def around(name, is_fast=False, **environment):
    """A cell: a proxy that nobody answers at is passed by."""
    return Cell(name, is_fast=is_fast,
                environment={"https_proxy": "http://127.0.0.1:1"} | environment)


def hangs(world):
    def answer(near):
        while near.recv(65536):
            pass
    world.proxy.answer = answer


def recovers(world):
    world.proxy.answer = works


def resets(world):
    world.proxy.line.reset()
    world.wait_for_lines("Deepgram error: ")


def refuses(world):
    world.proxy.refuse()


def listens(world):
    world.proxy.listen()
    world.proxy.answer = works


def service_is_down(world):
    world.use_squid("open")
    world.board.refuse()


CELLS = [
    squid("a proxy"),
    squid("a proxy named without a scheme", environment={"https_proxy": "{proxy}"}),
    squid("a proxy named in capitals", environment={"HTTPS_PROXY": "http://{proxy}/"}),
    squid("a proxy that forbids", "closed", log=(PROXY,), opens=False),
    squid("a proxy that wants a password", "guarded", log=(PROXY,), opens=False),
    squid("a proxy with its password", "guarded",
          environment={"https_proxy": "http://" + CREDENTIALS + "@{proxy}"}),
    squid("a proxy with a wrong password", "guarded", log=(PROXY,), opens=False, is_lasting=True,
          environment={"https_proxy": "http://user:wrong@{proxy}"}),
    squid("a reset of the proxy", fault=resets, log=(LOST, UNSENT)),
    Cell("a proxy whose way to the service is closed", before=service_is_down, opens=False, log=(PROXY,),
         environment=ENVIRONMENT, parts=("Squid",)),
    Cell("a proxy that is not there", before=refuses, heal=listens, opens=False,
         log=("Deepgram error: No connection to localhost:",), environment=ENVIRONMENT, is_fast=True),
    Cell("a proxy that says nothing", before=hangs, heal=recovers, opens=False, log=(TIMEOUT,),
         environment=ENVIRONMENT),
    answering("a proxy that closes at once", log=(PROXY,), is_fast=True),
    answering("a proxy that speaks another protocol", b"220 mail.example ESMTP\r\n\r\n", log=(PROXY,)),
    answering("a proxy that forbids with a page",
              b"HTTP/1.1 403 Forbidden\r\nContent-Length: 5\r\n\r\nhello", log=(PROXY,), is_fast=True),
    answering("a proxy without a status text", b"HTTP/1.1 502 \r\n\r\n", log=(PROXY,)),
    answering("a proxy that opens the tunnel and ends it", OK,
              log=("Deepgram error: No secure connection to localhost",)),
    answering("a tunnel with noise in it", OK, b"\xff" * 100,
              log=("Deepgram error: No secure connection to localhost",)),
    answering("a header of the proxy without an end", b"HTTP/1.1 200 OK\r\n" + b"X-A: b\r\n" * 20_000,
              log=(PROXY,)),
    misused("a SOCKS proxy", "socks5://localhost:1080",
            ("Deepgram error: Proxies of the kind socks5 are not supported",), is_fast=True),
    misused("a proxy over TLS", "https://localhost:3128",
            ("Deepgram error: Proxies of the kind https are not supported",)),
    misused("a proxy's address with a password and a wrong port", "http://user:secret@localhost:99999",
            ("Deepgram error: The address of the proxy in https_proxy is malformed",)),
    misused("a proxy that no name server knows", "http://nowhere.invalid:3128",
            ("Deepgram error: The host nowhere.invalid was not found",)),
    around("no_proxy with the name", is_fast=True, no_proxy="elsewhere,localhost"),
    around("no_proxy in capitals", NO_PROXY="localhost"),
    around("no_proxy with everything", no_proxy="*"),
    around("no_proxy with a dot before the name", no_proxy=".localhost"),
    around("an empty https_proxy", https_proxy=""),
]

add_cells(Proxy, CELLS)
