# An SMTP server on a free loopback port that stores every mail it accepts in
# a Maildir (Debian's python3-aiosmtpd). Prints the port once it listens and
# ends when its standard input closes, so it never outlives the test.
#   maildir_smtp_server.py MAILDIR
import asyncio
import os
import sys
import threading

from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP


def end_with_parent():
    sys.stdin.read()
    os._exit(0)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Mailbox(sys.argv[1]), hostname="localhost"),
                                      "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


threading.Thread(target=end_with_parent, daemon=True).start()
asyncio.run(main())
