#!/usr/bin/env python3
"""Finds file-local names that two sources of one application library both define.

Every folder of app/ is one library whose sources compile in unity batches: eight
files pasted into one translation unit, chosen by file order. Two file-local names
(in an anonymous namespace, `static`, or a namespace-scope `const`/`constexpr`
variable) that are alike in one batch either stop the build ("redefinition") or,
for functions of different parameters, become overloads of each other and a call
silently picks the other file's. Which files share a batch changes whenever a
source is added, so the rule is kept for the whole library: a file-local name is
defined by one batched source of a library at most. A source listed in
app/unity_alone.txt compiles alone and is exempt.

What a batched source leaves behind reaches every source after it in the batch as
well: a `using namespace` at namespace scope (also inside an anonymous namespace,
whose names the enclosing namespace sees) brings its names into their lookup, and a
macro still defined at the end of the file rewrites their code. So in a library of
more than one batched source, a using-directive stays inside a function, and a macro
a source defines is undefined again before its end.

Usage: unity_names.py ROOT   (ROOT holds app/ and app/unity_alone.txt)
Prints each clash with the files that define it, and each leak, and exits 1, or exits 0.
"""

import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|::|->|[0-9][0-9A-Za-z_.']*|\S")
NOT_A_NAME = {
    "alignas", "alignof", "auto", "bool", "char", "const", "constexpr", "consteval", "constinit",
    "decltype", "double", "float", "inline", "int", "long", "noexcept", "operator", "short",
    "signed", "sizeof", "static", "static_assert", "std", "unsigned", "void", "volatile",
    "__attribute__", "[[", "template", "typename", "thread_local", "mutable",
}


def strip_code(text):
    """Blanks comments, string and character literals and preprocessor lines, keeping
    the line breaks, so braces and names are read from code alone."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append(' ""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def declared_name(tokens):
    """The name a namespace-scope declaration introduces, or None."""
    toks = list(tokens)
    # Attributes and template heads carry no name of their own.
    while toks and toks[0] == "template" and len(toks) > 1 and toks[1] == "<":
        depth, k = 0, 1
        while k < len(toks):
            depth += toks[k] == "<"
            depth -= toks[k] == ">"
            k += 1
            if depth == 0:
                break
        toks = toks[k:]
    if not toks:
        return None
    if toks[0] == "using":
        if len(toks) > 2 and toks[1] != "namespace" and toks[2] == "=":
            # An alias may be repeated word for word: it names the same type.
            return toks[1] + " = " + " ".join(toks[3:-1])
        return None
    if toks[0] in ("struct", "class", "union", "enum"):
        k = 1
        while k < len(toks) and toks[k] in ("class", "struct", "[[", "alignas"):
            k += 1
        if k < len(toks) and IDENT.fullmatch(toks[k]):
            if k + 1 < len(toks) and toks[k + 1] == "::":
                return None
            # `struct Foo foo = ...` declares a variable: fall through to that.
            if k + 1 >= len(toks) or toks[k + 1] in ("{", ":", ";", "final"):
                return toks[k]
    if toks[0] == "typedef":
        names = [t for t in toks if IDENT.fullmatch(t)]
        return names[-1] if names else None
    if toks[0] in ("namespace", "extern", "friend", "static_assert"):
        return None
    depth = 0
    for k, t in enumerate(toks):
        if t in "<[":
            depth += 1
        elif t in ">]":
            depth -= 1
        elif t == "(" and depth <= 0:
            # A function, or a variable with a parenthesised initialiser: either way
            # the name stands before the bracket (unless it is an operator).
            prev = toks[k - 1] if k else ""
            if k >= 2 and toks[k - 2] == "operator":
                return None
            if IDENT.fullmatch(prev) and prev not in NOT_A_NAME:
                return None if k >= 2 and toks[k - 2] == "::" else prev
            return None
        elif t in ("=", "{", ";", ",") and depth <= 0:
            prev = toks[k - 1] if k else ""
            if IDENT.fullmatch(prev) and prev not in NOT_A_NAME:
                return None if k >= 2 and toks[k - 2] == "::" else prev
            return None
    return None


def file_local_names(path):
    """The names a source defines with internal linkage at namespace scope (an alias
    with what it stands for)."""
    return scan(path)[0]


def macro_leaks(path):
    """The macros a source defines and leaves defined at its end, in order."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Comments out, line breaks kept; continuation lines joined to their directive.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = text.replace("\\\n", " ")
    defined = {}
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*(define|undef)\s+([A-Za-z_][A-Za-z0-9_]*)", line)
        if not m:
            continue
        if m.group(1) == "define":
            defined.setdefault(m.group(2), len(defined))
        else:
            defined.pop(m.group(2), None)
    return sorted(defined, key=defined.get)


def using_directives(path):
    """The namespaces a source brings in with `using namespace` at namespace scope."""
    return scan(path)[1]


def scan(path):
    """A source's file-local names and its namespace-scope using-directives."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    names = set()
    directives = []
    # The scope stack: "ns" (named namespace or extern "C"), "anon", or "other"
    # (class, function, initialiser, enum body).
    scopes = []
    statement = []

    def at_namespace_scope():
        return all(s in ("ns", "anon") for s in scopes)

    def take(stmt):
        if not stmt or not at_namespace_scope():
            return
        if stmt[:2] == ["using", "namespace"]:
            directives.append("".join(stmt[2:-1]))
            return
        local = "anon" in scopes
        words = set(stmt)
        if not local:
            if "static" in words and "::" not in stmt:
                local = True
            elif ("const" in words or "constexpr" in words) and not ({"extern", "inline", "using"} & words):
                # A const variable at namespace scope has internal linkage; a function
                # returning const does not (it has its bracket before any `=`).
                name = declared_name(stmt)
                if name and "(" not in stmt[: stmt.index(name) + 1]:
                    nxt = stmt.index(name) + 1
                    if nxt >= len(stmt) or stmt[nxt] != "(":
                        names.add(name)
                return
        if local:
            name = declared_name(stmt)
            if name:
                names.add(name)

    for tok in TOKEN.findall(code):
        if tok == "{":
            if statement and statement[0] == "namespace" or (len(statement) >= 2 and statement[-2:] == ["inline", "namespace"]):
                named = [t for t in statement[1:] if IDENT.fullmatch(t) and t != "inline"]
                scopes.append("ns" if named else "anon")
                statement = []
                continue
            if statement[:1] == ["extern"] and len(statement) <= 2:
                scopes.append("ns")
                statement = []
                continue
            # A definition with a body: the name is taken as the body opens.
            take(statement + ["{"])
            scopes.append("other")
            statement = []
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            statement = []
            continue
        if not scopes or at_namespace_scope():
            if tok == ";":
                if statement:
                    take(statement + [";"])
                statement = []
                continue
            statement.append(tok)
    return names, directives


def main(root):
    app = os.path.join(root, "app")
    alone = set()
    alone_list = os.path.join(app, "unity_alone.txt")
    if os.path.exists(alone_list):
        with open(alone_list, encoding="utf-8") as f:
            alone = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    libraries = {}
    for folder, _, files in os.walk(app):
        sources = sorted(f for f in files if f.endswith(".cc"))
        if folder == app or not sources:
            continue
        for src in sources:
            rel = os.path.relpath(os.path.join(folder, src), app)
            if rel not in alone:
                libraries.setdefault(os.path.relpath(folder, app), []).append(rel)
    clashes = []
    for library, sources in sorted(libraries.items()):
        owners = {}
        for rel in sources:
            for entry in file_local_names(os.path.join(app, rel)):
                name, _, alias_of = entry.partition(" = ")
                owners.setdefault(name, []).append((rel, alias_of))
        for name, defs in sorted(owners.items()):
            same_alias = len({alias for _, alias in defs}) == 1 and defs[0][1]
            if len(defs) > 1 and not same_alias:
                clashes.append((library, name, [rel for rel, _ in defs]))
    leaks = []
    for library, sources in sorted(libraries.items()):
        if len(sources) < 2:
            continue  # nothing is batched after a library's only source
        for rel in sources:
            path = os.path.join(app, rel)
            leaks += [(library, f"using namespace {ns}", rel) for ns in using_directives(path)]
            leaks += [(library, f"macro {macro}", rel) for macro in macro_leaks(path)]
    if clashes:
        print("File-local names defined by more than one source of a library. In one unity batch")
        print("they clash, or a call picks the other file's overload. Rename one (or use the")
        print("shared name from a header), or list one source in app/unity_alone.txt:")
        for library, name, files in clashes:
            print(f"  app_{library.replace('/', '_')}: {name} in {', '.join('app/' + f for f in files)}")
    if leaks:
        print("What a batched source leaves in force reaches the sources after it in its unity")
        print("batch. Move the using-directive into the functions that need it, #undef the macro")
        print("before the file ends, or list the source in app/unity_alone.txt:")
        for library, what, rel in leaks:
            print(f"  app_{library.replace('/', '_')}: {what} leaks from app/{rel}")
    return 1 if clashes or leaks else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
