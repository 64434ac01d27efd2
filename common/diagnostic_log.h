// The diagnostic log: one-line entries appended to <temp folder><module file
// name>.log while the DebugLevel setting admits their level.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace dezariz {

using LogLevel = std::int32_t;
inline constexpr LogLevel kLogNone = 0;
inline constexpr LogLevel kLogInfo = 1;
inline constexpr LogLevel kLogNotice = 2;
inline constexpr LogLevel kLogWarn = 3;
inline constexpr LogLevel kLogError = 4;
inline constexpr LogLevel kLogAssert = 5;

// An entry's text (header and message) holds at most this many characters.
inline constexpr std::size_t kLogEntryChars = 255;

// -1 for a null format, otherwise 0, whether or not the entry was written.
// sourceFile and tag are shown when neither null nor empty.
[[gnu::format(printf, 5, 6)]] std::int32_t LogPrint(LogLevel level, const char* sourceFile, std::int32_t sourceLine,
                                                    const char* tag, const char* format, ...);
std::int32_t LogPrintV(LogLevel level, const char* sourceFile, std::int32_t sourceLine, const char* tag,
                       const char* format, std::va_list args);

// Writes one finished entry text as one line, with the time stamp in front
// and CR LF behind; an entry that cannot be placed is dropped.
void LogAppendEntry(const char* text);

}  // namespace dezariz
