#!/usr/bin/python3
"""A translator's round trip on scratch copies of the catalogue: a PO file
made by plain msginit is checked as strictly as it.po, tools/l10n new and
update keep the template's flags and comments, and a module's texts and
language come from the right entries. Never touches resources/l10n/."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
TOOLS = os.path.join(ROOT, 'tools', 'l10n.d')
sys.path.insert(0, TOOLS)
import catalogue  # noqa: E402
import extract  # noqa: E402
import generate  # noqa: E402

PYTHON = '/usr/bin/python3'
REGISTRY_KEY = 'STRINGTABLE/IDS_REGISTRY_KEY'


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def set_texts(path, texts, msgids=None):
    po = catalogue.load(path)
    for entry in po:
        if entry.msgctxt in texts:
            entry.msgstr = texts[entry.msgctxt]
        if msgids and entry.msgctxt in msgids:
            entry.msgid = msgids[entry.msgctxt]
    catalogue.save(po, path)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='dezariz-l10n-test.')
        self.addCleanup(shutil.rmtree, self.dir)
        for name in ('it.po', 'it.mnemonic-clashes', 'dezariz.pot'):
            shutil.copy(os.path.join(ROOT, 'resources', 'l10n', name), self.dir)
        self.source = os.path.join(self.dir, 'it.po')
        self.template = os.path.join(self.dir, 'dezariz.pot')

    def plain_msginit(self, code='fr'):
        path = os.path.join(self.dir, code + '.po')
        result = run('msginit', '--no-translator', '-l', code, '-i', self.template, '-o', path)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def check(self, path, notes=False):
        """Exit code and the lines of faults (with notes: the notes instead)."""
        result = run(PYTHON, os.path.join(TOOLS, 'check.py'), path, '--source', self.source)
        lines = [line for line in (result.stdout + result.stderr).splitlines() if not line.startswith('l10n check:')]
        return result.returncode, [line for line in lines if line.startswith('note:') == notes]

    def translate(self, *args):
        result = run(PYTHON, os.path.join(TOOLS, 'translate.py'), '--dir', self.dir, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout


class CheckTest(Scratch):
    def test_untouched_msginit_file_passes_and_is_told_of_its_lost_flags(self):
        # msginit keeps no project flag and no clash list; the texts it leaves
        # empty are the source's, with the source's allowed clashes.
        path = self.plain_msginit()
        self.assertFalse(any(catalogue.READ_ONLY in e.flags for e in catalogue.load(path)))
        self.assertEqual(self.check(path), (0, []))
        status, notes = self.check(path, notes=True)
        self.assertEqual(len(notes), 1, notes)
        self.assertRegex(notes[0], r'^note: \d+ entries lack flags of the template .*tools/l10n update')
        self.translate('update')
        self.assertEqual(self.check(path, notes=True), (0, []))

    def test_faults_are_found_by_their_source_entry(self):
        cases = [
            # name, translations, changed msgids, the msgctxt that fails, what its line says
            ('read-only text changed', {REGISTRY_KEY: 'Software\\Autre\\'}, {}, REGISTRY_KEY,
             'a read-only text was changed'),
            ('placeholder dropped', {'STRINGTABLE/IDS_ADVANCED_DOCUMENT_SETTINGS': 'Paramètres avancés'}, {},
             'STRINGTABLE/IDS_ADVANCED_DOCUMENT_SETTINGS', "in 'msgid' and 'msgstr' does not match"),
            ('accelerator dropped', {'IDD_CONFIG_PAGE/IDC_ENABLE_ACCOUNT': 'Activer le compte'}, {},
             'IDD_CONFIG_PAGE/IDC_ENABLE_ACCOUNT', 'accelerator'),
            ('own clash with a text left in the source', {'IDD_CONFIG_PAGE/IDC_ACCOUNT_TOOL': '&Employer l\'outil'}, {},
             'IDD_CONFIG_PAGE/IDC_ACCOUNT_TOOL', 'mnemonic "&e" is used again in IDD_CONFIG_PAGE'),
            ('own clash names the letters still free', {'IDD_CONFIG_PAGE/IDC_ACCOUNT_TOOL': '&Employer l\'outil'}, {},
             'IDD_CONFIG_PAGE/IDC_ACCOUNT_TOOL', 'free letters of this text: p, l, o, y, r, i'),
            ('translation of an old source text', {'IDD_COLOUR_BALANCE/IDC_CANCEL': 'Annuler'},
             {'IDD_COLOUR_BALANCE/IDC_CANCEL': 'Annulla prima'}, 'IDD_COLOUR_BALANCE/IDC_CANCEL',
             'run tools/l10n update'),
        ]
        for name, texts, msgids, ctx, says in cases:
            with self.subTest(name):
                path = self.plain_msginit()
                set_texts(path, texts, msgids)
                status, lines = self.check(path)
                self.assertEqual(status, 1, lines)
                where = f'{path}:{line_of(path, ctx)}: msgctxt "{ctx}": '
                self.assertTrue(lines and all(line.startswith(where) for line in lines), lines)
                self.assertTrue(any(says in line for line in lines), lines)

    def test_entry_unknown_to_the_source_fails(self):
        path = self.plain_msginit()
        po = catalogue.load(path)
        po.append(catalogue.polib.POEntry(msgctxt='IDD_CONFIG_PAGE/IDC_NO_SUCH', msgid='x', msgstr='y'))
        catalogue.save(po, path)
        status, lines = self.check(path)
        self.assertEqual(status, 1)
        self.assertEqual(lines, [f'{path}:{line_of(path, "IDD_CONFIG_PAGE/IDC_NO_SUCH")}: '
                                 'msgctxt "IDD_CONFIG_PAGE/IDC_NO_SUCH": it.po has no such entry '
                                 '(drop it, or run tools/l10n update)'])


def line_of(path, ctx):
    """The line of path that names msgctxt ctx."""
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            if line.rstrip('\n') == f'msgctxt "{ctx}"':
                return number
    raise AssertionError(f'{path} has no msgctxt "{ctx}"')


def plant(path, ctx, old, new):
    """Replaces old by new in the msgstr of ctx's entry."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    start = line_of(path, ctx) - 1
    for i in range(start, len(lines)):
        if not lines[i].strip():
            break
        if lines[i].startswith(b'msgstr') and old in lines[i]:
            lines[i] = lines[i].replace(old, new, 1)
            break
    else:
        raise AssertionError(f'no {old!r} in the entry of {ctx}')
    with open(path, 'wb') as f:
        f.write(b'\n'.join(lines))


