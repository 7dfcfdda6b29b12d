#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation testing of core/ and tools/.

Lists small faults (mutants) of the sources: relational and arithmetic
operators swapped, integer and character constants moved by one, conditions
negated, statements deleted, true and false swapped. Each mutant is built in
a work tree of its own (one tree per parallel job, a copy of the sources)
and judged by every build here that compiles its line, one after another
until one kills it:

    default    the test workflow's build and suite (x86-64, debug)
    portable   the core's portable forms alone, with the whole suite
    i686       32-bit x86 Linux, with the whole suite
    s390x      the tools cross-built for big-endian s390x, judged by the
               end-to-end suite under qemu (s390x-e2e)
    windows    the tools as 32-bit Windows programs, judged by the
               end-to-end suite under Wine (windows-e2e)

Which builds compile a line the preprocessor says (each build's compile
commands, run with -E). A build runs only the tests whose programs the
mutant changes and that reach the mutated function in a coverage run of
the test workflow's build (each test run alone), the tests that killed
mutants of the same file first, and stops at the first failure. Before any
mutant, every suite runs once on the unmutated tree (the baseline). The
builds are made without warnings as errors, so
that a mutant the compiler only warns about is judged by the tests too; one
that survives every test but makes a warning is a warning-only kill. A
mutant that survives every build is run once more under the sanitize build
(when it is not listed in known_survivors.txt) and under valgrind's memcheck
(when it is not listed, or listed as equivalent or speed), which kill it
when it makes a memory fault. Prints the score per file and per build, the
warning-only kills, the builds that failed with their first error, the
listed entries by kind and every survivor with its diff.

Mutants that cannot be killed (equivalent ones, ones that change only the
speed, ...) are listed with a reason in known_survivors.txt beside this
script, keyed by file, function, the text of the mutated line and the
mutation, so that the list survives edits elsewhere.

    tests/mutation/mutate.py --list            # the mutants, nothing built
    tests/mutation/mutate.py --jobs 8          # the whole run
    tests/mutation/mutate.py --files core/text_file.cpp --jobs 8
    tests/mutation/mutate.py --again           # what changed since the
                                               # last run, judged again

