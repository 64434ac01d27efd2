// The string table as the host reads it: every listed identifier through
// LoadStringW, every block in Italian, and nothing stored anywhere else. The
// expected texts are written out here on their own rather than taken from the
// script, so a slip in either shows up as a difference.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/dll_under_test.h"

namespace dezariz::test {
namespace {

// Checks the module's string table in two ways, through LoadStringW and by decoding the stored
// blocks directly, against two tables of expectations. Texts with fixed wording are compared in
// full from rows of this type; messages with free wording are compared by their directives, line
// feeds and fragments. StoredString fetches the text to examine, and ListedIds joins the
// identifiers of both tables, so an identifier must stand in exactly one of them. The last test
// requires that the blocks hold those identifiers and no others, which means that a string added
// to the module needs a row here too.
struct QuotedString {
  UINT id;
  const wchar_t* text;
};

// Texts that are fixed word for word (blanks, backslashes and line feeds included).
const QuotedString kQuoted[] = {
    {1, L"Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\"},
    {2, L"qdpscsse"},
    {5, L"qdpscssm.dll"},
    {6, L"qdpscssd.dll"},
    {7, L"qdpscssn.dll"},
    {8, L"qdpscsso.dll"},
    {11, L"Centro assistenza &Tarvel"},
    {12, L"qdzssbde.dat"},
    {13, L"qdzbdsts.exe"},

    {20000, L"Disponibile"},
    {20001, L"Non disponibile"},
    {20002, L"Sì"},
    {20003, L"No"},
    {20004, L"Attivato"},
    {20005, L"Disattivato"},

    {20100, L"Amministratore"},
    {20101, L"Utente"},
    {20102, L"Usa nome di accesso"},
    {20103, L"Immetti nome proprietario"},
    {20104, L"None"},
    {20105, L"User Login Name and IP Address"},
    {20106, L"Enter Owner Name and IP Address"},
    {20109, L"Conferma Stampa ad alta velocità"},
    {20111, L"L'utente non può essere specificato in modalità account.\n"},
    {20112, L"L'utente non può essere specificato in modalità account.\n"},
    {20114, L"Il nome di accesso potrebbe non essere recuperato correttamente.\n"},
    {20115, L"Document Monitor may not operate correctly.\n"},
    {20116, L"\nContinuare?\n"},
    {20117, L"E-mail Job Confirmation and E-mail Address will not be available for each user.\n"},
    {20118, L"Fax cannot be specified at Print Job.\n"},
    {20119, L"User ID/Account ID"},
    {20120, L"Billing ID Only"},
    {20121, L"All"},
    {20122, L"High Speed Printing"},

    {20200, L"Usa nome di accesso"},
    {20201, L"Immetti nome proprietario"},
    {20202, L"Password"},
    {20203, L"Passcode"},

    {20300, L"Carta/Opzioni di uscita"},
    {20301, L"Orientamento immagine"},
    {20302, L"Verticale"},
    {20303, L"Orizzontale"},
    {20304, L"Quantità"},
    {20306, L"Fascicolata"},
    {20307, L"Dimensioni pagina personalizzate"},

    {20400, L"Opzioni immagine"},
    {20401, L"Gestione colori immagine"},
    {20402, L"Metodo ICM"},
    {20403, L"ICM disattivato"},
    {20404, L"ICM gestito dal sistema host"},
    {20405, L"ICM gestito dalla stampante"},
    {20406, L"ICM gestito dalla stampante utilizzando la calibrazione stampante"},
    {20407, L"Scopo ICM"},
    {20408, L"Grafica"},
    {20409, L"Immagini"},
    {20410, L"Prova"},
    {20411, L"Corrispondenza"},
    {20412, L"Font TrueType"},
    {20413, L"Sostituisci con font stampante"},
    {20414, L"Scarica come font trasferibile"},
    {20415, L"Riduci/Ingrandisci"},
    {20416, L"%"},
    {20417, L"A colori"},
    {20418, L"A colori"},
    {20419, L"Bianco e nero"},
    {20420, L"Risoluzione"},

    {20500, L"Opzioni documento"},
    {20501, L"Opzioni PostScript"},
    {20502, L"Opzioni PostScript"},
    {20503, L"Formato di output PostScript"},
    {20504, L"Massima velocità"},
    {20505, L"Massima portabilità"},
    {20506, L"Encapsulated PostScript"},
    {20507, L"Formato archivio"},
    {20508, L"Metodo di scaricamento dei fot TrueType"},
    {20509, L"Automatica"},
    {20510, L"Profilo"},
    {20511, L"Bitmap"},
    {20512, L"TrueType originale"},
    {20513, L"Livello del linguaggio PostScript"},
    {20514, L"Stampa messaggio di errore PostScript"},
    {20515, L"Immagine speculare"},
    {20516, L"Immagine in negativo"},

    {20600, L"Copertine"},
    {20604, L"Insert Separators"},
    {20605, L"Setup"},
    {20606, L"Separator Locations"},
    {20607, L"Paper Type for Bypass Tray"},
    {20700, L"Layout"},
    {20800, L"Separatori lucidi"},
    {20801, L"Cassetto separatore"},
    {20802, L"Opzioni separatore"},
    {20900, L"Immagini"},

    {21000, L"Dettagli"},
    {21001, L"Rotazione immagine di 180°"},
    {21002, L"Nessuna"},
    {21003, L"Attivato"},
    {21004, L"Verticale"},
    {21005, L"Orizzontale"},
    {21006, L"Verticale e Orizzontale (per buste)"},
    {21008, L"Stampa inversa"},
    {21009, L"Disattivato"},
    {21010, L"Attivato"},
    {21013, L"Banner Sheet"},
    {21014, L"Printer Default"},
    {21015, L"Print Start Page"},
    {21016, L"No Banner Sheet"},
    {21017, L"Notify Job Completion by E-mail"},
    {21018, L"Notify Job Completion by E-mail"},
    {21023, L"Spooling EMF"},
    {21024, L"Use Document Monitor"},
    {21025, L"Nessuna rotazione"},
    {21026, L"Modifica trattini / linee tratteggiate dell'uscita"},
    {21027, L"Tab Margin Shift"},

    {21100, L"Informazioni su"},
    {21101, L"Informazioni su"},
    {21200, L"?"},
    {21300, L"Imposta valori predefiniti funzioni"},
    {21402, L"Selezione automatica"},
    {21405, L"Impostazioni documento dettagliate %s"},
    {21406, L"Driver della stampante Adobe PostScript"},
    {21407, L"Pulsante"},
    {21408, L"?"},
    {21409, L"Informazioni su"},
    {21410, L"Impostazioni predefinite"},
    {21411, L"Pulsante"},
    {21500, L"Enter E-mail Address"},

    {21601, L"for Microsoft(R) Windows NT(R) 4.0"},
    {21602, L"(x86)"},
    {21604, L"Modulo Printer Driver Plug-in per Adobe(R) PostScript(R)"},
    {21607, L"(x64)"},

    {21700, L"Tipo di lavoro"},
    {21701, L"Stampa normale"},
    {21702, L"Stampa protetta"},
    {21703, L"Stampa di prova"},
    {21704, L"Delayed Print"},
    {21705, L"Fax"},
    {21706, L"Formato carta"},
    {21707, L"Cassetto carta"},
    {21708, L"Tipo carta"},
    {21709, L"Stampa fronte retro"},
    {21710, L"Stapling"},
    {21711, L"Hole Punch"},
    {21712, L"Hole Punch"},
    {21713, L"Fold"},
    {21714, L"Output Destination"},
    {21715, L"Carta/Opzioni di uscita"},
    {21716, L"Modalità colore"},
    {21717, L"Paper Color"},
    {21718, L"Save to Mailbox"},

    {21800, L"Recupera nome documento"},
    {21801, L"Nome documento"},
    {21802, L"Immetti nome documento"},
    {21803, L"Recupera automaticamente"},
    {21804, L"Start Print Time"},
    {21805, L"Tipo di lavoro"},
    {21806, L"&Password"},
    {21807, L"Mailbox Number"},
    {21808, L"Passcode"},

    {21900, L"Portrait"},
    {21901, L"Landscape"},
    {21902, L"ID utente"},
    {21903, L"1 Staple (Mixed Sizes)"},
    {21904, L"2 Staples (Mixed Sizes)"},
    {21905, L"On (Mixed Sizes)"},
    {21906, L"Mixed Size"},

    {22000, L"Pagine per foglio (N su N)"},
    {22001, L"1"},
    {22002, L"2"},
    {22003, L"4"},
    {22004, L"6"},
    {22005, L"9"},
    {22006, L"16"},
    {22007, L"Disegna profili"},
    {22008, L"Booklet Creation"},
    {22009, L"Booklet Output Size"},
    {22010, L"Booklet Subsets"},
    {22011, L"Gutter"},
    {22012, L"Margins"},
    {22013, L"mm"},
    {22014, L"Booklet"},
    {22015, L"Adatta a nuovo formato carta"},
    {22016, L"Uguale a formato carta"},
    {22017, L"Auto-fit"},
    {22018, L"Units"},
    {22019, L"inch"},
    {22020, L"mm"},
    {22021, L"inch"},
    {22022, L"mm"},
    {22023, L"Margi&ns %s - %s %s:"},

    {22100, L"Image Shift"},
    {22101, L"Side 1"},
    {22102, L"Side 2"},
    {22103, L"No Shift"},
    {22104, L"Portrait Top Edge"},
    {22105, L"Landscape Left Edge"},
    {22106, L"Landscape Right Edge"},
    {22107, L"Portrait Bottom Edge"},
    {22108, L"Landscape Top Edge"},
    {22109, L"Portrait Left Edge"},
    {22110, L"Portrait Right Edge"},
    {22111, L"Landscape Bottom Edge"},
    {22112, L"Image Shift"},

    {22200, L"Prints documents with text, graphics or photos at a fast speed. "},
    {22201, L"Reproduces photographs and gradation. (Suitable for printing images in sRGB standard.) "},
    {22202, L"Suitable for web pages."},
    {22203, L"Suitable for presentation documents of vivid colors. "},
    {22204, L"Prints without RGB Color Correction. "},

    {22300, L"Lato &corto (da %S a %S%S)"},
    {22301, L"&Lato lungo (da %S a %S%S)"},
    {22302, L" pollice"},
    {22303, L" punti"},
    {22304, L" mm"},
    {22305, L"pollice"},
    {22306, L"punto"},
    {22307, L"mm"},
    {22308, L","},

    {22400, L"Nozioni di base/avanzate"},
    {22401, L"Nozioni di base"},
    {22402, L"Avanzate"},
    {22403, L"Image Adjustment..."},

    {22500, L"Regolazione immagine"},
    {22600, L"Bilanciamento colori"},
    {22601, L"Regola bilanciamento colori"},
    {22602, L"Colore destinazione"},
    {22603, L"Bassa densità"},
    {22604, L"Media densità"},
    {22605, L"Alta densità"},
    {22606, L"Nero"},
    {22607, L"Ciano"},
    {22608, L"Magenta"},
    {22609, L"Giallo"},

    {22700, L"D-FAX"},
    {22701, L"FAX Resolution"},
    {22702, L"100x100"},
    {22703, L"200x200"},
    {22704, L"400x400"},
    {22705, L"600x600"},
    {22706, L"FAX Report"},
    {22707, L"Always"},
    {22708, L"OnError"},
    {22709, L"NoReport"},
    {22710, L"SendHeader"},
    {22711, L"FAX"},

    {22800, L"Impostazioni salvate"},
    {22801, L"Nome impostazione lavoro"},
    {22802, L"<Nessuno>"},
    {22900, L"Setup"},

    {23001, L"Exit Setup"},
    {23024, L"%d"},
    {23025, L"%d%s"},
    {23035, L"%s non valido. Specificare in un intervallo compreso tra %d e %d caratteri."},

    {23100, L"Attenzione"},
    {23102, L"ID utente non valido. Specificare in un intervallo compreso tra %d e %d caratteri."},
    {23103, L"Nome documento non valido. Specificare in un intervallo compreso tra 0 e 12 caratteri."},
    {23113, L"Invalid E-mail Address. Specify within a range of 1 to 128 characters."},
    {23121, L"%s cannot be selected for Output Size due to the settings of other items."},
    {23122, L"Invalid value in %s. Specify an integer within a range of %d to %d. "},
    {23126, L"%s cannot be selected for Covers due to the settings of other items."},
    {23127, L"%s cannot be selected for Feed Covers from: due to the settings of other items. "},
    {23128, L"%s cannot be selected for Paper Type (Bypass) due to the settings of other items. "},
    {23132, L"Invalid Job User ID. Specify within a range of 1 to 32 characters."},
    {23133, L"Password non valida. Specificare in un intervallo compreso tra %d e %d caratteri."},
    {23134, L"Invalid Account ID. Specify within a range of %d to %d characters."},
    {23138, L"Invalid Billing ID. Specify within a range of %d to %d characters."},
    {23139, L"Invalid Password. Specify within a range of %d to %d characters."},
    {23140, L"Invalid User ID. Specify within a range of 1 to 24 characters."},
    {23141, L"Invalid Document Name. Specify within a range of 0 to 24 characters."},
    {23144, L"Secure Print/Proof Print is unavailable when Banner Sheet is specified. "},
    {23146, L"Proof Print is unavailable as Quantity is set to 1."},
    {23147, L"Proof Print is unavailable as Collated is not specified."},
    {23151, L"Stampa protetta/Stampa di prova non è disponibile poiché ID utente non è specificato."},
    {23160, L"Valore non valido in %s. Specificare un valore compreso in un intervallo da %d a %d."},
    {23163, L"L'impostazione lavoro [%s] esiste già. Sostituirla?"},
    {23165, L"Cancellare l'impostazione lavoro [%s]?"},
    {23166, L"Invalid value in %s. Specify within a range of [%d.0] to [%d.0] digits."},
    {23170, L"Stampa fronte retro non è disponibile."},

    {23204, L"Entries for Separator Locations have exceeded the maximum number of 20."},

    {23301, L"Le impostazioni verranno modificate come segue.\n\n"},
    {23302, L"Only Secure Print can be selected."},

    {24000, L"1040"},
    {24001, L"Impostazioni predef. di stampa"},
    {24003, L"Preferenze stampa -"},
    {24004, L"Impostazioni predefinite stampa"},
    {24100, L"Avanzate"},
};

// Messages whose wording is free: what is fixed is checked, namely the format
// directives in order (and no others), the line structure and the fragments
// that the host's other texts or the user depend on.
struct DescribedString {
  UINT id;
  // The empty default is a real expectation: a row that names no directives requires that the text
  // has none.
  const wchar_t* directives = L"";  // every %x of the text, in order
  // Each fragment must occur somewhere in the text; their order and number of occurrences are not
  // checked.
  std::vector<std::wstring> contains = {};
  // An empty start or end matches every text, so rows leave these out when nothing is fixed there.
  std::wstring startsWith = L"";
  std::wstring endsWith = L"";
  int minLineFeeds = 0;
  // Both limits are inclusive, and 1000 serves as no practical limit. Setting it to 0, as for
  // 21603, demands a single line.
  int maxLineFeeds = 1000;
  // Compared without the leading blanks or tabs, but otherwise as the complete line, so extra text
  // after the wanted part does not match.
  std::vector<std::wstring> indentedLines = {};  // lines that start with a blank
};

// The designated initializers must follow the order of the fields. A row with an identifier alone,
// such as 23116, still checks something: the text must have at least 20 characters and no
// directives.
const DescribedString kDescribed[] = {
    {.id = 10,
     .endsWith = L"/cgi-bin/printer.pl?APP=udpdfs&Page=color&Model=Veltra+7720&PgName=tech&Language=italian",
     .maxLineFeeds = 0},
    {.id = 20110, .endsWith = L"\n\n", .minLineFeeds = 2},
    {.id = 20113, .endsWith = L"\n", .minLineFeeds = 1, .maxLineFeeds = 1},
    {.id = 21603, .contains = {L"Tarvel"}, .maxLineFeeds = 0},
    {.id = 21605,
     .directives = L"%s",
     .startsWith = L"Driver della stampante PostScript versione %s\n",
     .minLineFeeds = 1},
    {.id = 21606, .directives = L"%s", .startsWith = L"PostScript Printer Driver Version %s\n", .minLineFeeds = 1},
    {.id = 23002, .contains = {L"\n\n"}, .endsWith = L"?"},
    {.id = 23003, .contains = {L"\n\n1. ", L"\n2. "}},
    {.id = 23039, .directives = L"%S%S", .minLineFeeds = 1},
    {.id = 23040, .directives = L"%S%S", .minLineFeeds = 1},
    {.id = 23101, .directives = L"%d%d"},
    {.id = 23104, .contains = {L"ICM Disabled", L"Advanced", L"Layout", L"Paper/Quality"}},
    {.id = 23105, .contains = {L"Graphics"}, .minLineFeeds = 1},
    {.id = 23112, .directives = L"%d%d", .minLineFeeds = 1},
    {.id = 23115, .minLineFeeds = 1},
    {.id = 23116},
    {.id = 23117, .endsWith = L"?", .minLineFeeds = 1},
    {.id = 23118},
    {.id = 23119, .directives = L"%s%d%d"},
    {.id = 23120, .directives = L"%s"},
    {.id = 23123},
    {.id = 23124},
    {.id = 23125, .directives = L"%s"},
    {.id = 23129, .contains = {L"\n\n1. ", L"\n2. "}},
    {.id = 23130, .minLineFeeds = 1},
    {.id = 23131, .endsWith = L"?"},
    {.id = 23135, .contains = {L"\n\n"}},
    {.id = 23136, .endsWith = L"?"},
    {.id = 23137, .endsWith = L"?"},
    {.id = 23142, .contains = {L"1", L"8"}},
    {.id = 23143, .directives = L"%s%s%s", .contains = {L"\n\n[%s] : [%s]\n%s"}},
    {.id = 23145},
    {.id = 23148},
    {.id = 23149, .minLineFeeds = 1},
    {.id = 23150},
    {.id = 23152},
    {.id = 23153},
    {.id = 23154, .directives = L"%s%s"},
    {.id = 23155, .directives = L"%s%s%s%s", .contains = {L"[%s] : [%s]"}},
    {.id = 23156, .directives = L"%s%s", .indentedLines = {L"[%s] : [%s]", L"..."}},
    {.id = 23157, .directives = L"%s%s"},
    {.id = 23158, .directives = L"%s%s%s%s", .contains = {L"[%s] : [%s]"}},
    {.id = 23159, .directives = L"%s%s", .contains = {L"\n\n"}, .indentedLines = {L"[%s] : [%s]", L"..."}},
    {.id = 23161},
    {.id = 23162},
    {.id = 23164, .contains = {L"24"}},
    {.id = 23168, .directives = L"%s%s%s%s", .contains = {L"%s : %s"}},
    {.id = 23169, .contains = {L"\"Disponibile\""}},
    {.id = 23200, .minLineFeeds = 1},
    {.id = 23201},
    {.id = 23202, .contains = {L"\n "}},
    {.id = 23203, .contains = {L"2", L"9999"}, .minLineFeeds = 1},
    {.id = 23303, .minLineFeeds = 1},
    {.id = 23304},
};

// The text LoadStringW hands out in place: exactly what is stored, with its
// length, without the truncation a copy into a buffer could hide.
std::wstring StoredString(UINT id) {
  const wchar_t* text = nullptr;
  // A buffer size of 0 tells LoadStringW to store a pointer to the resource text through its
  // buffer argument, which is why the address of the pointer is passed as if it were a buffer. The
  // text there has no terminator to rely on, so the returned length is what bounds it.
  const int length = LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  // A missing identifier and an empty slot both give 0 and so both come back as an empty string;
  // callers that need the text to exist must check for that.
  if (length <= 0 || text == nullptr) return {};
  return std::wstring(text, static_cast<size_t>(length));
}

// Every %x directive of a text, in order.
std::wstring Directives(const std::wstring& text) {
  std::wstring found;
  // Stopping one short of the end leaves room for the character after the sign, so a lone % at the
  // end of a text is not counted.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == L'%') {
      // Takes the sign and the one character after it: "[%s] : [%s]" gives %s%s. Widths and flags
      // are not parsed, so the expected strings have to be written in this two-character form.
      found += text.substr(i, 2);
      // Skips the second character, so that %% counts as one pair and its second sign does not
      // start another.
      ++i;
    }
  }
  return found;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  // Starts with one empty line, so the result is never empty, and a text that ends in a line feed
  // yields an empty last line: "a\n" gives "a" and "".
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    if (c == L'\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

std::set<UINT> ListedIds() {
  // The set removes repeats, which the first test uses to detect them, and has the same type as
  // the identifiers gathered from the blocks, so the two compare directly.
  std::set<UINT> ids;
  for (const auto& row : kQuoted) ids.insert(row.id);
  for (const auto& row : kDescribed) ids.insert(row.id);
  return ids;
}

TEST(StringTable, TablesAboveCoverEveryListedIdentifierOnce) {
  // An identifier listed twice would leave the set one smaller than the two tables together.
  EXPECT_EQ(ListedIds().size(), std::size(kQuoted) + std::size(kDescribed)) << "an identifier is listed twice";
  // Fixes the total as well, because a row lost from either table would shrink both sides of the
  // line above equally.
  EXPECT_EQ(ListedIds().size(), 339u);
}

TEST(StringTable, QuotedTextsLoadExactly) {
  for (const auto& row : kQuoted) {
    EXPECT_EQ(StoredString(row.id), row.text) << "string " << row.id;
  }
}

TEST(StringTable, CopiesIntoAHostBufferMatchTheStoredText) {
  // The host copies into its own buffers; the copy must be whole and terminated.
  for (UINT id : ListedIds()) {
    const std::wstring stored = StoredString(id);
    // Eight spare characters leave room for the terminator and keep the size above 0 even for an
    // empty text; with a size of 0 LoadStringW would hand out a pointer instead of copying. The
    // filler is not zero, so the terminator found later must have been written by the call.
    std::vector<wchar_t> buffer(stored.size() + 8, L'\x7f7f');
    const int copied = LoadStringW(ResourceModule(), id, buffer.data(), static_cast<int>(buffer.size()));
    // Fatal, because the count is used as a length and an index in the next two lines.
    ASSERT_EQ(copied, static_cast<int>(stored.size())) << "string " << id;
    EXPECT_EQ(std::wstring(buffer.data(), static_cast<size_t>(copied)), stored) << "string " << id;
    EXPECT_EQ(buffer[static_cast<size_t>(copied)], L'\0') << "string " << id;
  }
}

TEST(StringTable, SettingsKeyFitsThe260CharacterBufferOfTheLoader) {
  wchar_t key[260];
  const int length = LoadStringW(ResourceModule(), 1, key, 260);
  // LoadStringW copies at most 259 characters into 260 and returns the number copied, so a cut
  // text would return 259. The key has 54, its trailing backslash included.
  EXPECT_LT(length, 259);  // shorter than the buffer, so never cut
  EXPECT_EQ(std::wstring(key), L"Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\");
}

TEST(StringTable, DescribedMessagesKeepTheirDirectivesAndStructure) {
  for (const auto& row : kDescribed) {
    SCOPED_TRACE(testing::Message() << "string " << row.id);
    const std::wstring text = StoredString(row.id);
    // Without this a missing string would pass several of the checks below, since an empty text
    // has no directives and no line feeds. It is fatal, so the first short text ends the test and
    // later rows are not reached.
    ASSERT_GE(text.size(), 20u) << "missing or too short to be the message";
    // Compares order as well as number: a text with %d%s%d fails for 23119, which wants %s%d%d.
    EXPECT_EQ(Directives(text), row.directives) << testing::PrintToString(text);
    for (const auto& fragment : row.contains) {
      EXPECT_NE(text.find(fragment), std::wstring::npos)
          << testing::PrintToString(fragment) << " not in " << testing::PrintToString(text);
    }
    EXPECT_TRUE(text.starts_with(row.startsWith)) << testing::PrintToString(text);
    EXPECT_TRUE(text.ends_with(row.endsWith)) << testing::PrintToString(text);
    const auto lineFeeds = std::count(text.begin(), text.end(), L'\n');
    EXPECT_GE(lineFeeds, row.minLineFeeds) << testing::PrintToString(text);
    EXPECT_LE(lineFeeds, row.maxLineFeeds) << testing::PrintToString(text);
    const auto lines = Lines(text);
    for (const auto& wanted : row.indentedLines) {
      const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
        // Position of the first character that is neither blank nor tab, which is also the width
        // of the indent. A line with no such character gives npos.
        const size_t start = line.find_first_not_of(L" \t");
        // Above 0 means that the line is indented. The npos test is needed because npos is also
        // greater than 0, and it has to come before substr, which would throw on it. With three
        // leading blanks, start is 3 and the rest is compared; with none the line is rejected even
        // if its text matches.
        return start > 0 && start != std::wstring::npos && line.substr(start) == wanted;
      });
      EXPECT_TRUE(found) << "no indented line " << testing::PrintToString(wanted) << " in "
                         << testing::PrintToString(text);
    }
  }
}

TEST(StringTable, SupportAddressStartsWithASchemeAndHost) {
  const std::wstring address = StoredString(10);
  // Splits the address at the fixed path, whose wording the table above checks; the scheme and the
  // host in front of it are left free there.
  const size_t path = address.find(L"/cgi-bin/");
  ASSERT_NE(path, std::wstring::npos) << testing::PrintToString(address);
  const std::wstring origin = address.substr(0, path);  // scheme://host
  const size_t separator = origin.find(L"://");
  // Fatal, because the host is cut out from this position: npos + 3 would wrap round to 2 and take
  // a piece of the wrong text.
  ASSERT_NE(separator, std::wstring::npos) << testing::PrintToString(origin);
  EXPECT_GT(separator, 0u);
  const std::wstring host = origin.substr(separator + 3);
  EXPECT_FALSE(host.empty());
  // Lower-case letters, digits, dots and hyphens are the whole permitted set, so a port, a user
  // name before an at sign or an upper-case letter fails.
  EXPECT_EQ(host.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz0123456789.-"), std::wstring::npos)
      << testing::PrintToString(host);
}

TEST(StringTable, RepeatedTextsAreEachIdentifiersOwnCopy) {
  // Same text, separate identifiers: each must load by itself.
  const UINT pairs[][2] = {{20111, 20112}, {21711, 21712}, {23003, 23129}, {20417, 20418},
                           {21017, 21018}, {22100, 22112}, {20501, 20502}};
  for (const auto& pair : pairs) {
    const std::wstring first = StoredString(pair[0]);
    // Two missing strings would equal each other, so the first must be shown to exist. For 23003
    // and 23129, which are only described above, the comparison below is the one that ties their
    // wording together.
    EXPECT_FALSE(first.empty()) << "string " << pair[0];
    EXPECT_EQ(StoredString(pair[1]), first) << "strings " << pair[0] << " and " << pair[1];
  }
}

TEST(StringTable, UnlistedIdentifiersLoadNothing) {
  // Covers two kinds of gap. Identifiers 3 and 4 are empty slots in a block that exists because 1
  // and 2 have text; 19999 falls in block 1250, which no listed identifier uses, as 20000 opens
  // block 1251.
  const UINT unlisted[] = {0,     3,     4,     9,     14,    15,    16,    19999, 20006, 20107, 20108, 20305, 20601,
                           21007, 21011, 21401, 21600, 23000, 23004, 23167, 23205, 23300, 24002, 24005, 24101, 65535};
  for (UINT id : unlisted) {
    wchar_t buffer[8] = {};
    EXPECT_EQ(LoadStringW(ResourceModule(), id, buffer, 8), 0) << "string " << id;
    EXPECT_EQ(StoredString(id), L"") << "string " << id;
  }
}

// Each block of sixteen identifiers, read straight from the module: the
// listed identifiers and no others hold text, and every block is Italian only.
TEST(StringTable, BlocksHoldExactlyTheListedStringsUnderItalianOnly) {
  const HMODULE module = ResourceModule();
  ASSERT_NE(module, nullptr);
  std::vector<UINT> blocks;
  EnumResourceNamesW(
      module, RT_STRING,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        // String blocks are numbered, so a text name is reported, but the enumeration goes on and
        // the blocks after it are still checked.
        if (IS_INTRESOURCE(name))
          reinterpret_cast<std::vector<UINT>*>(param)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        else
          ADD_FAILURE() << "string block with a name instead of a number";
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&blocks));

  std::set<UINT> holdingText;
  for (UINT block : blocks) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(
        module, RT_STRING, MAKEINTRESOURCEW(block),
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    // A block also present in a second language would give two entries and fail here.
    EXPECT_EQ(languages, std::vector<WORD>{kItalian}) << "block " << block;

    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(block), kItalian);
    ASSERT_NE(found, nullptr) << "block " << block;
    const auto* data = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    const DWORD words = SizeofResource(module, found) / sizeof(WORD);
    DWORD at = 0;
    // A block is sixteen entries in a row, each a length word followed by that many characters
    // with no terminator; an unused slot is a single 0. There is no index, so slot 5 can be
    // reached only by stepping over slots 0 to 4.
    for (UINT slot = 0; slot < 16; ++slot) {
      // Checked before each length is read, so a block whose lengths run too far ends the test
      // instead of reading beyond the resource.
      ASSERT_LT(at, words) << "block " << block << " ends early";
      const WORD length = data[at];
      // Block numbers start at 1, so block 1 holds 0 to 15 and block 1251 starts at (1251 - 1) *
      // 16 = 20000. A zero length marks a slot without text and is left out.
      if (length != 0) holdingText.insert((block - 1) * 16 + slot);
      // One for the length word plus the text: the two characters of 20002 move the position by 3.
      at += 1u + length;
    }
    // Equality catches words left over as well as a last entry whose length runs past the end.
    EXPECT_EQ(at, words) << "block " << block << " has bytes after its sixteen entries";
  }
  // Set equality works both ways: text under an unlisted identifier and a listed identifier
  // without text both fail.
  EXPECT_EQ(holdingText, ListedIds());
}

}  // namespace
}  // namespace dezariz::test
