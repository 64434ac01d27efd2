#!/usr/bin/python3
"""Fit check: runs fit_probe under Wine, in a prefix of its own that has Wine's
fonts (so "MS Shell Dlg" is the real dialog font) and a Japanese face linked
to it as Windows links one, and compares what each text needs with the room
its control leaves it.

  fit.py --probe EXE [--module DLL] --po PO [--source SOURCE.po] [--write] [--report FILE] [--report-only]

Without --module the texts of PO are measured in a module of resources alone
made here from PO, whatever other faults the file has (a text no module can
carry is measured as the source's): a translator sees the fit with the
rest. The prefix is made once, in the build's l10n folder, and kept.

A text that does not fit fails, naming its entry, the language, what it
needs and the room; with --report-only (the pseudo locale) the clipping
controls are listed and nothing fails. With --source, PO is a translation of
SOURCE, and an entry it leaves untranslated is measured as the source text
the module carries. --write (the source language only) puts the measured room
into each entry's comment as its "Room:" line.
"""
import argparse
import fcntl
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import generate  # noqa: E402

WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver'
FONT = 'Tahoma'          # what Wine's "MS Shell Dlg" and "MS Shell Dlg 2" stand for
TIGHT = 0.05             # less than this share of the width left is reported as tight


FONTS_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'wine-fonts')


def prefix_stamp():
    """What the kept prefix was made by: Wine's version and the font script."""
    version = subprocess.run([WINE, '--version'], capture_output=True, text=True).stdout.strip()
    with open(FONTS_SCRIPT, 'rb') as f:
        return f'{version} {hashlib.sha256(f.read()).hexdigest()}\n'


def fit_prefix(exe):
    """The fit check's Wine prefix beside the probe, made once (about 10 s)
    and kept while Wine and the fonts stay the same; checks running at the
    same time share it."""
    prefix = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(exe)), '..', 'l10n', 'fit-prefix'))
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    stamp_path = os.path.join(prefix, 'dezariz-fit.stamp')
    stamp = prefix_stamp()
    with open(prefix + '.lock', 'w') as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(stamp_path) as f:
                if f.read() == stamp:
                    return prefix
        except OSError:
            pass
        shutil.rmtree(prefix, ignore_errors=True)
        making = tempfile.mkdtemp(prefix='fit-prefix.', dir=os.path.dirname(prefix))
        env = dict(os.environ, WINEPREFIX=making, WINEDEBUG='-all')
        env.pop('DISPLAY', None)
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            subprocess.run([WINE, 'wineboot', '-i'], check=True, **quiet)
            subprocess.run([WINE, 'reg', 'add', r'HKCU\Software\Wine\Drivers', '/v', 'Graphics', '/d', 'null', '/f'],
                           check=True, **quiet)
            subprocess.run([WINESERVER, '-w'], env=env)
            subprocess.run([FONTS_SCRIPT], check=True, env=env)
            with open(os.path.join(making, 'dezariz-fit.stamp'), 'w') as f:
                f.write(stamp)
            os.rename(making, prefix)
        except BaseException:
            subprocess.run([WINESERVER, '-k'], **quiet)
            shutil.rmtree(making, ignore_errors=True)
            raise
    return prefix


def probe(exe, module):
    env = dict(os.environ, WINEPREFIX=fit_prefix(exe), WINEDEBUG='-all')
    env.pop('DISPLAY', None)
    result = subprocess.run([WINE, exe, module], capture_output=True, env=env)
    sys.stderr.write(result.stderr.decode('utf-8', 'replace'))
    if result.returncode != 0:
        sys.exit(f'l10n fit: the probe failed (exit code {result.returncode})')
    return result.stdout.decode('utf-8').splitlines()


