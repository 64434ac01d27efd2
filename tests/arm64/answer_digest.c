/* answer_digest MODULE OPTION_LIBRARY: loads MODULE, makes one fixed sweep of
 * its export and of its resources through the loader, and writes two digests:
 *   answers HEX16
 *   resources HEX16 (N resources)
 * The same module built for another processor must give the same two lines.
 * With -v it also writes the running answer digest after each step.
 * Output goes through WriteFile alone: under Debian's arm64 Wine the C
 * runtime is Linux code, and a Windows Arm64 program that hands it a va_list
 * faults. Addresses never enter a digest, only what they point to. */
#include <windows.h>
#include <shellapi.h>

#include <stdint.h>
#include <string.h>

#include "dezariz/oupm.h"

/* The two running digests stay apart, so a difference in the output tells whether the answers or
   the resources part. */
static uint64_t answers = 1469598103934665603ull; /* FNV-1a, 64 bits */
static uint64_t resourceDigest = 1469598103934665603ull;
static unsigned resourceCount;
static HMODULE module;

/* Each byte is folded in before the multiplication, so order counts. Cutting the data into pieces
   does not: "ab" then "c" gives the same digest as "a" then "bc". Callers therefore mix a length,
   an id or a terminator wherever a boundary matters. */
static void Mix(uint64_t* digest, const void* data, size_t size) {
  const unsigned char* p = (const unsigned char*)data;
  for (size_t i = 0; i < size; ++i) *digest = (*digest ^ p[i]) * 1099511628211ull;
}
/* Takes eight bytes whatever the caller's type was, so a narrower value has to be widened the same
   way in every build. */
static void MixWord(uint64_t* digest, uint64_t word) { Mix(digest, &word, sizeof word); }
/* The terminator is mixed as well, which keeps neighbouring texts apart. A null pointer gets a
   marker word, so it differs from an empty text, which mixes a single zero byte. */
static void MixText(uint64_t* digest, const char* text) {
  if (text == NULL) {
    MixWord(digest, 0xDEAD);
    return;
  }
  Mix(digest, text, strlen(text) + 1);
}

static void Write(const char* text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)strlen(text), &written, NULL);
}
/* Fills the digits from the last to the first and keeps leading zeros, so two digests line up:
   0x1F comes out as fourteen zeros and "1f". */
static void WriteHex(uint64_t value) {
  char text[17];
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = "0123456789abcdef"[value & 15];
  text[16] = 0;
  Write(text);
}
/* Builds the digits backwards from the terminator at index 11; ten digits, the most a 32-bit value
   needs, fit before it. The loop body runs before its test, so 0 still writes one digit. */
static void WriteNumber(unsigned value) {
  char text[12];
  int i = 11;
  text[i] = 0;
  do text[--i] = (char)('0' + value % 10);
  while ((value /= 10) != 0);
  Write(text + i);
}

static OupmFunctionPtr oupm;
static int verbose; /* -v: the running digest after each step, to find where two runs part */
/* Only reads the digest, so a run with -v ends with the same two lines as a run without it. */
static void Step(const char* name, uint32_t model) {
  if (!verbose) return;
  Write(name);
  Write(" ");
  WriteNumber(model);
  Write(" ");
  WriteHex(answers);
  Write("\r\n");
}

/* One call with out pre-filled, so that what it leaves untouched counts too. */
static intptr_t Call(int32_t request, uint32_t model, intptr_t in, unsigned char* out, size_t room) {
  memset(out, 0xA5, room);
  /* The return value is handed back unmixed because some requests return an address. Callers mix
     it where it is a plain number, or turn it into an offset first. */
  const intptr_t got = oupm(request, model, in, out);
  MixWord(&answers, (uint64_t)(uint32_t)request);
  MixWord(&answers, model);
  /* The whole room is mixed: a two-byte answer in a room of 8 also brings in six bytes of 0xA5, so
     a store that is too wide changes the digest. */
  Mix(&answers, out, room);
  return got;
}

/* Beside the two catalogue names stand near misses: other case, a trailing space or tab, a bare
   prefix and the empty text. They pin down how exact the name comparison is. */
static const char* const kNames[] = {"Veltra 7720N", "Veltra 7720DN",  "veltra 7720dn", "Veltra 7720DN ", "",
                                     "Veltra",       "Veltra 7720N\t", "QDHardDisk"};
static const char* const kKeywords[] = {"QDHardDisk", "KTPaperTrayConfiguration", "",     "HardDisk",   "DuplexModule",
                                        "qdharddisk", "NumberOfInputTray",        "None", "1TrayModule"};
