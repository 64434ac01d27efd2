/*
 * dezariz.dll: the model plug-in interface of the Veltra 7720N / 7720DN
 * PostScript driver's user-interface module.
 *
 * Plain C (C99 or later, C++11 or later); needs no Windows header. The module
 * exports one function, OupmFunction, by name. Every call carries a request
 * code, the host's model identifier (only its low 16 bits are used), one
 * input value and one output pointer. Answers go only through `out`; a
 * request that has no answer writes zero or an empty text, or leaves `out`
 * untouched, and nothing is ever reported as an error.
 *
 * Pointers must be valid. The module does not test `in` or `out` for null
 * or for access: where a request reads `in` as a pointer (a text, a record),
 * it must point to readable memory holding what the request describes, and
 * `out` must point to writable memory of the answer's size. A null `out` is
 * not a way to ask for nothing: requests 0, 1, 2, 3, 4, 7, 102, 103, 105,
 * 109, 400, 450, 600, 601, 605 and 1002 to 1007 fault on it, whatever the
 * model; only request 1001 (which then writes nothing), request 108 and the
 * codes the module does not answer leave it alone. A null text in `in`
 * faults where the text is read. The exceptions are stated where the
 * request is documented: request 1003's library path (refused when null or
 * unreadable) and its result's printer handle (null means no printer).
 *
 * Windows. The module is a 64-bit DLL (x86-64) for Windows Vista, Windows
 * Server 2008 and later: it uses the slim reader/writer locks that came with
 * them, and no call that a later Windows or an update added. Its Arm64 build
 * (the same export and answers, for 64-bit Windows on Arm) needs Windows 10
 * or later: it links the Universal C Runtime.
 *
 * `out` locations need no particular alignment: the module writes them byte
 * by byte where needed. Texts are NUL-terminated 8-bit strings in the
 * process's ANSI code page. Every fixed-size answer has its size below as an
 * OUPM_ANSWER_SIZE_* constant: a buffer of that many bytes always holds it.
 *
 * Lifetimes. Pointers the module hands out (the texts of request 1002, the
 * rule tables of 1004 and 1005, the keyword and option texts of the pairs of
 * 1003) point into its own read-only data: they stay valid until the module
 * is unloaded, and never after. The records and buffers the host passes stay
 * the host's; the module keeps no pointer to them once a call returns.
 *
 * The option library path is latched. The first request 1003 that names a
 * non-empty path fixes it for as long as the module stays loaded: later
 * requests with another path (other letter case included) or with no path
 * report 0 pairs and ask the library nothing, and there is no way to unlatch
 * it but to unload the module. A wrong first path is therefore not mended by
 * the right one: without a printer handle both calls give 0 pairs, and with
 * one the second is refused. An empty path latches nothing. Paths longer
 * than OUPM_MAX_LIBRARY_PATH characters are refused whole, not cut.
 */

#ifndef DEZARIZ_OUPM_H
#define DEZARIZ_OUPM_H

#include <stddef.h>
#include <stdint.h>

/* DEZARIZ_VERSION_MAJOR, _MINOR, _PATCH and _STRING: this release of the
 * project. The module's version block carries fixed values of its own. */
#include <dezariz/oupm_version.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define DEZARIZ_CALL __cdecl
#else
#define DEZARIZ_CALL
#endif

/* Threads and call-backs: any request may run on any thread at the same time
 * as any other, several requests 1003 included; the module starts no thread
 * and holds no lock while the option query library runs (its loading, its
 * DllMain, its exports, its freeing), so concurrent queries run side by side
 * and a hung one delays no other request. The first non-empty library path
 * request 1003 accepts is latched for the life of the load; afterwards only
 * the same text is accepted. The library may call OupmFunction back from
 * inside its exports, request 1003 with the same path included. Fibers may
 * switch inside request 1003 (in the library or in a call-back), and a query
 * begun on a fiber may finish on another thread: each query's answer room
 * belongs to the stack it was asked on. A host that recovers from a fault or
 * exception inside request 1003 may keep calling: the fault leaves the
 * query's answer room (4,263,936 bytes of reserved address space, 64 KiB of it
 * committed) claimed until a later request 1003 on the same stack finds the
 * faulted query's frames gone and takes it back, or until the thread ends (its
 * detach does; TerminateThread does not), and,
 * when it happened inside the library, one load of the library, and nothing
 * else. Rooms never outnumber the requests 1003 under way plus the faulted
 * ones not yet taken back; at most 64 free ones are kept between requests. */

/* The export: request code, model identifier, in, out. The return value is
 * meaningful for requests 1006 and 1007 only (see below). */
