#!/usr/bin/python3
"""A translation's round trip with the gettext tools, kept to the project's
rules: msginit and msgmerge keep only the format flags, so each entry gets
its flags back from the template (and keeps its own fuzzy).

  translate.py [--dir DIR] new LL    DIR/LL.po from the template
  translate.py [--dir DIR] update    merge every translation with the template
  translate.py [--dir DIR] stats     translated, fuzzy, untranslated per language

DIR (default resources/l10n) holds it.po, the template dezariz.pot and the
translations.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import generate  # noqa: E402

NAME = re.compile(r'^[a-z]{2,3}(_[A-Z]{2}|_\d{3})?(@[a-z]+)?$')


class Folder:
    def __init__(self, path):
        self.path = path
        self.source = os.path.join(path, os.path.basename(catalogue.SOURCE_PO))
        self.template = os.path.join(path, os.path.basename(catalogue.TEMPLATE))

    def translations(self):
        return sorted(po for po in glob.glob(os.path.join(self.path, '*.po')) if po != self.source)

    def show(self, path):
        return os.path.relpath(path, catalogue.ROOT) if os.path.abspath(path).startswith(catalogue.ROOT) else path


def header_comment(code, windows_name):
    return (f'The module\'s texts in {code} (Windows locale {windows_name}), translated from the template\n'
            'dezariz.pot. Keep each msgctxt; tools/l10n update merges later changes of the source\n'
            'texts in, tools/l10n check checks this file, tools/l10n stats counts what is left.')


def restore_flags(po, template):
    """Each entry's flags as the template has them, plus its own fuzzy."""
    flags = {entry.msgctxt: entry.flags for entry in template}
    for entry in po:
        if entry.msgctxt in flags:
            entry.flags = [f for f in flags[entry.msgctxt] if f != 'fuzzy'] + (['fuzzy'] if 'fuzzy' in entry.flags
                                                                              else [])


def run(cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'l10n: {cmd[0]} failed: {result.stderr.strip() or result.returncode}')


def new(folder, code):
    if not NAME.match(code):
        sys.exit(f'l10n new: "{code}" is not a language name such as fr, pt_BR or sr@latin')
    try:
        windows_name, lcid = catalogue.windows_language(code)
    except ValueError as error:
        sys.exit(f'l10n new: {error}')
    path = os.path.join(folder.path, code + '.po')
    if os.path.exists(path):
        sys.exit(f'l10n new: {folder.show(path)} is there already; tools/l10n update merges it')
    run(['msginit', '--no-translator', '-l', code, '-i', folder.template, '-o', path])
    po = catalogue.load(path)
    po.header = header_comment(code, windows_name)
    restore_flags(po, catalogue.load(folder.template))
    catalogue.save(po, path)
    print(f'wrote {folder.show(path)}: {len(po)} entries to translate, '
          f'for bin/dezariz-{code.replace("@", "-")}.dll under language {lcid} ({windows_name})')


def update(folder):
    template = catalogue.load(folder.template)
    for path in folder.translations():
        before = {e.msgctxt: 'fuzzy' in e.flags for e in catalogue.load(path)}
        with tempfile.TemporaryDirectory() as tmp:
            merged = os.path.join(tmp, 'merged.po')
            run(['msgmerge', '--quiet', '--previous', '-o', merged, path, folder.template])
            po = catalogue.load(merged)
        restore_flags(po, template)
        catalogue.save(po, path)
        fuzzy = [e for e in po if not e.obsolete and 'fuzzy' in e.flags and not before.get(e.msgctxt)]
        gone = [e for e in po if e.obsolete and e.msgctxt in before]
        print(f'{folder.show(path)}: merged; {len(fuzzy)} entr{"y" if len(fuzzy) == 1 else "ies"}'
              f' newly fuzzy, {len(gone)} obsolete')
        for entry in fuzzy:
            print(f'  fuzzy: {catalogue.where(entry)}')


def counts(po, source):
    own = {entry.msgctxt: entry for entry in po if not entry.obsolete}
    translated = fuzzy = 0
    for entry in source:
        if entry.obsolete:
            continue
        mine = own.get(entry.msgctxt)
        if catalogue.READ_ONLY in entry.flags or (mine is not None and mine.msgid_plural):
            # As msgfmt --statistics counts it, changed or not, plural forms
            # and all (the check refuses a change, and plural forms).
            if mine is not None and (mine.msgstr or (mine.msgstr_plural and all(mine.msgstr_plural.values()))):
                if 'fuzzy' in mine.flags:
                    fuzzy += 1
                else:
                    translated += 1
        elif generate.carries_translation(mine, entry):
            translated += 1
        elif mine is not None and mine.msgstr:
            fuzzy += 1  # fuzzy, or a translation of an older source text
    total = sum(1 for entry in source if not entry.obsolete)
    return translated, fuzzy, total - translated - fuzzy


def stats(folder):
    source = catalogue.load(folder.source)
    paths = folder.translations()
    files = [(path, catalogue.load(path)) for path in paths]  # an unreadable file stops it before any row
    print(f'{"language":<10} {"file":<14} {"translated":>10} {"fuzzy":>6} {"untranslated":>12}  agreement')
    for path, po in files:
        translated, fuzzy, untranslated = counts(po, source)
        agreement = catalogue.agreement_of(path)
        agreement = os.path.basename(agreement) if agreement else 'the Italian one (no ' + \
            os.path.basename(os.path.splitext(path)[0] + catalogue.AGREEMENT_SUFFIX) + ')'
        print(f'{po.metadata.get("Language", "?"):<10} {os.path.basename(path):<14} {translated:>10} {fuzzy:>6} '
              f'{untranslated:>12}  {agreement}')
    if not paths:
        print('(no translation yet: tools/l10n new LL makes one)')
    print(f'{len(source)} entries in {os.path.basename(folder.source)}; fuzzy and untranslated entries '
          'keep the source text')


if __name__ == '__main__':
    args = sys.argv[1:]
    folder = Folder(os.path.dirname(catalogue.SOURCE_PO))
    if len(args) >= 2 and args[0] == '--dir':
        folder, args = Folder(args[1]), args[2:]
    if len(args) == 2 and args[0] == 'new':
        new(folder, args[1])
    elif len(args) == 1 and args[0] in ('update', 'stats'):
        {'update': update, 'stats': stats}[args[0]](folder)
    else:
        sys.exit(__doc__)
