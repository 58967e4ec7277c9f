// Tokenizes arbitrary bytes: every token must lie inside the input, after the previous one,
// and the stream must end; the rune rules and lower-casing run over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tokenizer/plain_tokenizer.h"
#include "tokenizer/string_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  zud::PlainTokenizer tokenizer(text, text + size);
  zud::Token token;
  const char* previous_end = text;
  size_t count = 0;
  while (tokenizer.NextToken(&token)) {
    if (token.text < previous_end || token.length == 0 || token.text + token.length > text + size ||
        ++count > size) {
      std::abort();
    }
    previous_end = token.text + token.length;
    token = zud::Token();
  }
  std::string bytes(text, size), lowered;
  zud::AppendLowercaseUtf8(text, size, &lowered);
  std::vector<zud::RuneSpan> spans;
  zud::FindRuneRules(bytes, &spans);
  std::string rebuilt;
  zud::ApplySpanReplacements(spans, bytes, &rebuilt);
  return 0;
}
