#!/usr/bin/python3
"""The checks translators rely on, for one PO file of the module:

  gettext's msgfmt (placeholders, accelerator marks), translate-toolkit's
  pofilter (printf placeholders, escapes, end blanks, double blanks),
  mnemonic letters unique per dialog and menu, and that the catalogue and the
  resource scripts agree.

A translation is held to the rules of its source entry in it.po (its flags,
whatever tool wrote the translation's own), and what it leaves untranslated,
fuzzy or out of date is judged as the source text the module then carries.
Every failure is one line, FILE:LINE: msgctxt "CTX": reason (the build's
generator prints the same lines and makes no module); a file no tool can read
is one FILE:LINE: line and exit code 2.
  check.py PO [--template POT] [--source SOURCE.po] [--fit PROBE [--write-room]]

--fit runs the fit check (fit.py) on PO too, faults or not, and its faults
are among the file's, in line order and counted in the one summary line.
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
# gettext's reordering form, %2$d; the host's wsprintf takes its values in order only.
POSITIONAL = re.compile(r'%\d+\$[-+ #0]*\d*(?:\.\d+)?(?:h|l|ll|I64)?[diouxXcsSpeEfgG]?')
# What msgfmt says of a second entry of one context, which check_catalogue and
# held_to_source report at the second entry itself.
MSGFMT_DUPLICATE = ('duplicate message definition', 'this is the location of the first definition')


def entry_at_line(po, line):
    """The entry a tool's file:line message points into (the last one that starts at or before it)."""
    best = None
    for entry in po:
        if entry.linenum <= line:
            best = entry
    return best


def msgfmt_messages(stderr):
    """msgfmt's messages, each with the lines it indents under it (a hint, a
    suggested header) folded in: one fault is one line."""
    messages = []
    for line in stderr.splitlines():
        if not line.strip():
            continue
        if messages and line[:1].isspace():
            messages[-1] += ' ' + line.strip()
        else:
            messages.append(line)
    return messages


# msgfmt's words for a header field's faults; a header fault is reported at
# its field's line, or at the header entry's when the field is missing.
HEADER_FIELDS = [(re.compile(r"header field '([\w-]+)'"), None), (re.compile(r'\bcharset\b', re.I), 'Content-Type'),
                 (re.compile(r'\bplural\b|\bnplurals\b', re.I), 'Plural-Forms')]


def header_fault(origin, message, fail):
    """A fault msgfmt finds in the header entry, at its line in the translator's file origin."""
    field = None
    for pattern, name in HEADER_FIELDS:
        m = pattern.search(message)
        if m:
            field = name or m.group(1)
            break
    fail(None, 'msgfmt: ' + message, header_line(origin, field) if field else header_entry_line(origin),
         kind=('header', field) if field else None)


def run_msgfmt(po, path, fail, own_lines=True, origin=None):
    """origin: the translator's file, when path is a rewritten copy of it."""
    origin = origin or path
    cmd = ['msgfmt', '--check-format', '--check-header', "--check-accelerators=&", '-o', os.devnull, path]
    result = subprocess.run(cmd, capture_output=True, text=True)
    first_entry = min((entry.linenum for entry in po if entry.linenum), default=None)
    for line in msgfmt_messages(result.stderr):
        m = re.match(r'^(.*?):(\d+): (.*)$', line)
        if m and any(said in m.group(3) for said in MSGFMT_DUPLICATE):
            continue
        if line.startswith(path + ': '):
            header_fault(origin, line[len(path) + 2:].removeprefix('warning: '), fail)
        elif m and m.group(1) == path and (first_entry is None or int(m.group(2)) < first_entry):
            header_fault(origin, m.group(3).removeprefix('warning: '), fail)
        elif m and m.group(1) == path:
            entry = entry_at_line(po, int(m.group(2)))
            # On a rewritten copy only the entry leads back to the translator's file.
            fail(entry, 'msgfmt: ' + m.group(3), int(m.group(2)) if own_lines else None,
                 kind='format' if 'format' in m.group(3) else 'plural' if 'plural' in m.group(3) else None)
        elif line.strip() and 'fatal error' not in line and 'found' not in line:
            fail(None, 'msgfmt: ' + line.split(': ', 1)[-1] if line.startswith(path) else 'msgfmt: ' + line)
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
        # pofilter writes the failing entries alone; each leads back to its own in po.
        checked = {}
        for entry in po:
            checked.setdefault((entry.msgctxt, entry.msgid, entry.msgstr), entry)
        for entry in catalogue.load(out):
            if entry.msgid == '':
                continue
            notes = [line[len('(pofilter) '):] for line in (entry.tcomment or '').splitlines()
                     if line.startswith('(pofilter)')]
            own = checked.get((entry.msgctxt, entry.msgid, entry.msgstr), entry)
            printf = notes and all(note.startswith('printf') for note in notes)
            fail(own, 'pofilter: ' + ('; '.join(notes) or 'failed'), kind='format' if printf else None)