def edit_lines(path, change):
    """change(lines) edits the file's lines in place and returns the line number the slip is on."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    number = change(lines)
    with open(path, 'wb') as f:
        f.write(b'\n'.join(lines))
    return number


def give_plural(ctx):
    """The entry of ctx turned into a plural entry, as an editor offers after msginit's Plural-Forms header."""
    def change(lines):
        i = lines.index(f'msgctxt "{ctx}"'.encode())
        while not lines[i].startswith(b'msgstr'):
            i += 1
        lines[i:i + 1] = [b'msgid_plural "Bilanciamenti colori"', b'msgstr[0] "Farbbalance"',
                          b'msgstr[1] "Farbbalancen"']
        return i + 1
    return change


def repeat_entry(ctx):
    """A second entry of ctx at the end of the file, as a merge by hand leaves one."""
    def change(lines):
        i = lines.index(f'msgctxt "{ctx}"'.encode())
        lines[-1:] = [lines[-1], b'', lines[i], lines[i + 1], b'msgstr "Farben"', b'']
        return len(lines) - 3
    return change


def set_header(field, value):
    def change(lines):
        i = next(n for n, line in enumerate(lines) if line.startswith(f'"{field}: '.encode()))
        lines[i] = f'"{field}: {value}\\n"'.encode()
        return i + 1
    return change


def drop_header(field):
    """The header without field; its faults are the header entry's, at its msgid "" line."""
    def change(lines):
        lines.remove(next(line for line in lines if line.startswith(f'"{field}: '.encode())))
        return lines.index(b'msgid ""') + 1
    return change


SETTINGS = 'STRINGTABLE/IDS_ADVANCED_DOCUMENT_SETTINGS'
LANGUAGE_ID = 'STRINGTABLE/IDS_LANGUAGE_ID'


