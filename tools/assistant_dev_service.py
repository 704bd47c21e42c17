#!/usr/bin/env python3
"""A local stand-in for the assistant service, to develop and test Sparkbench's assistant features.

It listens on 127.0.0.1:3000 only and answers the six endpoints with fixed sample answers built
from the request, each labelled as a sample so nobody mistakes it for the real assistant. It can
be told to fail (a status and an `error` code, an HTML or a plain-text body, or no answer at all)
from the command line or, while it runs, through its /dev/ control endpoints:

  POST /dev/failures   {"path": "/api/ai/chat" or "*", "status": 429, "error": "rate_limited",
                        "body": "json" | "html" | "text" | "numeric-error", "hang": false,
                        "times": 1}          (times: how many answers fail; absent = every one)
  POST /dev/answers    {"path": "/api/ai/generate-challenge", "answer": {...}, "times": 1}
                       answer with this body (status 200) instead of the sample, e.g. a
                       malformed record (times: how many answers; absent = every one)
  POST /dev/reset      forget every failure, chosen answer and the recorded requests
  POST /dev/delay      {"milliseconds": 1500}   wait that long before every answer
  GET  /dev/requests   the request bodies received so far, oldest first, per path

A build pointed at it: make CMAKE_ARGS=-DAPI_BASE_URL=http://localhost:3000 build
Only the Python 3 standard library is used, so it runs wherever the project builds.
"""

import argparse
import json
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOST = "127.0.0.1"
PORT = 3000
MAX_BODY_BYTES = 12_000_000  # a 6 MB photo grows to 8 MB as base64
HANG_SECONDS = 600
SAMPLE = "[Sample answer from the Sparkbench development service, not the real assistant]"

ENDPOINT_FIELDS = {
    "/api/ai/chat": {"messages": list, "circuitSummary": str},
    "/api/ai/diagnose": {"circuitSummary": str, "findings": list},
    "/api/ai/review-code": {"code": str},
    "/api/ai/narrate": {"events": list, "circuitSummary": str},
    "/api/ai/generate-challenge": {"goal": str, "circuitSummary": str},
    "/api/ai/reconstruct-circuit": {"imageDataUrl": str},
}


