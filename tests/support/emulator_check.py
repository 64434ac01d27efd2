#!/usr/bin/env python3
"""Lists every ctest case whose command goes through the cross-compiling
emulator and fails on any whose program is not a Windows program (a PE
image): CMake puts the emulator in front of every executable target, an
imported host program's as well, and such a case would test nothing.

usage: emulator_check.py CTEST BUILD-DIR EMULATOR
"""
import json
import os
import struct
import subprocess
import sys


def is_pe_image(path):
    try:
        with open(path, "rb") as file:
            head = file.read(64)
            if len(head) < 64 or head[:2] != b"MZ":
                return False
            file.seek(struct.unpack_from("<I", head, 60)[0])
            return file.read(4) == b"PE\0\0"
    except OSError:
        return False


def main():
    ctest, build, emulator = sys.argv[1:4]
    emulator = os.path.realpath(emulator)
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    through, wrong = 0, []
    for test in tests:
        command = test.get("command") or []
        if len(command) < 2 or os.path.realpath(command[0]) != emulator:
            continue
        through += 1
        program = command[1]
        verdict = "Windows program" if is_pe_image(program) else "NOT a Windows program"
        print(f"{test['name']}: {program}: {verdict}")
        if not is_pe_image(program):
            wrong.append(test["name"])
    if through == 0:
        print(f"no case of {build} goes through {emulator}")
        return 1
    for name in wrong:
        print(f"FAIL: {name} runs a program that is not a Windows program through the emulator")
    print(f"{through} cases go through the emulator, {len(wrong)} of them with a program that is not a Windows program")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