class BuildRefusesTest(Scratch):
    """What the build runs to turn a PO file into resources (generate.py
    header) refuses what tools/l10n check refuses, with the same FILE:LINE:
    lines, and a file no tool can read with one line and exit code 2."""

    def header(self, path):
        out = os.path.join(self.dir, 'l10n_texts.h')
        result = run(PYTHON, os.path.join(TOOLS, 'generate.py'), 'header', path, out, self.source)
        return result, out

    def german(self):
        path = self.plain_msginit('de')
        set_texts(path, {SETTINGS: 'Erweiterte Einstellungen für %s', 'IDD_COLOUR_BALANCE/CAPTION': 'Farbbalance'})
        return path

    def test_planted_slips(self):
        # Each slip is one line, at the slip's own line: plant (msgctxt, old
        # bytes, new bytes) in a msgstr, the line below (ctx None: the msgstr),
        # or edit, which says the line itself.
        cases = [
            # name, plant or edit, exit code, the line's msgctxt (None: no entry), what it says
            dict(name='dropped placeholder', plant=(SETTINGS, b' %s"', b'"'), code=1, ctx=SETTINGS,
                 says="in 'msgid' and 'msgstr' does not match"),
            dict(name='placeholder type changed', plant=(SETTINGS, b'%s', b'%d'), code=1, ctx=SETTINGS,
                 says='msgfmt: '),
            dict(name='read-only text changed', plant=(REGISTRY_KEY, b'msgstr ""', b'msgstr "Software\\\\Andere\\\\"'),
                 code=1, ctx=REGISTRY_KEY, says='a read-only text was changed'),
            dict(name='string 24000 changed', plant=(LANGUAGE_ID, b'msgstr ""', b'msgstr "1040 "'), code=1,
                 ctx=LANGUAGE_ID, says='the build writes it from the Language header (1031)'),
            dict(name='string 24000 given the right number', plant=(LANGUAGE_ID, b'msgstr ""', b'msgstr "1031"'),
                 code=1, ctx=LANGUAGE_ID, says='leave it untranslated'),
            dict(name='syntax slip', plant=('IDD_COLOUR_BALANCE/CAPTION', b'"Farbbalance"', b'"Farb"balance"'),
                 code=2, ctx=None, says='syntax error: unescaped double quote found'),
            dict(name='wrong encoding', plant=(SETTINGS, 'für'.encode(), 'für'.encode('latin-1')), code=2, ctx=None,
                 says='byte 0xFC is not UTF-8'),
            dict(name='positional placeholders', plant=(SETTINGS, b'%s"', b'%1$s"'), code=1, ctx=SETTINGS,
                 says='positional placeholder "%1$s"'),
            dict(name='plural entry', edit=give_plural('IDD_COLOUR_BALANCE/CAPTION'), code=1,
                 ctx='IDD_COLOUR_BALANCE/CAPTION', says='msgid_plural: the module\'s texts have no plural forms'),
            dict(name='context repeated further down', edit=repeat_entry('IDD_COLOUR_BALANCE/CAPTION'), code=1,
                 ctx='IDD_COLOUR_BALANCE/CAPTION', says='the context appears twice (first at line '),
            dict(name='file name and Language disagree', edit=set_header('Language', 'pl'), code=1, ctx=None,
                 says='Language "pl" (pl-PL, 1045) is not the language of the file name: de.po makes the module '
                      'for de-DE (1031)'),
            # msgfmt's hints under a header fault and its word beside the check's are the same fault.
            dict(name='Plural-Forms garbled', edit=set_header('Plural-Forms', 'nplurals=x; plural=garbage;'), code=1,
                 ctx=None, says='msgfmt: invalid nplurals value'),
            dict(name='no Content-Type', edit=drop_header('Content-Type'), code=1, ctx=None, says='Charset missing'),
            dict(name='no Language', edit=drop_header('Language'), code=1, ctx=None,
                 says='Language "" is no locale Windows knows'),
        ]
        for case in cases:
            with self.subTest(case['name']):
                path = self.german()
                if 'edit' in case:
                    line = edit_lines(path, case['edit'])
                else:
                    ctx, old, new = case['plant']
                    line = line_of(path, ctx) + (2 if case['ctx'] is None else 0)
                    plant(path, ctx, old, new)
                want = f'{path}:{line}: ' + (f'msgctxt "{case["ctx"]}": ' if case['ctx'] else '')
                result, out = self.header(path)
                check_status, check_lines = self.check(path)
                outcomes = [(result.returncode, result.stderr), (check_status, '\n'.join(check_lines))]
                if case['code'] == 2:  # no command reads such a file
                    for command in ('stats', 'update'):
                        other = run(PYTHON, os.path.join(TOOLS, 'translate.py'), '--dir', self.dir, command)
                        outcomes.append((other.returncode, other.stdout + other.stderr))
                for status, text in outcomes:
                    self.assertEqual(status, case['code'], text)
                    self.assertNotIn('Traceback', text)
                    faults = [l for l in text.splitlines() if l.startswith(path + ':')]
                    self.assertEqual(len(faults), 1, text)
                    self.assertTrue(faults[0].startswith(want) and case['says'] in faults[0], text)
                self.assertFalse(os.path.exists(out), 'a header was written of a refused file')

    def test_two_faults_are_two_lines_naming_both_entries(self):
        path = self.german()
        plant(path, SETTINGS, b' %s"', b'"')
        plant(path, REGISTRY_KEY, b'msgstr ""', b'msgstr "Software\\\\Andere\\\\"')
        result, _ = self.header(path)
        self.assertEqual(result.returncode, 1)
        faults = [l for l in result.stderr.splitlines() if l.startswith(path + ':')]
        self.assertEqual({l.split(': ', 2)[1] for l in faults}, {f'msgctxt "{REGISTRY_KEY}"', f'msgctxt "{SETTINGS}"'},
                         result.stderr)
        self.assertEqual(len(faults), len(result.stderr.splitlines()) - 1, result.stderr)

    def test_faults_in_line_order_each_counted(self):
        # The positional placeholder is found before the accelerator, further up the file.
        path = self.german()
        plant(path, SETTINGS, b'%s"', b'%1$s"')
        plant(path, 'IDD_CONFIG_PAGE/IDC_ENABLE_ACCOUNT', b'msgstr ""', b'msgstr "Konto aktivieren"')
        result = run(PYTHON, os.path.join(TOOLS, 'check.py'), path, '--source', self.source)
        faults = [l for l in result.stdout.splitlines() if l.startswith(path + ':')]
        self.assertEqual([int(l.split(':')[1]) for l in faults],
                         [line_of(path, 'IDD_CONFIG_PAGE/IDC_ENABLE_ACCOUNT'), line_of(path, SETTINGS)], result.stdout)
        self.assertIn(f'entries of de.po, {len(faults)} problems', result.stdout.splitlines()[-1])

    def test_missing_header_and_unknown_language(self):
        path = os.path.join(self.dir, 'de.po')
        with open(path, 'w', encoding='utf-8') as f:
            f.write('msgctxt "IDD_COLOUR_BALANCE/CAPTION"\nmsgid "Bilanciamento colori"\nmsgstr "Farbbalance"\n')
        result, _ = self.header(path)
        self.assertEqual((result.returncode, result.stderr.strip()),
                         (2, f'{path}:1: no header entry (msgid "" with Content-Type and Language) before the first entry'))
        path = self.plain_msginit('de')
        with open(path, encoding='utf-8') as f:
            text = f.read().replace('"Language: de\\n"', '"Language: xx\\n"')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        status, lines = self.check(path)
        self.assertEqual(status, 1)
        self.assertTrue(any(l.startswith(f'{path}:') and 'Language "xx" is no locale' in l for l in lines), lines)

    def test_string_24000_is_the_language_of_the_file(self):
        cases = [('es', '3082'), ('de', '1031'), ('fr_CA', '3084')]
        for code, number in cases:
            with self.subTest(code):
                result, out = self.header(self.plain_msginit(code))
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(out, encoding='utf-8') as f:
                    self.assertIn(f'#define L10N_STRINGTABLE__IDS_LANGUAGE_ID "{number}"\n', f.read())
        out = os.path.join(self.dir, 'it.h')
        result = run(PYTHON, os.path.join(TOOLS, 'generate.py'), 'header', self.source, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, encoding='utf-8') as f:
            self.assertIn('#define L10N_STRINGTABLE__IDS_LANGUAGE_ID "1040"\n', f.read())


