/*
 * Exercises the descriptor of stored resources as a list sorted by id in unsigned byte order:
 * inserting, finding and removing records must keep that order. It then checks how a record's
 * cipher kind decides the nonce handed out by LookupResource, and which status codes failed
 * lookups and failed reads give. The two helpers turn a list of ids into a descriptor and back, so
 * that the tests compare plain lists.
 */
#include "offline/search/index_descriptor_store.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Ids may come unsorted and repeated; the insert under test does the sorting and merging, so
// nothing here prepares the list.
IndexDescriptorProto WithIds(const std::vector<std::string>& ids) {
  IndexDescriptorProto descriptor;
  for (const std::string& id : ids) FindOrInsertResourceMetadata(id, &descriptor);
  return descriptor;
}

std::vector<std::string> Ids(const IndexDescriptorProto& descriptor) {
  std::vector<std::string> ids;
  for (const auto& record : descriptor.resources()) ids.push_back(record.id());
  return ids;
}

TEST(IndexDescriptorStoreTest, IdOrder) {
  struct Case {
    std::string a, b;
    bool less;
  };
  const Case cases[] = {
      {"ab", "abc", true},
      {"abc", "ab", false},
      {"ab", "ab", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), true},  // bytes after a zero byte count
      {"", "a", true},
      {"\xff", "a", false},  // unsigned bytes
  };
  for (const Case& c : cases) EXPECT_EQ(ResourceIdLess(c.a, c.b), c.less) << c.a << " " << c.b;
}

TEST(IndexDescriptorStoreTest, InsertFindAndRemoveKeepTheOrder) {
  IndexDescriptorProto descriptor = WithIds({"m", "b", "z", "b", "abc", "ab"});
  // Six ids went in, but "b" was given twice, so five records remain. "ab" stands before "abc"
  // because a prefix sorts before its extension.
  EXPECT_EQ(Ids(descriptor), (std::vector<std::string>{"ab", "abc", "b", "m", "z"}));
  EXPECT_EQ(FindResourceMetadataIndex("m", descriptor), 3);
  // "a" would sort before the first record and "zz" after the last, so misses at both ends are
  // covered, and then an empty descriptor.
  EXPECT_EQ(FindResourceMetadataIndex("a", descriptor), -1);
  EXPECT_EQ(FindResourceMetadataIndex("zz", descriptor), -1);
  EXPECT_EQ(FindResourceMetadataIndex("x", IndexDescriptorProto()), -1);
  EXPECT_TRUE(RemoveResourceMetadata("b", &descriptor));
  EXPECT_FALSE(RemoveResourceMetadata("b", &descriptor));
  EXPECT_EQ(Ids(descriptor), (std::vector<std::string>{"ab", "abc", "m", "z"}));
  // Compares addresses: the result must point into the descriptor's own record, not at an equal
  // copy.
  EXPECT_EQ(FindResourceMetadata("abc", descriptor), &descriptor.resources(1));
  EXPECT_EQ(FindResourceMetadata("q", descriptor), nullptr);
}

TEST(IndexDescriptorStoreTest, LookupResourceBuildsZeroNonces) {
  IndexDescriptorProto descriptor;
  ResourceMetadata* gcm = FindOrInsertResourceMetadata("gcm", &descriptor);
  gcm->set_key("0123456789abcdef");
  gcm->set_cipher_kind(ResourceMetadata::CIPHER_SEGMENTED_AES_GCM);
  gcm->set_block_size(4080);
  ResourceMetadata* ctr = FindOrInsertResourceMetadata("ctr", &descriptor);
  ctr->set_key("0123456789abcdef");
  ctr->set_cipher_kind(ResourceMetadata::CIPHER_AES_GCM);
  FindOrInsertResourceMetadata("none", &descriptor)->set_cipher_kind(ResourceMetadata::CIPHER_NONE);

  auto info = LookupResource("gcm", descriptor);
  ASSERT_TRUE(info.ok());
  // The nonce length follows the cipher kind: 8 bytes for the segmented kind here, 12 for
  // CIPHER_AES_GCM below, none for CIPHER_NONE.
  EXPECT_EQ(info.value().nonce, std::string(8, '\0'));
  EXPECT_EQ(info.value().segment_size, 4080);
  EXPECT_TRUE(IsEncryptedResource(info.value()));
  info = LookupResource("ctr", descriptor);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value().nonce, std::string(12, '\0'));
  info = LookupResource("none", descriptor);
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info.value().nonce.empty() && info.value().key.empty());
  EXPECT_FALSE(IsEncryptedResource(info.value()));
  info = LookupResource("missing", descriptor);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(std::move(info).status().canonical_code(), kCodeNotFound);
}

TEST(IndexDescriptorStoreTest, ReadIndexDescriptorFailures) {
  LocalDirectory directory("/nonexistent-search-root", SystemCalls::Default());
  auto read = ReadIndexDescriptor(kIndexDescriptorFileName, &directory, ResourceKeyInfo());
  ASSERT_FALSE(read.ok());
  // A read under a root that does not exist gives kCodeFailure, while an id absent from the
  // descriptor gives kCodeNotFound.
  EXPECT_EQ(std::move(read).status().canonical_code(), kCodeFailure);
}

}  // namespace
}  // namespace zud
