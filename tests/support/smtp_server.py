#!/usr/bin/env python3
"""A local SMTP server for the mail tests (Debian's python3-aiosmtpd).

    smtp_server.py FOLDER MODE USER PASSWORD

MODE is "starttls" (TLS offered by STARTTLS and required before login and mail, with a
throwaway certificate for "localhost" made here by the openssl command, FOLDER/cert.pem),
"plain" (no TLS offered) or "refuse" (as "starttls", but every recipient is refused). Each
received message N is written to FOLDER/message-N.eml as it arrived, its envelope (sender,
then recipients, a line each) to FOLDER/envelope-N.txt, its decoded subject and body to
FOLDER/mail-N/subject.txt and body.txt, and its attachments, decoded, to
FOLDER/mail-N/files/NAME. Prints "port N" once it listens and stops when its standard input
closes.
"""
import email
import email.policy
import socket
import ssl
import subprocess
import sys
from pathlib import Path

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def main():
    folder, mode, user, password = Path(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    folder.mkdir(parents=True, exist_ok=True)
    received = []

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if mode == "refuse":
                return "550 5.7.1 recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            received.append(envelope)
            n = len(received)
            (folder / f"message-{n}.eml").write_bytes(envelope.original_content)
            (folder / f"envelope-{n}.txt").write_text(
                envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
            mail = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            staging = folder / f".mail-{n}"
            (staging / "files").mkdir(parents=True)
            (staging / "subject.txt").write_text(str(mail["subject"]), encoding="utf-8")
            for part in mail.walk():
                if part.is_multipart():
                    continue
                name = part.get_filename()
                payload = part.get_payload(decode=True) or b""
                if name is None:
                    (staging / "body.txt").write_bytes(payload)
                else:
                    (staging / "files" / Path(name).name).write_bytes(payload)
            staging.rename(folder / f"mail-{n}")
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok)

    tls = mode != "plain"
    options = {"authenticator": authenticator, "auth_require_tls": tls}
    if tls:
        cert, key = folder / "cert.pem", folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                        "-keyout", str(key), "-out", str(cert)],
                       check=True, capture_output=True)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        options.update(tls_context=context, require_starttls=True)

    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, **options)
    controller.start()
    print(f"port {port}", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