class ServiceState:
    """Failures to play, an answer delay and the requests seen; shared by the handler threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.failures = []
        self.answers = []
        self.delay_seconds = 0.0
        self.requests = {}

    def reset(self):
        with self.lock:
            self.failures = []
            self.answers = []
            self.delay_seconds = 0.0
            self.requests = {}

    def add_failure(self, failure):
        with self.lock:
            self.failures.append(failure)

    def add_answer(self, answer):
        with self.lock:
            self.answers.append(answer)

    def take_failure(self, path):
        return self._take(self.failures, path)

    def take_answer(self, path):
        return self._take(self.answers, path)

    def _take(self, entries, path):
        with self.lock:
            for entry in entries:
                if entry["path"] in ("*", path):
                    if entry.get("times") is not None:
                        entry["times"] -= 1
                        if entry["times"] <= 0:
                            entries.remove(entry)
                    return dict(entry)
        return None

    def record(self, path, body):
        with self.lock:
            self.requests.setdefault(path, []).append(body)


STATE = ServiceState()


def component_count(summary):
    match = re.match(r"(\d+) component\(s\):", summary)
    return int(match.group(1)) if match else 0


def summary_mentions(summary, label):
    return re.search(r"^- " + re.escape(label) + r" \(id ", summary, re.MULTILINE) is not None


def chat_answer(body):
    questions = [m.get("content", "") for m in body["messages"]
                 if isinstance(m, dict) and m.get("role") == "user"]
    question = questions[-1] if questions else ""
    count = component_count(body["circuitSummary"])
    return {"reply": f'{SAMPLE} You asked: "{question}". The circuit summary lists '
                     f"{count} component(s)."}


def diagnose_answer(body):
    lines = [f"- {f.get('severity', '?')}: {f.get('message', '')}"
             for f in body["findings"] if isinstance(f, dict)]
    if not lines:
        return {"explanation": f"{SAMPLE} The diagnostics found nothing to explain."}
    return {"explanation": f"{SAMPLE} The diagnostics list {len(lines)} finding(s):\n"
                           + "\n".join(lines)}


def review_answer(body):
    code = body["code"]
    lines = code.count("\n") + (1 if code and not code.endswith("\n") else 0)
    remarks = []
    remarks.append("setup() is there." if "void setup" in code else "There is no setup().")
    remarks.append("loop() is there." if "void loop" in code else "There is no loop().")
    if "delay(" not in code:
        remarks.append("Nothing calls delay(), so loop() runs as fast as it can.")
    return {"review": f"{SAMPLE} The sketch has {lines} line(s). " + " ".join(remarks)}


def narrate_answer(body):
    events = [e for e in body["events"] if isinstance(e, str)]
    return {"narration": f"{SAMPLE} " + (" ".join(events) if events else "Nothing changed.")}


def expectation(type_key, metric, comparator, threshold, description):
    return {"ref": {"type": type_key, "occurrence": 1}, "metric": metric,
            "comparator": comparator, "thresholdAbs": threshold, "description": description}


def challenge_answer(body):
    goal = body["goal"].strip()
    summary = body["circuitSummary"]
    if "button" in goal.lower():
        checks = [
            {"description": "The LED lights while the button is held",
             "switchSettings": [{"ref": {"type": "pushbutton", "occurrence": 1}, "closed": True}],
             "expectations": [expectation("led", "current", ">", 0.005,
                                          "LED current with the button held (A)")]},
            {"description": "The LED is dark when the button is released",
             "switchSettings": [{"ref": {"type": "pushbutton", "occurrence": 1}, "closed": False}],
             "expectations": [expectation("led", "current", "<", 0.0001,
                                          "LED current with the button released (A)")]},
        ]
    elif summary_mentions(summary, "Resistor"):
        checks = [{"description": "Current flows through the first resistor",
                   "switchSettings": [],
                   "expectations": [expectation("resistor", "current", ">", 0.001,
                                                "Current through the resistor (A)")]}]
    else:
        checks = [{"description": "An LED is lit",
                   "switchSettings": [],
                   "expectations": [expectation("led", "current", ">", 0.005,
                                                "LED current (A)")]}]
    return {"challenge": {"title": f"Sample challenge: {goal}",
                          "goal": f"{SAMPLE} Build a circuit that does this: {goal}",
                          "checks": checks}}


def reconstruct_answer(body):
    if not re.match(r"data:image/[A-Za-z0-9.+-]+;base64,", body["imageDataUrl"]):
        return None
    return {
        "components": [
            {"id": "b1", "type": "battery", "properties": {"voltage": 9}},
            {"id": "r1", "type": "resistor", "properties": {"resistance": 220}},
            {"id": "d1", "type": "led", "properties": {"color": "red"}},
        ],
        "connections": [
            {"fromId": "b1", "fromTerminal": 1, "toId": "r1", "toTerminal": 0},
            {"fromId": "r1", "fromTerminal": 1, "toId": "d1", "toTerminal": 0},
            {"fromId": "d1", "fromTerminal": 1, "toId": "b1", "toTerminal": 0},
        ],
        "notes": f"{SAMPLE} Every photo is read as a 9 V battery, a 220 ohm resistor and a red LED.",
    }


ANSWERS = {
    "/api/ai/chat": chat_answer,
    "/api/ai/diagnose": diagnose_answer,
    "/api/ai/review-code": review_answer,
    "/api/ai/narrate": narrate_answer,
    "/api/ai/generate-challenge": challenge_answer,
    "/api/ai/reconstruct-circuit": reconstruct_answer,
}


class Handler(BaseHTTPRequestHandler):
    server_version = "SparkbenchDevService/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("assistant-dev: " + (fmt % args) + "\n")

    def send(self, status, payload, content_type="application/json"):
        data = payload if isinstance(payload, bytes) else json.dumps(payload).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def read_json(self):
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit() or int(length) > MAX_BODY_BYTES:
            return None, "missing or too large a body"
        raw = self.rfile.read(int(length))
        try:
            body = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError):
            return None, "the body is not JSON"
        if not isinstance(body, dict):
            return None, "the body is not a JSON object"
        return body, None

    def do_GET(self):
        if self.path == "/dev/requests":
            with STATE.lock:
                self.send(200, STATE.requests)
            return
        self.send(404, {"error": "not_found"})

    def do_POST(self):
        body, problem = self.read_json()
        if self.path.startswith("/dev/"):
            self.control(body or {})
            return
        if self.path not in ANSWERS:
            self.send(404, {"error": "not_found"})
            return
        if problem:
            self.send(400, {"error": "bad_request", "detail": problem})
            return
        STATE.record(self.path, body)
        if STATE.delay_seconds:
            time.sleep(STATE.delay_seconds)
        failure = STATE.take_failure(self.path)
        if failure:
            self.fail(failure)
            return
        for field, kind in ENDPOINT_FIELDS[self.path].items():
            if not isinstance(body.get(field), kind):
                self.send(400, {"error": "bad_request", "detail": f"{field} is missing or of the wrong kind"})
                return
        chosen = STATE.take_answer(self.path)
        answer = chosen["answer"] if chosen else ANSWERS[self.path](body)
        if answer is None:
            self.send(422, {"error": "ai_invalid_response"})
            return
        self.send(200, answer)

    def fail(self, failure):
        if failure.get("hang"):
            time.sleep(HANG_SECONDS)
            self.close_connection = True
            return
        status = int(failure.get("status", 500))
        kind = failure.get("body", "json")
        if kind == "html":
            self.send(status, b"<html><body><h1>Bad gateway</h1></body></html>", "text/html")
        elif kind == "text":
            self.send(status, b"upstream failure", "text/plain")
        elif kind == "numeric-error":
            self.send(status, {"error": 42})
        else:
            self.send(status, {"error": failure.get("error", "request_failed")})

    def control(self, body):
        problem = control_problem(body)
        if problem:
            self.send(400, {"error": "bad_request", "detail": problem})
            return
        times = body.get("times")
        if self.path == "/dev/reset":
            STATE.reset()
        elif self.path == "/dev/failures":
            failure = {"path": body.get("path", "*"), "status": body.get("status", 500),
                       "error": body.get("error", "request_failed"),
                       "body": body.get("body", "json"), "hang": bool(body.get("hang", False)),
                       "times": times}
            if times != 0:  # zero answers to fail: nothing to play
                STATE.add_failure(failure)
        elif self.path == "/dev/answers":
            if times != 0:
                STATE.add_answer({"path": body.get("path", "*"), "answer": body.get("answer", {}),
                                  "times": times})
        elif self.path == "/dev/delay":
            STATE.delay_seconds = body.get("milliseconds", 0) / 1000.0
        else:
            self.send(404, {"error": "not_found"})
            return
        self.send(200, {"ok": True})


def is_count(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def control_problem(body):
    """What is wrong with a /dev/ request's fields, or None."""
    if body.get("times") is not None and not is_count(body["times"]):
        return "times must be a whole number of 0 or more"
    status = body.get("status", 500)
    if not (isinstance(status, int) and not isinstance(status, bool) and 100 <= status <= 599):
        return "status must be an HTTP status from 100 to 599"
    milliseconds = body.get("milliseconds", 0)
    if isinstance(milliseconds, bool) or not isinstance(milliseconds, (int, float)) \
            or not 0 <= milliseconds <= HANG_SECONDS * 1000:
        return f"milliseconds must be a number from 0 to {HANG_SECONDS * 1000}"
    return None


