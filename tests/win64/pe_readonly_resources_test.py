#!/usr/bin/env python3
"""cmake/pe_readonly_resources.py against the built module, its checksum read
back by an independent PE reader (pefile).

usage: pe_readonly_resources_test.py SCRIPT MODULE
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import pefile

SCRIPT = MODULE = None
IMAGE_SCN_MEM_WRITE = 0x80000000


def rsrc(pe):
    return next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".rsrc")


class PeReadonlyResources(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.copy = os.path.join(self.folder, "dezariz.dll")
        shutil.copyfile(MODULE, self.copy)
        os.chmod(self.copy, 0o751)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_script(self, path):
        # Every unclosed file reported: the script closes what it opens.
        return subprocess.run([sys.executable, "-W", "always::ResourceWarning", SCRIPT, path], capture_output=True,
                              text=True)

    def test_the_built_module_has_read_only_resources_and_a_true_checksum(self):
        pe = pefile.PE(MODULE, fast_load=True)
        self.assertFalse(rsrc(pe).Characteristics & IMAGE_SCN_MEM_WRITE)
        self.assertNotEqual(pe.OPTIONAL_HEADER.CheckSum, 0)
        self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())

    def test_a_writable_resource_section_is_cleared_and_the_checksum_mended(self):
        # The image as the link leaves it: .rsrc writable, a checksum of before.
        pe = pefile.PE(self.copy, fast_load=True)
        section = rsrc(pe)
        section.Characteristics |= IMAGE_SCN_MEM_WRITE
        pe.OPTIONAL_HEADER.CheckSum = 0x12345678
        linked = pe.write()
        pe.close()
        with open(self.copy, "wb") as f:
            f.write(linked)
        os.chmod(self.copy, 0o751)
        inode = os.stat(self.copy).st_ino

        result = self.run_script(self.copy)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        pe = pefile.PE(self.copy, fast_load=True)
        self.assertFalse(rsrc(pe).Characteristics & IMAGE_SCN_MEM_WRITE)
        self.assertTrue(pe.verify_checksum(), f"{pe.OPTIONAL_HEADER.CheckSum:#x} != {pe.generate_checksum():#x}")
        self.assertEqual(os.path.getsize(self.copy), len(linked))
        # Replaced whole by a rename, its mode kept, no temporary file left.
        self.assertNotEqual(os.stat(self.copy).st_ino, inode)
        self.assertEqual(os.stat(self.copy).st_mode & 0o7777, 0o751)
        self.assertEqual(os.listdir(self.folder), ["dezariz.dll"])

    def test_files_that_are_no_pe_image_are_refused_and_left_as_they_were(self):
        with open(MODULE, "rb") as f:
            image = f.read()
        far = bytearray(image[:0x40])
        struct.pack_into("<I", far, 0x3C, 0x7FFFFFF0)
        # An optional header too short to reach the checksum (bytes 64 to 67).
        short_optional = bytearray(image)
        struct.pack_into("<H", short_optional, struct.unpack_from("<I", image, 0x3C)[0] + 20, 64)
        cases = {
            "empty": b"",
            "shorter than a DOS header": b"MZ\0\0",
            "no MZ, a PE header where e_lfanew points": b"ZM" + image[2:],
            "e_lfanew beyond the end": bytes(far),
            "cut inside the section table": image[: pefile.PE(data=image, fast_load=True).sections[0].get_file_offset() + 8],
            "SizeOfOptionalHeader 64, short of the checksum": bytes(short_optional),
        }
        for name, content in cases.items():
            with self.subTest(name):
                with open(self.copy, "wb") as f:
                    f.write(content)
                result = self.run_script(self.copy)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("not a PE image", result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                with open(self.copy, "rb") as f:
                    self.assertEqual(f.read(), content)


if __name__ == "__main__":
    SCRIPT, MODULE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
