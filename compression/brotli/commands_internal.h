// The command loop of the Brotli decoder (running states 5 to 8): insert-and-copy commands,
// literals, distances with the distance cache, backward copies and static-dictionary words;
// and the ring buffer with its flushing into the caller's output. Works on one state.
#ifndef ZUD_COMPRESSION_BROTLI_COMMANDS_INTERNAL_H_
#define ZUD_COMPRESSION_BROTLI_COMMANDS_INTERNAL_H_

#include "compression/brotli/decode_state.h"

namespace zud {

// Runs the command loop from s->state (5 to 8) until the meta-block ends (state 12), the ring
// buffer fills (states 11, 13, 14; kBrotliSuccess is returned and the caller flushes), the
// input ends (kBrotliNeedsMoreInput) or the data is invalid (a negative code).
int ProcessCommands(BrotliDecodeState* s);

// Hands pending ring-buffer bytes to the output. kBrotliSuccess when all went out,
// kBrotliNeedsMoreOutput when the output is full, kBrotliErrorBlockLength1 when the
// meta-block's remaining length is negative.
int FlushRingBuffer(BrotliDecodeState* s);

// Sets s->ringbuffer_size for the meta-block whose header was just read.
void ComputeRingBufferSize(BrotliDecodeState* s);

// Allocates the ring buffer of s->ringbuffer_size bytes plus slack; false on failure.
bool AllocateRingBuffer(BrotliDecodeState* s);

// Selects the literal tables and context rows of the current literal block type, and the
// command table and distance slice of the current types.
void SelectLiteralBlockType(BrotliDecodeState* s);
void SelectDistanceBlockType(BrotliDecodeState* s);

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_COMMANDS_INTERNAL_H_