def check_forms(po, fail):
    """What the module has no form for, on the translator's own entries:
    plural forms (each text is one string the host fills for any number)
    and positional placeholders (wsprintf fills %s, %d in their order)."""
    for entry in po:
        if entry.obsolete or not entry.msgid:
            continue
        if entry.msgid_plural:
            fail(entry, 'msgid_plural: the module\'s texts have no plural forms; the host shows one text for every '
                 'number, so give this entry its msgid and one msgstr, as the template has it',
                 line=entry.plural_line or None, kind='plural')
            continue
        m = POSITIONAL.search(entry.msgstr.replace('%%', ''))
        if m:
            fail(entry, f'positional placeholder "{m.group(0)}": the host fills the values with wsprintf, which '
                 'takes them in the order of the source text and knows no positions; keep the placeholders in '
                 'that order and reword around them', kind='format')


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


def check_mnemonics(po, allowed, fail, source=None, source_allowed=None, notes=None):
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
            letters[(resource, letter)].append((name, entry, own, text))
    taken = collections.defaultdict(set)
    for resource, letter in letters:
        taken[resource].add(letter)
    used = set()
    for (resource, letter), holders in sorted(letters.items()):
        if len(holders) < 2:
            continue
        theirs = source is not None and not any(own for _, _, own, _ in holders)
        permitted = (source_allowed if theirs else allowed).get((resource, letter), set())
        if not theirs:
            used.add((resource, letter))
        names = [name for name, _, _, _ in holders]
        for name, entry, own, text in holders:
            if name in permitted or not own:
                continue
            others = ', '.join(n for n in names if n != name)
            free = free_letters(text, taken[resource])
            fail(entry, f'mnemonic "&{letter}" is used again in {resource} (also {others}); '
                 + (f'free letters of this text: {", ".join(free)}' if free else 'no letter of this text is free'))
    for key in sorted(set(allowed) - used):
        line = f'note: the allowed mnemonic clash {key[0]} "{key[1]}" no longer occurs; drop it from the list'
        if notes is None:
            print(line)
        else:
            notes.append(line)


def free_letters(text, taken):
    """The letters and digits of text, lower-cased, in order, that no mnemonic of its dialog or menu has."""
    free = []
    for ch in text.replace('&&', '').replace('&', '').lower():
        if ch.isalnum() and ch not in taken and ch not in free:
            free.append(ch)
    return free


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
    first = {}
    for entry in po:
        if entry.obsolete:
            continue
        if entry.msgctxt in first:
            # The later entry is the slip; msgfmt would stop at it, so it is not checked further.
            fail(entry, f'the context appears twice (first at line {first[entry.msgctxt]})')
            continue
        first[entry.msgctxt] = getattr(entry, 'own_line', entry.linenum)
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
    seen = {}
    for entry in po:
        if entry.obsolete:
            continue
        try:
            catalogue.parse_context(entry.msgctxt)
        except ValueError as error:
            fail(entry, str(error))
            continue
        if entry.msgctxt in seen:
            fail(entry, f'the context appears twice (first at line {seen[entry.msgctxt]})')
            continue
        seen[entry.msgctxt] = getattr(entry, 'own_line', entry.linenum)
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
                 f'the translation says {entry.msgstr!r}', whole=True)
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


