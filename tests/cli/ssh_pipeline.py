#!/usr/bin/python3
"""An SSH client that sends its password requests one after the other
without waiting for the answers, as any SSH library can: after the key
exchange (paramiko) and the service request, --wrong wrong passwords and
then the right one (--password) go out at once. It reads the answers until
a login succeeds, the server closes, or 60 s pass, and prints
"failures=N success=M closed=0|1"."""
import argparse
import socket
import threading
import time

import paramiko
from paramiko.common import (
    MSG_SERVICE_ACCEPT,
    MSG_USERAUTH_BANNER,
    MSG_USERAUTH_FAILURE,
    MSG_USERAUTH_SUCCESS,
    cMSG_SERVICE_REQUEST,
    cMSG_USERAUTH_REQUEST,
)
from paramiko.message import Message


class Answers:
    """Takes the place of paramiko's authentication handler: only counts."""

    def __init__(self):
        self.cv = threading.Condition()
        self.accepted = False
        self.failures = 0
        self.success = 0
        self.closed = False
        self._handler_table = {
            MSG_SERVICE_ACCEPT: Answers._service_accept,
            MSG_USERAUTH_FAILURE: Answers._failure,
            MSG_USERAUTH_SUCCESS: Answers._success,
            MSG_USERAUTH_BANNER: Answers._ignore,
        }

    def _note(self, field):
        with self.cv:
            setattr(self, field, getattr(self, field) + 1 if field != "accepted" else True)
            self.cv.notify_all()

    def _service_accept(self, m):
        self._note("accepted")

    def _failure(self, m):
        self._note("failures")

    def _success(self, m):
        self._note("success")

    def _ignore(self, m):
        pass

    def abort(self):
        with self.cv:
            self.closed = True
            self.cv.notify_all()

    def is_authenticated(self):
        return self.success > 0

    def get_username(self):
        return ""


def password_request(user, password):
    m = Message()
    m.add_byte(cMSG_USERAUTH_REQUEST)
    m.add_string(user)
    m.add_string("ssh-connection")
    m.add_string("password")
    m.add_boolean(False)
    m.add_string(password)
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--user", default="admin")
    ap.add_argument("--wrong", type=int, required=True)
    ap.add_argument("--password", required=True)
    args = ap.parse_args()
    sock = socket.create_connection(("127.0.0.1", args.port), timeout=60, source_address=(args.bind, 0))
    t = paramiko.Transport(sock)
    answers = Answers()
    t.auth_handler = answers
    t.start_client(timeout=60)
    m = Message()
    m.add_byte(cMSG_SERVICE_REQUEST)
    m.add_string("ssh-userauth")
    t._send_message(m)
    end = time.monotonic() + 60
    with answers.cv:
        answers.cv.wait_for(lambda: answers.accepted or answers.closed, timeout=60)
    sent = args.wrong + 1
    for i in range(args.wrong):
        t._send_message(password_request(args.user, "wrong%d" % i))
    t._send_message(password_request(args.user, args.password))
    with answers.cv:
        answers.cv.wait_for(
            lambda: answers.success or answers.closed or answers.failures >= sent,
            timeout=max(0.0, end - time.monotonic()),
        )
    print("failures=%d success=%d closed=%d" % (answers.failures, answers.success, int(answers.closed)), flush=True)
    t.close()


if __name__ == "__main__":
    main()
