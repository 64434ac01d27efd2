#!/usr/bin/python3
"""The dialogs of the resource scripts, by dialog group, for the gallery's
table of contents: one tab-separated line per dialog, in the order the
module's script includes the groups,
  identifier  IDD_NAME  group  pictures
pictures being the bitmaps and icons the template names itself (bitmap:ID
or icon:ID, comma-separated; empty when the host fills them at run time).
  dialog_index.py [OUT]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402

DIALOG = re.compile(r'^(IDD_\w+)\s+DIALOG(?:EX)?\b')
PICTURE = re.compile(r'CONTROL\s+"#(\d+)"\s*,.*\bSS_(BITMAP|ICON)\b')


def group_title(script):
    """The group as the script's first comment names it: the words before
    its colon, without the identifiers that follow them."""
    with open(script, encoding='utf-8') as f:
        first = f.readline()
    title = first.lstrip('/ ').split(':', 1)[0].strip().rstrip('.')
    return re.sub(r'(\s+\d+)+$', '', title) or os.path.basename(script)


def dialog_index():
    ids = catalogue.identifiers()
    with open(os.path.join(catalogue.RESOURCES, 'dezariz.rc'), encoding='utf-8') as f:
        scripts = re.findall(r'^#include\s+"(dialogs/[^"]+\.rc)"', f.read(), re.M)
    rows = []
    for name in scripts:
        script = os.path.join(catalogue.RESOURCES, name)
        group = group_title(script)
        current = None
        with open(script, encoding='utf-8') as f:
            for line in f:
                m = DIALOG.match(line)
                if m:
                    current = [ids[m.group(1)], m.group(1), group, []]
                    rows.append(current)
                    continue
                m = PICTURE.search(line)
                if current is not None and m:
                    picture = f'{m.group(2).lower()}:{m.group(1)}'
                    if picture not in current[3]:
                        current[3].append(picture)
    return rows


def main():
    text = ''.join(f'{i}\t{name}\t{group}\t{",".join(pictures)}\n' for i, name, group, pictures in dialog_index())
    if len(sys.argv) > 1:
        with open(sys.argv[1], 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == '__main__':
    main()
