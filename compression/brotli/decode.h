// Brotli (RFC 7932) decoding of a whole buffer: BrotliDecodeBuffer decodes a complete stream
// into a caller buffer of known capacity, BrotliDecodedSize reads only the meta-block headers to
// tell the decoded size in advance. Both are reentrant: each call works on its own state.
#ifndef ZUD_COMPRESSION_BROTLI_DECODE_H_
#define ZUD_COMPRESSION_BROTLI_DECODE_H_

#include <cstddef>
#include <cstdint>

namespace zud {

// Result of one run of the decoder.
enum BrotliDecodeResult {
  kBrotliDecodeResultError = 0,
  kBrotliDecodeResultSuccess = 1,
  kBrotliDecodeResultNeedsMoreInput = 2,
  kBrotliDecodeResultNeedsMoreOutput = 3,
};

// The code the decoder keeps after a run: 1 to 3 mean what BrotliDecodeResult says, negative
// values name the failed check.
enum BrotliDecodeError {
  kBrotliSuccess = 1,
  kBrotliNeedsMoreInput = 2,
  kBrotliNeedsMoreOutput = 3,
  kBrotliErrorExuberantNibble = -1,     // last of more than 4 length nibbles is zero
  kBrotliErrorReserved = -2,            // reserved bit of a metadata header is set
  kBrotliErrorExuberantMetaNibble = -3, // last of more than 1 metadata length byte is zero
  kBrotliErrorSimpleHuffmanAlphabet = -4,
  kBrotliErrorSimpleHuffmanSame = -5,
  kBrotliErrorClSpace = -6,             // code-length code does not fill its code space
  kBrotliErrorHuffmanSpace = -7,        // symbol lengths do not fill their code space
  kBrotliErrorContextMapRepeat = -8,    // zero run past the end of a context map
  kBrotliErrorBlockLength1 = -9,        // output flushed with negative remaining length
  kBrotliErrorBlockLength2 = -10,       // meta-block ended with negative remaining length
  kBrotliErrorTransform = -11,          // dictionary transform above 120
  kBrotliErrorDictionary = -12,         // dictionary copy length outside 4..24
  kBrotliErrorWindowBits = -13,
  kBrotliErrorPadding1 = -14,           // non-zero padding before an uncompressed/metadata body
  kBrotliErrorPadding2 = -15,           // non-zero padding after the last meta-block
  kBrotliErrorAllocContextModes = -21,
  kBrotliErrorAllocTreeGroups = -22,
  kBrotliErrorAllocContextMap = -25,
  kBrotliErrorAllocRingBuffer1 = -26,   // for an uncompressed meta-block
  kBrotliErrorAllocRingBuffer2 = -27,   // after the prefix codes
  kBrotliErrorAllocBlockTypeTrees = -30,
  kBrotliErrorUnreachable = -31,        // state outside its range, or a finished state reused
};

// 1, 2 and 3 stay; everything else is an error (0).
BrotliDecodeResult BrotliResultFromError(int code);

// Decodes the stream in encoded[0, encoded_size) into decoded[0, *decoded_size). On return
// *decoded_size holds the number of bytes written. True only when the end of the last
// meta-block was reached; a too small output, a truncated stream or invalid data give false,
// with the bytes decoded so far in `decoded`. Input after the end of the stream is ignored.
// Both buffers must be valid for the sizes given; they are borrowed for the call only.
bool BrotliDecodeBuffer(size_t encoded_size, const uint8_t* encoded, size_t* decoded_size,
                        uint8_t* decoded);

// Sums the lengths of the data meta-blocks from their headers alone, without decoding.
// Sets *decoded_size to 0, then to the sum on success. False when there is no input, a
// header is invalid or truncated, the sum overflows, or a compressed meta-block comes before
// the last one (its length cannot be skipped without decoding it).
bool BrotliDecodedSize(size_t encoded_size, const uint8_t* encoded, size_t* decoded_size);

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_DECODE_H_
