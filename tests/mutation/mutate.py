#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation testing of core/ and tools/.

Lists small faults (mutants) of the sources: relational and arithmetic
operators swapped, integer and character constants moved by one, conditions
negated, statements deleted, true and false swapped. Each mutant is built in
a work tree of its own (one tree per parallel job, a copy of the sources)
and judged by the test workflow's ctest; a mutant that survives it is run
once more under the sanitize build, which catches memory faults. Prints the
score per file and every survivor with its diff.

Mutants that cannot be killed (equivalent ones, ones that change only the
speed, ones only an injected fault can reach) are listed with a reason in
known_survivors.txt beside this script, keyed by file, function, the text of
the mutated line and the mutation, so that the list survives edits elsewhere.

    tests/mutation/mutate.py --list            # the mutants, nothing built
    tests/mutation/mutate.py --jobs 5          # the whole run
    tests/mutation/mutate.py --files core/text_file.cpp --jobs 5
    tests/mutation/mutate.py --again           # the last run's survivors, and
                                               # the mutants of changed files
    tests/mutation/mutate.py --kind other-build --preset i686 --jobs 4
                                               # the listed other-build
                                               # mutants, judged by the suite
                                               # of the build they run in

Exit status: 0 when every mutant is killed or listed, 1 otherwise, 2 when
the unmutated tree does not pass its own tests.
"""

import argparse
import concurrent.futures
import difflib
import fnmatch
import hashlib
import json
import resource
import os
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
KNOWN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_survivors.txt")

# The sources mutated. The Windows platform layer is not built on this
# machine's test workflow (it is checked under Wine), so it has no mutants.
SOURCE_GLOBS = ["core/*.cpp", "core/*.h", "core/*/*.cpp", "core/*/*.h", "tools/*/main.cpp"]
NOT_MUTATED = ["core/platform_windows.cpp", "core/*/platform_windows.cpp"]

# --------------------------------------------------------------------------
# Reading C++ well enough to find the places worth mutating.

TOKEN = re.compile(
    r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])+')
  | (?P<number>0[xX][0-9A-Fa-f']+[uUlL]*|\d[\d']*[uUlL]*(?:\.\d+)?)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<op><<=|>>=|->|::|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|[-+*/%<>=!&|^~?:;,.(){}\[\]#])
    """,
    re.VERBOSE | re.DOTALL,
)

KEYWORDS = {
    "if", "else", "for", "while", "do", "switch", "case", "return", "break", "continue",
    "sizeof", "namespace", "struct", "class", "enum", "using", "template", "typename",
    "constexpr", "const", "static", "inline", "extern", "thread_local", "operator",
    "static_assert", "alignas", "decltype", "noexcept", "default", "goto",
}
TYPE_WORDS = {
    "int", "char", "bool", "void", "unsigned", "signed", "long", "short", "auto", "size_t",
    "ptrdiff_t", "word", "byte_block", "text_file", "digit_pair", "digit_pair_table",
    "file_state", "file_binding", "os_handle", "__m128i", "ssize_t", "DWORD", "HANDLE",
}
CONTROL = {"if", "for", "while", "switch"}


