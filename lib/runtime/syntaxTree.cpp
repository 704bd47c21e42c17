/*
 * Gives syntax node kinds their printed names and manages the memory that holds a program's nodes.
 * The arena hands out space from the newest block and keeps a separate list of node pointers,
 * because freeing the blocks alone would not run node destructors. Moving an arena hands over
 * blocks and list together, leaving the source empty and reusable.
 */
#include "lib/runtime/syntaxTree.hpp"

#include <algorithm>
#include <utility>

namespace sparkbench {

const char* nodeKindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Block:
      return "block";
    case NodeKind::ExprStmt:
      return "exprStmt";
    case NodeKind::VarDecl:
      return "varDecl";
    case NodeKind::ObjectDecl:
      return "objectDecl";
    case NodeKind::If:
      return "if";
    case NodeKind::While:
      return "while";
    case NodeKind::For:
      return "for";
    case NodeKind::Return:
      return "return";
    case NodeKind::Switch:
      return "switch";
    case NodeKind::DoWhile:
      return "doWhile";
    case NodeKind::Break:
      return "break";
    case NodeKind::Continue:
      return "continue";
    case NodeKind::DeclGroup:
      return "declGroup";
    case NodeKind::Index:
      return "index";
    case NodeKind::InitList:
      return "initList";
    case NodeKind::Cast:
      return "cast";
    case NodeKind::Num:
      return "num";
    case NodeKind::Str:
      return "str";
    case NodeKind::Ident:
      return "ident";
    case NodeKind::Member:
      return "member";
    case NodeKind::Call:
      return "call";
    case NodeKind::Unary:
      return "unary";
    case NodeKind::Binary:
      return "binary";
    case NodeKind::Logical:
      return "logical";
    case NodeKind::Assign:
      return "assign";
    case NodeKind::Conditional:
      return "conditional";
  }
  // Reached only by a value outside the enumerators, since each one has a case above.
  return "?";
}

SyntaxArena::SyntaxArena(SyntaxArena&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      blockUsed_(other.blockUsed_),
      blockSize_(other.blockSize_),
      nodes_(std::move(other.nodes_)) {
  other.blocks_.clear();
  other.nodes_.clear();
  other.blockUsed_ = other.blockSize_ = 0;
}

SyntaxArena& SyntaxArena::operator=(SyntaxArena&& other) noexcept {
  // Without this check, destroy() would wipe the very nodes being assigned.
  if (this == &other) return *this;
  // The old nodes must be destroyed first: replacing blocks_ frees their memory without running
  // destructors.
  destroy();
  blocks_ = std::move(other.blocks_);
  nodes_ = std::move(other.nodes_);
  blockUsed_ = other.blockUsed_;
  blockSize_ = other.blockSize_;
  other.blocks_.clear();
  other.nodes_.clear();
  other.blockUsed_ = other.blockSize_ = 0;
  return *this;
}

SyntaxArena::~SyntaxArena() {
  destroy();
}

// One flat pass: nodes do not own their children, so no destructor recurses.
void SyntaxArena::destroy() noexcept {
  for (Node* node : nodes_) {
    // A slot stays null when make() threw between reserving it and finishing the node.
    if (node != nullptr) node->~Node();
  }
  nodes_.clear();
  blocks_.clear();
  blockUsed_ = blockSize_ = 0;
}

void* SyntaxArena::allocate(std::size_t bytes) {
  constexpr std::size_t alignment = alignof(std::max_align_t);
  // Rounds up so that the next offset stays aligned: with an alignment of 16, 20 bytes take 32.
  bytes = (bytes + alignment - 1) / alignment * alignment;
  if (blocks_.empty() || blockUsed_ + bytes > blockSize_) {
    // Blocks grow from 4 KiB (a small sketch) to 64 KiB, so a large sketch needs few of them.
    std::size_t size = blocks_.empty() ? 4096 : std::min<std::size_t>(blockSize_ * 2, 65536);
    // A request larger than the planned size gets a block of its own size.
    size = std::max(size, bytes);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
    // Set only after push_back succeeds, so a throw leaves the current block's bookkeeping intact.
    blockSize_ = size;
    blockUsed_ = 0;
  }
  void* place = blocks_.back().get() + blockUsed_;
  blockUsed_ += bytes;
  return place;
}

}  // namespace sparkbench
