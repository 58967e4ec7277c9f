// The record list is guarded by a plain std::mutex: this stand-in sits below the foundation
// library, whose own Mutex logs through it.
#include "platform/android/android_log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace zud::platform {
namespace {

// The mutex and the record list are allocated once and never destroyed, so code that logs while
// static objects are being torn down still finds both alive.
std::mutex& LogMutex() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}

std::vector<AndroidLogRecord>& Records() {
  static auto* records = new std::vector<AndroidLogRecord>;
  return *records;
}

// Doubling the backslash keeps the mapping reversible: a literal backslash followed by "n" is
// written with two backslashes, while a real newline gets one. Tabs pass through, which the reader
// tolerates in the text because it splits at the first two tabs only.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to pair with and is kept as it stands.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// Opens and closes the file for each record, so the line has left the stdio buffer before the
// process can die. The caller holds LogMutex().
void Mirror(const AndroidLogRecord& record) {
  const char* path = std::getenv("ZUD_ANDROID_LOG_FILE");
  if (path == nullptr || *path == '\0') return;
  FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%d\t%s\t%s\n", record.priority, record.tag.c_str(),
               Escape(record.text).c_str());
  std::fclose(f);
}

}  // namespace

std::vector<AndroidLogRecord> AndroidLogRecords() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return Records();
}

void ClearAndroidLog() {
  std::lock_guard<std::mutex> lock(LogMutex());
  Records().clear();
}

std::vector<AndroidLogRecord> ReadAndroidLogFile(const std::string& path) {
  std::vector<AndroidLogRecord> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // Lines with fewer than two tabs are skipped, not reported.
    if (tab2 == std::string::npos) continue;
    records.push_back({std::atoi(line.substr(0, tab1).c_str()),
                       line.substr(tab1 + 1, tab2 - tab1 - 1), Unescape(line.substr(tab2 + 1))});
  }
  return records;
}

}  // namespace zud::platform

extern "C" int __android_log_write(int priority, const char* tag, const char* text) {
  zud::platform::AndroidLogRecord record{priority, tag ? tag : "", text ? text : ""};
  std::lock_guard<std::mutex> lock(zud::platform::LogMutex());
  zud::platform::Mirror(record);
  zud::platform::Records().push_back(record);
  return static_cast<int>(record.text.size());
}

extern "C" int __android_log_vprint(int priority, const char* tag, const char* format,
                                    va_list args) {
  // Longer output is cut to 1023 bytes plus the terminator; the return value then counts the cut
  // text, not the full length that vsnprintf reports.
  char buffer[1024];
  int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (n < 0) return n;
  return __android_log_write(priority, tag, buffer);
}
