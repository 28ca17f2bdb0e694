#!/usr/bin/env python3
"""Page compiler: turns the templates of web/htmpages/ into the stored pages
that switchfw links (arrays of page_segment, see web/httpd.h).

Usage: pagec.py OUT.cpp OUT.h TEMPLATE...

A template is literal bytes with tags in HTML comments:
  <!--#var FUNCTION [ARG [ARG [ARG]]]-->   a variable tag
  <!--#loop FUNCTION [ARG [ARG [ARG]]]-->  a loop start; its tag decides each pass
  <!--#end-->                              the end of the innermost loop
An ARG is a number (0-65535) or @N, the counter of the open loop at nesting
level N (0 = outermost). Images (.gif, .png) are one literal each. The page's
name is the file's name. Errors (unbalanced loops, a fourth level, a loop
index of a loop not open, a jump beyond 255 segments) stop the build.
"""
import os
import re
import sys

TAG = re.compile(rb"<!--#(var|loop|end)((?:\s+(?:(?!-->)\S)+)*)\s*-->")
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
BINARY = (".gif", ".png")
LITERAL_MAX = 65535
MAX_DEPTH = 3

SEG_LITERAL, SEG_LOOP, SEG_VAR = 0, 1, 2
SEG_LAST = 0x80


class Error(Exception):
    pass


def symbol(page):
    return "page_" + re.sub(r"[^A-Za-z0-9]", "_", page)


def parse_args(words, depth, where):
    args, bits = [0, 0, 0], 0
    if len(words) > 3:
        raise Error(f"{where}: more than three arguments")
    for i, w in enumerate(words):
        if w.startswith("@"):
            level = int(w[1:])
            if level >= depth:
                raise Error(f"{where}: loop index @{level} outside the {depth} open loop(s)")
            args[i], bits = level, bits | (0x10 << i)
        else:
            v = int(w, 0)
            if not 0 <= v <= 0xFFFF:
                raise Error(f"{where}: argument {w} beyond 16 bits")
            args[i] = v
    return args, bits


def compile_page(name, data):
    """The page's segments: dicts with kind, jump, args, lit (bytes) or fn."""
    segs = []

    def literal(b):
        for i in range(0, len(b), LITERAL_MAX):
            segs.append({"kind": SEG_LITERAL, "jump": 0, "args": [len(b[i:i + LITERAL_MAX]), 0, 0],
                         "lit": b[i:i + LITERAL_MAX]})

    if name.endswith(BINARY):
        literal(data)
    else:
        open_loops = []
        pos = 0
        for m in TAG.finditer(data):
            if m.start() > pos:
                literal(data[pos:m.start()])
            pos = m.end()
            what = m.group(1).decode()
            words = m.group(2).decode().split()
            where = f"{name}: <!--#{what} {' '.join(words)}-->"
            if what == "end":
                if words or not open_loops:
                    raise Error(f"{where}: an end without its loop")
                start = open_loops.pop()
                jump = len(segs) - start
                if jump > 255:
                    raise Error(f"{where}: loop of {jump} segments (at most 255)")
                segs[start]["jump"] = jump
                segs.append({"kind": SEG_LOOP, "jump": jump, "args": [0, 0, 0], "fn": None})
                continue
            if not words or not NAME.match(words[0]):
                raise Error(f"{where}: no function name")
            if what == "loop":
                if len(open_loops) == MAX_DEPTH:
                    raise Error(f"{where}: a fourth nested loop")
                # A loop start's arguments see its own counter.
                args, bits = parse_args(words[1:], len(open_loops) + 1, where)
                open_loops.append(len(segs))
                segs.append({"kind": SEG_LOOP | bits, "jump": 0, "args": args, "fn": ("loop", words[0])})
            else:
                args, bits = parse_args(words[1:], len(open_loops), where)
                segs.append({"kind": SEG_VAR | bits, "jump": 0, "args": args, "fn": ("var", words[0])})
        if open_loops:
            raise Error(f"{name}: {len(open_loops)} loop(s) without end")
        if pos < len(data):
            literal(data[pos:])
    if not segs:
        raise Error(f"{name}: empty page")
    segs[-1]["kind"] |= SEG_LAST
    return segs


def c_string(b):
    out, line = [], []
    for byte in b:
        c = chr(byte)
        if c == "\\" or c == '"':
            line.append("\\" + c)
        elif c == "?":
            line.append("\\?")
        elif 32 <= byte < 127:
            line.append(c)
        else:
            line.append("\\%03o" % byte)
        if byte == 10 or len(line) > 100:
            out.append('"' + "".join(line) + '"')
            line = []
    if line:
        out.append('"' + "".join(line) + '"')
    return "\n    ".join(out) if out else '""'


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out_cpp, out_h, sources = sys.argv[1], sys.argv[2], sorted(sys.argv[3:], key=os.path.basename)
    pages = []
    try:
        for path in sources:
            name = os.path.basename(path)
            with open(path, "rb") as f:
                pages.append((name, compile_page(name, f.read())))
    except Error as e:
        print(f"pagec: {e}", file=sys.stderr)
        return 1
    var_fns = sorted({s["fn"][1] for _, ss in pages for s in ss if s.get("fn") and s["fn"][0] == "var"})
    loop_fns = sorted({s["fn"][1] for _, ss in pages for s in ss if s.get("fn") and s["fn"][0] == "loop"})
    clash = set(var_fns) & set(loop_fns)
    if clash:
        print(f"pagec: used as variable and loop tag: {', '.join(sorted(clash))}", file=sys.stderr)
        return 1

    h = ["// Generated by web/pagec.py from web/htmpages/: do not edit.", "#pragma once",
         '#include "web/httpd.h"', ""]
    for name, _ in pages:
        h.append(f"extern const page_segment {symbol(name)}[];  // {name}")
    c = ["// Generated by web/pagec.py from web/htmpages/: do not edit.", f'#include "{os.path.basename(out_h)}"',
         ""]
    for fn in var_fns:
        c.append(f"void {fn}(const uint16_t* args, tag_result* result, http_request* request);")
    for fn in loop_fns:
        c.append(f"int {fn}(const uint16_t* args, uint16_t counter, http_request* request);")
    c.append("")
    c.append("namespace {")
    for pi, (name, segs) in enumerate(pages):
        for si, s in enumerate(segs):
            if "lit" in s:
                c.append(f"const char lit_{pi}_{si}[] =\n    {c_string(s['lit'])};")
    c.append("}  // namespace")
    c.append("")
    for pi, (name, segs) in enumerate(pages):
        c.append(f"extern const page_segment {symbol(name)}[] = {{")
        for si, s in enumerate(segs):
            a = s["args"]
            if "lit" in s:
                ref = f".literal = reinterpret_cast<const uint8_t*>(lit_{pi}_{si})"
            elif s["fn"] is None:
                ref = ".literal = nullptr"
            elif s["fn"][0] == "var":
                ref = f".var = {s['fn'][1]}"
            else:
                ref = f".loop = {s['fn'][1]}"
            c.append(f"    {{0x{s['kind']:02x}, {s['jump']}, {a[0]}, {a[1]}, {a[2]}, {{{ref}}}}},")
        c.append("};")
    c.append("")
    c.append("extern const web_page_entry web_pages[] = {")
    for name, segs in pages:
        c.append(f'    {{"{name}", {symbol(name)}, {len(segs)}}},')
    c.append("};")
    c.append(f"extern const int web_page_count = {len(pages)};")
    for path, text in ((out_h, "\n".join(h) + "\n"), (out_cpp, "\n".join(c) + "\n")):
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old != text:
            with open(path, "w") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