def parse_failure(text):
    """PATH=STATUS:CODE, PATH=hang or PATH=STATUS:html, from the command line."""
    path, _, what = text.partition("=")
    if not path or not what:
        raise argparse.ArgumentTypeError(f"expected PATH=STATUS:CODE or PATH=hang, got {text!r}")
    if what == "hang":
        return {"path": path, "hang": True, "times": None}
    status, _, code = what.partition(":")
    if not status.isdigit():
        raise argparse.ArgumentTypeError(f"the status in {text!r} is not a number")
    body = code if code in ("html", "text", "numeric-error") else "json"
    return {"path": path, "status": int(status), "error": code or "request_failed",
            "body": body, "hang": False, "times": None}


def main():
    parser = argparse.ArgumentParser(description="Sparkbench's local assistant development service")
    parser.add_argument("--fail", action="append", type=parse_failure, default=[],
                        metavar="PATH=STATUS:CODE",
                        help="answer PATH (or *) with this failure, e.g. /api/ai/chat=429:rate_limited, "
                             "*=502:html or /api/ai/narrate=hang")
    parser.add_argument("--delay", type=float, default=0.0, metavar="MS",
                        help="wait this many milliseconds before every answer")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    args = parser.parse_args()
    for failure in args.fail:
        STATE.add_failure(failure)
    STATE.delay_seconds = args.delay / 1000.0
    server = ThreadingHTTPServer((HOST, PORT), Handler)
    server.daemon_threads = True
    server.verbose = not args.quiet
    print(f"assistant-dev: sample answers on http://localhost:{PORT} (Ctrl+C to stop)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
