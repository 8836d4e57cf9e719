#!/usr/bin/env python3
"""Copies C++ sources with every narrow string and character literal's
non-ASCII characters written as octal escapes of their CP932 bytes.

The regular build has the compiler convert literals to CP932
(-fexec-charset=CP932). A compiler without that option (clang) compiles the
copy instead and gets the same bytes: the conversion is glibc's iconv, as the
regular compiler's. Raw string literals become ordinary ones. Comments and
everything else are copied unchanged.

usage: cp932_literals.py SOURCE_ROOT TARGET_ROOT FOLDER...
"""
import pathlib
import subprocess
import sys

PREFIX_CHARS = set("uU8LR")
IDENT = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")


def literals(text):
    """Yields (start, end, prefix, body, raw) for each string or character
    literal, body being the text between the quotes (raw: the raw content)."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c in "\"'":
            # The prefix: identifier characters right before the quote.
            p = i
            while p > 0 and text[p - 1] in IDENT:
                p -= 1
            prefix = text[p:i]
            if c == "'" and prefix and not set(prefix) <= PREFIX_CHARS:
                i += 1  # a digit separator (1'000)
                continue
            if c == '"' and prefix.endswith("R"):
                open_paren = text.index("(", i)
                delim = text[i + 1:open_paren]
                close = text.index(")" + delim + '"', open_paren)
                yield p, close + len(delim) + 2, prefix, text[open_paren + 1:close], True
                i = close + len(delim) + 2
                continue
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            yield p, j + 1, prefix, text[i + 1:j], False
            i = j + 1
        else:
            i += 1


def cp932_of(chars):
    """CP932 bytes of each character, by glibc's iconv."""
    chars = sorted(chars)
    if not chars:
        return {}
    out = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"],
                         input="\n".join(chars).encode("utf-8"), capture_output=True,
                         check=True).stdout.split(b"\n")
    return dict(zip(chars, out))


def escaped(body, raw, table):
    out = []
    for ch in body:
        if ord(ch) >= 0x80:
            out.append("".join("\\%03o" % b for b in table[ch]))
        elif raw and ch in '\\"':
            out.append("\\" + ch)
        elif raw and ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return "".join(out)


def convert(text):
    found = list(literals(text))
    wanted = {ch for _, _, prefix, body, _ in found
              if prefix.rstrip("R") == "" for ch in body if ord(ch) >= 0x80}
    table = cp932_of(wanted)
    pieces, last = [], 0
    for start, end, prefix, body, raw in found:
        if prefix.rstrip("R") != "":
            continue  # u8, u, U, L: not narrow
        if all(ord(ch) < 0x80 for ch in body):
            continue
        quote = "'" if text[end - 1] == "'" else '"'
        pieces.append(text[last:start])
        pieces.append(quote + escaped(body, raw, table) + quote)
        last = end
    pieces.append(text[last:])
    return "".join(pieces)


def main():
    src, dst = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for folder in sys.argv[3:]:
        for path in sorted((src / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            target = dst / path.relative_to(src)
            text = convert(path.read_text(encoding="utf-8"))
            target.parent.mkdir(parents=True, exist_ok=True)
            if not target.exists() or target.read_text(encoding="utf-8") != text:
                target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