class Tok:
    __slots__ = ("kind", "text", "start", "end", "line")

    def __init__(self, kind, text, start, end, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, end, line

    def __repr__(self):
        return f"{self.kind}:{self.text}@{self.line}"


def tokenize(text):
    toks = []
    pos = 0
    line = 1
    at_line_start = True
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if m is None:
            raise ValueError(f"cannot read line {line}: {text[pos:pos + 40]!r}")
        kind = m.lastgroup
        s = m.group()
        if kind == "op" and s == "#" and at_line_start:
            # A preprocessor line (with its continuations) is not mutated.
            end = pos
            while True:
                nl = text.find("\n", end)
                if nl < 0:
                    end = len(text)
                    break
                if text[nl - 1] == "\\":
                    end = nl + 1
                    continue
                end = nl
                break
            line += text.count("\n", pos, end)
            pos = end
            continue
        if kind not in ("space", "comment"):
            toks.append(Tok(kind, s, pos, m.end(), line))
            at_line_start = False
        if "\n" in s:
            at_line_start = True
        line += s.count("\n")
        pos = m.end()
    return toks


def is_type_name(t):
    return t.kind == "ident" and (t.text in TYPE_WORDS or t.text.endswith("_t") or t.text[:1].isupper() and len(t.text) == 1)


def operand_end(t):
    return t.kind in ("ident", "number", "char", "string") and t.text not in KEYWORDS or t.text in (")", "]")


def operand_start(t):
    return t.kind in ("ident", "number", "char", "string") or t.text in ("(", "-", "!", "~", "+", "*", "&", "::")


def template_brackets(toks):
    """Indexes of < and > that open or close template argument lists."""
    marks = set()
    allowed = {"::", ",", "*", "&", "const", "unsigned", "long", "int", "char", "bool", "void"}
    after_ok = {"(", "{", "::", ">", ",", "&", "*", ";", ")", ">>", "&&"}
    for i, t in enumerate(toks):
        if t.text != "<" or i == 0 or toks[i - 1].kind != "ident":
            continue
        if toks[i - 1].text == "template" or toks[i - 1].text.endswith("_cast"):
            pass
        depth = 1
        j = i + 1
        ok = True
        inner = []
        while j < len(toks):
            x = toks[j]
            if x.text == "<":
                depth += 1
            elif x.text == ">":
                depth -= 1
                if depth == 0:
                    break
            elif x.text == ">>":
                depth -= 2
                if depth <= 0:
                    break
            elif x.kind in ("ident", "number") or x.text in allowed:
                pass
            else:
                ok = False
                break
            inner.append(j)
            j += 1
        if not ok or j >= len(toks):
            continue
        nxt = toks[j + 1] if j + 1 < len(toks) else None
        if nxt is not None and (nxt.kind == "ident" or nxt.text in after_ok):
            marks.add(i)
            marks.add(j)
            for k in inner:
                if toks[k].text in ("<", ">"):
                    marks.add(k)
    return marks


def scopes(toks):
    """For each token, the name of the function whose body holds it (or
    None), and whether it stands inside a struct or class body."""
    func = [None] * len(toks)
    stack = []  # (kind, name)
    head_from = 0
    for i, t in enumerate(toks):
        cur = next((name for kind, name in reversed(stack) if kind == "function"), None)
        func[i] = cur
        if t.text == "{":
            head = toks[head_from:i]
            words = [h.text for h in head]
            kind, name = "block", None
            if "namespace" in words:
                kind = "namespace"
            elif cur is None and any(w in ("struct", "class", "enum", "union") for w in words) and "(" not in words:
                kind = "type"
            elif cur is None and "(" in words and (head[-1].text in (")", "const", "noexcept") or head[-1].kind == "ident"):
                # name( ... ) { : the word in front of the first parenthesis
                k = words.index("(")
                if k > 0 and head[k - 1].kind == "ident" and head[k - 1].text not in CONTROL:
                    kind, name = "function", head[k - 1].text
            stack.append((kind, name))
            head_from = i + 1
        elif t.text == "}":
            if stack:
                stack.pop()
            head_from = i + 1
        elif t.text == ";":
            head_from = i + 1
    return func


def matching(toks, i, open_, close):
    depth = 0
    for j in range(i, len(toks)):
        if toks[j].text == open_:
            depth += 1
        elif toks[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    return None


SWAPS = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
    "+": "-", "-": "+", "*": "/", "/": "*", "%": "/",
    "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=",
    "&&": "||", "||": "&&",
}


def char_shift(lit, delta):
    body = lit[1:-1]
    simple = {"\\0": 0, "\\n": 10, "\\r": 13, "\\t": 9, "\\\\": 92, "\\'": 39}
    if body in simple:
        v = simple[body]
    elif len(body) == 1:
        v = ord(body)
    else:
        return None
    v += delta
    if v < 0 or v > 126:
        return None
    if 32 <= v <= 126 and chr(v) not in "\\'":
        return "'" + chr(v) + "'"
    return "'\\x%02x'" % v


def number_shift(lit, delta):
    m = re.fullmatch(r"(0[xX])([0-9A-Fa-f']+)([uUlL]*)", lit)
    if m:
        v = int(m.group(2).replace("'", ""), 16) + delta
        if v < 0:
            return None
        digits = "%X" % v if any(c.isupper() for c in m.group(2)) else "%x" % v
        return m.group(1) + digits.rjust(len(m.group(2).replace("'", "")), "0") + m.group(3)
    m = re.fullmatch(r"0([0-7']+)([uUlL]*)", lit)
    if m:
        v = int(m.group(1).replace("'", ""), 8) + delta
        if v < 0:
            return None
        return "0" + ("%o" % v).rjust(len(m.group(1).replace("'", "")), "0") + m.group(2)
    m = re.fullmatch(r"(\d[\d']*)([uUlL]*)", lit)
    if not m:
        return None
    v = int(m.group(1).replace("'", "")) + delta
    if v < 0:
        return None
    return str(v) + m.group(2)


def statement_start_ok(toks, i):
    """True for an expression statement or a jump that may be deleted."""
    t = toks[i]
    if t.text in ("break", "continue"):
        return True
    if t.text == "return":
        return i + 1 < len(toks) and toks[i + 1].text == ";"
    if t.text in ("++", "--"):
        return True
    if t.kind != "ident" or t.text in KEYWORDS or is_type_name(t):
        return False
    # name followed by a call, an assignment, a member, an index, a step;
    # qualified names only when they end in a call (no declarations).
    j = i
    while j + 2 < len(toks) and toks[j + 1].text == "::" and toks[j + 2].kind == "ident":
        j += 2
    nxt = toks[j + 1].text if j + 1 < len(toks) else ""
    if j != i:
        return nxt == "(" and not is_type_name(toks[j])
    return nxt in ("(", "=", ".", "[", "++", "--", "+=", "-=", "*=", "/=", "|=", "&=", "->", "<<=", ">>=", "^=")


def find_mutants(rel, text):
    toks = tokenize(text)
    tmpl = template_brackets(toks)
    func = scopes(toks)
    lines = text.split("\n")
    out = []

    def add(i_from, i_to_tok_end, start, end, replacement, what):
        line_no = text.count("\n", 0, start) + 1
        out.append({
            "file": rel,
            "function": func[i_from] or "(file scope)",
            "line": line_no,
            "line_text": " ".join(lines[line_no - 1].split()),
            "start": start,
            "end": end,
            "replacement": replacement,
            "what": what,
        })

    for i, t in enumerate(toks):
        prev = toks[i - 1] if i > 0 else None
        nxt = toks[i + 1] if i + 1 < len(toks) else None
        # operators
        if t.kind == "op" and t.text in SWAPS and i not in tmpl and prev is not None and nxt is not None:
            binary = operand_end(prev) and operand_start(nxt)
            if t.text == "*" and (is_type_name(prev) or (i - 1) in tmpl or prev.text == "const"):
                binary = False
            if t.text in ("+=", "-=", "*=", "/="):
                binary = operand_end(prev)
            if binary:
                add(i, i, t.start, t.end, SWAPS[t.text], f"{t.text} -> {SWAPS[t.text]}")
        # constants
        if t.kind == "number" and not (prev is not None and prev.text == "["):
            for d in (1, -1):
                r = number_shift(t.text, d)
                if r is not None:
                    add(i, i, t.start, t.end, r, f"{t.text} -> {r}")
        elif t.kind == "number":
            # an array size: only made larger would be a speed matter; both ways
            for d in (1, -1):
                r = number_shift(t.text, d)
                if r is not None:
                    add(i, i, t.start, t.end, r, f"{t.text} -> {r}")
        if t.kind == "char" and func[i] is not None:
            for d in (1, -1):
                r = char_shift(t.text, d)
                if r is not None:
                    add(i, i, t.start, t.end, r, f"{t.text} -> {r}")
        if t.kind == "ident" and t.text in ("true", "false"):
            r = "false" if t.text == "true" else "true"
            add(i, i, t.start, t.end, r, f"{t.text} -> {r}")
        # negated conditions
        if func[i] is not None and t.kind == "ident" and t.text in ("if", "while") and nxt is not None and nxt.text == "(":
            if prev is not None and prev.text == "}" and t.text == "while":
                pass  # do ... while: still a condition
            j = matching(toks, i + 1, "(", ")")
            if j is not None and j > i + 2:
                a, b = toks[i + 2].start, toks[j - 1].end
                add(i, j, a, b, "!(" + text[a:b] + ")", "condition negated")
        if func[i] is not None and t.text == "for" and nxt is not None and nxt.text == "(":
            j = matching(toks, i + 1, "(", ")")
            semis = [k for k in range(i + 2, j or i) if toks[k].text == ";"] if j else []
            if len(semis) == 2 and semis[1] > semis[0] + 1:
                a, b = toks[semis[0] + 1].start, toks[semis[1] - 1].end
                add(i, j, a, b, "!(" + text[a:b] + ")", "condition negated")
        # deleted statements
        if func[i] is not None and prev is not None and prev.text in (";", "{", "}", ")", "else") and statement_start_ok(toks, i):
            if prev.text == ")":
                # only the body of an if, for or while without braces
                k = matching_back(toks, i - 1)
                if k is None or k == 0 or toks[k - 1].text not in CONTROL:
                    continue
            j = i
            depth = 0
            while j < len(toks):
                if toks[j].text in ("(", "[", "{"):
                    depth += 1
                elif toks[j].text in (")", "]", "}"):
                    depth -= 1
                    if depth < 0:
                        break
                elif toks[j].text == ";" and depth == 0:
                    break
                j += 1
            if j < len(toks) and toks[j].text == ";":
                add(i, j, t.start, toks[j].end, "{}", "statement deleted")
    return out


def matching_back(toks, j):
    depth = 0
    for k in range(j, -1, -1):
        if toks[k].text == ")":
            depth += 1
        elif toks[k].text == "(":
            depth -= 1
            if depth == 0:
                return k
    return None


def source_files(only):
    found = []
    for pattern in SOURCE_GLOBS:
        base, _, name = pattern.rpartition("/")
        for dirpath, _dirs, files in os.walk(os.path.join(ROOT, base.split("/")[0])):
            for f in files:
                rel = os.path.relpath(os.path.join(dirpath, f), ROOT)
                if fnmatch.fnmatch(rel, pattern) and rel not in found:
                    found.append(rel)
    found = [f for f in sorted(found) if not any(fnmatch.fnmatch(f, p) for p in NOT_MUTATED)]
    if only:
        found = [f for f in found if any(fnmatch.fnmatch(f, p) for p in only)]
    return found


def all_mutants(only):
    mutants = []
    for rel in source_files(only):
        with open(os.path.join(ROOT, rel), encoding="utf-8") as fh:
            text = fh.read()
        found = find_mutants(rel, text)
        # One key per mutant: the same mutation of the same line text in one
        # function counts up.
        seen = {}
        for m in found:
            base = (m["file"], m["function"], m["line_text"], m["what"])
            seen[base] = seen.get(base, 0) + 1
            m["nth"] = seen[base]
        mutants.extend(found)
    for n, m in enumerate(mutants):
        m["id"] = n
    return mutants


def key_of(m):
    what = m["what"] if m["nth"] == 1 else f"{m['what']} #{m['nth']}"
    return (m["file"], m["function"], m["line_text"], what)


# --------------------------------------------------------------------------
# The list of mutants that are not to be killed, with their reasons.
#
# One entry a line: file | function | mutated line's text | mutation | kind: reason
# kind is one of: equivalent, speed, fault, pending, other-build.

KINDS = {
    "equivalent": "equivalent",
    "speed": "speed only",
    "fault": "needs an injected fault",
    "pending": "moves which check reports a failure already pending",
    "other-build": "runs only in another build",
}


def load_known(path):
    known = {}
    if not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as fh:
        for n, raw in enumerate(fh, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            # The line's text may hold " | " itself: it is what stands between
            # the function and the mutation.
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) < 5 or ":" not in parts[-1]:
                sys.exit(f"{path}:{n}: expected 'file | function | line | mutation | kind: reason'")
            parts = parts[:2] + [" | ".join(parts[2:-2])] + parts[-2:]
            kind, _, reason = parts[4].partition(":")
            if kind.strip() not in KINDS:
                sys.exit(f"{path}:{n}: unknown kind {kind.strip()!r}")
            known[(parts[0], parts[1], " ".join(parts[2].split()), parts[3])] = (kind.strip(), reason.strip(), n)
    return known


# --------------------------------------------------------------------------
# Work trees and runs.

# The largest file a mutant's tests may write: a mutant that makes a tool or
# a test write without end is stopped there (and so killed) before it fills
# the disk. The suite's largest file is 100 MB.
FILE_SIZE_LIMIT = 2 << 30


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, FILE_SIZE_LIMIT))


