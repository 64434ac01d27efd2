#!/usr/bin/python3
"""Writes the texts of one PO file as the header the resource scripts include,
or (pseudo) a pseudo-localised PO file made from the Italian one.

  generate.py header [--unchecked] [--stale FILE]... PO OUT.h [SOURCE.po]   (SOURCE: the language PO translates)
  generate.py pseudo PO OUT.po

header first runs the checks of check.py on PO and makes nothing of a file
with a fault (--unchecked: the pseudo locale, made here from the checked
source). String 24000 is written from PO's Language header. For a
translation it also writes OUT.h's folder's agreement.txt: PO's own
agreement document in its language's code page, or the Italian one.
--stale FILE: what the build made of an earlier PO (the module, its debug
file), removed when PO is refused, so that nothing installs or packs it.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402


def write_if_changed(path, content):
    # An unchanged header keeps its time stamp, so the scripts are not compiled again.
    data = content if isinstance(content, bytes) else content.encode('utf-8')
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


def carries_translation(entry, source):
    """Whether a module carries the translation's entry (None when the
    translation lacks it) for source's entry: only a translation of the
    current source text, not fuzzy, as gettext falls back; names the driver
    looks up stay as the source has them."""
    return (entry is not None and bool(entry.msgstr) and 'fuzzy' not in entry.flags and entry.msgid == source.msgid
            and catalogue.READ_ONLY not in source.flags)


def translation_text(entry, source):
    return entry.msgstr if carries_translation(entry, source) else catalogue.text_of(source)


def carried_entries(po, source_po):
    """Every entry of the source, with the text a translation's module carries."""
    own = {entry.msgctxt: entry for entry in po if not entry.obsolete}
    return [catalogue.polib.POEntry(msgctxt=source.msgctxt, msgid=source.msgid,
                                    msgstr=translation_text(own.get(source.msgctxt), source))
            for source in source_po if not source.obsolete]


def refuse_faults(po_path, source_path):
    """Ends the build with one FILE:LINE: line per fault that tools/l10n check
    finds in the file (and exit 1), or its one line and exit 2 when no tool
    can read it: a module is never made of a translation the check rejects."""
    import check  # noqa: E402 (check imports this module)
    try:
        _, faults = check.problems(po_path, source_path or po_path, shown=po_path)
    except catalogue.BadFile as error:
        print(error, file=sys.stderr)
        sys.exit(2)
    if faults:
        for line in faults:
            print(line, file=sys.stderr)
        sys.exit(f'l10n: {len(faults)} fault{"s" if len(faults) != 1 else ""} in {po_path}; no module is made of it '
                 '(tools/l10n check says the same)')


def header(po_path, out, source_path=None, checked=True, measurable=False):
    """measurable: the fit check's header of a file that may have faults;
    what no module could carry (a text, the language, the agreement) is
    the source's, so that the rest can still be measured."""
    if checked:
        refuse_faults(po_path, source_path)
    po = catalogue.load(po_path)
    code = po.metadata.get('Language', '')
    try:
        _, lcid = catalogue.windows_language(code)
    except ValueError as error:
        if not measurable:
            sys.exit(f'{po_path}: {error} (see {os.path.relpath(catalogue.LOCALES, catalogue.ROOT)})')
        lcid = 1040
    lines = [
        f'// Generated from {os.path.basename(po_path)} by tools/l10n.d/generate.py: edit the PO file, not this.',
        '// The scripts name each text by its msgctxt, RESOURCE/ITEM or RESOURCE/ITEM+N.',
        '#define L10N(resource, item) L10N_##resource##__##item',
        '#define L10N_AT(resource, item, offset) L10N_##resource##__##item##__##offset',
        f'#define L10N_LANGUAGE {catalogue.language_statement(lcid)}',
    ]
    # The agreement document: the translation's own, stored beside the header,
    # or the Italian one, which the scripts find beside them.
    agreement = '"agreement/eula_it.txt"'
    if source_path is not None:
        agreement = os.path.join(os.path.dirname(os.path.abspath(out)), 'agreement.txt')
        own = catalogue.agreement_of(po_path)
        if own is None:
            with open(catalogue.SOURCE_AGREEMENT, 'rb') as f:
                stored = f.read()
        else:
            stored, faults = catalogue.agreement_problems(own, code)
            if faults and measurable:
                with open(catalogue.SOURCE_AGREEMENT, 'rb') as f:
                    stored = f.read()
            elif faults:
                sys.exit('\n'.join(faults))
        write_if_changed(agreement, stored)
        agreement = catalogue.rc_literal(agreement, 'the agreement document')
    lines.append(f'#define L10N_AGREEMENT {agreement}')
    sources = {}
    if source_path is not None:
        sources = {entry.msgctxt: entry for entry in catalogue.load(source_path) if not entry.obsolete}
        po = carried_entries(po, sources.values())
    seen = set()
    for entry in po:
        if entry.obsolete:
            continue
        try:
            name = catalogue.macro_name(entry.msgctxt)
        except ValueError:
            if measurable:
                continue
            raise
        if name in seen:
            if measurable:
                continue
            sys.exit(f'{po_path}: {catalogue.where(entry)} appears twice')
        seen.add(name)
        # The host reads the module's language here; it is the one the resources are stored under.
        text = str(lcid) if entry.msgctxt == catalogue.LANGUAGE_ID else catalogue.text_of(entry)
        try:
            literal = catalogue.rc_literal(text, catalogue.where(entry))
        except ValueError:
            if not measurable:
                raise
            origin = sources.get(entry.msgctxt, entry)
            literal = catalogue.rc_literal(origin.msgid if origin is entry else catalogue.text_of(origin), '')
        lines.append(f'#define {name} {literal}')
    write_if_changed(out, '\n'.join(lines) + '\n')