class SourceRulesTest(Scratch):
    """The rules that hold for it.po alone: a fixed text is carried word for
    word, and every entry is one a resource script names."""

    def check_source(self):
        result = run(PYTHON, os.path.join(TOOLS, 'check.py'), self.source, '--source', self.source)
        return result.returncode, [line for line in result.stdout.splitlines() if not line.startswith('l10n check:')]

    def test_source_passes(self):
        self.assertEqual(self.check_source(), (0, []))

    def test_fixed_wording_reworded(self):
        ctx = 'IDD_CONFIG_PAGE/CAPTION'
        set_texts(self.source, {ctx: 'Configurazione'})
        self.assertEqual(self.check_source(), (1, [
            f'{self.source}:{line_of(self.source, ctx)}: msgctxt "{ctx}": the wording is fixed, but the module '
            "would carry 'Configurazione' for 'Configuration'"]))

    def test_entry_no_script_uses(self):
        ctx = 'IDD_CONFIG_PAGE/IDC_NO_SUCH_CONTROL'
        po = catalogue.load(self.source)
        po.append(catalogue.polib.POEntry(msgctxt=ctx, msgid='Nessuno', msgstr='Nessuno'))
        catalogue.save(po, self.source)
        self.assertEqual(self.check_source(), (1, [
            f'{self.source}:{line_of(self.source, ctx)}: msgctxt "{ctx}": no resource script uses this entry']))