class Report:
    """The faults of one PO file, each one FILE:LINE: line, the entry named by
    its msgctxt and its line in the file as the translator has it (the
    checks may run on a rewritten copy)."""

    def __init__(self, path, shown):
        self.shown = shown
        self.lines = catalogue.context_lines(path)
        self.found = []  # (entry's line or None, kind, whole, the line)
        self.extra = []  # lines of other files (the agreement document)

    def fail(self, entry, message, line=None, kind=None, whole=False):
        """One fault is one line. kind: what several tools see of one fault
        (a lost placeholder is msgfmt's and pofilter's), kept once per entry;
        whole: a verdict on the entry's whole text (a read-only name
        changed), which leaves nothing else to say of it."""
        own = None
        if entry is not None:
            own = getattr(entry, 'own_line', None) or self.lines.get(entry.msgctxt, 1)
            text = f'{self.shown}:{line or own}: {catalogue.where(entry)}: {message}'
        else:
            # A fault of the header is kept once per field, at the field's line.
            own = line if kind is not None else None
            text = f'{self.shown}:{line or 1}: {message}'
        self.found.append((own, kind, whole, text))

    @property
    def faults(self):
        wholes = {own for own, _, whole, _ in self.found if whole and own is not None}
        kept, kinds = [], set()
        for own, kind, whole, text in self.found:
            if own in wholes and not whole:
                continue
            if kind is not None and own is not None:
                if (own, kind) in kinds:
                    continue
                kinds.add((own, kind))
            kept.append(text)
        return kept + self.extra


def header_entry_line(path):
    """The line of the header entry's msgid "" (1 when the file has none)."""
    with open(path, 'rb') as f:
        for number, line in enumerate(f, 1):
            if line.startswith(b'msgid '):
                return number if line.rstrip() == b'msgid ""' else 1
            if line.startswith(b'msgctxt '):
                return 1
    return 1


def header_line(path, field):
    """The line of a header field, or the header entry's when it has none."""
    with open(path, 'rb') as f:
        for number, line in enumerate(f, 1):
            if line.startswith(f'"{field}:'.encode()):
                return number
            if line.startswith(b'msgctxt '):
                break
    return header_entry_line(path)


def check_language(po, path, is_source, report):
    """The Language header names a Windows language (the build stores the
    resources under it and writes it as string 24000), and the source
    carries its own language's number there."""
    code = po.metadata.get('Language', '')
    try:
        specific, lcid = catalogue.windows_language(code)
    except ValueError as error:
        report.fail(None, f'{error} (see {os.path.relpath(catalogue.LOCALES, catalogue.ROOT)})',
                    header_line(path, 'Language'), kind=('header', 'Language'))
        return
    # The host picks dezariz-LL.dll by the file's name; its resources are the header's language.
    name = os.path.basename(path)[:-len('.po')] if path.endswith('.po') else os.path.basename(path)
    try:
        named = catalogue.windows_language(name)
    except ValueError:
        named = None
    if named is None or named[1] != lcid:
        says = f'the module for {named[0]} ({named[1]})' if named else 'a module for no language Windows knows'
        report.fail(None, f'Language "{code}" ({specific}, {lcid}) is not the language of the file name: '
                    f'{os.path.basename(path)} makes {says}; rename the file or correct the header',
                    header_line(path, 'Language'), kind=('header', 'Language'))
        return
    entry = po.find(catalogue.LANGUAGE_ID, by='msgctxt')
    if entry is None:
        return
    if is_source and entry.msgstr != str(lcid):
        report.fail(entry, f'string 24000 is the language of the resources, {lcid} for Language "{code}", '
                    f'not {entry.msgstr!r}', whole=True)
    elif not is_source and entry.msgstr and entry.msgstr != entry.msgid:
        report.fail(entry, f'string 24000 was changed to {entry.msgstr!r}: the build writes it from the Language '
                    f'header ({lcid}); leave it untranslated', whole=True)


def missing_flags(po, source):
    """Entries of translation po that lack flags their source entry has."""
    flags = {entry.msgctxt: set(entry.flags) for entry in source if not entry.obsolete}
    return sum(1 for entry in po if not entry.obsolete and entry.msgctxt in flags
               and flags[entry.msgctxt] - set(entry.flags) - OWN_FLAGS)


