#!/usr/bin/python3
"""tools/l10n rsrc-diff compares resources, not section bytes: two modules
with the same resources, one of them with its .rsrc section moved by data
in front of it, are equal (though the sections' bytes differ); a changed
string, a resource under another language and a resource one module lacks
are each named.

  rsrc_diff_test.py WINDRES CC
"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DIFF = os.path.join(ROOT, 'tools', 'l10n.d', 'rsrc_diff.py')
SCRIPT = 'LANGUAGE 0x10, 0x01\nSTRINGTABLE\n{\n  1, "uno"\n  2, "%s"\n}\n3 RCDATA { "abc" }\n'


class RsrcDiffTest(unittest.TestCase):
    windres = cc = None

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix='dezariz-rsrc-diff.')
        self.addCleanup(self.dir.cleanup)
        pad = self.path('pad.c')
        with open(pad, 'w') as f:
            f.write('char pad[20000] = {1};\n')
        self.run_ok(self.cc, '-c', pad, '-o', self.path('pad.o'))

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_ok(self, *cmd):
        result = subprocess.run(cmd, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def module(self, name, second='due', extra='', moved=False):
        script = self.path(name + '.rc')
        with open(script, 'w') as f:
            f.write(SCRIPT % second + extra)
        self.run_ok(self.windres, script, '-O', 'coff', '-o', self.path(name + '.res.o'))
        objects = [self.path('pad.o')] if moved else []
        self.run_ok(self.cc, '-shared', '-nostdlib', '-Wl,--entry=0', '-o', self.path(name + '.dll'), *objects,
                    self.path(name + '.res.o'))
        return self.path(name + '.dll')

    def diff(self, theirs, ours):
        result = subprocess.run(['/usr/bin/python3', DIFF, theirs, ours, 'REV', 'this tree'], capture_output=True,
                                text=True)
        return result.returncode, result.stdout.splitlines()

    def section(self, module):
        out = self.path(os.path.basename(module) + '.rsrc')
        self.run_ok('x86_64-w64-mingw32-objcopy', '-O', 'binary', '-j', '.rsrc', module, out)
        with open(out, 'rb') as f:
            return f.read()

    def test_a_moved_section_is_equal(self):
        theirs, ours = self.module('theirs'), self.module('ours', moved=True)
        self.assertNotEqual(self.section(theirs), self.section(ours))  # the addresses inside differ
        self.assertEqual(self.diff(theirs, ours),
                         (0, ['rsrc-diff: all 2 resources are equal, type, name, language and data']))

    def test_each_difference_is_named(self):
        theirs = self.module('theirs')
        cases = [
            # name, the change, the lines that name it (each a line's start), resources in all
            ('changed string', dict(second='zwei'), ['rsrc-diff: STRING 1 (language 1040) differs ('], 2),
            ('one more resource', dict(extra='4 RCDATA { "x" }\n'),
             ['rsrc-diff: RCDATA 4 (language 1040) is only in this tree'], 3),
            ('another language', dict(extra='LANGUAGE 0x09, 0x01\n5 RCDATA { "y" }\n'),
             ['rsrc-diff: RCDATA 5 (language 1033) is only in this tree'], 3),
        ]
        for name, change, says, total in cases:
            with self.subTest(name):
                status, lines = self.diff(theirs, self.module(name.replace(' ', '_'), moved=True, **change))
                self.assertEqual((status, len(lines) - 1), (1, len(says)), lines)
                for line, start in zip(lines, says):
                    self.assertTrue(line.startswith(start), lines)
                self.assertEqual(lines[-1], f'rsrc-diff: {len(says)} of {total} resources differ')
        status, lines = self.diff(theirs, self.path('pad.o'))
        self.assertEqual(status, 2, lines)


if __name__ == '__main__':
    RsrcDiffTest.windres, RsrcDiffTest.cc = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
