// windows_locales: every locale the system knows, as the language table of
// tools/l10n.d/windows-locales.tsv is made and checked. One tab-separated line
// per locale, sorted by name:
//   name  lcid  specific-name  specific-lcid  ansi-code-page
// (a neutral name such as "fr" resolves to the specific locale "fr-FR" whose
// language a module's resources are stored under; its ANSI code page, 0 for
// a locale that has none, is the one its agreement document is stored in). Alternate sort orders and
// the invariant locale are left out: no translation is written for them.
#define WINVER 0x0601
#define _WIN32_WINNT 0x0601
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxLocales = 4096 };
static char lines[kMaxLocales][128];
static int count;

static int Compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

static BOOL CALLBACK Each(LPWSTR name, DWORD flags, LPARAM unused) {
  (void)unused;
  if ((flags & LOCALE_ALTERNATE_SORTS) || name[0] == L'\0' || count == kMaxLocales) return TRUE;
  wchar_t specific[LOCALE_NAME_MAX_LENGTH] = L"";
  if (ResolveLocaleName(name, specific, LOCALE_NAME_MAX_LENGTH) == 0) wcscpy(specific, name);
  char narrow[LOCALE_NAME_MAX_LENGTH], narrowSpecific[LOCALE_NAME_MAX_LENGTH];
  WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof narrow, NULL, NULL);
  WideCharToMultiByte(CP_UTF8, 0, specific, -1, narrowSpecific, sizeof narrowSpecific, NULL, NULL);
  DWORD codePage = 0;
  if (GetLocaleInfoEx(specific, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, (LPWSTR)&codePage,
                      sizeof codePage / sizeof(wchar_t)) == 0)
    codePage = 0;
  snprintf(lines[count++], sizeof lines[0], "%s\t0x%04lx\t%s\t0x%04lx\t%lu", narrow,
           (unsigned long)LocaleNameToLCID(name, 0), narrowSpecific, (unsigned long)LocaleNameToLCID(specific, 0),
           (unsigned long)codePage);
  return TRUE;
}

int main(void) {
  _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, as the committed table has
  if (!EnumSystemLocalesEx(Each, LOCALE_ALL, 0, NULL)) {
    fprintf(stderr, "windows_locales: the locales cannot be listed (error %lu)\n", GetLastError());
    return 1;
  }
  qsort(lines, (size_t)count, sizeof lines[0], Compare);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && strcmp(lines[i], lines[i - 1]) == 0) continue;
    printf("%s\n", lines[i]);
  }
  return 0;
}
