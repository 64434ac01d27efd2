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

namespace host {
namespace {

// Auto-configuration reports the tray module under this keyword; the picture
// is decided by the picture keyword, which the host sets from it.
constexpr char kTrayOption[] = "QDPaperTrayConfiguration";

constexpr std::int32_t kRequestsToAsk[] = {0,   1,   2,   3,   4,    7,    102,  103,  105,  108,  109,  400,
                                           450, 600, 601, 605, 1001, 1002, 1003, 1004, 1005, 1006, 1007};

int Session(const CommandContext& context) {
  std::string productName = "Veltra 7720DN", library, description;
  std::wstring png;
  for (std::size_t i = 0; i < context.args.size(); ++i) {
    const std::wstring& a = context.args[i];
    if (i + 1 >= context.args.size()) return UsageError("session: " + Narrow(a) + " needs a value");
    if (a == L"--library") library = Ansi(context.args[++i]);
    else if (a == L"--description") description = Ansi(context.args[++i]);
    else if (a == L"--product") productName = Ansi(context.args[++i]);
    else if (a == L"--png") png = context.args[++i];
    else return UsageError("session: unknown argument '" + Narrow(a) + "'");
  }
  if (library.empty()) return UsageError("session: --library PATH is required");
  const LoadedModule& m = context.module;

  std::printf("1. Loaded %s and found OupmFunction.\n", Narrow(m.path()).c_str());

  std::uint16_t model = 0;
  m.Call(1, 0, reinterpret_cast<std::intptr_t>(productName.c_str()), &model);
  std::printf("2. Request 1 (model by name) for \"%s\": model %u.\n", productName.c_str(), model);
  if (model == 0) {
    std::fprintf(stderr, "dezariz-host: the module serves no model named \"%s\"\n", productName.c_str());
    return 1;
  }

  std::string supported, notAnnounced;
  for (std::int32_t code : kRequestsToAsk) {
    std::uint32_t answer = 0;
    m.Call(0, model, static_cast<std::uint32_t>(code), &answer);
    (answer ? supported : notAnnounced) += " " + std::to_string(code);
  }
  std::printf("3. Request 0 (is it supported) for each request the host knows:\n"
              "   supported:%s\n   not announced:%s\n",
              supported.c_str(), notAnnounced.c_str());

  void* hostContext = description.empty() ? nullptr : const_cast<char*>(description.c_str());
  const AutoConfigOutcome config = AutoConfigure(m, model, library, hostContext, nullptr);
  std::printf("4. Request 1002 names the option library \"%s\" (object identifier %s);\n"
              "   request 1003 with %s%s%s found %d options:\n",
              config.info.libraryFileName ? config.info.libraryFileName : "", config.info.objectId ? config.info.objectId : "",
              config.libraryPath.c_str(), description.empty() ? "" : " and the printer description ",
              description.c_str(), config.PairCount());
  for (int i = 0; i < config.PairCount(); ++i)
    std::printf("     %-26s %s\n", config.pairs[i].keyword, config.pairs[i].option);
  std::printf("   network address %s, community \"%s\", SNMP version %d.\n",
              config.result.networkAddress[0] ? config.result.networkAddress : "(none)", config.result.communityName,
              static_cast<int>(config.result.snmpVersion));

  const char* tray = config.OptionOf(kTrayOption);
  const std::vector<std::string> keywords = PictureKeywords(m, model);
  const std::string pictureKeyword = keywords.empty() ? "" : keywords.front();
  const PictureChoice choice =
      ChoosePicture(m, model, {pictureKeyword, tray != nullptr ? tray : "None"});
  std::printf("5. Request 1006: the picture is decided by %s.\n"
              "   The host sets it from %s = %s; request 1007 answers bitmap %u (%s).\n",
              pictureKeyword.c_str(), kTrayOption, tray != nullptr ? tray : "(not reported)", choice.bitmap,
              choice.bitmap == 11003 ? "printer with the tray module"
              : choice.bitmap == 11002 ? "printer without the tray module" : "no picture");
  if (!png.empty() && choice.bitmap != 0) {
    RgbImage image;
    if (!LoadBitmapImage(m.handle(), static_cast<std::uint16_t>(choice.bitmap), &image) || !WritePng(png, image)) {
      std::fprintf(stderr, "dezariz-host: bitmap %u cannot be saved as %s\n", choice.bitmap, Narrow(png).c_str());
      return 1;
    }
    std::printf("   The host loads bitmap %u from the module: saved as %s.\n", choice.bitmap, Narrow(png).c_str());
  }
  return 0;
}

constexpr HostCommand kSessionCommand = {
    "session", "--library PATH [--description FILE] [--product NAME] [--png FILE]",
    "a whole host session, step by step: model, requests, auto-configuration, picture", Session};
DEZARIZ_HOST_COMMAND(kSessionCommand);

}  // namespace
}  // namespace host
