#!/usr/bin/python3
"""Checks a gallery folder's two pages: their own words in English (lang
"en"), every text of the module on them marked with the module's language,
the title naming the module, every dialog reachable from the table of
contents and linking back to it, every link between the dialogs page and the
pictures page landing on an element of the other.

  gallery_pages.py DIR MODULE LANG
"""
import html.parser
import os
import sys


class Page(html.parser.HTMLParser):
    def __init__(self, path):
        super().__init__()
        self.ids, self.links, self.lang, self.title = set(), [], None, ''
        self.text_langs = []  # the lang of each marked text of the module
        self.in_nav = self.in_title = False
        self.nav_links = set()
        self.figures = []
        with open(path, encoding='utf-8') as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'html':
            self.lang = attrs.get('lang')
        elif 'lang' in attrs:
            self.text_langs.append(attrs['lang'])
        if 'id' in attrs:
            self.ids.add(attrs['id'])
        if tag == 'figure':
            self.figures.append(attrs.get('id'))
        if tag == 'nav':
            self.in_nav = True
        if tag == 'title':
            self.in_title = True
        if tag == 'a' and 'href' in attrs:
            self.links.append(attrs['href'])
            if self.in_nav:
                self.nav_links.add(attrs['href'])

    def handle_endtag(self, tag):
        if tag == 'nav':
            self.in_nav = False
        if tag == 'title':
            self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.title += data


def main():
    folder, module, lang = sys.argv[1:4]
    dialogs = Page(os.path.join(folder, 'index.html'))
    images = Page(os.path.join(folder, 'images', 'index.html'))
    problems = []
    for name, page in (('index.html', dialogs), ('images/index.html', images)):
        if page.lang != 'en':
            problems.append(f'{name}: lang="{page.lang}", not "en" (the page\'s own words are English)')
        others = sorted(set(page.text_langs) - {lang})
        if others:
            problems.append(f'{name}: texts of the module marked lang {", ".join(others)}, not "{lang}"')
    # Each dialog's caption shows twice (contents and picture), each menu item once.
    if len(dialogs.text_langs) < 2 * len(dialogs.figures):
        problems.append(f'index.html: {len(dialogs.text_langs)} texts of the module marked with its language, '
                        f'fewer than twice the {len(dialogs.figures)} dialogs')
        if module not in page.title:
            problems.append(f'{name}: the title "{page.title}" does not name {module}')
    if not dialogs.figures:
        problems.append('index.html: no dialog')
    # Every dialog from the contents, through its group's heading or its own line.
    for figure in dialogs.figures:
        if f'#{figure}' not in dialogs.nav_links:
            problems.append(f'index.html: dialog {figure} is not in the contents')
    for href in dialogs.nav_links:
        if href.startswith('#') and href[1:] not in dialogs.ids:
            problems.append(f'index.html: the contents link to {href}, which is not there')
    if dialogs.links.count('#contents') < len(dialogs.figures):
        problems.append('index.html: not every dialog links back to the contents')
    for source, target, prefix in ((dialogs, images, 'images/index.html'), (images, dialogs, '../index.html')):
        if prefix not in source.links:
            problems.append(f'no link to {prefix}')
        for href in source.links:
            if href.startswith(prefix + '#') and href.split('#', 1)[1] not in target.ids:
                problems.append(f'link {href} lands on nothing')
    for line in problems:
        print(f'FAIL: {line}')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