/* The literal's own terminator, or the zero fill of the 64-byte row, closes each list. The
   literals are split before "1TrayModule" and "2TrayModule" because a digit right after \0 would
   be read as part of the octal escape. */
static const char kPictureLists[][64] = {"KTPaperTrayConfiguration\0None\0",
                                         "KTPaperTrayConfiguration\0"
                                         "1TrayModule\0",
                                         "KTPaperTrayConfiguration\0"
                                         "2TrayModule\0",
                                         "Other\0x\0KTPaperTrayConfiguration\0"
                                         "1TrayModule\0",
                                         "KTPaperTrayConfiguration\0\0",
                                         "\0",
                                         "KTPaperTrayConfiguration\0Bogus\0",
                                         "ktpapertrayconfiguration\0"
                                         "1TrayModule\0"};

static void Sweep(uint32_t model, const char* library) {
  unsigned char out[4096];
  /* The lowest 32-bit value is written as a subtraction because 2147483648 by itself does not fit
     an int. */
  static const int32_t kUnrouted[] = {-2147483647 - 1,
                                      -1000,
                                      -1,
                                      5,
                                      6,
                                      8,
                                      101,
                                      104,
                                      106,
                                      107,
                                      108,
                                      110,
                                      399,
                                      401,
                                      449,
                                      451,
                                      599,
                                      602,
                                      604,
                                      606,
                                      1000,
                                      1008,
                                      2000,
                                      65536,
                                      2147483647};
  /* Request 0 takes the tested code by value in place of a pointer. The range starts below zero,
     so it also tries -1, the value that ends the module's list of supported codes. */
  for (int32_t code = -3; code <= 1010; ++code) MixWord(&answers, (uint64_t)Call(0, model, code, out, 8));
  for (size_t i = 0; i < sizeof kUnrouted / sizeof *kUnrouted; ++i)
    MixWord(&answers, (uint64_t)Call(kUnrouted[i], model, 0, out, 256));
  Step("supported", model);
  for (size_t i = 0; i < sizeof kNames / sizeof *kNames; ++i) Call(1, model, (intptr_t)kNames[i], out, 8);
  Step("names", model);
  /* These are asked with a zero argument. Requests 1004 and 1005 must stay out of this list: they
     store a pointer, and Call would mix the address itself. */
  static const int32_t kPlain[] = {2, 102, 103, 105, 109, 400, 450, 600, 605, 1001};
  for (size_t i = 0; i < sizeof kPlain / sizeof *kPlain; ++i) Call(kPlain[i], model, 0, out, 32);
  Step("plain", model);
  for (size_t i = 0; i < sizeof kKeywords / sizeof *kKeywords; ++i) {
    Call(3, model, (intptr_t)kKeywords[i], out, 8);
    Call(601, model, (intptr_t)kKeywords[i], out, 8);
    Call(4, model, (intptr_t)kKeywords[i], out, 8);
    /* Every ordered pair is asked, 81 in all, including a keyword paired with itself. */
    for (size_t j = 0; j < sizeof kKeywords / sizeof *kKeywords; ++j) {
      const char* pair[2] = {kKeywords[i], kKeywords[j]};
      Call(7, model, (intptr_t)pair, out, 8);
    }
  }
  Step("keywords", model);
  /* 1002: the record, its pointers replaced by their texts. */
  for (uint32_t size = 39; size <= 41; ++size) {
    OupmOptionLibraryInfo info;
    memset(&info, 0xA5, sizeof info);
    /* Has to follow the memset, which would overwrite it. Sizes on both sides of 40 tell a test
       for equality from a test for a minimum. */
    info.size = size;
    const uint64_t untouched = info.untouched2;
    oupm(OUPM_REQ_OPTION_LIBRARY_INFO, model, 0, &info);
    MixWord(&answers, size);
    /* A pointer that still holds the fill was never stored, and following it would fault. A marker
       goes in for the three texts instead. */
    if (info.libraryFileName == (const char*)(uintptr_t)0xA5A5A5A5A5A5A5A5ull) {
      MixWord(&answers, 0x1002);
    } else {
      MixText(&answers, info.libraryFileName);
      MixText(&answers, info.objectId);
      MixText(&answers, info.extraText);
    }
    MixWord(&answers, info.untouched1);
    MixWord(&answers, info.untouched2 == untouched);
  }
  Step("1002", model);
  /* 1004, 1005: the rows the pointer leads to. */
  for (int32_t request = 1004; request <= 1005; ++request) {
    /* Starts as null, so a request that stores nothing contributes its number and no rows. */
    const OupmTextFieldRule* table = NULL;
    oupm(request, model, 0, &table);
    MixWord(&answers, (uint64_t)request);
    for (int row = 0; table != NULL && row < 512; ++row) {
      Mix(&answers, &table[row], sizeof table[row]);
      /* The end row has been mixed by now, so its contents count too. The bound of 512 stops the
         walk if no row has key 0. */
      if (table[row].key == 0) break;
    }
  }
  Step("rules", model);
  /* 1006 at every capacity around the list's size, and far above it. */
  for (uint32_t capacity = 0; capacity <= 40; ++capacity) {
    const intptr_t end = Call(1006, model, (intptr_t)&capacity, out, 64);
    /* Turns the returned end pointer into an offset from out, since the buffer's address may
       change from run to run: out + 27 is mixed as 27, and null as 0. */
    MixWord(&answers, end == 0 ? 0 : (uint64_t)(end - (intptr_t)out));
  }
  /* The last two claim far more room than out has, so this relies on the module writing no more
     than its list needs. Call fills and mixes only the first 64 bytes. */
  const uint32_t large[] = {3072, 0x7FFFFFFF, 0xFFFFFFFF};
  for (size_t i = 0; i < 3; ++i) {
    const intptr_t end = Call(1006, model, (intptr_t)&large[i], out, 64);
    MixWord(&answers, end == 0 ? 0 : (uint64_t)(end - (intptr_t)out));
  }
  Step("1006", model);
  for (size_t i = 0; i < sizeof kPictureLists / sizeof *kPictureLists; ++i)
    MixWord(&answers, (uint64_t)Call(1007, model, (intptr_t)kPictureLists[i], out, 8));
  Step("1007", model);
  /* 1003 against the stand-in option library, and with a record of the wrong size. */
  for (uint32_t size = 31; size <= 32; ++size) {
    OupmAutoConfigRequest request = {size, 0, library, NULL, 0};
    OupmOptionPair pairs[OUPM_MAX_OPTION_PAIRS];
    unsigned char record[sizeof(OupmAutoConfigResult) + 16];
    memset(record, 0xA5, sizeof record);
    memset(pairs, 0, sizeof pairs);
    OupmAutoConfigResult* result = (OupmAutoConfigResult*)record;
    /* Set after the fill, because the module needs a real place for the pairs. The concurrency
       tests show that one load accepts a single library path; every sweep passes the same one, so
       later models are not refused for it. */
    result->pairs = pairs;
    result->printerHandle = NULL;
    oupm(OUPM_REQ_AUTO_CONFIGURE, model, (intptr_t)&request, result);
    MixWord(&answers, size);
    MixWord(&answers, (uint64_t)(uint32_t)result->pairCount);
    if (verbose) {
      Write("1003 pairs ");
      WriteNumber((unsigned)result->pairCount);
      Write(":");
    }
    /* A refused request may leave pairCount at its fill value, so the second bound is what keeps
       the loop inside pairs. */
    for (int i = 0; i < result->pairCount && i < OUPM_MAX_OPTION_PAIRS; ++i) {
      MixText(&answers, pairs[i].keyword);
      MixText(&answers, pairs[i].option);
      if (verbose) {
        Write(" ");
        Write(pairs[i].keyword);
        Write("=");
        Write(pairs[i].option);
      }
    }
    if (verbose) {
      Write(" address ");
      Write(result->networkAddress);
      Write(" community ");
      Write(result->communityName);
      Write(" snmp ");
      WriteNumber((unsigned)result->snmpVersion);
      Write("\r\n");
    }
    /* The full field is mixed, so bytes left behind the text's end count as well. */
    Mix(&answers, result->networkAddress, sizeof result->networkAddress);
    Mix(&answers, result->communityName, sizeof result->communityName);
    MixWord(&answers, (uint64_t)(uint32_t)result->snmpVersion);
  }
  Step("1003", model);
}