intptr_t DEZARIZ_CALL OupmFunction(int32_t request, uint32_t modelId, intptr_t in, void* out);
typedef intptr_t(DEZARIZ_CALL* OupmFunctionPtr)(int32_t request, uint32_t modelId, intptr_t in, void* out);

#define OUPM_EXPORT_NAME "OupmFunction"
#define OUPM_MODULE_NAME "dezariz.dll"

/* Language modules. dezariz.dll is the Italian module. Each translation is
 * the whole module again, with the same export and the same answers, its
 * resources stored under its own language alone: dezariz-LL.dll beside
 * dezariz.dll, LL being the translation's gettext locale name ("de", "pt_BR";
 * "sr@latin" gives dezariz-sr-latin.dll). For a user's UI language, say the
 * Windows locale name "pt-BR", a host tries dezariz-pt_BR.dll, then the
 * language alone (dezariz-pt.dll), then dezariz.dll, and loads the first it
 * finds, one module only. String OUPM_LANGUAGE_STRING_ID of the loaded module
 * is the language identifier its resources are stored under, in decimal
 * ("1040" in dezariz.dll, "3082" in dezariz-es.dll, "1031" in dezariz-de.dll):
 * the language to name when the host looks a resource up by language, and
 * how it knows that it fell back to Italian. */
#define OUPM_LANGUAGE_MODULE_PREFIX "dezariz-"
#define OUPM_LANGUAGE_STRING_ID 24000

/* Turns what GetProcAddress returns into an OupmFunctionPtr, warning-free in
 * C and C++ (-Wall -Wextra -Wpedantic, -Wcast-function-type included): the
 * cast goes through void (*)(void), which converts to and from every function
 * pointer type. */
typedef void (*OupmAnyFunctionPtr)(void);
#define OUPM_FUNCTION_FROM_PROC(proc) ((OupmFunctionPtr)(OupmAnyFunctionPtr)(proc))

/* Model identifiers. Any other identifier reads every model attribute as zero
 * or empty. */
enum { OUPM_MODEL_VELTRA_7720N = 8741, OUPM_MODEL_VELTRA_7720DN = 8742 };

/* Request codes. For each: what `in` is, and exactly what `out` receives. */
enum {
  /* in: the request code to test, in the low 32 bits of in itself.
   * out: 4 bytes, 1 if the request is supported for the model, else 0.
   * (It answers 1 for 108, which nothing answers, and 0 for 109, which is
   * answered all the same.) */
  OUPM_REQ_IS_SUPPORTED = 0,
  /* in: text, a product name. out: 2 bytes, the model identifier, 0 if none.
   * The name is compared byte for byte, letter case and blanks included:
   * "Veltra 7720DN" is 8742, "veltra 7720dn" and "Veltra 7720DN " are 0. */
  OUPM_REQ_MODEL_BY_NAME = 1,
  /* in: not read. out: the first text of string pair 1, with its NUL; at
   * most OUPM_ANSWER_SIZE_TEXT bytes (today the empty text, 1 byte). */
  OUPM_REQ_PAIR1_TEXT = 2,
  /* in: text. out: 4 bytes, 1 if it differs from the second text of pair 1. */
  OUPM_REQ_PAIR1_DIFFERS = 3,
  /* in: text, an option keyword. out: 2 bytes, the keyword's number. */
  OUPM_REQ_KEYWORD_NUMBER = 4,
  /* in: pointer to two text pointers. out: 2 bytes, the pair's number. */
  OUPM_REQ_KEYWORD_PAIR_NUMBER = 7,
  /* in: not read. out: 2 bytes each, model attribute words A, B, C and D. */
  OUPM_REQ_ATTRIBUTE_A = 102,
  OUPM_REQ_ATTRIBUTE_B = 103,
  OUPM_REQ_ATTRIBUTE_C = 105,
  OUPM_REQ_ATTRIBUTE_D = 109,
  /* in: not read. out: the text of feature 1, with its NUL; at most
   * OUPM_ANSWER_SIZE_TEXT bytes ("QDHardDisk" and its NUL for both models,
   * the empty text for an unknown one). */
  OUPM_REQ_FEATURE_TEXT = 400,
  /* in: not read. out: 4 bytes, the number of feature 1. */
  OUPM_REQ_FEATURE_NUMBER = 450,
  /* in: not read. out: the first text of string pair 2, with its NUL; at
   * most OUPM_ANSWER_SIZE_TEXT bytes (today the empty text, 1 byte). */
  OUPM_REQ_PAIR2_TEXT = 600,
  /* in: text. out: 4 bytes, 1 if it equals the second text of pair 2. */
  OUPM_REQ_PAIR2_EQUALS = 601,
  /* in: not read. out: 4 bytes, the option-source interface value. */
  OUPM_REQ_OPTION_SOURCE_INTERFACE = 605,
  /* in: not read. out: 4 bytes, the model's feature mask. */
  OUPM_REQ_FEATURE_MASK = 1001,
  /* in: not read. out: an OupmOptionLibraryInfo with size 40; its three
   * text pointers are filled, nothing else. Left untouched when size is not
   * 40 or the model is unknown. The texts are the module's (see Lifetimes). */
  OUPM_REQ_OPTION_LIBRARY_INFO = 1002,
  /* in: pointer to an OupmAutoConfigRequest with size 32. out: an
   * OupmAutoConfigResult: pair count, up to four pairs, network address,
   * community name and SNMP version; OUPM_ANSWER_SIZE_AUTO_CONFIGURE bytes
   * of it at most, and the pairs written into the host's room. The pair count
   * is 0 when the size is not 32, the model has no option source, the path
   * is refused (see the latch above) or nothing was found.
   * Concurrency: requests 1003 on several threads at once call the option
   * library on those threads at once (its loading, its exports and its
   * freeing), since the module holds no lock around it. A host that sends
   * them concurrently needs a library that allows concurrent calls; a host
   * that sends one at a time gets one library call at a time. */
  OUPM_REQ_AUTO_CONFIGURE = 1003,
  /* in: not read. out: 8 bytes, the address of the model's rule table A or B,
   * an array of OupmTextFieldRule ended by a row whose key is 0. */
  OUPM_REQ_RULE_TABLE_A = 1004,
  OUPM_REQ_RULE_TABLE_B = 1005,
  /* in: pointer to a 32-bit capacity in bytes. out: the MultiSz of the
   * keywords that decide the printer picture, OUPM_ANSWER_SIZE_PICTURE_FEATURES
   * bytes, copied whole when the capacity holds it and not at all otherwise.
   * Returns a pointer, as an intptr_t: the address in out of the list's
   * closing NUL when copied, 0 (null) when not. */
  OUPM_REQ_PICTURE_FEATURES = 1006,
  /* in: the host's MultiSz of keyword/option pairs. out: 4 bytes, the
   * bitmap resource identifier of the printer picture, or 0. Returns the same
   * identifier. */
  OUPM_REQ_PICTURE_ID = 1007
};

