#!/usr/bin/env python3
"""A stand-in for the identity service and the cloud services, for tests only.

It listens on 127.0.0.1 (a port the system picks) over plain HTTP and, with
--tls, also over HTTPS with a throw-away self-signed certificate made at start.
Every route answers what the test scripted for it and every request is
recorded. The test drives it through standard input and reads its replies on
standard output, one JSON object per line:

  {"op": "route", "method": M, "path": P, "answers": [A, ...], "cycle": false}
      answers for M P, used in order; the last one repeats, or with "cycle"
      the answers go round again from the first. An answer A holds
      "status" (200), "body" (text, sent as it is) or "json" (a value, sent as
      JSON), "repeat" ([prefix, unit, count, suffix]: the body is the prefix,
      the unit count times and the suffix, for answers too large to script
      line by line), "headers" ({}), "gate" (a name: the answer waits until
      the gate lets it through), "delay" (seconds before answering, 0, counted
      once the gate has let it through) and "drop" (close the connection
      without any answer).
  {"op": "requests"}            every request so far
  {"op": "wait", "path": P, "count": N, "timeout": S}
                                the requests to P once there are N of them
  {"op": "release", "gate": G, "count": N}
                                let N more answers through gate G; without
                                a count, every answer from now on
  {"op": "hold", "gate": G}     let no more answers through gate G (a gate
                                never named in a hold or release is held)
  {"op": "clear"}               forget routes and requests (not the gates)
  {"op": "quit"}

The first line printed is {"http": port, "https": port or null}. The service
ends when its standard input closes, so a test that dies takes it along.
"""

import http.server
import json
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time

lock = threading.Condition()
routes = {}
cycling = set()
requests = []
gates = {}  # name: answers it still lets through, None for every one


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = self.path.split("?", 1)[0]
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
            "tls": isinstance(self.connection, ssl.SSLSocket),
        }
        with lock:
            requests.append(record)
            lock.notify_all()
            queue = routes.get((self.command, path))
            if queue:
                answer = queue[0] if len(queue) == 1 else queue.pop(0)
                if (self.command, path) in cycling and len(queue) > 1:
                    queue.append(answer)
            else:
                answer = {"status": 404, "json": {"message": "no route for " + self.command + " " + path}}
        gate = answer.get("gate")
        if gate:
            with lock:
                lock.wait_for(lambda: gates.get(gate, 0) is None or gates.get(gate, 0) > 0)
                if gates[gate] is not None:
                    gates[gate] -= 1
        if answer.get("delay"):
            time.sleep(float(answer["delay"]))
        if answer.get("drop"):
            self.close_connection = True
            return
        if "json" in answer:
            payload = json.dumps(answer["json"]).encode()
        elif "repeat" in answer:
            prefix, unit, count, suffix = answer["repeat"]
            payload = (prefix + unit * int(count) + suffix).encode()
        else:
            payload = answer.get("body", "").encode()
        self.send_response(int(answer.get("status", 200)))
        headers = dict(answer.get("headers", {}))
        if "json" in answer:
            headers.setdefault("Content-Type", "application/json")
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        try:
            self.wfile.write(payload)
        except OSError:
            pass

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(server):
    t = threading.Thread(target=server.serve_forever, daemon=True)
    t.start()


def tls_server(workdir):
    cert = os.path.join(workdir, "cert.pem")
    key = os.path.join(workdir, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def reply(obj):
    try:
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        pass


def main():
    workdir = tempfile.mkdtemp(prefix="vorn-fake-service-")
    try:
        plain = Server(("127.0.0.1", 0), Handler)
        start(plain)
        secure = None
        if "--tls" in sys.argv:
            secure = tls_server(workdir)
            start(secure)
        reply({"http": plain.server_address[1], "https": secure.server_address[1] if secure else None})
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            cmd = json.loads(line)
            op = cmd.get("op")
            if op == "route":
                with lock:
                    key = (cmd["method"], cmd["path"])
                    routes[key] = list(cmd["answers"])
                    if cmd.get("cycle"):
                        cycling.add(key)
                    else:
                        cycling.discard(key)
                reply({"ok": True})
            elif op == "requests":
                with lock:
                    reply({"requests": list(requests)})
            elif op == "wait":
                deadline = time.monotonic() + float(cmd.get("timeout", 10))
                with lock:
                    while True:
                        found = [r for r in requests if r["path"].split("?", 1)[0] == cmd["path"]]
                        left = deadline - time.monotonic()
                        if len(found) >= int(cmd["count"]) or left <= 0:
                            break
                        lock.wait(left)
                reply({"requests": found})
            elif op == "release":
                with lock:
                    count = cmd.get("count")
                    if count is None or gates.get(cmd["gate"], 0) is None:
                        gates[cmd["gate"]] = None
                    else:
                        gates[cmd["gate"]] = gates.get(cmd["gate"], 0) + int(count)
                    lock.notify_all()
                reply({"ok": True})
            elif op == "hold":
                with lock:
                    gates[cmd["gate"]] = 0
                reply({"ok": True})
            elif op == "clear":
                with lock:
                    routes.clear()
                    cycling.clear()
                    requests.clear()
                reply({"ok": True})
            elif op == "quit":
                break
            else:
                reply({"error": "unknown op"})
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