/* Innermost of three nested enumerations: types, then names, then languages. The digest depends on
   the order in which the loader reports them. A resource that cannot be found or loaded is still
   counted, without its data. */
static BOOL CALLBACK OneLanguage(HMODULE m, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR unused) {
  (void)unused;
  HRSRC found = FindResourceExW(m, type, name, language);
  HGLOBAL loaded = found != NULL ? LoadResource(m, found) : NULL;
  const DWORD size = found != NULL ? SizeofResource(m, found) : 0;
  const void* data = loaded != NULL ? LockResource(loaded) : NULL;
  /* A numeric type or name fits in 16 bits, so 0xFFFF0000 cannot be mistaken for one; it announces
     that the characters of a text follow. Mixing the pointer of a text would bring an address into
     the digest. */
  MixWord(&resourceDigest, IS_INTRESOURCE(type) ? (uintptr_t)type : 0xFFFF0000u);
  if (!IS_INTRESOURCE(type)) Mix(&resourceDigest, type, lstrlenW(type) * sizeof(WCHAR));
  MixWord(&resourceDigest, IS_INTRESOURCE(name) ? (uintptr_t)name : 0xFFFF0000u);
  if (!IS_INTRESOURCE(name)) Mix(&resourceDigest, name, lstrlenW(name) * sizeof(WCHAR));
  MixWord(&resourceDigest, language);
  MixWord(&resourceDigest, size);
  if (data != NULL) Mix(&resourceDigest, data, size);
  ++resourceCount;
  return TRUE;
}
/* The result is forced to TRUE here and in OneType, so a failed inner enumeration does not end the
   outer one. */
