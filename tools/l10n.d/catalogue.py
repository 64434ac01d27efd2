"""The module's text catalogue: what a PO entry's context names, and the
conventions every l10n tool of the project shares."""
import codecs
import os
import re
import sys

try:
    import polib
except ImportError:  # Debian's python3-polib lives in the system interpreter
    sys.exit('l10n: polib is missing (Debian package python3-polib; run with /usr/bin/python3)')

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
RESOURCES = os.path.join(ROOT, 'resources')
SOURCE_PO = os.path.join(RESOURCES, 'l10n', 'it.po')
TEMPLATE = os.path.join(RESOURCES, 'l10n', 'dezariz.pot')
LOCALES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'windows-locales.tsv')

# Flags of our own, beside gettext's c-format: the Italian module carries a
# fixed-wording text exactly (its msgstr must equal its msgid), and no
# language may change a read-only one (names the driver looks up).
FIXED = 'fixed-wording'
READ_ONLY = 'read-only'
# String 24000, the language of the resources in decimal: the build writes
# it from the PO file's Language header, whatever the file says.
LANGUAGE_ID = 'STRINGTABLE/IDS_LANGUAGE_ID'

# msgctxt is RESOURCE/ITEM, ITEM being CAPTION, a control or menu item
# identifier, or IDENTIFIER+N for a control numbered from a first one.
CONTEXT = re.compile(r'^(?P<resource>[A-Z][A-Z0-9_]*)/(?P<item>[A-Z][A-Z0-9_]*)(?:\+(?P<offset>\d+))?$')


class BadFile(Exception):
    """A PO file no tool can read, as one FILE:LINE: line."""


def _charset(raw):
    """The charset the header names, and the line that names it."""
    m = re.search(rb'charset=([A-Za-z0-9_.:-]+)', raw[:4096])
    return (m.group(1).decode('ascii'), raw.count(b'\n', 0, m.start()) + 1) if m else ('utf-8', 1)


def read_po(path):
    """The file's entries, or BadFile naming the first line that stops
    polib: a syntax slip, bytes that are not in the declared charset, no
    header entry."""
    try:
        with open(path, 'rb') as f:
            raw = f.read()
    except OSError as error:
        raise BadFile(f'{path}:0: {error.strerror}') from None
    charset, charset_line = _charset(raw)
    try:
        codecs.lookup(charset)
    except LookupError:
        raise BadFile(f'{path}:{charset_line}: the header names charset {charset}, which is no known encoding') from None
    for number, line in enumerate(raw.split(b'\n'), 1):
        try:
            line.decode(charset)
        except UnicodeDecodeError as error:
            raise BadFile(f'{path}:{number}: byte 0x{line[error.start]:02X} is not {charset}, the charset the header '
                          'names; save the file as that') from None
    try:
        po = polib.pofile(path, wrapwidth=0, encoding=charset)
    except (OSError, ValueError) as error:
        m = re.search(r'\(line (\d+)\)(?::\s*(.*))?', str(error))
        if not m:
            raise BadFile(f'{path}:0: {error}') from None
        raise BadFile(f'{path}:{m.group(1)}: syntax error: {m.group(2) or "an entry polib cannot read"}') from None
    if not po.metadata:
        raise BadFile(f'{path}:1: no header entry (msgid "" with Content-Type and Language) before the first entry')
    return po


def load(path):
    """read_po, ending the program with its one line and exit code 2 when the file cannot be read."""
    try:
        return read_po(path)
    except BadFile as error:
        print(error, file=sys.stderr)
        sys.exit(2)


def context_lines(path):
    """msgctxt -> the line of the file that names it (the first one), for FILE:LINE: reports."""
    lines = {}
    with open(path, 'rb') as f:
        for number, line in enumerate(f, 1):
            m = re.match(rb'^msgctxt "(.*)"\s*$', line)
            if m:
                lines.setdefault(m.group(1).decode('utf-8', 'replace'), number)
    return lines


