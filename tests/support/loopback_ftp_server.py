"""An FTP server on 127.0.0.1 for the upload tests.

Arguments: LOG ANON-ROOT [USER PASSWORD ROOT PERMS]... [--throttle BYTES]
[--tls CERTFILE]. Every command received is appended to LOG, one a line.
Anonymous logins may read and write in ANON-ROOT. Prints the port it
listens on, then serves until its standard input closes.
"""

import sys
import warnings
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def main(argv):
    throttle = None
    certfile = None
    rest = []
    i = 0
    while i < len(argv):
        if argv[i] == "--throttle":
            throttle = int(argv[i + 1])
            i += 2
        elif argv[i] == "--tls":
            certfile = argv[i + 1]
            i += 2
        else:
            rest.append(argv[i])
            i += 1
    log_path, anon_root, users = rest[0], rest[1], rest[2:]

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(anon_root, perm="elradfmw")
    for n in range(0, len(users) - 3, 4):
        authorizer.add_user(users[n], users[n + 1], users[n + 2], perm=users[n + 3])

    base = FTPHandler
    if certfile:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
    log = open(log_path, "a", buffering=1)
    lock = threading.Lock()

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            with lock:
                log.write(line + "\n")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.banner = "loopback test server"
    Handler.auth_failed_timeout = 0
    if certfile:
        Handler.certfile = certfile
    if throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = throttle
        Handler.dtp_handler = Throttled

    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    serving = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.2}, daemon=True)
    serving.start()
    sys.stdin.read()
    server.close_all()


if __name__ == "__main__":
    import logging
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    main(sys.argv[1:])