/* Exact sizes of the fixed-size answers, in bytes. A request not listed
 * writes nothing of a fixed size: 1003 fills the host's record and pair room,
 * and any code without a handler (108 and every negative code among them)
 * leaves out untouched. */
#define OUPM_ANSWER_SIZE_IS_SUPPORTED 4      /* request 0 */
#define OUPM_ANSWER_SIZE_MODEL_ID 2          /* request 1 */
#define OUPM_ANSWER_SIZE_TEXT 11             /* requests 2, 400, 600: the longest text and its NUL */
#define OUPM_ANSWER_SIZE_FLAG 4              /* requests 3 and 601 */
#define OUPM_ANSWER_SIZE_KEYWORD_NUMBER 2    /* requests 4 and 7 */
#define OUPM_ANSWER_SIZE_ATTRIBUTE 2         /* requests 102, 103, 105, 109 */
#define OUPM_ANSWER_SIZE_FEATURE_NUMBER 4    /* request 450 */
#define OUPM_ANSWER_SIZE_INTERFACE_VALUE 4   /* request 605 */
#define OUPM_ANSWER_SIZE_FEATURE_MASK 4      /* request 1001 */
#define OUPM_ANSWER_SIZE_LIBRARY_INFO 40     /* request 1002: the record, of which 24 bytes are written */
#define OUPM_ANSWER_SIZE_AUTO_CONFIGURE 104  /* request 1003: the part of the record the module uses */
#define OUPM_ANSWER_SIZE_RULE_TABLE 8        /* requests 1004 and 1005: a pointer */
#define OUPM_ANSWER_SIZE_PICTURE_FEATURES 26 /* request 1006: "KTPaperTrayConfiguration", two NULs */
#define OUPM_ANSWER_SIZE_PICTURE_ID 4        /* request 1007 */

/* A MultiSz: NUL-terminated strings closed by an empty string. The module's
 * lists hold at most this many bytes, the closing NUL counted. */
#define OUPM_MULTISZ_CAPACITY 3072
/* The longest option library path request 1003 accepts, NUL excluded. */
#define OUPM_MAX_LIBRARY_PATH 259

/* Request 1002, out. */
typedef struct OupmOptionLibraryInfo {
  uint32_t size; /* must be 40 (sizeof), set by the host */
  uint32_t untouched1;
  const char* libraryFileName;
  const char* objectId;
  const char* extraText;
  uint64_t untouched2;
} OupmOptionLibraryInfo;

