// BlockCompressor: a fast byte-oriented LZ77 compressor without entropy coding, in independent
// blocks of at most 64 KiB.
//
// Format (integers little-endian):
//
//   +-----------------------+---------+---------+-----
//   | uncompressed length   | element | element | ...
//   | varint, 1..5 bytes    |         |         |
//   +-----------------------+---------+---------+-----
//
//   element = tag byte, kind in its low 2 bits:
//     00 literal      tag>>2 = len-1 (< 60), or 60..63: 1..4 bytes of len-1 follow; then bytes
//     01 copy, 1-byte  len = ((tag>>2)&7)+4, offset = (tag>>5)<<8 | next byte     (0..2047)
//     10 copy, 2-byte  len = (tag>>2)+1, offset = next 2 bytes
//     11 copy, 4-byte  len = (tag>>2)+1, offset = next 4 bytes (accepted, never written)
//   A copy repeats `len` bytes from `offset` bytes back; it may overlap its own output.
//
// All functions are stateless and safe from any thread; Source and Sink objects are used by
// one thread at a time.
#ifndef ZUD_COMPRESSION_BLOCK_BLOCK_COMPRESSOR_H_
#define ZUD_COMPRESSION_BLOCK_BLOCK_COMPRESSOR_H_

#include <cstddef>
#include <string>

namespace zud {

class BlockCompressor {
 public:
  static constexpr size_t kBlockSize = 65536;

  // Bytes to compress, delivered in fragments.
  class Source {
   public:
    virtual ~Source() = default;
    // Bytes left in total.
    virtual size_t Available() const = 0;
    // The next contiguous fragment and its length (0 at the end). Valid until Skip.
    virtual const char* Peek(size_t* length) = 0;
    // Consumes n bytes; n <= Available().
    virtual void Skip(size_t n) = 0;
  };

  class ArraySource : public Source {
   public:
    ArraySource(const char* data, size_t length) : data_(data), left_(length) {}
    size_t Available() const override { return left_; }
    const char* Peek(size_t* length) override {
      *length = left_;
      return data_;
    }
    void Skip(size_t n) override {
      data_ += n;
      left_ -= n;
    }

   private:
    const char* data_;
    size_t left_;
  };

  // Where compressed bytes go.
  class Sink {
   public:
    using ReleaseFunction = void (*)(void* arg, const char* bytes, size_t n);

    virtual ~Sink() = default;
    virtual void Append(const char* bytes, size_t n) = 0;
    // Space for up to `length` bytes that a following Append of them will take without a copy:
    // the sink's own memory, or `scratch` (which holds at least `length` bytes).
    virtual char* AppendBuffer(size_t length, char* scratch);
    // Appends bytes owned by the caller; `release(arg, bytes, n)` runs once the sink no longer
    // needs them.
    virtual void AppendOwned(const char* bytes, size_t n, ReleaseFunction release, void* arg);
    // Like AppendBuffer with a size range; *allocated receives the usable size.
    virtual char* AppendBufferFlexible(size_t min_size, size_t desired_size, char* scratch,
                                       size_t scratch_size, size_t* allocated);
  };

  // Writes to `dest` without bounds checks: the caller provides MaxCompressedLength of the
  // whole input.
  class ArraySink : public Sink {
   public:
    explicit ArraySink(char* dest) : dest_(dest) {}
    void Append(const char* bytes, size_t n) override;
    char* AppendBuffer(size_t length, char* scratch) override { return dest_; }
    void AppendOwned(const char* bytes, size_t n, ReleaseFunction release, void* arg) override;
    char* AppendBufferFlexible(size_t min_size, size_t desired_size, char* scratch,
                               size_t scratch_size, size_t* allocated) override {
      *allocated = desired_size;
      return dest_;
    }
    char* position() const { return dest_; }

   private:
    char* dest_;
  };

  // 32 + n + n / 6: the most Compress writes for n input bytes.
  static size_t MaxCompressedLength(size_t n) { return 32 + n + n / 6; }

  // Compresses every Available() byte of `source` into `sink`; returns the bytes written.
  // The input must be shorter than 2^32 bytes.
  static size_t Compress(Source* source, Sink* sink);

  // Compresses input[0, n) into *output (replaced).
  static void Compress(const char* input, size_t n, std::string* output);

  // Decompresses a whole compressed buffer into *output (replaced). True only when the input
  // decodes exactly to the length in its preamble. False for a bad or truncated preamble, a
  // length no element sequence of this input could produce, an element that passes the output
  // length, a copy from before the output start or with offset 0, input ending inside an
  // element, or fewer output bytes than announced; *output then holds partial data.
  static bool Uncompress(const char* compressed, size_t length, std::string* output);

  // Writes a literal element of `length` (>= 1) bytes at `op` and returns the position after
  // it. With `allow_fast_path` and length <= 16, 16 bytes are copied regardless (the source must
  // have 16 readable bytes and `op` 17 writable ones).
  static char* EmitLiteral(char* op, const char* literal, size_t length, bool allow_fast_path);
};

}  // namespace zud

#endif  // ZUD_COMPRESSION_BLOCK_BLOCK_COMPRESSOR_H_
