#include "common/diagnostic_log.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/module_state.h"
#include "platform/runtime_calls.h"

namespace dezariz {
namespace {

constexpr const char* kLevelNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};
static_assert(std::size(kLevelNames) == kLogAssert + 1);

// The temporary folder is asked for with this much room; the log path (folder,
// module file name, ".log") must fit its own buffer with its terminator.
constexpr std::uint32_t kTempPathRoom = 259;
constexpr std::size_t kLogPathUnits = 264;

bool Present(const char* text) { return text != nullptr && *text != '\0'; }

// Only a backslash separates folders here: the callers' paths are Windows paths.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

// An entry's text: each piece goes into the room that is left and is cut where it ends.
class EntryText {
 public:
  [[gnu::format(printf, 2, 3)]] void Append(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
  }
  void AppendV(const char* format, std::va_list args) {
    const std::size_t room = sizeof text - length;  // never 0: the terminator's place is kept
    const int written = std::vsnprintf(text + length, room, format, args);
    if (written < 0) {
      text[length] = '\0';  // a piece that cannot be formatted adds nothing
      return;
    }
    length += static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
  }
  const char* c_str() const { return text; }

 private:
  char text[kLogEntryChars + 1] = {};
  std::size_t length = 0;
};

// Appends `piece` whole or not at all; false when it does not fit.
bool AppendWhole(wchar_t (&path)[kLogPathUnits], std::size_t& length, const wchar_t* piece) {
  std::size_t pieceLength = 0;
  while (piece[pieceLength] != L'\0') ++pieceLength;
  if (pieceLength >= kLogPathUnits - length) return false;
  for (std::size_t i = 0; i <= pieceLength; ++i) path[length + i] = piece[i];
  length += pieceLength;
  return true;
}

void Write(const platform::UniqueFile& file, const char* data, std::size_t size) {
  std::uint32_t written = 0;
  platform::WriteFile(file.get(), data, static_cast<std::uint32_t>(size), &written);  // result ignored
}

}  // namespace

std::int32_t LogPrint(LogLevel level, const char* sourceFile, std::int32_t sourceLine, const char* tag,
                      const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::int32_t result = LogPrintV(level, sourceFile, sourceLine, tag, format, args);
  va_end(args);
  return result;
}

std::int32_t LogPrintV(LogLevel level, const char* sourceFile, std::int32_t sourceLine, const char* tag,
                       const char* format, std::va_list args) {
  if (format == nullptr) return -1;
  const LogLevel threshold = moduleState.logLevel;
  if (threshold == kLogNone || level < threshold) return 0;
  if (level > kLogAssert) return 0;  // a level without a name is never written

  EntryText text;
  text.Append("DAVU[%s]: ", kLevelNames[level]);
  if (Present(sourceFile)) text.Append("%s(%d): ", BaseName(sourceFile), static_cast<int>(sourceLine));
  if (Present(tag)) text.Append("%s: ", tag);
  text.AppendV(format, args);
  LogAppendEntry(text.c_str());
  return 0;
}

void LogAppendEntry(const char* text) {
  platform::LocalTime now{};
  platform::GetLocalTime(&now);
  char stamp[48];  // 20 characters for any real date; room for every 16-bit field
  const int stampLength = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.year, now.month,
                                        now.day, now.hour, now.minute, now.second);

  wchar_t path[kLogPathUnits];
  const std::uint32_t folderLength = platform::GetTempPathW(kTempPathRoom, path);
  if (folderLength == 0 || folderLength > kTempPathRoom) return;
  path[folderLength] = L'\0';
  std::size_t pathLength = folderLength;
  // A long folder with a long module name does not fit: the entry is dropped,
  // as one is when the folder alone does not fit.
  if (!AppendWhole(path, pathLength, moduleState.moduleFileName) || !AppendWhole(path, pathLength, L".log")) return;

  // No sharing: two entries never interleave, and one that finds the file held is lost.
  const platform::UniqueFile file(platform::CreateFileW(path, platform::kGenericWrite, /*shareMode=*/0,
                                                        /*security=*/nullptr, platform::kOpenAlways,
                                                        platform::kFileAttributeNormal, /*templateFile=*/nullptr));
  if (!file) return;
  platform::SetFilePointer(file.get(), 0, /*distanceHigh=*/nullptr, platform::kFileEnd);

  if (text == nullptr) text = "";
  std::size_t textLength = std::strlen(text);
  if (textLength > 0 && text[textLength - 1] == '\n') --textLength;  // the line ends in CR LF alone
  Write(file, stamp, stampLength > 0 ? static_cast<std::size_t>(stampLength) : 0);
  Write(file, text, textLength);
  Write(file, "\r\n", 2);
}

}  // namespace dezariz