/* Request 1003, in; read only. */
typedef struct OupmAutoConfigRequest {
  uint32_t size; /* must be 32 (sizeof) */
  uint32_t notRead1;
  const char* libraryPath; /* full path of the option query library; null or unreadable: refused */
  void* hostContext;       /* passed unchanged to every option library query */
  uint64_t notRead2;
} OupmAutoConfigRequest;

typedef struct OupmOptionPair {
  const char* keyword;
  const char* option;
} OupmOptionPair;

#define OUPM_NETWORK_ADDRESS_SIZE 42
#define OUPM_COMMUNITY_NAME_SIZE 34
#define OUPM_MAX_OPTION_PAIRS 4

/* Request 1003, out. The module uses these 104 bytes; the record may be
 * longer. */
typedef struct OupmAutoConfigResult {
  int32_t pairCount;
  uint32_t untouched;
  OupmOptionPair* pairs; /* the host's room for four pairs, never null */
  char networkAddress[OUPM_NETWORK_ADDRESS_SIZE];
  char communityName[OUPM_COMMUNITY_NAME_SIZE];
  int32_t snmpVersion;
  void* printerHandle; /* an open spooler printer handle, or null to ask the option library */
} OupmAutoConfigResult;

/* One row of the text-field rule tables (requests 1004, 1005). */
typedef struct OupmTextFieldRule {
  uint32_t key; /* control identifier (table A) or host field number (table B); 0 ends */
  uint16_t ruleWord1;
  uint16_t ruleWord2;
  uint64_t reserved1;
  uint16_t leastChars;
  uint16_t greatestChars;
  uint32_t reserved2;
} OupmTextFieldRule;

#ifdef __cplusplus
}
#define OUPM_STATIC_ASSERT(cond, msg) static_assert(cond, #msg)
#else
#define OUPM_STATIC_ASSERT(cond, msg) typedef char oupm_static_assert_##msg[(cond) ? 1 : -1]
#endif

/* The layouts are fixed (64-bit pointers, little-endian). */
OUPM_STATIC_ASSERT(sizeof(void*) == 8, pointers_are_64_bit);
OUPM_STATIC_ASSERT(sizeof(OupmOptionLibraryInfo) == 40, library_info_size);
OUPM_STATIC_ASSERT(offsetof(OupmOptionLibraryInfo, libraryFileName) == 8, library_info_file);
OUPM_STATIC_ASSERT(offsetof(OupmOptionLibraryInfo, objectId) == 16, library_info_oid);
OUPM_STATIC_ASSERT(offsetof(OupmOptionLibraryInfo, extraText) == 24, library_info_extra);
OUPM_STATIC_ASSERT(sizeof(OupmAutoConfigRequest) == 32, request_size);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigRequest, libraryPath) == 8, request_path);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigRequest, hostContext) == 16, request_context);
OUPM_STATIC_ASSERT(sizeof(OupmOptionPair) == 16, pair_size);
OUPM_STATIC_ASSERT(offsetof(OupmOptionPair, option) == 8, pair_option);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, pairCount) == 0, result_count);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, pairs) == 8, result_pairs);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, networkAddress) == 16, result_address);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, communityName) == 58, result_community);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, snmpVersion) == 92, result_version);
OUPM_STATIC_ASSERT(offsetof(OupmAutoConfigResult, printerHandle) == 96, result_handle);
OUPM_STATIC_ASSERT(sizeof(OupmAutoConfigResult) == 104, result_size);
OUPM_STATIC_ASSERT(sizeof(OupmTextFieldRule) == 24, rule_size);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, ruleWord1) == 4, rule_word1);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, ruleWord2) == 6, rule_word2);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, reserved1) == 8, rule_reserved1);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, leastChars) == 16, rule_least);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, greatestChars) == 18, rule_greatest);
OUPM_STATIC_ASSERT(offsetof(OupmTextFieldRule, reserved2) == 20, rule_reserved2);
OUPM_STATIC_ASSERT(OUPM_ANSWER_SIZE_LIBRARY_INFO == sizeof(OupmOptionLibraryInfo), answer_library_info);
OUPM_STATIC_ASSERT(OUPM_ANSWER_SIZE_AUTO_CONFIGURE == sizeof(OupmAutoConfigResult), answer_auto_configure);
OUPM_STATIC_ASSERT(OUPM_ANSWER_SIZE_RULE_TABLE == sizeof(const OupmTextFieldRule*), answer_rule_table);

#undef OUPM_STATIC_ASSERT

#endif /* DEZARIZ_OUPM_H */
