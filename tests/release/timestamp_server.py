#!/usr/bin/python3
"""A time-stamping server (RFC 3161 over HTTP) on 127.0.0.1 for the signing tests: each request is
answered by `openssl ts -reply` with the given authority's certificate and key. Prints the port it
listens on, then serves until killed.
Usage: timestamp_server.py <folder holding tsa.pem and tsa.key>"""
import http.server
import os
import subprocess
import sys
import tempfile

FOLDER = os.path.abspath(sys.argv[1])
CONFIG = """
[ tsa ]
default_tsa = authority
[ authority ]
serial = {folder}/tsa.serial
crypto_device = builtin
signer_cert = {folder}/tsa.pem
signer_key = {folder}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
""".format(folder=FOLDER)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as scratch:
            config = os.path.join(scratch, "tsa.cnf")
            with open(config, "w") as out:
                out.write(CONFIG)
            with open(os.path.join(scratch, "query.tsq"), "wb") as out:
                out.write(query)
            done = subprocess.run(["openssl", "ts", "-reply", "-config", config,
                                   "-queryfile", os.path.join(scratch, "query.tsq"),
                                   "-out", os.path.join(scratch, "reply.tsr")], capture_output=True)
            if done.returncode != 0:
                self.send_error(500, done.stderr.decode(errors="replace")[:200])
                return
            with open(os.path.join(scratch, "reply.tsr"), "rb") as reply:
                body = reply.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
