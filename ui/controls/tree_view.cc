/*
 * Keeps a node tree and a flat list in step: AddChildNode links a node under its parent and, once
 * there is a tree view, InsertSubtree adds it and its held descendants to the list in preorder
 * after the parent's existing descendants, indented by depth. Outside a tree view a node's
 * held_nodes_ own its children; inside one, the list owns them and child_nodes_ only links them.
 * TreeView::RemoveAt unlinks a node and removes its children first, so no remaining node points at
 * a deleted one.
 */
#include "ui/controls/tree_view.h"

#include <algorithm>

#include "ui/layout/linear_layout.h"
#include "ui/util/number_list.h"

namespace ui {

// ---- TreeNode -------------------------------------------------------------------

int TreeNode::GetDepth() const {
  int depth = 0;
  // A top node has a null parent, since the root is never linked as one, so it gets 0 and its
  // child 1.
  for (TreeNode* p = parent_node_; p; p = p->parent_node_) ++depth;
  return depth;
}

void TreeNode::SetExpand(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  // Needed because IsVisible reads expanded_ of every ancestor, so the list must lay its items out
  // again.
  if (tree_view_) tree_view_->Arrange();
}

bool TreeNode::OnClickItem(EventArgs* args) {
  auto* node = args ? dynamic_cast<TreeNode*>(args->sender) : nullptr;
  if (!node) return true;
  // Flips the flag itself rather than through SetExpand; every case answers true.
  node->expanded_ = !node->expanded_;
  if (node->tree_view_) node->tree_view_->Arrange();
  return true;
}

bool TreeNode::IsVisible() const {
  if (!visible_ || !inner_visible_) return false;
  return !parent_node_ || (parent_node_->expanded_ && parent_node_->IsVisible());
}

void TreeNode::SetInnerVisible(bool visible) {
  Control::SetInnerVisible(visible);
  // Content controls follow the node's own two flags, not IsVisible, so collapsing a parent leaves
  // them as they are.
  for (const std::unique_ptr<Control>& item : items_)
    item->SetInnerVisible(visible_ && inner_visible_);
}

TreeNode* TreeNode::LastDescendant() {
  TreeNode* node = this;
  while (!node->child_nodes_.empty()) node = node->child_nodes_.back();
  return node;
}

int TreeNode::InsertSubtree(std::unique_ptr<TreeNode> owned, int index) {
  TreeNode* child = owned.get();
  child->tree_view_ = tree_view_;
  const int depth = child->GetDepth();
  UiRect margin = child->GetMargin();
  // Set only here, so a new indent reaches only nodes inserted later; indent 20 at depth 2 gives
  // 40.
  margin.left = tree_view_->GetIndent() * depth;
  child->SetMargin(margin, false);
  // Read before AddAt, because a refused child is deleted with the pointer handed over.
  TreeNode* parent = child->parent_node_ ? child->parent_node_ : tree_view_->GetRootNode();
  if (!tree_view_->AddAt(std::move(owned), index)) {
    // Refused, and deleted with its subtree: no node keeps a link to it.
    auto& siblings = parent->child_nodes_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    return index;
  }
  // Preorder: for A holding B (with child C) and D, placed at 4, B goes to 5, C to 6, D to 7, and
  // 8 is answered.
  ++index;
  // From now on the list holds the subtree.
  std::vector<std::unique_ptr<TreeNode>> grandchildren = std::move(child->held_nodes_);
  child->held_nodes_.clear();
  for (std::unique_ptr<TreeNode>& grandchild : grandchildren)
    index = InsertSubtree(std::move(grandchild), index);
  return index;
}

TreeNode::~TreeNode() = default;

bool TreeNode::Add(std::unique_ptr<Control> control) {
  if (dynamic_cast<TreeNode*>(control.get()))
    return AddChildNode(std::unique_ptr<TreeNode>(static_cast<TreeNode*>(control.release())));
  return ListContainerElement::Add(std::move(control));
}

bool TreeNode::AddChildNode(std::unique_ptr<TreeNode> owned) {
  TreeNode* child = owned.get();
  if (!child) return false;
  // A top node has a null parent but a tree view, so it is refused as well.
  if (child->tree_view_ || child->parent_node_ || child == this) {
    // Held elsewhere already: refused and left to its holder.
    owned.release();
    return false;
  }
  if (!tree_view_) {
    child->parent_node_ = this;
    child_nodes_.push_back(child);
    held_nodes_.push_back(std::move(owned));
    return true;
  }
  // After the last node of this subtree; the root's subtree starts the list.
  int index = 0;
  // An empty root has no listed descendant, so its first child goes to 0; otherwise the node goes
  // after this node's last descendant, or at the end when that one is not listed.
  if (this != tree_view_->GetRootNode() || !child_nodes_.empty()) {
    const int last = tree_view_->GetItemIndex(LastDescendant());
    index = last < 0 ? tree_view_->GetCount() : last + 1;
  }
  // Pushed before InsertSubtree so that a refusal there finds the child here and unlinks it.
  child->parent_node_ = this == tree_view_->GetRootNode() ? nullptr : this;
  child_nodes_.push_back(child);
  InsertSubtree(std::move(owned), index);
  return true;
}

bool TreeNode::RemoveChildNode(TreeNode* child) {
  if (std::find(child_nodes_.begin(), child_nodes_.end(), child) == child_nodes_.end())
    return false;
  if (tree_view_) return tree_view_->Remove(child);
  child_nodes_.erase(std::find(child_nodes_.begin(), child_nodes_.end(), child));
  // Erasing the owning pointer deletes the child with the subtree it holds.
  held_nodes_.erase(std::remove_if(held_nodes_.begin(), held_nodes_.end(),
                                   [child](const std::unique_ptr<TreeNode>& held) {
                                     return held.get() == child;
                                   }),
                    held_nodes_.end());
  return true;
}

// ---- TreeView -------------------------------------------------------------------

TreeView::TreeView() : ListBox(new VLayout), root_(new TreeNode) { root_->tree_view_ = this; }

TreeView::~TreeView() {
  // The nodes in the list go with the box, in any order; no node's links
  // to another may be followed after that.
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (auto* node = dynamic_cast<TreeNode*>(item)) node->child_nodes_.clear();
  }
  root_->child_nodes_.clear();
}

