#!/usr/bin/env python3
"""Fails when a ctest case of the build tree has no TIMEOUT: such a case can
hang a run for ever and show nothing of where.

usage: timeouts_check.py CTEST BUILD-DIR
"""
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    unbounded = []
    for test in tests:
        timeout = next((p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"), None)
        if not timeout or float(timeout) <= 0:
            unbounded.append(test["name"])
    if not tests:
        print("ctest lists no cases in " + build)
        return 1
    for name in unbounded:
        print("no TIMEOUT: " + name)
    print(f"{len(tests) - len(unbounded)} of {len(tests)} cases bounded")
    return 1 if unbounded else 0


if __name__ == "__main__":
    sys.exit(main())