def scratch_module(po_path, source_path, folder, generated):
    """A module of resources alone with PO's texts, as the build would make it,
    made of a file with faults too (generate.py's measurable header)."""
    header = os.path.join(folder, 'l10n_texts.h')
    generate.header(po_path, header, source_path, checked=False, measurable=True)
    script = os.path.join(folder, 'module.rc')
    with open(script, 'w', encoding='utf-8') as f:
        f.write('#include "dezariz.rc"\n')
    objects = os.path.join(folder, 'module.o')
    name = os.path.basename(po_path)[:-len('.po')].replace('@', '-')
    module = os.path.join(folder, 'dezariz.dll' if source_path is None else f'dezariz-{name}.dll')
    cc = shutil.which('x86_64-w64-mingw32-gcc-posix') or shutil.which('x86_64-w64-mingw32-gcc')
    for cmd in (['x86_64-w64-mingw32-windres', '-c', '65001', '-DUNICODE', '-D_UNICODE', '-I', folder,
                 '-I', catalogue.RESOURCES, '-I', generated, script, '-O', 'coff', '-o', objects],
                # Resources alone, without an entry point: the dialogs are all the probe loads.
                [cc, '-shared', '-nostdlib', '-Wl,--entry=0', '-o', module, objects]):
        result = subprocess.run(cmd, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f'l10n fit: {os.path.basename(cmd[0])} failed on the texts of {po_path}:\n{result.stderr}')
    return module


