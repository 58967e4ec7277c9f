// Runs every tokenizer over arbitrary bytes: every token must lie inside the input, after the previous one,
// and the stream must end; the rune rules and lower-casing run over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tokenizer/html_tokenizer.h"
#include "tokenizer/plain_tokenizer.h"
#include "tokenizer/query_syntax_tokenizer.h"
#include "tokenizer/rfc822_tokenizer.h"
#include "tokenizer/string_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (int kind = 0; kind < 4; ++kind) {
    std::unique_ptr<zud::Tokenizer> tokenizer;
    switch (kind) {
      case 0: tokenizer = std::make_unique<zud::PlainTokenizer>(text, text + size); break;
      case 1: tokenizer = std::make_unique<zud::HtmlTokenizer>(text, text + size, size % 2 == 0); break;
      case 2: tokenizer = std::make_unique<zud::QuerySyntaxTokenizer>(text, text + size); break;
      default: tokenizer = std::make_unique<zud::Rfc822Tokenizer>(text, text + size); break;
    }
    zud::Token token;
    const char* previous_end = text;
    size_t count = 0;
    while (tokenizer->NextToken(&token)) {
      bool nested = kind == 3;  // address tokens overlap by design
      if (token.text < text || token.text + token.length > text + size || ++count > 2 * size + 2 ||
          (!nested && (token.text < previous_end || token.length == 0))) {
        std::abort();
      }
      previous_end = token.text + token.length;
      token = zud::Token();
    }
  }
  std::string bytes(text, size), lowered;
  zud::AppendLowercaseUtf8(text, size, &lowered);
  std::vector<zud::RuneSpan> spans;
  zud::FindRuneRules(bytes, &spans);
  std::string rebuilt;
  zud::ApplySpanReplacements(spans, bytes, &rebuilt);
  return 0;
}