def run(cmd, cwd, timeout, log=None, env=None):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, timeout=timeout, start_new_session=True, env=env,
                           preexec_fn=limit_file_size)
        out = p.stdout.decode("utf-8", "replace")
        return p.returncode, out
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        return None, out


def tracked_files():
    p = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                       stdout=subprocess.PIPE, check=True)
    return [f for f in p.stdout.decode().split("\0") if f and not f.startswith("build/")]


class Tree:
    """A copy of the sources with its own test and sanitize builds."""

    def __init__(self, path, ctest_jobs, test_timeout):
        self.path = path
        # The tests' scratch files go here, and go with each run: a test
        # ended by its timeout leaves its own behind.
        self.tmp = os.path.join(path, "tmp")
        self.ctest_jobs = ctest_jobs
        self.test_timeout = test_timeout
        self.sanitize_ready = False
        self.lock = threading.Lock()

    def populate(self, files):
        for f in files:
            src = os.path.join(ROOT, f)
            dst = os.path.join(self.path, f)
            if not os.path.isfile(src):
                continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(src, "rb") as a:
                data = a.read()
            if os.path.exists(dst):
                with open(dst, "rb") as b:
                    if b.read() == data:
                        continue
            with open(dst, "wb") as b:
                b.write(data)
            shutil.copymode(src, dst)

    def build(self, preset):
        build_dir = os.path.join(self.path, "build", preset)
        if not os.path.exists(os.path.join(build_dir, "build.ninja")):
            rc, out = run(["cmake", "--preset", preset], self.path, 600)
            if rc != 0:
                return False, out
        rc, out = run(["cmake", "--build", build_dir, "-j", "2"], self.path, 900)
        return rc == 0, out

    def ctest(self, preset, whole_timeout):
        build_dir = os.path.join(self.path, "build", preset)
        # Without the cost data of earlier runs ctest keeps the suite's order:
        # the quick unit tests first.
        cost = os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")
        if os.path.exists(cost):
            os.remove(cost)
        shutil.rmtree(self.tmp, ignore_errors=True)
        os.makedirs(self.tmp)
        env = dict(os.environ, TMPDIR=self.tmp)
        rc, out = run(["ctest", "--test-dir", build_dir, "--stop-on-failure", "-j", str(self.ctest_jobs),
                       "--timeout", str(self.test_timeout), "--output-on-failure"], self.path, whole_timeout,
                      env=env)
        shutil.rmtree(self.tmp, ignore_errors=True)
        if rc is None:
            return "timeout", out
        if rc == 0:
            return "passed", out
        if "***Timeout" in out:
            return "timeout", out
        return "failed", out


