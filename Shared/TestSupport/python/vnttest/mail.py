"""The receiving end of an SMTP server on loopback (an aiosmtpd handler,
Debian's python3-aiosmtpd) for the suites that check what a program mails."""

import email
import email.policy


class MailSink:
    """Keeps every message the server takes: its sender, its recipients
    (sorted), the parsed message, whether the client logged in and whether
    the connection was TLS; and the logins a login handler records."""

    def __init__(self):
        self.messages = []
        self.logins = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append({"from": envelope.mail_from, "to": sorted(envelope.rcpt_tos),
                              "message": email.message_from_bytes(envelope.content, policy=email.policy.default),
                              "login": session.authenticated, "tls": session.ssl is not None})
        return "250 OK"