class Measure:
    def __init__(self, fields):
        (self.dialog, self.control, self.kind, self.room_w, self.room_h, self.need_w, self.need_h,
         self.line_w, self.line_h) = (int(f) if f.lstrip('-').isdigit() else f for f in fields[:9])
        self.face, self.points, self.wraps = fields[9], int(fields[10]), fields[11] == '1'
        # The faces the font link draws the letters in that the control's face lacks, and how many no face has.
        self.linked = [] if fields[12] == '-' else fields[12].split(',')
        self.missing = int(fields[13])

    def drawn_in(self):
        return ' and '.join([self.face] + self.linked)

    def fits(self):
        return self.need_w <= self.room_w and self.need_h <= self.room_h

    def lines(self):
        return max(1, self.room_h // self.line_h), max(1, -(-self.need_h // self.line_h))

    def one_line(self):
        return not self.wraps or self.lines()[0] == 1

    def left(self):
        return (self.room_w - self.line_w) / self.room_w if self.room_w > 0 else -1.0

    def room_comment(self):
        font = f'{self.drawn_in()} {self.points} pt'
        if self.one_line():
            share = max(self.room_w - self.line_w, 0) * 100 // max(self.room_w, 1)
            tail = f'it takes {self.line_w} px, {share} % left' if self.fits() else f'it needs {self.line_w} px and is cut'
            return f'Room: one line of {self.room_w} px in {font}; {tail}.'
        room_lines, need_lines = self.lines()
        tail = f'it takes {need_lines}' if self.fits() else f'it needs {need_lines} and is cut'
        return f'Room: {room_lines} lines of {self.room_w} px in {font}; {tail}.'

    def shortfall(self):
        if self.one_line():
            return f'needs {self.line_w} px on one line, the control leaves {self.room_w} px'
        room_lines, need_lines = self.lines()
        if self.need_w > self.room_w:
            return f'has a word of {self.need_w} px, the control is {self.room_w} px wide'
        return f'needs {need_lines} lines of {self.room_w} px, the control holds {room_lines}'


def entries_by_control(po):
    ids = catalogue.identifiers()
    table = {}
    for entry in po:
        resource, item, offset = catalogue.parse_context(entry.msgctxt)
        if resource == 'STRINGTABLE' or item == 'CAPTION' or resource not in ids or item not in ids:
            continue
        table[(ids[resource], ids[item] + (offset or 0))] = entry
    return table


def set_room(entry, line):
    lines = [old for old in (entry.comment or '').splitlines() if not old.startswith('Room: ')]
    lines.insert(1 if lines else 0, line)
    new = '\n'.join(lines)
    changed = new != entry.comment
    entry.comment = new
    return changed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--probe', required=True)
    parser.add_argument('--module', help='the built module of PO (default: one made here of PO\'s texts)')
    parser.add_argument('--generated', help='the build\'s generated folder, the pictures a module made here takes '
                        '(default: beside the probe\'s folder)')
    parser.add_argument('--po', default=catalogue.SOURCE_PO)
    parser.add_argument('--source', help='the language PO translates')
    parser.add_argument('--write', action='store_true')
    parser.add_argument('--report')
    parser.add_argument('--report-only', action='store_true')
    args = parser.parse_args()
    if args.write and args.source:
        parser.error('--write puts the room into the source language; a translation has its source\'s')
    po = catalogue.load(args.po)
    language = po.metadata.get('Language', '') or '?'
    if args.source:
        po = generate.carried_entries(po, catalogue.load(args.source))
    table = entries_by_control(po)
    with tempfile.TemporaryDirectory(prefix='dezariz-fit.') as scratch:
        module = args.module
        if module is None:
            generated = args.generated or os.path.join(os.path.dirname(os.path.abspath(args.probe)), '..', 'generated')
            module = scratch_module(args.po, args.source, scratch, os.path.normpath(generated))
        measures = [Measure(line.split('\t')) for line in probe(args.probe, module) if line.strip()]

    faces = {m.face for m in measures}
    if faces != {FONT}:
        sys.exit(f'l10n fit: the dialogs came out in {", ".join(sorted(faces))}, not {FONT}: no real measure')
    cut, tight, stale, unmatched, measured, boxes = [], [], 0, [], set(), []
    for m in measures:
        entry = table.get((m.dialog, m.control))
        if entry is None:
            unmatched.append(m)
            continue
        measured.add(entry.msgctxt)
        if m.missing:
            boxes.append((entry, m))
        if not m.fits():
            cut.append((entry, m))
        elif m.one_line() and m.left() < TIGHT:
            tight.append((entry, m))
        stale += set_room(entry, m.room_comment())
    missing = [e for e in table.values() if e.msgctxt not in measured]

    name = os.path.basename(args.po)
    # FILE:LINE: as the other checks report; an entry the file lacks is the source's text.
    places = catalogue.context_lines(args.po)
    source_places = catalogue.context_lines(args.source) if args.source else {}
    lines = []
    for entry, m in cut:
        text = catalogue.text_of(entry).replace('\n', '\\n')
        verdict = 'would clip' if args.report_only else 'does not fit'
        place = (f'{args.po}:{places[entry.msgctxt]}' if entry.msgctxt in places
                 else f'{args.source}:{source_places.get(entry.msgctxt, 1)}')
        lines.append(f'{place}: {catalogue.where(entry)} ({language}): {m.kind} text "{text}" {verdict}: '
                     f'{m.shortfall()}' + (f' (in {m.drawn_in()})' if m.linked else ''))
    # A letter no face has is a box of the wrong width: the measure is not Windows'.
    for entry, m in boxes:
        lines.append(f'  warning: {catalogue.where(entry)} ({language}): {m.missing} letter{"s" if m.missing > 1 else ""} '
                     f'of the text {"are" if m.missing > 1 else "is"} in no font of the prefix ({m.drawn_in()}), '
                     'drawn and measured as boxes')
    linked = sorted({face for m in measures for face in m.linked})
    lines.append(f'l10n fit: {language} ({os.path.basename(args.module or module)}): {len(measures)} texts measured in '
                 f'{FONT}{" (linked: " + ", ".join(linked) + ")" if linked else ""}, '
                 f'{len(cut)} {"would clip" if args.report_only else "cut"}, '
                 f'{len(tight)} with less than {int(TIGHT * 100)} % of the width left')
    for entry, m in tight:
        lines.append(f'  tight: {catalogue.where(entry)}: {m.line_w} of {m.room_w} px')
    for m in unmatched:
        lines.append(f'  note: dialog {m.dialog} control {m.control} has a text that no entry of {name} names')
    for entry in missing:
        lines.append(f'  note: {catalogue.where(entry)} was not measured (no such control in the module)')
    if args.write:
        if stale:
            catalogue.save(po, args.po)
        lines.append(f'l10n fit: room written into {stale} entr{"y" if stale == 1 else "ies"} of {name}')
    elif stale and not args.report_only and not args.source:
        lines.append(f'note: the room in {stale} comment(s) of {name} is out of date; '
                     'tools/l10n check --write-room writes it')
    report = '\n'.join(lines) + '\n'
    sys.stdout.write(report)
    if args.report:
        with open(args.report, 'w', encoding='utf-8') as f:
            f.write(report)
    return 0 if args.report_only or not cut else 1


if __name__ == '__main__':
    sys.exit(main())