def first_failure(out):
    for line in out.splitlines():
        if re.search(r"\*\*\*(Failed|Timeout|Exception)|\(Failed\)|\(Timeout\)|\(Subprocess aborted\)", line):
            m = re.search(r"Test\s+#\d+: (\S+)", line)
            return m.group(1) if m else line.strip()
    return ""


def judge(tree, m, sources, sanitize, whole_timeout, preset="default"):
    """Builds and tests one mutant in tree with the preset; sanitize: a
    survivor is run once more under the sanitize build."""
    rel = m["file"]
    original = sources[rel]
    mutated = original[:m["start"]] + m["replacement"] + original[m["end"]:]
    path = os.path.join(tree.path, rel)
    with tree.lock:
        try:
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(mutated)
            ok, _out = tree.build(preset)
            if not ok:
                return {"result": "stillborn", "by": "does not compile"}
            verdict, out = tree.ctest(preset, whole_timeout)
            if verdict == "failed":
                return {"result": "killed", "by": first_failure(out)}
            if verdict == "timeout":
                return {"result": "killed", "by": "timeout"}
            if sanitize:
                ok, _out = tree.build("sanitize")
                if ok:
                    verdict, out = tree.ctest("sanitize", whole_timeout * 3)
                    if verdict == "failed":
                        return {"result": "killed", "by": "sanitize: " + first_failure(out)}
                    if verdict == "timeout":
                        return {"result": "killed", "by": "sanitize: timeout"}
            return {"result": "survived", "by": ""}
        finally:
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(original)