static BOOL CALLBACK OneName(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR unused) {
  return EnumResourceLanguagesW(m, type, name, OneLanguage, unused) || TRUE;
}
static BOOL CALLBACK OneType(HMODULE m, LPWSTR type, LONG_PTR unused) {
  return EnumResourceNamesW(m, type, OneName, unused) || TRUE;
}

int main(void) {
  int argc;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  verbose = argc == 4 && lstrcmpW(argv[3], L"-v") == 0;
  if (argv == NULL || (argc != 3 && !verbose)) {
    Write("usage: answer_digest MODULE OPTION_LIBRARY [-v]\r\n");
    return 2;
  }
  module = LoadLibraryExW(argv[1], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == NULL) {
    Write("answer_digest: the module does not load, error ");
    WriteNumber(GetLastError());
    Write("\r\n");
    return 1;
  }
  oupm = OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME));
  /* The export must be reachable by name and by ordinal, and both must lead to the same function.
     The second argument carries the ordinal in place of a name pointer. */
  if (oupm == NULL || OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, (LPCSTR)1)) != oupm) {
    Write("answer_digest: no OupmFunction by name and ordinal 1\r\n");
    return 1;
  }
  char library[MAX_PATH * 3];
  /* The request takes a narrow path, so the wide argument is converted to the ANSI code page. A
     result of 0 means that it failed or did not fit. */
  if (WideCharToMultiByte(CP_ACP, 0, argv[2], -1, library, sizeof library, NULL, NULL) == 0) return 1;
  /* After the two catalogue models come ids that no row holds: zero, which the end row carries,
     the direct neighbours 8740 and 8743, and a value wider than the 16-bit ModelId. */
  static const uint32_t kModels[] = {OUPM_MODEL_VELTRA_7720N, OUPM_MODEL_VELTRA_7720DN, 0, 1, 8740, 8743, 0xFFFFFFFF};
  for (size_t i = 0; i < sizeof kModels / sizeof *kModels; ++i) Sweep(kModels[i], library);

  EnumResourceTypesW(module, OneType, 0);
  WCHAR language[16];
  const int n = LoadStringW(module, OUPM_LANGUAGE_STRING_ID, language, 16);
  /* LoadStringW returns a character count without the terminator, and 0 for a missing string,
     which then adds nothing. */
  Mix(&resourceDigest, language, (size_t)(n > 0 ? n : 0) * sizeof(WCHAR));
  for (UINT id = 0; id < 65535; ++id) { /* every string, through LoadString as a host reads them */
    WCHAR text[512];
    const int length = LoadStringW(module, id, text, 512);
    if (length > 0) {
      /* The id goes in before the text, so the same string under another id changes the digest.
         Texts beyond 511 characters are cut by the buffer. */
      MixWord(&resourceDigest, id);
      Mix(&resourceDigest, text, (size_t)length * sizeof(WCHAR));
    }
  }
  Write("answers ");
  WriteHex(answers);
  Write("\r\nresources ");
  WriteHex(resourceDigest);
  Write(" (");
  WriteNumber(resourceCount);
  Write(" resources)\r\n");
  /* Comes last because the resource calls need the module mapped. Both digests are already
     written, so a failure here shows in the exit code and an extra line. */
  if (!FreeLibrary(module)) {
    Write("answer_digest: FreeLibrary failed\r\n");
    return 1;
  }
  return 0;
}
