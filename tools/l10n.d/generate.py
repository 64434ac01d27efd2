#!/usr/bin/python3
"""Writes the texts of one PO file as the header the resource scripts include,
or (--pseudo) a pseudo-localised PO file made from the Italian one.

  generate.py header PO OUT.h
  generate.py pseudo PO OUT.po
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402


def write_if_changed(path, content):
    # An unchanged header keeps its time stamp, so the scripts are not compiled again.
    try:
        with open(path, encoding='utf-8', newline='') as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write(content)
    os.replace(tmp, path)


# The language a module's resources are stored under, by the PO file's
# Language header. qps is Windows' pseudo locale qps-ploc (0x0501).
LANGUAGES = {
    'it': 'LANG_ITALIAN, SUBLANG_ITALIAN',
    'en': 'LANG_ENGLISH, SUBLANG_ENGLISH_US',
    'de': 'LANG_GERMAN, SUBLANG_GERMAN',
    'fr': 'LANG_FRENCH, SUBLANG_FRENCH',
    'es': 'LANG_SPANISH, SUBLANG_SPANISH_MODERN',
    'qps': '0x101, 0x01',
}


def header(po_path, out):
    po = catalogue.load(po_path)
    code = po.metadata.get('Language', '')
    if code not in LANGUAGES:
        sys.exit(f'{po_path}: Language "{code}" has no Windows language here; add it to LANGUAGES in {__file__}')
    lines = [
        f'// Generated from {os.path.basename(po_path)} by tools/l10n.d/generate.py: edit the PO file, not this.',
        '// The scripts name each text by its msgctxt, RESOURCE/ITEM or RESOURCE/ITEM+N.',
        '#define L10N(resource, item) L10N_##resource##__##item',
        '#define L10N_AT(resource, item, offset) L10N_##resource##__##item##__##offset',
        f'#define L10N_LANGUAGE {LANGUAGES[code]}',
    ]
    seen = set()
    for entry in po:
        if entry.obsolete:
            continue
        name = catalogue.macro_name(entry.msgctxt)
        if name in seen:
            sys.exit(f'{po_path}: {catalogue.where(entry)} appears twice')
        seen.add(name)
        lines.append(f'#define {name} {catalogue.rc_literal(catalogue.text_of(entry), catalogue.where(entry))}')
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
    if len(sys.argv) != 4 or sys.argv[1] not in ('header', 'pseudo'):
        sys.exit(__doc__)
    {'header': header, 'pseudo': pseudo}[sys.argv[1]](sys.argv[2], sys.argv[3])