def problems(path, source_path=catalogue.SOURCE_PO, shown=None, notes=None):
    """Every fault of PO file path, held to source_path unless it is that
    file, as FILE:LINE: lines. catalogue.BadFile when a file cannot be read."""
    po = catalogue.read_po(shown or path)  # a file that cannot be read is named as given
    catalogue.mark_own_lines(po, shown or path)
    path = os.path.abspath(path)
    is_source = os.path.samefile(path, source_path)
    report = Report(path, shown or path)
    fail = report.fail
    notes = notes if notes is not None else []
    for tool in ('msgfmt', 'pofilter'):
        if shutil.which(tool) is None:
            raise catalogue.BadFile(f'l10n check: {tool} is missing (Debian packages gettext, translate-toolkit)')
    stem = os.path.splitext(path)[0]
    allowed = load_allowed_clashes(stem + '.mnemonic-clashes')
    check_language(po, path, is_source, report)
    check_forms(po, fail)
    if is_source:
        run_msgfmt(po, path, fail)
        run_pofilter(po, path, fail)
        check_mnemonics(po, allowed, fail, notes=notes)
        check_catalogue(po, True, fail)
    else:
        source = catalogue.read_po(source_path)
        lacking = missing_flags(po, source)
        if lacking:
            notes.append(f'note: {lacking} entr{"y lacks" if lacking == 1 else "ies lack"} flags of the template '
                         f'(msginit and editors keep only the format flags); checked with the template\'s flags, '
                         'and tools/l10n update writes them back')
        held = held_to_source(po, source, fail)
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, os.path.basename(path))
            catalogue.save(held, copy)
            held = catalogue.carry_own_lines(catalogue.read_po(copy), po)
            run_msgfmt(held, copy, fail, own_lines=False, origin=path)
            run_pofilter(held, copy, fail)
        check_mnemonics(held, allowed, fail, source, load_allowed_clashes(os.path.splitext(source_path)[0] +
                                                                          '.mnemonic-clashes'), notes=notes)
        check_catalogue(held, False, fail)
        agreement = catalogue.agreement_of(shown or path)
        if agreement is not None:
            report.extra += catalogue.agreement_problems(agreement, po.metadata.get('Language', ''))[1]
    return po, report.faults


FAULT = re.compile(r'^(?P<file>.+?):(?P<line>\d+): ')


def in_line_order(faults, shown):
    """The PO file's faults by line, then those of other files (the
    template, the source, an agreement document) in the order found."""
    def key(line):
        m = FAULT.match(line)
        return (0, int(m.group('line'))) if m and m.group('file') == shown else (1, 0)
    return sorted(faults, key=key)


def fit_faults(args, is_source):
    """fit.py on args.po: its fault lines, and the rest of what it prints."""
    here = os.path.dirname(os.path.abspath(__file__))
    cmd = [sys.executable, os.path.join(here, 'fit.py'), '--probe', args.fit, '--po', args.po]
    if is_source:
        cmd += ['--write'] if args.write_room else []
    else:
        cmd += ['--source', args.source]
    result = subprocess.run(cmd, capture_output=True, text=True)
    faults, rest = [], []
    for line in result.stdout.splitlines():
        (faults if FAULT.match(line) else rest).append(line)
    if result.returncode != 0 and not faults:
        # The measure itself failed (the probe, Wine): no text was judged.
        said = (result.stderr.strip() or f'exit code {result.returncode}').replace('\n', ' ')
        faults.append(f'{args.po}:1: the fit check measured nothing: {said}')
    return faults, rest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('po')
    parser.add_argument('--template', help='the committed template, which must be what extract makes of PO')
    parser.add_argument('--source', default=catalogue.SOURCE_PO, help='the language a translation translates')
    parser.add_argument('--fit', metavar='PROBE', help='also measure the texts with this fit_probe.exe')
    parser.add_argument('--write-room', action='store_true', help='with --fit, on the source: write the room measured')
    args = parser.parse_args()
    notes = []
    try:
        po, failures = problems(args.po, args.source, shown=args.po, notes=notes)
    except catalogue.BadFile as error:
        print(error, file=sys.stderr)
        return 2
    for line in notes:
        print(line)
    if args.template:
        with open(args.template, encoding='utf-8') as f:
            if f.read() != extract.template_text(po):
                failures.append(f'{args.template}:1: not the template of {os.path.basename(args.po)}; '
                                'run tools/l10n extract')
    measures = []  # the fit's summary, warnings and notes, after the faults
    if args.fit:
        measured, measures = fit_faults(args, os.path.samefile(args.po, args.source))
        failures += measured
    for line in in_line_order(failures, args.po) + measures:
        print(line)
    print(f'l10n check: {len(po)} entries of {os.path.basename(args.po)}, '
          f'{len(failures)} problem{"s" if len(failures) != 1 else ""}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
