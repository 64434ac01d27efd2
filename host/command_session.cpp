// session: one host session from start to end, told step by step: find the
// model by name, ask what it supports, auto-configure, choose the picture.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/host_requests.h"
#include "host/image_gallery.h"
#include "host/json.h"
#include "host/known_requests.h"
#include "host/text.h"
#include "resources/image_ids.h"

namespace host {
namespace {

// Auto-configuration reports the tray module under this keyword; the picture
// is decided by the picture keyword, which the host sets from it.
constexpr char kTrayOption[] = "QDPaperTrayConfiguration";

// Holds each argument twice: the wide text as typed, used for messages and file access, and the
// converted text handed to the module. RunSession passes on a raw pointer into description, so
// this object has to outlive the steps that use it.
struct SessionArguments {
  std::wstring libraryText, descriptionText, productText = L"Veltra 7720DN", png;
  // Tells an omitted --description from one given as an empty string.
  bool descriptionGiven = false;
  std::string library, description, productName;  // in the module's code page
};

// The session's data, which --json prints and the text steps are told from.
struct Session {
  // Held by reference, so the loaded module must outlive the session.
  const LoadedModule& module;
  bool text;
  Json out = Json::object();
};

// Turns a JSON null into the no-answer text, so the printed steps and the JSON object draw on the
// same stored values.
std::string Shown(const Json& value) { return value.is_null() ? kNoAnswer : InlineJson(value); }

// Parses the options, insists on --library, then converts the three texts meant for the module.
// Options that were left out keep their initial values, which is how the default product name
// survives.
bool ParseSession(const CommandContext& context, SessionArguments* a, std::string* error) {
  bool libraryGiven = false;
  if (!ParseArguments("session", context.args,
                      {{L"--library", &a->libraryText, &libraryGiven},
                       {L"--description", &a->descriptionText, &a->descriptionGiven},
                       {L"--product", &a->productText},
                       {L"--png", &a->png}},
                      0, nullptr, error))
    return false;
  if (!libraryGiven) return *error = "session: --library PATH is required", false;
  // The chain stops at the first conversion that fails, so later arguments are left unconverted.
  return ArgumentToModule("session", "--library", a->libraryText, &a->library, error) &&
         ArgumentToModule("session", "--description", a->descriptionText, &a->description, error) &&
         ArgumentToModule("session", "--product", a->productText, &a->productName, error);
}

// Starts from 0 and lets the request overwrite it, so 0 stands for a name the module does not
// know. RunSession ends the session on that value.
std::uint16_t FindModel(Session& s, const SessionArguments& a) {
  std::uint16_t model = 0;
  s.module.Call(OUPM_REQ_MODEL_BY_NAME, 0, a.productName.c_str(), &model);
  if (s.text) std::printf("2. Request 1 (model by name) for \"%s\": model %u.\n", Utf8(a.productText).c_str(), model);
  s.out["model_id"] = model;
  return model;
}

void AskSupported(Session& s, std::uint16_t model) {
  std::string supported, notAnnounced;
  Json supportedList = Json::array(), notAnnouncedList = Json::array();
  for (const KnownRequest& r : KnownRequests()) {
    // Reset for each request, so one that leaves the answer unwritten counts as not announced
    // rather than inheriting the previous result.
    std::uint32_t answer = 0;
    s.module.Call(OUPM_REQ_IS_SUPPORTED, model, static_cast<std::intptr_t>(r.code), &answer);
    (answer ? supported : notAnnounced) += " " + std::to_string(r.code);
    (answer ? supportedList : notAnnouncedList).push_back(r.code);
  }
  s.out["supported"] = supportedList;
  s.out["not_announced"] = notAnnouncedList;
  if (s.text)
    std::printf(
        "3. Request 0 (is it supported) for each request the host knows:\n"
        "   supported:%s\n   not announced:%s\n",
        supported.c_str(), notAnnounced.c_str());
}

// Runs auto-configuration once, records the result in s.out, and tells the text step from those
// recorded values. The outcome is returned because the picture step and the final exit code both
// depend on it.
AutoConfigOutcome AutoConfigureStep(Session& s, const SessionArguments& a, std::uint16_t model, void* hostContext) {
  const AutoConfigOutcome config = AutoConfigure(s.module, model, a.library, hostContext, nullptr);
  s.out["library_file_name"] = ModuleText(config.info.libraryFileName);
  s.out["object_id"] = ModuleText(config.info.objectId);
  s.out["library_path"] = FromModule(config.libraryPath.c_str());
  // Null means no description was given; an empty string would mean one was given empty.
  s.out["description"] = a.descriptionGiven ? Json(Utf8(a.descriptionText)) : Json(nullptr);
  s.out["auto_configuration"] = config.ResultJson();
  if (!s.text) return config;
  const Json& result = s.out["auto_configuration"];
  // Without a description both the connecting words and the path are empty, so the sentence runs
  // straight from the library path to "found".
  std::printf(
      "4. Request 1002 names the option library %s (object identifier %s);\n"
      "   request 1003 with %s%s%s found %d options:\n",
      Shown(s.out["library_file_name"]).c_str(), Shown(s.out["object_id"]).c_str(),
      FromModule(config.libraryPath.c_str()).c_str(), a.descriptionGiven ? " and the printer description " : "",
      Utf8(a.descriptionText).c_str(), config.PairCount());
  for (const Json& pair : result["pairs"])
    std::printf("     %-26s %s\n", pair["keyword"].get<std::string>().c_str(),
                pair["option"].get<std::string>().c_str());
  std::printf("   network address %s, community %s, SNMP version %d.\n", Shown(result["network_address"]).c_str(),
              Shown(result["community_name"]).c_str(), static_cast<int>(config.result.snmpVersion));
  return config;
}

// Wording for the text output only. Any bitmap other than the two known ones, 0 included, reads as
// "no picture".
const char* PictureShows(std::uint32_t bitmap) {
  switch (bitmap) {
    case IDB_PRINTER_TRAY_MODULE:
      return "printer with the tray module";
    case IDB_PRINTER:
      return "printer without the tray module";
    default:
      return "no picture";
  }
}

// Links auto-configuration to the picture: the option found for the tray keyword is passed on as
// the value of the module's own picture keyword. Only the first picture keyword is used.
std::uint32_t ChoosePictureStep(Session& s, std::uint16_t model, const AutoConfigOutcome& config) {
  const char* tray = config.OptionOf(kTrayOption);
  const std::vector<std::string> keywords = PictureKeywords(s.module, model);
  const std::string pictureKeyword = keywords.empty() ? "" : keywords.front();
  // A missing tray option is sent as "None", so the module is still asked for a picture. The
  // recorded tray_option is taken from the original pointer, not from this substitute.
  const PictureChoice choice = ChoosePicture(s.module, model, {pictureKeyword, tray != nullptr ? tray : "None"});
  s.out["picture_keyword"] = keywords.empty() ? Json(nullptr) : ModuleText(pictureKeyword.c_str());
  s.out["tray_option"] = ModuleText(tray);
  // Bitmap 0 means no picture was chosen and becomes null in the JSON, while the function still
  // returns 0 for the caller to test.
  s.out["bitmap"] = choice.bitmap != 0 ? Json(choice.bitmap) : Json(nullptr);
  // Null until SavePicture succeeds, so the key is present even when nothing is saved.
  s.out["saved_as"] = nullptr;
  if (s.text)
    std::printf(
        "5. Request 1006: the picture is decided by %s.\n"
        "   The host sets it from %s = %s; request 1007 answers bitmap %u (%s).\n",
        Shown(s.out["picture_keyword"]).c_str(), kTrayOption, Shown(s.out["tray_option"]).c_str(), choice.bitmap,
        PictureShows(choice.bitmap));
  return choice.bitmap;
}

// Loads the bitmap from the module and writes it as a PNG. The saved path is recorded only after
// the write succeeds, and either failure leaves a complete message in error.
bool SavePicture(Session& s, std::uint32_t bitmap, const std::wstring& png, std::string* error) {
  RgbImage image;
  // Resource identifiers are 16-bit, hence the narrowing from the module's 32-bit answer.
  if (!LoadBitmapImage(s.module.handle(), static_cast<std::uint16_t>(bitmap), &image))
    return *error = "session: bitmap " + std::to_string(bitmap) + " cannot be loaded: " + WindowsError(GetLastError()),
           false;
  if (!WritePng(png, image))
    return *error = "session: cannot write " + Utf8(png) + ": " + WindowsError(GetLastError()), false;
  s.out["saved_as"] = Utf8(png);
  if (s.text) std::printf("   The host loads bitmap %u from the module: saved as %s.\n", bitmap, Utf8(png).c_str());
  return true;
}

// Runs the steps in a fixed order, since each needs the one before: the model number feeds every
// later request, and the configuration decides the picture. Bad arguments and a missing
// description file are caught before any step is printed.
int RunSession(const CommandContext& context) {
  SessionArguments a;
  std::string error;
  if (!ParseSession(context, &a, &error)) return BadInput(error);
  if (a.descriptionGiven && GetFileAttributesW(a.descriptionText.c_str()) == INVALID_FILE_ATTRIBUTES)
    return FailedWith("session: printer description " + Utf8(a.descriptionText) + " not found", GetLastError());
  Session s{context.module, !context.json};
  s.out["module"] = Utf8(s.module.path());
  s.out["product_name"] = Utf8(a.productText);
  if (s.text) std::printf("1. Loaded %s and found " OUPM_EXPORT_NAME ".\n", Utf8(s.module.path()).c_str());

  const std::uint16_t model = FindModel(s, a);
  // Returns before PrintJson, so with --json an unknown product gives only the failure and no
  // object.
  if (model == 0) return Failed("session: the module serves no model named \"" + Utf8(a.productText) + "\"");
  AskSupported(s, model);
  // The context is a plain void pointer, so the const has to be cast away. It points into
  // a.description, which must not change while the session runs. Null stands for no description.
  void* hostContext = a.descriptionGiven ? const_cast<char*>(a.description.c_str()) : nullptr;
  const AutoConfigOutcome config = AutoConfigureStep(s, a, model, hostContext);
  const std::uint32_t bitmap = ChoosePictureStep(s, model, config);
  // No --png, or no picture to save, is not an error: the step is skipped and saved_as stays null.
  if (!a.png.empty() && bitmap != 0 && !SavePicture(s, bitmap, a.png, &error)) return Failed(error);
  if (!s.text) PrintJson(s.out);
  // Flushed before any failure is reported, so that the session's output comes ahead of the reason
  // on stderr.
  std::fflush(stdout);
  // Like autoconfig: what was found is printed, then the reason nothing was.
  const std::string why = NoOptionsReason(config, model, "", hostContext);
  return why.empty() ? kExitOk : Failed("session found no options: " + why);
}

// The default product named in the help text repeats the initial value of productText in
// SessionArguments, so the two must be changed together. The synopsis likewise mirrors the options
// ParseSession accepts.
constexpr HostCommand kSessionCommand = {
    "session",
    "--library PATH [--description FILE] [--product NAME] [--png FILE]",
    "a whole host session, step by step: model, requests, auto-configuration, picture",
    "  --library PATH      the option query library for request 1003 (required)\n"
    "  --description FILE  the printer description the stand-in library answers from\n"
    "  --product NAME      the product name asked through request 1 (default \"Veltra 7720DN\")\n"
    "  --png FILE          save the chosen printer picture as a PNG file\n"
    "  Exit 1, with the reason on stderr after the whole session, when no options were found.\n",
    "session --library build/win64/bin/qdpscssx.dll --description "
    "tools/option_library_standin/samples/with-tray-module.txt",
    RunSession};
DEZARIZ_HOST_COMMAND(kSessionCommand);

}  // namespace
}  // namespace host