# Pseudo-localisation: accented look-alikes, about 40 % longer, bracketed so
# that a cut end shows. Mnemonic letters and placeholders stay as they are, so
# the host still finds its accelerators and fills its values.
ACCENTS = str.maketrans('aceinorsuyzACEINORSUYZ', 'áçéîñöŕšüýžÁÇÉÎÑÖŔŠÜÝŽ')
KEEP = re.compile(r'&.|%[-+ #0]*\d*(?:\.\d+)?[sdSu]|\n|\\')


def pseudo_text(text):
    if not any(ch.isalpha() for ch in text):  # numbers and signs have nothing to translate
        return text
    # Line feeds at either end stay outside the brackets: the host builds
    # messages from such pieces, and gettext wants them where the source has them.
    core = text.strip('\n')
    lead, trail = text[:len(text) - len(text.lstrip('\n'))], text[len(text.rstrip('\n')):]
    out, pos = [], 0
    for m in KEEP.finditer(core):
        out.append(core[pos:m.start()].translate(ACCENTS))
        out.append(m.group(0))
        pos = m.end()
    out.append(core[pos:].translate(ACCENTS))
    body = ''.join(out)
    # About 40 % longer in all, the brackets and the blank before the padding
    # included; the padding ends the first line, so that a text of several
    # lines keeps its line structure.
    pad = max(1, round(len(core) * 0.4) - 3)
    first, nl, rest = body.partition('\n')
    return lead + '[' + first + ' ' + '·' * pad + ']' + nl + rest + trail


def pseudo(po_path, out):
    po = catalogue.load(po_path)
    po.metadata['Language'] = 'qps'
    po.metadata['Project-Id-Version'] = po.metadata.get('Project-Id-Version', '') + ' (pseudo-localised)'
    for entry in po:
        source = catalogue.text_of(entry)
        # Names and addresses the host uses as they are keep their form.
        keep = catalogue.READ_ONLY in entry.flags or '://' in source
        entry.msgstr = source if keep else pseudo_text(source)
    content = po.__unicode__() if hasattr(po, '__unicode__') else str(po)
    write_if_changed(out, content)


if __name__ == '__main__':
    args = sys.argv[1:]
    # --unchecked: the pseudo locale, made here from the checked source (its own msgfmt check is a test).
    checked = '--unchecked' not in args
    args = [arg for arg in args if arg != '--unchecked']
    stale = []
    while '--stale' in args[:-1]:
        at = args.index('--stale')
        stale.append(args[at + 1])
        del args[at:at + 2]
    if len(args) not in (3, 4) or args[0] not in ('header', 'pseudo') or (args[0] == 'pseudo' and len(args) == 4):
        sys.exit(__doc__)
    if args[0] == 'header':
        try:
            header(*args[1:], checked=checked)
        except BaseException as refusal:
            # The module of the file's last good state is not this file's.
            if not isinstance(refusal, SystemExit) or refusal.code not in (0, None):
                for path in stale:
                    if os.path.exists(path):
                        os.remove(path)
            raise
    else:
        pseudo(*args[1:])
