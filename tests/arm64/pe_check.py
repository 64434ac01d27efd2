#!/usr/bin/env python3
"""Checks an Arm64 image of the module against its x64 twin.

Usage: pe_check.py ARM64_IMAGE X64_IMAGE [--no-resources] [--any-system-functions]
The Arm64 image must be an Arm64 PE (machine 0xAA64) exporting OupmFunction
alone, at ordinal 1 with one slot; carry the x64 image's resources byte for
byte (every type, name and language), in a .rsrc section that is not
writable; carry its right checksum; have the x64 image's security flags; and
import system DLLs only, from each no function that the x64 image does not
import (the C runtime aside: UCRT here, msvcrt.dll there) unless
--any-system-functions is given (for a tool whose C++ runtimes differ). pefile reads both images, independently of the
build's own PE scripts. Prints one line per image; exits 1 on any fault.
"""
import sys

import pefile

ARM64 = 0xAA64
SECURITY = {
    "high-entropy ASLR": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"],
    "dynamic base": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"],
    "NX": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"],
    "no SEH": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NO_SEH"],
    "control-flow guard": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_GUARD_CF"],
    "force integrity": pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_FORCE_INTEGRITY"],
}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll"}


def resources(pe):
    """{(type, name, language): bytes} for every resource of the image."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found

    def key(entry):
        return str(entry.name) if entry.name is not None else entry.id

    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found[(key(kind), key(name), language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def check(arm64_path, x64_path, compare_resources=True, any_system_functions=False):
    faults = []
    pe = pefile.PE(arm64_path)
    twin = pefile.PE(x64_path)
    if pe.FILE_HEADER.Machine != ARM64:
        faults.append(f"machine 0x{pe.FILE_HEADER.Machine:04X}, not 0xAA64")

    exports = []
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        directory = pe.DIRECTORY_ENTRY_EXPORT.struct
        exports = [(e.name, e.ordinal) for e in pe.DIRECTORY_ENTRY_EXPORT.symbols]
        if directory.Base != 1 or directory.NumberOfFunctions != 1:
            faults.append(f"export table with base {directory.Base} and {directory.NumberOfFunctions} slots")
    if exports != [(b"OupmFunction", 1)]:
        faults.append(f"exports {exports}, not OupmFunction at ordinal 1 alone")

    count = 0
    if compare_resources:
        mine, theirs = resources(pe), resources(twin)
        count = len(mine)
        if not theirs:
            faults.append(f"{x64_path} has no resources to compare with")
        for key in sorted(set(mine) | set(theirs), key=str):
            if key not in mine:
                faults.append(f"resource {key} missing")
            elif key not in theirs:
                faults.append(f"resource {key} not in the x64 module")
            elif mine[key] != theirs[key]:
                faults.append(f"resource {key} differs from the x64 module's")
    rsrc = [s for s in pe.sections if s.Name.rstrip(b"\0") == b".rsrc"]
    if compare_resources and not rsrc:
        faults.append("no .rsrc section")
    for section in rsrc:
        if section.Characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]:
            faults.append(f".rsrc is writable (characteristics 0x{section.Characteristics:08X})")

    stored, computed = pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()
    if stored != computed:
        faults.append(f"checksum 0x{stored:08X}, the image's is 0x{computed:08X}")

    flags, twin_flags = pe.OPTIONAL_HEADER.DllCharacteristics, twin.OPTIONAL_HEADER.DllCharacteristics
    for name, bit in SECURITY.items():
        if bool(flags & bit) != bool(twin_flags & bit):
            faults.append(f"{name} {'set' if flags & bit else 'not set'}, unlike the x64 module")

    twin_imports = {}
    for entry in getattr(twin, "DIRECTORY_ENTRY_IMPORT", []):
        twin_imports[entry.dll.decode().lower()] = {i.name for i in entry.imports}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode().lower()
        if dll.startswith("api-ms-win-crt-"):  # UCRT here, msvcrt.dll in the x64 build
            continue
        if dll not in SYSTEM_DLLS:
            faults.append(f"imports {entry.dll.decode()}, not a system DLL")
            continue
        extra = [] if any_system_functions else sorted(i.name.decode() if i.name else f"#{i.ordinal}" for i in entry.imports
                       if i.name not in twin_imports.get(dll, set()))
        if extra:
            faults.append(f"imports {', '.join(extra)} from {entry.dll.decode()}, which the x64 module does not")

    for fault in faults:
        print(f"{arm64_path}: {fault}")
    if not faults:
        kept = ", ".join(name for name, bit in SECURITY.items() if flags & bit)
        print(f"{arm64_path}: machine 0xAA64, OupmFunction alone at ordinal 1, "
              f"{count} resources as in the x64 module, read-only .rsrc, checksum 0x{stored:08X}, {kept}")
    return not faults


if __name__ == "__main__":
    options = {"--no-resources", "--any-system-functions"}
    arguments = [a for a in sys.argv[1:] if a not in options]
    if len(arguments) != 2:
        sys.exit(__doc__)
    sys.exit(0 if check(*arguments, compare_resources="--no-resources" not in sys.argv,
                        any_system_functions="--any-system-functions" in sys.argv) else 1)
