#include "lib/runtime/syntaxTree.hpp"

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
  return "?";
}

}  // namespace sparkbench
