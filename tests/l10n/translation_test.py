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

    def check(self, path):
        result = run(PYTHON, os.path.join(TOOLS, 'check.py'), path, '--source', self.source)
        return result.returncode, [line for line in result.stdout.splitlines() if not line.startswith('l10n check:')]

    def translate(self, *args):
        result = run(PYTHON, os.path.join(TOOLS, 'translate.py'), '--dir', self.dir, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout


class CheckTest(Scratch):
    def test_untouched_msginit_file_passes(self):
        # msginit keeps no project flag and no clash list; the texts it leaves
        # empty are the source's, with the source's allowed clashes.
        path = self.plain_msginit()
        self.assertFalse(any(catalogue.READ_ONLY in e.flags for e in catalogue.load(path)))
        self.assertEqual(self.check(path), (0, []))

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
                self.assertTrue(lines and all(line.startswith(f'fr.po: msgctxt "{ctx}": ') for line in lines), lines)
                self.assertTrue(any(says in line for line in lines), lines)

    def test_entry_unknown_to_the_source_fails(self):
        path = self.plain_msginit()
        po = catalogue.load(path)
        po.append(catalogue.polib.POEntry(msgctxt='IDD_CONFIG_PAGE/IDC_NO_SUCH', msgid='x', msgstr='y'))
        catalogue.save(po, path)
        status, lines = self.check(path)
        self.assertEqual(status, 1)
        self.assertEqual(lines, ['fr.po: msgctxt "IDD_CONFIG_PAGE/IDC_NO_SUCH": it.po has no such entry '
                                 '(drop it, or run tools/l10n update)'])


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
        self.assertEqual(stats[1].split(), ['fr', 'fr.po', '1', '1', str(len(after) - 2)])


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
                name, lcid, specific, specific_lcid = line.rstrip('\n').split('\t')
                names.append(name.lower())
                int(lcid, 16), int(specific_lcid, 16)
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
