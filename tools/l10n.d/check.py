#!/usr/bin/python3
"""The checks translators rely on, for one PO file of the module:

  gettext's msgfmt (placeholders, accelerator marks), translate-toolkit's
  pofilter (printf placeholders, escapes, end blanks, double blanks),
  mnemonic letters unique per dialog and menu, and that the catalogue and the
  resource scripts agree.

A translation is held to the rules of its source entry in it.po (its flags,
whatever tool wrote the translation's own), and what it leaves untranslated,
fuzzy or out of date is judged as the source text the module then carries.
Every failure is one line that names the entry by its msgctxt.
  check.py PO [--template POT] [--source SOURCE.po]
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import extract  # noqa: E402
import generate  # noqa: E402

FORMAT = re.compile(r'%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:h|l|ll|I64)?[diouxXcsSpeEfgG])')


def entry_at_line(po, line):
    """The entry a tool's file:line message points into (the last one that starts at or before it)."""
    best = None
    for entry in po:
        if entry.linenum <= line:
            best = entry
    return best


def run_msgfmt(po, path, fail):
    cmd = ['msgfmt', '--check-format', '--check-header', "--check-accelerators=&", '-o', os.devnull, path]
    result = subprocess.run(cmd, capture_output=True, text=True)
    for line in result.stderr.splitlines():
        m = re.match(r'^(.*?):(\d+): (.*)$', line)
        if m and m.group(1) == path:
            entry = entry_at_line(po, int(m.group(2)))
            fail(entry, 'msgfmt: ' + m.group(3))
        elif line.strip() and 'fatal error' not in line and 'found' not in line:
            fail(None, 'msgfmt: ' + line)
    if result.returncode != 0 and not result.stderr.strip():
        fail(None, f'msgfmt exited with {result.returncode}')


def run_pofilter(po, path, fail):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'failures.po')
        cmd = ['pofilter', '--progress=none', '--nofuzzy', '-t', 'printf', '-t', 'escapes', '-t', 'endwhitespace',
               '-t', 'startwhitespace', '-t', 'doublespacing', '-i', path, '-o', out]
        result = subprocess.run(cmd, capture_output=True, text=True)
        if result.returncode != 0:
            fail(None, 'pofilter failed: ' + (result.stderr.strip() or f'exit code {result.returncode}'))
            return
        if not os.path.exists(out):  # pofilter writes nothing when every unit passes
            return
        for entry in catalogue.load(out):
            if entry.msgid == '':
                continue
            notes = [line for line in (entry.tcomment or '').splitlines() if line.startswith('(pofilter)')]
            fail(entry, 'pofilter: ' + ('; '.join(n[len('(pofilter) '):] for n in notes) or 'failed'))


def load_allowed_clashes(path):
    """RESOURCE LETTER ITEM ITEM...: controls of one dialog or menu allowed to share a mnemonic."""
    allowed = {}
    if not os.path.exists(path):
        return allowed
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            if len(line) < 4 or len(line[1]) != 1:
                sys.exit(f'{path}:{number}: want RESOURCE LETTER ITEM ITEM...')
            allowed[(line[0], line[1].lower())] = set(line[2:])
    return allowed


def check_mnemonics(po, allowed, fail, source=None, source_allowed=None):
    """Mnemonic letters unique per dialog and menu. For a translation, a clash
    among texts that all keep the source's wording is the source's (its list
    of allowed clashes applies); one with a translated text is the
    translation's own, reported on its translated texts."""
    texts = {}
    if source is None:
        for entry in po:
            texts[entry.msgctxt] = (entry, catalogue.text_of(entry), True)
    else:
        translated = {entry.msgctxt: entry for entry in po if not entry.obsolete}
        for entry in source:
            own = translated.get(entry.msgctxt)
            texts[entry.msgctxt] = (own or entry, generate.translation_text(own, entry),
                                    generate.carries_translation(own, entry))
    letters = collections.defaultdict(list)
    for ctx, (entry, text, own) in texts.items():
        resource, item, offset = catalogue.parse_context(ctx)
        if resource == 'STRINGTABLE' or item == 'CAPTION':
            continue
        letter = catalogue.mnemonic(text)
        if letter:
            name = item if offset is None else f'{item}+{offset}'
            letters[(resource, letter)].append((name, entry, own))
    used = set()
    for (resource, letter), holders in sorted(letters.items()):
        if len(holders) < 2:
            continue
        theirs = source is not None and not any(own for _, _, own in holders)
        permitted = (source_allowed if theirs else allowed).get((resource, letter), set())
        if not theirs:
            used.add((resource, letter))
        names = [name for name, _, _ in holders]
        for name, entry, own in holders:
            if name in permitted or not own:
                continue
            others = ', '.join(n for n in names if n != name)
            fail(entry, f'mnemonic "&{letter}" is used again in {resource} (also {others})')
    for key in sorted(set(allowed) - used):
        print(f'note: the allowed mnemonic clash {key[0]} "{key[1]}" no longer occurs; drop it from the list')


def script_references():
    """Every L10N(...)/L10N_AT(...) the resource scripts name, as msgctxt."""
    refs = {}
    pattern = re.compile(r'\bL10N\(\s*(\w+)\s*,\s*(\w+)\s*\)|\bL10N_AT\(\s*(\w+)\s*,\s*(\w+)\s*,\s*(\d+)\s*\)')
    for folder, _, files in os.walk(catalogue.RESOURCES):
        for name in files:
            if not name.endswith('.rc'):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    for m in pattern.finditer(line):
                        ctx = f'{m.group(1)}/{m.group(2)}' if m.group(1) else f'{m.group(3)}/{m.group(4)}+{m.group(5)}'
                        refs.setdefault(ctx, f'{os.path.relpath(path, catalogue.ROOT)}:{number}')
    return refs


