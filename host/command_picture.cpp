// picture: which bitmap the module picks for given settings (requests 1006
// and 1007), and that bitmap itself on request.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/host_requests.h"
#include "host/image_gallery.h"
#include "host/multi_sz.h"
#include "host/record.h"
#include "host/text.h"

namespace host {
namespace {

// Works out which bitmap the module picks for a list of settings and can save that bitmap as a
// PNG. Each argument is converted to the module's text, checked, and split into keyword and
// option; ChoosePicture then takes the flat list with the model and returns the keywords and the
// bitmap number. The results go into a Record that is printed last, so a failed load or save ends
// the command before any result is shown.
int Picture(const CommandContext& context) {
  std::wstring png, modelText;
  bool modelGiven = false;
  std::vector<std::wstring> words;
  std::string error;
  if (!ParseArguments("picture", context.args, {{L"--png", &png}, {L"--model", &modelText, &modelGiven}}, 64, &words,
                      &error))
    return BadInput(error);
  std::uint32_t model = OUPM_MODEL_VELTRA_7720DN;
  if (modelGiven && !ParseModelId(modelText, &model, &error)) return BadInput("picture: " + error);
  std::vector<std::string> settings;
  for (const std::wstring& w : words) {
    std::string word;
    if (!ArgumentToModule("picture", ("'" + Utf8(w) + "'").c_str(), w, &word, &error)) return BadInput(error);
    // SettingsToMultiSz serves here only as a check of the single setting; its output is dropped,
    // and the list is built from the two halves below.
    std::vector<char> ignored;
    if (word.find(',') != std::string::npos)
      return BadInput("picture: '" + Utf8(w) + "' holds more than one setting (one KEYWORD=OPTION per argument)");
    if (!SettingsToMultiSz(word, &ignored, &error)) return BadInput("picture: " + error);
    // The split is at the first '=', so A=B=C gives A and B=C, and two arguments give four entries
    // in settings.
    settings.push_back(word.substr(0, word.find('=')));
    settings.push_back(word.substr(word.find('=') + 1));
  }

  const PictureChoice choice = ChoosePicture(context.module, model, settings);
  Json keywords = Json::array();
  for (const std::string& k : choice.keywords) keywords.push_back(FromModule(k.c_str()));
  Record r;
  r.Add("model_id", "model", model);
  r.Add("picture_keywords", "picture keywords (1006)", keywords);
  r.Add("settings", "settings", MultiSzJson(WordsToMultiSz(settings).data()));
  r.Add("bitmap", "bitmap (1007)", choice.bitmap != 0 ? Json(choice.bitmap) : Json(nullptr));
  // Must stay the last field added, because a successful save fills it in through fields.back().
  r.Add("saved_as", "saved as", nullptr);
  if (!png.empty()) {
    RgbImage image;
    // Bitmap 0 stands for no match. It is an error only when a file was asked for; without --png
    // the record shows null and the command succeeds.
    if (choice.bitmap == 0) return Failed("picture: no picture matches these settings, so none is saved");
    if (!LoadBitmapImage(context.module.handle(), static_cast<std::uint16_t>(choice.bitmap), &image))
      return FailedWith("picture: bitmap " + std::to_string(choice.bitmap) + " cannot be loaded", GetLastError());
    if (!WritePng(png, image)) return FailedWith("picture: cannot write " + Utf8(png), GetLastError());
    r.fields.back().value = Utf8(png);
  }
  PrintRecord(r, context.json);
  return kExitOk;
}

constexpr HostCommand kPictureCommand = {
    "picture",
    "KEYWORD=OPTION ... [--model ID] [--png FILE]",
    "the bitmap the module picks for these settings (1006, 1007), saved as PNG on request",
    "  KEYWORD=OPTION  one setting per argument, handed to request 1007 in this order\n"
    "  --model ID      the model identifier, 0 to 65535 (default 8742)\n"
    "  --png FILE      save the chosen bitmap as a PNG file (a Windows path, such as Z:\\tmp\\p.png)\n",
    "picture KTPaperTrayConfiguration=1TrayModule --png 'Z:\\tmp\\printer.png'",
    Picture};
DEZARIZ_HOST_COMMAND(kPictureCommand);

}  // namespace
}  // namespace host