class CommandLineTest(Scratch):
    def test_no_command_is_bad_usage(self):
        result = run('bash', os.path.join(ROOT, 'tools', 'l10n'))
        self.assertEqual(result.returncode, 2)
        self.assertIn('usage: tools/l10n', result.stderr)

    def test_check_takes_one_file(self):
        # Only the file named is checked (it.po's own report would say so), with its faults and exit code.
        path = self.plain_msginit('de')
        plant(path, SETTINGS, b'msgstr ""', b'msgstr "Erweiterte Einstellungen"')
        result = run('bash', os.path.join(ROOT, 'tools', 'l10n'), 'check', '--no-fit', path)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual([l for l in result.stdout.splitlines() if l.startswith('l10n check:')],
                         [f'l10n check: {len(catalogue.load(path))} entries of de.po, 1 problem'])
        self.assertTrue(any(l.startswith(f'{path}:{line_of(path, SETTINGS)}: ') for l in result.stdout.splitlines()),
                        result.stdout)
        for wrong in (self.template, os.path.join(self.dir, 'missing.po')):
            with self.subTest(wrong):
                self.assertEqual(run('bash', os.path.join(ROOT, 'tools', 'l10n'), 'check', '--no-fit', wrong).returncode, 2)

    def test_check_takes_paths_from_the_current_folder(self):
        path = self.plain_msginit('de')
        plant(path, SETTINGS, b'msgstr ""', b'msgstr "Erweiterte Einstellungen"')
        cases = [('de.po', 1, f'de.po:{line_of(path, SETTINGS)}: '),
                 (os.path.join('..', os.path.basename(self.dir), 'de.po'), 1, None),
                 # A path from the tree's root is no path from here.
                 (os.path.join('resources', 'l10n', 'it.po'), 2, 'no file resources/l10n/it.po')]
        for given, code, says in cases:
            with self.subTest(given):
                result = subprocess.run(['bash', os.path.join(ROOT, 'tools', 'l10n'), 'check', '--no-fit', given],
                                        capture_output=True, text=True, cwd=self.dir)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(says or f'{given}:{line_of(path, SETTINGS)}: ', result.stdout + result.stderr)