def mark_own_lines(po, path):
    """Gives every entry of po, read from path, its own place in the file:
    own_line, the line of its msgctxt (where msgfmt points), and
    plural_line, the line of its msgid_plural (0 without one). Two entries
    of one context each keep their own lines."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    for entry in po:
        entry.own_line, entry.plural_line = entry.linenum or 1, 0
        keyword = b'#~ ' if entry.obsolete else b''
        for number in range((entry.linenum or 1), len(lines) + 1):
            line = lines[number - 1]
            if line.startswith(keyword + b'msgctxt '):
                entry.own_line = number
            elif line.startswith(keyword + b'msgid_plural '):
                entry.plural_line = number
            elif line.startswith(keyword + b'msgstr'):
                break
    return po


def carry_own_lines(copy, original):
    """The translator's lines on a rewritten copy: the n-th entry of a context
    in copy is the n-th entry of that context in original."""
    places = {}
    for entry in original:
        if not entry.obsolete:
            places.setdefault(entry.msgctxt, []).append(entry)
    seen = {}
    for entry in copy:
        n = seen.get(entry.msgctxt, 0)
        seen[entry.msgctxt] = n + 1
        mine = places.get(entry.msgctxt, [])
        if n < len(mine):
            entry.own_line, entry.plural_line = mine[n].own_line, mine[n].plural_line
    return copy


def save(po, path):
    po.wrapwidth = 0
    po.save(path)


def parse_context(ctx):
    m = CONTEXT.match(ctx or '')
    if not m:
        raise ValueError(f'msgctxt "{ctx}" is not RESOURCE/ITEM')
    return m.group('resource'), m.group('item'), int(m.group('offset')) if m.group('offset') else None


def macro_name(ctx):
    """The name the resource scripts reach the text by (L10N / L10N_AT)."""
    resource, item, offset = parse_context(ctx)
    name = f'L10N_{resource}__{item}'
    return name if offset is None else f'{name}__{offset}'


def text_of(entry):
    """The text a build carries: the translation, or the source text where
    there is none yet (gettext's own rule: fuzzy counts as none)."""
    if entry.msgstr and 'fuzzy' not in entry.flags:
        return entry.msgstr
    return entry.msgid


def rc_literal(text, where):
    """A resource-script string literal for text. In the script "" is one
    double quote, \\\\ one backslash and \\n one line feed; windres would
    store any other control character differently, so it is refused."""
    for ch in text:
        if ord(ch) < 0x20 and ch != '\n':
            raise ValueError(f'{where}: control character U+{ord(ch):04X} has no form in a resource script')
    return '"' + text.replace('\\', '\\\\').replace('"', '""').replace('\n', '\\n') + '"'


def identifiers():
    """Symbolic names of dialogs, controls, menu items and strings."""
    ids = {}
    for header in ('dialog_ids.h', 'string_ids.h'):
        with open(os.path.join(RESOURCES, header), encoding='utf-8') as f:
            for m in re.finditer(r'^#define\s+(\w+)\s+(-?\d+)\b', f.read(), re.M):
                ids[m.group(1)] = int(m.group(2))
    return ids


def is_dialog_text(ctx):
    return not ctx.startswith('STRINGTABLE/') and not ctx.startswith('POPUPMENU_')


def mnemonic(text):
    """The letter after a single &, lower-cased, or None ("&&" is a literal &)."""
    i = 0
    while i < len(text):
        if text[i] == '&':
            if i + 1 < len(text) and text[i + 1] == '&':
                i += 2
                continue
            return text[i + 1].lower() if i + 1 < len(text) else None
        i += 1
    return None


def windows_locales(path=LOCALES, code_pages=False):
    """Windows locale name (lower case) -> (specific name, language identifier),
    with code_pages (specific name, language identifier, ANSI code page)."""
    table = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            name, _, specific, lcid, code_page = line.rstrip('\n').split('\t')
            table[name.lower()] = (specific, int(lcid, 16)) + ((int(code_page),) if code_pages else ())
    return table


# gettext writes a script as a modifier (sr@latin), Windows as a subtag (sr-Latn).
SCRIPTS = {'latin': 'Latn', 'cyrillic': 'Cyrl', 'arabic': 'Arab', 'devanagari': 'Deva'}
# Windows' pseudo locale qps-ploc, which Wine does not list.
PSEUDO = ('qps-ploc', 0x0501)
NO_IDENTIFIER = 0x1000  # LOCALE_CUSTOM_UNSPECIFIED: a locale Windows knows by name only


def windows_name(code):
    """The Windows locale name of a gettext locale name: pt_BR -> pt-BR,
    sr_RS@latin -> sr-Latn-RS, ca_ES@valencia -> ca-ES-valencia."""
    base, _, modifier = code.partition('@')
    parts = base.replace('-', '_').split('_')
    if modifier.lower() in SCRIPTS:
        parts.insert(1, SCRIPTS[modifier.lower()])
    elif modifier:
        parts.append(modifier)
    return '-'.join(parts)


def windows_language(code, table=None):
    """(specific locale name, language identifier) of a PO file's Language
    header, or ValueError saying why there is none."""
    if code in ('qps', 'qps_ploc', 'qps-ploc'):
        return PSEUDO
    name = windows_name(code)
    found = (table if table is not None else windows_locales()).get(name.lower())
    if not code or found is None:
        raise ValueError(f'Language "{code}" is no locale Windows knows (as "{name}")')
    if found[1] == NO_IDENTIFIER:
        raise ValueError(f'Windows knows {found[0]} by name only, with no language identifier to store resources under; '
                         'name the language without its country')
    return found


def ansi_code_page(code):
    """The ANSI code page of a PO file's Language (0: the locale has none),
    the one its agreement document is stored in; ValueError as windows_language."""
    if code in ('qps', 'qps_ploc', 'qps-ploc'):
        return 1252
    windows_language(code)
    return windows_locales(code_pages=True)[windows_name(code).lower()][2]


# A translation's own agreement document: LL.agreement.txt beside LL.po, in
# UTF-8; the build stores it in the language's ANSI code page with CR LF line
# ends, as the Italian one is stored. Without one the module carries the
# Italian text.
AGREEMENT_SUFFIX = '.agreement.txt'
SOURCE_AGREEMENT = os.path.join(RESOURCES, 'agreement', 'eula_it.txt')


def agreement_of(po_path):
    path = os.path.splitext(po_path)[0] + AGREEMENT_SUFFIX
    return path if os.path.exists(path) else None


def agreement_problems(path, code):
    """(stored bytes, faults as FILE:LINE: lines) of a translation's agreement document."""
    with open(path, 'rb') as f:
        raw = f.read()
    faults = []
    if raw.startswith(b'\xef\xbb\xbf'):
        raw = raw[3:]
    try:
        code_page = ansi_code_page(code)
    except ValueError as error:
        return None, [f'{path}:1: {error}']
    if code_page == 0:
        return None, [f'{path}:1: Windows has no ANSI code page for Language "{code}" to store the agreement in; '
                      'leave the file out and the module carries the Italian one']
    lines = raw.replace(b'\r\n', b'\n').split(b'\n')
    text_lines = []
    not_utf8 = []  # one fault however many lines it shows on: the file's encoding
    for number, line in enumerate(lines, 1):
        try:
            text = line.decode('utf-8')
        except UnicodeDecodeError as error:
            not_utf8.append((number, line[error.start]))
            continue
        for ch in text:
            if (ord(ch) < 0x20 and ch != '\t') or ch == '\x7f':
                faults.append(f'{path}:{number}: control character U+{ord(ch):04X}')
                break
            try:
                ch.encode(f'cp{code_page}')
            except UnicodeEncodeError:
                faults.append(f'{path}:{number}: "{ch}" (U+{ord(ch):04X}) has no form in code page {code_page}, '
                              f'which a module in Language "{code}" stores its agreement in')
                break
        text_lines.append(text)
    if not_utf8:
        number, byte = not_utf8[0]
        more = len(not_utf8) - 1
        faults.insert(0, f'{path}:{number}: byte 0x{byte:02X} is not UTF-8'
                      + (f' (nor are {more} later line{"s" if more != 1 else ""})' if more else '')
                      + '; save the file as UTF-8')
    if not ''.join(text_lines).strip():
        faults.append(f'{path}:1: the agreement is empty')
    if faults:
        return None, faults
    while text_lines and not text_lines[-1].strip():
        text_lines.pop()
    # Each line ends in CR LF and the last line is empty, as in the Italian document.
    stored = ('\r\n'.join(text_lines) + '\r\n\r\n').encode(f'cp{code_page}')
    return stored, []


def language_statement(lcid):
    """The arguments of a resource script's LANGUAGE statement."""
    return f'0x{lcid & 0x3FF:02X}, 0x{(lcid & 0xFFFF) >> 10:02X}'


def where(entry):
    return f'msgctxt "{entry.msgctxt}"'