bool TreeView::Add(std::unique_ptr<Control> control) {
  auto* node = dynamic_cast<TreeNode*>(control.get());
  if (node && !node->tree_view_ && !node->parent_node_) {
    control.release();
    return root_->AddChildNode(std::unique_ptr<TreeNode>(node));
  }
  return ListBox::Add(std::move(control));
}

bool TreeView::RemoveAt(int index) {
  auto* node = dynamic_cast<TreeNode*>(GetItemAt(index));
  if (!node || node->tree_view_ != this) return ListBox::RemoveAt(index);
  // Unlinked first, so no node keeps a pointer to one the list deletes.
  TreeNode* parent = node->parent_node_ ? node->parent_node_ : root_.get();
  auto& siblings = parent->child_nodes_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent_node_ = nullptr;
  node->tree_view_ = nullptr;
  // A copy, since each child's removal erases it from node->child_nodes_ during the loop.
  const std::vector<TreeNode*> children = node->child_nodes_;
  for (TreeNode* child : children) {
    child->parent_node_ = node;  // still linked: its removal unlinks it
    // Looked up anew each time, since every removal shifts the items behind it.
    RemoveAt(GetItemIndex(child));
  }
  node->child_nodes_.clear();
  return ListBox::RemoveAt(GetItemIndex(node));
}

void TreeView::RemoveAll() {
  std::vector<TreeNode*> nodes;
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (auto* node = dynamic_cast<TreeNode*>(item)) nodes.push_back(node);
  }
  for (TreeNode* node : nodes) {
    node->child_nodes_.clear();
    node->parent_node_ = nullptr;
    node->tree_view_ = nullptr;
  }
  root_->child_nodes_.clear();
  ListBox::RemoveAll();
}

void TreeView::SetWindow(Window* window, Box* parent, bool init) {
  ListBox::SetWindow(window, parent, init);
  // The root is no item of the list, so the list's own SetWindow never reaches it.
  if (parent) root_->SetWindow(window, parent, init);
}

void TreeView::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"indent") {
    int32_t v = 0;
    ReadNumberList(value, &v, 1);
    indent_ = v;
  } else if (name == L"scrollselect") {
    // Any value but exactly "true" turns it off.
    SetScrollSelect(value == L"true");
  } else {
    ListBox::SetAttribute(name, value);
  }
}

}  // namespace ui