class RoundTripTest(Scratch):
    def test_new_keeps_the_template_flags_under_its_own_header(self):
        self.translate('new', 'pt_BR')
        po = catalogue.load(os.path.join(self.dir, 'pt_BR.po'))
        template = catalogue.load(self.template)
        self.assertNotIn('do not edit', po.header)
        self.assertIn('pt-BR', po.header)
        self.assertEqual(po.metadata['Language'], 'pt_BR')
        self.assertEqual([(e.msgctxt, e.flags, e.comment) for e in po],
                         [(e.msgctxt, e.flags, e.comment) for e in template])

    def test_update_marks_a_changed_source_text_fuzzy_and_keeps_the_rest(self):
        ctx = 'IDD_COLOUR_BALANCE/CAPTION'
        self.translate('new', 'fr')
        path = os.path.join(self.dir, 'fr.po')
        set_texts(path, {ctx: 'Équilibre des couleurs', REGISTRY_KEY: catalogue.load(path).find(
            REGISTRY_KEY, by='msgctxt').msgid})
        po = catalogue.load(path)
        po.find(ctx, by='msgctxt').tcomment = 'checked with the printer'
        catalogue.save(po, path)
        before = catalogue.load(path)
        # The Italian text changes; update rewrites nothing but what follows from it.
        set_texts(self.source, {ctx: 'Bilanciamento dei colori'}, {ctx: 'Bilanciamento dei colori'})
        with open(self.template, 'w', encoding='utf-8') as f:
            f.write(extract.template_text(catalogue.load(self.source)))
        report = self.translate('update')
        self.assertIn(f'fuzzy: msgctxt "{ctx}"', report)
        after = catalogue.load(path)
        changed = after.find(ctx, by='msgctxt')
        self.assertIn('fuzzy', changed.flags)
        self.assertIn(catalogue.FIXED, changed.flags)
        self.assertEqual((changed.msgstr, changed.previous_msgid, changed.tcomment),
                         ('Équilibre des couleurs', 'Bilanciamento colori', 'checked with the printer'))
        for old in before:
            new = after.find(old.msgctxt, by='msgctxt')
            self.assertEqual((new.comment, [f for f in new.flags if f != 'fuzzy']), (old.comment, old.flags),
                             old.msgctxt)
        stats = self.translate('stats').splitlines()
        # The registry key says what the source says; the caption waits for a translator.
        self.assertEqual(stats[1].split()[:5], ['fr', 'fr.po', '1', '1', str(len(after) - 2)])
        self.assertIn('the Italian one (no fr.agreement.txt)', stats[1])

    def test_stats_count_as_msgfmt_does(self):
        # A changed read-only text (which the check refuses) is translated to msgfmt too.
        path = self.plain_msginit('de')
        set_texts(path, {REGISTRY_KEY: 'Software\\Andere\\', 'IDD_COLOUR_BALANCE/CAPTION': 'Farbbalance',
                         'IDD_CONFIG_PAGE/CAPTION': 'Konfiguration'})
        po = catalogue.load(path)
        po.find('IDD_CONFIG_PAGE/CAPTION', by='msgctxt').flags.append('fuzzy')
        catalogue.save(po, path)
        result = run('msgfmt', '--statistics', '-o', os.devnull, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        numbers = [int(word) for word in result.stderr.replace(',', ' ').split() if word.isdigit()]
        row = next(line for line in self.translate('stats').splitlines() if line.startswith('de '))
        self.assertEqual([int(word) for word in row.split()[2:5]], numbers)


class AgreementTest(Scratch):
    """A translation's own agreement document, LL.agreement.txt in UTF-8 beside
    LL.po: stored in its language's ANSI code page with CR LF line ends, the
    last line empty; refused, with its line, when the code page cannot hold it
    or it is not UTF-8."""

    def build(self, code, agreement):
        path = self.plain_msginit(code)
        with open(os.path.join(self.dir, code + '.agreement.txt'), 'wb') as f:
            f.write(agreement)
        out = os.path.join(self.dir, 'out', 'l10n_texts.h')
        result = run(PYTHON, os.path.join(TOOLS, 'generate.py'), 'header', path, out, self.source)
        stored = os.path.join(self.dir, 'out', 'agreement.txt')
        return result, path, stored

    def test_stored_in_the_code_page_of_the_language(self):
        cases = [('de', 'Lizenzvertrag\nÜber die Nutzung\n', 'cp1252'), ('pl', 'Umowa licencyjna\nŁódź\n\n', 'cp1250'),
                 ('ru', 'Лицензионное соглашение\r\nТекст', 'cp1251')]
        for code, text, code_page in cases:
            with self.subTest(code):
                result, path, stored = self.build(code, text.encode('utf-8'))
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(stored, 'rb') as f:
                    self.assertEqual(f.read(), '\r\n'.join(text.replace('\r\n', '\n').rstrip('\n').split('\n'))
                                     .encode(code_page) + b'\r\n\r\n')
                with open(os.path.join(self.dir, 'out', 'l10n_texts.h'), encoding='utf-8') as f:
                    self.assertIn(f'#define L10N_AGREEMENT "{stored}"\n', f.read())
                self.assertEqual(self.check(path), (0, []))
                row = next(line for line in self.translate('stats').splitlines() if line.startswith(code + ' '))
                self.assertTrue(row.endswith(f'  {code}.agreement.txt'), row)
                os.remove(path)

    def test_without_one_the_module_carries_the_italian_text(self):
        path = self.plain_msginit('de')
        out = os.path.join(self.dir, 'out', 'l10n_texts.h')
        result = run(PYTHON, os.path.join(TOOLS, 'generate.py'), 'header', path, out, self.source)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dir, 'out', 'agreement.txt'), 'rb') as f, \
                open(os.path.join(ROOT, 'resources', 'agreement', 'eula_it.txt'), 'rb') as italian:
            self.assertEqual(f.read(), italian.read())

    def test_refused_with_its_line(self):
        cases = [
            dict(name='letter the code page lacks', code='de', data='Vertrag\nfür Łódź\n'.encode('utf-8'), line=2,
                 says='"Ł" (U+0141) has no form in code page 1252'),
            dict(name='not UTF-8, on three lines', code='de', data='Vertrag\n\nfür\nÜber\nÄnderung'.encode('latin-1'),
                 line=3, says='byte 0xFC is not UTF-8 (nor are 2 later lines)'),
            dict(name='language without a code page', code='hi', data='अनुबंध\n'.encode('utf-8'), line=1,
                 says='Windows has no ANSI code page'),
        ]
        for case in cases:
            with self.subTest(case['name']):
                result, path, _ = self.build(case['code'], case['data'])
                agreement = os.path.join(self.dir, case['code'] + '.agreement.txt')
                want = f'{agreement}:{case["line"]}: '
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.startswith(want) and case['says'] in result.stderr, result.stderr)
                self.assertEqual(len([l for l in result.stderr.splitlines() if l.startswith(agreement)]), 1,
                                 result.stderr)
                # Named as the translator named the PO file, relative here.
                result = subprocess.run([PYTHON, os.path.join(TOOLS, 'check.py'), os.path.basename(path), '--source',
                                         self.source], capture_output=True, text=True, cwd=self.dir)
                self.assertEqual(result.returncode, 1)
                faults = [l for l in result.stdout.splitlines() if '.agreement.txt:' in l]
                self.assertEqual(len(faults), 1, result.stdout)
                self.assertTrue(faults[0].startswith(os.path.basename(want)) and case['says'] in faults[0], faults)
                os.remove(path)


