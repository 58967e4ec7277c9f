// Lifetime of generated messages on an arena: arena-enabled classes carved from the arena with
// their strings, repeated fields and sub-messages on it, heap-only classes handed to the arena
// or built in its memory with their destructor registered. Run under AddressSanitizer, whose
// leak check at exit catches anything the arena fails to release, and whose use-after-free
// and double-free checks catch anything released twice.
#include <string>

#include "gtest/gtest.h"
#include "proto/testing/conformance.pb.h"
#include "serialization/arena.h"

namespace msgc_testing {
namespace {

// A node with every kind of member, parsed from bytes so that the parser's allocations
// (strings, repeated elements, unknown bytes) are on the arena too.
std::string TreeBytes() {
  Node node;
  node.set_name(std::string(40, 'n'));
  node.mutable_left()->set_name("left");
  node.mutable_left()->mutable_leaf()->set_text(std::string(50, 'l'));
  for (int i = 0; i < 6; ++i) {
    Node* child = node.add_children();
    child->add_tags(std::string(30, 't'));
    child->add_values(i);
    child->mutable_point()->set_x(i);
    child->mutable_point()->set_y(-i);
    Leaf* leaf = child->add_leaves();
    leaf->set_text(std::string(60, 'x'));
    leaf->add_ids(i);
    leaf->mutable_next()->set_text("next");
    Node::Attribute* attribute = child->add_attributes();
    attribute->set_key("k");
    attribute->set_value(std::string(70, 'v'));
  }
  std::string bytes = node.SerializeAsString();
  bytes += std::string("\xF8\x01\x07", 3);  // an unknown field 31
  return bytes;
}

TEST(ArenaLifetimeTest, ParsedTreeLivesAndDiesWithTheArena) {
  const std::string bytes = TreeBytes();
  zud::Arena arena;
  Node* node = zud::Arena::CreateMessage<Node>(&arena);
  ASSERT_TRUE(node->ParseFromString(bytes));
  EXPECT_EQ(node->GetArena(), &arena);
  EXPECT_EQ(node->left().GetArena(), &arena);
  EXPECT_EQ(node->children(5).GetArena(), &arena);
  EXPECT_EQ(node->children(5).attributes(0).GetArena(), &arena);
  EXPECT_EQ(node->children(5).point().GetArena(), &arena);
  // Heap-only parts report no arena, though the arena destroys them.
  EXPECT_EQ(node->children(5).leaves(0).GetArena(), nullptr);
  EXPECT_EQ(node->left().leaf().text(), std::string(50, 'l'));
  EXPECT_EQ(node->unknown_fields(), std::string("\xF8\x01\x07", 3));
  EXPECT_EQ(node->SerializeAsString(), bytes);

  // Cleared elements are reused by the next parse; nothing is freed in between.
  node->Clear();
  ASSERT_TRUE(node->ParseFromString(bytes));
  EXPECT_EQ(node->SerializeAsString(), bytes);
}

TEST(ArenaLifetimeTest, NewCarvesArenaClassesAndHandsHeapClassesToTheArena) {
  zud::Arena arena;
  const uint64_t before = arena.SpaceAllocated();
  zud::MessageLite* carved = Node::default_instance().New(&arena);
  EXPECT_EQ(carved->GetArena(), &arena);
  EXPECT_EQ(carved->GetMaybeArenaPointer(), &arena);
  EXPECT_GE(arena.SpaceAllocated(), before + sizeof(Node));
  static_cast<Node*>(carved)->mutable_leaf()->set_text(std::string(100, 'a'));
  static_cast<Node*>(carved)->add_tags(std::string(100, 'b'));

  zud::MessageLite* owned = Leaf::default_instance().New(&arena);
  EXPECT_EQ(owned->GetArena(), nullptr);
  static_cast<Leaf*>(owned)->set_text(std::string(100, 'c'));
  static_cast<Leaf*>(owned)->mutable_next()->add_ids(1);

  zud::MessageLite* heap = Node::default_instance().New();
  EXPECT_EQ(heap->GetArena(), nullptr);
  static_cast<Node*>(heap)->add_children()->set_name(std::string(100, 'd'));
  delete heap;

  ArenaExtendable* extendable = zud::Arena::CreateMessage<ArenaExtendable>(&arena);
  ASSERT_TRUE(extendable->ParseFromString(std::string("\xC2\x3E\x03\x61\x62\x63", 6)));
  EXPECT_EQ(extendable->unknown_fields().size(), 6u);
}

TEST(ArenaLifetimeTest, MergeAndCopyIntoArenaMessagesAllocateOnTheArena) {
  Node heap_node;
  ASSERT_TRUE(heap_node.ParseFromString(TreeBytes()));
  zud::Arena arena;
  Node* node = zud::Arena::CreateMessage<Node>(&arena);
  node->MergeFrom(heap_node);
  node->MergeFrom(heap_node);
  EXPECT_EQ(node->children_size(), 12);
  EXPECT_EQ(node->children(11).GetArena(), &arena);
  Node* copy = zud::Arena::CreateMessage<Node>(&arena);
  copy->CopyFrom(*node);
  EXPECT_EQ(copy->SerializeAsString(), node->SerializeAsString());
  // A heap message copied from an arena one owns its own parts.
  Node back(*copy);
  EXPECT_EQ(back.GetArena(), nullptr);
  EXPECT_EQ(back.children(11).GetArena(), nullptr);

  // Heap-only classes created through the arena in arena memory, and a oneof holder.
  Shape* shape = zud::Arena::CreateMessage<Shape>(&arena);
  shape->add_corners()->set_x(1);
  shape->mutable_holder()->mutable_leaf()->set_text(std::string(100, 'e'));
  Choice* choice = zud::Arena::CreateMessage<Choice>(&arena);
  choice->mutable_leaf()->set_text(std::string(100, 'f'));
  choice->mutable_point()->set_x(2);
}

}  // namespace
}  // namespace msgc_testing
