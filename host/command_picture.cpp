// picture: which bitmap the module picks for given settings (requests 1006
// and 1007), and that bitmap itself on request.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/answer.h"
#include "host/command.h"
#include "host/host_requests.h"
#include "host/image_gallery.h"
#include "host/multi_sz.h"

namespace host {
namespace {

int Picture(const CommandContext& context) {
  std::vector<std::string> settings;
  std::wstring png;
  std::uint32_t model = 8742;
  for (std::size_t i = 0; i < context.args.size(); ++i) {
    const std::wstring& a = context.args[i];
    if (a == L"--png" || a == L"--model") {
      if (i + 1 >= context.args.size()) return UsageError("picture: " + Narrow(a) + " needs a value");
      if (a == L"--png") {
        png = context.args[++i];
      } else {
        wchar_t* end = nullptr;
        model = std::wcstoul(context.args[++i].c_str(), &end, 10);
        if (*end != L'\0') return UsageError("picture: --model needs a number");
      }
      continue;
    }
    std::vector<char> ignored;
    std::string error;
    if (!SettingsToMultiSz(Ansi(a), &ignored, &error)) return UsageError("picture: " + error);
    const std::string word = Ansi(a);
    settings.push_back(word.substr(0, word.find('=')));
    settings.push_back(word.substr(word.find('=') + 1));
  }

  const PictureChoice choice = ChoosePicture(context.module, model, settings);
  std::string keywords = "[";
  for (const std::string& k : choice.keywords) keywords += (keywords.size() > 1 ? ", " : "") + JsonQuote(k);
  Answer a;
  a.Raw("picture keywords (1006)", keywords + "]");
  a.Raw("settings", MultiSzJson(WordsToMultiSz(settings).data()));
  a.Number("bitmap (1007)", choice.bitmap);
  if (!png.empty()) {
    RgbImage image;
    if (choice.bitmap == 0) {
      std::fprintf(stderr, "dezariz-host: no picture matches these settings, so none is saved\n");
      return 1;
    }
    if (!LoadBitmapImage(context.module.handle(), static_cast<std::uint16_t>(choice.bitmap), &image) ||
        !WritePng(png, image)) {
      std::fprintf(stderr, "dezariz-host: bitmap %u cannot be saved as %s\n", choice.bitmap, Narrow(png).c_str());
      return 1;
    }
    a.Text("saved as", Narrow(png).c_str());
  }
  PrintAnswer(a, context.json);
  return 0;
}

constexpr HostCommand kPictureCommand = {
    "picture", "KEYWORD=OPTION ... [--model ID] [--png FILE]",
    "the bitmap the module picks for these settings (1006, 1007), saved as PNG on request", Picture};
DEZARIZ_HOST_COMMAND(kPictureCommand);

}  // namespace
}  // namespace host