class ModuleTextTest(unittest.TestCase):
    def test_language_of_a_po_file(self):
        table = catalogue.windows_locales()
        cases = [('it', 1040), ('fr', 1036), ('de', 1031), ('de_AT', 3079), ('pt_BR', 1046), ('es', 3082),
                 ('sr@latin', 0x241A), ('zh_TW', 1028), ('qps', 0x0501)]
        for code, lcid in cases:
            with self.subTest(code):
                self.assertEqual(catalogue.windows_language(code, table)[1], lcid)
        for code in ('xx', '', 'fr_BF'):  # unknown; no name; a locale Windows has no identifier for
            with self.subTest(code):
                with self.assertRaises(ValueError):
                    catalogue.windows_language(code, table)
        self.assertEqual(catalogue.language_statement(1036), '0x0C, 0x01')
        self.assertEqual(catalogue.language_statement(0x0C07), '0x07, 0x03')

    def test_locale_table_is_one_row_per_name(self):
        names = []
        with open(catalogue.LOCALES, encoding='utf-8') as f:
            for line in f:
                if line.startswith('#'):
                    continue
                name, lcid, specific, specific_lcid, code_page = line.rstrip('\n').split('\t')
                names.append(name.lower())
                int(lcid, 16), int(specific_lcid, 16), int(code_page)
        self.assertEqual(len(names), len(set(names)))
        self.assertGreater(len(names), 800)  # Wine lists every locale Windows has, not a hand-picked few

    def test_module_carries_a_translation_only_of_the_current_source_text(self):
        def entry(msgid, msgstr='', flags=()):
            return catalogue.polib.POEntry(msgctxt='D/I', msgid=msgid, msgstr=msgstr, flags=list(flags))
        source = entry('Annulla', 'Annulla')
        cases = [
            ('translated', entry('Annulla', 'Annuler'), source, 'Annuler'),
            ('untranslated', entry('Annulla'), source, 'Annulla'),
            ('fuzzy', entry('Annulla', 'Annuler', ['fuzzy']), source, 'Annulla'),
            ('missing', None, source, 'Annulla'),
            ('of an older source text', entry('Annulla ora', 'Annuler'), source, 'Annulla'),
            ('read-only', entry('Key\\', 'Clé\\'), entry('Key\\', 'Key\\', [catalogue.READ_ONLY]), 'Key\\'),
        ]
        for name, translation, origin, carried in cases:
            with self.subTest(name):
                self.assertEqual(generate.translation_text(translation, origin), carried)


if __name__ == '__main__':
    unittest.main(verbosity=2)
