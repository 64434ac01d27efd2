#!/usr/bin/python3
"""Compares the resources of two modules, one by one: type, name, language
and data. The .rsrc section holds addresses of its own data, so a section
that only moved differs in those bytes while every resource is the same.

  rsrc_diff.py THEIRS.dll OURS.dll [THEIRS_LABEL OURS_LABEL]

Exit code 0 when every resource is equal, 1 when any differs or is only in
one module (each named on a line of its own), 2 when a file is no module.
"""
import sys

try:
    import pefile
except ImportError:
    sys.exit('rsrc-diff: pefile is missing (Debian package python3-pefile; run with /usr/bin/python3)')

# The names of the predefined types, as a resource script writes them.
TYPES = {1: 'CURSOR', 2: 'BITMAP', 3: 'ICON', 4: 'MENU', 5: 'DIALOG', 6: 'STRING', 9: 'ACCELERATOR', 10: 'RCDATA',
         12: 'GROUP_CURSOR', 14: 'GROUP_ICON', 16: 'VERSION', 24: 'MANIFEST'}


def label(entry):
    return str(entry.name) if entry.name is not None else entry.id


def resources(path):
    """(type, name, language) -> data of every resource of the module at path."""
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    except (OSError, pefile.PEFormatError) as error:
        raise ValueError(f'{path}: {error}') from None
    found = {}
    directory = getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None)
    for kind in directory.entries if directory is not None else []:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found[(label(kind), label(name), language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def shown(key):
    kind, name, language = key
    return f'{TYPES.get(kind, kind)} {name} (language {language})'


def main(argv):
    if len(argv) not in (2, 4):
        sys.exit(__doc__)
    theirs_label, ours_label = argv[2:] if len(argv) == 4 else argv[:2]
    try:
        theirs, ours = resources(argv[0]), resources(argv[1])
    except ValueError as error:
        print(f'rsrc-diff: {error}', file=sys.stderr)
        return 2
    lines = []
    # Numbered entries before named ones, as the directory orders them.
    for item in sorted(set(theirs) | set(ours), key=lambda k: [(isinstance(p, str), str(p).zfill(8)) for p in k]):
        if item not in ours:
            lines.append(f'rsrc-diff: {shown(item)} is only in {theirs_label}')
        elif item not in theirs:
            lines.append(f'rsrc-diff: {shown(item)} is only in {ours_label}')
        elif theirs[item] != ours[item]:
            lines.append(f'rsrc-diff: {shown(item)} differs ({len(theirs[item])} bytes in {theirs_label}, '
                         f'{len(ours[item])} in {ours_label})')
    for line in lines:
        print(line)
    if lines:
        print(f'rsrc-diff: {len(lines)} of {len(set(theirs) | set(ours))} resources differ')
        return 1
    print(f'rsrc-diff: all {len(ours)} resources are equal, type, name, language and data')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