def diff_of(m, sources):
    original = sources[m["file"]]
    mutated = original[:m["start"]] + m["replacement"] + original[m["end"]:]
    d = difflib.unified_diff(original.splitlines(), mutated.splitlines(), "a/" + m["file"], "b/" + m["file"],
                             n=1, lineterm="")
    return "\n".join(list(d)[2:])


def report_kind(args, results, by_id, known, sources):
    """The report of a run over the mutants listed with one kind: each kill
    confirms its entry in the build that judged it."""
    killed = [r for r in results if r["result"] == "killed"]
    stillborn = [r for r in results if r["result"] == "stillborn"]
    alive = [r for r in results if r["result"] == "survived"]
    print(f"\n{len(results)} mutants listed as {args.kind}, judged by the {args.preset} preset: "
          f"{len(killed)} killed, {len(alive)} survived, {len(stillborn)} do not compile")
    if alive:
        print("\nsurvivors (their entry's reason must hold in every build):")
        for r in alive:
            m = by_id[r["id"]]
            kind, reason, n = known[key_of(m)]
            print(f"  line {n}: {m['file']}:{m['line']} {m['what']} ({kind}: {reason})")
    return 1 if alive else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", type=int, default=5, help="mutants built and tested at once (default 5)")
    ap.add_argument("--ctest-jobs", type=int, default=1, help="tests ctest runs at once per mutant (default 1)")
    ap.add_argument("--timeout", type=int, default=30, help="seconds one test may take (default 30)")
    ap.add_argument("--suite-timeout", type=int, default=300, help="seconds one mutant's ctest may take (default 300)")
    ap.add_argument("--files", nargs="*", help="only these sources (globs relative to the tree)")
    ap.add_argument("--match", help="only mutants whose line text holds this text")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--again", action="store_true",
                    help="run again only the last run's survivors and the mutants of files whose text changed; "
                         "the other results are taken over (tests only added since: a kill stays a kill)")
    ap.add_argument("--recheck-listed", action="store_true",
                    help="with --again, run the listed survivors again too (else their result is taken over)")
    ap.add_argument("--no-sanitize", action="store_true", help="skip the sanitize run of the survivors")
    ap.add_argument("--work", default=None, help="folder of the work trees (default build/mutation, or "
                    "build/mutation-<preset> for another preset)")
    ap.add_argument("--preset", default="default",
                    help="the configure and test preset that judges the mutants (default: default); another "
                         "preset has no sanitize pass")
    ap.add_argument("--kind", choices=sorted(KINDS),
                    help="only the mutants listed with this kind, such as other-build with --preset i686; "
                         "then a kill confirms the entry, and a survivor is reported")
    ap.add_argument("--known", default=KNOWN, help="the list of mutants not to be killed")
    args = ap.parse_args()
    if args.work is None:
        name = "mutation" if args.preset == "default" else f"mutation-{args.preset}"
        args.work = os.path.join(ROOT, "build", name)
    if args.preset != "default":
        args.no_sanitize = True

    mutants = all_mutants(args.files)
    if args.match:
        mutants = [m for m in mutants if args.match in m["line_text"]]
    sources = {}
    for m in mutants:
        if m["file"] not in sources:
            with open(os.path.join(ROOT, m["file"]), encoding="utf-8") as fh:
                sources[m["file"]] = fh.read()
    known = load_known(args.known)
    if args.kind:
        mutants = [m for m in mutants if key_of(m) in known and known[key_of(m)][0] == args.kind]
    results_path = os.path.join(args.work, "results.json")

    if args.list:
        for m in mutants:
            k = key_of(m)
            mark = f"  [{known[k][0]}]" if k in known else ""
            print(f"{m['file']}:{m['line']}: {m['function']}: {m['what']}{mark}\n    {m['line_text']}")
        print(f"{len(mutants)} mutants")
        return 0

    digest = {rel: hashlib.sha256(text.encode()).hexdigest() for rel, text in sources.items()}
    taken_over = []
    if args.again:
        with open(results_path, encoding="utf-8") as fh:
            last = {tuple(r["key"]): r for r in json.load(fh)}
        to_run = []
        for m in mutants:
            r = last.get(key_of(m))
            listed = key_of(m) in known and not args.recheck_listed
            if r is not None and (r["result"] != "survived" or listed) and r.get("source") == digest[m["file"]]:
                taken_over.append(dict(r, id=m["id"]))
            else:
                to_run.append(m)
        print(f"{len(taken_over)} results taken over from the last run", flush=True)
        mutants = to_run

    os.makedirs(args.work, exist_ok=True)
    files = tracked_files()
    trees = [Tree(os.path.join(args.work, f"tree{n}"), args.ctest_jobs, args.timeout) for n in range(max(1, args.jobs))]
    print(f"{len(mutants)} mutants, {len(trees)} work trees in {args.work}", flush=True)

    def prepare(tree):
        tree.populate(files)
        ok, out = tree.build(args.preset)
        if not ok:
            return "build failed:\n" + out[-3000:]
        verdict, out = tree.ctest(args.preset, args.suite_timeout)
        if verdict != "passed":
            return "tests fail without a mutant:\n" + out[-3000:]
        if not args.no_sanitize:
            ok, out = tree.build("sanitize")
            if not ok:
                return "sanitize build failed:\n" + out[-3000:]
        return None

    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        problems = [p for p in pool.map(prepare, trees) if p]
    if problems:
        print(problems[0])
        return 2

    free = list(trees)
    free_lock = threading.Lock()
    done = [0]
    started = time.time()
    # The results so far are saved as they come, so that a run that stops
    # early still leaves them to --again.
    finished = list(taken_over)

    def save(results):
        with open(results_path + ".new", "w", encoding="utf-8") as fh:
            json.dump(results, fh, indent=1)
        os.replace(results_path + ".new", results_path)

    def one(m):
        with free_lock:
            tree = free.pop()
        try:
            # A mutant listed as not to be killed needs no sanitize run: a kill
            # by the plain suite is what would make its entry stale.
            r = judge(tree, m, sources, not args.no_sanitize and key_of(m) not in known, args.suite_timeout,
                      args.preset)
        finally:
            with free_lock:
                free.append(tree)
        r["key"] = list(key_of(m))
        r["id"] = m["id"]
        r["source"] = digest[m["file"]]
        with free_lock:
            done[0] += 1
            n = done[0]
            finished.append(r)
            if n % 20 == 0:
                save(finished)
        mins = (time.time() - started) / 60
        print(f"[{n}/{len(mutants)} {mins:.0f} min] {r['result']:9} {m['file']}:{m['line']} {m['what']}"
              + (f"  ({r['by']})" if r["by"] else ""), flush=True)
        return r

    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        results = list(pool.map(one, mutants)) + taken_over
    mutants = all_mutants(args.files)
    if args.match:
        mutants = [m for m in mutants if args.match in m["line_text"]]
    save(results)

    # The report.
    if args.kind:
        mutants = [m for m in mutants if key_of(m) in known and known[key_of(m)][0] == args.kind]
    by_id = {m["id"]: m for m in mutants}
    if args.kind:
        return report_kind(args, results, by_id, known, sources)
    per_file = {}
    survivors = []
    listed_killed = []
    for r in results:
        m = by_id[r["id"]]
        k = key_of(m)
        f = per_file.setdefault(m["file"], {"mutants": 0, "stillborn": 0, "killed": 0, "listed": 0, "survived": 0})
        f["mutants"] += 1
        if r["result"] == "stillborn":
            f["stillborn"] += 1
        elif r["result"] == "killed":
            f["killed"] += 1
            if k in known:
                listed_killed.append((m, known[k]))
        elif k in known:
            f["listed"] += 1
        else:
            f["survived"] += 1
            survivors.append(m)

    print()
    print(f"{'file':32} {'mutants':>7} {'no build':>8} {'killed':>6} {'listed':>6} {'survived':>8} {'score':>7}")
    total = {"mutants": 0, "stillborn": 0, "killed": 0, "listed": 0, "survived": 0}
    for name in sorted(per_file):
        f = per_file[name]
        for x in total:
            total[x] += f[x]
        judged = f["killed"] + f["survived"]
        score = f"{100.0 * f['killed'] / judged:.1f}%" if judged else "-"
        print(f"{name:32} {f['mutants']:7} {f['stillborn']:8} {f['killed']:6} {f['listed']:6} {f['survived']:8} {score:>7}")
    judged = total["killed"] + total["survived"]
    score = f"{100.0 * total['killed'] / judged:.1f}%" if judged else "-"
    print(f"{'all':32} {total['mutants']:7} {total['stillborn']:8} {total['killed']:6} {total['listed']:6} "
          f"{total['survived']:8} {score:>7}")
    print("score: killed / (killed + survived); listed mutants (known_survivors.txt) and ones that do not "
          "compile are left out")

    kinds = {}
    for r in results:
        k = key_of(by_id[r["id"]])
        if r["result"] == "survived" and k in known:
            kinds[known[k][0]] = kinds.get(known[k][0], 0) + 1
    if kinds:
        print("listed survivors by kind: " + ", ".join(f"{kinds[k]} {KINDS[k]}" for k in KINDS if k in kinds))

    if survivors:
        print(f"\n{len(survivors)} survivors:")
        for m in survivors:
            k = key_of(m)
            print(f"\n{m['file']}:{m['line']}: in {m['function']}: {m['what']}")
            print("  key: " + " | ".join(k))
            print(diff_of(m, sources))
    if listed_killed:
        print("\nlisted in known_survivors.txt but killed now (the entry can go):")
        for m, (kind, reason, n) in listed_killed:
            print(f"  line {n}: {m['file']}:{m['line']} {m['what']} ({kind}: {reason})")
    if not args.files and not args.match:
        keys = {key_of(m) for m in mutants}
        stale = [(n, k) for k, (_kind, _r, n) in known.items() if k not in keys]
        if stale:
            print("\nentries of known_survivors.txt that match no mutant (the code moved on):")
            for n, k in sorted(stale):
                print(f"  line {n}: " + " | ".join(k))
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
