// ResourceEncryptor: a BlockEncryptor that also tells the parameters it seals with, among
// them the fresh key that the caller stores beside the data. Implementations: CtrEncryptor
// (ctr_cipher.h) and GcmSegmentEncryptor (gcm_segment_cipher.h). Not reentrant.
#ifndef ZUD_OFFLINE_COMMON_IO_RESOURCE_ENCRYPTOR_H_
#define ZUD_OFFLINE_COMMON_IO_RESOURCE_ENCRYPTOR_H_

#include <cstdint>

#include "offline/common/io/block_transformer.h"
#include "offline/common/io/encryption_params.h"

namespace zud {

class ResourceEncryptor : public BlockEncryptor {
 public:
  virtual const EncryptionParams& params() const = 0;
  // Whether the sealed stream is cut into independently sealed segments.
  virtual bool IsSegmented() = 0;
  int32_t SegmentSize() override { return params().segment_size; }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_RESOURCE_ENCRYPTOR_H_
