// The published GCM test cases (McGrew and Viega), as used by NIST SP 800-38D.
#ifndef ZUD_CRYPTO_TESTING_GCM_VECTORS_H_
#define ZUD_CRYPTO_TESTING_GCM_VECTORS_H_

namespace zud {

// One AES-GCM case, with each field except name in hexadecimal, two digits to a byte. Keys are 16
// or 32 bytes and tags 16 bytes.
struct GcmVector {
  const char* name;
  const char* key;
  // GCM uses a 12-byte IV directly in the counter block and runs GHASH over one of another length.
  // Cases 5 and 6, with 8 and 60 bytes, take the second way.
  const char* iv;
  const char* plaintext;
  const char* aad;
  // As long as the plaintext, since GCM encrypts in counter mode and adds no padding.
  const char* ciphertext;
  const char* tag;
};

// The shared inputs are macros so that adjacent literals join: writing this one twice gives the
// 32-byte key of cases 15 and 16. They are undefined again after the table, which keeps them out
// of including files.
#define ZUD_GCM_K3 "feffe9928665731c6d6a8f9467308308"
#define ZUD_GCM_P3                                                   \
  "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72" \
  "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255"
// The 64 bytes of ZUD_GCM_P3 without the last four, so the final block is a partial one of 12
// bytes.
#define ZUD_GCM_P4                                                   \
  "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72" \
  "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39"
// 20 bytes: one whole GHASH block and 4 bytes that must be zero-padded to a second.
#define ZUD_GCM_A4 "feedfacedeadbeeffeedfacedeadbeefabaddad2"

// Names are labels, not indices: the case named 13 is the seventh entry. Being inline, the table
// is one object however many sources include it.
inline const GcmVector kGcmVectors[] = {
    {"1", "00000000000000000000000000000000", "000000000000000000000000", "", "", "",
     "58e2fccefa7e3061367f1d57a4e7455a"},
    {"2", "00000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "", "0388dace60b6a392f328c2b971b2fe78",
     "ab6e47d42cec13bdf53a67b21257bddf"},
    {"3", ZUD_GCM_K3, "cafebabefacedbaddecaf888", ZUD_GCM_P3, "",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
     "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
     "4d5c2af327cd64a62cf35abd2ba6fab4"},
    {"4", ZUD_GCM_K3, "cafebabefacedbaddecaf888", ZUD_GCM_P4, ZUD_GCM_A4,
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
     "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {"5", ZUD_GCM_K3, "cafebabefacedbad", ZUD_GCM_P4, ZUD_GCM_A4,
     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c7423"
     "73806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
     "3612d2e79e3b0785561be14aaca2fccb"},
    {"6", ZUD_GCM_K3,
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
     "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
     ZUD_GCM_P4, ZUD_GCM_A4,
     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7"
     "01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
     "619cc5aefffe0bfa462af43c1699d050"},
    {"13", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"14", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "00000000000000000000000000000000", "",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"15", ZUD_GCM_K3 ZUD_GCM_K3, "cafebabefacedbaddecaf888", ZUD_GCM_P3, "",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"16", ZUD_GCM_K3 ZUD_GCM_K3, "cafebabefacedbaddecaf888", ZUD_GCM_P4, ZUD_GCM_A4,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

#undef ZUD_GCM_K3
#undef ZUD_GCM_P3
#undef ZUD_GCM_P4
#undef ZUD_GCM_A4

}  // namespace zud

#endif  // ZUD_CRYPTO_TESTING_GCM_VECTORS_H_
