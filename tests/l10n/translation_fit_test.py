#!/usr/bin/python3
"""A translation made by plain msginit, with one text too long for its
button, is built into a language module of its own (the resource script and
a resource-only DLL, in a scratch folder) and measured under Wine: the fit
check fails on that entry alone, naming the language, the pixels the text
needs and the room its control leaves. A Japanese file with a fault of its
own is measured all the same, in the face Windows' font link draws Japanese
in: its two long hints are named, and a letter no font has is warned of.

  translation_fit_test.py WINDRES CC FIT_PROBE GENERATED_DIR
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
TOOLS = os.path.join(ROOT, 'tools', 'l10n.d')
sys.path.insert(0, TOOLS)
import catalogue  # noqa: E402

PYTHON = '/usr/bin/python3'
LONG = ('IDD_COLOUR_BALANCE/IDC_DEFAULTS', '&Rétablir tous les paramètres par défaut')
JAPANESE = {
    'IDD_LICENSE_AGREEMENT/IDC_LICENSE_SCROLL_HINT': '使用許諾契約書の残りの部分を表示するには、スクロール バーを使用してください。',
    'IDD_LICENSE_AGREEMENT/IDC_LICENSE_DISAGREE_HINT': '同意しない場合は [同意しない] をクリックして、インストールを終了してください。',
    'IDD_LICENSE_AGREEMENT/IDC_LICENSE_READ_HINT': '次の使用許諾契約書をお読みください。',
    'IDD_COLOUR_BALANCE/CAPTION': 'カラー バランス',
    # Malayalam, which neither Tahoma nor the Japanese face has.
    'IDD_LICENSE_AGREEMENT/IDC_LICENSE_AGREE_HINT': 'ക്ലിക്ക്',
    # A fault the check refuses (the placeholder is lost); the fit is measured regardless.
    'STRINGTABLE/IDS_ADVANCED_DOCUMENT_SETTINGS': '詳細なドキュメント設定',
}


def run(*cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def must(*cmd):
    code, out, err = run(*cmd)
    if code != 0:
        sys.exit(f'FAIL: {" ".join(cmd)} exited with {code}\n{out}{err}')
    return out


def main():
    windres, cc, probe, generated = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix='dezariz-fit-fr.') as tmp:
        po_path = os.path.join(tmp, 'fr.po')
        must('msginit', '--no-translator', '-l', 'fr', '-i', catalogue.TEMPLATE, '-o', po_path)
        po = catalogue.load(po_path)
        po.find(LONG[0], by='msgctxt').msgstr = LONG[1]
        catalogue.save(po, po_path)

        header = os.path.join(tmp, 'l10n_texts.h')
        must(PYTHON, os.path.join(TOOLS, 'generate.py'), 'header', po_path, header, catalogue.SOURCE_PO)
        with open(header, encoding='utf-8') as f:
            if '#define L10N_LANGUAGE 0x0C, 0x01\n' not in f.read():
                sys.exit('FAIL: the French texts are not stored under 1036')
        script = os.path.join(tmp, 'module.rc')
        with open(script, 'w', encoding='utf-8') as f:
            f.write('#include "dezariz.rc"\n')
        objects = os.path.join(tmp, 'module.o')
        must(windres, '-c', '65001', '-DUNICODE', '-D_UNICODE', '-I', tmp, '-I', catalogue.RESOURCES, '-I', generated,
             script, '-O', 'coff', '-o', objects)
        module = os.path.join(tmp, 'dezariz-fr.dll')
        must(cc, '-shared', '-nostdlib', '-Wl,--entry=0', '-o', module, objects)

        code, out, err = run(PYTHON, os.path.join(TOOLS, 'fit.py'), '--probe', probe, '--module', module,
                             '--po', po_path, '--source', catalogue.SOURCE_PO)
        cut = [line for line in out.splitlines() if 'does not fit' in line]
        line = next(number for number, text in enumerate(open(po_path, encoding='utf-8'), 1)
                    if text == f'msgctxt "{LONG[0]}"\n')
        expected = (f'{po_path}:{line}: msgctxt "{LONG[0]}" (fr): button text "{LONG[1]}" does not fit: needs ')
        if code != 1 or len(cut) != 1 or not cut[0].startswith(expected) or \
                not cut[0].endswith(' px on one line, the control leaves 152 px'):
            sys.exit(f'FAIL: exit code {code}, expected 1 and one cut text, {LONG[0]}\n{out}{err}')
        if not any(line.startswith('l10n fit: fr (dezariz-fr.dll): 355 texts measured') for line in out.splitlines()):
            sys.exit(f'FAIL: not every text of the French module was measured\n{out}')
        print(f'ok: {cut[0]}')
        japanese(tmp, probe, generated)
    return 0


def japanese(tmp, probe, generated):
    po_path = os.path.join(tmp, 'ja.po')
    must('msginit', '--no-translator', '-l', 'ja', '-i', catalogue.TEMPLATE, '-o', po_path)
    po = catalogue.load(po_path)
    for ctx, text in JAPANESE.items():
        po.find(ctx, by='msgctxt').msgstr = text
    catalogue.save(po, po_path)
    code, out, err = run(PYTHON, os.path.join(TOOLS, 'check.py'), po_path, '--source', catalogue.SOURCE_PO)
    if code != 1:
        sys.exit(f'FAIL: the Japanese file should have a fault of its own, exit code {code}\n{out}{err}')
    # No --module: the fit check makes one of the file's texts, faults and all.
    code, out, err = run(PYTHON, os.path.join(TOOLS, 'fit.py'), '--probe', probe, '--generated', generated,
                         '--po', po_path, '--source', catalogue.SOURCE_PO)
    lines = out.splitlines()
    cut = sorted(line.split(': ')[1] for line in lines if 'does not fit' in line)
    hints = sorted(f'msgctxt "IDD_LICENSE_AGREEMENT/{name}" (ja)' for name in ('IDC_LICENSE_DISAGREE_HINT',
                                                                              'IDC_LICENSE_SCROLL_HINT'))
    if code != 1 or cut != hints or not all(line.endswith('the control leaves 351 px (in Tahoma and IPAPGothic)')
                                            for line in lines if 'does not fit' in line):
        sys.exit(f'FAIL: exit code {code}, expected the two long hints cut, measured in the linked face\n{out}{err}')
    warned = [line for line in lines if 'warning:' in line]
    if len(warned) != 1 or 'IDC_LICENSE_AGREE_HINT' not in warned[0] or 'are in no font of the prefix' not in warned[0]:
        sys.exit(f'FAIL: expected one warning, on the Malayalam text\n{out}')
    if not any(line.startswith('l10n fit: ja (dezariz-ja.dll): 355 texts measured in Tahoma (linked: IPAPGothic)')
               for line in lines):
        sys.exit(f'FAIL: not every text of the Japanese module was measured\n{out}')
    # Through the check: the fit's faults are the file's, in line order, counted in its one summary.
    code, out, err = run(PYTHON, os.path.join(TOOLS, 'check.py'), po_path, '--source', catalogue.SOURCE_PO,
                         '--fit', probe)
    faults = [line for line in out.splitlines() if line.startswith(po_path + ':')]
    numbers = [int(line[len(po_path) + 1:].split(':', 1)[0]) for line in faults]
    summary = [line for line in out.splitlines() if line.startswith('l10n check:')]
    if code != 1 or sum('does not fit' in line for line in faults) != 2 or numbers != sorted(numbers) or \
            not any('IDS_ADVANCED_DOCUMENT_SETTINGS' in line for line in faults) or \
            summary != [f'l10n check: {len(po)} entries of ja.po, {len(faults)} problems']:
        sys.exit(f'FAIL: expected the lost placeholder and the two cut hints in line order, each counted\n{out}{err}')
    print('ok: ' + '; '.join(line for line in lines if 'does not fit' in line))


if __name__ == '__main__':
    sys.exit(main())