# Flags the gettext tools keep of their own; every other flag of a
# translation's entry comes from its source entry.
OWN_FLAGS = {'fuzzy'}


def held_to_source(po, source, fail):
    """A copy of translation po whose entries carry their source entries'
    flags (and their own fuzzy): msgmerge, msginit and the editors keep only
    the format flags, so the translation's own say nothing. Entries the
    source lacks, or whose source text has changed since, fail here."""
    sources = {entry.msgctxt: entry for entry in source if not entry.obsolete}
    held = catalogue.polib.POFile(wrapwidth=0)
    held.header, held.metadata = po.header, dict(po.metadata)
    for entry in po:
        if entry.obsolete:
            continue
        origin = sources.get(entry.msgctxt)
        if origin is None:
            fail(entry, 'it.po has no such entry (drop it, or run tools/l10n update)')
            continue
        # An untranslated entry carries the source text whatever its msgid says.
        if entry.msgid != origin.msgid and entry.msgstr and 'fuzzy' not in entry.flags:
            fail(entry, f'translates {entry.msgid!r}, but the source text is now {origin.msgid!r}; '
                 'run tools/l10n update')
        held.append(catalogue.polib.POEntry(
            msgctxt=entry.msgctxt, msgid=entry.msgid, msgstr=entry.msgstr, comment=entry.comment,
            tcomment=entry.tcomment, occurrences=entry.occurrences,
            flags=[flag for flag in origin.flags if flag not in OWN_FLAGS] + [f for f in entry.flags if f in OWN_FLAGS]))
    return held


def check_catalogue(po, is_source, fail):
    seen = set()
    for entry in po:
        if entry.obsolete:
            continue
        try:
            catalogue.parse_context(entry.msgctxt)
        except ValueError as error:
            fail(entry, str(error))
            continue
        if entry.msgctxt in seen:
            fail(entry, 'the context appears twice')
        seen.add(entry.msgctxt)
        text = catalogue.text_of(entry)
        try:
            catalogue.rc_literal(text, catalogue.where(entry))
        except ValueError as error:
            fail(entry, str(error))
        has_format = bool(FORMAT.search(entry.msgid.replace('%%', '')))
        if has_format and 'c-format' not in entry.flags and 'no-c-format' not in entry.flags:
            fail(entry, 'the text has a format directive but no c-format flag')
        if 'c-format' in entry.flags and not has_format:
            fail(entry, 'flagged c-format, but the source text has no format directive')
        if catalogue.READ_ONLY in entry.flags and entry.msgstr and entry.msgstr != entry.msgid:
            fail(entry, f'a read-only text was changed: the driver looks up {entry.msgid!r}, '
                 f'the translation says {entry.msgstr!r}')
        if is_source:
            if not entry.msgstr:
                fail(entry, 'the module\'s own language leaves this text untranslated')
            elif catalogue.FIXED in entry.flags and entry.msgstr != entry.msgid:
                fail(entry, f'the wording is fixed, but the module would carry {entry.msgstr!r} for {entry.msgid!r}')
    if not is_source:
        return  # what a translation lacks keeps the source text; held_to_source found what it has too many
    refs = script_references()
    for ctx, place in sorted(refs.items()):
        if ctx not in seen:
            fail(None, f'{place}: the script names msgctxt "{ctx}", which the catalogue lacks')
    for entry in po:
        if not entry.obsolete and entry.msgctxt in seen and entry.msgctxt not in refs:
            fail(entry, 'no resource script uses this entry')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('po')
    parser.add_argument('--template', help='the committed template, which must be what extract makes of PO')
    parser.add_argument('--source', default=catalogue.SOURCE_PO, help='the language a translation translates')
    args = parser.parse_args()
    path = os.path.abspath(args.po)
    po = catalogue.load(path)
    is_source = os.path.samefile(path, args.source)
    failures = []

    def fail(entry, message):
        label = catalogue.where(entry) if entry is not None else os.path.relpath(path)
        failures.append(f'{os.path.basename(path)}: {label}: {message}')

    for tool in ('msgfmt', 'pofilter'):
        if shutil.which(tool) is None:
            sys.exit(f'l10n check: {tool} is missing (Debian packages gettext, translate-toolkit)')
    stem = os.path.splitext(path)[0]
    allowed = load_allowed_clashes(stem + '.mnemonic-clashes')
    if is_source:
        run_msgfmt(po, path, fail)
        run_pofilter(po, path, fail)
        check_mnemonics(po, allowed, fail)
        check_catalogue(po, True, fail)
    else:
        source = catalogue.load(args.source)
        held = held_to_source(po, source, fail)
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, os.path.basename(path))
            catalogue.save(held, copy)
            held = catalogue.load(copy)
            run_msgfmt(held, copy, fail)
            run_pofilter(held, copy, fail)
        check_mnemonics(held, allowed, fail, source, load_allowed_clashes(os.path.splitext(args.source)[0] +
                                                                          '.mnemonic-clashes'))
        check_catalogue(held, False, fail)
    if args.template:
        with open(args.template, encoding='utf-8') as f:
            if f.read() != extract.template_text(po):
                failures.append(f'{os.path.relpath(args.template)}: not the template of {os.path.basename(path)}; '
                                'run tools/l10n extract')
    for line in failures:
        print(line)
    print(f'l10n check: {len(po)} entries of {os.path.basename(path)}, '
          f'{len(failures)} problem{"s" if len(failures) != 1 else ""}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
