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
#include "host/text.h"

namespace host {
namespace {

// Auto-configuration reports the tray module under this keyword; the picture
// is decided by the picture keyword, which the host sets from it.
constexpr char kTrayOption[] = "QDPaperTrayConfiguration";

constexpr std::int32_t kRequestsToAsk[] = {0,   1,   2,   3,   4,    7,    102,  103,  105,  108,  109, 400,
                                           450, 600, 601, 605, 1001, 1002, 1003, 1004, 1005, 1006, 1007};

int Session(const CommandContext& context) {
  std::wstring libraryText, descriptionText, productText = L"Veltra 7720DN", png;
  bool libraryGiven = false, descriptionGiven = false;
  std::string error;
  if (!ParseArguments("session", context.args,
                      {{L"--library", &libraryText, &libraryGiven},
                       {L"--description", &descriptionText, &descriptionGiven},
                       {L"--product", &productText},
                       {L"--png", &png}},
                      0, nullptr, &error))
    return BadInput(error);
  if (!libraryGiven) return BadInput("session: --library PATH is required");
  bool representable = true;
  const std::string library = ToModule(libraryText, &representable);
  const std::string description = ToModule(descriptionText, &representable);
  const std::string productName = ToModule(productText, &representable);
  if (!representable) return BadInput("session: an argument has characters the ANSI code page cannot hold");
  if (descriptionGiven && GetFileAttributesW(descriptionText.c_str()) == INVALID_FILE_ATTRIBUTES)
    return FailedWith("session: printer description " + Utf8(descriptionText) + " not found", GetLastError());
  const LoadedModule& m = context.module;
  const bool text = !context.json;
  Json out = Json::object();
  out["module"] = Utf8(m.path());
  out["product_name"] = Utf8(productText);

  if (text) std::printf("1. Loaded %s and found " OUPM_EXPORT_NAME ".\n", Utf8(m.path()).c_str());

  std::uint16_t model = 0;
  m.Call(OUPM_REQ_MODEL_BY_NAME, 0, productName.c_str(), &model);
  if (text) std::printf("2. Request 1 (model by name) for \"%s\": model %u.\n", Utf8(productText).c_str(), model);
  if (model == 0) return Failed("session: the module serves no model named \"" + Utf8(productText) + "\"");
  out["model_id"] = model;

  std::string supported, notAnnounced;
  Json supportedList = Json::array(), notAnnouncedList = Json::array();
  for (std::int32_t code : kRequestsToAsk) {
    std::uint32_t answer = 0;
    m.Call(OUPM_REQ_IS_SUPPORTED, model, static_cast<std::intptr_t>(code), &answer);
    (answer ? supported : notAnnounced) += " " + std::to_string(code);
    (answer ? supportedList : notAnnouncedList).push_back(code);
  }
  out["supported"] = supportedList;
  out["not_announced"] = notAnnouncedList;
  if (text)
    std::printf(
        "3. Request 0 (is it supported) for each request the host knows:\n"
        "   supported:%s\n   not announced:%s\n",
        supported.c_str(), notAnnounced.c_str());

  void* hostContext = descriptionGiven ? const_cast<char*>(description.c_str()) : nullptr;
  const AutoConfigOutcome config = AutoConfigure(m, model, library, hostContext, nullptr);
  out["library_file_name"] = TextOrNull(FromModule(config.info.libraryFileName));
  out["object_id"] = TextOrNull(FromModule(config.info.objectId));
  out["library_path"] = FromModule(config.libraryPath.c_str());
  out["description"] = descriptionGiven ? Json(Utf8(descriptionText)) : Json(nullptr);
  out["auto_configuration"] = config.ResultJson();
  const Json& result = out["auto_configuration"];
  if (text) {
    std::printf(
        "4. Request 1002 names the option library \"%s\" (object identifier %s);\n"
        "   request 1003 with %s%s%s found %d options:\n",
        FromModule(config.info.libraryFileName).c_str(), FromModule(config.info.objectId).c_str(),
        FromModule(config.libraryPath.c_str()).c_str(), descriptionGiven ? " and the printer description " : "",
        Utf8(descriptionText).c_str(), config.PairCount());
    for (const Json& pair : result["pairs"])
      std::printf("     %-26s %s\n", pair["keyword"].get<std::string>().c_str(),
                  pair["option"].get<std::string>().c_str());
    std::printf("   network address %s, community \"%s\", SNMP version %d.\n",
                result["network_address"].is_null() ? "(none)" : result["network_address"].get<std::string>().c_str(),
                result["community_name"].is_null() ? "" : result["community_name"].get<std::string>().c_str(),
                static_cast<int>(config.result.snmpVersion));
  }

  const char* tray = config.OptionOf(kTrayOption);
  const std::vector<std::string> keywords = PictureKeywords(m, model);
  const std::string pictureKeyword = keywords.empty() ? "" : keywords.front();
  const PictureChoice choice = ChoosePicture(m, model, {pictureKeyword, tray != nullptr ? tray : "None"});
  out["picture_keyword"] = TextOrNull(FromModule(pictureKeyword.c_str()));
  out["tray_option"] = tray != nullptr ? Json(FromModule(tray)) : Json(nullptr);
  out["bitmap"] = choice.bitmap != 0 ? Json(choice.bitmap) : Json(nullptr);
  out["saved_as"] = nullptr;
  if (text)
    std::printf(
        "5. Request 1006: the picture is decided by %s.\n"
        "   The host sets it from %s = %s; request 1007 answers bitmap %u (%s).\n",
        FromModule(pictureKeyword.c_str()).c_str(), kTrayOption,
        tray != nullptr ? FromModule(tray).c_str() : "(not reported)", choice.bitmap,
        choice.bitmap == 11003   ? "printer with the tray module"
        : choice.bitmap == 11002 ? "printer without the tray module"
                                 : "no picture");
  if (!png.empty() && choice.bitmap != 0) {
    RgbImage image;
    if (!LoadBitmapImage(m.handle(), static_cast<std::uint16_t>(choice.bitmap), &image))
      return FailedWith("session: bitmap " + std::to_string(choice.bitmap) + " cannot be loaded", GetLastError());
    if (!WritePng(png, image)) return FailedWith("session: cannot write " + Utf8(png), GetLastError());
    out["saved_as"] = Utf8(png);
    if (text)
      std::printf("   The host loads bitmap %u from the module: saved as %s.\n", choice.bitmap, Utf8(png).c_str());
  }
  if (!text) PrintJson(out);
  return kExitOk;
}

constexpr HostCommand kSessionCommand = {
    "session",
    "--library PATH [--description FILE] [--product NAME] [--png FILE]",
    "a whole host session, step by step: model, requests, auto-configuration, picture",
    "  --library PATH      the option query library for request 1003 (required)\n"
    "  --description FILE  the printer description the stand-in library answers from\n"
    "  --product NAME      the product name asked through request 1 (default \"Veltra 7720DN\")\n"
    "  --png FILE          save the chosen printer picture as a PNG file\n",
    "session --library build/win64/bin/qdpscssx.dll --description "
    "tools/option_library_standin/samples/with-tray-module.txt",
    Session};
DEZARIZ_HOST_COMMAND(kSessionCommand);

}  // namespace
}  // namespace host