Exit status: 0 when every mutant is killed or listed, 1 otherwise, 2 when
an unmutated build does not build or does not pass its own tests (the
baseline).
"""

import argparse
import concurrent.futures
import difflib
import fnmatch
import glob
import hashlib
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
KNOWN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_survivors.txt")

# The sources mutated. The Windows platform layer is left out: of the builds
# here only the Windows one compiles it, and its end-to-end suite alone
# would judge it.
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
    """Splits C++ text into tokens (no blanks, comments or preprocessor
    lines), each with its offsets and line; raises ValueError on text it
    cannot read."""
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
    """True when the token names a type (a builtin, one of ours, a *_t)."""
    return t.kind == "ident" and (t.text in TYPE_WORDS or t.text.endswith("_t") or t.text[:1].isupper() and len(t.text) == 1)


def operand_end(t):
    """True when the token can end an operand (so that an operator after it is binary)."""
    return t.kind in ("ident", "number", "char", "string") and t.text not in KEYWORDS or t.text in (")", "]")


def operand_start(t):
    """True when the token can start an operand."""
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
    """For each token, the name of the function whose body holds it, or None
    outside every function body."""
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
    """The index of the bracket that closes the one at i, or None."""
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
    """The character literal moved by delta, or None where that is no plain character."""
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
    """The integer literal moved by delta in its own base, or None (below 0, not an integer)."""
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
    """Every mutant of the source rel with the text: dicts with the file, the
    function, the line and its text, the span replaced and its replacement,
    and the mutation as the report prints it."""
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
                # The statement's line ends stay, so that no line below moves
                # (a failure report names its line).
                gone = "{}" + "\n" * text.count("\n", t.start, toks[j].end)
                add(i, j, t.start, toks[j].end, gone, "statement deleted")
    return out


def matching_back(toks, j):
    """The index of the ( that opens the ) at j, or None."""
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
    """The mutated sources (relative to the tree), only those matching a glob of
    only when it is given."""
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
    """The mutants of every source (of only), in a stable order, each with its
    id and its count among mutants with the same key ("nth")."""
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


def declared_name(line_text):
    """The name a file-scope line declares: the first name followed by =,
    [, { or ; (a constant, a table, a member, a variable); None for a line
    that declares none this way (a function's head, the rest of a long
    initialiser)."""
    try:
        toks = tokenize(line_text)
    except ValueError:
        return None
    for a, b in zip(toks, toks[1:]):
        if a.text == "(":
            return None
        if a.kind == "ident" and a.text not in KEYWORDS and not is_type_name(a) and b.text in ("=", "[", "{", ";"):
            return a.text
    return None


class Uses:
    """Where the core's and the tools' sources name each name: (file, line,
    function or None at file scope, the text of that line); and the names
    that a test source or a preprocessor line holds, whose uses cannot all
    be seen here."""

    def __init__(self, root):
        self.at = {}
        self.hidden = set()
        for rel in source_files(None) + [f for pattern in NOT_MUTATED for f in glob.glob(pattern, root_dir=root)]:
            with open(os.path.join(root, rel), encoding="utf-8") as fh:
                text = fh.read()
            lines = text.split("\n")
            toks = tokenize(text)
            func = scopes(toks)
            for t, f in zip(toks, func):
                if t.kind == "ident":
                    self.at.setdefault(t.text, []).append((rel, t.line, f, " ".join(lines[t.line - 1].split())))
            for line in lines:
                if line.lstrip().startswith("#"):
                    self.hidden.update(re.findall(r"[A-Za-z_]\w*", line))
        for dirpath, _dirs, files in os.walk(os.path.join(root, "tests")):
            for f in files:
                if f.endswith((".cpp", ".h", ".in")):
                    with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                        self.hidden.update(re.findall(r"[A-Za-z_]\w*", fh.read()))

    def lines_naming(self, m):
        """The (file, line) of every use in a function of what the
        file-scope line of a source file (not a header) of mutant m
        declares, and of what the file-scope lines that name it declare, in
        turn; None when it cannot tell (no name, a name that a header, a
        test or a preprocessor line holds, a use it cannot follow)."""
        name = declared_name(m["line_text"])
        if name is None:
            return None
        found, seen, todo = set(), {name}, [name]
        while todo:
            n = todo.pop()
            if n in self.hidden:
                return None
            for rel, line, func, text in self.at.get(n, []):
                if rel.endswith(".h"):
                    return None
                if func is not None:
                    found.add((rel, line))
                elif not (rel == m["file"] and line == m["line"]):
                    other = declared_name(text)
                    if other is None:
                        return None
                    if other not in seen:
                        seen.add(other)
                        todo.append(other)
        return found or None


def key_of(m):
    """The key of a mutant in known_survivors.txt and in the results: file,
    function, the line's text, the mutation (with #n for the n-th alike)."""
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
    """The entries of the list at path: key -> (kind, reason, line number);
    exits with a message on a line it cannot read."""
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
# The builds that judge the mutants.
#
# Each build is one or more build folders of a work tree, each a configure
# preset (and a target, None for all) with the cache variables below added:
#   name      the build's name in the report
#   dirs      (folder under build/, preset, target, extra cache variables);
#             {tree} and {work} in a variable stand for those folders
#   code      the folder whose compile commands say which lines it compiles
#   suite     the folder whose ctest judges it
#   labels    the labels of the suite's tests that judge (None: every test)
#   watch     (folder, program or None for all): the programs whose bytes
#             decide whether a mutant reaches the suite at all
#   needs     the commands it needs here; probe: a command that must work
#   factor    how many times the usual time a test of it may take
#   wine      the Wine prefix its suite runs in (brought up and down here)
#   coverage  the coverage build whose run tells which tests reach a
#             function in it: "coverage" (x86-64) unless another is named;
#             the 32-bit builds take the paths of the i686 one (the SSE2
#             column sums, the 32-bit limbs), which x86-64 never runs,
#             the portable build those of its own (the plain loops that do
#             all the work there) and s390x those of its own (the plain
#             loops in every tool)
#   covered   True where the build takes the paths of its coverage build
#             (the test workflow's build, the sanitize one on the same
#             code, i686, Windows, which compiles the same core with the
#             same forms chosen, the portable build and s390x): a
#             function that no test of its suite runs there cannot be
#             told apart by its tests
#   reach     which tests of its suite judge a mutant: those that run the
#             mutated line or function ("function") or any function of its
#             file ("file") in its coverage run
# The builds judge a mutant in this order; the first kill ends it.

# A folder whose end-to-end suite runs the tools of another folder builds
# only its test program (tool_tests), and optimised: the program is the
# judge there, not what is judged, and its models of the tools read the
# suite's largest inputs (100 MB) many times faster so.
HARNESS = ["CMAKE_BUILD_TYPE=Release"]

# The test workflow's build folder, without debug information: it takes
# time to write and link, and a mutant that compiles to the same code then
# gives the same programs, which need no test.
DEFAULT_DIR = ("default", "default", None, ["CMAKE_CXX_FLAGS_DEBUG="])

BUILDS = [
    {"name": "default", "dirs": [DEFAULT_DIR], "code": "default", "suite": "default",
     "labels": None, "watch": [("default", None)], "needs": ["g++"], "factor": 1, "reach": "function",
     "covered": True},
    {"name": "portable", "dirs": [("portable", "portable", None, [])], "code": "portable", "suite": "portable",
     "labels": None, "watch": [("portable", None)], "needs": ["g++"], "factor": 1, "reach": "function",
     "coverage": "coverage-portable", "covered": True},
    {"name": "i686", "dirs": [("i686", "i686", None, [])], "code": "i686", "suite": "i686",
     "labels": None, "watch": [("i686", None)], "needs": ["g++"], "factor": 1, "reach": "function",
     "probe": ["g++", "-m32", "-march=i686", "-x", "c++", "-", "-o", "/dev/null"],
     "coverage": "coverage-i686", "covered": True},
    {"name": "s390x", "dirs": [("s390x", "s390x", None, []), ("s390x-e2e", "s390x-e2e", "tool_tests", HARNESS)],
     "code": "s390x", "suite": "s390x-e2e", "labels": "e2e",
     "watch": [("s390x", None), ("s390x-e2e", "tests/tool_tests")],
     "needs": ["s390x-linux-gnu-g++", "qemu-s390x"], "factor": 3, "reach": "function",
     "coverage": "coverage-s390x", "covered": True},
    {"name": "windows", "dirs": [("windows", "windows", None, []), ("windows-e2e", "windows-e2e", "tool_tests", HARNESS)],
     "code": "windows", "suite": "windows-e2e", "labels": "e2e",
     "watch": [("windows", None), ("windows-e2e", "tests/tool_tests")],
     "needs": ["i686-w64-mingw32-g++", "wine", "wineserver"], "factor": 3, "wine": "windows-e2e/wine-prefix",
     "reach": "function", "coverage": "coverage-i686", "covered": True},
]

# The passes a survivor of every build gets: the sanitize build's suite, and
# memcheck on the test workflow's build (the unit tests under valgrind, and
# the end-to-end tests with each tool run under valgrind by the runner that
# the memcheck folder's tests are built with).
SANITIZE = {"name": "sanitize", "dirs": [("sanitize", "sanitize", None, [])], "code": "sanitize",
            "suite": "sanitize", "labels": None, "watch": [("sanitize", None)], "needs": ["g++"], "factor": 3,
            "reach": "function", "covered": True}
MEMCHECK = {"name": "memcheck",
            "dirs": [DEFAULT_DIR,
                     ("memcheck", "default", "tool_tests",
                      ["DECIMAL_TOOLS_UNDER_TEST={tree}/build/default",
                       "DECIMAL_TOOLS_RUNNER={work}/memcheck-run;{tree}/build/memcheck-logs"] + HARNESS)],
            "code": "default", "suite": "memcheck", "labels": None,
            "watch": [("default", None), ("memcheck", "tests/tool_tests")], "needs": ["valgrind"], "factor": 20,
            "reach": "function", "covered": True}
# The coverage build (first work tree only), which tells the tests that
# reach each function: every test of the suite run alone, each with its own
# counts (GCOV_PREFIX), read by gcov.
COVERAGE = {"name": "coverage", "dirs": [("coverage", "coverage", None, [])], "code": "coverage",
            "suite": "coverage", "labels": None, "watch": [], "needs": ["gcov", "gcovr"], "factor": 3}
# The same for the 32-bit paths: the i686 build counted, unoptimised so
# that each function's entries are counted where it is inlined elsewhere.
COVERAGE_I686 = {"name": "coverage-i686",
                 "dirs": [("coverage-i686", "i686", None, ["DECIMAL_TOOLS_COVERAGE=ON", "CMAKE_BUILD_TYPE=Debug"])],
                 "code": "coverage-i686", "suite": "coverage-i686", "labels": None, "watch": [],
                 "needs": ["gcov", "gcovr"], "factor": 3,
                 "probe": ["g++", "-m32", "-march=i686", "--coverage", "-x", "c++", "-", "-o", "/dev/null"]}
# And for the portable-only build, whose tools take the plain loops that
# the test workflow's tools pass by for the fast forms.
COVERAGE_PORTABLE = {"name": "coverage-portable",
                     "dirs": [("coverage-portable", "portable", None,
                               ["DECIMAL_TOOLS_COVERAGE=ON", "CMAKE_BUILD_TYPE=Debug"])],
                     "code": "coverage-portable", "suite": "coverage-portable", "labels": None, "watch": [],
                     "needs": ["gcov", "gcovr"], "factor": 3}
# And for big-endian s390x, whose fastest forms are the plain loops: its
# tools counted, run by the end-to-end suite under qemu; the counts are
# read by the cross compiler's gcov.
COVERAGE_S390X = {"name": "coverage-s390x",
                  "dirs": [("coverage-s390x", "s390x", None, ["DECIMAL_TOOLS_COVERAGE=ON", "CMAKE_BUILD_TYPE=Debug"]),
                           ("coverage-s390x-e2e", "s390x-e2e", "tool_tests",
                            ["DECIMAL_TOOLS_UNDER_TEST={tree}/build/coverage-s390x"] + HARNESS)],
                  "code": "coverage-s390x", "suite": "coverage-s390x-e2e", "labels": None, "watch": [],
                  "needs": ["s390x-linux-gnu-gcov", "qemu-s390x"], "factor": 3, "gcov": "s390x-linux-gnu-gcov"}
COVERAGES = [COVERAGE, COVERAGE_I686, COVERAGE_PORTABLE, COVERAGE_S390X]

# What every build folder gets: warnings are not errors (a mutant the
# compiler warns about is still judged by the tests), and the compile
# commands are written out.
CACHE_VARIABLES = ["DECIMAL_TOOLS_WERROR=OFF", "CMAKE_COMPILE_WARNING_AS_ERROR=OFF",
                   "CMAKE_EXPORT_COMPILE_COMMANDS=ON"]

# Memcheck: valgrind's options, the errors of the test framework left out
# (googletest prints the padding bytes of a parameter struct when it names
# a test), the end-to-end tests that cannot run under it and how many tests
# judge a mutant.
VALGRIND = ["valgrind", "--tool=memcheck", "-q", "--error-exitcode=99",
            "--error-markers=MEMCHECK-ERROR-BEGIN,MEMCHECK-ERROR-END"]
SUPPRESSIONS = """\
{
   test framework prints the padding bytes of a test's parameter
   Memcheck:Cond
   ...
   fun:*PrintBytesInObjectTo*
}
{
   test framework prints the padding bytes of a test's parameter
   Memcheck:Value8
   ...
   fun:*PrintBytesInObjectTo*
}
{
   test framework prints the padding bytes of a test's parameter
   Memcheck:Value4
   ...
   fun:*PrintBytesInObjectTo*
}
"""
# The standard handles' tests look at the descriptors of the process they
# start, the waits at its timing and the system calls' tests at its calls:
# under memcheck that process is valgrind.
MEMCHECK_SKIP = ["table/handles.*", "handles.*", "waits.*", "system_calls.*"]
# A test that takes longer than this (seconds, in the test workflow's
# unmutated run) takes minutes under valgrind and is left out of memcheck.
MEMCHECK_LONGEST = 1.0
MEMCHECK_TESTS = 12
# The seconds under memcheck (in the baseline's run) that the tests chosen
# for one mutant may take together. An end-to-end test starts each tool in
# valgrind, so what it costs there follows how many tools it starts, not
# its own time. A memory error shows in any test that runs the faulty
# code, so a quicker test that runs it comes before a slower one that
# killed more.
MEMCHECK_BUDGET = 10.0
# The tests that judge a mutant under memcheck when no test has killed a
# mutant of its function or file yet.
MEMCHECK_FALLBACK = ["examples.*", "table/*_cases.run/worked_example*"]

# How many tests that killed mutants of the same file a build runs first.
FIRST_TESTS = 8
# The seconds (in its unmutated run) of the longest test that runs with the
# quick ones, before the long tests.
QUICK_TEST = 1.0
# The least time in seconds (times a build's factor) a test may take when
# the tests run together took a tenth of it or less unmutated.
QUICK_LIMIT = 10

# The largest file a mutant's tests may write: a mutant that makes a tool or
# a test write without end is stopped there (and so killed) before it fills
# the disk. The suite's largest file is 100 MB.
FILE_SIZE_LIMIT = 2 << 30

# What the results of --again depend on, beside the settings: every tracked
# file but these (the list of known survivors decides only which passes a
# survivor gets, and a result records the passes it had), in groups. A kill
# stays a kill while the code and the build files ("code") and the files of
# the test program that killed it stay; any other result needs every group
# unchanged.
DIGEST_LEFT_OUT = ["tests/mutation/known_survivors.txt", "CONTRIBUTING.md", "BENCHMARKS.md", ".ci/*", "bench/*",
                   ".clang-tidy", ".gitignore", ".gitattributes"]
TEST_GROUPS = {
    "unit": ["tests/unit/*", "tests/support/*"],
    "e2e": ["tests/e2e/*", "tests/support/*", "tests/wine/*", "tests/win32/*", "tests/fuzz/README.md",
            "README.md", "CHANGELOG.md", "examples/*"],
    "faults": ["tests/faults/*", "tests/support/*", "examples/*"],
}


# --------------------------------------------------------------------------
# Running things.

def limit_file_size():
    """In a child process: no file written larger than FILE_SIZE_LIMIT."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, FILE_SIZE_LIMIT))


def run(cmd, cwd, timeout, env=None, stdin=None, errors=True):
    """Runs cmd in its own session; returns (exit status, output with
    standard error unless errors is False), the status None when it ran out
    of time (its whole process group is then killed)."""
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT if errors else subprocess.DEVNULL,
                         stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                         start_new_session=True, env=env, preexec_fn=limit_file_size)
    try:
        out, _ = p.communicate(stdin, timeout=timeout)
        return p.returncode, out.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, 9)
        except ProcessLookupError:
            pass
        out, _ = p.communicate()
        return None, out.decode("utf-8", "replace")


def tracked_files():
    """The files of the tree that git tracks or would track, build/ left out."""
    p = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                       stdout=subprocess.PIPE, check=True)
    return sorted(f for f in p.stdout.decode().split("\0") if f and not f.startswith("build/")
                  and os.path.isfile(os.path.join(ROOT, f)))


def available(build):
    """True when this machine has what the build needs."""
    if any(shutil.which(c) is None for c in build["needs"]):
        return False
    if build.get("probe"):
        with tempfile.TemporaryDirectory() as tmp:   # where a counting probe leaves its notes
            rc, _ = run(build["probe"], tmp, 60, stdin=b"int main() {}\n")
        return rc == 0
    return True


def ctest_numbers(numbers):
    """The ctest arguments that select exactly the tests of these numbers
    (their places in the suite's list, from 1)."""
    return ["-I", "0,0,0," + ",".join(str(n) for n in sorted(numbers))]


# --------------------------------------------------------------------------
# Reading what builds and tests say.

def first_error(out, tree_path):
    """The first line of a build's output that reports an error (the
    compiler's or the linker's), with the work tree's path left out."""
    lines = out.splitlines()
    for line in lines:
        if re.search(r"\berror:|undefined reference|multiple definition of|cannot find -l", line):
            return line.replace(tree_path + "/", "").strip()
    for n, line in enumerate(lines):
        if line.startswith("FAILED:"):
            return line.replace(tree_path + "/", "").strip()
    return lines[-1].strip() if lines else "no output"


def warnings_in(out, tree_path):
    """The warning lines of a build's output, with the work tree's path left
    out (so that those of one tree match another's)."""
    found = []
    for line in out.splitlines():
        if re.search(r"\bwarning:", line):
            found.append(line.replace(tree_path + "/", "").strip())
    return found


def discovery_failure(out):
    """The test program whose listing of its tests failed after it was built
    (it crashed or hung when started), or None."""
    if "Error running test executable" not in out:
        return None
    m = re.search(r"Path: '([^']+)'", out)
    return os.path.basename(m.group(1)) if m else "a test program"


def first_failure(out):
    """The name of the first test ctest reports as failed or timed out."""
    for line in out.splitlines():
        if re.search(r"\*\*\*(Failed|Timeout|Exception)|\(Failed\)|\(Timeout\)|\(Subprocess aborted\)|"
                     r"\*\*\*Not Run|Exception: SegFault|Child aborted", line):
            m = re.search(r"Test\s+#\d+: (\S+)", line) or re.search(r"\d+ - (\S+) \(", line)
            return m.group(1) if m else line.strip()
    return ""


def test_times(out):
    """Test name -> seconds, from ctest's lines of passed tests."""
    times = {}
    for m in re.finditer(r"Test\s+#\d+: (\S+) \.*\s+Passed\s+([\d.]+) sec", out):
        times[m.group(1)] = float(m.group(2))
    return times


def memcheck_errors(log_dir):
    """The first error valgrind wrote to a log in log_dir, as one line (its
    kind and the first place in the sources named), or None."""
    for name in sorted(os.listdir(log_dir)) if os.path.isdir(log_dir) else []:
        with open(os.path.join(log_dir, name), encoding="utf-8", errors="replace") as fh:
            lines = fh.read().splitlines()
        for n, line in enumerate(lines):
            if "MEMCHECK-ERROR-BEGIN" not in line:
                continue
            body = [re.sub(r"^==\d+==\s*", "", x) for x in lines[n + 1:n + 40]]
            kind = body[0] if body else "an error"
            place = next((re.sub(r"^(at|by) 0x[0-9A-F]+: ", "", x) for x in body
                          if re.search(r"\((?:[\w.]+\.(?:cpp|h)):\d+\)", x) and "gtest" not in x), "")
            return kind + (" at " + place if place else "")
    return None


def preprocessed_lines(command, cwd, tree_path):
    """The (file, line) pairs of the tree that the compile command compiles,
    as its preprocessor output's line markers say (lines the preprocessor
    leaves out, blank ones and those of #if arms not taken, are not there)."""
    words = shlex.split(command)
    cmd = []
    skip = False
    for w in words:
        if skip:
            skip = False
            continue
        if w in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if w in ("-c", "-MD", "-MMD") or w.startswith("-Werror"):
            continue
        cmd.append(w)
    rc, out = run(cmd + ["-E", "-o", "-"], cwd, 300)
    if rc != 0:
        return None
    found = set()
    current, line = None, 0
    prefix = tree_path + "/"
    for text in out.split("\n"):
        m = re.match(r'# (\d+) "([^"]*)"', text)
        if m:
            line = int(m.group(1))
            path = os.path.normpath(os.path.join(cwd, m.group(2)))
            current = path[len(prefix):] if path.startswith(prefix) else None
            continue
        if current is not None and text.strip():
            found.add((current, line))
        line += 1
    return found


def compiled_lines(tree, folder):
    """Every (file, line) of core/ and tools/ that a build folder of the tree
    compiles, from its compile_commands.json; None when it cannot tell."""
    path = os.path.join(tree.path, "build", folder, "compile_commands.json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as fh:
        entries = json.load(fh)
    lines = set()
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for found in pool.map(lambda e: preprocessed_lines(e["command"], e["directory"], tree.path), entries):
            if found is None:
                return None
            lines |= {(f, n) for f, n in found if f.startswith(("core/", "tools/"))}
    return lines


def program_digests(tree, build):
    """Path -> SHA-256 of every program a build's tests use (its watched
    folders' executables, ELF or PE)."""
    digests = {}
    for folder, only in build["watch"]:
        base = os.path.join(tree.path, "build", folder)
        if only is not None:
            paths = [os.path.join(base, only)]
        else:
            paths = []
            for dirpath, dirs, files in os.walk(base):
                dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "Testing", "wine-prefix")]
                paths.extend(os.path.join(dirpath, f) for f in files)
        for p in paths:
            if not os.path.isfile(p) or not os.access(p, os.X_OK) and not p.endswith(".exe"):
                continue
            with open(p, "rb") as fh:
                data = fh.read()
            if data[:4] == b"\x7fELF" or data[:2] == b"MZ":
                digests[os.path.relpath(p, tree.path)] = hashlib.sha256(data).hexdigest()
    return digests


def coverage_of_test(job):
    """Runs one test of a coverage build alone with counts of its own and
    returns (its name, {(file, first line, last line, ran)} for the
    functions of core/ and tools/ its programs hold, {(file, line, ran)}
    for the lines of those files that hold code). Runs in a process of its
    own: reading gcov's output takes most of the time."""
    k, name, tree_path, folder, runs, timeout, suite_timeout, gcov = job
    prefix = os.path.join(runs, str(k + 1))
    tmp = os.path.join(prefix, "tmp")
    os.makedirs(tmp)
    env = dict(os.environ, GCOV_PREFIX=prefix, GCOV_PREFIX_STRIP="0", TMPDIR=tmp)
    env.pop("DECIMAL_TOOLS_UPDATE_QUOTES", None)
    run(["ctest", "--test-dir", folder, "--timeout", str(timeout)] + ctest_numbers([k + 1]),
        tree_path, suite_timeout, env=env)
    gcdas = []
    for dirpath, _dirs, files in os.walk(prefix):
        for f in files:
            if f.endswith(".gcda"):
                gcno = os.path.join("/", os.path.relpath(dirpath, prefix), f[:-5] + ".gcno")
                # The tests' own objects count too: a template or an inline
                # function of a header that only a unit test instantiates
                # runs there.
                if os.path.exists(gcno):
                    os.symlink(gcno, os.path.join(dirpath, f[:-5] + ".gcno"))
                    gcdas.append(os.path.join(dirpath, f))
    reached = set()
    lines = set()
    if gcdas:
        # Its warnings (standard error) would fall inside the lines.
        _rc, out = run([gcov, "--json-format", "--stdout"] + gcdas, prefix, 300, errors=False)
        for line in out.splitlines():
            if not line.startswith("{"):
                continue
            for f in json.loads(line)["files"]:
                path = os.path.normpath(f["file"])
                if not path.startswith(tree_path + "/"):
                    continue
                rel = path[len(tree_path) + 1:]
                if not rel.startswith(("core/", "tools/")):
                    continue
                for fn in f["functions"]:
                    reached.add((rel, fn["start_line"], fn["end_line"], fn["execution_count"] > 0))
                for ln in f["lines"]:
                    lines.add((rel, ln["line_number"], ln["count"] > 0))
    shutil.rmtree(prefix, ignore_errors=True)
    return name, reached, lines


def coverage_map(tree, run_, cover=COVERAGE):
    """(file -> {(first line, last line): names of the tests that run that
    function}, file -> {line: names of the tests that run it}), for every
    function of core/ and tools/ that the coverage build's programs hold
    (an empty set for one no test runs; a function that runs only while
    compiling, such as a table made by a constexpr function, is in no
    program and so not here) and every line of code in them, each test run
    alone with counts of its own (coverage_of_test); None when it cannot
    tell."""
    tests = suite_tests(tree, cover["suite"])
    if tests is None:
        return None
    folder = os.path.join(tree.path, "build", cover["suite"])
    runs = os.path.join(tree.path, "build", cover["suite"] + "-runs")
    shutil.rmtree(runs, ignore_errors=True)
    jobs = [(k, tests[k][0], tree.path, folder, runs, run_.args.timeout * 3, run_.args.suite_timeout,
             cover.get("gcov", "gcov")) for k in range(len(tests))]
    reach = {}
    by_line = {}
    with concurrent.futures.ProcessPoolExecutor(os.cpu_count() or 1) as pool:
        for name, reached, lines in pool.map(coverage_of_test, jobs):
            for rel, first, last, ran in reached:
                ran_by = reach.setdefault(rel, {}).setdefault((first, last), set())
                if ran:
                    ran_by.add(name)
            for rel, line, ran in lines:
                ran_by = by_line.setdefault(rel, {}).setdefault(line, set())
                if ran:
                    ran_by.add(name)
    shutil.rmtree(runs, ignore_errors=True)
    return reach, by_line


# --------------------------------------------------------------------------
# Work trees.

class Tree:
    """A copy of the sources with a folder of its own for each build; one
    mutant at a time is written into it, built and judged."""

    def __init__(self, path, run_):
        self.path = path
        self.run = run_
        # The tests' scratch files go here, and go with each run: a test
        # ended by its timeout leaves its own behind.
        self.tmp = os.path.join(path, "tmp")
        self.logs = os.path.join(path, "build", "memcheck-logs")
        self.baseline = {}     # build name -> program digests of the unmutated tree
        self.warnings = set()  # the warnings the unmutated builds give
        self.wine_prefixes = set()

    def populate(self, files):
        """Makes the tree's sources the same bytes as the project's."""
        for f in files:
            src = os.path.join(ROOT, f)
            dst = os.path.join(self.path, f)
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

    def configure(self, build):
        """Configures each folder of the build; returns (ok, output)."""
        outs = []
        for folder, preset, _target, extra in build["dirs"]:
            defs = [f"-D{v}" for v in CACHE_VARIABLES]
            defs += ["-D" + v.format(tree=self.path, work=self.run.work) for v in extra]
            rc, out = run(["cmake", "--preset", preset, "-B", os.path.join("build", folder)] + defs, self.path, 600)
            outs.append(out)
            if rc != 0:
                return False, "\n".join(outs)
        return True, "\n".join(outs)

    def build(self, build, jobs=None):
        """Builds each folder of the build (ninja builds only what changed)
        with jobs compile jobs (--build-jobs when None); returns (ok,
        output)."""
        outs = []
        for folder, _preset, target, _extra in build["dirs"]:
            cmd = ["cmake", "--build", os.path.join("build", folder), "-j", str(jobs or self.run.args.build_jobs)]
            if target:
                cmd += ["--target", target]
            rc, out = run(cmd, self.path, 1800)
            outs.append(out)
            if rc != 0:
                return False, "\n".join(outs)
        return True, "\n".join(outs)

    def changed_programs(self, build):
        """The programs of the build whose bytes differ from the unmutated
        tree's."""
        now = program_digests(self, build)
        before = self.baseline[build["name"]]
        return sorted(p for p in set(now) | set(before) if now.get(p) != before.get(p))

    def wine_up(self, build):
        """Brings up the Wine prefix of the build, once per run."""
        prefix = os.path.join(self.path, "build", build["wine"])
        if prefix in self.wine_prefixes:
            return True, ""
        rc, out = run([os.path.join(self.path, "tests", "wine", "prefix"), "up", prefix], self.path, 600)
        if rc == 0:
            self.wine_prefixes.add(prefix)
        return rc == 0, out

    def wine_down(self):
        """Takes down the wineserver of every prefix brought up."""
        for prefix in sorted(self.wine_prefixes):
            run([os.path.join(self.path, "tests", "wine", "prefix"), "down", prefix], self.path, 120)
        self.wine_prefixes.clear()

    def ctest(self, build, select, jobs, timeout_factor=1, tmp=None, costs=None, limit=None):
        """Runs the build's suite (select: extra ctest arguments) stopping at
        the first failure; returns (verdict, output, first failed test), the
        verdict passed, failed, timeout or none (no test selected). With
        costs (test name -> seconds) the longest tests start first; limit
        is the seconds a test may take (--timeout times the build's factor
        and timeout_factor when None)."""
        build_dir = os.path.join(self.path, "build", build["suite"])
        # Without cost data ctest keeps the suite's order: the quick unit
        # tests first. With it, ctest starts the costliest first, so that
        # a suite that passes ends soonest.
        cost = os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")
        if os.path.exists(cost):
            os.remove(cost)
        if costs:
            os.makedirs(os.path.dirname(cost), exist_ok=True)
            with open(cost, "w", encoding="utf-8") as fh:
                for n, t in sorted(costs.items()):
                    fh.write(f"{n} 1 {t:.6f}\n")
                fh.write("---\n")
        tmp = tmp or self.tmp
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        env = dict(os.environ, TMPDIR=tmp)
        env.pop("DECIMAL_TOOLS_UPDATE_QUOTES", None)
        factor = build["factor"] * timeout_factor
        limit = limit or self.run.args.timeout * factor
        cmd = ["ctest", "--test-dir", build_dir, "--stop-on-failure", "-j", str(jobs),
               "--timeout", f"{limit:.0f}", "--output-on-failure"]
        if build.get("labels") and not select:
            cmd += ["-L", f"^{build['labels']}$"]
        if build.get("wine"):
            # The prefix is brought up once for the run, not by each ctest.
            cmd += ["-FA", "tools_runner"]
        rc, out = run(cmd + select, self.path, self.run.args.suite_timeout * factor, env=env)
        shutil.rmtree(tmp, ignore_errors=True)
        if rc is None:
            return "timeout", out, "the whole suite's time"
        if rc == 0:
            return ("none" if "No tests were found" in out else "passed"), out, ""
        name = first_failure(out)
        if "***Timeout" in out and not re.search(r"\*\*\*Failed|\(Failed\)", out):
            return "timeout", out, name
        return "failed", out, name


# --------------------------------------------------------------------------
# One run: the builds, what each compiles, its tests, what killed so far.

class Run:
    """What the judging shares: the arguments, the builds used, the lines
    each compiles, each suite's tests, and the tests that killed mutants so
    far (tried first on the next mutant of the same file)."""

    def __init__(self, args, known):
        self.args = args
        self.work = args.work
        self.known = known
        self.builds = []            # the judging builds that run here
        self.unavailable = []       # the names of those that cannot
        self.passes = []            # SANITIZE and MEMCHECK where they can run
        self.compiled = {}          # code folder -> set of (file, line)
        self.tests = {}             # suite folder -> [(name, labels)]
        self.memcheck_tests = {}    # name -> label ("unit" or "e2e"): passed under memcheck unmutated
        self.memcheck_times = {}    # name -> seconds under memcheck unmutated
        self.reach = {}             # coverage build -> file -> {(first, last line): tests}: see coverage_map
        self.lines = {}             # coverage build -> file -> {line: tests}: the same for each line of code
        self.times = {}             # test name -> seconds in the test workflow's unmutated run
        self.suite_times = {}       # suite folder -> {test name: seconds in its unmutated run}
        self.lock = threading.Lock()
        self.killers = {}           # file -> {test name: kills}
        self.fn_killers = {}        # (file, function) -> {test name: kills}
        self.busy = 0               # trees judging a mutant now
        self.uses = None            # Uses: where the sources name each name

    def share(self, least):
        """The jobs one tree may run now: at least least, and the machine's
        cores shared among the trees at work (all of them for the last
        mutants of a run)."""
        with self.lock:
            busy = max(1, self.busy)
        return max(least, (os.cpu_count() or 1) // busy)

    def note_kill(self, m, name):
        """Remembers that the test name killed the mutant m."""
        if not name:
            return
        with self.lock:
            for table, k in ((self.killers, m["file"]), (self.fn_killers, (m["file"], m["function"]))):
                counts = table.setdefault(k, {})
                counts[name] = counts.get(name, 0) + 1

    def first_tests(self, m, names, fn_first=False):
        """The tests among names that killed most mutants of m's file (of its
        function first when fn_first), most kills first."""
        with self.lock:
            tables = [self.fn_killers.get((m["file"], m["function"]), {})] if fn_first else []
            tables.append(self.killers.get(m["file"], {}))
            order = []
            for counts in tables:
                for n, _c in sorted(counts.items(), key=lambda x: -x[1]):
                    if n in names and n not in order:
                        order.append(n)
        return order

    def reach_of(self, build):
        """file -> {(first, last line): tests} of the build's coverage run,
        or None."""
        return self.reach.get(build.get("coverage", "coverage"))

    def reaching(self, build, m):
        """The names of the tests that run the mutant's function in the
        build's coverage run (or any function of its file, for a file-scope
        line of a source file or a build whose reach is "file"), and of
        those the ones that run its line where some do (a test that never
        runs the line runs the mutant's code no more than the original's):
        none when no test there runs the function, which another build may
        run all the same (the SSE2 column sums that only i686 takes); None
        when the run cannot tell, and for a file-scope line of a header."""
        funcs = (self.reach_of(build) or {}).get(m["file"])
        if not funcs:
            return None
        if m["function"] == "(file scope)" and m["file"].endswith(".h"):
            return None     # a header's constants and types are used by every file that includes it
        inside = [t for (first, last), t in funcs.items() if first <= m["line"] <= last]
        if not inside and m["function"] != "(file scope)":
            return None     # in no function of the programs: it runs while compiling, or not in this build
        if build.get("reach") == "function" and inside:
            return self.on_line(build, m["file"], m["line"])
        if build.get("reach") == "function" and self.uses is not None:
            # A constant, a table or a variable of the file: the tests that
            # run the lines that name it.
            named = self.uses.lines_naming(m)
            if named is not None:
                found = [self.on_line(build, rel, line) for rel, line in sorted(named)]
                if all(t is not None for t in found):
                    return set().union(*found)
        return set().union(*funcs.values())

    def on_line(self, build, rel, line):
        """The tests that run the line in the build's coverage run; those
        that run its function where none runs the line itself (a constant
        worked out while compiling, a line of a statement whose code is
        counted on another); None when the line is in no function there."""
        cover = build.get("coverage", "coverage")
        inside = [t for (first, last), t in (self.reach.get(cover) or {}).get(rel, {}).items() if first <= line <= last]
        if not inside:
            return None
        return self.lines.get(cover, {}).get(rel, {}).get(line) or set().union(*inside)

    def runs_nowhere(self, m, build):
        """True when the build's coverage run shows that no test runs the
        mutant's function: the function is in the programs, and no test
        runs it."""
        return m["function"] != "(file scope)" and self.reaching(build, m) == set()

    def compiles(self, build, m):
        """True when the build compiles the mutant's line."""
        lines = self.compiled.get(build["code"])
        return lines is not None and (m["file"], m["line"]) in lines

    def label_of(self, suite, name):
        """The label of a test of a suite (unit, e2e or faults), or None."""
        for n, labels in self.tests.get(suite, []):
            if n == name:
                return labels[0] if labels else None
        return None


def mutated_text(m, sources):
    """The text of the mutant's file with the mutation made."""
    original = sources[m["file"]]
    return original[:m["start"]] + m["replacement"] + original[m["end"]:]


def time_limit(names, times, build, run_):
    """The seconds each of the named tests may take in the build: ten times
    the longest of them took unmutated, at least QUICK_LIMIT (times the
    build's factor) and at most --timeout (times it). A quick test that
    takes that long hangs."""
    longest = max((times.get(n, 0) for n in names), default=0)
    factor = build["factor"]
    return min(run_.args.timeout * factor, max(QUICK_LIMIT * factor, 10 * longest))


def judge_in(tree, build, m, run_):
    """Builds the mutant (already written into the tree) in one build and
    runs the build's tests whose programs changed and that reach the mutant
    (Run.reaching), the tests that killed mutants of the same file first.
    Returns a dict: verdict (killed,
    survived, same binaries: no program of the build changed, does not
    build), by (the killing test), label (its label), error (the first
    error of a failed build), warning (the first warning the mutant makes),
    seconds."""
    started = time.time()
    r = {}
    ok, out = tree.build(build, jobs=run_.share(run_.args.build_jobs))
    if not ok:
        program = discovery_failure(out)
        if program:
            label = {"core_tests": "unit", "tool_tests": "e2e", "fault_tests": "faults"}.get(program)
            return {"verdict": "killed", "by": f"{program} fails when it lists its tests", "label": label,
                    "seconds": time.time() - started}
        return {"verdict": "does not build", "error": first_error(out, tree.path), "seconds": time.time() - started}
    new = [w for w in warnings_in(out, tree.path) if w not in tree.warnings]
    if new:
        r["warning"] = new[0]
    changed = tree.changed_programs(build)
    unit = any(os.path.basename(p) == "core_tests" for p in changed)
    others = any(os.path.basename(p) != "core_tests" for p in changed)
    suite = run_.tests[build["suite"]]
    # The tests whose programs changed; of those, the ones that run the
    # mutated code in the coverage run (all of them where it tells none).
    reach = {k + 1: n for k, (n, labels) in enumerate(suite)
             if (unit if "unit" in labels else others) and (not build.get("labels") or build["labels"] in labels)}
    if not reach:
        r.update(verdict="same binaries", seconds=time.time() - started)
        return r
    reaching = run_.reaching(build, m)
    if reaching is not None and any(n in reaching for n in reach.values()):
        reach = {k: n for k, n in reach.items() if n in reaching}
    elif reaching is not None and build.get("covered") and m["function"] != "(file scope)":
        # On its coverage build's paths no test of this suite runs the
        # function (no test at all, or only the unit tests that force the
        # plain loops, for Windows' end-to-end suite): none of them can tell.
        r.update(verdict="survived", tests=0, seconds=time.time() - started,
                 note="the coverage run shows none of this suite's tests running the function")
        return r
    number = {n: k for k, n in reach.items()}
    first = [number[n] for n in run_.first_tests(m, set(number))[:FIRST_TESTS]]
    rest = [k for k in reach if k not in first]
    r["tests"] = len(reach)
    jobs = run_.share(run_.args.ctest_jobs)
    if build.get("wine"):
        up, wine_out = tree.wine_up(build)
        if not up:
            r.update(verdict="does not build", error="the Wine prefix does not come up: " + wine_out[-200:].strip(),
                     seconds=time.time() - started)
            return r
    # The tests that killed mutants of the file, the quickest first (ctest
    # starts the costliest first, so each cost is the inverse of a time):
    # once one fails no other starts, but those running go on to their
    # end. Then the rest, the longest first: a mutant that the first
    # survive is most often one that every test does.
    times = run_.suite_times.get(build["suite"], {})
    quick_first = {reach[k]: 1 / (1 + times.get(reach[k], 0)) for k in first}
    # Of the rest, the quick tests before the long ones: a kill that one of
    # them makes then waits for no long test to end.
    quick = [k for k in rest if times.get(reach[k], 0) <= QUICK_TEST]
    slow = [k for k in rest if k not in quick]
    for group, costs in ((first, quick_first), (quick, times), (slow, times)):
        if not group:
            continue
        verdict, _out, name = tree.ctest(build, ctest_numbers(group), jobs, costs=costs,
                                         limit=time_limit([reach[k] for k in group], times, build, run_))
        if verdict == "timeout" and name in number and \
                times.get(name, 0) * 10 > run_.args.timeout * build["factor"]:
            # A loaded machine can hold a long test past its time: one that
            # takes more than a tenth of its time unmutated runs again alone
            # with twice the time, and only if it still does not end is it
            # a kill; otherwise the others run again without it. A quick
            # test that runs out of time hangs.
            again, _out, _name = tree.ctest(build, ctest_numbers([number[name]]), 1, timeout_factor=2)
            if again == "passed":
                others = [k for k in group if k != number[name]]
                verdict, name = "passed", ""
                if others:
                    verdict, _out, name = tree.ctest(build, ctest_numbers(others), jobs, costs=costs)
        if verdict in ("failed", "timeout"):
            r.update(verdict="killed", by=name + (" (timeout)" if verdict == "timeout" else ""),
                     label=run_.label_of(build["suite"], name), seconds=time.time() - started)
            run_.note_kill(m, name)
            return r
    r.update(verdict="survived", seconds=time.time() - started)
    return r


def memcheck_in(tree, m, run_):
    """Builds the mutant (already written into the tree) in the test
    workflow's build and runs under memcheck the tests that killed mutants
    of its function or file, then the quickest that reach its line, as many
    as fit in the budget (within_budget; MEMCHECK_FALLBACK where none
    reach it): the unit tests
    in valgrind, the end-to-end tests with every tool in valgrind. Returns a
    dict as judge_in does; a memory error or a failed test is a kill."""
    started = time.time()
    ok, out = tree.build(MEMCHECK, jobs=run_.share(run_.args.build_jobs))
    if not ok:
        return {"verdict": "does not build", "error": first_error(out, tree.path), "seconds": time.time() - started}
    if run_.runs_nowhere(m, MEMCHECK):
        return {"verdict": "survived", "tests": 0, "note": "the coverage run shows no test running the function, so the builds on its paths pass it untested",
                "seconds": time.time() - started}
    changed = tree.changed_programs(MEMCHECK)
    unit = any(os.path.basename(p) == "core_tests" for p in changed)
    tools = any(os.path.basename(p) != "core_tests" for p in changed)
    usable = {n: lab for n, lab in run_.memcheck_tests.items() if (unit if lab == "unit" else tools)}
    if not usable:
        return {"verdict": "same binaries", "seconds": time.time() - started}
    # In an order that does not hang on which test a run happened to try
    # first: the unit tests first (they call the core directly), the
    # quickest first; those that killed mutants of the function, then of
    # the file, then the others that reach it.
    def order(names):
        return sorted(names, key=lambda n: (usable[n] != "unit", run_.memcheck_times.get(n, MEMCHECK_BUDGET), n))

    with run_.lock:
        of_function = set(run_.fn_killers.get((m["file"], m["function"]), {})) & set(usable)
        of_file = set(run_.killers.get(m["file"], {})) & set(usable)
    reaching = run_.reaching(MEMCHECK, m)
    if reaching is not None:
        of_function &= reaching
        of_file &= reaching
    chosen = order(of_function) + order(of_file - of_function)
    if reaching is not None:
        chosen += order({n for n in usable if n in reaching} - set(chosen))
    chosen = within_budget(chosen, run_.memcheck_times)
    if not chosen:
        chosen = [n for n in usable if any(fnmatch.fnmatch(n, p) for p in MEMCHECK_FALLBACK)]
    verdict = run_memcheck(tree, chosen, run_, parts=run_.share(2))
    verdict["seconds"] = time.time() - started
    verdict["tests"] = len(chosen)
    return verdict


def within_budget(names, times):
    """Of names, in their order, those whose times fit in MEMCHECK_BUDGET
    seconds together (a test that does not fit is passed over for the next;
    one with no time counts as the whole budget), at most MEMCHECK_TESTS;
    the quickest alone when none fits."""
    chosen, spent = [], 0.0
    for n in names:
        cost = times.get(n, MEMCHECK_BUDGET)
        if spent + cost <= MEMCHECK_BUDGET:
            chosen.append(n)
            spent += cost
            if len(chosen) == MEMCHECK_TESTS:
                break
    if not chosen and names:
        chosen = [min(names, key=lambda n: times.get(n, MEMCHECK_BUDGET))]
    return chosen


def run_memcheck(tree, names, run_, timeout=None, parts=1, timed=False):
    """Runs the named tests under memcheck in the tree (the unit tests in
    valgrind, the end-to-end tests in a test program whose runner is
    valgrind), in at most parts processes at once, each with its own
    scratch and log folders; returns {verdict: killed/survived, by,
    label}. Timed: keeps each test's time in run_.memcheck_times."""
    timeout = timeout or run_.args.suite_timeout * 3
    unit = [n for n in names if run_.memcheck_tests.get(n) == "unit"]
    e2e = [n for n in names if run_.memcheck_tests.get(n) == "e2e"]
    commands = {
        "unit": (VALGRIND + [f"--suppressions={run_.work}/memcheck.supp",
                             "--log-file={logs}/memcheck.%p.log",
                             os.path.join(tree.path, "build", "default", "tests", "core_tests")],
                 os.path.join(tree.path, "build", "default", "tests")),
        "e2e": ([os.path.join(tree.path, "build", "memcheck", "tests", "tool_tests")],
                os.path.join(tree.path, "build", "memcheck", "tests")),
    }
    if not names:
        return {"verdict": "survived"}
    # The tests dealt out in turn, so that each part gets quick and slow
    # ones; a part holds tests of one program.
    parts = max(bool(unit) + bool(e2e), min(parts, len(names)))
    if unit and e2e:
        unit_parts = min(max(round(parts * len(unit) / len(names)), 1), parts - 1)
    else:
        unit_parts = parts if unit else 0
    chunks = [("unit", unit[k::unit_parts]) for k in range(unit_parts)] + \
             [("e2e", e2e[k::parts - unit_parts]) for k in range(parts - unit_parts)]
    chunks = [(label, group) for label, group in chunks if group]

    def one(k):
        label, group = chunks[k]
        tmp, logs = f"{tree.tmp}.{k}", f"{tree.logs}.{k}"
        for d in (logs, tmp):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        cmd, cwd = commands[label]
        env = dict(os.environ, TMPDIR=tmp, MEMCHECK_LOGS=logs)
        env.pop("DECIMAL_TOOLS_UPDATE_QUOTES", None)
        rc, out = run([c.format(logs=logs) for c in cmd] + ["--gtest_filter=" + ":".join(group)], cwd, timeout,
                      env=env)
        if timed:
            with run_.lock:
                run_.memcheck_times.update((n, int(ms) / 1000) for n, ms in
                                           re.findall(r"^\[       OK \] (\S+) \((\d+) ms\)", out, re.M))
        error = memcheck_errors(logs)
        failed = re.findall(r"^\[  FAILED  \] (\S+)", out, re.M)
        for d in (logs, tmp):
            shutil.rmtree(d, ignore_errors=True)
        if error or (rc not in (0, None)):
            by = error or "a test fails under memcheck"
            if failed:
                by += f" ({failed[0]})"
            return {"verdict": "killed", "by": by, "label": label}
        if rc is None:
            return {"verdict": "survived", "note": f"memcheck ran out of time in the {label} tests"}
        return {"verdict": "survived"}

    with concurrent.futures.ThreadPoolExecutor(len(chunks) or 1) as pool:
        verdicts = list(pool.map(one, range(len(chunks))))
    return next((v for v in verdicts if v["verdict"] == "killed"), None) or \
        next((v for v in verdicts if v.get("note")), {"verdict": "survived"})


def passes_needed(m, run_):
    """The passes a survivor of every build gets: sanitize when it is not
    listed, memcheck when it is not listed or listed as equivalent or speed."""
    entry = run_.known.get(key_of(m))
    wanted = []
    if entry is None and not run_.args.no_sanitize:
        wanted.append("sanitize")
    if (entry is None or entry[0] in ("equivalent", "speed")) and not run_.args.no_memcheck:
        wanted.append("memcheck")
    return [p for p in wanted if p in [x["name"] for x in run_.passes]]


def judge(tree, m, sources, run_, phase):
    """Judges one mutant in the tree. Phase "builds": every build that
    compiles its line, in order, until one kills it. Phase "passes": the
    sanitize and memcheck passes of passes_needed. Returns a dict with
    result (killed, survived, stillborn: every build that compiles the line
    failed to build, unjudged: no build here compiles it), by, build (the
    one that killed), label, error, warning and per build its verdict."""
    rel = m["file"]
    path = os.path.join(tree.path, rel)
    out = {"builds": {}}
    try:
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(mutated_text(m, sources))
        steps = run_.builds if phase == "builds" else [p for p in run_.passes if p["name"] in passes_needed(m, run_)]
        for b in steps:
            if not run_.compiles(b, m):
                out["builds"][b["name"]] = {"verdict": "not compiled"}
                continue
            r = memcheck_in(tree, m, run_) if b is MEMCHECK else judge_in(tree, b, m, run_)
            out["builds"][b["name"]] = r
            if r["verdict"] == "killed":
                break
        return out
    finally:
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(sources[rel])


def verdict_of(r):
    """Sets r's result, by, build, label, error and warning from the
    verdicts of its builds (and passes)."""
    builds = r["builds"]
    killed = next(((n, b) for n, b in builds.items() if b.get("verdict") == "killed"), None)
    judged = [n for n, b in builds.items() if b.get("verdict") in ("survived", "same binaries", "killed")]
    failed = [(n, b) for n, b in builds.items() if b.get("verdict") == "does not build"]
    warning = next((f"{n}: {b['warning']}" for n, b in builds.items() if b.get("warning")), "")
    note = next((b["note"] for b in builds.values() if b.get("note")), "")
    r.update(by="", build="", label=None, error="", warning=warning, note=note)
    if failed:
        r["error"] = f"{failed[0][0]}: {failed[0][1]['error']}"
    if killed:
        r.update(result="killed", build=killed[0], by=killed[1].get("by", ""), label=killed[1].get("label"))
    elif judged:
        r["result"] = "survived"
    elif failed:
        r["result"] = "stillborn"
    else:
        r["result"] = "unjudged"
    return r


# --------------------------------------------------------------------------
# The digest of what the results depend on.

def digests(files, settings):
    """Group name -> SHA-256 over the files of the group (see TEST_GROUPS;
    "code" is every other file outside tests/ and tests/CMakeLists.txt and
    tests/mutation/, with the settings; "other" the rest of tests/)."""
    groups = {g: hashlib.sha256() for g in list(TEST_GROUPS) + ["code", "other"]}
    groups["code"].update(json.dumps(settings, sort_keys=True).encode())
    for f in files:
        if any(fnmatch.fnmatch(f, p) for p in DIGEST_LEFT_OUT):
            continue
        with open(os.path.join(ROOT, f), "rb") as fh:
            entry = f.encode() + b"\0" + hashlib.sha256(fh.read()).digest()
        mine = [g for g, pats in TEST_GROUPS.items() if any(fnmatch.fnmatch(f, p) for p in pats)]
        if not mine:
            if f.startswith("tests/") and not f.endswith("CMakeLists.txt") and not f.startswith("tests/mutation/"):
                mine = ["other"]
            else:
                mine = ["code"]
        for g in mine:
            groups[g].update(entry)
    return {g: h.hexdigest() for g, h in groups.items()}


def still_holds(r, now, m, run_):
    """True when the earlier result r of the mutant m stands with the files
    as they are now (digests now): a kill while the code and its killing
    test's group are unchanged, anything else while nothing changed, the
    same builds judge and the passes it needs were run."""
    then = r.get("digest") or {}
    if r.get("result") == "killed":
        group = r.get("label")
        if group in TEST_GROUPS:
            return then.get("code") == now["code"] and then.get(group) == now[group]
    if then != now or r.get("judges") != [b["name"] for b in run_.builds]:
        return False
    if r.get("result") in ("survived",):
        return set(passes_needed(m, run_)) <= set(r.get("passes", []))
    return True


# --------------------------------------------------------------------------
# Setting up: the work trees, the baseline.

def write_memcheck_files(work):
    """Writes the runner through which the memcheck folder's end-to-end tests
    start each tool, and valgrind's suppressions, into the work folder."""
    supp = os.path.join(work, "memcheck.supp")
    with open(supp, "w", encoding="utf-8") as fh:
        fh.write(SUPPRESSIONS)
    runner = os.path.join(work, "memcheck-run")
    with open(runner, "w", encoding="utf-8") as fh:
        fh.write("#!/bin/sh\n"
                 "# Written by tests/mutation/mutate.py: runs a tool under memcheck,\n"
                 "# its report in a log of its own in the folder given first.\n"
                 "logs=${MEMCHECK_LOGS:-$1}\nshift\nmkdir -p \"$logs\"\n"
                 "exec " + " ".join(shlex.quote(v) for v in VALGRIND) + f" --suppressions={shlex.quote(supp)}"
                 " --log-file=\"$logs/memcheck.%p.log\" \"$@\"\n")
    os.chmod(runner, 0o755)


def prepare(tree, files, run_, all_builds):
    """Copies the sources into the tree, configures and builds every build
    and records the programs' digests and the warnings of the unmutated
    tree; returns None or what failed. The coverage builds, which only the
    first tree has, come last, when the other trees are built: with every
    core of the machine."""
    tree.populate(files)
    for b in all_builds:
        ok, out = tree.configure(b)
        if not ok:
            return f"{b['name']}: configuring fails:\n" + out[-3000:]
    for b in all_builds:
        ok, out = tree.build(b, jobs=os.cpu_count() if b in COVERAGES else None)
        if not ok:
            return f"{b['name']}: the unmutated tree does not build: {first_error(out, tree.path)}\n" + out[-3000:]
        tree.warnings.update(warnings_in(out, tree.path))
        tree.baseline[b["name"]] = program_digests(tree, b)
    return None


def suite_tests(tree, folder):
    """[(name, labels)] of the tests of a build folder's ctest."""
    rc, out = run(["ctest", "--test-dir", os.path.join(tree.path, "build", folder), "--show-only=json-v1"],
                  tree.path, 300)
    if rc != 0:
        return None
    tests = []
    for t in json.loads(out)["tests"]:
        labels = []
        for prop in t.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        tests.append((t["name"], labels))
    return tests


def baseline(tree, run_):
    """Runs each judging suite once on the unmutated tree (the sanitize
    build's and memcheck's too); returns a list of what failed. Learns the
    tests of each suite and which tests memcheck may use."""
    problems = []

    def one(b):
        tmp = os.path.join(tree.path, "tmp-" + b["name"])
        if b.get("wine"):
            up, out = tree.wine_up(b)
            if not up:
                return f"{b['name']}: the Wine prefix does not come up:\n{out[-2000:]}"
        # Four times the time a test may take: a long test on a loaded
        # machine is no fault of the tree (a mutant's timeout is checked
        # again alone in the same way).
        verdict, out, name = tree.ctest(b, [], 4, timeout_factor=4, tmp=tmp)
        run_.suite_times[b["suite"]] = test_times(out)
        if b["name"] == "default":
            run_.times.update(test_times(out))
        if verdict != "passed":
            return f"{b['name']}: the unmutated tree fails its suite ({verdict}: {name or 'no test'})"
        return None

    suites = run_.builds + [p for p in run_.passes if p is not MEMCHECK]
    if MEMCHECK in run_.passes and not any(b["suite"] == "default" for b in suites):
        # Memcheck takes its tests and their times from the test workflow's
        # suite, which judges nothing in this run but runs for that.
        suites.append(BUILDS[0])
    for b in suites:
        tests = suite_tests(tree, b["suite"])
        if tests is None:
            problems.append(f"{b['name']}: ctest cannot list the suite's tests")
            continue
        run_.tests[b["suite"]] = tests
    if problems:
        return problems
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        problems = [p for p in pool.map(one, suites) if p]
    if problems or MEMCHECK not in run_.passes:
        return problems
    # Memcheck: the quick unit and end-to-end tests, in chunks at once.
    candidates = {}
    for n, labels in run_.tests["default"]:
        lab = labels[0] if labels else None
        if lab in ("unit", "e2e") and run_.times.get(n, 99) <= MEMCHECK_LONGEST \
                and not any(fnmatch.fnmatch(n, p) for p in MEMCHECK_SKIP):
            candidates[n] = lab
    run_.memcheck_tests = candidates
    r = run_memcheck(tree, sorted(candidates), run_, timeout=3600, parts=os.cpu_count() or 1, timed=True)
    if r["verdict"] != "survived" or r.get("note"):
        problems.append(f"memcheck: the unmutated tree fails: {r.get('by') or r.get('note')}")
    return problems


# --------------------------------------------------------------------------
# The report.

def diff_of(m, sources):
    """The mutation as a unified diff of its file."""
    d = difflib.unified_diff(sources[m["file"]].splitlines(), mutated_text(m, sources).splitlines(),
                             "a/" + m["file"], "b/" + m["file"], n=1, lineterm="")
    return "\n".join(list(d)[2:])


def named_builds(reason):
    """The builds of BUILDS that an other-build entry's reason names."""
    words = {"i686": ["i686", "32-bit"], "s390x": ["s390x", "big-endian"], "portable": ["portable"],
             "windows": ["windows", "32-bit"]}
    return [b for b, ws in words.items() if any(w in reason.lower() for w in ws)]


def print_table(title, rows, columns):
    """Prints rows (name, {column: value}) as a table with a total row."""
    print()
    print(f"{title:32} " + " ".join(f"{c:>9}" for c in columns))
    total = {c: 0 for c in columns}
    for name, row in rows:
        print(f"{name:32} " + " ".join(f"{row.get(c, ''):>9}" for c in columns))
        for c in columns:
            if isinstance(row.get(c), int):
                total[c] += row[c]
    return total


def score(killed, survived):
    """killed / (killed + survived) as a percentage, or '-'."""
    return f"{100.0 * killed / (killed + survived):.1f}%" if killed + survived else "-"


def report(results, mutants, sources, run_, elapsed):
    """Prints the summary of the run's results; returns the exit status (1
    when a mutant survives unlisted)."""
    known = run_.known
    by_key = {key_of(m): m for m in mutants}
    per_file = {}
    survivors, warned, failures, listed_killed, rejudge = [], [], [], [], []
    for key, r in results.items():
        m = by_key[key]
        entry = known.get(key)
        f = per_file.setdefault(m["file"], {"mutants": 0, "no build": 0, "killed": 0, "warn only": 0,
                                            "listed": 0, "survived": 0, "unjudged": 0})
        f["mutants"] += 1
        if r["error"]:
            failures.append((m, r))
        if r["result"] == "stillborn":
            f["no build"] += 1
        elif r["result"] == "unjudged":
            f["unjudged"] += 1
        elif r["result"] == "killed":
            f["killed"] += 1
            if entry:
                listed_killed.append((m, r, entry))
        elif r["warning"]:
            f["warn only"] += 1
            warned.append((m, r))
            if entry:
                listed_killed.append((m, r, entry))
        elif entry:
            f["listed"] += 1
        else:
            f["survived"] += 1
            survivors.append((m, r))
        if entry and entry[0] == "other-build" and r["result"] in ("survived", "killed"):
            names = named_builds(entry[1]) or [b["name"] for b in run_.builds if b["name"] != "default"]
            here = [n for n in names if r["builds"].get(n, {}).get("verdict") not in (None, "not compiled")]
            if here:
                rejudge.append((m, r, entry, here))

    columns = ["mutants", "no build", "unjudged", "killed", "warn only", "listed", "survived", "score"]
    rows = []
    for name in sorted(per_file):
        f = per_file[name]
        rows.append((name, dict(f, score=score(f["killed"] + f["warn only"], f["survived"]))))
    total = print_table("file", rows, columns)
    print(f"{'all':32} " + " ".join(f"{v:>9}" for v in
                                     [total[c] for c in columns[:-1]] +
                                     [score(total["killed"] + total["warn only"], total["survived"])]))
    print("score: (killed + warning only) / (killed + warning only + survived); listed mutants "
          "(known_survivors.txt), ones that no build compiles here (unjudged) and ones that build nowhere "
          "(no build) are left out")

    # Per build: what it compiles, judged, killed.
    rows = []
    for b in run_.builds + run_.passes:
        row = {"compiles": 0, "judged": 0, "killed": 0, "survived": 0, "same bin": 0, "no build": 0,
               "seconds": 0}
        for key, r in results.items():
            v = r["builds"].get(b["name"])
            if v is None or v["verdict"] == "not compiled":
                continue
            row["compiles"] += 1
            row["seconds"] += int(v.get("seconds", 0))
            if v["verdict"] == "does not build":
                row["no build"] += 1
                continue
            if v["verdict"] == "same binaries":
                row["same bin"] += 1
                continue
            row["judged"] += 1
            row["killed" if v["verdict"] == "killed" else "survived"] += 1
        row["score"] = score(row["killed"], row["survived"])
        rate = row["compiles"] * 60.0 / row["seconds"] if row["seconds"] else 0
        row["per min"] = f"{rate:.1f}" if rate else "-"
        rows.append((b["name"], row))
    print_table("build (in the order they judge)", rows,
                ["compiles", "no build", "same bin", "judged", "killed", "survived", "score", "seconds", "per min"])
    print("a build judges only the mutants that the builds before it let live, and only those whose line it "
          "compiles; same bin: the mutant leaves every program it tests the same bytes; per min: mutants a "
          "work tree gets through a minute in it")
    if run_.unavailable:
        print("builds that cannot run here: " + ", ".join(run_.unavailable))

    if warned:
        print(f"\n{len(warned)} mutants that only a compiler warning catches (no test kills them):")
        for m, r in warned:
            print(f"  {m['file']}:{m['line']}: {m['what']}\n      {r['warning']}")
    if failures:
        print(f"\n{len(failures)} mutants that a build cannot build, with its first error:")
        for m, r in failures:
            what = "in no build" if r["result"] == "stillborn" else "in some builds only"
            print(f"  {m['file']}:{m['line']}: {m['what']} ({what})\n      {r['error']}")

    kinds = {}
    for key, r in results.items():
        entry = known.get(key)
        if entry:
            k = kinds.setdefault(entry[0], {"listed": 0, "survive": 0, "killed now": 0, "other": 0})
            k["listed"] += 1
            if r["result"] == "survived" and not r["warning"]:
                k["survive"] += 1
            elif r["result"] == "killed" or r["warning"]:
                k["killed now"] += 1
            else:
                k["other"] += 1
    if kinds:
        print_table("entries of the list, by kind", sorted(kinds.items()),
                    ["listed", "survive", "killed now", "other"])
        print("other: the mutant builds nowhere here or no build here compiles its line")

    if survivors:
        print(f"\n{len(survivors)} survivors:")
        for m, r in survivors:
            k = key_of(m)
            print(f"\n{m['file']}:{m['line']}: in {m['function']}: {m['what']}")
            print("  judged by: " + ", ".join(f"{n} ({v['verdict']})" for n, v in r["builds"].items()
                                              if v["verdict"] != "not compiled"))
            if r.get("note"):
                print("  " + r["note"])
            print("  key: " + " | ".join(k))
            print(diff_of(m, sources))
    if listed_killed:
        print("\nlisted in known_survivors.txt but killed now (the entry can go):")
        for m, r, (kind, reason, n) in listed_killed:
            how = f"{r['build']}: {r['by']}" if r["result"] == "killed" else f"warning: {r['warning']}"
            print(f"  line {n}: {m['file']}:{m['line']} {m['what']} ({kind}) by {how}")
    if rejudge:
        print("\nother-build entries whose build judges them here (to re-judge):")
        for m, r, (kind, reason, n), here in rejudge:
            outcome = f"killed by {r['build']}: {r['by']}" if r["result"] == "killed" else \
                "survives " + ", ".join(here)
            print(f"  line {n}: {m['file']}:{m['line']} {m['what']}: {outcome}")
    if not run_.args.files and not run_.args.match and not run_.args.kind:
        keys = {key_of(m) for m in mutants}
        stale = [(n, k) for k, (_kind, _r, n) in known.items() if k not in keys]
        if stale:
            print("\nentries of known_survivors.txt that match no mutant (the code moved on):")
            for n, k in sorted(stale):
                print(f"  line {n}: " + " | ".join(k))
    print(f"\n{len(results)} mutants in {elapsed / 60:.1f} minutes")
    return 1 if survivors else 0


# --------------------------------------------------------------------------

def main():
    """Parses the arguments, lists or judges the mutants, prints the report."""
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", type=int, default=8, help="mutants built and judged at once (default 8)")
    ap.add_argument("--ctest-jobs", type=int, default=3, help="tests each ctest runs at once (default 3)")
    ap.add_argument("--build-jobs", type=int, default=2, help="compile jobs of each build (default 2)")
    ap.add_argument("--timeout", type=int, default=30, help="seconds one test may take (default 30; "
                    "3 times that under qemu, Wine and the sanitizers)")
    ap.add_argument("--suite-timeout", type=int, default=300, help="seconds one ctest may take (default 300)")
    ap.add_argument("--files", nargs="*", help="only these sources (globs relative to the tree)")
    ap.add_argument("--match", action="append", help="only mutants whose line text holds this text (given more "
                    "than once: any of them)")
    ap.add_argument("--kind", choices=sorted(KINDS), help="only the mutants listed with this kind")
    ap.add_argument("--builds", help="only these judging builds, comma-separated (default: every one that "
                    "can run here: " + ", ".join(b["name"] for b in BUILDS) + ")")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--again", action="store_true",
                    help="take over the last results that still hold (a kill while the code and the killing "
                         "test's program are unchanged, anything else while nothing changed) and judge the rest")
    ap.add_argument("--recheck-listed", action="store_true",
                    help="with --again, judge the listed mutants again even where their result holds")
    ap.add_argument("--no-sanitize", action="store_true", help="skip the sanitize pass of the survivors")
    ap.add_argument("--no-memcheck", action="store_true", help="skip the memcheck pass of the survivors")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "mutation"),
                    help="folder of the work trees and the results (default build/mutation)")
    ap.add_argument("--known", default=KNOWN, help="the list of mutants not to be killed")
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)

    mutants = all_mutants(args.files)
    if args.match:
        mutants = [m for m in mutants if any(t in m["line_text"] for t in args.match)]
    known = load_known(args.known)
    if args.kind:
        mutants = [m for m in mutants if key_of(m) in known and known[key_of(m)][0] == args.kind]
    if args.list:
        for m in mutants:
            k = key_of(m)
            mark = f"  [{known[k][0]}]" if k in known else ""
            print(f"{m['file']}:{m['line']}: {m['function']}: {m['what']}{mark}\n    {m['line_text']}")
        print(f"{len(mutants)} mutants")
        return 0
    sources = {}
    for m in mutants:
        if m["file"] not in sources:
            with open(os.path.join(ROOT, m["file"]), encoding="utf-8") as fh:
                sources[m["file"]] = fh.read()

    run_ = Run(args, known)
    run_.uses = Uses(ROOT)
    chosen = [b for b in BUILDS if not args.builds or b["name"] in args.builds.split(",")]
    for b in chosen:
        if available(b):
            run_.builds.append(b)
        else:
            run_.unavailable.append(b["name"])
    run_.passes = [p for p in (SANITIZE, MEMCHECK) if available(p) and
                   not (p is SANITIZE and args.no_sanitize) and not (p is MEMCHECK and args.no_memcheck)]
    print("judging builds: " + ", ".join(b["name"] for b in run_.builds)
          + (f"; cannot run here: {', '.join(run_.unavailable)}" if run_.unavailable else "")
          + "; passes of the survivors: " + (", ".join(p["name"] for p in run_.passes) or "none"), flush=True)
    settings = {"timeout": args.timeout, "suite_timeout": args.suite_timeout, "cache": CACHE_VARIABLES,
                "builds": [[b["name"], b["dirs"], b.get("labels"), b["factor"]] for b in BUILDS + [SANITIZE, MEMCHECK]],
                "valgrind": VALGRIND, "suppressions": SUPPRESSIONS, "memcheck": [MEMCHECK_SKIP, MEMCHECK_LONGEST, MEMCHECK_TESTS, MEMCHECK_BUDGET],
                "reach": [[b.get("reach"), b.get("coverage")] for b in BUILDS + [SANITIZE, MEMCHECK]]}
    files = tracked_files()
    now = digests(files, settings)

    os.makedirs(args.work, exist_ok=True)
    results_path = os.path.join(args.work, "results.json")
    store = {}
    if os.path.exists(results_path):
        with open(results_path, encoding="utf-8") as fh:
            store = {tuple(r["key"]): r for r in json.load(fh)}
    finished = {}
    to_run = mutants
    # Survivors of every build whose passes a stopped run never reached:
    # they get the passes alone.
    passes_only = []
    if args.again:
        to_run = []
        for m in mutants:
            r = store.get(key_of(m))
            rechecked = args.recheck_listed and key_of(m) in known
            if r is not None and still_holds(r, now, m, run_) and not rechecked:
                finished[key_of(m)] = r
                if r["result"] == "killed" and r.get("by"):
                    run_.note_kill(m, r["by"].replace(" (timeout)", ""))
            elif r is not None and not rechecked and r.get("result") == "survived" and r.get("digest") == now \
                    and r.get("judges") == [b["name"] for b in run_.builds]:
                finished[key_of(m)] = r
                passes_only.append(m)
            else:
                to_run.append(m)
        print(f"{len(finished) - len(passes_only)} results taken over from the last run"
              + (f"; {len(passes_only)} survivors of every build get only their passes" if passes_only else ""),
              flush=True)
    started = time.time()
    if not to_run and not passes_only:
        return report(finished, mutants, sources, run_, time.time() - started)

    write_memcheck_files(args.work)
    wanted = len(to_run) + len(passes_only)
    trees = [Tree(os.path.join(args.work, f"tree{n}"), run_) for n in range(max(1, min(args.jobs, wanted)))]
    print(f"{len(to_run)} mutants to judge, {len(trees)} work trees in {args.work}", flush=True)
    all_builds = run_.builds + run_.passes
    covers = [c for c in COVERAGES if available(c) and (c is COVERAGE or any(
        b.get("coverage") == c["name"] for b in run_.builds))]
    pool = save = None
    try:
        print("building the work trees ...", flush=True)
        with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
            problems = [p for p in pool.map(
                lambda t: prepare(t, files, run_, all_builds + (covers if t is trees[0] else [])),
                trees) if p]
        if problems:
            print(problems[0])
            return 2
        for b in all_builds:
            if b["code"] not in run_.compiled:
                lines = compiled_lines(trees[0], b["code"])
                if lines is None:
                    print(f"{b['name']}: its compile commands cannot be preprocessed")
                    return 2
                run_.compiled[b["code"]] = lines
        print(f"the baseline: each suite on the unmutated tree ({time.time() - started:.0f} s so far) ...",
              flush=True)
        problems = baseline(trees[0], run_)
        if problems:
            print("the unmutated tree fails:\n  " + "\n  ".join(problems))
            return 2
        print(f"baseline passed ({time.time() - started:.0f} s so far); {len(run_.memcheck_tests)} tests can "
              f"run under memcheck", flush=True)
        for c in covers:
            found = coverage_map(trees[0], run_, c)
            if found:
                run_.reach[c["name"]], run_.lines[c["name"]] = found
        print("the tests that reach each function: " + (
            f"from the coverage runs of {', '.join(sorted(run_.reach))} ({time.time() - started:.0f} s so far)"
            if run_.reach else "unknown (no coverage build), every test judges"), flush=True)

        free = list(trees)
        free_lock = threading.Lock()
        done = [0]

        def save():
            store.update(finished)
            with open(results_path + ".new", "w", encoding="utf-8") as fh:
                json.dump(list(store.values()), fh, indent=1)
            os.replace(results_path + ".new", results_path)

        def one(m, phase, total):
            with free_lock:
                tree = free.pop()
            with run_.lock:
                run_.busy += 1
            try:
                r = judge(tree, m, sources, run_, phase)
            finally:
                with run_.lock:
                    run_.busy -= 1
                with free_lock:
                    free.append(tree)
            with free_lock:
                if phase == "builds":
                    res = {"key": list(key_of(m)), "builds": r["builds"], "digest": now,
                           "judges": [b["name"] for b in run_.builds], "passes": []}
                else:
                    res = finished[key_of(m)]
                    res["builds"].update(r["builds"])
                    res["passes"] = passes_needed(m, run_)
                verdict_of(res)
                finished[key_of(m)] = res
                done[0] += 1
                n = done[0]
                if n % 20 == 0:
                    save()
            mins = (time.time() - started) / 60
            tag = res["result"] if not (res["result"] == "survived" and res["warning"]) else "warn only"
            how = f"{res['build']}: {res['by']}" if res["result"] == "killed" else res["error"] or res["warning"]
            print(f"[{phase} {n}/{total} {mins:.0f} min] {tag:9} {m['file']}:{m['line']} {m['what']}"
                  + (f"  ({how})" if how else ""), flush=True)

        pool = concurrent.futures.ThreadPoolExecutor(len(trees))
        # The headers' mutants first: each builds every program again, and
        # at the end of a run such a mutant would keep one tree at work
        # while the others wait.
        to_run.sort(key=lambda m: not m["file"].endswith(".h"))
        list(pool.map(lambda m: one(m, "builds", len(to_run)), to_run))
        # The survivors' passes come after every build has judged every
        # mutant: the tests memcheck runs are those that killed mutants of
        # the same function or file.
        second = passes_only + [m for m in to_run if finished[key_of(m)]["result"] == "survived"
                                and passes_needed(m, run_)]
        done[0] = 0
        list(pool.map(lambda m: one(m, "passes", len(second)), second))
    except KeyboardInterrupt:
        print("stopped: the results so far are kept for --again", flush=True)
        return 130
    finally:
        # Stopped early (Ctrl-C): the mutants being judged end, the others
        # are not started; what is done is kept for --again.
        if pool is not None:
            pool.shutdown(wait=True, cancel_futures=True)
        if save is not None:
            save()
        for t in trees:
            t.wine_down()
    return report(finished, mutants, sources, run_, time.time() - started)


if __name__ == "__main__":
    sys.exit(main())
