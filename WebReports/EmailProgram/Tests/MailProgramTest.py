#!/usr/bin/env python3
"""VNTSendMail against a real SMTP server on loopback (aiosmtpd).

The program runs with the arguments the web-reports server gives it, in an
installation root of its own whose settings store holds the login and trust
settings; every message the server receives is read back with Python's
e-mail parser: headers, the HTML body and the attachments, byte for byte.
"""

import os
import ssl
import subprocess
import sys
import tempfile
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.mail import MailSink  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402

ARGS = None
REPORTS_KEY = 'HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports'



class Logins:
    def __init__(self, sink, user, password):
        self.sink, self.user, self.password = sink, user, password

    def __call__(self, server, session, envelope, mechanism, auth_data):
        self.sink.logins.append((mechanism, auth_data.login, auth_data.password))
        ok = auth_data.login == self.user and auth_data.password == self.password
        return AuthResult(success=ok, handled=False)


class MailProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix='vnt-mail-program-')
        cls.root = os.path.join(cls.folder.name, 'root')
        os.makedirs(cls.root)
        cls.program = os.path.join(ARGS.build, 'WebReports', 'EmailProgram', 'VNTSendMail')
        cls.vntreg = os.path.join(ARGS.build, 'Tools', 'SettingsTool', 'vntreg')
        cls.environment = dict(os.environ, VNT_INSTALL_ROOT=cls.root)
        cls.reg('set', REPORTS_KEY, 'EmailUsername', 'REG_SZ', '')
        # A certificate for 127.0.0.1 of a root the test makes.
        cls.ca = os.path.join(cls.folder.name, 'ca.pem')
        key = os.path.join(cls.folder.name, 'key.pem')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cls.ca,
                        '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
                       check=True, capture_output=True)
        cls.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        cls.tls.load_cert_chain(cls.ca, key)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def reg(cls, *arguments):
        subprocess.run([cls.vntreg, *arguments], env=cls.environment, check=True, capture_output=True)

    def setUp(self):
        self.sink = MailSink()
        self.controllers = []
        self.reg('set', REPORTS_KEY, 'EmailUsername', 'REG_SZ', '')
        self.reg('set', REPORTS_KEY, 'EmailPasswordFile', 'REG_SZ', '')
        self.reg('set', REPORTS_KEY, 'EmailCAFile', 'REG_SZ', '')
        self.reg('set', REPORTS_KEY, 'EmailLastError', 'REG_SZ', '')

    def tearDown(self):
        for controller in self.controllers:
            controller.stop()
        self.controllers = []

    def server(self, **options):
        port = unused_port()
        controller = Controller(self.sink, hostname='127.0.0.1', port=port, **options)
        controller.start()
        self.controllers.append(controller)
        return '127.0.0.1:%d' % port

    def file(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, 'wb') as out:
            out.write(data)
        return path

    def send(self, server, subject, sender, recipients, body=b'<p>Report</p>', csv='', pdf=''):
        body_file = self.file('body.html', body)
        return subprocess.run([self.program, body_file, csv, pdf, server, subject, sender, *recipients],
                              env=self.environment, capture_output=True, timeout=60)

    def last_error(self):
        result = subprocess.run([self.vntreg, 'get', REPORTS_KEY, 'EmailLastError'], env=self.environment,
                                capture_output=True, text=True)
        return result.stdout

    def login_settings(self, mode=0o600):
        password = self.file('smtp-password', b'sesame\n')
        os.chmod(password, mode)
        self.reg('set', REPORTS_KEY, 'EmailUsername', 'REG_SZ', 'reporter')
        self.reg('set', REPORTS_KEY, 'EmailPasswordFile', 'REG_SZ', password)
        self.reg('set', REPORTS_KEY, 'EmailCAFile', 'REG_SZ', self.ca)

    def test_report_with_attachments_arrives_intact(self):
        server = self.server()
        csv = self.file('report.csv', b'Computer,Caf\xe9\r\nnode-1,1\r\n')
        pdf_bytes = b'%PDF-1.4\n' + bytes(range(256)) * 40 + b'\n%%EOF\n'
        pdf = self.file('report.pdf', pdf_bytes)
        body = b'<html><body><p>Caf\xe9 report</p></body></html>'
        # The server hands page text (Windows-1252) to the program.
        result = self.send(server, b'Weekly report for caf\xe9', 'reports@example.com',
                           ['ann@example.com', ' bob@example.com'], body=body, csv=csv, pdf=pdf)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.sink.messages), 1)
        received = self.sink.messages[0]
        self.assertEqual(received['from'], 'reports@example.com')
        self.assertEqual(received['to'], ['ann@example.com', 'bob@example.com'])
        message = received['message']
        self.assertEqual(message['Subject'], 'Weekly report for caf\xe9')
        self.assertEqual(message['From'], 'reports@example.com')
        self.assertEqual([str(a) for a in message['To'].addresses], ['ann@example.com', 'bob@example.com'])
        self.assertIsNotNone(message['Date'])
        self.assertIsNotNone(message['Message-ID'])
        html = message.get_body(preferencelist=('html',))
        self.assertEqual(html.get_content(), body.decode('cp1252'))
        attachments = {part.get_filename(): part for part in message.iter_attachments()}
        self.assertEqual(sorted(attachments), ['report.csv', 'report.pdf'])
        self.assertEqual(attachments['report.pdf'].get_content_type(), 'application/pdf')
        self.assertEqual(attachments['report.pdf'].get_payload(decode=True), pdf_bytes)
        self.assertEqual(attachments['report.csv'].get_payload(decode=True), b'Computer,Caf\xe9\r\nnode-1,1\r\n')

    def test_empty_attachment_files_and_paths_mean_none(self):
        server = self.server()
        empty = self.file('empty.pdf', b'')
        result = self.send(server, '--help', 'reports@example.com', ['ann@example.com'], csv='', pdf=empty)
        self.assertEqual(result.returncode, 0, result.stderr)
        message = self.sink.messages[0]['message']
        self.assertEqual(message['Subject'], '--help')  # sent, not taken as a request for the usage
        self.assertEqual(list(message.iter_attachments()), [])

    def test_a_report_page_goes_as_the_attachment_report_html(self):
        server = self.server()
        page = b'<html><body><p>Caf\xe9 custom</p><script>steal()</script><form action="x"></form></body></html>'
        attached = self.file('page.html', page)
        body_file = self.file('body.html', b'<p>See the report.</p>')
        for options in (['--attach-html=' + attached], ['--reply-to=ann@example.com', '--attach-html=' + attached],
                        ['--attach-html=' + attached, '--reply-to=ann@example.com']):
            with self.subTest(options):
                self.sink.messages.clear()
                result = subprocess.run([self.program, *options, body_file, '', '', server, 'Custom',
                                         'reports@example.com', 'bob@example.com'],
                                        env=self.environment, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                message = self.sink.messages[0]['message']
                self.assertEqual(message.get_body(preferencelist=('html',)).get_content(), '<p>See the report.</p>')
                [part] = list(message.iter_attachments())
                self.assertEqual(part.get_filename(), 'report.html')
                self.assertEqual(part.get_content_type(), 'text/html')
                self.assertEqual(part.get_content_disposition(), 'attachment')
                self.assertEqual(part.get_payload(decode=True), page)
                self.assertEqual(message['Reply-To'], 'ann@example.com' if len(options) == 2 else None)
        # An empty file means none, as for the other attachments.
        self.sink.messages.clear()
        empty = self.file('empty.html', b'')
        result = subprocess.run([self.program, '--attach-html=' + empty, body_file, '', '', server, 'None',
                                 'reports@example.com', 'bob@example.com'],
                                env=self.environment, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(list(self.sink.messages[0]['message'].iter_attachments()), [])

    def test_starttls_and_login(self):
        server = self.server(tls_context=self.tls, require_starttls=True,
                             authenticator=Logins(self.sink, b'reporter', b'sesame'), auth_require_tls=True)
        self.login_settings()
        result = self.send(server, 'Secure', 'reports@example.com', ['ann@example.com'])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.sink.messages), 1)
        self.assertTrue(self.sink.messages[0]['tls'])
        self.assertEqual(self.sink.messages[0]['login'], True)

    def test_starttls_is_used_when_offered_without_a_login(self):
        server = self.server(tls_context=self.tls, require_starttls=True)
        self.reg('set', REPORTS_KEY, 'EmailCAFile', 'REG_SZ', self.ca)
        result = self.send(server, 'Offered', 'reports@example.com', ['ann@example.com'])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.sink.messages[0]['tls'])

    def test_refusals_send_nothing_and_say_why(self):
        cases = [
            ('wrong password', dict(tls_context=self.tls, authenticator=Logins(self.sink, b'reporter', b'other'),
                                    auth_require_tls=True), 0o600, ['ann@example.com'], 'could not be sent'),
            ('login without TLS', dict(authenticator=Logins(self.sink, b'reporter', b'sesame'),
                                       auth_require_tls=False), 0o600, ['ann@example.com'], 'could not be sent'),
            ('readable password file', dict(tls_context=self.tls), 0o644, ['ann@example.com'], 'mode 600'),
            ('line break in a recipient', {}, None, ['ann@example.com\r\nRCPT TO:<x@example.com>'],
             'is not an e-mail address'),
            ('too many recipients', {}, None, ['r%d@example.com' % i for i in range(101)], 'at most 100'),
        ]
        for name, options, mode, recipients, reason in cases:
            with self.subTest(name):
                self.setUp()
                server = self.server(**options)
                if mode is not None:
                    self.login_settings(mode)
                result = self.send(server, 'Refused', 'reports@example.com', recipients)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(self.sink.messages, [])
                self.assertIn(reason, self.last_error())
                if name == 'login without TLS':
                    self.assertEqual(self.sink.logins, [])  # the password never crossed in the clear
                self.tearDown()

    def test_header_injection_in_the_subject_stays_in_the_subject(self):
        server = self.server()
        result = self.send(server, 'Hi\r\nBcc: victim@example.com', 'reports@example.com', ['ann@example.com'])
        self.assertEqual(result.returncode, 0, result.stderr)
        received = self.sink.messages[0]
        self.assertEqual(received['to'], ['ann@example.com'])
        self.assertIsNone(received['message']['Bcc'])

    def test_answers_go_to_the_reply_address_and_it_adds_no_header(self):
        server = self.server()
        body_file = self.file('body.html', b'<p>Report</p>')
        result = subprocess.run([self.program, '--reply-to=ann@example.com', body_file, '', '', server, 'Reply',
                                 'reports@example.com', 'bob@example.com'],
                                env=self.environment, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        message = self.sink.messages[0]['message']
        self.assertEqual(self.sink.messages[0]['from'], 'reports@example.com')
        self.assertEqual(message['From'], 'reports@example.com')
        self.assertEqual(message['Reply-To'], 'ann@example.com')
        self.sink.messages.clear()
        result = subprocess.run([self.program, '--reply-to=ann@example.com\r\nBcc: eve@example.com', body_file, '',
                                 '', server, 'Reply', 'reports@example.com', 'bob@example.com'],
                                env=self.environment, capture_output=True, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(self.sink.messages, [])
        self.assertIn('is not an e-mail address', self.last_error())


def main():
    global ARGS
    ARGS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
