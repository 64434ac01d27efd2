// imagegen DIR: draws every bitmap, icon and cursor of the module and writes
// them into DIR under the names the resource script uses. The output depends
// on nothing but this program, so two runs give the same bytes.
#include <cstdio>
#include <string>

#include "tools/imagegen/catalogue.h"
#include "tools/imagegen/encode.h"

namespace {

using namespace imagegen;

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "imagegen: cannot create %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes RenderBitmap(const BitmapEntry& e) {
  const bool clear = e.backdrop == Backdrop::kTransparent;
  const int scale = e.colours == Colours::kGrey ? 1 : e.colours == Colours::kTrue ? 3 : 4;
  Canvas canvas(e.width, e.height, scale, clear, Rgb{255, 255, 255});
  e.draw(canvas, e.variant);
  std::vector<Rgb> pixels;
  std::vector<bool> opaque;
  canvas.Resolve(&pixels, &opaque);
  if (e.colours == Colours::kTrue) return Bitmap24File(e.width, e.height, pixels, e.trailer);
  const Palette& palette = e.colours == Colours::kGrey ? GreyPalette() : StandardPalette();
  return Bitmap8File(e.width, e.height, pixels, opaque, palette, e.trailer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagegen OUTPUT-DIRECTORY\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::string manifest;
  auto emit = [&](const std::string& name, const Bytes& bytes) {
    manifest += name + " " + std::to_string(bytes.size()) + "\n";
    return Write(dir + name, bytes);
  };
  for (const BitmapEntry& e : Bitmaps())
    if (!emit("bitmap_" + std::to_string(e.id) + ".bmp", RenderBitmap(e))) return 1;
  for (const IconEntry& e : Icons()) {
    // Icons are drawn pixel for pixel: sixteen colours leave no room for smoothing.
    Canvas canvas(e.width, e.height, 1, true);
    e.draw(canvas, 0);
    std::vector<Rgb> pixels;
    std::vector<bool> opaque;
    canvas.Resolve(&pixels, &opaque);
    const Bytes image = e.cursor ? CursorImage(e.width, e.height, pixels, opaque, e.hotX, e.hotY)
                                 : IconImage(e.width, e.height, pixels, opaque);
    const auto size = static_cast<std::uint32_t>(image.size());
    const std::string kind = e.cursor ? "cursor" : "icon";
    if (!emit(kind + "_" + std::to_string(e.image) + ".bin", image)) return 1;
    if (!emit(kind + "_group_" + std::to_string(e.group) + ".bin",
              e.cursor ? CursorGroup(e.width, e.height, size, e.image) : IconGroup(e.width, e.height, size, e.image)))
      return 1;
  }
  // Written last: the build waits for this file.
  return emit("imagegen.manifest", Bytes(manifest.begin(), manifest.end())) ? 0 : 1;
}
