#!/usr/bin/python3
"""Writes the translators' template (.pot) of the module from its Italian PO:
every entry with its context, comments, flags and source text, msgstr empty.
  extract.py PO POT
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402


HEADER = '''Translators' template of the module's texts, made by tools/l10n extract from it.po: edit it.po,
not this file. A translation starts with tools/l10n new LL, which replaces this comment.
The source texts (msgid) are the texts the Italian module carries, some in English, the rest in
Italian, as the module has them: translate from either. Flags beside c-format:
  fixed-wording  the Italian module carries this text word for word as its definition gives it,
                 English or Italian alike; the others are its own wording. The flag binds it.po
                 alone: a translation translates these entries like any other.
  read-only      a name the driver looks up (registry key, file names): the same in every
                 language; leave it untranslated.
String 24000 (STRINGTABLE/IDS_LANGUAGE_ID) is the module's language identifier: the build writes
it from the Language header, so leave it untranslated. The #. comments say where each text shows
and how much room its control leaves in the Italian dialogs.'''


def template_text(po):
    pot = catalogue.polib.POFile(wrapwidth=0)
    pot.header = HEADER
    pot.metadata = {key: value for key, value in po.metadata.items() if key != 'Language'}
    pot.metadata['Language'] = ''
    for entry in po:
        if entry.obsolete:
            continue
        pot.append(catalogue.polib.POEntry(
            msgctxt=entry.msgctxt, msgid=entry.msgid, msgstr='', comment=entry.comment,
            occurrences=entry.occurrences, flags=list(entry.flags)))
    return str(pot)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    text = template_text(catalogue.load(sys.argv[1]))
    with open(sys.argv[2], 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
